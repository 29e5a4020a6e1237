// Delimited text: the tokenizer against Python's csv module (semicolon delimiter), the chunked
// scanning at buffer boundaries, typed storing, sheet naming and encodings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/CSVParser.h"
#include "spreadsheet/readers/CSVReader.h"
#include "spreadsheet/readers/SpreadFormats.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows Tokenize(const std::string& text) {
  TMemoryStream stream(text);
  TCSVParser parser;
  parser.Delimiter = ';';
  parser.SetSource(&stream);
  Rows rows;
  while (parser.ParseNextCell()) {
    if (rows.size() <= static_cast<size_t>(parser.CurrentRow())) rows.resize(parser.CurrentRow() + 1);
    auto& row = rows[parser.CurrentRow()];
    EXPECT_EQ(row.size(), static_cast<size_t>(parser.CurrentCol()));
    row.push_back(parser.CurrentCellText());
  }
  // Python reports an empty line as a row without fields; the tokenizer reports one empty
  // cell there, which the reader never stores. Compare the two as equal.
  for (auto& row : rows)
    if (row.size() == 1 && row[0].empty()) row.clear();
  return rows;
}

TEST(CSVParser, AgreesWithPythonCsvModule) {
  // Expectations produced by Python's csv.reader(..., delimiter=';') on the same inputs.
  const struct {
    std::string in;
    Rows out;
  } cases[] = {
      {"a;b;c\r\n1;2;3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"\"x;y\";z", {{"x;y", "z"}}},
      {"\"\"\"hi\"\"\"", {{"\"hi\""}}},
      {"\"ab\"cd;e", {{"abcd", "e"}}},
      {"a\"b;c", {{"a\"b", "c"}}},
      {"a;;c", {{"a", "", "c"}}},
      {"a;", {{"a", ""}}},
      {"a,b,c\n1,2,3", {{"a,b,c"}, {"1,2,3"}}},
      {"a\rb\nc\r\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
      {" a ; \" b \" ;c ", {{" a ", " \" b \" ", "c "}}},
      {";x", {{"", "x"}}},
      {"\"unterminated;x\r\ny", {{"unterminated;x\r\ny"}}},
      {"\"q\"\"\";\"\"", {{"q\"", ""}}},
      {"x\n\ny", {{"x"}, {}, {"y"}}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tokenize(c.in), c.out) << c.in;
}

TEST(CSVParser, LineBreaksInsideQuotesBecomeTheLineEnding) {
  // Python keeps the bytes as written; here every line break becomes the LineEnding text, and
  // LF CR is two line breaks.
  const struct {
    std::string in, cell;
  } cases[] = {
      {"\"a\nb\"", "a\r\nb"}, {"\"a\rb\"", "a\r\nb"}, {"\"a\r\nb\"", "a\r\nb"}, {"\"a\n\rb\"", "a\r\n\r\nb"}};
  for (const auto& c : cases) {
    Rows rows = Tokenize(c.in);
    ASSERT_EQ(rows.size(), 1u) << c.in;
    EXPECT_EQ(rows[0], std::vector<std::string>{c.cell}) << c.in;
  }
}

TEST(CSVParser, SurvivesChunkBoundariesAndCountsCells) {
  // Put a doubled quote, a CR LF inside quotes, a delimiter and a CR LF between lines right at
  // the end of the first 64 KiB chunk, at every offset around it.
  for (size_t pad = 65530; pad < 65540; ++pad) {
    std::string filler(pad, 'x');
    std::string text = filler + ";\"p\"\"q\r\nr\";s\r\nt;u;v";
    Rows rows = Tokenize(text);
    Rows expected = {{filler, "p\"q\r\nr", "s"}, {"t", "u", "v"}};
    ASSERT_EQ(rows, expected) << pad;
  }
  TMemoryStream stream(std::string("a;b\r\nc;d;e\r\nf"));
  TCSVParser parser;
  parser.Delimiter = ';';
  parser.SetSource(&stream);
  while (parser.ParseNextCell()) {
  }
  EXPECT_EQ(parser.MaxCellsInLine(), 3);
}

class CSVReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllSpreadFormats();
    dir = ::testing::TempDir();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void Read(TsWorkbook& wb, const std::string& bytes) {
    TsCSVReader reader(&wb);
    TMemoryStream stream(bytes);
    reader.ReadFromStream(stream, "", 0);
  }
  std::string dir;
};

TEST_F(CSVReaderTest, StoresTypedValuesAtTheirPositions) {
  TsWorkbook wb;
  Read(wb, "true;True;TRUE;false;yes\r\n;1.5;25%;'007;a<b>bold</b>\r\n\r\n\"  spaced \"; x \r\n");
  ASSERT_EQ(wb.GetWorksheetCount(), 1);
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_EQ(ws->Name, "Sheet1");
  for (uint32_t c = 0; c < 3; ++c) {
    TCell* cell = ws->FindCell(0, c);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ContentType, cctBool);
    EXPECT_TRUE(cell->BoolValue);
  }
  EXPECT_FALSE(ws->FindCell(0, 3)->BoolValue);
  EXPECT_EQ(ws->FindCell(0, 4)->ContentType, cctText);
  EXPECT_EQ(ws->FindCell(1, 0), nullptr); // empty fields store nothing
  EXPECT_EQ(ws->FindCell(1, 1)->ContentType, cctNumber);
  EXPECT_DOUBLE_EQ(ws->FindCell(1, 1)->NumberValue, 1.5);
  EXPECT_DOUBLE_EQ(ws->FindCell(1, 2)->NumberValue, 0.25);
  EXPECT_EQ(ws->ReadAsTextAt(1, 3), "007");
  TCell* rich = ws->FindCell(1, 4);
  EXPECT_EQ(rich->TextValue(), "abold");
  EXPECT_FALSE(rich->RichTextParams().empty());
  EXPECT_EQ(ws->FindCell(2, 0), nullptr); // an empty line is a row without cells
  EXPECT_EQ(ws->ReadAsTextAt(3, 0), "  spaced ");
  EXPECT_EQ(ws->ReadAsTextAt(3, 1), " x ");
}

TEST_F(CSVReaderTest, NamesTheSheetAfterTheFile) {
  {
    TsWorkbook wb;
    wb.ReadFromFile(Write("report.csv", "1;2"));
    ASSERT_EQ(wb.GetWorksheetCount(), 1);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name, "report");
  }
  {
    // A file of zero bytes holds no table, not an empty one.
    TsWorkbook wb;
    EXPECT_THROW(wb.ReadFromFile(Write("empty.csv", "")), ESpreadsheetReader);
    EXPECT_EQ(wb.GetWorksheetCount(), 0);
  }
  {
    TsWorkbook wb;
    TsCSVReader reader(&wb);
    EXPECT_THROW(reader.ReadFromFile(Write("data[1].csv", "1"), "", 0), Exception);
  }
  {
    // The extension claims the file for CSV: its error is the result, not an empty HTML sheet.
    TsWorkbook wb;
    std::string path = Write("data[1].csv", "1");
    try {
      wb.ReadFromFile(path);
      ADD_FAILURE() << "read";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()).find("is not a valid spreadsheet file"), std::string::npos) << e.what();
    }
    EXPECT_EQ(wb.GetWorksheetByName("Dummy"), nullptr);
  }
}

TEST_F(CSVReaderTest, ConvertsFromTheGuessedEncoding) {
  const struct {
    std::string bytes, cell0, cell1;
    bool warned;
  } cases[] = {
      {"\xEF\xBB\xBF\xC3\xA4;b", "\xC3\xA4", "b", false},                // UTF-8 with mark
      {"\xE4;\x80", "\xC3\xA4", "\xE2\x82\xAC", false},                  // Windows Western
      {"{%encoding koi8r}\n\xC1", "{%encoding koi8r}", "", false},       // named in the file
      {"{%encoding cp1252}\n\x81;\x8D", "{%encoding cp1252}", "", true}, // undefined bytes
      {std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a\xEF\xBF\xBD", "", true}, // odd trailing byte
  };
  for (const auto& c : cases) {
    TsWorkbook wb;
    Read(wb, c.bytes);
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    EXPECT_EQ(ws->ReadAsTextAt(0, 0), c.cell0) << c.bytes;
    if (!c.cell1.empty()) {
      EXPECT_EQ(ws->ReadAsTextAt(0, 1), c.cell1) << c.bytes;
    }
    EXPECT_EQ(wb.ErrorLog.size(), c.warned ? 1u : 0u) << c.bytes;
  }
  TsWorkbook wb;
  Read(wb, "{%encoding koi8r}\n\xC1");
  EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsTextAt(1, 0), "\xD0\xB0"); // Cyrillic a
  TsWorkbook wb2;
  Read(wb2, "{%encoding cp1252}\n\x81;\x8D");
  EXPECT_EQ(wb2.GetWorksheetByIndex(0)->ReadAsTextAt(1, 1), "\xEF\xBF\xBD");
}

} // namespace

namespace {

// Bytes that are not text never reach the readers that take any text, whatever the extension.
TEST(TextReaders, DeclineBinaryContent) {
  RegisterAllSpreadFormats();
  const std::string binary("\x01\x02\x00\x00\xFF\x00\x10\x00\x00\x00\x07\x00", 12);
  for (const char* name : {"bin.csv", "bin.html", "bin.wikitable_pipes"}) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << binary;
    TsWorkbook wb;
    EXPECT_THROW(wb.ReadFromFile(path), Exception) << name;
  }
}

} // namespace
