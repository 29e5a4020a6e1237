// HTML tables: exports of LibreOffice and Gnumeric (tools/make-html-fixtures.sh), typed cells,
// spans and their limits, fonts and runs of inline markup, links, encodings, and pages
// without tables.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/StringList.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/HTMLReader.h"
#include "spreadsheet/readers/SpreadFormats.h"

namespace {

// Reads the whole page into wb through a memory stream; an exception from the reader reaches the
// caller, which the colspan check in PlacesSpannedCellsAndClampsSpans relies on.
void Read(TsWorkbook& wb, const std::string& html) {
  TsHTMLReader reader(&wb);
  TMemoryStream stream(html);
  reader.ReadFromStream(stream, "", 0);
}

// Renders the merged range that holds the cell at (row, col) as "r1,c1:r2,c2", or "-" when
// FindMergedRange finds none; a colspan of 2 starting at row 2, column 0 gives "2,0:2,1".
std::string Merge(TsWorksheet* ws, uint32_t row, uint32_t col) {
  uint32_t r1, c1, r2, c2;
  if (!ws->FindMergedRange(ws->FindCell(row, col), r1, c1, r2, c2)) return "-";
  return std::to_string(r1) + "," + std::to_string(c1) + ":" + std::to_string(r2) + "," + std::to_string(c2);
}

TEST(HTMLReader, ReadsTheExportsOfOtherSpreadsheetPrograms) {
  // ReadFromFile goes through the registered formats, so they are registered before either fixture
  // is read.
  RegisterAllSpreadFormats();
  for (const char* name : {"libreoffice.html", "gnumeric.html"}) {
    SCOPED_TRACE(name);
    TsWorkbook wb;
    wb.ReadFromFile(std::string(TABULON_TEST_DATA_DIR) + "/html/" + name);
    // Each table of the page becomes its own worksheet, numbered from 1 in document order.
    ASSERT_EQ(wb.GetWorksheetCount(), 2);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name, "Table #1");
    EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name, "Table #2");
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    EXPECT_EQ(ws->ReadAsTextAt(0, 0), "Item");
    EXPECT_EQ(ws->ReadAsTextAt(0, 2), "Note");
    // numbers as LibreOffice's sdval attributes give them
    const struct {
      uint32_t row, col;
      double value;
    } numbers[] = {{1, 1, 1234.5}, {2, 2, 42}, {3, 0, 7}};
    for (const auto& n : numbers) {
      TCell* cell = ws->FindCell(n.row, n.col);
      ASSERT_NE(cell, nullptr) << n.row << "," << n.col;
      EXPECT_EQ(cell->ContentType, cctNumber);
      EXPECT_DOUBLE_EQ(cell->NumberValue, n.value);
    }
    // Gnumeric writes the minus sign as U+2212, which is text, not a number
    TCell* negative = ws->FindCell(1, 2);
    // The same cell (1,2) is checked per file: the LibreOffice export carries -0.25 as a number,
    // while the Gnumeric one keeps it as text.
    if (std::string(name) == "libreoffice.html") {
      EXPECT_DOUBLE_EQ(negative->NumberValue, -0.25);
    } else {
      EXPECT_EQ(negative->ContentType, cctText);
    }
    EXPECT_EQ(ws->ReadAsTextAt(2, 0), "Merged across");
    // A colspan merges along row 2, and a rowspan merges down column 2 from row 2 to row 3.
    EXPECT_EQ(Merge(ws, 2, 0), "2,0:2,1");
    EXPECT_EQ(Merge(ws, 2, 2), "2,2:3,2");
    EXPECT_EQ(ws->ReadAsTextAt(3, 1), "x");
    // The second table's first cell is read as a number as well.
    EXPECT_DOUBLE_EQ(wb.GetWorksheetByIndex(1)->FindCell(0, 0)->NumberValue, 3.75);
  }
}

TEST(HTMLReader, TypesCellTexts) {
  TsWorkbook wb;
  // Typing depends on the workbook's format settings, so the currency string and the date format
  // are set before the read.
  wb.FormatSettings.CurrencyString = "$";
  wb.FormatSettings.ShortDateFormat = "m/d/yyyy";
  wb.FormatSettings.DateSeparator = '/';
  Read(wb, "<table><tr><td>1.5</td><td>$3.00</td><td>TRUE</td><td>3/4/2021</td><td>abc</td></tr></table>");
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  // Expected content type of each cell in column order: plain number, currency, boolean, date and
  // text.
  const TCellContentType kinds[] = {cctNumber, cctNumber, cctBool, cctDateTime, cctText};
  for (uint32_t c = 0; c < 5; ++c)
    EXPECT_EQ(ws->FindCell(0, c)->ContentType, kinds[c]) << c;
  EXPECT_DOUBLE_EQ(ws->FindCell(0, 0)->NumberValue, 1.5);
  EXPECT_DOUBLE_EQ(ws->FindCell(0, 1)->NumberValue, 3.0);
  // The currency cell keeps its "$" when read back as text, while its value is the plain number 3.
  EXPECT_EQ(ws->ReadAsTextAt(0, 1), "$3.00");
  // Under the m/d/yyyy short date format, 3/4/2021 is read with 3 as the month.
  EXPECT_DOUBLE_EQ(ws->FindCell(0, 3)->DateTimeValue, 44259); // 2021-03-04
}

TEST(HTMLReader, PlacesSpannedCellsAndClampsSpans) {
  TsWorkbook wb;
  // The page holds an empty spanned cell, a span followed by more cells, a rowspan reaching into
  // the next row, and spans far beyond any sheet.
  Read(wb, "<table><td>before any row</td>"
           "<tr><td colspan=2></td><td>a</td></tr>"
           "<tr><td colspan=2>b</td><td>c</td><td>d</td></tr>"
           "<tr><td rowspan=2>e</td><td>f</td></tr><tr><td>g</td></tr>"
           "<tr><td colspan=100000 rowspan=999999>h</td></tr></table>");
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  // The cell outside any row lands in row 0, so the first tr fills row 1.
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), "before any row");
  EXPECT_EQ(ws->ReadAsTextAt(1, 1), "a"); // the empty spanned cell merged nothing
  EXPECT_EQ(Merge(ws, 1, 1), "-");
  // The colspan=2 "b" merges columns 0 and 1 of row 2, so "c" and "d" follow at columns 2 and 3.
  EXPECT_EQ(Merge(ws, 2, 0), "2,0:2,1");
  EXPECT_EQ(ws->ReadAsTextAt(2, 2), "c");
  EXPECT_EQ(ws->ReadAsTextAt(2, 3), "d");
  EXPECT_EQ(ws->ReadAsTextAt(4, 1), "g"); // jumps past the range of e
  // The colspan of 100000 and rowspan of 999999 from (5,0) are clamped, so the merge ends at
  // column 999 and row 65538.
  EXPECT_EQ(Merge(ws, 5, 0), "5,0:65538,999");

  TsWorkbook bad;
  // A colspan that is not an integer aborts the read with an Exception naming the value; reaching
  // ADD_FAILURE means no exception came.
  try {
    Read(bad, "<table><tr><td colspan=x>1</td></tr></table>");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "\"x\" is an invalid integer");
  }
}

TEST(HTMLReader, KeepsFontsRunsAndLinks) {
  TsWorkbook wb;
  // The row holds a th, a fully bold cell, a bold run after plain text, a link and a line break;
  // the text after the closing table tag must not become a cell.
  Read(wb, "<table><tr><th>Head</th><td><b>bold</b></td><td>A<b>B</b></td>"
           "<td>see <a href=\"http://example.com/x\">here</a></td><td>l1<br>l2</td></tr>"
           "</table>outside");
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  TCell* th = ws->FindCell(0, 0);
  // A th cell comes out bold and centred horizontally.
  EXPECT_TRUE(ws->ReadCellFont(th)->Style & fssBold);
  EXPECT_EQ(ws->ReadCellFormat(th).HorAlignment, haCenter);
  TCell* bold = ws->FindCell(0, 1);
  EXPECT_TRUE(ws->ReadCellFont(bold)->Style & fssBold);
  // Markup that covers the whole text sets the cell font itself, so no rich-text runs are left.
  EXPECT_TRUE(bold->RichTextParams().empty());
  TCell* two = ws->FindCell(0, 2);
  EXPECT_EQ(two->TextValue(), "AB");
  // A in the cell font, B in a bold run
  ASSERT_EQ(two->RichTextParams().size(), 1u);
  // FirstIndex counts characters from 1: in "AB" the bold run starts at B, index 2.
  EXPECT_EQ(two->RichTextParams()[0].FirstIndex, 2);
  EXPECT_TRUE(wb.GetFont(two->RichTextParams()[0].FontIndex)->Style & fssBold);
  EXPECT_FALSE(ws->ReadCellFont(two)->Style & fssBold);
  TCell* link = ws->FindCell(0, 3);
  EXPECT_EQ(link->TextValue(), "see here");
  // The anchor's href becomes the cell's hyperlink, while its text joins the surrounding cell
  // text.
  ASSERT_NE(ws->FindHyperlink(link), nullptr);
  EXPECT_EQ(ws->FindHyperlink(link)->Target, "http://example.com/x");
  // A br inside a cell becomes a newline in the text.
  EXPECT_EQ(ws->ReadAsTextAt(0, 4), "l1\nl2");
  // Text after the table adds no sixth cell.
  EXPECT_EQ(ws->FindCell(0, 5), nullptr);
}

TEST(HTMLReader, ConvertsFromTheDeclaredCharset) {
  // Each case pairs a page that declares a charset with the expected UTF-8 cell text and the
  // expected number of ErrorLog entries.
  const struct {
    std::string html, text;
    size_t errors;
  } cases[] = {
      {"<meta charset=windows-1250><table><td>\x8A\x9A</td></table>", "\xC5\xA0\xC5\xA1", 0},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=KOI8-R\"><table><td>\xC1</td></table>",
       "\xD0\xB0", 0},
      {"<meta charset=\"no-such\"><table><td>\xC3\xA4</td></table>", "\xC3\xA4", 0},
      {"<meta charset=latin1><table><td>\x81z</td></table>", "\xEF\xBF\xBDz", 1},
  };
  // The cases cover a meta charset, an http-equiv content type, an unknown charset under which the
  // bytes are kept as they stand without error, and a latin1 page whose conversion replaces one
  // byte and logs one error.
  for (const auto& c : cases) {
    // Each case reads into a fresh workbook, so the ErrorLog counts stay apart.
    TsWorkbook wb;
    Read(wb, c.html);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsTextAt(0, 0), c.text) << c.html;
    EXPECT_EQ(wb.ErrorLog.size(), c.errors) << c.html;
  }
  // HTMLCharsetToEncoding maps an HTML charset name to an encoding name and returns an empty
  // string for a name its table lacks.
  EXPECT_EQ(HTMLCharsetToEncoding("x-mac-roman"), "macintosh");
  EXPECT_EQ(HTMLCharsetToEncoding("utf-16"), "ucs2le");
  EXPECT_EQ(HTMLCharsetToEncoding("UTF-8"), ""); // the table holds lower-case names only
}

// What the exported pages show, as LibreOffice's own sheet (tools/make-text-fixtures.sh) has it.
TEST(HTMLReader, TheTextOfAnExportedPageIsTheTextThatArrives) {
  RegisterAllSpreadFormats();
  // One vector of strings per sheet row, in column order; an empty string marks a position with no
  // cell.
  const std::vector<std::vector<std::string>> texts = {
      {"back\\slash and <xml> & amp", "AT&amp;T", "a<b>bold</b>c"},
      {"line one\nline two", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
       "\u0158\u0160\u010c\u017d \u011b\u0161\u010d\u0159\u017e\u00fd\u00e1\u00ed\u00e9 \U0001F600"},
      {"00123", "+420123", "1e5", "0001"},
      {"1.5", "42", "-7"},
      {"link text", "value", "", "after empty"},
  };
  for (const char* name : {"libreoffice-texts.html", "gnumeric-texts.html"}) {
    SCOPED_TRACE(name);
    // The two exports differ in the minus sign, in empty cells and in how the link is escaped, so
    // the file in hand is tracked.
    bool gnumeric = std::string(name) == "gnumeric-texts.html";
    TsWorkbook wb;
    wb.ReadFromFile(std::string(TABULON_TEST_DATA_DIR) + "/html/" + name);
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    // Both fixtures must read without any ErrorLog entry.
    EXPECT_TRUE(wb.ErrorLog.empty());
    for (uint32_t r = 0; r < texts.size(); ++r)
      for (uint32_t c = 0; c < texts[r].size(); ++c) {
        std::string expected = texts[r][c];
        if (gnumeric && expected == "-7") expected = "\u22127"; // Gnumeric writes a real minus sign
        EXPECT_EQ(ws->ReadAsTextAt(r, c), expected) << r << "," << c;
        // An empty expected text must mean no cell at all, not an empty text cell.
        if (expected.empty()) {
          EXPECT_EQ(ws->FindCell(r, c), nullptr) << r << "," << c;
        }
      }
    // LibreOffice writes a line break into each empty cell (Gnumeric spans the text over it)
    if (!gnumeric) {
      // Column 3 lies past the texts of rows 0, 1 and 3, so those positions must hold no cell.
      for (uint32_t r : {0, 1, 3}) {
        EXPECT_EQ(ws->FindCell(r, 3), nullptr) << r;
      }
    }
    // Row 2 holds leading zeros, a plus sign, an exponent and leading zeros again; all stay text,
    // so no digits are lost.
    for (uint32_t c = 0; c < 4; ++c)
      EXPECT_EQ(ws->FindCell(2, c)->ContentType, cctText) << c;
    // In row 3, "42" becomes a number.
    EXPECT_EQ(ws->FindCell(3, 1)->ContentType, cctNumber);
    // The link cell of row 4 must keep its target.
    const TsHyperlink* link = ws->FindHyperlink(ws->FindCell(4, 0));
    ASSERT_NE(link, nullptr);
    // Gnumeric escapes the question mark itself
    EXPECT_EQ(link->Target, gnumeric ? "https://example.com/%3Fa=1&b=2" : "https://example.com/?a=1&b=2");
  }
}

TEST(HTMLReader, KeepsTheTextOfACell) {
  // Each case gives the td markup, the text ReadAsText should return and the expected content
  // type, where cctEmpty means that no cell was made.
  const struct {
    const char* td;
    const char* text;
    TCellContentType type;
  } cases[] = {
      {"<td>P&#345;&#x159;&#128578;</td>", "P\u0159\u0159\U0001F642", cctText},
      {"<td>a&#0;b</td>", "a\uFFFDb", cctText},
      {"<td> a <b> b </b> c </td>", "a b c", cctText},
      {"<td>x <br>\n y</td>", "x\ny", cctText},
      {"<td><br></td><td>after</td>", "", cctEmpty},
      {"<td>00123</td>", "00123", cctText},
      {"<td>1.50</td>", "1.50", cctNumber},
      {"<td>true</td>", "true", cctText},
      {"<td sdval=\"42\" sdnum=\"1033;0;@\">42</td>", "42", cctText},
      {"<td sdval=\"42\" sdnum=\"1033;\">42</td>", "42", cctNumber},
      {"<td>v<comment>note</comment></td>", "v", cctText},
  };
  // The cases cover numeric entities, decimal and hex, one of them beyond the 16-bit range; a NUL
  // entity being replaced; runs of blanks collapsed and trimmed; a cell holding only br, which
  // makes no cell; leading zeros kept as text; "1.50" as a number that reads back unchanged;
  // lower-case "true" staying text; sdval with an sdnum format of "@", which keeps text; and a
  // comment element whose text is dropped.
  for (const auto& c : cases) {
    TsWorkbook wb;
    Read(wb, std::string("<table><tr>") + c.td + "</tr></table>");
    TsWorksheet* ws = wb.GetWorksheetByIndex(0);
    TCell* cell = ws->FindCell(0, 0);
    // ReadAsText is given the cell even when it is null and must return "" for the br-only case.
    EXPECT_EQ(ws->ReadAsText(cell), c.text) << c.td;
    // FindCell returns nullptr for the br-only cell, so the type falls back to cctEmpty there.
    EXPECT_EQ(cell ? cell->ContentType : cctEmpty, c.type) << c.td;
  }
  TsWorkbook wb;
  Read(wb, "<table><tr><td> <b>B</b> plain <i>I </i></td></tr></table>");
  TCell* cell = wb.GetWorksheetByIndex(0)->FindCell(0, 0);
  // The leading blank and the blank at the end of the italic run are both trimmed.
  EXPECT_EQ(cell->TextValue(), "B plain I");
  // the bold run starts at the first character, the plain one at the blank after B
  ASSERT_GE(cell->RichTextParams().size(), 2u);
  EXPECT_EQ(cell->RichTextParams()[0].FirstIndex, 1);
  EXPECT_EQ(cell->RichTextParams()[1].FirstIndex, 2);
}

TEST(HTMLReader, APageWithoutTablesGivesADummySheet) {
  TsWorkbook wb;
  // The td outside any table does not count as a table.
  Read(wb, "<html><body><p>1</p><td>2</td></body></html>");
  ASSERT_EQ(wb.GetWorksheetCount(), 1);
  // With no table, the reader still leaves one worksheet named "Dummy" and logs one message.
  EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name, "Dummy");
  ASSERT_EQ(wb.ErrorLog.size(), 1u);
  EXPECT_EQ(wb.ErrorLog[0], "Requested table not found, or no tables in html file");
}

} // namespace
