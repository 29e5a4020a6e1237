#include "spreadsheet/readers/CSVParser.h"

#include <algorithm>

#include "platform/rtl/Stream.h"

TCSVParser::TCSVParser() : FChunk(ChunkSize) {}

void TCSVParser::SetSource(TStream* stream) {
  FSource = stream;
  FCellBuffer.clear();
  FCurrentRow = 0;
  FCurrentCol = -1;
  FMaxCellsInLine = 0;
  FEOF = false;
  FPos = FEnd = FChunk.data();
  if (!FSource) {
    FEOF = true;
    return;
  }
  FSource->SetPosition(0);
  Refill();
}

void TCSVParser::Refill() {
  int64_t got = FSource ? FSource->Read(FChunk.data(), static_cast<int64_t>(FChunk.size())) : 0;
  FPos = FChunk.data();
  if (got < 1) {
    FEnd = FPos;
    FEOF = true;
  } else {
    FEnd = FPos + got;
  }
}

// CR LF, a lone CR and a lone LF each end one line; LF CR ends two.
void TCSVParser::SkipEndOfLine() {
  if (Cur() == '\r') NextChar();
  if (Cur() == '\n') NextChar();
}

bool TCSVParser::ParseNextCell() {
  bool eol = AtEOL();
  if (eol || FEOF) FMaxCellsInLine = std::max(FMaxCellsInLine, FCurrentCol + 1);
  if (FEOF) return false;
  if (eol) {
    SkipEndOfLine();
    if (FEOF) return false;
    FCurrentCol = 0;
    ++FCurrentRow;
  } else {
    ++FCurrentCol;
  }
  if (FCurrentCol > 0 && Cur() == static_cast<unsigned char>(Delimiter)) NextChar();
  ParseCell();
  return true;
}

void TCSVParser::ParseCell() {
  FCellBuffer.clear();
  if (TrimOuterSpaces)
    while (!FEOF && Cur() == ' ')
      NextChar();
  if (!FEOF && Cur() == static_cast<unsigned char>(QuoteChar))
    ParseQuoted();
  else
    ParseUnquoted();
}

// Up to the delimiter or the line end; a quote character here is an ordinary byte.
void TCSVParser::ParseUnquoted() {
  size_t start = FCellBuffer.size();
  const char delim = Delimiter;
  while (!FEOF) {
    const char* p = FPos;
    while (p != FEnd && *p != delim && *p != '\r' && *p != '\n')
      ++p;
    FCellBuffer.append(FPos, p);
    if (p != FEnd) {
      FPos = p;
      break;
    }
    Refill();
  }
  if (TrimOuterSpaces) {
    size_t end = FCellBuffer.size();
    while (end > start && (FCellBuffer[end - 1] == ' ' || FCellBuffer[end - 1] == '\t'))
      --end;
    FCellBuffer.resize(end);
  }
}

void TCSVParser::ParseQuoted() {
  const char quote = QuoteChar;
  // Without a replacement, line breaks are ordinary bytes of the field.
  const bool replaceBreaks = !LineEnding.empty();
  const char cr = replaceBreaks ? '\r' : quote, lf = replaceBreaks ? '\n' : quote;
  NextChar(); // the opening quote
  for (;;) {
    while (!FEOF) {
      if (*FPos == quote) break;
      if (*FPos == cr || *FPos == lf) {
        FCellBuffer += LineEnding;
        SkipEndOfLine();
        continue;
      }
      const char* p = FPos;
      while (p != FEnd && *p != quote && *p != cr && *p != lf)
        ++p;
      FCellBuffer.append(FPos, p);
      FPos = p;
      if (p == FEnd) Refill();
    }
    if (FEOF) return; // an unterminated field takes the rest of the file
    NextChar();       // the closing quote
    if (!FEOF && *FPos == quote) {
      FCellBuffer += quote; // a doubled quote stands for itself
      NextChar();
      continue;
    }
    break;
  }
  // Text after the closing quote, up to the delimiter, belongs to the same cell.
  ParseUnquoted();
}
