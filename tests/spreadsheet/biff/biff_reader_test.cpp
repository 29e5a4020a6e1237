// The sheet settings, layout records and built-in names that every BIFF version shares, read
// through BIFF8 workbooks built record by record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/BIFF8Reader.h"
#include "tests/support/CompoundFile.h"

using namespace testsupport;

namespace {

std::unique_ptr<TsWorkbook> Read8(const std::string& stream) {
  auto book = std::make_unique<TsWorkbook>();
  TsSpreadBIFF8Reader reader(book.get());
  reader.AddBuiltinNumFormats();
  TMemoryStream source(CompoundFile({{"Workbook", stream}}));
  reader.ReadFromStream(source, "", 0);
  return book;
}

std::string Log(const TsWorkbook& book) {
  std::string all;
  for (const std::string& s : book.ErrorLog)
    all += s + "\n";
  return all;
}

// SUPBOOK of this workbook and EXTERNSHEET entries 0: sheet 0, 1: sheet 1, 2: another book.
std::string Links() {
  return Record(0x01AE, Body().U16(2).U8(1).U8(4)) +
         Record(0x01AE, Body().U16(1).U16(3).Chars8("x.x").U16(1).Chars8("S")) +
         Record(0x0017, Body().U16(3).U16(0).U16(0).U16(0).U16(0).U16(1).U16(1).U16(1).U16(0).U16(0));
}

// A built-in NAME (code) of sheet index + 1 with the given token bytes.
std::string BuiltinName(char code, uint32_t sheetPlusOne, const std::string& tokens) {
  return Record(0x0018, Body()
                            .U16(0x0020)
                            .U8(0)
                            .U8(1)
                            .U16(static_cast<uint32_t>(tokens.size()))
                            .U16(0)
                            .U16(sheetPlusOne)
                            .U32(0)
                            .Chars8(std::string(1, code))
                            .Bytes(tokens));
}
std::string Area3d(uint32_t ixti, uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2) {
  return Body().U8(0x3B).U16(ixti).U16(r1).U16(r2).U16(c1).U16(c2).b;
}
std::string Ref3d(uint32_t ixti, uint32_t r, uint32_t c) {
  return Body().U8(0x3A).U16(ixti).U16(r).U16(c).b;
}

} // namespace

TEST(BIFFSheetSettings, ProtectionWindowAndSelection) {
  std::string globals =
      Record(0x0012, Body().U16(1)) + Record(0x0019, Body().U16(1)) + Record(0x0013, Body().U16(0x83AF));
  std::string s1 =
      Record(0x0012, Body().U16(1)) + Record(0x0013, Body().U16(0x1234)) + Record(0x0063, Body().U16(0)) +
      // WINDOW2: headers, frozen, right-to-left, active sheet; no grid lines.
      Record(0x023E, Body().U16(0x0004 | 0x0008 | 0x0040 | 0x0400).U16(0).U16(0).U32(0)) +
      Record(0x0041, Body().U16(2).U16(3).U16(3).U16(2).U8(0)) +
      // The selection of pane 3 is not the active pane's; that of pane 0 is.
      Record(0x001D, Body().U8(3).U16(9).U16(9).U16(0).U16(1).U16(9).U16(9).U8(9).U8(9)) +
      Record(0x001D,
             Body().U8(0).U16(5).U16(4).U16(0).U16(2).U16(5).U16(6).U8(4).U8(4).U16(8).U16(8).U8(1).U8(2)) +
      Record(0x00A0, Body().U16(3).U16(2));
  std::string s2 = Record(0x0012, Body().U16(0)) + Record(0x0063, Body().U16(1)) +
                   Record(0x023E, Body().U16(0x0002 | 0x0008).U16(0).U16(0).U32(0)) +
                   Record(0x0041, Body().U16(0).U16(0).U16(0).U16(0).U8(3));
  auto book = Read8(BiffWorkbook(true, {{"One", s1}, {"Two", s2}}, globals));
  EXPECT_EQ(book->Protection, (1u << 1) | (1u << 2));
  EXPECT_EQ(book->CryptoInfo.PasswordHash, "83AF");
  TsWorksheet* one = book->GetWorksheetByIndex(0);
  TsWorksheet* two = book->GetWorksheetByIndex(1);
  EXPECT_TRUE(one->Options & soProtected);
  EXPECT_TRUE(one->Protection & spCells);
  EXPECT_FALSE(one->Protection & spObjects);
  EXPECT_EQ(one->CryptoInfo.PasswordHash, "1234");
  EXPECT_EQ(one->CryptoInfo.Algorithm, 1);
  EXPECT_FALSE(two->Options & soProtected);
  EXPECT_TRUE(two->Protection & spObjects);
  EXPECT_EQ(one->Options & (soShowGridLines | soShowHeaders | soHasFrozenPanes),
            soShowHeaders | soHasFrozenPanes);
  EXPECT_EQ(one->BiDiMode, bdRTL);
  EXPECT_EQ(book->GetActiveWorksheet(), one);
  EXPECT_EQ(one->LeftPaneWidth, 2u);
  EXPECT_EQ(one->TopPaneHeight, 3u);
  EXPECT_EQ(one->ActiveCellRow, 5u);
  EXPECT_EQ(one->ActiveCellCol, 4u);
  ASSERT_EQ(one->Selection.size(), 2u);
  EXPECT_EQ(one->Selection[1].Row1, 8u);
  EXPECT_EQ(one->Selection[1].Col2, 2u);
  EXPECT_DOUBLE_EQ(one->ZoomFactor, 1.5);
  // Panes of size 0 clear the frozen state that WINDOW2 set.
  EXPECT_TRUE(two->Options & soShowGridLines);
  EXPECT_FALSE(two->Options & soHasFrozenPanes);
}

TEST(BIFFSheetSettings, PageSetupMarginsAndPrintOptions) {
  std::string s =
      Record(0x0026, Body().F64(0.5)) + Record(0x0027, Body().F64(0.75)) + Record(0x0028, Body().F64(1.0)) +
      Record(0x0029, Body().F64(1.25)) + Record(0x002A, Body().U16(1)) + Record(0x002B, Body().U16(1)) +
      Record(0x0081, Body().U16(0x0100)) + Record(0x0083, Body().U16(1)) + Record(0x0084, Body().U16(0)) +
      // SETUP: A4, 85 %, first page 3, fit 2 x 4, landscape, black and white, use the
      // first page number, comments at the end; header 0.3", footer 0.4", 2 copies.
      Record(0x00A1, Body()
                         .U16(9)
                         .U16(85)
                         .U16(3)
                         .U16(2)
                         .U16(4)
                         .U16(0x0001 | 0x0008 | 0x0080 | 0x0200)
                         .U16(600)
                         .U16(600)
                         .F64(0.3)
                         .F64(0.4)
                         .U16(2)) +
      Record(0x0014, Body().U16(9).Chars8("&LLeft&RR")) + Record(0x0015, Body().U16(0)) +
      Record(0x0015, Body().U16(4).Chars16(u"\u00e9t\u00e9!"));
  auto book = Read8(BiffWorkbook(true, {{"S", s}}));
  const TsPageLayout& p = *book->GetWorksheetByIndex(0)->PageLayout;
  EXPECT_NEAR(p.LeftMargin, 12.7, 1e-9);
  EXPECT_NEAR(p.RightMargin, 19.05, 1e-9);
  EXPECT_NEAR(p.TopMargin, 25.4, 1e-9);
  EXPECT_NEAR(p.BottomMargin, 31.75, 1e-9);
  EXPECT_NEAR(p.HeaderMargin, 7.62, 1e-9);
  EXPECT_NEAR(p.FooterMargin, 10.16, 1e-9);
  EXPECT_NEAR(p.PageWidth, 210, 1e-9);
  EXPECT_NEAR(p.PageHeight, 297, 1e-9);
  EXPECT_EQ(p.Orientation, spoLandscape);
  EXPECT_EQ(p.ScalingFactor, 85);
  EXPECT_EQ(p.StartPageNumber, 3);
  EXPECT_EQ(p.FitWidthToPages, 2);
  EXPECT_EQ(p.FitHeightToPages, 4);
  EXPECT_EQ(p.Copies, 2);
  EXPECT_EQ(p.Options, (1u << poPrintGridLines) | (1u << poPrintHeaders) | (1u << poFitPages) |
                           (1u << poHorCentered) | (1u << poPrintPagesByRows) | (1u << poMonochrome) |
                           (1u << poUseStartPageNumber) | (1u << poCommentsAtEnd));
  EXPECT_EQ(p.GetHeaders(1), "&LLeft&RR");
  EXPECT_EQ(p.GetFooters(1), "été!"); // a FOOTER of no characters changes nothing
}

TEST(BIFFSheetSettings, ColumnsRowsAndPageBreaks) {
  // COLINFO: B:C 20 characters and XF 5; E hidden; 256 as last column means up to IV.
  std::string s =
      Record(0x007D, Body().U16(1).U16(2).U16(20 * 256).U16(5).U16(0).U16(0)) +
      Record(0x007D, Body().U16(4).U16(4).U16(0).U16(0).U16(1).U16(0)) +
      Record(0x007D, Body().U16(250).U16(256).U16(3 * 256).U16(0).U16(0).U16(0)) +
      // ROW 2: 30 pt custom; ROW 3: hidden; ROW 4: the default height and nothing else.
      Record(0x0208, Body().U16(2).U16(0).U16(1).U16(600).U16(0).U16(0).U32(0x40)) +
      Record(0x0208, Body().U16(3).U16(0).U16(1).U16(255).U16(0).U16(0).U32(0x20)) +
      Record(0x0208, Body().U16(4).U16(0).U16(1).U16(300).U16(0).U16(0).U32(0)) +
      // Three row breaks (BIFF8 entries of 6 bytes) and one column break.
      Record(0x001B, Body().U16(3).U16(3).U16(0).U16(255).U16(10).U16(0).U16(255).U16(20).U16(0).U16(255)) +
      Record(0x001A, Body().U16(1).U16(4).U16(0).U16(65535)) + NumberRec(0, 0, 0, 1);
  auto book = Read8(BiffWorkbook(true, {{"S", s}}));
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  EXPECT_NEAR(ws->GetColWidth(1, suChars), 20, 0.01);
  EXPECT_EQ(ws->FindCol(2)->ColWidthType, cwtCustom);
  EXPECT_EQ(book->GetPointerToCellFormat(ws->GetColFormatIndex(2))->NumberFormatStr, "0.00%");
  ASSERT_NE(ws->FindCol(4), nullptr);
  EXPECT_EQ(ws->FindCol(4)->Options, croHidden | croPageBreak); // the break stays with the column
  EXPECT_NE(ws->FindCol(255), nullptr);
  EXPECT_NEAR(ws->GetRowHeight(2, suPoints), 30, 0.01);
  EXPECT_EQ(ws->FindRow(2)->RowHeightType, rhtCustom);
  EXPECT_TRUE(ws->FindRow(3)->Options & croHidden);
  for (uint32_t r : {3u, 10u, 20u})
    EXPECT_TRUE(ws->FindRow(r) && (ws->FindRow(r)->Options & croPageBreak)) << r;
  EXPECT_EQ(ws->FindRow(4), nullptr);
}

TEST(BIFFSheetSettings, RowsOfOneHeightBecomeTheDefault) {
  // Writers give every row a ROW record, mostly of one height: that height becomes the sheet's
  // default, and only rows that carry more (a page break, another height) stay rows. 256
  // twips are 12.8 pt; the default is 15 pt.
  auto row = [](uint32_t r, uint32_t twips, uint32_t options = 0x100) {
    return Record(0x0208, Body().U16(r).U16(0).U16(1).U16(twips).U16(0).U16(0).U32(options));
  };
  auto rows = [&](uint32_t first, uint32_t last) {
    std::string s;
    for (uint32_t r = first; r <= last; ++r)
      s += row(r, 256);
    return s;
  };
  auto cells = [](uint32_t lastRow) {
    std::string s;
    for (uint32_t r = 0; r <= lastRow; ++r)
      s += NumberRec(r, 0, 0, r);
    return s;
  };
  auto rowBreak = [](uint32_t r) { return Record(0x001B, Body().U16(1).U16(r).U16(0).U16(255)); };
  struct ExpectedRow {
    uint32_t Row;
    double Points;
    TsColRowOptions Options;
  };
  struct Case {
    const char* Name;
    std::string Records;
    double DefaultPoints;
    std::vector<ExpectedRow> Rows;
    uint32_t LastRow; // the rows count in the sheet's extent even where they were dropped
  } cases[] = {
      {"one height", rows(0, 9) + cells(9), 12.8, {}, 9},
      {"rows beyond the cells", rows(0, 9) + cells(4), 12.8, {}, 9},
      {"cells beyond the rows",
       rows(0, 4) + cells(9),
       15,
       {{0, 12.8, 0}, {1, 12.8, 0}, {2, 12.8, 0}, {3, 12.8, 0}, {4, 12.8, 0}},
       9},
      {"one row higher",
       rows(0, 2) + row(3, 400) + rows(4, 5) + cells(5),
       15,
       {{0, 12.8, 0}, {1, 12.8, 0}, {2, 12.8, 0}, {3, 20, 0}, {4, 12.8, 0}, {5, 12.8, 0}},
       5},
      {"a break after the rows", rows(0, 9) + rowBreak(7) + cells(9), 12.8, {{7, 12.8, croPageBreak}}, 9},
      {"a break before the rows", rowBreak(7) + rows(0, 9) + cells(9), 12.8, {{7, 12.8, croPageBreak}}, 9},
      {"a row again, higher",
       rows(0, 5) + row(2, 400) + cells(5),
       15,
       {{0, 12.8, 0}, {1, 12.8, 0}, {2, 20, 0}, {3, 12.8, 0}, {4, 12.8, 0}, {5, 12.8, 0}},
       5},
      {"a hidden row",
       rows(0, 2) + row(3, 256, 0x120) + rows(4, 5) + cells(5),
       12.8,
       {{3, 12.8, croHidden}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto book = Read8(BiffWorkbook(true, {{"S", c.Records}}));
    TsWorksheet* ws = book->GetWorksheetByIndex(0);
    EXPECT_NEAR(ws->ReadDefaultRowHeight(suPoints), c.DefaultPoints, 0.01);
    ASSERT_EQ(ws->GetRowCount(), c.Rows.size());
    for (const ExpectedRow& r : c.Rows) {
      const TRow* got = ws->FindRow(r.Row);
      ASSERT_NE(got, nullptr) << r.Row;
      EXPECT_NEAR(ws->GetRowHeight(r.Row, suPoints), r.Points, 0.01) << r.Row;
      EXPECT_EQ(got->Options, r.Options) << r.Row;
    }
    EXPECT_EQ(ws->GetLastRowIndex(), c.LastRow);
    EXPECT_EQ(ws->ReadAsTextAt(4, 0), "4");
  }
}

TEST(BIFFSheetSettings, DamagedCountsAndValuesStayInsideTheirRecords) {
  // Counts larger than the record, SCL with a zero denominator, an OBJ sub-record running past
  // its record: each reads what is there and nothing more.
  std::string s =
      Record(0x001B, Body().U16(65535).U16(7).U16(0).U16(255).U16(8).U16(0).U16(255)) +
      Record(0x001D, Body().U8(0).U16(1).U16(1).U16(0).U16(65535).U16(1).U16(2).U8(0).U8(3)) +
      Record(0x007D, Body().U16(0).U16(65535).U16(9 * 256).U16(0).U16(1).U16(0)) +
      Record(0x00A0, Body().U16(5).U16(0)) +
      Record(0x005D,
             Body().U16(0x15).U16(18).U16(25).U16(1).U16(0).U32(0).U32(0).U32(0).U16(0x0D).U16(4000)) +
      Record(0x01B6, Body().U16(0).U32(0).U32(0).U16(5).U32(0).U16(0)) +
      Record(0x003C, Body().Chars8("hello")) + Record(0x001C, Body().U16(0).U16(0).U16(0).U16(1)) +
      Record(0x005D, Body().U16(0x15).U16(4000).U16(25).U16(2)) +
      Record(0x01B6, Body().U16(0).U32(0).U32(0).U16(5).U32(0).U16(0)) +
      Record(0x003C, Body().Chars8("ghost")) + Record(0x001C, Body().U16(1).U16(0).U16(0).U16(2));
  auto book = Read8(BiffWorkbook(true, {{"S", s}}));
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  EXPECT_TRUE(ws->FindRow(7) && ws->FindRow(8));
  EXPECT_EQ(ws->Selection.size(), 1u);
  EXPECT_EQ(ws->GetColCount(), 256u); // columns 0 to 255, not 65535
  EXPECT_EQ(ws->ZoomFactor, 1.0);
  // A complete OBJ gives its comment; one whose common-data sub-record runs past the record gives
  // none, and a line in the log.
  EXPECT_EQ(ws->ReadComment(ws->FindCell(0, 0)), "hello");
  EXPECT_EQ(ws->FindCell(1, 0), nullptr);
  EXPECT_NE(Log(*book).find("File structure error in OBJ record, position "), std::string::npos)
      << Log(*book);
}

TEST(BIFFNames, PrintRangesAndTitlesOfTheirSheets) {
  std::string globals =
      Links() + BuiltinName(6, 1, Area3d(0, 1, 9, 0, 3) + Ref3d(0, 20, 5) + Body().U8(0x10).b) +
      BuiltinName(7, 1, Area3d(0, 0, 1, 0, 255)) + BuiltinName(7, 2, Area3d(1, 0, 65535, 0, 1)) +
      BuiltinName(6, 2, Area3d(2, 0, 1, 0, 1)) +  // another workbook: dropped
      BuiltinName(6, 2, Area3d(7, 0, 1, 0, 1)) +  // no EXTERNSHEET entry 7: dropped
      BuiltinName(6, 2, Body().U8(0x1E).U16(1).b) // not a reference: dropped
      ;
  auto book = Read8(BiffWorkbook(true, {{"A", ""}, {"B", ""}}, globals));
  const TsPageLayout& a = *book->GetWorksheetByIndex(0)->PageLayout;
  const TsPageLayout& b = *book->GetWorksheetByIndex(1)->PageLayout;
  ASSERT_EQ(a.NumPrintRanges(), 2);
  EXPECT_EQ(a.GetPrintRange(0).Row1, 1u);
  EXPECT_EQ(a.GetPrintRange(0).Row2, 9u);
  EXPECT_EQ(a.GetPrintRange(0).Col2, 3u);
  // A single cell prints that cell.
  EXPECT_EQ(a.GetPrintRange(1).Row1, 20u);
  EXPECT_EQ(a.GetPrintRange(1).Row2, 20u);
  EXPECT_EQ(a.GetPrintRange(1).Col2, 5u);
  EXPECT_EQ(a.RepeatedRows[0], 0u);
  EXPECT_EQ(a.RepeatedRows[1], 1u);
  EXPECT_FALSE(a.HasRepeatedCols());
  EXPECT_EQ(b.RepeatedCols[0], 0u);
  EXPECT_EQ(b.RepeatedCols[1], 1u);
  EXPECT_FALSE(b.HasRepeatedRows());
  EXPECT_EQ(b.NumPrintRanges(), 0);
}
