#include <gtest/gtest.h>

#include <cmath>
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

void ReadXml(TsWorkbook& book, const std::string& xml) {
  TsSpreadExcelXMLReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(xml);
  reader.ReadFromStream(stream, "", 0);
}

std::string Wrap(const std::string& table, const std::string& extra = "") {
  return "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" + extra +
         "<Worksheet ss:Name=\"S\"><Table>" + table + "</Table></Worksheet></Workbook>";
}

// Every occupied cell as "A1=text" lines, for comparing two reads.
std::string Dump(TsWorkbook& book) {
  std::string out;
  for (int i = 0; i < book.GetWorksheetCount(); ++i) {
    TsWorksheet* s = book.GetWorksheetByIndex(i);
    out += "[" + s->Name + "]\n";
    for (uint32_t r = 0; r <= s->GetLastRowIndex(); ++r)
      for (uint32_t c = 0; c <= s->GetLastColIndex(); ++c) {
        const TCell* cell = s->FindCell(r, c);
        if (!cell || cell->ContentType == cctEmpty) continue;
        out += std::to_string(r) + "," + std::to_string(c) + "=" + s->ReadAsText(cell);
        if (s->HasComment(cell)) out += " #" + s->ReadComment(cell);
        if (s->HasHyperlink(cell)) out += " ->" + s->ReadHyperlink(cell).Target;
        out += "\n";
      }
  }
  return out;
}

std::string Fixture(const char* name) {
  return std::string(TABULON_TEST_DATA_DIR) + "/excelxml/" + name;
}

} // namespace

TEST(ExcelXMLReader, PrefixedAndUnprefixedFilesGiveTheSameCells) {
  RegisterAllSpreadFormats();
  TsWorkbook plain, prefixed;
  plain.ReadFromFile(Fixture("unprefixed.xml"));
  prefixed.ReadFromFile(Fixture("prefixed.xml"));
  ASSERT_EQ(plain.GetWorksheetCount(), 2);
  EXPECT_EQ(Dump(plain), Dump(prefixed));

  TsWorksheet* s = plain.GetWorksheetByIndex(0);
  EXPECT_EQ(s->FindCell(0, 0)->TextValue(), "a  b");
  EXPECT_TRUE(plain.GetFont(plain.GetPointerToCellFormat(s->FindCell(0, 0)->FormatIndex)->FontIndex)->Style &
              fssBold);
  EXPECT_DOUBLE_EQ(s->FindCell(0, 2)->NumberValue, 1.5); // ss:Index 3
  EXPECT_EQ(s->FindCell(0, 3)->ContentType, cctBool);    // the cell after an indexed one
  // The cell after a three-column merge lands after the range.
  EXPECT_TRUE(s->IsMergeBase(s->FindCell(2, 0)));
  EXPECT_DOUBLE_EQ(s->FindCell(2, 3)->NumberValue, -2000);
  EXPECT_EQ(s->ReadComment(s->FindCell(2, 3)), "note here");
  const TCell* date = s->FindCell(3, 0);
  ASSERT_EQ(date->ContentType, cctDateTime);
  EXPECT_NEAR(date->DateTimeValue, EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0), 1e-9);
  EXPECT_EQ(s->ReadHyperlink(s->FindCell(3, 1)).Target, "https://example.com/");
  EXPECT_EQ(s->FindCell(3, 2)->ContentType, cctError);
  EXPECT_EQ(plain.GetActiveWorksheet(), plain.GetWorksheetByIndex(1));
  EXPECT_EQ(prefixed.GetActiveWorksheet(), prefixed.GetWorksheetByIndex(1));
}

TEST(ExcelXMLReader, DataTypesAndTheirFailures) {
  struct Case {
    const char* type;
    const char* text;
    TCellContentType expected; // cctEmpty: nothing written
  };
  const Case cases[] = {{"Boolean", "true", cctEmpty}, {"Boolean", "0", cctBool},
                        {"Error", "#N/A", cctError},   {"Error", "oops", cctEmpty},
                        {"Number", "1e3", cctNumber},  {"Unknown", "1", cctEmpty}};
  for (const Case& c : cases) {
    TsWorkbook book;
    ReadXml(book, Wrap(std::string("<Row><Cell><Data ss:Type=\"") + c.type + "\">" + c.text +
                       "</Data></Cell></Row>"));
    const TCell* cell = book.GetWorksheetByIndex(0)->FindCell(0, 0);
    ASSERT_NE(cell, nullptr) << c.type << " " << c.text;
    EXPECT_EQ(cell->ContentType, c.expected) << c.type << " " << c.text;
  }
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
  EXPECT_THROW(ReadXml(dup, "<Workbook><Worksheet ss:Name=\"A\"/><Worksheet ss:Name=\"a\"/></Workbook>"),
               Exception);
}

TEST(ExcelXMLReader, HostilePositionsAndSpansStayBounded) {
  TsWorkbook book;
  ReadXml(book, Wrap("<Row ss:Index=\"2147483647\"><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>"
                     "<Row><Cell ss:Index=\"2147483647\"/><Cell/></Row>"
                     "<Row ss:Index=\"2\"><Cell ss:MergeAcross=\"2147483647\" ss:MergeDown=\"2147483647\"/>"
                     "<Cell ss:MergeAcross=\"2147483647\"/><Cell/></Row>"));
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  EXPECT_LT(s->GetLastRowIndex(), 65536u);
  EXPECT_LT(s->GetLastColIndex(), 256u);
  EXPECT_LE(s->Cells.Count(), TsWorkbook::DefaultCellBudget);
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
  EXPECT_EQ(base->BorderStyles[cbNorth].LineStyle, lsMediumDash);
  EXPECT_EQ(base->Border, Bit(cbNorth)); // a border without a side is passed over
  EXPECT_EQ(base->Background.Style, fsSolidFill);
  EXPECT_EQ(base->Background.FgColor, 0x0000FFu);
  // Text dates are calendar dates: 1 March 1900 stays 1 March, whatever the cell's format.
  EXPECT_NEAR(s->FindCell(0, 0)->DateTimeValue, EncodeDate(1900, 3, 1), 1e-9);
  EXPECT_NEAR(s->FindCell(0, 2)->DateTimeValue, EncodeDate(1900, 3, 1), 1e-9);
  // The parent was defined later, so the child starts from an empty record.
  EXPECT_FALSE(book.GetPointerToCellFormat(s->FindCell(0, 1)->FormatIndex)->Uses(uffHorAlign));
  EXPECT_TRUE(s->Options & soHasFrozenPanes);
  EXPECT_EQ(s->TopPaneHeight, 1u);
  EXPECT_DOUBLE_EQ(s->ZoomFactor, 1.5);
  EXPECT_FALSE(s->Options & soShowGridLines);
  EXPECT_EQ(s->PageLayout->Orientation, spoLandscape);
  EXPECT_NEAR(s->PageLayout->LeftMargin, 25.4, 1e-9);
  ASSERT_EQ(s->PageLayout->NumPrintRanges(), 1);
  EXPECT_EQ(s->PageLayout->GetPrintRange(0).Col2, 2u);
  EXPECT_EQ(s->PageLayout->RepeatedRows[1], 1u);
}

namespace {

// One sheet whose WorksheetOptions hold the given elements.
std::string WithOptions(const std::string& options) {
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
    EXPECT_EQ(book.GetWorksheetByIndex(0)->PageLayout->Options, c.expected) << c.options;
  }
}

TEST(ExcelXMLReader, PaperSizesFromTheSharedTable) {
  struct Case {
    const char* index;
    double width, height; // millimetres; A4 is the default page
  };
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
  EXPECT_EQ(pl.Options, (1u << poHorCentered) | (1u << poVertCentered) | (1u << poFitPages) |
                            (1u << poPrintGridLines) | (1u << poMonochrome) | (1u << poDraftQuality) |
                            (1u << poPrintPagesByRows) | (1u << poPrintHeaders) | (1u << poCommentsAtEnd));
  EXPECT_EQ(pl.Orientation, spoLandscape);
  EXPECT_EQ(pl.FitHeightToPages, 1);
  EXPECT_DOUBLE_EQ(pl.PageWidth, 210);
  EXPECT_TRUE(s->Options & soProtected);
  EXPECT_EQ(s->Protection, (spDefault & ~(spObjects | spSort | spDeleteRows)) | spSelectLockedCells);
}
