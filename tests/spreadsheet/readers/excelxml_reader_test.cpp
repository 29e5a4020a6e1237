/*
 * Tests the Excel XML spreadsheet reader. Each test builds a small XML document as a string and
 * reads it through an in-memory stream, or reads a fixture file through the workbook's registered
 * formats. It then checks cells, formats, sheet options, page layout, protection, callbacks or the
 * error log. Dump and DumpFormats turn a whole workbook into text, so reads of equivalent
 * documents can be compared with one equality check. Layout produces one two-sheet workbook in
 * several spellings. Every case uses a fresh TsWorkbook, so no state carries between reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/format/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ExcelXMLReader.h"
#include "spreadsheet/readers/SpreadFormats.h"

namespace {

// A reader is bound to the given book, so the read fills that book. An empty file name and 0 go to
// ReadFromStream. Any exception from the reader reaches the caller, and the failure tests depend
// on that.
void ReadXml(TsWorkbook& book, const std::string& xml) {
  TsSpreadExcelXMLReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(xml);
  reader.ReadFromStream(stream, "", 0);
}

// Declares the ss prefix and puts the rows into a single worksheet named S. The extra text goes
// before the worksheet, inside Workbook, where a Styles element can be placed.
std::string Wrap(const std::string& table, const std::string& extra = "") {
  return "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" + extra +
         "<Worksheet ss:Name=\"S\"><Table>" + table + "</Table></Worksheet></Workbook>";
}

// Every occupied cell as "A1=text" lines, for comparing two reads.
std::string Dump(TsWorkbook& book) {
  // Each line reads "row,col=text" with zero-based indexes. A cell at row 2, column 3 gives a line
  // starting "2,3=". The sheet name comes first in brackets.
  std::string out;
  for (int i = 0; i < book.GetWorksheetCount(); ++i) {
    TsWorksheet* s = book.GetWorksheetByIndex(i);
    out += "[" + s->Name + "]\n";
    // Both bounds are inclusive, because GetLastRowIndex and GetLastColIndex give the index of the
    // last row or column, not a count.
    for (uint32_t r = 0; r <= s->GetLastRowIndex(); ++r)
      for (uint32_t c = 0; c <= s->GetLastColIndex(); ++c) {
        const TCell* cell = s->FindCell(r, c);
        // Cells that exist only for their formatting are skipped, so a difference in format alone
        // does not change the dump.
        if (!cell || cell->ContentType == cctEmpty) continue;
        out += std::to_string(r) + "," + std::to_string(c) + "=" + s->ReadAsText(cell);
        // The comment and hyperlink target are added to the line, so two reads that differ only in
        // these still compare unequal.
        if (s->HasComment(cell)) out += " #" + s->ReadComment(cell);
        if (s->HasHyperlink(cell)) out += " ->" + s->ReadHyperlink(cell).Target;
        out += "\n";
      }
  }
  return out;
}

// TABULON_TEST_DATA_DIR must be defined when the tests are built. The fixtures sit in its excelxml
// subfolder.
std::string Fixture(const char* name) {
  return std::string(TABULON_TEST_DATA_DIR) + "/excelxml/" + name;
}

} // namespace

TEST(ExcelXMLReader, PrefixedAndUnprefixedFilesGiveTheSameCells) {
  // ReadFromFile picks the reader from the registered formats, so these must be registered before
  // any file read.
  RegisterAllSpreadFormats();
  TsWorkbook plain, prefixed;
  plain.ReadFromFile(Fixture("unprefixed.xml"));
  prefixed.ReadFromFile(Fixture("prefixed.xml"));
  ASSERT_EQ(plain.GetWorksheetCount(), 2);
  // The fixtures differ in whether element names carry the prefix, so equal dumps show that the
  // prefix makes no difference to the cells read.
  EXPECT_EQ(Dump(plain), Dump(prefixed));

  TsWorksheet* s = plain.GetWorksheetByIndex(0);
  // The double space survives, so whitespace inside the text is kept as written.
  EXPECT_EQ(s->FindCell(0, 0)->TextValue(), "a  b");
  EXPECT_TRUE(plain.GetFont(plain.GetPointerToCellFormat(s->FindCell(0, 0)->FormatIndex)->FontIndex)->Style &
              fssBold);
  // ss:Index is one-based, so Index 3 puts the cell in zero-based column 2.
  EXPECT_DOUBLE_EQ(s->FindCell(0, 2)->NumberValue, 1.5); // ss:Index 3
  // A cell without an index follows the indexed one, landing in column 3.
  EXPECT_EQ(s->FindCell(0, 3)->ContentType, cctBool);    // the cell after an indexed one
  // The cell after a three-column merge lands after the range.
  EXPECT_TRUE(s->IsMergeBase(s->FindCell(2, 0)));
  // The merge at row 2 covers columns 0 to 2, so the next cell is placed at column 3 rather than
  // column 1.
  EXPECT_DOUBLE_EQ(s->FindCell(2, 3)->NumberValue, -2000);
  EXPECT_EQ(s->ReadComment(s->FindCell(2, 3)), "note here");
  const TCell* date = s->FindCell(3, 0);
  ASSERT_EQ(date->ContentType, cctDateTime);
  EXPECT_NEAR(date->DateTimeValue, EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0), 1e-9);
  EXPECT_EQ(s->ReadHyperlink(s->FindCell(3, 1)).Target, "https://example.com/");
  EXPECT_EQ(s->FindCell(3, 2)->ContentType, cctError);
  // The active sheet is read from the file: the second sheet in both spellings, not the default
  // first one.
  EXPECT_EQ(plain.GetActiveWorksheet(), plain.GetWorksheetByIndex(1));
  EXPECT_EQ(prefixed.GetActiveWorksheet(), prefixed.GetWorksheetByIndex(1));
}

TEST(ExcelXMLReader, DataTypesAndTheirFailures) {
  struct Case {
    const char* type;
    const char* text;
    TCellContentType expected; // cctEmpty: nothing written
  };
  // An entry of cctEmpty means the cell exists but its value was refused. Here a Boolean is
  // accepted only as "0" and not as "true", an Error only when it is a known error code, and an
  // unknown type writes nothing.
  const Case cases[] = {{"Boolean", "true", cctEmpty}, {"Boolean", "0", cctBool},
                        {"Error", "#N/A", cctError},   {"Error", "oops", cctEmpty},
                        {"Number", "1e3", cctNumber},  {"Unknown", "1", cctEmpty}};
  for (const Case& c : cases) {
    TsWorkbook book;
    ReadXml(book, Wrap(std::string("<Row><Cell><Data ss:Type=\"") + c.type + "\">" + c.text +
                       "</Data></Cell></Row>"));
    const TCell* cell = book.GetWorksheetByIndex(0)->FindCell(0, 0);
    // The cell must exist even when its value was refused, because the Cell element itself was
    // read.
    ASSERT_NE(cell, nullptr) << c.type << " " << c.text;
    EXPECT_EQ(cell->ContentType, c.expected) << c.type << " " << c.text;
  }
  // Each document below must make the whole read throw. The decimal comma is never taken from the
  // locale, and a row or cell index must be a whole number.
  const char* failing[] = {
      "<Row><Cell><Data ss:Type=\"Number\">1,5</Data></Cell></Row>",              // never the user's locale
      "<Row ss:Index=\"x\"><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>", // index must be an integer
      "<Row><Cell ss:Index=\"2.5\"/></Row>",
  };
  for (const char* f : failing) {
    TsWorkbook book;
    EXPECT_THROW(ReadXml(book, Wrap(f)), Exception) << f;
  }
  TsWorkbook dup;
  // The two sheet names differ only in case, and that is enough to count them as duplicates.
  EXPECT_THROW(ReadXml(dup, "<Workbook><Worksheet ss:Name=\"A\"/><Worksheet ss:Name=\"a\"/></Workbook>"),
               Exception);
}

// A number that is not finite, spelled as spreadsheet programs spell it, is that number: the
// cell shows its spelling, and the import fails the row of a number column that would take it
// instead of refusing the whole file.
TEST(ExcelXMLReader, NumbersThatAreNotFiniteAreReadAsSuch) {
  TsWorkbook book;
  ReadXml(book, Wrap("<Row><Cell><Data ss:Type=\"Number\">INF</Data></Cell>"
                     "<Cell><Data ss:Type=\"Number\">-INF</Data></Cell>"
                     "<Cell><Data ss:Type=\"Number\">NaN</Data></Cell></Row>"));
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  const char* shown[] = {"INF", "-INF", "NaN"};
  for (uint32_t c = 0; c < 3; ++c) {
    const TCell* cell = s->FindCell(0, c);
    ASSERT_NE(cell, nullptr) << c;
    EXPECT_EQ(cell->ContentType, cctNumber) << c;
    EXPECT_FALSE(std::isfinite(cell->NumberValue)) << c;
    // The displayed text is the spelling from the file, not a formatted value.
    EXPECT_EQ(s->ReadAsText(cell), shown[c]);
  }
  // The signs tell INF from -INF. NaN is only checked for being non-finite.
  EXPECT_GT(s->FindCell(0, 0)->NumberValue, 0);
  EXPECT_LT(s->FindCell(0, 1)->NumberValue, 0);
}

TEST(ExcelXMLReader, HostilePositionsAndSpansStayBounded) {
  TsWorkbook book;
  // Positions and merge spans of 2147483647 lie far beyond the sheet limits. The reader must clip
  // or reject them instead of creating cells or merges of that size.
  ReadXml(book, Wrap("<Row ss:Index=\"2147483647\"><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>"
                     "<Row><Cell ss:Index=\"2147483647\"/><Cell/></Row>"
                     "<Row ss:Index=\"2\"><Cell ss:MergeAcross=\"2147483647\" ss:MergeDown=\"2147483647\"/>"
                     "<Cell ss:MergeAcross=\"2147483647\"/><Cell/></Row>"));
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  // 1048576 rows and 16384 columns are the sheet limits. Every index must stay below them.
  EXPECT_LT(s->GetLastRowIndex(), 1048576u);
  EXPECT_LT(s->GetLastColIndex(), 16384u);
  EXPECT_LE(s->Cells.Count(), TsWorkbook::DefaultCellBudget);
  // Out-of-range input is recorded in ErrorLog instead of ending the read with an exception.
  EXPECT_FALSE(book.ErrorLog.empty());
}

TEST(ExcelXMLReader, StylesOptionsAndNames) {
  TsWorkbook book;
  ReadXml(book,
          "<Workbook><Styles>"
          "<Style ss:ID=\"child\" ss:Parent=\"base\"><Font ss:Italic=\"1\"/></Style>"
          "<Style ss:ID=\"base\"><Alignment ss:Horizontal=\"Center\" ss:WrapText=\"1\"/>"
          "<Borders><Border ss:Position=\"Top\" ss:LineStyle=\"Dash\" ss:Weight=\"2\"/><Border/></Borders>"
          "<Interior ss:Color=\"#FF0000\" ss:Pattern=\"Solid\"/><NumberFormat ss:Format=\"[h]:mm\"/></Style>"
          "</Styles><Worksheet ss:Name=\"S\"><Table>"
          "<Row><Cell ss:StyleID=\"base\"><Data ss:Type=\"DateTime\">1900-03-01T00:00:00.000</Data></Cell>"
          "<Cell ss:StyleID=\"child\"/><Cell ss:StyleID=\"child\"><Data "
          "ss:Type=\"DateTime\">1900-03-01T00:00:00.000</Data></Cell>"
          "</Row></Table>"
          "<WorksheetOptions><FreezePanes/><TopRowBottomPane>1</TopRowBottomPane><Zoom>150</Zoom>"
          "<PageSetup><Layout x:Orientation=\"Landscape\"/><PageMargins x:Left=\"1\"/></PageSetup>"
          "<DoNotDisplayGridlines/></WorksheetOptions>"
          "<Names><NamedRange ss:Name=\"Print_Area\" ss:RefersTo=\"=S!R1C1:R2C3\"/>"
          "<NamedRange ss:Name=\"Print_Titles\" ss:RefersTo=\"=S!R1:R2\"/></Names>"
          "</Worksheet></Workbook>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  const TsCellFormat* base = book.GetPointerToCellFormat(s->FindCell(0, 0)->FormatIndex);
  EXPECT_EQ(base->HorAlignment, haCenter);
  EXPECT_TRUE(base->Uses(uffWordWrap));
  // A Dash border of weight 2 becomes the medium dashed line style.
  EXPECT_EQ(base->BorderStyles[cbNorth].LineStyle, lsMediumDash);
  EXPECT_EQ(base->Border, Bit(cbNorth)); // a border without a side is passed over
  EXPECT_EQ(base->Background.Style, fsSolidFill);
  // The color #FF0000 is stored as 0x0000FF, so red ends up in the lowest byte.
  EXPECT_EQ(base->Background.FgColor, 0x0000FFu);
  // Text dates are calendar dates: 1 March 1900 stays 1 March, whatever the cell's format.
  EXPECT_NEAR(s->FindCell(0, 0)->DateTimeValue, EncodeDate(1900, 3, 1), 1e-9);
  // The cell styled "child" holds the same date as the "base" cell, so the date value does not
  // depend on which style the cell uses.
  EXPECT_NEAR(s->FindCell(0, 2)->DateTimeValue, EncodeDate(1900, 3, 1), 1e-9);
  // The parent was defined later, so the child starts from an empty record.
  EXPECT_FALSE(book.GetPointerToCellFormat(s->FindCell(0, 1)->FormatIndex)->Uses(uffHorAlign));
  EXPECT_TRUE(s->Options & soHasFrozenPanes);
  // TopRowBottomPane of 1 with FreezePanes gives a frozen pane one row high.
  EXPECT_EQ(s->TopPaneHeight, 1u);
  // Zoom is a percentage, so 150 becomes a factor of 1.5.
  EXPECT_DOUBLE_EQ(s->ZoomFactor, 1.5);
  EXPECT_FALSE(s->Options & soShowGridLines);
  EXPECT_EQ(s->PageLayout->Orientation, spoLandscape);
  // Margins are given in inches and stored in millimetres: 1 inch gives 25.4.
  EXPECT_NEAR(s->PageLayout->LeftMargin, 25.4, 1e-9);
  ASSERT_EQ(s->PageLayout->NumPrintRanges(), 1);
  // R1C1:R2C3 is one-based, so the range ends at zero-based column 2.
  EXPECT_EQ(s->PageLayout->GetPrintRange(0).Col2, 2u);
  // Print_Titles R1:R2 repeats rows 0 through 1, so the second entry is 1.
  EXPECT_EQ(s->PageLayout->RepeatedRows[1], 1u);
}

// Two styles of one ID: cells, rows, columns and children all take the first of them.
TEST(ExcelXMLReader, TheFirstStyleOfAnIDIsTheOneUsed) {
  TsWorkbook book;
  ReadXml(book, "<Workbook><Styles>"
                "<Style ss:ID=\"s\"><Alignment ss:Horizontal=\"Right\"/></Style>"
                "<Style ss:ID=\"s\"><Alignment ss:Horizontal=\"Left\"/></Style>"
                "<Style ss:ID=\"c\" ss:Parent=\"s\"><Font ss:Bold=\"1\"/></Style>"
                "</Styles><Worksheet ss:Name=\"S\"><Table><Column ss:StyleID=\"s\"/>"
                "<Row ss:StyleID=\"s\"><Cell ss:StyleID=\"s\"/><Cell ss:StyleID=\"c\"/>"
                "<Cell ss:StyleID=\"none\"/></Row></Table></Worksheet></Workbook>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  EXPECT_EQ(book.GetPointerToCellFormat(s->FindCell(0, 0)->FormatIndex)->HorAlignment, haRight);
  // "c" names "s" as its parent and takes the first "s", so it is right-aligned even though it
  // comes after both definitions.
  EXPECT_EQ(book.GetPointerToCellFormat(s->FindCell(0, 1)->FormatIndex)->HorAlignment, haRight);
  EXPECT_EQ(s->FindCell(0, 2)->FormatIndex, s->GetRowFormatIndex(0)); // an unknown style: the row's
  EXPECT_EQ(s->GetRowFormatIndex(0), s->FindCell(0, 0)->FormatIndex);
  // A Column's StyleID goes through the same lookup as a cell's, so it ends up with the same
  // format index.
  EXPECT_EQ(s->GetColFormatIndex(0), s->FindCell(0, 0)->FormatIndex);
}

namespace {

// One sheet whose WorksheetOptions hold the given elements.
std::string WithOptions(const std::string& options) {
  // Declares only the x prefix, which the Layout attributes in the options use. The Table is
  // empty, so each test depends on the options alone.
  return "<Workbook xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><Worksheet ss:Name=\"S\"><Table/>"
         "<WorksheetOptions>" +
         options + "</WorksheetOptions></Worksheet></Workbook>";
}

} // namespace

TEST(ExcelXMLReader, PrintOptionsOfTheSheet) {
  struct Case {
    const char* options;
    TsPrintOptions expected;
  };
  // Each expected value holds exactly one bit or none. CenterVertical="true" sets nothing, so only
  // "1" turns centering on. An unknown CommentsLayout value also sets no bit.
  const Case cases[] = {
      {"<PageSetup><Layout x:CenterHorizontal=\"1\"/></PageSetup>", 1u << poHorCentered},
      {"<PageSetup><Layout x:CenterVertical=\"1\"/></PageSetup>", 1u << poVertCentered},
      {"<PageSetup><Layout x:CenterHorizontal=\"0\" x:CenterVertical=\"true\"/></PageSetup>", 0},
      {"<Print><Gridlines/></Print>", 1u << poPrintGridLines},
      {"<Print><RowColHeadings/></Print>", 1u << poPrintHeaders},
      {"<Print><LeftToRight/></Print>", 1u << poPrintPagesByRows},
      {"<Print><BlackAndWhite/></Print>", 1u << poMonochrome},
      {"<Print><DraftQuality/></Print>", 1u << poDraftQuality},
      {"<Print><CommentsLayout>SheetEnd</CommentsLayout></Print>", 1u << poCommentsAtEnd},
      {"<Print><CommentsLayout>InPlace</CommentsLayout></Print>", 1u << poPrintCellComments},
      {"<Print><CommentsLayout>Elsewhere</CommentsLayout></Print>", 0},
      // Grid lines on the screen are a sheet option, not a print option.
      {"<DoNotDisplayGridlines/>", 0},
  };
  for (const Case& c : cases) {
    TsWorkbook book;
    ReadXml(book, WithOptions(c.options));
    // The whole Options value is compared, so an element that set any stray flag would fail its
    // case.
    EXPECT_EQ(book.GetWorksheetByIndex(0)->PageLayout->Options, c.expected) << c.options;
  }
}

TEST(ExcelXMLReader, PaperSizesFromTheSharedTable) {
  struct Case {
    const char* index;
    double width, height; // millimetres; A4 is the default page
  };
  // Sizes are width and height in millimetres for each PaperSizeIndex. Index 0 gives a zero-sized
  // page. An index that is out of range, negative or not a whole number (91, -1, 8.5) leaves the
  // default A4 page.
  const Case cases[] = {{"9", 210, 297},      {"1", 215.9, 279.4},  {"5", 215.9, 355.6},
                        {"75", 279.4, 215.9}, {"90", 304.8, 279.4}, {"0", 0, 0},
                        {"91", 210, 297},     {"-1", 210, 297},     {"8.5", 210, 297}};
  for (const Case& c : cases) {
    TsWorkbook book;
    ReadXml(book,
            WithOptions(std::string("<Print><PaperSizeIndex>") + c.index + "</PaperSizeIndex></Print>"));
    const TsPageLayout& pl = *book.GetWorksheetByIndex(0)->PageLayout;
    EXPECT_NEAR(pl.PageWidth, c.width, 1e-9) << c.index;
    EXPECT_NEAR(pl.PageHeight, c.height, 1e-9) << c.index;
  }
}

TEST(ExcelXMLReader, ProtectionOptionsOfTheSheet) {
  struct Case {
    const char* options;
    TsWorksheetProtections expected;
  };
  // Each Allow element removes one restriction from spDefault. EnableSelection works the other way
  // and adds the selection flags it forbids: NoSelection adds both, Unlocked adds only locked
  // cells, All adds none.
  const Case cases[] = {
      {"", spDefault},
      {"<AllowFormatCells/>", spDefault & ~spFormatCells},
      {"<AllowSizeCols/>", spDefault & ~spFormatColumns},
      {"<AllowSizeRows/>", spDefault & ~spFormatRows},
      {"<AllowInsertCols/>", spDefault & ~spInsertColumns},
      {"<AllowInsertRows/>", spDefault & ~spInsertRows},
      {"<AllowInsertHyperlinks/>", spDefault & ~spInsertHyperlinks},
      {"<AllowDeleteCols/>", spDefault & ~spDeleteColumns},
      {"<AllowDeleteRows/>", spDefault & ~spDeleteRows},
      {"<AllowSort/>", spDefault & ~spSort},
      {"<AllowSort/><AllowFormatCells/>", spDefault & ~(spSort | spFormatCells)},
      {"<EnableSelection>NoSelection</EnableSelection>",
       spDefault | spSelectLockedCells | spSelectUnlockedCells},
      {"<EnableSelection>Unlocked</EnableSelection>", spDefault | spSelectLockedCells},
      {"<EnableSelection>All</EnableSelection>", spDefault},
      // Excel writes False when objects stay editable on a protected sheet.
      {"<ProtectObjects>False</ProtectObjects>", spDefault & ~spObjects},
      {"<ProtectObjects>False</ProtectObjects><ProtectObjects>True</ProtectObjects>", spDefault},
  };
  for (const Case& c : cases) {
    TsWorkbook book;
    ReadXml(book, WithOptions(c.options));
    EXPECT_EQ(book.GetWorksheetByIndex(0)->Protection, c.expected) << c.options;
  }
}

TEST(ExcelXMLReader, FullOptionsFixtureReadsWithEveryOptionAtOnce) {
  TsWorkbook book;
  // WorksheetOptions changes the default namespace. Its unprefixed option elements must still be
  // recognised, alongside the ones that carry the x prefix.
  ReadXml(book,
          "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
          "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
          "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
          "<Worksheet ss:Name=\"S\" ss:Protected=\"1\"><Table/>"
          "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"
          "<PageSetup><Layout x:Orientation=\"Landscape\" x:CenterHorizontal=\"1\" x:CenterVertical=\"1\"/>"
          "</PageSetup><FitToPage/>"
          "<Print><ValidPrinterInfo/><PaperSizeIndex>9</PaperSizeIndex><FitHeight>0</FitHeight>"
          "<Gridlines/><BlackAndWhite/><DraftQuality/><LeftToRight/><RowColHeadings/>"
          "<CommentsLayout>SheetEnd</CommentsLayout></Print>"
          "<ProtectObjects>False</ProtectObjects><ProtectScenarios>False</ProtectScenarios>"
          "<EnableSelection>Unlocked</EnableSelection><AllowSort/><AllowDeleteRows/>"
          "</WorksheetOptions></Worksheet></Workbook>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  const TsPageLayout& pl = *s->PageLayout;
  // FitToPage adds poFitPages to the centering and print flags. ValidPrinterInfo adds no flag of
  // its own.
  EXPECT_EQ(pl.Options, (1u << poHorCentered) | (1u << poVertCentered) | (1u << poFitPages) |
                            (1u << poPrintGridLines) | (1u << poMonochrome) | (1u << poDraftQuality) |
                            (1u << poPrintPagesByRows) | (1u << poPrintHeaders) | (1u << poCommentsAtEnd));
  EXPECT_EQ(pl.Orientation, spoLandscape);
  // A FitHeight of 0 in the file is expected to come out as a height of one page.
  EXPECT_EQ(pl.FitHeightToPages, 1);
  EXPECT_DOUBLE_EQ(pl.PageWidth, 210);
  EXPECT_TRUE(s->Options & soProtected);
  // ProtectScenarios False leaves the flags alone. ProtectObjects, AllowSort and AllowDeleteRows
  // each remove one flag, and selecting only unlocked cells adds the locked-cell flag.
  EXPECT_EQ(s->Protection, (spDefault & ~(spObjects | spSort | spDeleteRows)) | spSelectLockedCells);
}

namespace {

// Each occupied cell's font style and number format, for comparing the formats of two reads.
std::string DumpFormats(TsWorkbook& book) {
  // Unlike Dump, this includes cells that have no content, so a cell that holds only a format is
  // compared as well.
  std::string out;
  for (int i = 0; i < book.GetWorksheetCount(); ++i) {
    TsWorksheet* s = book.GetWorksheetByIndex(i);
    for (uint32_t r = 0; r <= s->GetLastRowIndex(); ++r)
      for (uint32_t c = 0; c <= s->GetLastColIndex(); ++c) {
        const TCell* cell = s->FindCell(r, c);
        if (!cell) continue;
        const TsCellFormat* f = book.GetPointerToCellFormat(cell->FormatIndex);
        out += s->Name + "!" + std::to_string(r) + "," + std::to_string(c) + " font" +
               std::to_string(book.GetFont(f->FontIndex)->Style) + " nf:" + f->NumberFormatStr + "\n";
      }
  }
  return out;
}

// A two-sheet workbook with its Styles element at the given place (0 before the sheets, 1
// between them, 2 after them); every element name carries the prefix.
std::string Layout(int stylesAt, const std::string& p) {
  // Only element names get the prefix p. The attributes always use ss:, so the two spellings
  // differ only in element names.
  auto el = [&](const std::string& name, const std::string& attrs, const std::string& body) {
    return "<" + p + name + attrs + ">" + body + "</" + p + name + ">";
  };
  // Style "b" is bold with the Fixed number format. Style "d" is a date format.
  std::string styles =
      el("Styles", "",
         el("Style", " ss:ID=\"b\"",
            el("Font", " ss:Bold=\"1\"", "") + el("NumberFormat", " ss:Format=\"Fixed\"", "")) +
             el("Style", " ss:ID=\"d\"", el("NumberFormat", " ss:Format=\"yyyy-mm-dd\"", "")));
  auto sheet = [&](const std::string& name, int rows) {
    std::string table = el("Column", " ss:StyleID=\"b\" ss:Width=\"40\"", "");
    // Row r holds the number r.5 in column 0 and a date in column 1. Its name string goes to
    // zero-based column 3, because ss:Index="4" is one-based.
    for (int r = 0; r < rows; ++r)
      table +=
          el("Row", "",
             el("Cell", " ss:StyleID=\"b\"", el("Data", " ss:Type=\"Number\"", std::to_string(r) + ".5")) +
                 el("Cell", " ss:StyleID=\"d\"",
                    el("Data", " ss:Type=\"DateTime\"", "2021-03-04T00:00:00.000")) +
                 el("Cell", " ss:Index=\"4\"", el("Data", " ss:Type=\"String\"", name)));
    return el("Worksheet", " ss:Name=\"" + name + "\"",
              el("Table", "", table) + el("WorksheetOptions", "", el("Zoom", "", "150")));
  };
  std::string xml = "<" + p + "Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";
  if (stylesAt == 0) xml += styles;
  xml += sheet("One", 3);
  if (stylesAt == 1) xml += styles;
  xml += sheet("Two", 2);
  if (stylesAt == 2) xml += styles;
  return xml + "</" + p + "Workbook>";
}

} // namespace

TEST(ExcelXMLReader, StylesAnywhereAndEitherNameFormGiveTheSameWorkbook) {
  TsWorkbook reference;
  ReadXml(reference, Layout(0, ""));
  ASSERT_EQ(reference.GetWorksheetCount(), 2);
  const TsWorksheet* one = reference.GetWorksheetByIndex(0);
  ASSERT_NE(one->FindCell(2, 0), nullptr);
  // Row 2 holds 2.5, and style "b" uses the Fixed format, so it shows as "2.50".
  EXPECT_EQ(one->ReadAsText(one->FindCell(2, 0)), "2.50");
  EXPECT_EQ(one->ReadAsText(one->FindCell(0, 1)), "2021-03-04");
  const std::string cells = Dump(reference), formats = DumpFormats(reference);
  // The first cell is bold (font style 1) and Fixed is read as the format 0.00.
  EXPECT_NE(formats.find("One!0,0 font1 nf:0.00"), std::string::npos) << formats;
  // Six combinations, two name forms times three places for Styles, must match the reference read
  // cell for cell and format for format. That includes the second sheet, whose styles may come
  // after it in the file.
  for (const char* prefix : {"", "ss:"})
    for (int at : {0, 1, 2}) {
      TsWorkbook book;
      ReadXml(book, Layout(at, prefix));
      EXPECT_EQ(Dump(book), cells) << prefix << " styles at " << at;
      EXPECT_EQ(DumpFormats(book), formats) << prefix << " styles at " << at;
      EXPECT_EQ(book.GetWorksheetByIndex(1)->GetColFormatIndex(0),
                reference.GetWorksheetByIndex(1)->GetColFormatIndex(0));
      EXPECT_DOUBLE_EQ(book.GetWorksheetByIndex(1)->ZoomFactor, 1.5);
    }
}

TEST(ExcelXMLReader, SheetNamesFailTheReadAfterEarlierRowsWereRead) {
  const std::string table = "<Table><Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row></Table>";
  struct Case {
    std::string xml;
    const char* message;
  };
  // Both cases fail on the second sheet, after the first sheet's rows were already read. The exact
  // message text is checked.
  const Case cases[] = {
      {"<Workbook><Worksheet ss:Name=\"A\">" + table + "</Worksheet><Worksheet ss:Name=\"a\">" + table +
           "</Worksheet></Workbook>",
       "Duplicate worksheet \"a\"."},
      {"<Workbook><Styles/><Worksheet ss:Name=\"A\">" + table + "</Worksheet><Worksheet ss:Name=\"B[1]\">" +
           table + "</Worksheet></Workbook>",
       "\"B[1]\" is not a valid worksheet name."},
  };
  for (const Case& c : cases) {
    TsWorkbook book;
    try {
      ReadXml(book, c.xml);
      ADD_FAILURE() << c.xml;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The rows of a Table are handed over one at a time; a Table where no sheet reads one still
// counts with its text for the element around it, and a document that is itself a Table
// reads like any other.
TEST(ExcelXMLReader, TablesOutsideASheetKeepTheirText) {
  TsWorkbook book;
  ReadXml(book, WithOptions("<Zoom>1<Table><Row>2</Row><!-- c --><Row><Cell>5</Cell></Row></Table>0</Zoom>"));
  // The Zoom text joins "1", the rows' "2" and "5", and the trailing "0", skipping the comment,
  // into "1250". A percentage of 1250 gives a factor of 12.5.
  EXPECT_DOUBLE_EQ(book.GetWorksheetByIndex(0)->ZoomFactor, 12.5);

  TsWorkbook table;
  // The root element is a Table, not a Workbook, and the sheet inside it is still read.
  ReadXml(table, "<Table><Worksheet ss:Name=\"T\"><Table><Row><Cell><Data ss:Type=\"String\">x</Data></Cell>"
                 "</Row></Table></Worksheet></Table>");
  ASSERT_EQ(table.GetWorksheetCount(), 1);
  EXPECT_EQ(table.GetWorksheetByIndex(0)->ReadAsTextAt(0, 0), "x");
}

// Rows reach the workbook while the file is still being parsed, in either name form: the
// first sheet's cells arrive before the second sheet exists.
TEST(ExcelXMLReader, RowsAreReadWhileTheFileIsParsed) {
  for (const char* prefix : {"", "ss:"}) {
    TsWorkbook book;
    // In virtual mode each cell is handed to OnReadCellData as it is read.
    book.Options |= boVirtualMode;
    std::string seen;
    // Each call records how many sheets exist at that moment together with the row and column.
    // Sheet One gives three rows and sheet Two gives two, each with columns 0, 1 and 3.
    book.OnReadCellData = [&](TsWorkbook* b, uint32_t row, uint32_t col, const TCell*) {
      seen += std::to_string(b->GetWorksheetCount()) + ":" + std::to_string(row) + "," + std::to_string(col) +
              " ";
    };
    ReadXml(book, Layout(0, prefix));
    EXPECT_EQ(seen,
              "1:0,0 1:0,1 1:0,3 1:1,0 1:1,1 1:1,3 1:2,0 1:2,1 1:2,3 2:0,0 2:0,1 2:0,3 2:1,0 2:1,1 2:1,3 ")
        << prefix;
  }
}

// Positions up to Excel's limits of the format (LibreOffice reads the same cells from the file).
TEST(ExcelXMLReader, PositionsUpToExcelsLimits) {
  RegisterAllSpreadFormats();
  TsWorkbook book;
  book.ReadFromFile(Fixture("far.xml"));
  TsWorksheet* rows = book.GetWorksheetByName("Rows");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->ReadAsTextAt(0, 0), "first");
  // Row 69999 and column 299 reach far into the sheet. Row 1048575 and column 16383 are the last
  // ones allowed.
  EXPECT_EQ(rows->ReadAsTextAt(69999, 299), "42");
  EXPECT_EQ(rows->ReadAsTextAt(1048575, 0), "7");
  TsWorksheet* cols = book.GetWorksheetByName("Cols");
  ASSERT_NE(cols, nullptr);
  EXPECT_EQ(cols->ReadAsTextAt(0, 16383), "last column");
  // Positions within the limits must read without any entry in ErrorLog.
  EXPECT_TRUE(book.ErrorLog.empty());
}

// A damaged workbook fails with this reader's error; it is never imported as lines of text.
TEST(ExcelXMLReader, DamagedWorkbooksFailInsteadOfReadingAsText) {
  RegisterAllSpreadFormats();
  for (const char* name : {"truncated.xml", "doctype.xml"}) {
    SCOPED_TRACE(name);
    TsWorkbook book;
    EXPECT_ANY_THROW(book.ReadFromFile(Fixture(name)));
    // A FormatID of -1 after the failure shows that no other format took over the file.
    EXPECT_EQ(book.FormatID, -1);
    for (int i = 0; i < book.GetWorksheetCount(); ++i)
      EXPECT_NE(book.GetWorksheetByIndex(i)->ReadAsTextAt(0, 0).rfind("<?xml", 0), 0u);
  }
  // The same file renamed: the content claims it all the same.
  std::string copy = ::testing::TempDir() + "excelxml_truncated.csv";
  {
    std::ifstream in(Fixture("truncated.xml"), std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  TsWorkbook renamed;
  EXPECT_ANY_THROW(renamed.ReadFromFile(copy));
  EXPECT_EQ(renamed.FormatID, -1);
  // The temporary copy is removed after its read.
  std::remove(copy.c_str());
}
