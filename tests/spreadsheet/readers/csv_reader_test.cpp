// Delimited text: the tokenizer against Python's csv module (semicolon delimiter), the chunked
// scanning at buffer boundaries, typed storing, sheet naming and encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/NumRecognition.h"
#include "spreadsheet/ReadObserver.h"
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

// The rows of a text as the reader takes them: whole lines where the parser can, else cell by
// cell; the row and column the parser reports are checked on the way.
struct TakenRows {
  Rows rows;
  size_t whole = 0;                                // the lines taken whole
  std::vector<std::pair<size_t, bool>> asciiLines; // each of them: its row, and whether ASCII
  std::vector<std::string> lineTexts;              // each of them: its bytes as the parser gives them
  int64_t maxCells = 0;
};

TakenRows TakeRows(const std::string& text) {
  TMemoryStream stream(text);
  TCSVParser parser;
  parser.Delimiter = ';';
  parser.SetSource(&stream);
  TakenRows taken;
  Rows& rows = taken.rows;
  std::vector<std::string_view> fields;
  for (;;) {
    if (parser.TakeLine(fields)) {
      ++taken.whole;
      const bool placed = parser.CurrentRow() == static_cast<int64_t>(rows.size()) &&
                          parser.CurrentCol() == static_cast<int64_t>(fields.size()) - 1;
      EXPECT_TRUE(placed) << "line " << rows.size() << " taken whole at " << parser.CurrentRow() << ","
                          << parser.CurrentCol();
      if (!placed) break;
      taken.asciiLines.emplace_back(rows.size(), parser.LineAscii());
      taken.lineTexts.emplace_back(parser.LineText());
      rows.emplace_back(fields.begin(), fields.end());
      continue;
    }
    if (!parser.ParseNextCell()) break;
    if (parser.CurrentRow() == static_cast<int64_t>(rows.size())) rows.emplace_back();
    EXPECT_EQ(parser.CurrentRow() + 1, static_cast<int64_t>(rows.size()));
    if (parser.CurrentRow() + 1 != static_cast<int64_t>(rows.size())) break;
    rows.back().emplace_back(parser.CurrentCell());
  }
  taken.maxCells = parser.MaxCellsInLine();
  return taken;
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

TEST(CSVParser, LineBreaksInsideQuotesStayAsWrittenUnlessALineEndingIsSet) {
  // Python keeps the bytes as written, and so does the tokenizer by default; with a LineEnding
  // every line break becomes that text, and LF CR is two line breaks.
  const struct {
    std::string in, asWritten, replaced;
  } cases[] = {{"\"a\nb\"", "a\nb", "a\r\nb"},
               {"\"a\rb\"", "a\rb", "a\r\nb"},
               {"\"a\r\nb\"", "a\r\nb", "a\r\nb"},
               {"\"a\n\rb\"", "a\n\rb", "a\r\n\r\nb"}};
  for (const auto& c : cases) {
    Rows rows = Tokenize(c.in);
    ASSERT_EQ(rows.size(), 1u) << c.in;
    EXPECT_EQ(rows[0], std::vector<std::string>{c.asWritten}) << c.in;
    TMemoryStream stream(c.in);
    TCSVParser parser;
    parser.LineEnding = "\r\n";
    parser.SetSource(&stream);
    ASSERT_TRUE(parser.ParseNextCell());
    EXPECT_EQ(parser.CurrentCellText(), c.replaced) << c.in;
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

TEST(CSVParser, ReadsEveryRowAlikeWhereverAChunkEnds) {
  // Cells are handed out from the chunk where they lie, unescaped in place, and collected
  // elsewhere only when a chunk ends inside them. A row of 61 bytes repeated over several chunks
  // puts a chunk end at every offset of it; every row must read the same.
  const std::string row = "\"a\"\"b\"\"\"\"c\"tail  ;plain\t ;\"\";  \"q\"\" x\" y ;\"line\nbreak\";last\r\n";
  const struct {
    bool trim;
    std::string lineEnding;
    std::vector<std::string> cells;
  } cases[] = {
      {false, "", {"a\"b\"\"ctail  ", "plain\t ", "", "  \"q\"\" x\" y ", "line\nbreak", "last"}},
      {true, "", {"a\"b\"\"ctail", "plain", "", "q\" x y", "line\nbreak", "last"}},
      {false, "<br>", {"a\"b\"\"ctail  ", "plain\t ", "", "  \"q\"\" x\" y ", "line<br>break", "last"}},
  };
  std::string text;
  while (text.size() < 3 * 64 * 1024)
    text += row;
  const size_t rows = text.size() / row.size();
  for (const auto& c : cases) {
    TMemoryStream stream(text);
    TCSVParser parser;
    parser.Delimiter = ';';
    parser.TrimOuterSpaces = c.trim;
    parser.LineEnding = c.lineEnding;
    parser.SetSource(&stream);
    size_t cells = 0;
    while (parser.ParseNextCell()) {
      const size_t col = static_cast<size_t>(parser.CurrentCol());
      ASSERT_LT(col, c.cells.size());
      ASSERT_EQ(parser.CurrentCell(), c.cells[col]) << "row " << parser.CurrentRow() << " trim " << c.trim;
      ++cells;
    }
    EXPECT_EQ(cells, rows * c.cells.size());
  }
}

// A reader takes most lines whole and the others cell by cell: wherever a chunk ends in a line,
// the two ways hand out the same rows, as Python's csv module reads them (a doubled quote, a
// quoted delimiter and line break, LF, CR LF and a lone CR ending lines).
TEST(CSVParser, TakesWholeLinesAlikeWhereverAChunkEnds) {
  const std::string group =
      "\"a\"\"b\";plain;\"\";\"q;x\";\"line\nbreak\";last\r\n1;2\nx\r\"\"\"\";\"\r\n\"\n";
  const Rows groupRows = {
      {"a\"b", "plain", "", "q;x", "line\nbreak", "last"}, {"1", "2"}, {"x"}, {"\"", "\r\n"}};
  const size_t groups = 64 * 1024 / group.size() + 2;
  for (size_t pad = 0; pad < group.size(); ++pad) {
    std::string text = std::string(pad + 1, 'f') + "\n";
    Rows expected = {{std::string(pad + 1, 'f')}};
    for (size_t g = 0; g < groups; ++g) {
      text += group;
      expected.insert(expected.end(), groupRows.begin(), groupRows.end());
    }
    const TakenRows taken = TakeRows(text);
    ASSERT_EQ(taken.rows, expected) << pad;
    EXPECT_GT(taken.whole, expected.size() / 2);
    EXPECT_EQ(taken.maxCells, 6);
  }
}

// A line taken whole gives the fields the cell-by-cell parse gives, whatever the lengths of its
// fields, the offsets of its doubled quotes, where its non-ASCII bytes lie and how near the end of
// the parser's chunk (64 KiB) it ends; the line is ASCII exactly when all of its bytes are.
TEST(CSVParser, TakesEveryLineAsTheCellByCellParse) {
  const std::string a15(15, 'a'), b16(16, 'b'), c17(17, 'c'), w40(40, 'w');
  const struct {
    std::string line;
    bool whole; // taken whole, not cell by cell
  } cases[] = {
      {"x;y;z", true},
      {";;", true},
      {a15 + ";" + b16 + ";" + c17 + ";" + w40 + ";" + a15 + b16, true},
      {"\"\";\"\";x", true},
      {"\"\"\"\";\"\"\"\"\"\";\"a\"\"\"", true},
      {"\"" + a15 + "\"\"" + b16 + "\";\"" + b16 + "\"\"\"\"" + c17 + "\"\"\";z", true},
      {"\"q\"\"r\";\"" + w40 + "\"\"" + w40 + "\"\"" + a15 + "\";\"s;t\nu\"\"v\"", true},
      {"ab\"c;d\";\"x\"", true},
      {"\xC3\xA9;x", true},
      {"x;" + a15 + "\xC3\xA9", true},
      {b16 + "\xFF;" + w40, true},
      {"\"q\"\"\xC3\xA9\";z", true},
      {a15 + ";\"" + w40 + "\"\"\x80\"", true},
      {"\"a\"b;c", false},
      {"\"a\"\"b\" ;c", false},
  };
  for (const auto& c : cases) {
    bool ascii = true;
    for (char ch : c.line)
      ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    // First line alone; then its first copy ending 1 to 18 bytes before the chunk's end.
    for (size_t before = 0; before <= 18; ++before) {
      const size_t pad = before == 0 ? 0 : 64 * 1024 - 1 - before - c.line.size();
      const std::string text =
          std::string(pad, 'f') + "h\n" + c.line + "\n" + c.line + "\r\n" + c.line + "\rend\n";
      const TakenRows taken = TakeRows(text);
      EXPECT_EQ(taken.rows, Tokenize(text)) << c.line << " " << before;
      for (const auto& [row, lineAscii] : taken.asciiLines)
        EXPECT_EQ(lineAscii, row == 4 || ascii) << c.line << " " << before;
      for (size_t k = 0; k < taken.asciiLines.size(); ++k)
        EXPECT_EQ(taken.lineTexts[k], taken.asciiLines[k].first == 4 ? "end" : c.line)
            << c.line << " " << before;
      const size_t whole = taken.whole;
      if (before == 0) {
        EXPECT_EQ(whole, c.whole ? 4 : 1) << c.line;
      } // the three copies and "end"
      if (before > 0 && c.whole) {
        EXPECT_GT(whole, 0) << c.line << " " << before;
      }
    }
  }
}

// A short last chunk is followed in the parser's buffer by bytes of the chunk before it, and by
// room the scans of a line may read: a line that ends with the file (after a delimiter, inside a
// quoted field, after a closing or a doubled quote) takes nothing from there, whether those bytes
// are quotes, delimiters or line breaks.
TEST(CSVParser, TakesNothingFromPastTheEndOfTheLastChunk) {
  const std::string ends[] = {"x;", ";", "x;\"", "\"a\";", "\"a\"\"", "\"a", "x;\"a\"", "\"\"\"\";", "x"};
  // Lines of quotes, delimiters and line breaks for the bytes past the last chunk's end.
  const std::string patterns[] = {"\"\"\"\";\";\n\";", "\"\";a\n", "a\r\n;"};
  for (const std::string& end : ends)
    for (const std::string& pattern : patterns)
      for (size_t shift = 0; shift < 6; ++shift) {
        // The first chunk (64 KiB): where the last chunk's bytes end, lines of the pattern; then
        // one long line.
        std::string text = "h\n" + std::string(shift, 'a') + ";";
        for (int k = 0; k < 8; ++k)
          text += pattern;
        text += "\"q\"\n";
        text += std::string(64 * 1024 - 2 - text.size(), 'f');
        text += "g\n";
        ASSERT_EQ(text.size(), 64u * 1024);
        text += "z\n" + end;
        const TakenRows taken = TakeRows(text);
        EXPECT_EQ(taken.rows, Tokenize(text)) << end << " " << pattern << " " << shift;
      }
}

// With EndUnclosedQuoteAtLine, a quote that the text never closes ends its field with its line,
// the field holding the rest of that line as written, and the lines after it read as any others;
// a quoted field that closes is read whole however far its closing quote lies. Far means past the
// look-ahead (1 MiB): there the closing quote is looked for in the bytes ahead before the field
// is gathered, also where a doubled quote or the closing quote lies on a 64 KiB block boundary.
TEST(CSVParser, AQuoteNeverClosedEndsWithItsLine) {
  const std::string far(3 << 20, 'x'); // past the look-ahead
  // The first offset past the look-ahead where a doubled quote or a lone one ends a block of the
  // look-ahead: blocks start at multiples of 64 KiB of the text.
  const std::string head = "a;\"";
  auto onBoundary = [&](const std::string& what) {
    std::string text = head + far;
    const size_t at = (((size_t(2) << 20) / 65536) + 1) * 65536 - 1; // the last byte of a block
    text.replace(at, what.size(), what);
    return text;
  };
  std::string lines; // lines after the quote's, which hold no quote
  while (lines.size() < (size_t(3) << 20))
    lines += "k;" + std::to_string(lines.size()) + "\r\n";
  const struct {
    const char* name;
    std::string text;
    Rows rows;
    int64_t unclosedRow; // -1: none
    bool endedInLine;
  } cases[] = {
      {"a few lines",
       "h;i\r\na;\"b c\r\nd;e\r\nf\"\"g",
       {{"h", "i"}, {"a", "b c"}, {"d", "e"}, {"f\"\"g"}},
       1,
       true},
      {"at the end", "h\r\na;\"b", {{"h"}, {"a", "b"}}, 1, true},
      {"an empty rest", "a;\"\r\nb\r\n", {{"a", ""}, {"b"}}, 0, false},
      {"closed far away",
       "a;\"" + far + "\r\n" + far + "\";z\r\n",
       {{"a", far + "\r\n" + far, "z"}},
       -1,
       false},
      {"closed at the very end", "a;\"" + far + "\"", {{"a", far}}, -1, true},
      {"megabytes of lines after it", "a;\"b\r\n" + lines, {}, 0, false},
      {"a doubled quote on a block boundary", onBoundary("\"\"") + "\r\nq;r", {}, 0, true},
      {"a closing quote on a block boundary", onBoundary("\"y") + "\r\nq;r", {}, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream(c.text);
    TCSVParser parser;
    parser.Delimiter = ';';
    parser.EndUnclosedQuoteAtLine = true;
    parser.SetSource(&stream);
    Rows rows;
    int64_t unclosed = -1;
    while (parser.ParseNextCell()) {
      if (rows.size() <= static_cast<size_t>(parser.CurrentRow())) rows.resize(parser.CurrentRow() + 1);
      rows[parser.CurrentRow()].push_back(parser.CurrentCellText());
      if (parser.CellUnclosed()) {
        EXPECT_EQ(unclosed, -1) << "a second unclosed cell";
        unclosed = parser.CurrentRow();
      }
    }
    EXPECT_EQ(unclosed, c.unclosedRow);
    EXPECT_EQ(parser.EndedInLine(), c.endedInLine);
    EXPECT_EQ(parser.BytesRead(), static_cast<int64_t>(c.text.size()));
    if (!c.rows.empty()) {
      EXPECT_TRUE(rows == c.rows);
      continue;
    }
    // The long texts: the rows the lines make, checked by their counts and ends.
    if (c.unclosedRow == 0 && !c.endedInLine) {
      ASSERT_GE(rows.size(), 2u);
      EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b"}));
      size_t fields = 0;
      for (size_t r = 1; r < rows.size(); ++r)
        fields += rows[r].size() == 2 && rows[r][0] == "k" ? 1 : 0;
      EXPECT_EQ(fields, rows.size() - 1);
    } else {
      // The quote's line: as written where the quote is never closed, else without the quote
      // that closes the field.
      const size_t lineEnd = c.text.find('\r');
      ASSERT_EQ(rows.size(), 2u);
      ASSERT_EQ(rows[0].size(), 2u);
      if (c.unclosedRow == 0)
        EXPECT_TRUE(rows[0][1] == c.text.substr(head.size(), lineEnd - head.size()));
      else
        EXPECT_EQ(rows[0][1].size(), lineEnd - head.size() - 1);
      EXPECT_EQ(rows[1], (std::vector<std::string>{"q", "r"}));
    }
  }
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
  // With the shortcuts into books[0], without them into books[1]; the shortcuts taken each way.
  void ReadBothWays(const std::string& csv, TsWorkbook (&books)[2], int64_t (&shortcuts)[2]) {
    for (int way = 0; way < 2; ++way) {
      TsCSVReader reader(&books[way]);
      reader.Shortcuts = way == 0;
      TMemoryStream stream(csv);
      reader.ReadFromStream(stream, "", 0);
      shortcuts[way] = reader.ShortcutCount();
    }
  }
  // What a cell holds and shows, to compare the cells that two ways of reading stored.
  struct CellState {
    TCellContentType type;
    uint64_t bits; // the number's or date's bits, 0 for other cells
    std::string text, shown, numberFormat;
    int formatIndex;
    bool runs;
  };
  static CellState StateOf(const TsWorksheet& ws, const TCell& cell) {
    CellState s;
    s.type = cell.ContentType;
    double number = cell.ContentType == cctDateTime ? cell.DateTimeValue : cell.NumberValue;
    std::memcpy(&s.bits, &number, sizeof number);
    if (cell.ContentType != cctNumber && cell.ContentType != cctDateTime) s.bits = 0;
    s.text = std::string(cell.TextValue());
    s.shown = ws.ReadAsText(&cell);
    s.formatIndex = cell.FormatIndex;
    s.numberFormat = ws.ReadCellFormat(&cell).NumberFormatStr;
    s.runs = !cell.RichTextParams().empty();
    return s;
  }
  static void ExpectSame(const CellState& fast, const CellState& general, const std::string& what) {
    EXPECT_EQ(fast.type, general.type) << what;
    EXPECT_EQ(fast.bits, general.bits) << what;
    EXPECT_EQ(fast.text, general.text) << what;
    EXPECT_EQ(fast.shown, general.shown) << what;
    EXPECT_EQ(fast.formatIndex, general.formatIndex) << what;
    EXPECT_EQ(fast.numberFormat, general.numberFormat) << what;
    EXPECT_EQ(fast.runs, general.runs) << what;
  }
  // A field read twice (the second time it is a field seen before), with the shortcuts and
  // without, into workbooks that set prepares: each way's two cells, the sizes of its workbook's
  // lists (cell formats, number formats, texts, fonts) and the fields its shortcuts took.
  struct BothWays {
    CellState states[2][2];
    int counts[2][4];
    int64_t shortcuts = 0;
  };
  static BothWays ReadFieldBothWays(const std::string& field, const std::function<void(TsWorkbook&)>& set) {
    BothWays r{};
    for (int way = 0; way < 2; ++way) {
      TsWorkbook wb;
      set(wb);
      TsCSVReader reader(&wb);
      reader.Shortcuts = way == 0;
      TMemoryStream stream("\"" + field + "\"\n\"" + field + "\"\n");
      reader.ReadFromStream(stream, "", 0);
      if (way == 1) {
        EXPECT_EQ(reader.ShortcutCount(), 0) << field;
      }
      r.shortcuts += reader.ShortcutCount();
      TsWorksheet* ws = wb.GetWorksheetByIndex(0);
      for (uint32_t row = 0; row < 2; ++row) {
        const TCell* cell = ws->FindCell(row, 0);
        if (!cell) {
          ADD_FAILURE() << "no cell for " << field;
          return r;
        }
        r.states[way][row] = StateOf(*ws, *cell);
      }
      r.counts[way][0] = wb.GetNumCellFormats();
      r.counts[way][1] = wb.GetNumberFormatCount();
      r.counts[way][2] = static_cast<int>(wb.Strings().Count());
      r.counts[way][3] = wb.GetFontCount();
    }
    return r;
  }
  // Every field read both ways with the file's separators (CSVParams, '\0' for the workbook's)
  // and the workbook's: the same cells and the same list sizes, each checked as "<name>: <field>".
  // The shortcuts taken, summed.
  static int64_t ExpectFieldsAlikeBothWays(const std::vector<std::string>& fields, const std::string& name,
                                           char fileDecimal, char fileThousands, char bookDecimal,
                                           char bookThousands) {
    TsCSVParams& params = CSVParams();
    params.FormatSettings.DecimalSeparator = fileDecimal;
    params.FormatSettings.ThousandSeparator = fileThousands;
    int64_t shortcuts = 0;
    for (const std::string& field : fields) {
      const BothWays read = ReadFieldBothWays(field, [&](TsWorkbook& wb) {
        wb.FormatSettings.DecimalSeparator = bookDecimal;
        wb.FormatSettings.ThousandSeparator = bookThousands;
      });
      shortcuts += read.shortcuts;
      const auto& states = read.states;
      const auto& counts = read.counts;
      for (int row = 0; row < 2; ++row) {
        ExpectSame(states[0][row], states[1][row], name + ": " + field + " #" + std::to_string(row));
      }
      const std::string what = name + ": " + field;
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(counts[0][k], counts[1][k]) << what << " list " << k;
    }
    return shortcuts;
  }
  std::string dir;
};

TEST_F(CSVReaderTest, StoresTypedValuesAtTheirPositions) {
  TsWorkbook wb;
  Read(wb, "TRUE;FALSE;true;yes\r\n;1.5;25%;'007;a<b>bold</b>\r\n\r\n\"  spaced \"; x \r\n");
  ASSERT_EQ(wb.GetWorksheetCount(), 1);
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_EQ(ws->Name, "Sheet1");
  EXPECT_EQ(ws->FindCell(0, 0)->ContentType, cctBool);
  EXPECT_TRUE(ws->FindCell(0, 0)->BoolValue);
  EXPECT_EQ(ws->FindCell(0, 1)->ContentType, cctBool);
  EXPECT_FALSE(ws->FindCell(0, 1)->BoolValue);
  // A Boolean shows as TRUE: "true" would not arrive as written, so it stays text.
  EXPECT_EQ(ws->FindCell(0, 2)->ContentType, cctText);
  EXPECT_EQ(ws->FindCell(0, 3)->ContentType, cctText);
  EXPECT_EQ(ws->FindCell(1, 0), nullptr); // empty fields store nothing
  EXPECT_EQ(ws->FindCell(1, 1)->ContentType, cctNumber);
  EXPECT_DOUBLE_EQ(ws->FindCell(1, 1)->NumberValue, 1.5);
  // 25% would show as 25.00%; an apostrophe is part of the text
  EXPECT_EQ(ws->FindCell(1, 2)->ContentType, cctText);
  EXPECT_EQ(ws->ReadAsTextAt(1, 2), "25%");
  EXPECT_EQ(ws->ReadAsTextAt(1, 3), "'007");
  TCell* markup = ws->FindCell(1, 4);
  EXPECT_EQ(markup->TextValue(), "a<b>bold</b>");
  EXPECT_TRUE(markup->RichTextParams().empty());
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
      // UTF-32 by its mark, both byte orders; FF FE 00 00 is UTF-32's mark, not UTF-16's and a NUL.
      {std::string("\xFF\xFE\0\0"
                   "\xE4\0\0\0;\0\0\0\x00\xF6\x01\0",
                   16),
       "\xC3\xA4", "\xF0\x9F\x98\x80", false},
      {std::string("\0\0\xFE\xFF\0\0\0\xE4\0\0\0;\0\x01\xF6\x00", 16), "\xC3\xA4", "\xF0\x9F\x98\x80", false},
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

// A byte-order mark in front of text of another encoding is refused before a cell is stored,
// naming the encoding the mark names: reading such text in that encoding would store damaged
// texts, or none (its lines unsplit). A few bad bytes among valid text are damage, which becomes
// U+FFFD with a warning (above).
TEST_F(CSVReaderTest, TextNotInTheEncodingItsMarkNamesIsRefused) {
  const std::string utf8 = "id;name\r\n1;Z\xC3\xBCrich\r\n2;K\xC3\xB6ln\r\n";
  std::string utf16be, utf16le;
  for (char c : std::string("id;name\r\n1;x\r\n")) {
    utf16be += std::string(1, '\0') + c;
    utf16le += std::string(1, c) + '\0';
  }
  const struct {
    std::string bytes, named;
  } cases[] = {
      {"\xFF\xFE" + utf8, "UTF-16LE"},
      {"\xFE\xFF" + utf8, "UTF-16BE"},
      {"\xFF\xFE" + utf16be, "UTF-16LE"},
      {"\xEF\xBB\xBF"
       "id;name\r\n1;Z\xFCrich\r\n2;K\xF6ln\r\n",
       "UTF-8"},
      {"\xEF\xBB\xBF" + utf16le, "UTF-8"},
      {std::string("\0\0\xFE\xFF", 4) + utf8, "UTF-32BE"},
      {std::string("\xFF\xFE\0\0", 4) + utf16le, "UTF-32LE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TsWorkbook wb;
    try {
      wb.ReadFromFile(Write("marked.csv", c.bytes));
      ADD_FAILURE() << "read";
    } catch (const ESpreadsheetReader& e) {
      EXPECT_NE(std::string(e.what()).find("marked.csv is not " + c.named +
                                           ", the encoding its byte-order mark names ("),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(wb.GetWorksheetCount(), 0);
  }
}

// A field is the text the file holds: no markup or references are read in it, and it becomes a
// value only when the value shows as the field again.
TEST_F(CSVReaderTest, AFieldArrivesAsTheFileHoldsIt) {
  const struct {
    const char* field;
    TCellContentType type;
  } cases[] = {
      {"back\\slash and <xml> & amp", cctText},
      {"AT&amp;T", cctText},
      {"a<b>bold</b>c", cctText},
      {"x &#345; &lt;", cctText},
      {"00123", cctText},
      {"+420123", cctText},
      {"1e5", cctText},
      {"0001", cctText},
      {"1.50", cctText},
      {"123456789012345678901", cctText},
      {"true", cctText},
      {"123", cctNumber},
      {"-7", cctNumber},
      {"0.25", cctNumber},
      {"TRUE", cctBool},
      {"FALSE", cctBool},
  };
  for (const auto& c : cases) {
    TsWorkbook wb;
    Read(wb, "\"" + std::string(c.field) + "\"\n");
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    TCell* cell = ws->FindCell(0, 0);
    ASSERT_NE(cell, nullptr) << c.field;
    EXPECT_EQ(cell->ContentType, c.type) << c.field;
    EXPECT_EQ(ws->ReadAsText(cell), c.field);
    EXPECT_TRUE(cell->RichTextParams().empty()) << c.field;
    EXPECT_EQ(ws->ReadCellFormat(cell).NumberFormat, nfGeneral) << c.field;
  }
}

// What the exported files hold, as LibreOffice's own sheet (tools/make-text-fixtures.sh) has it.
const std::vector<std::vector<std::string>> kExportedTexts = {
    {"back\\slash and <xml> & amp", "AT&amp;T", "a<b>bold</b>c"},
    {"line one\nline two", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
     "\u0158\u0160\u010c\u017d \u011b\u0161\u010d\u0159\u017e\u00fd\u00e1\u00ed\u00e9 \U0001F600"},
    {"00123", "+420123", "1e5", "0001"},
    {"1.5", "42", "-7"},
    {"link text", "value", "", "after empty"},
};

TEST_F(CSVReaderTest, ReadsTheExportsOfOtherSpreadsheetPrograms) {
  RegisterAllSpreadFormats();
  // LibreOffice writes UTF-16 little-endian with a byte-order mark and a final line end;
  // Gnumeric's two-byte files got a mark, the big-endian one lost its final line end.
  for (const char* name : {"libreoffice.csv", "gnumeric.csv", "libreoffice-utf16.csv", "gnumeric-utf16le.csv",
                           "gnumeric-utf16be.csv"}) {
    SCOPED_TRACE(name);
    bool gnumeric = std::string(name).rfind("gnumeric", 0) == 0;
    TsWorkbook wb;
    wb.ReadFromFile(std::string(TABULON_TEST_DATA_DIR) + "/csv/" + name);
    ASSERT_EQ(wb.GetWorksheetCount(), 1);
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    EXPECT_TRUE(wb.ErrorLog.empty());
    for (uint32_t r = 0; r < kExportedTexts.size(); ++r)
      for (uint32_t c = 0; c < kExportedTexts[r].size(); ++c) {
        std::string expected = kExportedTexts[r][c];
        if (gnumeric && expected == "-7") expected = "\u22127"; // Gnumeric writes a real minus sign
        EXPECT_EQ(ws->ReadAsTextAt(r, c), expected) << r << "," << c;
      }
    EXPECT_EQ(ws->FindCell(4, 2), nullptr);
    EXPECT_EQ(ws->FindCell(5, 0), nullptr);
    for (uint32_t c = 0; c < 4; ++c)
      EXPECT_EQ(ws->FindCell(2, c)->ContentType, cctText) << c;
    EXPECT_EQ(ws->FindCell(3, 0)->ContentType, cctNumber);
    EXPECT_EQ(ws->FindCell(3, 1)->ContentType, cctNumber);
    EXPECT_EQ(ws->FindCell(3, 2)->ContentType, gnumeric ? cctText : cctNumber);
  }
}

TEST_F(CSVReaderTest, DecodesTwoByteTextBeforeSplittingIt) {
  auto utf16 = [](const std::u16string& text, bool little) {
    std::string bytes;
    for (char16_t u : text) {
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      bytes += little ? lo : hi;
      bytes += little ? hi : lo;
    }
    return bytes;
  };
  for (bool little : {true, false})
    for (const char16_t* end : {u"", u"\r\n", u"\n"}) {
      SCOPED_TRACE(std::string(little ? "LE" : "BE") + (*end ? " with" : " without") + " a final line end");
      TsWorkbook wb;
      Read(wb, utf16(u"\uFEFF\u0159;\"a;\nb\";\U0001F600\r\n\u4E0A;42" + std::u16string(end), little));
      TsWorksheet* ws = wb.GetWorksheetByIndex(0);
      EXPECT_EQ(ws->ReadAsTextAt(0, 0), "\u0159");
      EXPECT_EQ(ws->ReadAsTextAt(0, 1), "a;\nb");
      EXPECT_EQ(ws->ReadAsTextAt(0, 2), "\U0001F600");
      EXPECT_EQ(ws->ReadAsTextAt(1, 0), "\u4E0A");
      EXPECT_EQ(ws->FindCell(1, 1)->ContentType, cctNumber);
      EXPECT_EQ(ws->FindCell(2, 0), nullptr);
      EXPECT_TRUE(wb.ErrorLog.empty());
    }
  // A surrogate pair split by the pieces the text is decoded in, and a damaged end.
  std::u16string text = u"\uFEFF" + std::u16string(32766, u'x') + u"\U0001F600;y";
  TsWorkbook wb;
  Read(wb, utf16(text, true) + "z");
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), std::string(32766, 'x') + "\U0001F600");
  EXPECT_EQ(ws->ReadAsTextAt(0, 1), "y\uFFFD");
  EXPECT_EQ(wb.ErrorLog.size(), 1u);
}

TEST_F(CSVReaderTest, ReadsMostlyValidUTF8AsUTF8) {
  TsWorkbook wb;
  wb.ReadFromFile(std::string(TABULON_TEST_DATA_DIR) + "/csv/libreoffice-badbyte.csv");
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_EQ(ws->ReadAsTextAt(1, 1), "P\u0159\u00edli\u0161 \uFFFDlu\u0165ou\u010dk\u00fd k\u016f\u0148");
  EXPECT_EQ(ws->ReadAsTextAt(0, 1), "AT&amp;T");
  ASSERT_EQ(wb.ErrorLog.size(), 1u);
  EXPECT_EQ(wb.ErrorLog[0], "Bytes that are not valid in the encoding \"utf8\" were replaced by U+FFFD.");
}

// A fraction of a large numerator over a long denominator is shown again to be compared with
// the field, which once overflowed the closest-fraction search.
TEST_F(CSVReaderTest, AFractionTooLargeToShowAlikeStaysText) {
  TsWorkbook wb;
  Read(wb, "x;77777770777077777777/7777077777770;1/4\r\n");
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_EQ(ws->ReadAsTextAt(0, 1), "77777770777077777777/7777077777770");
  EXPECT_EQ(ws->FindCell(0, 1)->ContentType, cctText);
  EXPECT_EQ(ws->ReadAsTextAt(0, 2), "1/4");
}

// Fields of plain ASCII skip the validation: a bad byte at any place of a field of any length
// must still be found, replaced and reported.
TEST_F(CSVReaderTest, ABadByteAnywhereInAFieldIsReplacedAndReported) {
  struct KeepEncoding {
    std::string old = CSVParams().Encoding;
    ~KeepEncoding() { CSVParams().Encoding = old; }
  } keep;
  CSVParams().Encoding = "utf8";
  for (size_t len = 1; len <= 19; ++len)
    for (size_t at = 0; at < len; ++at) {
      std::string field(len, 'a');
      field[at] = '\xFF';
      TsWorkbook wb;
      Read(wb, "x;" + field + ";y\r\n");
      std::string want(len, 'a');
      want.replace(at, 1, "\uFFFD");
      TsWorksheet* ws = wb.GetWorksheetByIndex(0);
      ASSERT_EQ(ws->ReadAsTextAt(0, 1), want) << len << " " << at;
      ASSERT_EQ(ws->ReadAsTextAt(0, 2), "y");
      ASSERT_EQ(wb.ErrorLog.size(), 1u) << len << " " << at;
      ASSERT_EQ(wb.ErrorLog[0], "Bytes that are not valid in the encoding \"utf8\" were replaced by U+FFFD.");
    }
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

// Plain numbers skip the general recognisers. Every field here, in several separator settings,
// is read both ways; the cell, the value's bits, its format and the workbook's lists must agree.
TEST_F(CSVReaderTest, ShortcutsStoreWhatTheGeneralRecognisersStore) {
  const std::vector<std::string> fields = {
      "0",
      "7",
      "-7",
      "123",
      "4096",
      "-0",
      "00",
      "-00",
      "007",
      "0001",
      "+1",
      "+420123",
      " 1",
      "1 ",
      "1.",
      "-1.",
      ".5",
      "-.5",
      "1e5",
      "1E5",
      "1.5e3",
      "1,000",
      "1,5",
      "1.000",
      "1.000,5",
      "1,000.5",
      "1 000",
      "0.0",
      "-0.0",
      "0,0",
      "0.5",
      "0,5",
      "-0.5",
      "-0,5",
      "1.50",
      "1,50",
      "3.0",
      "0.37",
      "1.11",
      "2.675",
      "1.005",
      "0.1",
      "0.3",
      "0.00001",
      "0.000001",
      "0.000012345",
      "-0.00001",
      "0,00001",
      "0,000001",
      "00.5",
      "-01.5",
      "10",
      "100",
      "1000000",
      "123456789012345",
      "-123456789012345",
      "999999999999999",
      "1234567890123456",
      "1000000000000000",
      "12345678901234.5",
      "1234567890123.45",
      "12345678901234.56",
      "0.123456789012345",
      "0.1234567890123456",
      "0.000123456789012345",
      "0.0000123456789012345",
      "9007199254740993",
      "123456789012345678901",
      std::string(255, '9'),
      std::string(256, '9'),
      "1" + std::string(254, '0'),
      "0." + std::string(253, '1'),
      "-",
      "--1",
      "1-",
      "1.2.3",
      "1..2",
      "1,,2",
      "12a",
      "0x10",
      "inf",
      "nan",
      "1_000",
      "'5",
      "TRUE",
      "$5",
      "5$",
      "USD 5",
      "-$5",
      "1/2",
      "1 1/2",
      "25%",
      "-2.5%",
      "2015-01-14",
      "12:30",
      "1.5.2015",
      "14.1.2015",
      "1,5,2015",
      "2015-01-14 00:37:00",
      "\xD9\xA1\xD9\xA2\xD9\xA3", // Arabic-Indic digits
      "1\xD9\xAB"
      "5", // Arabic decimal separator
      "1\xC2\xA0"
      "000", // no-break space as thousands separator
      "Customer 0001",
      "City 00 \xC3\xA9t\xC3\xA9",
      "a<b>bold</b>c",
      "AT&amp;T",
      "<i></i>",
      "true",
      "yes",
      "50%",
      "5%%",
      "%",
      "a%b",
      "$5%",
      "1/2%",
      "Jan 5",
      "5 Jan 2015",
      "January 5, 2015",
      "1/14/2015",
      "1/14/2015 12:30",
      "12:30 PM",
      "12:30:15",
      "<b>5</b>",
      "5 &amp; 6",
  };
  struct Setting {
    const char* name;
    char fileDecimal, fileThousands; // the reading settings, '\0' = the workbook's
    char bookDecimal, bookThousands;
  };
  const Setting settings[] = {
      {"point", '\0', '\0', '.', ','},
      {"comma", '\0', '\0', ',', '.'},
      {"comma and space", '\0', '\0', ',', ' '},
      {"same separators", '\0', '\0', '.', '.'},
      {"comma read, point shown", ',', '.', '.', ','},
  };
  TsCSVParams& params = CSVParams();
  const TFormatSettings saved = params.FormatSettings;
  for (const Setting& setting : settings) {
    const int64_t shortcuts =
        ExpectFieldsAlikeBothWays(fields, setting.name, setting.fileDecimal, setting.fileThousands,
                                  setting.bookDecimal, setting.bookThousands);
    // The shortcut is taken, not merely harmless.
    EXPECT_GT(shortcuts, 20) << setting.name;
  }
  params.FormatSettings = saved;
}

// Dates, times, money, percentages and long digit runs under several date orders and separators:
// the quick rejection of texts and the general recognisers agree on every field, and the values
// that are dates are the days Python's datetime counts from 1899-12-30.
TEST_F(CSVReaderTest, RecognisersAgreeBothWaysUnderEveryDateOrder) {
  const std::vector<std::string> fields = {
      "2012-01-14",
      "2012-01-14 02:11:59",
      "12-01-14",
      "0012-01-14",
      "14-01-2012",
      "1/14/2012",
      "14/1/2012",
      "2012/1/14",
      "1.14.2012",
      "14.1.2012 10:30",
      "13/13/2012",
      "0/1/2012",
      "1/0/2012",
      "1/32/2012",
      "32/1/2012",
      "2/29/2012",
      "2/29/2013",
      "29/2/12",
      "12/31/99",
      "0000000001/1/2012",
      "1/1/123456789",
      "1/14/2012 25:00",
      "1/14/2012 10:30 PM",
      "1/14/2012x",
      " 1/14/2012 ",
      "Ref 0000001, \"hold\", box 2 of 42",
      "Ref USD, box 2 of 42, a longer note",
      "a note that costs $5 in the end",
      "$ 12345678901234",
      "12345678901234 USD",
      "123456789012345US",
      "US",
      "USD",
      "5 %",
      "5%",
      "%5",
      "50%%",
      "1 1/2",
      "1/2 ",
      "12345678",
      "123456789",
      "-12345678",
      "1234567.8",
      "12345678.9",
      "12345678.12345",
      "1234567890123456",
      "0.12345678",
      "00000000.5",
      "1234567a",
      "12345678a",
      "a long note with <b>bold</b> in it",
      "a long note that ends in markup <i>",
      "&amp; starts this long note",
      "a long note of more than 32 bytes, then &amp;",
      "'a long note after an apostrophe",
  };
  struct Setting {
    const char* name;
    const char* shortDate;
    char dateSeparator;
  };
  const Setting settings[] = {
      {"month day year", "M/d/yyyy", '/'},
      {"day month year", "dd.MM.yyyy", '.'},
      {"year month day", "yyyy-mm-dd", '-'},
      {"day month year, slash", "d/m/yy", '/'},
  };
  int dates = 0;
  for (const Setting& setting : settings) {
    for (const std::string& field : fields) {
      const BothWays read = ReadFieldBothWays(field, [&](TsWorkbook& wb) {
        wb.FormatSettings.ShortDateFormat = setting.shortDate;
        wb.FormatSettings.DateSeparator = setting.dateSeparator;
      });
      const auto& states = read.states;
      for (int row = 0; row < 2; ++row)
        ExpectSame(states[0][row], states[1][row],
                   std::string(setting.name) + ": " + field + " #" + std::to_string(row));
      dates += states[1][0].type == cctDateTime;
    }
  }
  // The dates that show as they are written stay dates (from Python: (date - date(1899, 12, 30)).days).
  struct DateCase {
    const char* shortDate;
    char separator;
    const char* text;
    double days;
  };
  const DateCase expected[] = {
      {"M/d/yyyy", '/', "1/14/2012", 40922},
      {"M/d/yyyy", '/', "2/29/2012", 40968},
      {"dd.MM.yyyy", '.', "14.01.2012", 40922},
      {"yyyy-mm-dd", '-', "2012-01-14", 40922},
      {"yyyy-mm-dd", '-', "2012-01-14 02:11", 40922 + (2 * 60 + 11) / 1440.0},
  };
  for (const DateCase& c : expected) {
    for (int way = 0; way < 2; ++way) {
      TsWorkbook wb;
      wb.FormatSettings.ShortDateFormat = c.shortDate;
      wb.FormatSettings.DateSeparator = c.separator;
      TsCSVReader reader(&wb);
      reader.Shortcuts = way == 0;
      TMemoryStream stream(std::string(c.text) + "\n");
      reader.ReadFromStream(stream, "", 0);
      const TCell* cell = wb.GetWorksheetByIndex(0)->FindCell(0, 0);
      ASSERT_NE(cell, nullptr) << c.text;
      EXPECT_EQ(cell->ContentType, cctDateTime) << c.text << " way " << way;
      EXPECT_NEAR(cell->DateTimeValue, c.days, 1e-9) << c.text << " way " << way;
      EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(cell), c.text) << c.text << " way " << way;
    }
  }
  EXPECT_GT(dates, 0);
}

// Money and words under several separators, and again once a six-byte symbol is known: the quick
// rejection of texts that hold no amount and the general recognisers agree on every field.
TEST_F(CSVReaderTest, MoneyAndWordsAgreeBothWaysUnderEverySeparator) {
  const std::string rouble = "\xD1\x80\xD1\x83\xD0\xB1";
  const std::vector<std::string> fields = {
      "USD5",
      "5USD",
      "1USD2",
      "(USD 5)",
      "-USD5",
      "USD 1e5",
      "USD 1,5",
      "USD 1.5",
      "USD 1_5",
      "1.5$",
      "1,5$",
      "xUSD5",
      "x5USD",
      "a$5",
      "$5 and words",
      "5 " + rouble,
      rouble + "1,5",
      "x5 " + rouble,
      "Ref 0000001, \"hold\", box 2 of 42",
      "a note that costs $5 in the end",
      "Item 7919",
      "tag 001",
      "2012-01-14 02:11:59",
      "12:30 USD",
      "-5 %",
      "USD 5%",
  };
  struct Setting {
    const char* name;
    char decimal, thousands;
  };
  const Setting settings[] = {{"point", '.', ','}, {"comma", ',', '.'}, {"underscore", '_', ' '}};
  TsCSVParams& params = CSVParams();
  const TFormatSettings saved = params.FormatSettings;
  int64_t shortcuts = 0;
  for (int stage = 0; stage < 2; ++stage) {
    if (stage == 1) AddCurrencySymbol(rouble);
    for (const Setting& setting : settings)
      shortcuts +=
          ExpectFieldsAlikeBothWays(fields, std::string(setting.name) + (stage ? " with the rouble" : ""),
                                    setting.decimal, setting.thousands, setting.decimal, setting.thousands);
  }
  params.FormatSettings = saved;
  EXPECT_GT(shortcuts, 0);
}

// A file of many distinct and repeated fields, more than the shortcut keeps track of, read both
// ways: every cell agrees (the value of a text cell is no part of it: nothing reads it).
TEST_F(CSVReaderTest, ShortcutsAgreeOverAWholeFile) {
  std::string csv;
  for (int i = 0; i < 12000; ++i) {
    csv += std::to_string(i) + ";" + std::to_string(i % 997) + "." + std::to_string(i % 10) + ";Name " +
           std::to_string(i % 3000) + ";Row " + std::to_string(i) + ";" + (i % 7 ? "TRUE" : "true") +
           ";2015-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28) + ";" +
           (i % 3 ? "<b>x</b>" : "00" + std::to_string(i % 50)) + ";" + std::to_string(1 + i % 12) + "/" +
           std::to_string(1 + i % 28) + "/20" + std::to_string(10 + i % 3) + ";" + std::to_string(i % 24) +
           ":" + std::to_string(10 + i % 50) + (i % 2 ? " PM" : "") + "\n";
  }
  TsWorkbook books[2];
  int64_t shortcuts[2];
  ReadBothWays(csv, books, shortcuts);
  EXPECT_GT(shortcuts[0], 12000 * 4);
  EXPECT_EQ(shortcuts[1], 0);
  TsWorksheet* fast = books[0].GetWorksheetByIndex(0);
  TsWorksheet* general = books[1].GetWorksheetByIndex(0);
  ASSERT_EQ(fast->Cells.Count(), general->Cells.Count());
  int mismatches = 0, dates = 0;
  for (uint32_t row = 0; row < 12000 && mismatches < 10; ++row) {
    for (uint32_t col = 0; col < 9; ++col) {
      const TCell* a = fast->FindCell(row, col);
      const TCell* b = general->FindCell(row, col);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      dates += b->ContentType == cctDateTime;
      const bool same = a->ContentType == b->ContentType && a->FormatIndex == b->FormatIndex &&
                        a->TextValue() == b->TextValue() && fast->ReadAsText(a) == general->ReadAsText(b) &&
                        (a->ContentType != cctNumber ||
                         std::memcmp(&a->NumberValue, &b->NumberValue, sizeof(double)) == 0) &&
                        (a->ContentType != cctBool || a->BoolValue == b->BoolValue);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << row << "," << col << ": " << fast->ReadAsText(a) << " / " << general->ReadAsText(b);
      }
    }
  }
  EXPECT_GT(dates, 1000); // some fields are values that are no plain numbers
  EXPECT_EQ(books[0].Strings().Count(), books[1].Strings().Count());
  EXPECT_EQ(books[0].GetNumCellFormats(), books[1].GetNumCellFormats());
  EXPECT_EQ(books[0].GetNumberFormatCount(), books[1].GetNumberFormatCount());
  EXPECT_EQ(books[0].GetFontCount(), books[1].GetFontCount());
}

// A line of ASCII bytes goes to its cells without the per-field checks: files with non-ASCII
// lines, extra fields, NUL bytes, a byte-order mark or another encoding store the same cells,
// row faults and messages as when every field takes the checks.
TEST_F(CSVReaderTest, WholeLinesStoreWhatFieldByFieldStores) {
  std::string many;
  for (int i = 0; i < 300; ++i)
    many += std::to_string(i) + ";\"n " + std::to_string(i) + "\"\"x\"\";;" +
            (i % 3 ? "Caf\xC3\xA9" : "plain") + (i % 7 ? "" : ";extra;\"\"") + "\n";
  const std::string files[] = {
      "id;note;tag;label\n" + many,
      "\xEF\xBB\xBFid;note;tag;label\r\n" + many,
      "a;b\n1;x\n2;y" + std::string(1, '\0') + "z;w\n3;\"q\"\"\"\n",
      "a;b\n1;Caf\xE9\n2;plain\n3;\"r\"\"\xE9\"\n",
      "a;b\n1;\xC3\x28\n2;2.5;more\n",
      // Valid UTF-8 lines of two to four bytes a character, among a few invalid ones that become
      // U+FFFD, and fields that start with a byte-order mark, which UTF-8 keeps and UTF-8 with a
      // byte-order mark drops.
      "a;b;c\n" + many +
          "\xE2\x82\xAC;\"\xF0\x9F\x98\x80\"\"q\";x\n1;\xC3\x28;\xC3\xA9\n\xEF\xBB\xBFm;\xC3\xA9\n" + many,
      "\xEF\xBB\xBF"
      "a;b\n" +
          many + "1;\xEF\xBB\xBFm\xC3\xA9\n2;\"\xEF\xBB\xBFq\";\xC3\xA9\n3;\xC3\x28\n" + many,
  };
  for (const std::string& csv : files) {
    TsWorkbook books[2];
    int64_t shortcuts[2];
    ReadBothWays(csv, books, shortcuts);
    TsWorksheet* fast = books[0].GetWorksheetByIndex(0);
    TsWorksheet* general = books[1].GetWorksheetByIndex(0);
    ASSERT_EQ(fast->Cells.Count(), general->Cells.Count()) << csv;
    EXPECT_GT(fast->Cells.Count(), 5u);
    for (uint32_t row = 0; row < 310; ++row)
      for (uint32_t col = 0; col < 8; ++col) {
        const TCell* a = fast->FindCell(row, col);
        const TCell* b = general->FindCell(row, col);
        ASSERT_EQ(a == nullptr, b == nullptr) << row << "," << col;
        if (!a) continue;
        EXPECT_EQ(a->ContentType, b->ContentType) << row << "," << col;
        EXPECT_EQ(fast->ReadAsText(a), general->ReadAsText(b)) << row << "," << col;
      }
    ASSERT_EQ(fast->RowFaults.size(), general->RowFaults.size());
    for (const auto& [row, fault] : general->RowFaults) {
      ASSERT_EQ(fast->RowFaults.count(row), 1u) << row;
      EXPECT_EQ(fast->RowFaults.at(row).Reason, fault.Reason);
      EXPECT_EQ(fast->RowFaults.at(row).Extra, fault.Extra);
    }
    EXPECT_EQ(books[0].NoteLog, books[1].NoteLog);
    EXPECT_EQ(books[0].ErrorLog, books[1].ErrorLog);
  }
}

// A position past the last row or column, or a negative one, stores nothing and is reported
// once; the last row and column themselves are stored.
TEST_F(CSVReaderTest, CellsBeyondTheLastRowOrColumnAreSkippedAndReported) {
  constexpr int64_t last = 0xFFFFFFFEll;
  const struct {
    int64_t row, col;
    bool stored;
  } cases[] = {
      {-1, 0, false},       {0, -1, false},       {INT64_MIN, 0, false}, {0, INT64_MIN, false},
      {last + 1, 0, false}, {0, last + 1, false}, {INT64_MAX, 1, false}, {last, 0, true},
      {0, last, true},      {last, last, true},   {3, 2, true},
  };
  for (const auto& c : cases) {
    TsWorkbook wb;
    TsCSVReader reader(&wb);
    TMemoryStream stream(std::string("a;b\n"));
    reader.ReadFromStream(stream, "", 0);
    const size_t errors = wb.ErrorLog.size();
    reader.ReadCellValue(c.row, c.col, "x");
    reader.ReadCellValue(c.row, c.col, "y");
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    EXPECT_EQ(ws->Cells.Count(), c.stored ? 3u : 2u) << c.row << "," << c.col;
    if (c.stored) {
      EXPECT_EQ(ws->ReadAsTextAt(static_cast<uint32_t>(c.row), static_cast<uint32_t>(c.col)), "y");
      EXPECT_EQ(wb.ErrorLog.size(), errors);
    } else {
      ASSERT_EQ(wb.ErrorLog.size(), errors + 1) << c.row << "," << c.col;
      EXPECT_EQ(wb.ErrorLog.back(), "Cells beyond the last possible row or column were skipped.");
    }
  }
}

// A line stored in one call stores what its fields store one call each: the same cells, and the
// same single report where the line lies past the last row; in a sheet with a formatted row
// (whose new cells are not of the general format) as in one without.
TEST_F(CSVReaderTest, ALineStoresWhatItsFieldsStoreOneByOne) {
  constexpr int64_t last = 0xFFFFFFFEll;
  const std::vector<std::string_view> line = {
      "7", "", "x", "TRUE", "1047.29", "2012-01-14", "1/14/2012", "00123", "x", std::string_view("<b>b</b>"),
      ""};
  const std::string longText(300, 'w');
  for (const int64_t row : {int64_t(1), int64_t(3), last, last + 1, int64_t(-1), INT64_MAX})
    for (const bool formattedRow : {false, true}) {
      const std::string what = std::to_string(row) + (formattedRow ? " formatted" : "");
      TsWorkbook books[2];
      for (int way = 0; way < 2; ++way) {
        TsCSVReader reader(&books[way]);
        TMemoryStream stream(std::string("a;b\n"));
        reader.ReadFromStream(stream, "", 0);
        TsWorksheet* ws = books[way].GetWorksheetByIndex(0);
        if (formattedRow) {
          TsCellFormat bold;
          bold.FontIndex = 1;
          bold.Include(uffFont);
          ws->WriteRowFormatIndex(3, books[way].AddCellFormat(bold));
        }
        std::vector<std::string_view> fields = line;
        fields.push_back(longText);
        // Twice: the second time the texts are known ones.
        for (int pass = 0; pass < 2; ++pass)
          if (way == 0)
            reader.ReadLineValues(row, fields);
          else
            for (size_t k = 0; k < fields.size(); ++k)
              reader.ReadCellValue(row, static_cast<int64_t>(k), fields[k]);
      }
      TsWorksheet* one = books[0].GetWorksheetByIndex(0);
      TsWorksheet* each = books[1].GetWorksheetByIndex(0);
      ASSERT_EQ(one->Cells.Count(), each->Cells.Count()) << what;
      const bool stored = row >= 0 && row <= last;
      EXPECT_EQ(each->Cells.Count(), stored ? 2u + line.size() - 1 : 2u) << what; // two empty fields
      if (stored)
        for (uint32_t col = 0; col <= line.size(); ++col) {
          const TCell* a = one->FindCell(static_cast<uint32_t>(row), col);
          const TCell* b = each->FindCell(static_cast<uint32_t>(row), col);
          ASSERT_EQ(a == nullptr, b == nullptr) << what << " col " << col;
          if (a) ExpectSame(StateOf(*one, *a), StateOf(*each, *b), what + " col " + std::to_string(col));
        }
      EXPECT_EQ(books[0].ErrorLog, books[1].ErrorLog) << what;
      EXPECT_EQ(books[1].ErrorLog.size(), stored ? 0u : 1u) << what;
    }
}

// A field is a Boolean only where the Boolean shows as the field: whichever spelling of a value
// a file holds first, each later field is judged by its own spelling, and every field shows as
// the file holds it.
TEST_F(CSVReaderTest, EachBooleanFieldIsJudgedByItsOwnSpelling) {
  struct Case {
    std::vector<std::string> fields;
    std::vector<TCellContentType> types;
  };
  const Case cases[] = {
      {{"true", "TRUE", "True", "TRUE"}, {cctText, cctBool, cctText, cctBool}},
      {{"TRUE", "true", "TRUE", "tRUE"}, {cctBool, cctText, cctBool, cctText}},
      {{"false", "FALSE", "TRUE", "true"}, {cctText, cctBool, cctBool, cctText}},
      {{"FALSE", "False", "false", "FALSE"}, {cctBool, cctText, cctText, cctBool}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& f : c.fields)
      line += (line.empty() ? "" : ";") + f;
    TsWorkbook wb;
    Read(wb, line + "\n" + line + "\n");
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    for (uint32_t row = 0; row < 2; ++row) {
      for (uint32_t col = 0; col < c.fields.size(); ++col) {
        const TCell* cell = ws->FindCell(row, col);
        ASSERT_NE(cell, nullptr) << line;
        EXPECT_EQ(cell->ContentType, c.types[col]) << line << " column " << col;
        EXPECT_EQ(ws->ReadAsText(cell), c.fields[col]) << line << " column " << col;
      }
    }
  }
}

// Boolean texts of one to nine bytes, some of them numbers, and fields that differ from them in
// one byte or in case: a field is a Boolean exactly where the general test of the Boolean texts
// says so (and it stays one only where it shows alike); every other field goes on to the number
// and date recognisers, so a number mistaken for a Boolean would stay text.
TEST_F(CSVReaderTest, BooleanTextsOfEveryLengthAreTheGeneralTestsBooleans) {
  struct Texts {
    const char* trueText;
    const char* falseText;
  };
  const Texts settings[] = {{"TRUE", "FALSE"}, {"1", "0"},       {"10", "01"},
                            {"100", "000"},    {"1234", "5678"}, {"12345678", "87654321"},
                            {"on", "ON"},      {"yes", "no"},    {"123456789", "987654321"}};
  const std::vector<std::string> fields = {
      "TRUE", "FALSE", "true",     "False",    "TRUe",     "FALSe",     "1",         "0",         "2",
      "10",   "01",    "11",       "100",      "000",      "101",       "110",       "1234",      "1034",
      "1230", "5678",  "12345678", "12345078", "87654321", "123456789", "123450789", "987654321", "on",
      "ON",   "On",    "yes",      "YES",      "yEs",      "no",        "NO",
  };
  TsCSVParams& params = CSVParams();
  const std::string savedTrue = params.TrueText, savedFalse = params.FalseText;
  for (const Texts& texts : settings) {
    params.TrueText = texts.trueText;
    params.FalseText = texts.falseText;
    std::string csv;
    for (const std::string& f : fields)
      csv += f + "\n";
    TsWorkbook wb;
    Read(wb, csv);
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    for (uint32_t row = 0; row < fields.size(); ++row) {
      const std::string& field = fields[row];
      const std::string what = std::string(texts.trueText) + "/" + texts.falseText + ": " + field;
      const TCell* cell = ws->FindCell(row, 0);
      ASSERT_NE(cell, nullptr) << what;
      bool value = false;
      const bool boolean = IsBoolValue(field, texts.trueText, texts.falseText, value);
      EXPECT_EQ(cell->ContentType == cctBool, boolean && field == (value ? "TRUE" : "FALSE")) << what;
      if (cell->ContentType == cctBool) {
        EXPECT_EQ(cell->BoolValue, value) << what;
      }
      // A Boolean that shows otherwise is its text; any other field of digits is a number.
      const bool digits = field.find_first_not_of("0123456789") == std::string::npos;
      if (boolean && cell->ContentType != cctBool) {
        EXPECT_EQ(cell->ContentType, cctText) << what;
      }
      if (!boolean && digits && (field.size() == 1 || field[0] != '0')) {
        EXPECT_EQ(cell->ContentType, cctNumber) << what;
      }
      EXPECT_EQ(ws->ReadAsText(cell), field) << what;
    }
  }
  params.TrueText = savedTrue;
  params.FalseText = savedFalse;
}

// Decimals of up to 15 significant digits, with the separator anywhere, arrive as the same
// doubles to the last bit with and without the shortcuts.
TEST_F(CSVReaderTest, PlainDecimalsAreTheSameDoublesEitherWay) {
  std::string csv;
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::string digits = std::to_string(1 + x % 999999999999999ull);
    if (digits.back() == '0') digits.back() = '7';
    const size_t point = (x >> 50) % digits.size();
    std::string field = point == 0 ? "0." + std::string((x >> 40) % 5, '0') + digits
                                   : digits.substr(0, point) + "." + digits.substr(point);
    csv += (i % 2 ? "-" : "") + field + "\n";
  }
  TsWorkbook books[2];
  int64_t shortcuts[2];
  ReadBothWays(csv, books, shortcuts);
  EXPECT_GT(shortcuts[0], 2000);
  TsWorksheet* fast = books[0].GetWorksheetByIndex(0);
  TsWorksheet* general = books[1].GetWorksheetByIndex(0);
  int mismatches = 0;
  for (uint32_t row = 0; row < 3000 && mismatches < 10; ++row) {
    const TCell* a = fast->FindCell(row, 0);
    const TCell* b = general->FindCell(row, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    if (a->ContentType != b->ContentType ||
        (b->ContentType == cctNumber && std::memcmp(&a->NumberValue, &b->NumberValue, sizeof(double)) != 0)) {
      ++mismatches;
      ADD_FAILURE() << row << ": " << fast->ReadAsText(a) << " / " << general->ReadAsText(b);
    }
  }
}

// The delimiter is the one that gives the same field count, above one, on the most sampled
// lines (more fields on a tie, then ";" "," TAB "|" in that order), quotes taken as the parser
// takes them; at least half of the lines must agree, or the text is one column. Each sample's
// delimiter is the one it was written with.
TEST(CSVParser, ChoosesTheDelimiterMostLinesAgreeOn) {
  const struct {
    std::string sample;
    bool cut;
    char delimiter;
    int64_t fields, lines, agreeing, firstOdd;
  } cases[] = {
      {"a,b,c\r\n1,a;b,x\r\n2,c;d,y\r\n", false, ',', 3, 3, 3, -1}, // ";" in the texts
      {"name\tb\r\nSmith, John\t1\r\nDoe, Jane\t2\r\n", false, '\t', 2, 3, 3,
       -1},                                                                  // commas in the first field
      {"a;b;c\n1;2;3\n4;5\n6;7;8\n", false, ';', 3, 4, 3, 2},                // one short line
      {"a,b,c\npipe,5\" long,1\nrod,7\" wide,2\n", false, ',', 3, 3, 3, -1}, // a quote inside a field
      {"a|b\n\"x|y\"|z\n\"p\"\"|q\"|r\n", false, '|', 2, 3, 3, -1},          // quoted delimiters
      {"name\nSmith, John\nDoe\nRoe\n", false, 0, 0, 0, 0, -1},              // one column
      {"a;b,c\n1;2,3\n", false, ';', 2, 2, 2, -1},                           // a full tie: ";"
      {"a,b\n1,2\n3,4,5,6", true, ',', 2, 2, 2, -1},                         // the cut line left out
      {"x,y\n\n1,2\r\n3\n", false, ',', 2, 3, 2, 3},                         // a blank line tells nothing
      {"a,b,c\r\n\"multi\nline, text\",2,3\r\n4,5,6\r\n", false, ',', 3, 3, 3, -1},
      // No count holds for half of the lines: the candidate that splits most of them, if half.
      {"a;b;c\n1;2\n3;4;5;6\n7\n", false, ';', 4, 4, 1, 0},
      {"name\nSmith; John\nDoe\nRoe\nx,y;z\n", false, 0, 0, 0, 0, -1},
      // A quote never closed ends with its line, as the parser ends it.
      {"a,\"b,c\r\n1,2,3\r\n4,5,6\r\n", false, ',', 3, 3, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const TDelimiterChoice choice = ChooseDelimiter(c.sample, c.cut, '"');
    EXPECT_EQ(choice.Delimiter, c.delimiter);
    EXPECT_EQ(choice.Fields, c.fields);
    EXPECT_EQ(choice.Lines, c.lines);
    EXPECT_EQ(choice.Agreeing, c.agreeing);
    EXPECT_EQ(choice.FirstOdd, c.firstOdd);
  }
}

// A file read as one column (no delimiter splits its lines alike) stays one column to its last
// line: a ";" or "," far past the lines the delimiter was chosen from splits nothing.
TEST_F(CSVReaderTest, AOneColumnFileStaysOneColumnToItsLastLine) {
  std::string text = "name\r\n";
  for (int i = 1; text.size() < 100000; ++i)
    text += "name " + std::to_string(i) + "\r\n";
  const uint32_t last = static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
  text += "Smith; John\r\n\"a;b\"\r\nc,d\r\n";
  TsWorkbook wb;
  Read(wb, text);
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_TRUE(ws->RowFaults.empty());
  EXPECT_EQ(ws->ReadAsTextAt(last, 0), "Smith; John");
  EXPECT_EQ(ws->ReadAsTextAt(last + 1, 0), "a;b");
  EXPECT_EQ(ws->ReadAsTextAt(last + 2, 0), "c,d");
  EXPECT_EQ(ws->FindCell(last, 1), nullptr);
  ASSERT_FALSE(wb.NoteLog.empty());
  EXPECT_NE(wb.NoteLog[0].find("read as one column"), std::string::npos) << wb.NoteLog[0];
}

// A line with more fields than the first line is a fault of its own row, which keeps the fields
// past the first line's count; it does not widen the sheet for the rows around it. A short line
// is no fault. The log says how many such lines there are.
TEST_F(CSVReaderTest, ALineWithMoreFieldsThanTheFirstIsAFaultOfItsRow) {
  TsWorkbook wb;
  Read(wb, "a,b,c\r\n1,x,y\r\n2,Smith, John,z\r\n3,short\r\n4,\"q,r\",s,,\r\n5,u,v\r\n6,u,v\r\n7,u,v\r\n");
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  ASSERT_EQ(ws->RowFaults.size(), 2u);
  EXPECT_EQ(ws->RowFaults.at(2).Reason, "line 3: 4 fields, the header has 3");
  EXPECT_EQ(ws->RowFaults.at(2).Extra, (std::vector<std::string>{"z"}));
  EXPECT_EQ(ws->RowFaults.at(4).Reason, "line 5: 5 fields, the header has 3");
  EXPECT_EQ(ws->RowFaults.at(4).Extra, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(ws->ReadAsTextAt(2, 2), " John");
  EXPECT_EQ(ws->ReadAsTextAt(4, 1), "q,r");
  EXPECT_EQ(ws->ReadAsTextAt(3, 1), "short");
  bool said = false;
  for (const std::string& note : wb.NoteLog)
    said = said ||
           note.find("2 lines of this CSV file have more fields than its first line") != std::string::npos;
  EXPECT_TRUE(said);
}

// A NUL byte inside a field: the file is read as text, the NUL becomes U+FFFD, and the log says so.
TEST_F(CSVReaderTest, ANulByteInAFieldIsReplacedAndReported) {
  const std::string path = Write("nul.csv", std::string("a,b\r\n1,x\0y\r\n2,z\r\n", 17));
  TsWorkbook wb;
  wb.ReadFromFile(path);
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  EXPECT_EQ(ws->ReadAsTextAt(1, 1), "x\uFFFDy");
  EXPECT_EQ(ws->ReadAsTextAt(2, 1), "z");
  ASSERT_EQ(wb.ErrorLog.size(), 1u);
  EXPECT_EQ(wb.ErrorLog[0],
            "NUL bytes in 1 fields of this CSV file were replaced by U+FFFD (the first: line 2).");
}

namespace {

// Takes the rows as they are read and lets none go: the reader then gathers each line before it
// stores it, as it does for an import.
class TTakeRows : public TsReadObserver {};

} // namespace

// A quote never closed fails its line as its own row, named with the quote's field, and the log
// counts such lines; the lines after it are rows as any others. Two-byte text is decoded before it
// is split, so the parser's reading again (past the look-ahead) happens in the decoded text: a
// quote closed far away is read whole there too.
TEST_F(CSVReaderTest, AQuoteNeverClosedIsAFaultOfItsRowAlsoInTwoByteText) {
  auto utf16le = [](const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
      bytes += c;
      bytes += '\0';
    }
    return bytes;
  };
  std::string lines;
  for (int i = 3; lines.size() < (size_t(3) << 20); ++i)
    lines += std::to_string(i) + ",x\r\n";
  const std::string far(3 << 20, 'y');
  for (bool twoByte : {false, true}) {
    SCOPED_TRACE(twoByte ? "UTF-16" : "UTF-8");
    auto bytes = [&](const std::string& text) { return twoByte ? utf16le(text) : text; };
    {
      TsWorkbook wb;
      Read(wb, bytes("a,b\r\n1,\"open, rest\r\n" + lines));
      TsWorksheet* ws = wb.GetWorksheetByIndex(0);
      ASSERT_EQ(ws->RowFaults.size(), 1u);
      EXPECT_EQ(ws->RowFaults.at(1).Reason, "line 2: the quote that opens its field 2 is never closed");
      EXPECT_EQ(ws->ReadAsTextAt(1, 1), "open, rest");
      EXPECT_EQ(ws->ReadAsTextAt(2, 0), "3");
      EXPECT_EQ(ws->ReadAsTextAt(2, 1), "x");
      EXPECT_EQ(ws->GetLastRowIndex(),
                static_cast<uint32_t>(1 + std::count(lines.begin(), lines.end(), '\n')));
      bool said = false;
      for (const std::string& note : wb.NoteLog)
        said = said || note.find("1 lines of this CSV file hold a quote that is never closed (the first: "
                                 "line 2)") != std::string::npos;
      EXPECT_TRUE(said);
    }
    {
      TsWorkbook wb;
      Read(wb, bytes("a,b\r\n1,\"" + far + "\r\n" + far + "\"\r\n2,z\r\n"));
      TsWorksheet* ws = wb.GetWorksheetByIndex(0);
      EXPECT_TRUE(ws->RowFaults.empty());
      EXPECT_TRUE(ws->ReadAsTextAt(1, 1) == far + "\r\n" + far);
      EXPECT_EQ(ws->ReadAsTextAt(2, 1), "z");
    }
  }
}

// A sheet has at most 16,384 columns, and so has a line: a first line with more is refused with
// the limit named; a later one fails as its own row, named with its field count, its fields past
// the limit neither stored nor kept, and the log counts such lines.
TEST_F(CSVReaderTest, ALineWithMoreFieldsThanASheetHasColumnsIsRefusedOrFails) {
  const std::string commas(20000, ',');
  {
    TsWorkbook wb;
    try {
      Read(wb, "a,b" + commas + "\r\n1,x\r\n");
      ADD_FAILURE() << "read";
    } catch (const ESpreadsheetReader& e) {
      EXPECT_NE(
          std::string(e.what()).find("has more than 16384 fields, the most a line of a CSV file may have"),
          std::string::npos)
          << e.what();
    }
  }
  for (bool observed : {false, true}) {
    SCOPED_TRACE(observed ? "read for an import" : "read whole");
    TsWorkbook wb;
    TTakeRows taker;
    if (observed) wb.ReadObserver = &taker;
    Read(wb, "a,b\r\n1,x\r\n2,y" + commas + "z\r\n3,w\r\n");
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    ASSERT_EQ(ws->RowFaults.size(), 1u);
    EXPECT_EQ(ws->RowFaults.at(2).Reason, "line 3: 20002 fields, more than the 16384 a line may have");
    EXPECT_EQ(ws->RowFaults.at(2).Extra.size(), 16384u - 2);
    EXPECT_EQ(ws->ReadAsTextAt(2, 1), "y");
    EXPECT_EQ(ws->FindCell(2, 20001), nullptr);
    EXPECT_EQ(ws->ReadAsTextAt(3, 1), "w");
    bool said = false;
    for (const std::string& note : wb.NoteLog)
      said = said || note.find("1 lines of this CSV file have more than 16384 fields") != std::string::npos;
    EXPECT_TRUE(said);
  }
}

// A file read whole and the same file read for an import that takes its rows as they come store
// the same cells, the same faulty rows and the same log lines; both hold each field as Python's
// csv module reads it (a quoted line break, short and long lines, a bad byte, NUL bytes, UTF-16).
TEST_F(CSVReaderTest, AWholeReadAndAReadForAnImportStoreTheSame) {
  struct Case {
    std::string bytes;
    std::string encoding; // the setting; empty: guessed
    std::vector<std::vector<std::string>> rows;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"a,b,c\r\nx,\"y\r\nz\",w\r\n1,2\r\n\"q\"\"r\",s,t,u,v\r\n,,,\r\nlast,\"one\",\r\n",
       "",
       {{"a", "b", "c"},
        {"x", "y\r\nz", "w"},
        {"1", "2"},
        {"q\"r", "s", "t", "u", "v"},
        {"", "", "", ""},
        {"last", "one", ""}}},
      {"a;b\nJos\xc3\xa9;\xffx\nZo\xc3\xab;ok\n",
       "utf8",
       {{"a", "b"}, {"Jos\u00e9", "\uFFFDx"}, {"Zo\u00eb", "ok"}}},
      {"a,b\n1,x\0y\n2,\"\0\"\n3,a longer line of plain text\n4,and another one of them\n"s,
       "",
       {{"a", "b"},
        {"1", "x\uFFFDy"},
        {"2", "\uFFFD"},
        {"3", "a longer line of plain text"},
        {"4", "and another one of them"}}},
      // UTF-16 (little-endian, with its mark) of "id<TAB>name", "1<TAB>José", "2<TAB>"tab<TAB>in"<TAB>extra"
      {"\xff\xfei\0d\0\t\0n\0a\0m\0e\0\r\0\n\0"
       "1\0\t\0J\0o\0s\0\xe9\0\r\0\n\0"
       "2\0\t\0\"\0t\0a\0b\0\t\0i\0n\0\"\0\t\0e\0x\0t\0r\0a\0\r\0\n\0"s,
       "",
       {{"id", "name"}, {"1", "Jos\u00e9"}, {"2", "tab\tin", "extra"}}},
  };
  struct KeepEncoding {
    std::string old = CSVParams().Encoding;
    ~KeepEncoding() { CSVParams().Encoding = old; }
  } keep;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string path = Write("both" + std::to_string(n++) + ".csv", c.bytes);
    CSVParams().Encoding = c.encoding;
    std::vector<std::string> logs[2];
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(way == 0 ? "whole" : "for an import");
      TsWorkbook wb;
      TTakeRows take;
      if (way == 1) wb.ReadObserver = &take;
      wb.ReadFromFile(path);
      wb.ReadObserver = nullptr;
      TsWorksheet* ws = wb.GetWorksheetByIndex(0);
      const size_t width = c.rows[0].size();
      size_t filled = 0, faulty = 0;
      for (uint32_t r = 0; r < c.rows.size(); ++r) {
        const std::vector<std::string>& fields = c.rows[r];
        for (uint32_t col = 0; col < fields.size(); ++col) {
          if (fields[col].empty()) {
            EXPECT_EQ(ws->FindCell(r, col), nullptr) << r << "," << col;
            continue;
          }
          ++filled;
          EXPECT_EQ(ws->ReadAsTextAt(r, col), fields[col]) << r << "," << col;
        }
        if (fields.size() <= width) {
          EXPECT_EQ(ws->RowFaults.count(r), 0u) << r;
          continue;
        }
        ++faulty;
        ASSERT_EQ(ws->RowFaults.count(r), 1u) << r;
        EXPECT_EQ(ws->RowFaults.at(r).Reason, "line " + std::to_string(r + 1) + ": " +
                                                  std::to_string(fields.size()) + " fields, the header has " +
                                                  std::to_string(width));
        EXPECT_EQ(ws->RowFaults.at(r).Extra, std::vector<std::string>(fields.begin() + width, fields.end()));
      }
      EXPECT_EQ(ws->Cells.Count(), filled);
      EXPECT_EQ(ws->RowFaults.size(), faulty);
      logs[way] = wb.ErrorLog;
      logs[way].insert(logs[way].end(), wb.NoteLog.begin(), wb.NoteLog.end());
    }
    EXPECT_EQ(logs[0], logs[1]);
  }
}

namespace {

// Lets every row go two rows after it was read (the header and the first data row stay), as an
// import that keeps up with the read does.
class TLetRowsGo : public TsReadObserver {
public:
  void RowRead(TsWorksheet& sheet, uint32_t first, uint32_t) override {
    if (first >= 4) sheet.DropRows(first - 2, first - 2);
  }
};

} // namespace

// While rows are let go as they are read, the texts only they used leave the workbook's pool: it
// holds about as many texts as the rows still held, whatever the file's size, and those rows keep
// their texts (the file as Python's csv module wrote it: 300 rows, a distinct note on each).
TEST_F(CSVReaderTest, TheTextsOfRowsLetGoLeaveThePool) {
  TsCSVParams& settings = CSVParams();
  const size_t before = settings.PoolTextsBeforeKeeping;
  settings.PoolTextsBeforeKeeping = 16;
  TsWorkbook wb;
  TLetRowsGo letGo;
  wb.ReadObserver = &letGo;
  wb.ReadFromFile(std::string(TABULON_TEST_DATA_DIR) + "/source/text-stream/Data.csv");
  wb.ReadObserver = nullptr;
  settings.PoolTextsBeforeKeeping = before;
  TsWorksheet* sheet = wb.GetWorksheetByIndex(0);
  EXPECT_LT(wb.Strings().Count(), 64u);
  EXPECT_EQ(sheet->ReadAsTextAt(0, 2), "note");
  EXPECT_EQ(sheet->ReadAsTextAt(1, 1), "ñame 1");
  EXPECT_EQ(sheet->ReadAsTextAt(1, 2), "note 1, \"quoted\"");
  EXPECT_EQ(sheet->ReadAsTextAt(299, 2), "note 299, \"quoted\"");
  EXPECT_EQ(sheet->ReadAsTextAt(300, 1), "ñame 6");
  EXPECT_EQ(sheet->ReadAsTextAt(300, 2), "note 300, \"quoted\"");
  EXPECT_EQ(sheet->FindCell(150, 2), nullptr);
  // Without an observer nothing is let go, and every text stays.
  TsWorkbook whole;
  whole.ReadFromFile(std::string(TABULON_TEST_DATA_DIR) + "/source/text-stream/Data.csv");
  EXPECT_EQ(whole.Strings().Count(), 312u);
}
