/*
 * Reads pipe-syntax wiki tables into one worksheet and registers both wiki table formats.
 * TWikiTableTokenizer splits a line into tokens with a small state machine, and the reader
 * tokenizes line i and writes its token j to row i, column j, with bold and background. Both
 * format ids stay sfidUnknown until RegisterWikiTableFormats runs.
 */
#include "spreadsheet/readers/WikiTableReader.h"

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

int32_t sfidWikiTable_Pipes = sfidUnknown;
int32_t sfidWikiTable_WikiMedia = sfidUnknown;

void TWikiTableTokenizer::TokenizeString(const std::string& line) {
  enum State { Between, InCell, InLink, AfterLinkPipe, InStyle };
  FTokens.clear();
  State state = Between;
  std::string text, brace;
  bool bold = false, hasColor = false;
  TsColor color = 0;
  auto addToken = [&] {
    auto token = std::make_unique<TWikiTableToken>();
    token->Value = text;
    token->Bold = bold;
    token->HasBgColor = hasColor;
    token->BgColor = color;
    FTokens.push_back(std::move(token));
  };
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    switch (state) {
    case Between:
      if (c == '|') {
        state = InCell;
        // A doubled pipe opens a bold cell, so "||x|y" gives a bold "x" and a plain "y".
        bold = i + 1 < line.size() && line[i + 1] == '|';
        if (bold) ++i;
        hasColor = false;
        text.clear();
      } else if (c != ' ') {
        throw EWikiTableReader("[TWikiTableTokenizer.TokenizeString] Wrong char!");
      }
      break;
    case InCell:
      if (c == '|') {
        addToken();
        state = Between;
        // Skipping ++i makes Between handle the closing pipe again, where it opens the next cell.
        continue; // the same pipe starts the next cell
      }
      if (c == '[')
        state = InLink;
      else if (c == '{')
        state = InStyle;
      else
        text += c;
      break;
    case InLink:
      // Only the text before a link's pipe is kept and the rest up to ']' is dropped, so
      // "[target|label]" adds "target".
      if (c == '|')
        state = AfterLinkPipe;
      else
        text += c;
      break;
    case AfterLinkPipe:
      if (c == ']') state = InCell;
      break;
    case InStyle:
      if (c == '}') {
        state = InCell;
        brace = platform::rtl::LowerCase(platform::rtl::Trim(brace));
        // Only a "color:" style has an effect; what follows the prefix is passed to
        // HTMLColorStrToColor.
        if (brace.compare(0, 6, "color:") == 0) {
          color = HTMLColorStrToColor(brace.substr(6));
          hasColor = true;
          brace.clear();
        }
      } else {
        brace += c;
      }
      break;
    }
    ++i;
  }
  // A last cell without a closing pipe is still added, but an empty one is not, so "|a|" yields
  // only "a".
  if (!text.empty()) addToken();
}

void TsWikiTableReader::ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams) {
  if (SubFormat == sfWikiTable_Pipes) ReadFromStrings_Pipes(lines);
}

void TsWikiTableReader::ReadFromStrings_Pipes(const platform::rtl::StringList& lines) {
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  // Every line goes to one new worksheet named "Table"; the observer is checked before each line.
  FWorksheet = book->AddWorksheet("Table", true);
  TWikiTableTokenizer tokenizer(FWorkbook);
  for (int i = 0; i < lines.Count(); ++i) {
    TsCheckStillWanted(book->ReadObserver);
    tokenizer.TokenizeString(lines[i]);
    for (int j = 0; j < tokenizer.Count(); ++j) {
      const TWikiTableToken& token = tokenizer.Token(j);
      auto row = static_cast<uint32_t>(i), col = static_cast<uint32_t>(j);
      FWorksheet->WriteTextAt(row, col, token.Value);
      if (token.Bold) FWorksheet->WriteFontStyleAt(row, col, fssBold);
      if (token.HasBgColor) FWorksheet->WriteBackgroundColorAt(row, col, token.BgColor);
    }
  }
}

TsWikiTable_PipesReader::TsWikiTable_PipesReader(TsBasicWorkbook* workbook) : TsWikiTableReader(workbook) {
  SubFormat = sfWikiTable_Pipes;
}

void RegisterWikiTableFormats() {
  // Static, so the address given to the registry outlives this call. The pipes format gets a
  // reader and no writer; WikiMedia gets a writer and no reader.
  static const TsSpreadWriterClassInfo wikiMediaWriter{"TsWikiTable_WikiMediaWriter"};
  sfidWikiTable_Pipes = RegisterSpreadFormat(
      sfWikiTable_Pipes, SpreadReaderClass<TsWikiTable_PipesReader>("TsWikiTable_PipesReader"), nullptr,
      "WikiTable (Pipes)", "WIKITABLE_PIPES", {".wikitable_pipes"});
  sfidWikiTable_WikiMedia =
      RegisterSpreadFormat(sfWikiTable_WikiMedia, nullptr, &wikiMediaWriter, "WikiTable (WikiMedia)",
                           "WIKITABLE_WIKIMEDIA", {".wikitable_wikimedia"});
}
