// Wiki tables in the pipe syntax: cell texts as written, bold and colour marks, links, empty
// lines, and the wrong-character failure.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/rtl/StringList.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "spreadsheet/readers/WikiTableReader.h"

namespace {

// One token as the tests compare it. The defaulted == lets EXPECT_EQ compare whole vectors, so
// text, bold flag and colour must all match.
struct Cell {
  std::string text;
  bool bold;
  TsColor color; // scTransparent: no colour
  bool operator==(const Cell&) const = default;
};

// Runs a tokenizer built with no reader over one line and copies each token into a Cell. A token
// without a background colour gets scTransparent, so "no colour" compares like any other value.
std::vector<Cell> Tokens(const std::string& line) {
  TWikiTableTokenizer tokenizer(nullptr);
  tokenizer.TokenizeString(line);
  std::vector<Cell> out;
  for (int i = 0; i < tokenizer.Count(); ++i) {
    const TWikiTableToken& t = tokenizer.Token(i);
    out.push_back({t.Value, t.Bold, t.HasBgColor ? t.BgColor : scTransparent});
  }
  return out;
}

// A few things the cases pin down. Cell text keeps its surrounding spaces. "||" marks a bold cell.
// A link keeps its target and drops its label. A style mark is case-insensitive and may hold
// spaces. "{color:#FF0000}" is stored as 0x0000FF, with red in the low byte.
TEST(WikiTable, TokenizesLines) {
  const TsColor none = scTransparent;
  const struct {
    std::string line;
    std::vector<Cell> cells;
  } cases[] = {
      {"| a | b |", {{" a ", false, none}, {" b ", false, none}}},
      {"|| x", {{" x", true, none}}},
      {"| {color:#FF0000}red", {{" red", false, 0x0000FF}}},
      {"|{ COLOR:#00ff00 }g|h", {{"g", false, 0x00FF00}, {"h", false, none}}},
      {"| [target|label] |", {{" target ", false, none}}},
      {"  | a || b", {{" a ", false, none}, {" b", true, none}}},
      {"| [open link", {{" open link", false, none}}},
      {"| x {unclosed style", {{" x ", false, none}}},
      {"||", {}},
      {"|", {}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tokens(c.line), c.cells) << c.line;
  // A line whose first non-space character is not a pipe throws EWikiTableReader. Leading spaces
  // pass, as in "  | a || b", but a tab fails.
  for (const char* bad : {"{| class=wikitable", "\t| a", "x | a"})
    EXPECT_THROW(Tokens(bad), EWikiTableReader) << bad;
  try {
    Tokens("{|");
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "[TWikiTableTokenizer.TokenizeString] Wrong char!");
  }
}

TEST(WikiTable, ReadsAFileIntoTheTableSheet) {
  RegisterAllSpreadFormats();
  std::string path = ::testing::TempDir() + "t.wikitable_pipes";
  // The file mixes CRLF and LF line ends. The empty second line becomes an empty row 1, so the
  // blue cell lands in row 2.
  std::ofstream(path, std::ios::binary) << "|| Name | Count\r\n\r\n| {color:#0000FF}x | 12\n";
  TsWorkbook wb;
  wb.ReadFromFile(path);
  ASSERT_EQ(wb.GetWorksheetCount(), 1);
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_EQ(ws->Name, "Table");
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), " Name ");
  EXPECT_TRUE(ws->ReadCellFont(ws->FindCell(0, 0))->Style & fssBold);
  EXPECT_FALSE(ws->ReadCellFont(ws->FindCell(0, 1))->Style & fssBold);
  EXPECT_EQ(ws->FindCell(1, 0), nullptr);
  TCell* blue = ws->FindCell(2, 0);
  ASSERT_NE(blue, nullptr);
  TsCellFormat fmt = ws->ReadCellFormat(blue);
  EXPECT_TRUE(fmt.Uses(uffBackground));
  // The file's #0000FF is stored as 0xFF0000, the same byte order the tokenizer uses.
  EXPECT_EQ(fmt.Background.FgColor, 0xFF0000u);
  EXPECT_EQ(ws->FindCell(2, 1)->ContentType, cctText); // no value typing

  // A failing read keeps what it read before the bad line. Here " a" is already in the workbook
  // when "{| b" throws.
  TsWorkbook failed;
  TsWikiTable_PipesReader reader(&failed);
  platform::rtl::StringList lines;
  lines.SetText("| a\n{| b\n");
  EXPECT_THROW(reader.ReadFromStrings(lines, 0), EWikiTableReader);
  EXPECT_EQ(failed.GetWorksheetByIndex(0)->ReadAsTextAt(0, 0), " a"); // kept
}

} // namespace
