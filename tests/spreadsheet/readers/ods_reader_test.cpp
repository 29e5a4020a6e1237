/*
 * Tests the OpenDocument spreadsheet reader, either by building packages in memory or by loading
 * fixture files, and then checking the workbook it fills. The in-memory tests wrap table XML into
 * content.xml, styles.xml and settings.xml entries of a zip archive and pass it to a
 * TsSpreadOpenDocReader through a TMemoryStream. The fixture tests call RegisterAllSpreadFormats
 * first and then TsWorkbook::ReadFromFile. Expected values are either written inline or read from
 * CSV and text files beside the fixtures, which ReadCsv and small line parsers turn into
 * cell-by-cell checks. Every case reads into a workbook of its own, so no cell state carries from
 * one case to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSReader.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/support/StoredZip.h"

namespace {

std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  return testsupport::StoredZip(entries);
}

// Wraps table XML in the document-content, body and spreadsheet elements, with no automatic-styles
// element. Cells read through this wrapper therefore have no styles of their own.
std::string Content(const std::string& spreadsheet) {
  return "<office:document-content><office:body><office:spreadsheet>" + spreadsheet +
         "</office:spreadsheet></office:body></office:document-content>";
}

// Reads a whole zip package into the given workbook. The reader gets its builtin number formats
// before the read. The empty string and the zero are passed as given to ReadFromStream.
void ReadPackage(TsWorkbook& book, const std::string& package) {
  TsSpreadOpenDocReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(package);
  reader.ReadFromStream(stream, "", 0);
}

// Builds a package with content.xml and, only when settings is non-empty, a settings.xml entry.
// The default call therefore yields a package with a single entry.
void ReadContent(TsWorkbook& book, const std::string& spreadsheet, const std::string& settings = "") {
  std::vector<std::pair<std::string, std::string>> entries = {{"content.xml", Content(spreadsheet)}};
  if (!settings.empty()) entries.push_back({"settings.xml", settings});
  ReadPackage(book, Zip(entries));
}

// Splits a CSV file into rows of fields. Quotes group text that may hold commas and newlines, a
// doubled quote inside them stands for one quote, and CR outside quotes is dropped. For example,
// the bytes a,"b""c" followed by CR LF give the row a and b"c, plus a trailing empty row that the
// last step removes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Starts with one row holding one empty field, so the first character always has a field to
  // append to.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes, two quotes in a row add one quote and skip the second. A single quote ends
      // the quoted part.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        rows.back().back() += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        rows.back().back() += c;
    } else if (c == '"')
      quoted = true;
    else if (c == ',')
      rows.back().emplace_back();
    else if (c == '\n')
      rows.emplace_back(1);
    else if (c != '\r')
      rows.back().back() += c;
  }
  // A final newline leaves a row with just one empty field, which is dropped here. An empty file
  // also ends with no rows.
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// The cell as LibreOffice's CSV export writes it.
std::string CsvText(TsWorksheet* s, const TCell* cell) {
  // A missing cell compares as an empty field, the way an empty cell appears in the CSV.
  if (!cell) return "";
  char buf[64];
  switch (cell->ContentType) {
  case cctText:
    return std::string(cell->TextValue());
  case cctBool:
    return cell->BoolValue ? "TRUE" : "FALSE";
  case cctNumber:
    // Fifteen significant digits, with trailing zeros removed: 0.1 + 0.2 prints as "0.3", and 1.5
    // prints as "1.5".
    std::snprintf(buf, sizeof buf, "%.15g", cell->NumberValue);
    return buf;
  case cctDateTime: {
    int y, m, d, h, n, sec, ms;
    DecodeDate(cell->DateTimeValue, y, m, d);
    DecodeTime(cell->DateTimeValue, h, n, sec, ms);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    std::string out = buf;
    // The time of day is added only when hours, minutes or seconds are non-zero; milliseconds
    // never appear. A serial of 44000.5 reads as the date followed by " 12:00:00".
    if (h || n || sec) std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", h, n, sec), out += buf;
    return out;
  }
  default:
    // Any other content type, such as errors or empty formatted cells, falls back to the sheet's
    // own text for the cell.
    return s->ReadAsText(cell);
  }
}

// Builds a fixture path under the ods folder of the test data directory set at build time.
std::string Data(const char* name) {
  return std::string(TABULON_TEST_DATA_DIR) + "/ods/" + name;
}

} // namespace

// Deliberate differences from LibreOffice's CSV export: percentages are kept as the stored
// fraction (CSV "25%" is 0.25 here), and dates are compared as date and time of day.
TEST(ODSReader, FixturesReadAsLibreOfficeReadsThem) {
  // Called before ReadFromFile in every fixture test. The in-memory tests build the reader
  // themselves and do not call it.
  RegisterAllSpreadFormats();
  // Both fixtures are checked against the same CSV and extras files, so both must read to the same
  // values.
  for (const char* file : {"basic.ods", "basic-gnumeric.ods"}) {
    SCOPED_TRACE(file);
    TsWorkbook book;
    book.ReadFromFile(Data(file));
    ASSERT_EQ(book.GetWorksheetCount(), 2);
    for (const char* sheetName : {"Data", "Second"}) {
      TsWorksheet* s = book.GetWorksheetByName(sheetName);
      ASSERT_NE(s, nullptr);
      // Builds the name of the expected file from the sheet name, for example "basic-Data.csv".
      auto rows = ReadCsv(Data((std::string("basic-") + sheetName + ".csv").c_str()));
      // Only cells covered by the CSV are checked. Cells beyond its last row or field are not.
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
          std::string want = rows[r][c];
          // A percentage in the CSV is turned into the stored fraction before comparing: "25%"
          // becomes 25 / 100, which prints as "0.25".
          if (!want.empty() && want.back() == '%') {
            double v = StrToFloat(want.substr(0, want.size() - 1)) / 100;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", v);
            want = buf;
          }
          // A cell that does not exist yields "", which must match an empty CSV field.
          EXPECT_EQ(CsvText(s, s->FindCell(uint32_t(r), uint32_t(c))), want)
              << sheetName << " " << r << "," << c;
        }
    }
    // Merges, links and comments as LibreOffice's xlsx export lists them.
    std::ifstream extras(Data("basic-extras.txt"));
    // Each line of the extras file has the form: sheet, kind, cell or range, and then free text to
    // the end of the line.
    std::string sheetName, kind, where, rest;
    // The loop ends at the first line whose three words cannot be read. rest still holds the space
    // that followed the third word, which the next step removes.
    while (extras >> sheetName >> kind >> where && std::getline(extras, rest)) {
      rest.erase(0, 1);
      TsWorksheet* s = book.GetWorksheetByName(sheetName);
      uint32_t r1, c1, r2, c2;
      if (kind == "merge") {
        ASSERT_TRUE(ParseCellRangeString(where, r1, c1, r2, c2));
        uint32_t mr1, mc1, mr2, mc2;
        // The merge is looked up from its top-left cell, and only the bottom-right corner is
        // compared with the range in the file.
        ASSERT_TRUE(s->FindMergedRange(s->FindCell(r1, c1), mr1, mc1, mr2, mc2)) << where;
        EXPECT_EQ(mr2, r2);
        EXPECT_EQ(mc2, c2);
      } else {
        // Link and comment lines name a single cell, not a range.
        ASSERT_TRUE(ParseCellString(where, r1, c1));
        // Gnumeric's export drops cell links: a difference of the fixture, not of the reader.
        if (kind == "link" && std::string(file) == "basic.ods") {
          EXPECT_EQ(s->ReadHyperlink(s->FindCell(r1, c1)).Target, rest);
        }
        // Comments are checked for both fixtures, unlike links.
        if (kind == "comment") {
          EXPECT_EQ(s->ReadComment(s->FindCell(r1, c1)), rest);
        }
      }
    }
  }
}

TEST(ODSReader, TextKeepsWhatTheUserTyped) {
  TsWorkbook book;
  // The string cell lies in a row group and the numeric cell in a header-rows block after it, so
  // the numeric cell lands in row 1. One text:s adds one space, text:c="3" adds three, text:tab
  // adds a tab, and each further paragraph starts after a newline.
  ReadContent(book,
              "<table:table table:name=\"T\"><table:table-row-group><table:table-row>"
              "<table:table-cell office:value-type=\"string\"><text:p>a<text:s/>b<text:s text:c=\"3\"/>c"
              "<text:tab/>d</text:p><text:p><text:span>e<text:s text:c=\"2\"/></text:span>f</text:p>"
              "</table:table-cell></table:table-row></table:table-row-group>"
              "<table:table-header-rows><table:table-row><table:table-cell office:value-type=\"float\" "
              "office:value=\"4\"/></table:table-row></table:table-header-rows></table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  // The span's text and its two spaces join the second paragraph unchanged: "e" followed by two
  // spaces, then "f".
  EXPECT_EQ(s->FindCell(0, 0)->TextValue(), "a b   c\td\ne  f");
  ASSERT_NE(s->FindCell(1, 0), nullptr); // rows inside groups and header rows are read
  EXPECT_DOUBLE_EQ(s->FindCell(1, 0)->NumberValue, 4);
}

TEST(ODSReader, NestedRowGroupsKeepTheRowOrder) {
  // Outline groups inside groups arrive row by row; every row keeps its place.
  auto row = [](int v) {
    return "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
           std::to_string(v) + "\"/></table:table-row>";
  };
  TsWorkbook book;
  // Rows are numbered in document order, whatever element encloses them. Row 0 comes first, the
  // groups hold rows 1 to 4, the header block holds row 5 and row 6 follows it. Each row's value
  // equals its index.
  ReadContent(book, "<table:table table:name=\"T\">" + row(0) + "<table:table-row-group>" + row(1) +
                        "<table:table-row-group>" + row(2) + row(3) + "</table:table-row-group>" + row(4) +
                        "</table:table-row-group><table:table-header-rows>" + row(5) +
                        "</table:table-header-rows>" + row(6) + "</table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  for (uint32_t r = 0; r <= 6; ++r) {
    ASSERT_NE(s->FindCell(r, 0), nullptr) << r;
    EXPECT_DOUBLE_EQ(s->FindCell(r, 0)->NumberValue, r);
  }
  // A single header row at index 5 makes a repeat range that starts and ends at 5.
  ASSERT_TRUE(s->PageLayout->HasRepeatedRows());
  EXPECT_EQ(s->PageLayout->RepeatedRows[0], 5u);
  EXPECT_EQ(s->PageLayout->RepeatedRows[1], 5u);
}

TEST(ODSReader, RepeatsAreExpandedWithinTheLimits) {
  TsWorkbook book;
  // Row by row, this builds 3 repeated rows of two 1s, then 1048000 empty rows of 16384 empty
  // cells, then "end", then a row whose repeats and spans are far beyond any sheet, and finally a
  // 5.
  ReadContent(
      book,
      "<table:table table:name=\"T\">"
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"float\" "
      "office:value=\"1\" table:number-columns-repeated=\"2\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
      "table:number-columns-repeated=\"16384\"/></table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>end</text:p>"
      "</table:table-cell></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2147483647\"><table:table-cell "
      "office:value-type=\"float\" "
      "office:value=\"9\" table:number-columns-repeated=\"4294967295\" "
      "table:number-columns-spanned=\"999999999\" "
      "table:number-rows-spanned=\"999999999\"/></table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"5\"/></table:table-row>"
      "</table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  // Three repeated rows times two repeated columns must give all six cells at rows 0 to 2 and
  // columns 0 and 1.
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 2; ++c)
      ASSERT_NE(s->FindCell(r, c), nullptr) << r << "," << c;
  // Row 3 begins the long run of empty rows, which creates no cells.
  EXPECT_EQ(s->FindCell(3, 0), nullptr);
  // The empty run still moves the row counter: 3 + 1048000 puts "end" at row 1048003.
  EXPECT_EQ(s->FindCell(1048003, 0)->TextValue(), "end");
  // The oversized repeats and spans are expected to stay below these row and column bounds and
  // within the cell budget plus a small margin.
  EXPECT_LT(s->GetLastRowIndex(), 1048576u);
  EXPECT_LT(s->GetLastColIndex(), 16384u);
  EXPECT_LE(s->Cells.Count(), TsWorkbook::DefaultCellBudget + 10);
}

TEST(ODSReader, PackageDateModeAndSettings) {
  // Each case is spreadsheet XML and either the exact error message it raises or an empty string
  // if it must read.
  struct Case {
    std::string spreadsheet;
    std::string error; // empty: reads
  };
  const std::string table = "<table:table table:name=\"A\"/><table:table table:name=\"B\"/>";
  // The first case's null-date element has no date-value attribute. Its expected message includes
  // the trailing space.
  const Case cases[] = {
      {"<table:calculation-settings><table:null-date/></table:calculation-settings>" + table,
       "Spreadsheet file corrupt: cannot handle null-date format "},
      {"<table:calculation-settings><table:null-date "
       "table:date-value=\"1904-01-01\"/></table:calculation-settings>"
       "<table:table table:name=\"A\"><table:table-row><table:table-cell office:value-type=\"date\" "
       "office:date-value=\"1904-01-02T12:00:00\"/></table:table-row></table:table>",
       ""},
  };
  for (const Case& c : cases) {
    TsWorkbook book;
    try {
      ReadContent(book, c.spreadsheet);
      // Reached only when the read did not throw, so only the case expecting no error passes here.
      EXPECT_EQ(c.error, "");
      // Under a 1904 null date, a date-value is still taken as an absolute date: noon of
      // 1904-01-02 is EncodeDate(1904, 1, 2) + 0.5.
      EXPECT_NEAR(book.GetWorksheetByIndex(0)->FindCell(0, 0)->DateTimeValue, EncodeDate(1904, 1, 2) + 0.5,
                  1e-9); // date values are absolute
    } catch (const Exception& e) {
      // A case that should read but throws fails here, because its empty expected message cannot
      // equal the exception's text.
      EXPECT_EQ(e.what(), c.error);
    }
  }
  TsWorkbook noContent;
  // A package with no content.xml must throw the reader's exception rather than give an empty
  // workbook.
  EXPECT_THROW(ReadPackage(noContent, Zip({{"styles.xml", "<x/>"}})), ESpreadsheetReader);
  TsWorkbook noBody;
  // A content.xml with no body or spreadsheet element must throw as well.
  EXPECT_THROW(ReadPackage(noBody, Zip({{"content.xml", "<office:document-content/>"}})), ESpreadsheetReader);

  // View settings that name B as the active table and turn the grid off.
  const std::string settings =
      "<office:document-settings><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
      "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
      "<config:config-item config:name=\"ActiveTable\">B</config:config-item>"
      "<config:config-item config:name=\"ShowGrid\">false</config:config-item>"
      "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set>"
      "</office:settings></office:document-settings>";
  TsWorkbook linked;
  const std::string row =
      "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
      "</table:table-row>";
  // Three tables: A is protected, L carries a table-source link to another file, and C is plain.
  // Each has the same single row.
  ReadContent(linked,
              "<table:table table:name=\"A\" table:protected=\"true\">" + row +
                  "</table:table><table:table table:name=\"L\"><table:table-source xlink:href=\"x.ods\"/>" +
                  row + "</table:table><table:table table:name=\"C\">" + row + "</table:table>");
  ASSERT_EQ(linked.GetWorksheetCount(), 3);
  // A's protected attribute sets the sheet's protection option.
  EXPECT_TRUE(linked.GetWorksheetByName("A")->Options & soProtected);
  // The linked table's own row is not read, so L has no cells, while C after it is read normally.
  EXPECT_EQ(linked.GetWorksheetByName("L")->Cells.Count(), 0u);
  EXPECT_NE(linked.GetWorksheetByName("C")->FindCell(0, 0), nullptr);

  TsWorkbook book;
  // The same two empty tables as the first case, now with the settings entry added.
  ReadContent(book, table, settings);
  EXPECT_EQ(book.GetActiveWorksheet(), book.GetWorksheetByName("B"));
  // With ShowGrid false, sheet A loses its grid-line option.
  EXPECT_FALSE(book.GetWorksheetByName("A")->Options & soShowGridLines);
}

namespace {

// "RRGGBB" of a colour of the model (0x00BBGGRR).
std::string Rgb(TsColor c) {
  char buf[8];
  // Swaps the byte order for printing: a model colour of 0x0000FF gives "FF0000".
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buf;
}

// Spells border styles as in styled-expected.txt. Any style not listed, lsNone included, gets the
// last name.
const char* LineName(TsLineStyle s) {
  switch (s) {
  case lsThin:
    return "thin";
  case lsMedium:
    return "medium";
  case lsDashed:
    return "dashed";
  case lsDotted:
    return "dotted";
  case lsThick:
    return "thick";
  case lsDouble:
    return "double";
  case lsHair:
    return "hair";
  case lsMediumDash:
    return "mediumDashed";
  case lsDashDot:
    return "dashDot";
  case lsMediumDashDot:
    return "mediumDashDot";
  case lsDashDotDot:
    return "dashDotDot";
  case lsMediumDashDotDot:
    return "mediumDashDotDot";
  default:
    return "slantDashDot";
  }
}

} // namespace

// A styled workbook as LibreOffice shows it (its CSV export "as shown") and as its xlsx export
// lists fonts, fills, borders, alignment, sizes, hidden rows and columns, links and comments.
// Deliberate differences: a comment's paragraphs are joined with CR LF (the xlsx export joins
// them with LF); a link cell takes the workbook's hyperlink font; a "fine-dashed" line is
// dotted here and dashed in the export; rows of optimal height keep the height stored in the
// file, which the export computes anew; column widths in characters depend on the default
// font's metrics and are compared loosely; the Gnumeric file is compared for the values as
// shown only.
TEST(ODSReader, StyledFixtureReadsAsLibreOfficeShowsIt) {
  RegisterAllSpreadFormats();
  // The shown-values CSV is read once and used for both fixtures.
  auto shown = ReadCsv(Data("styled-shown.csv"));
  for (const char* file : {"styled.ods", "styled-gnumeric.ods"}) {
    SCOPED_TRACE(file);
    TsWorkbook book;
    book.ReadFromFile(Data(file));
    TsWorksheet* s = book.GetWorksheetByIndex(0);
    ASSERT_NE(s, nullptr);
    for (size_t r = 0; r < shown.size(); ++r)
      for (size_t c = 0; c < shown[r].size(); ++c)
        EXPECT_EQ(s->ReadAsTextAt(uint32_t(r), uint32_t(c)), shown[r][c]) << r << "," << c;
    // Only styled.ods goes on to the format checks. The other file stops after the shown values.
    if (std::string(file) != "styled.ods") continue;

    // Each line starts with a kind and a location, and the fields after them depend on the kind.
    std::ifstream expected(Data("styled-expected.txt"));
    std::string line;
    int checked = 0;
    while (std::getline(expected, line)) {
      std::istringstream in(line);
      std::string kind, where;
      in >> kind >> where;
      SCOPED_TRACE(line);
      uint32_t r = 0, c = 0;
      // Column kinds name a column by its letters only. Appending "1" makes a cell name the parser
      // accepts: "C" becomes "C1", which is column 2.
      if (kind == "width" || kind == "hiddencol") {
        ParseCellString(where + "1", r, c);
      } else if (kind == "height" || kind == "hiddenrow") {
        // Row kinds name a one-based row number: "4" is row 3.
        r = uint32_t(std::stoul(where)) - 1;
      } else {
        ASSERT_TRUE(ParseCellString(where, r, c));
      }
      const TCell* cell = s->FindCell(r, c);
      const TsCellFormat fmt = s->ReadCellFormat(cell);
      // Counted before the kind is known. An unrecognised kind takes the count back in the final
      // branch.
      ++checked;
      if (kind == "font" && !s->HasHyperlink(cell)) {
        int bold, italic;
        std::string color;
        double size;
        in >> bold >> italic >> color >> size;
        const TsFont* font = s->ReadCellFont(cell);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ((font->Style & fssBold) != 0, bold == 1);
        EXPECT_EQ((font->Style & fssItalic) != 0, italic == 1);
        // A colour of "-" in the file means the colour is not checked.
        if (color != "-") {
          EXPECT_EQ(Rgb(font->Color), color);
        }
        EXPECT_NEAR(font->Size, size, 0.01);
      } else if (kind == "fill") {
        std::string color;
        in >> color;
        EXPECT_EQ(fmt.Background.Style, fsSolidFill);
        EXPECT_EQ(Rgb(fmt.Background.BgColor), color);
      } else if (kind == "border") {
        std::string side, style, color;
        in >> side >> style >> color;
        // Any side other than top, bottom or left is taken as the right side.
        TsCellBorder b = side == "top"      ? cbNorth
                         : side == "bottom" ? cbSouth
                         : side == "left"   ? cbWest
                                            : cbEast;
        // The Border field holds one bit per side, indexed by the side's enum value.
        EXPECT_TRUE(fmt.Border & (1u << b));
        std::string line = LineName(fmt.BorderStyles[b].LineStyle);
        // Only one direction is allowed: a dotted line read here passes for an expected dashed
        // one, but not the other way round.
        EXPECT_EQ(line == "dotted" ? "dashed" : line, style);
        if (color != "-") {
          EXPECT_EQ(Rgb(fmt.BorderStyles[b].Color), color);
        }
      } else if (kind == "align") {
        std::string hor, vert;
        int wrap, rotation;
        in >> hor >> vert >> wrap >> rotation;
        // Any horizontal alignment other than left, center or right is compared as "general".
        const char* h = fmt.HorAlignment == haLeft     ? "left"
                        : fmt.HorAlignment == haCenter ? "center"
                        : fmt.HorAlignment == haRight  ? "right"
                                                       : "general";
        EXPECT_EQ(h, hor);
        // LibreOffice's export writes "bottom" for the default vertical alignment.
        const char* v = fmt.VertAlignment == vaTop      ? "top"
                        : fmt.VertAlignment == vaCenter ? "center"
                                                        : "bottom";
        EXPECT_EQ(v, vert);
        EXPECT_EQ(fmt.Uses(uffWordWrap), wrap == 1);
        // Only 90-degree counter-clockwise rotation is told apart. Every other rotation must be
        // listed as something other than 90.
        EXPECT_EQ(fmt.TextRotation == rt90DegreeCounterClockwiseRotation, rotation == 90);
      } else if (kind == "link") {
        std::string target;
        in >> target;
        EXPECT_EQ(s->ReadHyperlink(cell).Target, target);
      } else if (kind == "comment") {
        std::string text;
        std::getline(in, text);
        text.erase(0, 1);
        std::string got = s->ReadComment(cell);
        // Every CR LF becomes "|", so a two-paragraph comment "one\r\ntwo" compares as "one|two"
        // with the one-line text in the file.
        for (size_t at; (at = got.find("\r\n")) != std::string::npos;)
          got.replace(at, 2, "|");
        EXPECT_EQ(got, text);
      } else if (kind == "width") {
        double width;
        in >> width;
        // xlsx widths count characters of the default font: compare loosely.
        EXPECT_NEAR(s->GetColWidth(c, suChars), width, width * 0.2);
      } else if (kind == "hiddencol") {
        ASSERT_NE(s->FindCol(c), nullptr);
        EXPECT_TRUE(s->FindCol(c)->Options & croHidden);
      } else if (kind == "height") {
        double height;
        in >> height;
        // Rows of automatic height are skipped, since the expected height is worked out anew and
        // not stored.
        if (s->FindRow(r) && s->FindRow(r)->RowHeightType == rhtAuto) continue;
        EXPECT_NEAR(s->GetRowHeight(r, suPoints), height, 0.1);
      } else if (kind == "hiddenrow") {
        ASSERT_NE(s->FindRow(r), nullptr);
        EXPECT_TRUE(s->FindRow(r)->Options & croHidden);
      } else {
        --checked;
      }
    }
    // With the file missing or unreadable the loop checks nothing. This floor makes that case fail
    // instead of passing silently.
    EXPECT_GT(checked, 50);
    // The rich-text run of "plain <bold red> tail".
    const TCell* rich = s->FindCell(9, 2);
    ASSERT_NE(rich, nullptr);
    const TsRichTextParams& runs = s->GetRichTextParams(rich);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].FirstIndex, 7);
    EXPECT_EQ(runs[1].FirstIndex, 15);
    const TsFont* boldRed = book.GetFont(runs[0].FontIndex);
    EXPECT_TRUE(boldRed->Style & fssBold);
    EXPECT_EQ(Rgb(boldRed->Color), "FF0000");
    // The second run returns to a font that is not bold.
    EXPECT_FALSE(book.GetFont(runs[1].FontIndex)->Style & fssBold);
  }
}

namespace {

// A package with styles.xml (common styles) and content.xml (automatic styles and tables).
std::string StyledPackage(const std::string& commonStyles, const std::string& autoStyles,
                          const std::string& spreadsheet) {
  return Zip(
      {{"styles.xml", "<office:document-styles><office:styles>" + commonStyles +
                          "</office:styles></office:document-styles>"},
       {"content.xml", "<office:document-content><office:automatic-styles>" + autoStyles +
                           "</office:automatic-styles><office:body><office:spreadsheet>" + spreadsheet +
                           "</office:spreadsheet></office:body></office:document-content>"}});
}

void ReadStyled(TsWorkbook& book, const std::string& commonStyles, const std::string& autoStyles,
                const std::string& spreadsheet) {
  ReadPackage(book, StyledPackage(commonStyles, autoStyles, spreadsheet));
}

// An empty attrs gives "<table:table-cell >"; the extra space leaves the XML well formed.
std::string Cell(const std::string& attrs, const std::string& inner = "") {
  return "<table:table-cell " + attrs + ">" + inner + "</table:table-cell>";
}

// Names the table "T" unless told otherwise, so tests can look it up by index 0 or by that name.
std::string Table(const std::string& rows, const std::string& name = "T") {
  return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
}

std::string Row(const std::string& cells, const std::string& attrs = "") {
  return "<table:table-row " + attrs + ">" + cells + "</table:table-row>";
}

} // namespace

// Each data style becomes a format string. A display factor of 1000000 adds two thousands commas
// ("0.0,,"). Decimal places beyond the minimum become "#": 2 places with a minimum of 1 give
// "0.0#". Embedded texts count positions in digits from the right: "-" at 4 and at 6 with nine
// digits gives 000-00-0000.
TEST(ODSStyles, DataStylesBecomeFormatStrings) {
  struct Case {
    const char* xml; // one data style named S (and helpers named P0, P1)
    // The format string expected after the "S:" prefix in the reader's list.
    const char* want;
  };
  // A map to P0 with value() >= 0 adds no bracketed condition and yields "0;(0)", while value() >
  // 5 yields "[>5]General;\"x\"". A number element with no attributes yields General. An
  // unprefixed decimal-places attribute is also honoured, giving "0.000". A time style with
  // truncate-on-overflow false brackets its hours, as in "[hh]".
  const Case cases[] = {
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"2\" "
       "number:min-integer-digits=\"1\" number:grouping=\"true\"/></number:number-style>",
       "#,##0.00"},
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"1\" "
       "number:min-integer-digits=\"1\" number:display-factor=\"1000000\"/></number:number-style>",
       "0.0,,"},
      {"<number:number-style style:name=\"S\"><number:number/></number:number-style>", "General"},
      // LibreOffice's "0.0#" and "#,##0.0##": decimals beyond the minimum are optional.
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"2\" "
       "number:min-decimal-places=\"1\" number:min-integer-digits=\"1\" "
       "number:decimal-replacement=\"\"/></number:number-style>",
       "0.0#"},
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"3\" "
       "number:min-decimal-places=\"1\" number:min-integer-digits=\"1\" "
       "number:grouping=\"true\"/></number:number-style>",
       "#,##0.0##"},
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"2\" "
       "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\"/></number:number-style>",
       "0.00"},
      {"<number:number-style style:name=\"S\"><number:number decimal-places=\"3\" "
       "number:min-integer-digits=\"1\"/></number:number-style>",
       "0.000"},
      {"<number:currency-style style:name=\"S\"><number:number number:decimal-places=\"2\" "
       "number:min-integer-digits=\"1\" number:grouping=\"true\"/><number:text> "
       "</number:text><number:currency-symbol>EUR</number:currency-symbol></number:currency-style>",
       "#,##0.00 \"EUR\""},
      {"<number:percentage-style style:name=\"S\"><number:number number:decimal-places=\"2\" "
       "number:min-integer-digits=\"1\"/><number:text>%</number:text></number:percentage-style>",
       "0.00%"},
      {"<number:number-style style:name=\"S\"><number:scientific-number number:decimal-places=\"2\" "
       "number:min-integer-digits=\"1\" number:min-exponent-digits=\"2\"/></number:number-style>",
       "0.00E+00"},
      {"<number:number-style style:name=\"S\"><number:fraction number:min-integer-digits=\"0\" "
       "number:min-numerator-digits=\"1\" number:min-denominator-digits=\"2\"/></number:number-style>",
       "# ?/??"},
      {"<number:number-style style:name=\"S\"><number:fraction number:min-numerator-digits=\"1\" "
       "number:denominator-value=\"4\"/></number:number-style>",
       "?/4"},
      {"<number:number-style style:name=\"S\"><style:text-properties fo:color=\"#ff0000\"/>"
       "<number:text>-</number:text><number:number number:decimal-places=\"0\" "
       "number:min-integer-digits=\"1\"/></number:number-style>",
       "[red]-0"},
      {"<number:number-style style:name=\"S\"><number:text>a;b</number:text></number:number-style>",
       "\"a;b\""},
      // Literal texts are quoted: their letters are no codes ("h" no hour, "M" no month).
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"0\" "
       "number:min-integer-digits=\"1\"/><number:text> h</number:text></number:number-style>",
       "0\" h\""},
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"1\" "
       "number:min-integer-digits=\"1\" number:display-factor=\"1000000\"/><number:text>M</number:text>"
       "</number:number-style>",
       "0.0,,\"M\""},
      {"<number:number-style style:name=\"S\"><number:text>say \"</number:text><number:number "
       "number:decimal-places=\"0\" number:min-integer-digits=\"1\"/></number:number-style>",
       "\"say \"\\\"\"\"0"},
      {"<number:percentage-style style:name=\"S\"><number:number number:decimal-places=\"0\" "
       "number:min-integer-digits=\"1\"/><number:text> % p.a.</number:text></number:percentage-style>",
       "0 %\" p.a.\""},
      {"<number:text-style style:name=\"S\"><number:text>Name: </number:text><number:text-content/>"
       "</number:text-style>",
       "\"Name: \"@"},
      // Texts among the digits (LibreOffice's "000-00-0000" and "###-####").
      {"<number:number-style style:name=\"S\"><number:number number:decimal-places=\"0\" "
       "number:min-integer-digits=\"9\"><number:embedded-text number:position=\"6\">-</number:embedded-text>"
       "<number:embedded-text "
       "number:position=\"4\">-</number:embedded-text></number:number></number:number-style>",
       "000-00-0000"},
      // A condition on another number than zero ("[<=9999999]###-####;(###) ###-####").
      {"<number:number-style style:name=\"P0\"><number:number number:decimal-places=\"0\" "
       "number:min-integer-digits=\"0\"><number:embedded-text number:position=\"4\">-</number:embedded-text>"
       "</number:number></number:number-style><number:number-style "
       "style:name=\"S\"><number:text>(</number:text>"
       "<number:number number:decimal-places=\"0\" number:min-integer-digits=\"0\"><number:embedded-text "
       "number:position=\"7\">) </number:embedded-text><number:embedded-text number:position=\"4\">-"
       "</number:embedded-text></number:number><style:map style:condition=\"value()&lt;=9999999\" "
       "style:apply-style-name=\"P0\"/></number:number-style>",
       "[<=9999999]#-####;(#) ###-####"},
      // Engineering notation, as LibreOffice writes it.
      {"<number:number-style style:name=\"S\"><number:scientific-number number:decimal-places=\"1\" "
       "number:min-integer-digits=\"1\" number:min-exponent-digits=\"1\" number:exponent-interval=\"3\"/>"
       "</number:number-style>",
       "##0.0E+0"},
      {"<number:number-style style:name=\"P0\"><number:number number:decimal-places=\"0\" "
       "number:min-integer-digits=\"1\"/></number:number-style><number:number-style style:name=\"S\">"
       "<number:text>(</number:text><number:number number:decimal-places=\"0\" "
       "number:min-integer-digits=\"1\"/>"
       "<number:text>)</number:text><style:map style:condition=\"value()&gt;=0\" "
       "style:apply-style-name=\"P0\"/></number:number-style>",
       "0;(0)"},
      {"<number:number-style style:name=\"P0\"><number:number/></number:number-style>"
       "<number:number-style style:name=\"S\"><number:text>x</number:text><style:map "
       "style:condition=\"value()&gt;5\" style:apply-style-name=\"P0\"/></number:number-style>",
       "[>5]General;\"x\""},
      // A map to a style that is not there leaves the style's own format.
      {"<number:number-style style:name=\"S\"><number:text>x</number:text><style:map "
       "style:condition=\"value()&gt;=0\" style:apply-style-name=\"Nowhere\"/></number:number-style>",
       "\"x\""},
      {"<number:time-style style:name=\"S\" number:truncate-on-overflow=\"false\"><number:hours "
       "number:style=\"long\"/><number:text>:</number:text><number:minutes number:style=\"long\"/>"
       "<number:text>:</number:text><number:seconds number:style=\"long\"/></number:time-style>",
       "[hh]:nn:ss"},
      {"<number:time-style style:name=\"S\"><number:hours/><number:text>:</number:text><number:minutes "
       "number:style=\"long\"/><number:text>:</number:text><number:seconds number:style=\"long\" "
       "number:decimal-places=\"2\"/><number:text> </number:text><number:am-pm/></number:time-style>",
       "h:nn:ss.00 AM/PM"},
      {"<number:date-style style:name=\"S\"><number:year number:style=\"long\"/><number:text>-</number:text>"
       "<number:month number:style=\"long\"/><number:text>-</number:text><number:day "
       "number:style=\"long\"/></number:date-style>",
       "yyyy-mm-dd"},
      {"<number:date-style style:name=\"S\"><number:day-of-week number:style=\"long\"/><number:text>;"
       "</number:text><number:month number:textual=\"true\"/><number:text> </number:text><number:year/>"
       "</number:date-style>",
       "dddd\";\"mmm yy"},
      {"<number:text-style style:name=\"S\"><number:text-content/></number:text-style>", "@"},
  };
  // Every case reads into a fresh workbook and reader, so earlier styles named S, P0 or P1 cannot
  // leak into later cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    TsWorkbook book;
    TsSpreadOpenDocReader reader(&book);
    reader.AddBuiltinNumFormats();
    // The data style goes into styles.xml as a common style, alongside an empty table.
    TMemoryStream stream(StyledPackage(c.xml, "", Table("")));
    reader.ReadFromStream(stream, "", 0);
    // A negative result means no format of that name was registered, which fails the next
    // assertion.
    int index = reader.FindNumFormatByName("S");
    ASSERT_GE(index, 0);
    // The reader's list keeps each entry as the style name, a colon and then the format string.
    EXPECT_EQ(reader.NumFormats()[size_t(index)], std::string("S:") + c.want);
  }
}

TEST(ODSStyles, DataStyleN0AndShadowing) {
  TsWorkbook book;
  TsSpreadOpenDocReader reader(&book);
  reader.AddBuiltinNumFormats();
  // styles.xml defines N0 and N1; content.xml defines N1 again: the first entry of a name wins.
  TMemoryStream stream(StyledPackage(
      "<number:number-style style:name=\"N0\"><number:number "
      "number:decimal-places=\"2\"/></number:number-style>"
      "<number:number-style style:name=\"N1\"><number:number "
      "number:decimal-places=\"1\"/></number:number-style>"
      "<style:style style:name=\"ce0\" style:family=\"table-cell\" style:data-style-name=\"N0\"/>",
      "<number:number-style style:name=\"N1\"><number:number "
      "number:decimal-places=\"3\"/></number:number-style>"
      "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>",
      Table(Row(Cell("table:style-name=\"ce0\" office:value-type=\"float\" office:value=\"1.5\"") +
                Cell("table:style-name=\"ce1\" office:value-type=\"float\" office:value=\"1.5\"")))));
  reader.ReadFromStream(stream, "", 0);
  // N0 is the first data style in the file and gets index 0, even though builtin formats were
  // added before the read.
  EXPECT_EQ(reader.FindNumFormatByName("N0"), 0);
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  EXPECT_EQ(s->ReadAsTextAt(0, 0), "1.5"); // N0 sets no number format
  EXPECT_EQ(s->ReadAsTextAt(0, 1), "1.5"); // styles.xml's N1 (0.0), not content's (0.000)
  // One decimal place with no minimum integer digits makes the integer digit optional: "#.0".
  EXPECT_EQ(s->ReadCellFormat(s->FindCell(0, 1)).NumberFormatStr, "#.0");
}

TEST(ODSStyles, CellStylesGiveFormatsAndFonts) {
  struct Case {
    const char* props; // children of the style:style named X (parent P when has a parent)
    std::function<void(const TsCellFormat&, const TsFont&)> check;
  };
  // Borders follow line width and kind: 0.74pt solid is thin, 2.5pt solid is thick, 1.6pt dashed
  // is medium dashed, and 0.06cm dotted is hair. A side with no colour reads as 0 (black). A
  // diagonal of "none" sets no diagonal bit.
  const Case cases[] = {
      {"<style:table-cell-properties fo:border=\"0.74pt solid #000000\"/>",
       [](const TsCellFormat& f, const TsFont&) {
         // The shorthand fo:border sets all four sides at once.
         EXPECT_EQ(f.Border, Bit(cbNorth) | Bit(cbWest) | Bit(cbEast) | Bit(cbSouth));
         for (TsCellBorder b : {cbNorth, cbWest, cbEast, cbSouth}) {
           EXPECT_EQ(f.BorderStyles[b].LineStyle, lsThin);
           EXPECT_EQ(f.BorderStyles[b].Color, 0u);
         }
         EXPECT_TRUE(f.Uses(uffBorder));
       }},
      {"<style:table-cell-properties fo:border-top=\"2.5pt solid #ff0000\" fo:border-bottom=\"1.6pt dashed\" "
       "fo:border-left=\"0.06cm dotted\" fo:border-right=\"1pt solid\" style:diagonal-bl-tr=\"0.5mm "
       "dash-dot-dot\" style:diagonal-tl-br=\"none\"/>",
       [](const TsCellFormat& f, const TsFont&) {
         EXPECT_EQ(f.Border, Bit(cbNorth) | Bit(cbWest) | Bit(cbEast) | Bit(cbSouth) | Bit(cbDiagUp));
         EXPECT_EQ(f.BorderStyles[cbNorth].LineStyle, lsThick);
         // #ff0000 in the file reads as 0x0000FF in the model's byte order.
         EXPECT_EQ(f.BorderStyles[cbNorth].Color, 0x0000FFu);
         EXPECT_EQ(f.BorderStyles[cbSouth].LineStyle, lsMediumDash);
         EXPECT_EQ(f.BorderStyles[cbWest].LineStyle, lsHair);
         EXPECT_EQ(f.BorderStyles[cbEast].LineStyle, lsThin);
         EXPECT_EQ(f.BorderStyles[cbEast].Color, 0u);
         EXPECT_EQ(f.BorderStyles[cbDiagUp].LineStyle, lsDashDotDot);
       }},
      {"<style:table-cell-properties fo:background-color=\"transparent\"/>",
       [](const TsCellFormat& f, const TsFont&) {
         EXPECT_EQ(f.Background.Style, fsNoFill);
         // A transparent background sets no fill and does not mark the background as used.
         EXPECT_FALSE(f.Uses(uffBackground));
       }},
      {"<style:table-cell-properties fo:background-color=\"#ffff00\" fo:wrap-option=\"wrap\" "
       "style:rotation-angle=\"90\" style:vertical-align=\"middle\" style:cell-protect=\"none\"/>"
       "<style:paragraph-properties fo:text-align=\"end\" style:writing-mode=\"rl-tb\"/>",
       [](const TsCellFormat& f, const TsFont&) {
         EXPECT_EQ(f.Background.Style, fsSolidFill);
         // #ffff00 reads as 0x00FFFF.
         EXPECT_EQ(f.Background.BgColor, 0x00FFFFu);
         EXPECT_TRUE(f.Uses(uffWordWrap));
         EXPECT_EQ(f.TextRotation, rt90DegreeCounterClockwiseRotation);
         EXPECT_EQ(f.VertAlignment, vaCenter);
         // Horizontal alignment "end" reads as right under this style. The same paragraph
         // properties set right-to-left writing.
         EXPECT_EQ(f.HorAlignment, haRight);
         EXPECT_EQ(f.BiDiMode, bdRTL);
         // cell-protect none clears every protection bit but still marks protection as used,
         // unlike the plain "protected" case below.
         EXPECT_EQ(f.Protection, 0u);
         EXPECT_TRUE(f.Uses(uffProtection) && f.Uses(uffBiDi) && f.Uses(uffHorAlign) && f.Uses(uffVertAlign));
       }},
      {"<style:table-cell-properties style:rotation-angle=\"270\" style:cell-protect=\"protected "
       "formula-hidden\"/>"
       "<style:paragraph-properties style:writing-mode=\"lr-tb\"/>",
       [](const TsCellFormat& f, const TsFont&) {
         // A rotation angle of 270 reads as 90 degrees clockwise.
         EXPECT_EQ(f.TextRotation, rt90DegreeClockwiseRotation);
         EXPECT_EQ(f.Protection, Bit(cpLockCell) | Bit(cpHideFormulas));
         EXPECT_EQ(f.BiDiMode, bdLTR);
         EXPECT_TRUE(f.Uses(uffBiDi));
       }},
      {"<style:table-cell-properties style:direction=\"ttb\" style:cell-protect=\"protected\"/>",
       [](const TsCellFormat& f, const TsFont&) {
         EXPECT_EQ(f.TextRotation, rtStacked);
         // ttb direction stacks the text. "protected" on its own leaves protection unmarked.
         EXPECT_FALSE(f.Uses(uffProtection));
       }},
      {"<style:text-properties style:font-name=\"Face\" fo:font-size=\"14pt\" fo:font-weight=\"bold\" "
       "fo:font-style=\"italic\" style:text-underline-style=\"solid\" "
       "style:text-line-through-type=\"single\" "
       "style:text-position=\"-33% 58%\" fo:color=\"#0000ff\"/>",
       [](const TsCellFormat& f, const TsFont& font) {
         EXPECT_TRUE(f.Uses(uffFont));
         // Font names refer to font-face declarations. "Face" resolves to its svg:font-family,
         // "Family Name".
         EXPECT_EQ(font.FontName, "Family Name");
         EXPECT_FLOAT_EQ(font.Size, 14);
         EXPECT_EQ(font.Style, fssBold | fssItalic | fssUnderline | fssStrikeOut);
         // A negative first position ("-33%") reads as subscript. Text position "super 58%" in a
         // later case reads as superscript.
         EXPECT_EQ(font.Position, fpSubscript);
         // #0000ff reads as 0xFF0000.
         EXPECT_EQ(font.Color, 0xFF0000u);
       }},
      // A size in percent is relative to the inherited size (the default style's 10 pt).
      {"<style:text-properties fo:font-size=\"150%\"/>",
       [](const TsCellFormat&, const TsFont& font) { EXPECT_FLOAT_EQ(font.Size, 15); }},
      {"<style:text-properties style:text-position=\"super 58%\"/>",
       [](const TsCellFormat&, const TsFont& font) { EXPECT_EQ(font.Position, fpSuperscript); }},
      {"<style:text-properties style:text-position=\"0% 100%\" style:font-name=\"Unknown\"/>",
       [](const TsCellFormat&, const TsFont& font) {
         // A position of 0% is normal text. A font name with no declaration keeps the face
         // inherited from P.
         EXPECT_EQ(font.Position, fpNormal);
         EXPECT_EQ(font.FontName, "Liberation Sans"); // the parent's (default style's) face
       }},
  };
  // The default cell style sets face LS at 10 pt. This is the base that the percentage size case
  // multiplies: 150% of 10 pt is 15.
  const std::string common =
      "<style:default-style style:family=\"table-cell\"><style:text-properties style:font-name=\"LS\" "
      "fo:font-size=\"10pt\"/></style:default-style>"
      "<style:style style:name=\"Default\" style:family=\"table-cell\"/>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props);
    TsWorkbook book;
    // P lives in styles.xml and X, the cell's style, in content.xml with P as parent, so every
    // case also tests inheritance across the two files.
    ReadPackage(book,
                Zip({{"styles.xml",
                      "<office:document-styles><office:font-face-decls><style:font-face style:name=\"Face\" "
                      "svg:font-family=\"Family Name\"/><style:font-face style:name=\"LS\" "
                      "svg:font-family=\"Liberation Sans\"/></office:font-face-decls><office:styles>" +
                          common +
                          "<style:style style:name=\"P\" style:family=\"table-cell\"><style:text-properties "
                          "style:font-name=\"LS\"/></style:style>"
                          "</office:styles></office:document-styles>"},
                     {"content.xml",
                      "<office:document-content><office:automatic-styles><style:style style:name=\"X\" "
                      "style:family=\"table-cell\" style:parent-style-name=\"P\">" +
                          std::string(c.props) +
                          "</style:style></office:automatic-styles><office:body><office:spreadsheet>" +
                          Table(Row(Cell("table:style-name=\"X\" office:value-type=\"string\"",
                                         "<text:p>x</text:p>"))) +
                          "</office:spreadsheet></office:body></office:document-content>"}}));
    TsWorksheet* s = book.GetWorksheetByIndex(0);
    const TCell* cell = s->FindCell(0, 0);
    ASSERT_NE(cell, nullptr);
    // The cell's font is dereferenced unchecked, so a cell without a font would crash the test
    // rather than fail it.
    c.check(s->ReadCellFormat(cell), *s->ReadCellFont(cell));
  }
}

TEST(ODSStyles, DefaultStyleFontBecomesTheWorkbookFont) {
  TsWorkbook book;
  // Only the Default style is given, with a 12 pt text size. The cell has no style name.
  ReadStyled(book,
             "<style:style style:name=\"Default\" style:family=\"table-cell\"><style:text-properties "
             "fo:font-size=\"12pt\"/></style:style>",
             "", Table(Row(Cell("office:value-type=\"float\" office:value=\"1\""))));
  // The Default style's font becomes workbook font 0.
  EXPECT_FLOAT_EQ(book.GetFont(0)->Size, 12);
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  // A cell without a style name takes the Default style and so font 0.
  EXPECT_EQ(s->ReadCellFormat(s->FindCell(0, 0)).FontIndex, 0);
}

TEST(ODSStyles, TableColumnAndRowStyles) {
  TsWorkbook book;
  // The table style hides the sheet, sets right-to-left and a red tab. Columns are 90pt wide
  // except two 2in columns in a collapsed group with a page break. Rows use a 36pt style and an
  // optimal-height style with a page break.
  ReadStyled(
      book, "",
      "<style:style style:name=\"ta1\" style:family=\"table\"><style:table-properties "
      "table:display=\"false\" style:writing-mode=\"rl-tb\" tableooo:tab-color=\"#ff0000\"/></style:style>"
      "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
      "style:column-width=\"90pt\"/></style:style>"
      "<style:style style:name=\"co2\" style:family=\"table-column\"><style:table-column-properties "
      "style:column-width=\"2in\" fo:break-before=\"page\"/></style:style>"
      "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties "
      "style:row-height=\"36pt\"/></style:style>"
      "<style:style style:name=\"ro2\" style:family=\"table-row\"><style:table-row-properties "
      "style:row-height=\"12pt\" style:use-optimal-row-height=\"true\" "
      "fo:break-before=\"page\"/></style:style>",
      "<table:table table:name=\"T\" table:style-name=\"ta1\">"
      "<table:table-column table:style-name=\"co1\" table:default-cell-style-name=\"Default\"/>"
      "<table:table-column-group><table:table-column table:style-name=\"co2\" "
      "table:number-columns-repeated=\"2\" table:visibility=\"collapse\"/></table:table-column-group>"
      "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"16380\" "
      "table:default-cell-style-name=\"Default\"/>" +
          Row(Cell("office:value-type=\"float\" office:value=\"1\""), "table:style-name=\"ro1\"") +
          Row(Cell("office:value-type=\"float\" office:value=\"2\"") +
                  Cell("table:number-columns-repeated=\"2\"") +
                  Cell("office:value-type=\"float\" office:value=\"3\""),
              "table:style-name=\"ro2\" table:number-rows-repeated=\"2\" table:visibility=\"collapse\"") +
          Row(Cell("office:value-type=\"float\" office:value=\"4\"")) + "</table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  // table:display false on the table style hides the sheet.
  EXPECT_TRUE(s->Options & soHidden);
  EXPECT_EQ(s->BiDiMode, bdRTL);
  // The tab colour #ff0000 reads as 0x0000FF.
  EXPECT_EQ(s->TabColor, 0x0000FFu);
  EXPECT_NEAR(s->GetColWidth(0, suPoints), 90, 0.01);
  // 2in is 2 × 72 = 144 points.
  EXPECT_NEAR(s->GetColWidth(1, suPoints), 144, 0.01); // columns inside a group are read
  ASSERT_NE(s->FindCol(1), nullptr);
  EXPECT_TRUE(s->FindCol(1)->Options & croHidden);
  // table:visibility collapse on the repeated column hides both copies, columns 1 and 2.
  EXPECT_TRUE(s->FindCol(2)->Options & croHidden);
  EXPECT_TRUE(s->FindCol(1)->Options & croPageBreak);
  // Column 3 takes the next column element, so the group's two columns are counted only once.
  EXPECT_NEAR(s->GetColWidth(3, suPoints), 90, 0.01); // after the group, not shifted
  EXPECT_NEAR(s->GetRowHeight(0, suPoints), 36, 0.01);
  for (uint32_t r : {1u, 2u}) {
    ASSERT_NE(s->FindRow(r), nullptr);
    // use-optimal-row-height makes the row automatic, yet the stored 12pt height is kept, as the
    // next check expects.
    EXPECT_EQ(s->FindRow(r)->RowHeightType, rhtAuto);
    EXPECT_TRUE(s->FindRow(r)->Options & croHidden);
    EXPECT_NEAR(s->GetRowHeight(r, suPoints), 12, 0.01);
  }
  EXPECT_TRUE(s->FindRow(1)->Options & croPageBreak);
  // The repeated row's cells keep their places in each copy: 2 at column 0, two empty cells, and 3
  // at column 3.
  EXPECT_DOUBLE_EQ(s->FindCell(2, 3)->NumberValue, 3); // the repeated row's cells are copied
  // Row 3 follows the two copies of the repeated row.
  EXPECT_DOUBLE_EQ(s->FindCell(3, 0)->NumberValue, 4);
}

namespace {

// Shared common styles for the cell tests: data styles Nd (date), Nt (time), Ni (time with
// truncate-on-overflow false), Nx (text) and Nb (boolean). Each is used by a cell style named
// after it, plus Default, a red "fill" style and a bold text style T1 for spans.
const std::string kDataStyles =
    "<number:date-style style:name=\"Nd\"><number:year number:style=\"long\"/><number:text>-</number:text>"
    "<number:month number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>"
    "</number:date-style>"
    "<number:time-style style:name=\"Nt\"><number:hours number:style=\"long\"/><number:text>:</number:text>"
    "<number:minutes number:style=\"long\"/></number:time-style>"
    "<number:time-style style:name=\"Ni\" number:truncate-on-overflow=\"false\"><number:hours/>"
    "<number:text>:</number:text><number:minutes number:style=\"long\"/></number:time-style>"
    "<number:text-style style:name=\"Nx\"><number:text-content/></number:text-style>"
    "<number:boolean-style style:name=\"Nb\"><number:boolean/></number:boolean-style>"
    "<style:style style:name=\"Default\" style:family=\"table-cell\"/>"
    "<style:style style:name=\"date\" style:family=\"table-cell\" style:data-style-name=\"Nd\"/>"
    "<style:style style:name=\"time\" style:family=\"table-cell\" style:data-style-name=\"Nt\"/>"
    "<style:style style:name=\"interval\" style:family=\"table-cell\" style:data-style-name=\"Ni\"/>"
    "<style:style style:name=\"text\" style:family=\"table-cell\" style:data-style-name=\"Nx\"/>"
    "<style:style style:name=\"bool\" style:family=\"table-cell\" style:data-style-name=\"Nb\"/>"
    "<style:style style:name=\"fill\" style:family=\"table-cell\"><style:table-cell-properties "
    "fo:background-color=\"#ff0000\"/></style:style>"
    "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
    "</style:style>";

// Builds calculation settings whose null date is the given date-value, which sets the date mode
// for the table that follows.
std::string Calc(const char* nullDate) {
  return std::string("<table:calculation-settings><table:null-date table:date-value=\"") + nullDate +
         "\"/></table:calculation-settings>";
}

} // namespace

TEST(ODSCells, ValuesOfEachType) {
  struct Case {
    // Placed before the table, so an empty string leaves the default null date.
    std::string calc; // calculation settings (date mode)
    std::string cell;
    std::function<void(TsWorksheet*, const TCell*)> check;
  };
  // Returns a check that the cell exists, holds a number and has exactly v.
  auto number = [](double v) {
    return [v](TsWorksheet*, const TCell* c) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->ContentType, cctNumber);
      EXPECT_DOUBLE_EQ(c->NumberValue, v);
    };
  };
  auto dateTime = [](double v) {
    return [v](TsWorksheet*, const TCell* c) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->ContentType, cctDateTime);
      EXPECT_NEAR(c->DateTimeValue, v, 1e-9);
    };
  };
  // Like dateTime, but the cell's format must also be the elapsed-time format.
  auto elapsed = [](double v) {
    return [v](TsWorksheet* s, const TCell* c) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->ContentType, cctDateTime);
      EXPECT_NEAR(c->DateTimeValue, v, 1e-9);
      EXPECT_EQ(s->ReadCellFormat(c).NumberFormat, nfTimeInterval);
    };
  };
  auto text = [](std::string v) {
    return [v](TsWorksheet*, const TCell* c) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->ContentType, cctText);
      EXPECT_EQ(c->TextValue(), v);
    };
  };
  auto boolean = [](bool v) {
    return [v](TsWorksheet*, const TCell* c) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->ContentType, cctBool);
      EXPECT_EQ(c->BoolValue, v);
    };
  };
  // Expected time of day without milliseconds. The case's ".123" seconds is about 1.4e-6 of a day,
  // well beyond the 1e-9 tolerance, so the fraction is expected to be dropped.
  const double t1030 = EncodeTime(10, 20, 30, 0);
  // A float under the date style with a 1900-01-01 null date is shifted: 45000 becomes 45002.
  // Under a 1904 null date, a time value with the time style gains 1462 days: PT36H30M is 1.5 +
  // 0.5 / 24, so it reads 1462 + 1.5 + 0.5 / 24, while the interval style adds nothing. "1.#INF"
  // reads as infinity.
  const Case cases[] = {
      {"", Cell("office:value-type=\"float\" office:value=\"1.5\""), number(1.5)},
      {"", Cell("office:value-type=\"percentage\" office:value=\"0.15\""), number(0.15)},
      {"", Cell("office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"-3\""), number(-3)},
      {"", Cell("office:value-type=\"float\" office:value=\"1.#INF\""), number(HUGE_VAL)},
      {"", Cell("table:style-name=\"time\" office:value-type=\"float\" office:value=\"0.5\""), dateTime(0.5)},
      {Calc("1900-01-01"),
       Cell("table:style-name=\"date\" office:value-type=\"float\" office:value=\"45000\""), dateTime(45002)},
      {"",
       Cell("table:style-name=\"text\" office:value-type=\"float\" office:value=\"12\"",
            "<text:p>0012</text:p>"),
       text("0012")},
      {"", Cell("table:style-name=\"bool\" office:value-type=\"float\" office:value=\"1\""), boolean(true)},
      {"",
       Cell("table:style-name=\"date\" office:value-type=\"date\" "
            "office:date-value=\"2021-03-05T10:20:30.123\""),
       dateTime(EncodeDate(2021, 3, 5) + t1030)},
      {"", Cell("office:value-type=\"date\" office:date-value=\"1899-12-30T06:00:00\""), dateTime(0.25)},
      {Calc("1900-01-01"), Cell("office:value-type=\"date\" office:date-value=\"1900-01-01T06:00:00\""),
       dateTime(0.25)},
      {Calc("1904-01-01"),
       Cell("table:style-name=\"time\" office:value-type=\"time\" office:time-value=\"PT36H30M00S\""),
       dateTime(1462 + 1.5 + 0.5 / 24)},
      {Calc("1904-01-01"),
       Cell("table:style-name=\"interval\" office:value-type=\"time\" office:time-value=\"PT36H30M00S\""),
       dateTime(1.5 + 0.5 / 24)},
      {"", Cell("office:value-type=\"time\" office:time-value=\"PT30M\""), dateTime(0.5 / 24)},
      // Durations as XML Schema spells them: a sign and days. Without a style, one that is
      // negative or a day or more is elapsed time (a TIME column takes -2:00:00 and 26:00:00).
      {"", Cell("office:value-type=\"time\" office:time-value=\"-PT2H\""), elapsed(-2.0 / 24)},
      {"", Cell("office:value-type=\"time\" office:time-value=\"P1DT2H\""), elapsed(1 + 2.0 / 24)},
      {"", Cell("office:value-type=\"time\" office:time-value=\"P2D\""), elapsed(2)},
      {Calc("1904-01-01"),
       Cell("table:style-name=\"time\" office:value-type=\"time\" office:time-value=\"P1DT2H\""),
       dateTime(1462 + 1 + 2.0 / 24)},
      {Calc("1904-01-01"),
       Cell("table:style-name=\"interval\" office:value-type=\"time\" "
            "office:time-value=\"-P1DT2H30M15S\""),
       dateTime(-(1 + (2 + (30 + 15.0 / 60) / 60) / 24))},
      {"", Cell("table:style-name=\"time\" office:value-type=\"time\" office:time-value=\"-PT0H30M\""),
       dateTime(-0.5 / 24)},
      {"", Cell("office:value-type=\"boolean\" office:boolean-value=\"TRUE\""), boolean(true)},
      {"", Cell("table:formula=\"of:=1+2\" office:value-type=\"float\" office:value=\"3\""), number(3)},
      {"",
       Cell("table:formula=\"of:=B1\" office:value-type=\"string\" office:string-value=\"a  b\"",
            "<text:p>a<text:s/>b</text:p>"),
       text("a  b")},
      {"",
       Cell("table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\" "
            "calcext:value-type=\"error\"",
            "<text:p>#DIV/0!</text:p>"),
       [](TsWorksheet*, const TCell* c) {
         // The calcext error type wins over the string value type, and "#DIV/0!" becomes the
         // divide-by-zero error.
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->ContentType, cctError);
         EXPECT_EQ(c->ErrorValue, errDivideByZero);
       }},
      {"", Cell("table:formula=\"of:=A1\" office:value-type=\"percentage\" office:value=\"0.25\""),
       number(0.25)},
      {"",
       Cell("table:formula=\"of:=TRUE()\" office:value-type=\"float\" office:value=\"1\" "
            "calcext:value-type=\"boolean\""),
       boolean(true)},
      {"", Cell("table:formula=\"of:=1=2\" office:value-type=\"boolean\" office:boolean-value=\"false\""),
       boolean(false)},
      {"",
       Cell("table:formula=\"of:=A1\" table:style-name=\"date\" office:value-type=\"float\" "
            "office:value=\"2\""),
       dateTime(2)},
      {"", Cell("office:value-type=\"string\" office:string-value=\"only here\""), text("only here")},
      {"",
       Cell("office:value-type=\"string\"",
            "<text:p>a<text:s text:c=\"2\"/>b<text:tab/>c</text:p><text:p>d<text:line-break/>e</text:p>"),
       text("a  b\tc\nd\ne")},
      // An empty paragraph is an empty line, first, last or between.
      {"", Cell("office:value-type=\"string\"", "<text:p/><text:p>after empty</text:p>"),
       text("\nafter empty")},
      {"", Cell("office:value-type=\"string\"", "<text:p>a</text:p><text:p/>"), text("a\n")},
      {"", Cell("office:value-type=\"string\"", "<text:p/><text:p/><text:p>x</text:p>"), text("\n\nx")},
      {"", Cell("office:value-type=\"string\"", "<text:p>a</text:p><text:p/><text:p>b</text:p>"),
       text("a\n\nb")},
      {"",
       Cell("office:value-type=\"string\"",
            "<text:p><text:a xlink:href=\"../data.ods\">go</text:a></text:p>"),
       [](TsWorksheet* s, const TCell* c) {
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->TextValue(), "go");
         // The leading "../" of the link target is removed: "../data.ods" becomes "data.ods".
         EXPECT_EQ(s->ReadHyperlink(c).Target, "data.ods");
         // A cell with a link gets font 1 rather than the default font 0.
         EXPECT_EQ(s->ReadCellFormat(c).FontIndex, 1);
       }},
      {"",
       Cell("office:value-type=\"string\"",
            "<text:p>ab<text:span text:style-name=\"T1\">cd</text:span>é</text:p>"),
       [](TsWorksheet* s, const TCell* c) {
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->TextValue(), "abcdé");
         const TsRichTextParams& runs = s->GetRichTextParams(c);
         ASSERT_EQ(runs.size(), 2u);
         // Run starts count characters from one: "ab" covers 1 and 2, so the bold "cd" starts at
         // 3.
         EXPECT_EQ(runs[0].FirstIndex, 3);
         EXPECT_TRUE(s->Workbook->GetFont(runs[0].FontIndex)->Style & fssBold);
         // "é" is two bytes in UTF-8 but counts as one character, so the last run starts at 5, not
         // at a byte offset.
         EXPECT_EQ(runs[1].FirstIndex, 5);
         // After the span, the text returns to the cell's own font.
         EXPECT_EQ(runs[1].FontIndex, s->ReadCellFormat(c).FontIndex);
       }},
      {"",
       Cell("", "<office:annotation><dc:creator>me</dc:creator><text:p>one</text:p><text:p>"
                "<text:span>two</text:span></text:p></office:annotation>"),
       [](TsWorksheet* s, const TCell* c) {
         ASSERT_NE(c, nullptr);
         // The creator element is left out of the comment's text, and its two paragraphs are
         // joined with CR LF.
         EXPECT_EQ(s->ReadComment(c), "one\r\ntwo");
       }},
      {"", Cell(""), [](TsWorksheet*, const TCell* c) { EXPECT_EQ(c, nullptr); }},
      {"", Cell("table:style-name=\"fill\""),
       [](TsWorksheet* s, const TCell* c) {
         ASSERT_NE(c, nullptr);
         // A style alone is enough to create a cell: it stays empty but keeps its fill.
         EXPECT_EQ(c->ContentType, cctEmpty);
         EXPECT_EQ(s->ReadCellFormat(c).Background.Style, fsSolidFill);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calc + c.cell);
    TsWorkbook book;
    // kDataStyles goes in as common styles. The case's calculation settings come before the single
    // table of one row.
    ReadStyled(book, kDataStyles, "", c.calc + Table(Row(c.cell)));
    TsWorksheet* s = book.GetWorksheetByIndex(0);
    c.check(s, s->FindCell(0, 0));
  }
}

TEST(ODSCells, MalformedValuesEndTheRead) {
  // A duration in years or months (no length of their own in time), or a time that is no
  // duration, is no value to take as 0.
  for (const char* cell : {"office:value-type=\"float\" office:value=\"1,5\"",
                           "office:value-type=\"date\" office:date-value=\"yesterday\"",
                           "office:value-type=\"time\" office:time-value=\"PTxH\"",
                           "office:value-type=\"time\" office:time-value=\"P1Y\"",
                           "office:value-type=\"time\" office:time-value=\"P1M\"",
                           "office:value-type=\"time\" office:time-value=\"10:30\"",
                           "office:value-type=\"time\" office:time-value=\"PT1.5H\"",
                           "office:value-type=\"time\" office:time-value=\"PT2H1D\"",
                           "office:value-type=\"time\" office:time-value=\"P--1D\""}) {
    SCOPED_TRACE(cell);
    TsWorkbook book;
    // Among the cases: a comma decimal ("1,5"), a non-date, a fraction of hours, days after hours
    // ("PT2H1D") and a doubled sign ("P--1D"). Each must throw from the read.
    EXPECT_THROW(ReadStyled(book, kDataStyles, "", Table(Row(Cell(cell)))), Exception);
  }
}

TEST(ODSCells, MalformedIntegersRaiseTheRuntimesConversionError) {
  const struct {
    // styles goes into styles.xml and cell holds the cell's attributes. message is the exact text
    // the conversion error must carry.
    std::string styles, cell, message;
  } cases[] = {
      {"<number:number-style style:name=\"Nx\"><number:number number:decimal-places=\"two\"/>"
       "</number:number-style>",
       "", "\"two\" is an invalid integer"},
      {"", "office:value-type=\"time\" office:time-value=\"PTxH\"", "\"x\" is an invalid integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TsWorkbook book;
    try {
      ReadStyled(book, c.styles, "", Table(Row(Cell(c.cell))));
      // Reached only if the read raised nothing. An exception of another type is not caught and
      // fails the test on its own.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ODSCells, RepeatsCoveredCellsAndMerges) {
  TsWorkbook book;
  // Row 0 has two empty cells and then 7 repeated three times. Row 1 has a 2 × 2 merge starting at
  // column 0. Row 2 has two covered cells. Then come three equal rows and a final row.
  ReadStyled(
      book, kDataStyles, "",
      Table(Row(Cell("") + Cell("") +
                Cell("office:value-type=\"float\" office:value=\"7\" table:number-columns-repeated=\"3\"")) +
            Row(Cell("office:value-type=\"string\" table:number-columns-spanned=\"2\" "
                     "table:number-rows-spanned=\"2\"",
                     "<text:p>m</text:p>") +
                "<table:covered-table-cell/>" + Cell("office:value-type=\"float\" office:value=\"1\"")) +
            Row("<table:covered-table-cell table:number-columns-repeated=\"2\"/>" +
                Cell("office:value-type=\"float\" office:value=\"2\"")) +
            Row(Cell("office:value-type=\"string\"", "<text:p>x</text:p>"),
                "table:number-rows-repeated=\"3\"") +
            Row(Cell("office:value-type=\"string\"", "<text:p>after</text:p>"))));
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  // The two empty cells count as columns 0 and 1, so the repeated 7s fill columns 2 to 4.
  for (uint32_t c = 2; c <= 4; ++c)
    EXPECT_DOUBLE_EQ(s->FindCell(0, c)->NumberValue, 7) << c;
  EXPECT_EQ(s->FindCell(0, 5), nullptr);
  uint32_t r1, c1, r2, c2;
  ASSERT_TRUE(s->FindMergedRange(s->FindCell(1, 0), r1, c1, r2, c2));
  // The merge spans two rows and two columns from (1, 0), so it ends at (2, 1).
  EXPECT_EQ(r2, 2u);
  EXPECT_EQ(c2, 1u);
  // The covered cell takes column 1, which puts the next value at column 2.
  EXPECT_DOUBLE_EQ(s->FindCell(1, 2)->NumberValue, 1);
  // In row 2, the repeated covered cell stands for columns 0 and 1 under the merge, so the 2 lands
  // at column 2.
  EXPECT_DOUBLE_EQ(s->FindCell(2, 2)->NumberValue, 2);
  // Equal rows come as one element with a repeat count: every row gets the cells.
  for (uint32_t r = 3; r <= 5; ++r)
    EXPECT_EQ(s->ReadAsTextAt(r, 0), "x") << r;
  EXPECT_EQ(s->ReadAsTextAt(6, 0), "after");
}

TEST(ODSCells, ColumnsGiveDefaultStylesAndFormats) {
  TsWorkbook book;
  // Column 0 defaults to the date style and the other 16383 columns to Default. Cell (0, 1) has
  // the fill style and cell (1, 1) none. The last row element repeats empty cells to the end of
  // the sheet.
  ReadStyled(
      book, kDataStyles,
      "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
      "style:column-width=\"1in\"/></style:style>",
      "<table:table table:name=\"T\"><table:table-column table:style-name=\"co1\" "
      "table:default-cell-style-name=\"date\"/><table:table-column table:style-name=\"co1\" "
      "table:number-columns-repeated=\"16383\" table:default-cell-style-name=\"Default\"/>" +
          Row(Cell("office:value-type=\"float\" office:value=\"44000\"") +
              Cell("table:style-name=\"fill\" office:value-type=\"float\" office:value=\"1\"") +
              Cell("table:number-columns-repeated=\"16382\"")) +
          Row(Cell("office:value-type=\"float\" office:value=\"44001\"") +
              Cell("office:value-type=\"float\" office:value=\"2\"") +
              Cell("table:number-columns-repeated=\"16382\"")) +
          Row(Cell("table:number-columns-repeated=\"16384\""), "table:number-rows-repeated=\"1048574\"") +
          "</table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  EXPECT_EQ(s->FindCell(0, 0)->ContentType, cctDateTime);
  // The float 44000 has no style of its own, so column 0's date style makes it the date
  // 2020-06-18.
  EXPECT_EQ(s->ReadAsTextAt(0, 0), "2020-06-18");
  // The first body row's formats that every row shares become column formats when the last row
  // element runs to the end of the sheet: column 0 (date) does, column 1 (fill, then none) not.
  EXPECT_EQ(s->GetColFormatIndex(0), s->FindCell(0, 0)->FormatIndex);
  // Column 1's cells differ (fill, then none), so no column format is set, which shows as index 0.
  EXPECT_EQ(s->GetColFormatIndex(1), 0);
  // The padding rows and cells to the sheet's end add no cells, leaving four.
  EXPECT_LT(s->Cells.Count(), 10u);
}

TEST(ODSCells, UnknownStyleNamesTakeEachColumnsDefault) {
  // A name that names no style falls back to the column's default cell style, for every cell and
  // every repeated copy that carries it: row 0 must be formatted as row 1 is.
  TsWorkbook book;
  // The columns default to date, fill and no style. Row 0's cells name a style that does not
  // exist, and one of them repeats over two columns. Row 1 shows the same formats given directly.
  ReadStyled(book, kDataStyles,
             "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
             "style:column-width=\"1in\"/></style:style>",
             "<table:table table:name=\"T\"><table:table-column table:style-name=\"co1\" "
             "table:default-cell-style-name=\"date\"/><table:table-column table:style-name=\"co1\" "
             "table:default-cell-style-name=\"fill\"/><table:table-column table:style-name=\"co1\"/>" +
                 Row(Cell("table:style-name=\"nosuch\" office:value-type=\"float\" office:value=\"44000\" "
                          "table:number-columns-repeated=\"2\"") +
                     Cell("table:style-name=\"nosuch\" office:value-type=\"float\" office:value=\"5\"")) +
                 Row(Cell("office:value-type=\"float\" office:value=\"44000\"") +
                     Cell("table:style-name=\"fill\" office:value-type=\"float\" office:value=\"1\"") +
                     Cell("office:value-type=\"float\" office:value=\"5\"")) +
                 "</table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  for (uint32_t col = 0; col < 3; ++col) {
    SCOPED_TRACE(col);
    ASSERT_NE(s->FindCell(0, col), nullptr);
    EXPECT_EQ(s->FindCell(0, col)->FormatIndex, s->FindCell(1, col)->FormatIndex);
  }
  // The date and fill columns must still differ, so the fallback is per column and not one shared
  // default.
  EXPECT_NE(s->FindCell(0, 0)->FormatIndex, s->FindCell(0, 1)->FormatIndex);
  EXPECT_EQ(s->ReadAsTextAt(0, 0), "2020-06-18");
}

TEST(ODSCells, HeaderRowsAndColumnsArePrintTitles) {
  TsWorkbook book;
  const std::string body = Row(Cell("office:value-type=\"float\" office:value=\"1\""));
  // Sheet A has one plain column, then two header columns. Its first body row comes before two
  // header rows, and a last body row follows them. Sheet B has no header elements.
  ReadStyled(
      book, kDataStyles, "",
      "<table:table table:name=\"A\"><table:table-column/><table:table-header-columns><table:table-column "
      "table:number-columns-repeated=\"2\"/></table:table-header-columns>" +
          body + "<table:table-header-rows>" + body + body + "</table:table-header-rows>" + body +
          "</table:table>" + Table(body, "B"));
  TsWorksheet* a = book.GetWorksheetByName("A");
  ASSERT_TRUE(a->PageLayout->HasRepeatedRows());
  // The header rows follow one body row, so they are rows 1 and 2.
  EXPECT_EQ(a->PageLayout->RepeatedRows[0], 1u);
  EXPECT_EQ(a->PageLayout->RepeatedRows[1], 2u);
  ASSERT_TRUE(a->PageLayout->HasRepeatedCols());
  // The header columns follow one plain column, so they are columns 1 and 2.
  EXPECT_EQ(a->PageLayout->RepeatedCols[0], 1u);
  EXPECT_EQ(a->PageLayout->RepeatedCols[1], 2u);
  // The body row after the header block is row 3.
  EXPECT_DOUBLE_EQ(a->FindCell(3, 0)->NumberValue, 1);
  // Print titles belong to their own sheet and do not carry over to B.
  EXPECT_FALSE(book.GetWorksheetByName("B")->PageLayout->HasRepeatedRows());
}

TEST(ODSCells, TablesOfOneNameAndPackagesWithoutStyles) {
  TsWorkbook book;
  // Two tables share the name "Data". The second has an empty cell before its value.
  ReadContent(book,
              Table(Row(Cell("office:value-type=\"float\" office:value=\"1\"")), "Data") +
                  Table(Row(Cell("") + Cell("office:value-type=\"float\" office:value=\"2\"")), "Data"));
  ASSERT_EQ(book.GetWorksheetCount(), 2);
  TsWorksheet* first = book.GetWorksheetByName("Data");
  // The second table of an existing name is renamed by adding "1".
  TsWorksheet* second = book.GetWorksheetByName("Data1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Cells.Count(), 1u);
  // The empty cell at column 0 creates no cell, leaving one.
  EXPECT_EQ(second->Cells.Count(), 1u);
  EXPECT_DOUBLE_EQ(second->FindCell(0, 1)->NumberValue, 2);
  // The package has no styles.xml, so the cell gets format 0.
  EXPECT_EQ(second->FindCell(0, 1)->FormatIndex, 0); // no cell styles: the default format
}

TEST(ODSCells, HostileRepeatsAndSpansStayBounded) {
  TsWorkbook book;
  // A budget of 1000 cells for the whole workbook.
  book.SetCellBudget(1000);
  // 500 repeats fit the budget. 900 more would go past it. The row of 3 repeats 100000 times, and
  // the last cell has spans far beyond the sheet's range.
  ReadContent(book, Table(Row(Cell("office:value-type=\"float\" office:value=\"1\" "
                                   "table:number-columns-repeated=\"500\"")) +
                          Row(Cell("office:value-type=\"float\" office:value=\"2\" "
                                   "table:number-columns-repeated=\"900\"")) +
                          Row(Cell("office:value-type=\"float\" office:value=\"3\""),
                              "table:number-rows-repeated=\"100000\"") +
                          Row(Cell("office:value-type=\"float\" office:value=\"4\" "
                                   "table:number-columns-spanned=\"4000000000\" "
                                   "table:number-rows-spanned=\"99999999999999999999\""))));
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  ASSERT_NE(s->FindCell(0, 499), nullptr);
  // All 500 repeats of row 0 fit inside the budget of 1000.
  EXPECT_EQ(s->FindCell(0, 499)->NumberValue, 1);
  EXPECT_EQ(s->FindCell(1, 1), nullptr); // beyond the budget: only the cell itself
  EXPECT_EQ(s->FindCell(2, 0)->NumberValue, 3);
  // Row 2's value is kept, but its 99999 copies create no cells.
  EXPECT_EQ(s->FindCell(3, 0), nullptr);
  // The copies still move the row counter: 2 + 100000 puts the last row at 100002.
  EXPECT_EQ(s->FindCell(100002, 0)->NumberValue, 4);
  EXPECT_LE(s->Cells.Count(), 1000u + 10);
  // Cutting cells at the budget leaves at least one entry in the workbook's error log.
  EXPECT_FALSE(book.ErrorLog.empty());
}

// Sheets as wide as today's writers make them keep every column; a value repeated beyond the last
// column fills the row up to it, and the cut is logged.
TEST(ODSReader, ColumnsUpToTheFormatsLimit) {
  RegisterAllSpreadFormats();
  TsWorkbook wide;
  wide.ReadFromFile(Data("wide.ods"));
  TsWorksheet* s = wide.GetWorksheetByIndex(0);
  // The fixture's first row runs to column 1499, and the test expects every column up to it to be
  // kept.
  EXPECT_EQ(s->GetLastColIndex(), 1499u);
  for (uint32_t c : {0u, 1013u, 1014u, 1023u, 1024u, 1499u}) {
    const TCell* cell = s->FindCell(0, c);
    ASSERT_NE(cell, nullptr) << c;
    // Each cell in the fixture holds its column index plus one.
    EXPECT_EQ(cell->NumberValue, c + 1) << c;
  }

  TsWorkbook huge;
  huge.ReadFromFile(Data("repeat-huge.ods"));
  s = huge.GetWorksheetByIndex(0);
  EXPECT_EQ(s->GetLastColIndex(), 16383u);
  ASSERT_NE(s->FindCell(0, 16383), nullptr);
  EXPECT_EQ(s->FindCell(0, 16383)->NumberValue, 7);
  // The repeated value fills row 0 to its last column and makes 16384 cells in all.
  EXPECT_EQ(s->Cells.Count(), 16384u);
  ASSERT_FALSE(huge.ErrorLog.empty());
  // The cut at the column limit is logged with this exact message as the first entry.
  EXPECT_EQ(huge.ErrorLog[0], "Cells beyond the format's row or column limit were skipped.");
}

// A LibreOffice file: rows padded to the last column and the table padded with empty rows add
// nothing; a cell of two paragraphs reads with LF; a formula with a percentage result stays a
// number in its percent format (as LibreOffice shows it: "25%").
TEST(ODSReader, LibreOfficePaddingParagraphsAndPercentFormulas) {
  RegisterAllSpreadFormats();
  TsWorkbook book;
  book.ReadFromFile(Data("lo-plain.ods"));
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  EXPECT_EQ(s->GetLastRowIndex(), 2u);
  EXPECT_EQ(s->GetLastColIndex(), 2u);
  // Three rows of three cells. The padding in the file adds no cells.
  EXPECT_EQ(s->Cells.Count(), 9u);
  EXPECT_EQ(s->ReadAsTextAt(1, 1), "line1\nline2");
  const TCell* share = s->FindCell(2, 2);
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->ContentType, cctNumber);
  EXPECT_DOUBLE_EQ(share->NumberValue, 0.25);
  // The formula's percentage result stays a number, 0.25, and shows in its percent format.
  EXPECT_EQ(s->ReadAsText(share), "25%");
}

// Without a "Default" style, cells without a style have the workbook's default format, not the
// first style of the file; a text kept only in office:string-value is read (LibreOffice shows
// "1.5", "7" and "only here").
TEST(ODSStyles, CellsWithoutAStyleInAFileWithoutDefault) {
  RegisterAllSpreadFormats();
  TsWorkbook book;
  book.ReadFromFile(Data("no-default-style.ods"));
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  ASSERT_NE(s->FindCell(0, 0), nullptr);
  EXPECT_EQ(s->FindCell(0, 0)->ContentType, cctNumber);
  EXPECT_EQ(s->ReadAsTextAt(0, 0), "1.5");
  EXPECT_EQ(s->FindCell(1, 0)->ContentType, cctNumber);
  EXPECT_EQ(s->ReadAsTextAt(1, 0), "7");
  EXPECT_EQ(s->FindCell(0, 1)->ContentType, cctDateTime);
  EXPECT_EQ(s->ReadAsTextAt(1, 1), "only here");
}

// content.xml streams row by row, so it may be larger than any part read whole (a million-row
// export is over a GB); what is held whole still meets the per-part limit, and a failing file
// reports the limit it met.
TEST(ODSReader, ContentLargerThanThePartLimitStreams) {
  std::string rows;
  // 20000 rows of a number and a text cell: 40000 cells in all.
  for (int r = 0; r < 20000; ++r)
    rows += Row(Cell("office:value-type=\"float\" office:value=\"" + std::to_string(r) + "\"") +
                Cell("office:value-type=\"string\"", "<text:p>row " + std::to_string(r) + "</text:p>"));
  const std::string content = Content(Table(rows));
  // 256 KiB, which is the 262144 bytes that appears in the expected messages.
  const std::uint64_t limit = 256 * 1024;
  // Makes sure content.xml is several times the limit, so reading it whole would have to fail.
  ASSERT_GT(content.size(), 4 * limit);

  // Reads one package with the same limit set on every entry and on the whole archive.
  auto read = [&](TsWorkbook& book, const std::vector<std::pair<std::string, std::string>>& entries) {
    TsSpreadOpenDocReader reader(&book);
    reader.PackageLimits.maxEntryBytes = limit;
    reader.PackageLimits.maxArchiveBytes = limit;
    reader.AddBuiltinNumFormats();
    TMemoryStream stream(Zip(entries));
    reader.ReadFromStream(stream, "", 0);
  };
  {
    TsWorkbook book;
    // The settings entry is small and read whole within the limit, next to the large streamed
    // content.
    read(book, {{"content.xml", content}, {"settings.xml", "<office:document-settings/>"}});
    TsWorksheet* s = book.GetWorksheetByIndex(0);
    ASSERT_NE(s, nullptr);
    // Every row must arrive: 20000 rows × 2 cells.
    EXPECT_EQ(s->Cells.Count(), 40000u);
    EXPECT_EQ(s->FindCell(19999, 0)->NumberValue, 19999);
    EXPECT_EQ(s->FindCell(19999, 1)->TextValue(), "row 19999");
  }
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string error;
  } cases[] = {
      {"styles read whole",
       {{"styles.xml", "<office:document-styles>" + std::string(limit, ' ') + "</office:document-styles>"},
        {"content.xml", Content(Table(Row(Cell(""))))}},
       "Zip entry \"styles.xml\" inflates to more than 262144 bytes"},
      {"one row larger than a part",
       {{"content.xml", Content(Table(Row(Cell("office:value-type=\"string\"",
                                               "<text:p>" + std::string(limit, 'x') + "</text:p>"))))}},
       "one item holds more than 262144 bytes"},
  };
  for (const Case& c : cases) {
    TsWorkbook book;
    try {
      read(book, c.entries);
      ADD_FAILURE() << c.what << " was read";
    } catch (const std::exception& e) {
      // Only part of the message must match, so extra text around the limit's wording is allowed.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

namespace {

// Everything a read leaves in the workbook that an import or a preview shows.
std::string WorkbookText(TsWorkbook& book) {
  std::ostringstream out;
  for (int i = 0; i < book.GetWorksheetCount(); ++i) {
    TsWorksheet* s = book.GetWorksheetByIndex(i);
    out << "sheet " << s->Name << " options " << s->Options << "\n";
    uint32_t lastRow = 0, lastCol = 0;
    for (TCell* c : s->Cells.GetEnumerator()) {
      lastRow = std::max(lastRow, c->Row);
      lastCol = std::max(lastCol, c->Col);
      out << c->Row << "," << c->Col << " type " << c->ContentType << " format " << c->FormatIndex
          << " flags " << c->Flags << " [" << s->ReadAsText(c) << "] comment [" << s->ReadComment(c)
          << "] link [" << s->ReadHyperlink(c).Target << "]";
      uint32_t r1, c1, r2, c2;
      if (s->FindMergedRange(c, r1, c1, r2, c2))
        out << " merged " << r1 << "," << c1 << ":" << r2 << "," << c2;
      out << "\n";
    }
    // Heights and widths are listed up to one past the last used row or column, capped at 200, so
    // sheets of a million rows still give a short text.
    for (uint32_t r = 0; r <= std::min<uint32_t>(lastRow + 1, 200); ++r)
      out << "row " << r << " height " << s->GetRowHeight(r, suPoints) << "\n";
    for (uint32_t c = 0; c <= std::min<uint32_t>(lastCol + 1, 200); ++c)
      out << "col " << c << " width " << s->GetColWidth(c, suPoints) << "\n";
  }
  out << "formats " << book.GetNumCellFormats() << " fonts " << book.GetFontCount() << "\n";
  for (const std::string& e : book.ErrorLog)
    out << "log " << e << "\n";
  return out.str();
}

// Reads a package with the quick scan on or off and the given cell budget, then returns the
// workbook's text. A failed read returns "error" followed by the message, so failures can be
// compared too.
std::string ReadBothWays(const std::string& package, bool quick, uint64_t budget) {
  TsWorkbook book;
  book.SetCellBudget(budget);
  TsSpreadOpenDocReader reader(&book);
  reader.QuickScan = quick;
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(package);
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const std::exception& e) {
    return std::string("error ") + e.what();
  }
  return WorkbookText(book);
}

// Reads a whole file as bytes, for packages passed to ReadBothWays.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

} // namespace

// The quick scan of the tables and the parser alone give the same workbook, also where the scan
// gives up part way (a comment inside a table, a damaged table) and the read starts again.
TEST(ODSReader, QuickScanGivesWhatTheParserGives) {
  std::vector<std::pair<std::string, std::string>> packages;
  // Every fixture file is included, plus three generated tables below.
  for (const char* file :
       {"basic.ods", "basic-gnumeric.ods", "layout.ods", "lo-plain.ods", "no-default-style.ods",
        "repeat-huge.ods", "styled.ods", "styled-gnumeric.ods", "views-gnumeric.ods", "wide.ods"})
    packages.push_back({file, FileBytes(Data(file))});
  // Rows with repeated cells and escaped text. They are placed on either side of a middle part
  // that is empty, an XML comment, or a row closed with the wrong end tag.
  const std::string rows =
      "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"7\" "
      "table:number-columns-repeated=\"3\">"
      "<text:p>7</text:p></table:table-cell></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"4\"><table:table-cell office:value-type=\"string\">"
      "<text:p>a &amp; b</text:p></table:table-cell></table:table-row>";
  for (const auto& [name, middle] : std::vector<std::pair<std::string, std::string>>{
           {"comment inside a table", "<!-- note -->"},
           {"damaged table", "<table:table-row></table:table-cell>"},
           {"plain", ""}})
    packages.push_back({name, Zip({{"content.xml", Content("<table:table table:name=\"T\">" + rows + middle +
                                                           rows + "</table:table>")}})});
  for (const auto& [name, package] : packages)
    for (uint64_t budget : {TsWorkbook::DefaultCellBudget, uint64_t(5)}) {
      const std::string quick = ReadBothWays(package, true, budget);
      EXPECT_EQ(quick, ReadBothWays(package, false, budget)) << name << ", budget " << budget;
      // The damaged table must fail in both modes with the same error. Every other package must
      // read at least one sheet.
      EXPECT_NE(quick.find(name == "damaged table" ? "error" : "sheet "), std::string::npos) << name << quick;
    }
}

// Date cells of one style share the work of their format: each still gets the format and text it
// gets when it is the only cell of the file, whatever kinds of value its neighbours hold.
TEST(ODSCells, DatesOfOneStyleEachGetTheirOwnFormat) {
  const std::string autoStyles =
      "<number:date-style style:name=\"N1\"><number:day/><number:text>.</number:text><number:month/>"
      "</number:date-style><style:style style:name=\"D\" style:family=\"table-cell\" "
      "style:data-style-name=\"N1\"/><style:style style:name=\"G\" style:family=\"table-cell\"/>";
  // Dates with and without a time of day, one time on the zero day, and a time of one second. They
  // appear twice, so repeated values of one style are included.
  const std::vector<std::string> values = {"2020-03-01", "1899-12-30T06:30:00", "2020-03-01T12:00:00",
                                           "2021-07-04", "1899-12-30T00:00:01"};
  // style is either empty or a complete style-name attribute with a trailing space, so it can be
  // put straight in front of the value type.
  auto cell = [](const std::string& style, const std::string& value) {
    return Cell(style + "office:value-type=\"date\" office:date-value=\"" + value + "\"");
  };
  // Describes a cell by its text, its format string and its format code. A missing cell gives
  // "none".
  auto shown = [](TsWorkbook& book, uint32_t row, uint32_t col) {
    TsWorksheet* s = book.GetWorksheetByIndex(0);
    const TCell* c = s->FindCell(row, col);
    if (!c) return std::string("none");
    const TsCellFormat* f = book.GetPointerToCellFormat(c->FormatIndex);
    return s->ReadAsText(c) + " | " + f->NumberFormatStr + " | " + std::to_string(f->NumberFormat);
  };
  std::string rows;
  // Each round writes one row per value, with cells in three columns: no style, the plain style G,
  // and the date style D.
  for (int round = 0; round < 2; ++round)
    for (const std::string& v : values)
      rows += Row(cell("", v) + cell("table:style-name=\"G\" ", v) + cell("table:style-name=\"D\" ", v));
  TsWorkbook all;
  ReadStyled(all, "", autoStyles, Table(rows));
  for (size_t i = 0; i < 2 * values.size(); ++i)
    for (uint32_t col = 0; col < 3; ++col) {
      // Rebuilds the style attribute that column col was given in the shared file.
      const std::string style = col == 0   ? ""
                                : col == 1 ? "table:style-name=\"G\" "
                                           : "table:style-name=\"D\" ";
      TsWorkbook alone;
      ReadStyled(alone, "", autoStyles, Table(Row(cell(style, values[i % values.size()]))));
      // Row i in the shared file must show what a file holding only the same value and style
      // shows, whatever the cells above it held.
      EXPECT_EQ(shown(all, uint32_t(i), col), shown(alone, 0, 0))
          << values[i % values.size()] << " col " << col;
    }
}
