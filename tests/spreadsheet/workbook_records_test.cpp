/*
 * Tests the per-sheet records of a workbook: merged ranges and the cell budget that limits them,
 * comments, hyperlinks, row and column records, dropped rows, automatic row height, embedded
 * pictures and change notifications. Each test writes through the worksheet's Write, Merge and
 * Drop calls and checks the result through its Find, Read and Get calls, so both sides are tested
 * together. The fixture gives every test a fresh workbook with one sheet "S", and MergedCount
 * counts the cells that carry the merge mark.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Stream.h"
#include "spreadsheet/Images.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

namespace {

class WorksheetRecords : public ::testing::Test {
protected:
  TsWorkbook wb;
  // Members are initialized in declaration order, so wb must stay above ws, which is taken from
  // wb.AddWorksheet while the fixture is built.
  TsWorksheet* ws = wb.AddWorksheet("S");
  // Counts only cells that exist and that IsMerged reports. A merge whose missing cells were never
  // created adds nothing to this count.
  int MergedCount() {
    int n = 0;
    for (TCell* c : ws->Cells.GetEnumerator())
      if (ws->IsMerged(c)) ++n;
    return n;
  }
};

TEST_F(WorksheetRecords, MergeMarksReplacesAndFindsRanges) {
  // A one-cell range (1,1)-(1,1) is expected to record no range and to create no cell.
  ws->MergeCells(1, 1, 1, 1);
  EXPECT_EQ(ws->MergedCells.Count(), 0u);
  EXPECT_EQ(ws->Cells.Count(), 0u);

  // Rows 0..2 by columns 0..3 is 3 × 4 = 12 cells, all created and all marked.
  ws->MergeCells(0, 0, 2, 3);
  EXPECT_EQ(ws->Cells.Count(), 12u);
  EXPECT_EQ(MergedCount(), 12);
  ws->MergeCells(0, 0, 1, 1); // same anchor: the old range's cells lose the mark
  EXPECT_EQ(MergedCount(), 4);
  EXPECT_EQ(ws->MergedCells.Count(), 1u);

  // (1,1) lies inside the new range 0..1 × 0..1, so its range and its base come back as the anchor
  // (0,0).
  TCell* inner = ws->FindCell(1, 1);
  uint32_t r1, c1, r2, c2;
  ASSERT_TRUE(ws->FindMergedRange(inner, r1, c1, r2, c2));
  EXPECT_EQ((std::vector<uint32_t>{r1, c1, r2, c2}), (std::vector<uint32_t>{0, 0, 1, 1}));
  EXPECT_EQ(ws->FindMergeBase(inner), ws->FindCell(0, 0));
  EXPECT_TRUE(ws->IsMergeBase(ws->FindCell(0, 0)));
  EXPECT_FALSE(ws->IsMergeBase(inner));
  // (2,3) belonged only to the replaced range, so it now has no base.
  EXPECT_EQ(ws->FindMergeBase(ws->FindCell(2, 3)), nullptr);

  // Counted from zero, C6 is row 5, column 2, the last cell of B5:C6.
  ws->MergeCellsFromString("B5:C6");
  EXPECT_TRUE(ws->IsMerged(ws->FindCell(5, 2)));
  // Text that is not a range adds nothing, so only the 0..1 block and B5:C6 are kept.
  ws->MergeCellsFromString("not a range");
  EXPECT_EQ(ws->MergedCells.Count(), 2u);
}

TEST_F(WorksheetRecords, SelectingACellOfAMergedRangeMovesToItsFirstColumn) {
  // B2:C3 covers rows 1..2 and columns 1..2. Selecting (2,2) keeps row 2 but moves to column 1,
  // the first column of the range.
  ws->MergeCellsFromString("B2:C3");
  ws->SelectCell(2, 2);
  EXPECT_EQ(ws->ActiveCellRow, 2u);
  EXPECT_EQ(ws->ActiveCellCol, 1u);
}

// A range over a whole sheet must not create seventeen billion cells: the missing cells fit the
// read's budget or are not created at all.
TEST_F(WorksheetRecords, HugeMergeStaysWithinTheCellBudget) {
  // The cell exists before the merge, so the test can check that it still gets the mark when no
  // missing cells are created.
  ws->WriteTextAt(5, 5, "inside");
  // 1048576 rows by 16384 columns, so the range ends at indices 1048575 and 16383, as checked
  // below.
  ws->MergeCellsFromString("A1:XFD1048576");
  EXPECT_EQ(ws->Cells.Count(), 2u); // the anchor and the cell that existed
  EXPECT_TRUE(ws->IsMerged(ws->FindCell(0, 0)));
  EXPECT_TRUE(ws->IsMerged(ws->FindCell(5, 5)));
  // Refusing to create the cells logs exactly one error, and the message names the range.
  ASSERT_EQ(wb.ErrorLog.size(), 1u);
  EXPECT_NE(wb.ErrorLog[0].find("A1:XFD1048576"), std::string::npos);
  uint32_t r1, c1, r2, c2;
  ASSERT_TRUE(ws->FindMergedRange(ws->FindCell(5, 5), r1, c1, r2, c2));
  EXPECT_EQ(r2, 1048575u);
  EXPECT_EQ(c2, 16383u);

  ws->MergeCells(0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu); // 2^64 cells: the count must not wrap to 0
  EXPECT_EQ(ws->Cells.Count(), 2u);
  // With a budget of 10, the 3 × 4 range at rows 10..12 needs 12 cells, so only its anchor is
  // created (2 → 3). The 2 × 5 range needs exactly 10 and gets all of them (3 → 13), which leaves
  // 0.
  wb.SetCellBudget(10);
  ws->MergeCells(10, 0, 12, 3); // 12 cells: over the budget
  EXPECT_EQ(ws->Cells.Count(), 3u);
  ws->MergeCells(20, 0, 21, 4); // 10 cells: fits, and uses it up
  EXPECT_EQ(ws->Cells.Count(), 13u);
  EXPECT_EQ(wb.CellBudgetLeft(), 0u);
  wb.RemoveAllWorksheets(); // the next read starts with a fresh budget
  EXPECT_EQ(wb.CellBudgetLeft(), TsWorkbook::DefaultCellBudget);
}

TEST_F(WorksheetRecords, CommentsAreWrittenReadAndRemoved) {
  TCell* c = ws->WriteCommentAt(0, 0, "first");
  EXPECT_TRUE(ws->HasComment(c));
  EXPECT_EQ(ws->ReadComment(c), "first");
  // A second comment on the same cell replaces the text and keeps one record.
  ws->WriteComment(c, "second");
  EXPECT_EQ(ws->Comments.Count(), 1u);
  EXPECT_EQ(ws->FindComment(c)->Text, "second");
  TCell* plain = ws->WriteNumberAt(1, 0, 1);
  // Clearing the comment of a cell that never had one leaves its Flags at zero.
  ws->WriteComment(plain, "");
  EXPECT_EQ(plain->Flags, 0u);
  // Empty text removes the comment: HasComment is false, ReadComment gives "", and the record is
  // gone.
  ws->WriteComment(c, "");
  EXPECT_FALSE(ws->HasComment(c));
  EXPECT_EQ(ws->ReadComment(c), "");
  EXPECT_EQ(ws->Comments.Count(), 0u);
}

TEST_F(WorksheetRecords, HyperlinksShowTheirTargetAndUseTheLinkFont) {
  // Each case pairs a target with the text the cell should show. A leading '#' is dropped for
  // in-book targets. File URLs lose their scheme, written in any letter case, and have %20 decoded
  // to a space.
  struct Case {
    const char* target;
    const char* shown;
  } cases[] = {
      {"http://example.com/a#b", "http://example.com/a#b"},
      {"#Sheet2!B3", "Sheet2!B3"},
      {"file:///home/user/a%20b.xlsx", "/home/user/a b.xlsx"},
      {"FILE:///tmp/x.ods#Sheet1", "/tmp/x.ods#Sheet1"},
  };
  uint32_t row = 0;
  for (const Case& k : cases) {
    TCell* c = ws->WriteHyperlinkAt(row++, 0, k.target, "tip");
    EXPECT_EQ(c->ContentType, cctText) << k.target;
    EXPECT_EQ(ws->ReadAsText(c), k.shown) << k.target;
    // A linked cell is expected to use font 1, the underlined built-in font.
    EXPECT_EQ(wb.GetPointerToCellFormat(c->FormatIndex)->FontIndex, 1) << k.target;
    EXPECT_EQ(ws->ReadHyperlink(c).Tooltip, "tip");
  }
  // A new link replaces the shown text only when the cell showed its old link.
  TCell* c = ws->FindCell(0, 0);
  // (0,0) still shows its old target, so the new target replaces the text.
  ws->WriteHyperlink(c, "http://other.org");
  EXPECT_EQ(ws->ReadAsText(c), "http://other.org");
  TCell* own = ws->WriteTextAt(9, 0, "own text");
  // This cell shows its own text, so neither link changes what it shows.
  ws->WriteHyperlink(own, "http://x.org");
  ws->WriteHyperlink(own, "http://y.org");
  EXPECT_EQ(ws->ReadAsText(own), "own text");
  // Removing the link puts the default font back and keeps the text.
  ws->WriteHyperlink(c, "");
  EXPECT_FALSE(ws->HasHyperlink(c));
  EXPECT_EQ(wb.GetPointerToCellFormat(c->FormatIndex)->FontIndex, 0);
  EXPECT_EQ(ws->ReadAsText(c), "http://other.org");
  // With no link, ReadHyperlink gives an empty record.
  TsHyperlink none = ws->ReadHyperlink(c);
  EXPECT_EQ(none.Row, 0u);
  EXPECT_EQ(none.Target, "");
}

TEST_F(WorksheetRecords, RowAndColumnRecords) {
  EXPECT_EQ(ws->FindRow(3), nullptr);
  // Reading the default of 15 pt must not create a row record, as the next check shows.
  EXPECT_NEAR(ws->GetRowHeight(3, suPoints), 15, 1e-4); // the default, no record made
  EXPECT_EQ(ws->FindRow(3), nullptr);
  ws->WriteRowHeight(3, 30, suPoints, rhtCustom);
  EXPECT_NEAR(ws->GetRowHeight(3, suPoints), 30, 1e-4);
  ws->HideRow(4);
  // Row 4 is hidden, so a height written afterwards is ignored: the record keeps 0 and rhtDefault.
  ws->WriteRowHeight(4, 50, suPoints, rhtCustom); // hidden: the height stays
  EXPECT_EQ(ws->FindRow(4)->Height, 0.0f);
  EXPECT_EQ(ws->FindRow(4)->RowHeightType, rhtDefault);
  ws->WriteColWidth(2, 20, suChars);
  EXPECT_NEAR(ws->GetColWidth(2, suChars), 20, 1e-4);
  // One char is 10 × 0.5484375 pt ≈ 1.9347 mm, so the 25.4 mm default column width is about 13.13
  // chars.
  EXPECT_NEAR(ws->GetDefaultColWidth(), 25.4 / (10 * 0.5484375 * 25.4 / 72), 1e-4);
  // No record is made for row 0xFFFFFFFF, and its format reads back as 0.
  ws->WriteRowFormatIndex(0xFFFFFFFFu, 3);
  EXPECT_EQ(ws->FindRow(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(ws->GetRowFormatIndex(0xFFFFFFFFu), 0);
  TRow info;
  info.Height = 7;
  info.RowHeightType = rhtCustom;
  info.Options = croPageBreak;
  ws->WriteRowInfo(8, info);
  EXPECT_EQ(ws->FindRow(8)->Options, croPageBreak);
  ws->RemoveAllRows();
  ws->RemoveAllCols();
  EXPECT_EQ(ws->GetRowCount() + ws->GetColCount(), 0u);
}

// Dropping rows (what a streamed import does with the rows it took) drops their row records with
// their cells, from the first row of the range to its last, the open end included; the rows
// around stay.
TEST_F(WorksheetRecords, DroppedRowsTakeTheirRowRecordsWithThem) {
  struct TCase {
    uint32_t First, Last;
    std::vector<uint32_t> Kept;
  } Cases[] = {
      {2, 4, {0, 1, 5, 9, 0xFFFFFFFEu}},
      {0, 0, {1, 2, 3, 4, 5, 9, 0xFFFFFFFEu}},
      {5, 0xFFFFFFFFu, {0, 1, 2, 3, 4}},
      {6, 8, {0, 1, 2, 3, 4, 5, 9, 0xFFFFFFFEu}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.First) + ".." + std::to_string(C.Last));
    // The fixture's sheet is reused across the cases, so every case starts from the same eight
    // rows.
    ws->RemoveAllRows();
    for (uint32_t R : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 0xFFFFFFFEu}) {
      ws->WriteRowHeight(R, 20, suPoints, rhtCustom);
      ws->WriteTextAt(R, 0, "row " + std::to_string(R));
    }
    ws->DropRows(C.First, C.Last);
    std::vector<uint32_t> Records, Cells;
    // The kept list is compared in ascending order, so Rows and Cells are expected to enumerate by
    // row.
    for (const auto& [Index, Row] : ws->Rows)
      Records.push_back(Index);
    for (TCell* Cell : ws->Cells.GetEnumerator())
      Cells.push_back(Cell->Row);
    EXPECT_EQ(Records, C.Kept);
    EXPECT_EQ(Cells, C.Kept);
  }
}

TEST_F(WorksheetRecords, AutoRowHeightFollowsTheLargestFont) {
  TCell* a = ws->WriteTextAt(0, 0, "a");
  ws->WriteFont(a, "Arial", 20, 0, 0);
  ws->WriteTextAt(0, 1, "b");
  // A 20 pt font gives 20 × 25.4 / 72 ≈ 7.056 mm, the tallest font in row 0.
  EXPECT_NEAR(ws->CalcAutoRowHeight(0), 20 * 25.4 / 72, 1e-4);
  // Row 1 holds no cells, so the automatic height is 0 and the effective height falls back to
  // DefaultRowHeight.
  EXPECT_EQ(ws->CalcAutoRowHeight(1), 0.0f);
  EXPECT_NEAR(ws->GetEffectiveRowHeight(1), ws->DefaultRowHeight, 1e-4);
}

TEST_F(WorksheetRecords, PicturesAndEmbeddedObjects) {
  TMemoryStream junk(std::string("not a picture"));
  // Bytes that are not a picture give -1, log one error and add no object.
  EXPECT_EQ(wb.AddEmbeddedObj(junk, "x.bin"), -1);
  ASSERT_EQ(wb.ErrorLog.size(), 1u);
  EXPECT_EQ(wb.ErrorLog[0], "Image format not supported.");
  EXPECT_EQ(wb.GetEmbeddedObjCount(), 0);

  // Per the comments below, the width and height fields hold the last pixel index, so 95 and 47
  // mean 96 × 48 pixels.
  std::string pcx(126, '\0');
  pcx[0] = 10;
  pcx[8] = 95;  // 96 pixels wide
  pcx[10] = 47; // 48 high
  pcx[12] = 96;
  pcx[14] = 96;
  TMemoryStream pic(pcx);
  int idx = wb.AddEmbeddedObj(pic, "p.pcx");
  ASSERT_EQ(idx, 0);
  EXPECT_NEAR(wb.GetEmbeddedObj(0)->ImageWidth, 25.4, 1e-6); // one inch, in millimetres
  EXPECT_EQ(wb.FindEmbeddedObj("p.pcx"), 0);
  // Names are matched with their case.
  EXPECT_EQ(wb.FindEmbeddedObj("P.PCX"), -1);

  // WriteImage returns the image's index in the sheet's list, 0 then 1.
  EXPECT_EQ(ws->WriteImage(2, 3, idx, 1, 2), 0);
  EXPECT_EQ(ws->WriteImage(4, 4, idx), 1);
  EXPECT_EQ(ws->GetImage(0).Col, 3u);
  EXPECT_EQ(ws->GetPointerToImage(1)->Row, 4u);
  EXPECT_EQ(ws->GetPointerToImage(2), nullptr);
  // Removing image 0 moves the image at (4,4) down to index 0.
  ws->RemoveImage(0);
  EXPECT_EQ(ws->GetImageCount(), 1);
  EXPECT_EQ(ws->GetImage(0).Row, 4u);

  uint32_t row, col;
  double ro, co, sx, sy;
  // default column width 25.4 mm, default row height 15 pt
  ws->CalcImageCell(idx, 30, 6, 12.7, 6.35, row, col, ro, co, sx, sy);
  // x = 30 mm passes the 25.4 mm column 0 and lands in column 1 at 4.6 mm. y = 6 mm passes row 0
  // (15 pt ≈ 5.29 mm), so row 1. The scales are 12.7 / 25.4 = 0.5 and 6.35 / 12.7 = 0.5, the image
  // being 96 × 48 pixels, that is 25.4 × 12.7 mm.
  EXPECT_EQ(col, 1u);
  EXPECT_NEAR(co, 30 - 25.4, 1e-4);
  EXPECT_EQ(row, 1u);
  EXPECT_NEAR(sx, 0.5, 1e-9);
  EXPECT_NEAR(sy, 0.5, 1e-9);
  // A narrow column record is stepped over; far positions are reached without a long walk.
  ws->WriteColWidth(0, 0, suMillimeters);
  ws->CalcImageCell(idx, 30, 6, 12.7, 6.35, row, col, ro, co, sx, sy);
  // Column 0 is now 0 mm wide and adds nothing, so the same x lands in column 2 with the same 4.6
  // mm offset.
  EXPECT_EQ(col, 2u);
  EXPECT_NEAR(co, 30 - 25.4, 1e-4);
  ws->CalcImageCell(idx, 25.4 * 1000 + 1, 1e300, 1, 1, row, col, ro, co, sx, sy);
  // 25.4 × 1000 + 1 mm passes 1000 default columns and lands 1 mm into column 1001. y = 1e300 is
  // expected to end at the highest row index.
  EXPECT_EQ(col, 1001u);
  EXPECT_NEAR(co, 1, 1e-3);
  EXPECT_EQ(row, 0xFFFFFFFFu);
}

TEST_F(WorksheetRecords, SheetSettingsNotifyTheWorkbook) {
  int changes = 0, zooms = 0;
  wb.OnChangeWorksheet = [&](TsWorkbook*, TsWorksheet*) { ++changes; };
  ws->OnZoom = [&](TsWorksheet*) { ++zooms; };
  ws->SetBiDiMode(bdRTL);
  ws->SetBiDiMode(bdRTL);
  ws->SetTabColor(0x0000FF);
  ws->Protect(false); // notifies even without a change
  ws->SetZoomFactor(1.0);
  ws->SetZoomFactor(2.0);
  // Three changes: the first RTL setting, the tab colour and Protect. Repeating RTL does not
  // notify, and zoom changes do not count here.
  EXPECT_EQ(changes, 3);
  // Only the change to 2.0 fires OnZoom.
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(ws->Options, soShowGridLines | soShowHeaders | soAutoDetectCellType);
  EXPECT_EQ(ws->Protection, 0x7FFu);
}

} // namespace
