// TsWorksheet: row and column records, their sizes, and merged ranges.
#include "spreadsheet/Worksheet.h"

#include <algorithm>
#include <cmath>

#include "spreadsheet/CellReference.h"
#include "spreadsheet/Workbook.h"

// ---- rows and columns --------------------------------------------------------------------------

TRow* TsWorksheet::FindRow(uint32_t row) const {
  auto it = Rows.find(row);
  return it == Rows.end() ? nullptr : it->second.get();
}

TCol* TsWorksheet::FindCol(uint32_t col) const {
  auto it = Cols.find(col);
  return it == Cols.end() ? nullptr : it->second.get();
}

// Creates the row record on demand. FindRow never creates one.
TRow* TsWorksheet::GetRow(uint32_t row) {
  if (TRow* r = FindRow(row)) return r;
  return AddRow(row);
}

TCol* TsWorksheet::GetCol(uint32_t col) {
  if (TCol* c = FindCol(col)) return c;
  return AddCol(col);
}

TRow* TsWorksheet::AddRow(uint32_t row) {
  // operator[] inserts an empty slot when the row is absent. An existing record is reused, not
  // reset.
  auto& slot = Rows[row];
  if (!slot) {
    slot = std::make_unique<TRow>();
    slot->Row = row;
  }
  Extend(FirstRow, row, true, &TsWorksheet::GetFirstRowIndex);
  Extend(LastRow, row, false, &TsWorksheet::GetLastRowIndex);
  return slot.get();
}

TCol* TsWorksheet::AddCol(uint32_t col) {
  auto& slot = Cols[col];
  if (!slot) {
    slot = std::make_unique<TCol>();
    slot->Col = col;
  }
  Extend(FirstCol, col, true, &TsWorksheet::GetFirstColIndex);
  Extend(LastCol, col, false, &TsWorksheet::GetLastColIndex);
  return slot.get();
}

int TsWorksheet::GetRowFormatIndex(uint32_t row) const {
  // 0xFFFFFFFF is rejected before any lookup. A result of 0 means no row format.
  if (row == 0xFFFFFFFFu || Rows.empty()) return 0;
  const TRow* r = FindRow(row);
  return r ? r->FormatIndex : 0;
}

int TsWorksheet::GetColFormatIndex(uint32_t col) const {
  if (col == 0xFFFFFFFFu || Cols.empty()) return 0;
  const TCol* c = FindCol(col);
  return c ? c->FormatIndex : 0;
}

// Copies only height, height type, format and options. The record keeps its own row number.
void TsWorksheet::WriteRowInfo(uint32_t row, const TRow& data) {
  TRow* r = GetRow(row);
  r->Height = data.Height;
  r->RowHeightType = data.RowHeightType;
  r->FormatIndex = data.FormatIndex;
  r->Options = data.Options;
  ChangedRow(row);
}

void TsWorksheet::WriteColInfo(uint32_t col, const TCol& data) {
  TCol* c = GetCol(col);
  c->Width = data.Width;
  c->ColWidthType = data.ColWidthType;
  c->FormatIndex = data.FormatIndex;
  c->Options = data.Options;
  ChangedCol(col);
}

void TsWorksheet::WriteRowFormatIndex(uint32_t row, int index) {
  if (row == 0xFFFFFFFFu) return;
  GetRow(row)->FormatIndex = index;
  ChangedRow(row);
}

void TsWorksheet::WriteColFormatIndex(uint32_t col, int index) {
  if (col == 0xFFFFFFFFu) return;
  GetCol(col)->FormatIndex = index;
  ChangedCol(col);
}

void TsWorksheet::WriteRowHeight(uint32_t row, float height, TsSizeUnits units, TsRowHeightType heightType) {
  if (row == 0xFFFFFFFFu) return;
  TRow* r = GetRow(row);
  // A hidden row ignores height writes, so its stored height survives hiding. The height is stored
  // converted to the workbook's units.
  if (r->Options & croHidden) return;
  r->Height = static_cast<float>(Workbook->ConvertUnits(height, units, Workbook->Units));
  r->RowHeightType = heightType;
  ChangedRow(row);
}

void TsWorksheet::WriteColWidth(uint32_t col, float width, TsSizeUnits units, TsColWidthType widthType) {
  if (col == 0xFFFFFFFFu) return;
  TCol* c = GetCol(col);
  if (c->Options & croHidden) return;
  c->Width = static_cast<float>(Workbook->ConvertUnits(width, units, Workbook->Units));
  c->ColWidthType = widthType;
  ChangedCol(col);
}

void TsWorksheet::HideRow(uint32_t row) {
  // Hiding notifies through ChangedCell(row, 0) rather than ChangedRow. A row that is already
  // hidden sends nothing.
  TRow* r = GetRow(row);
  if (r->Options & croHidden) return;
  r->Options |= croHidden;
  ChangedCell(row, 0);
}

void TsWorksheet::HideCol(uint32_t col) {
  TCol* c = GetCol(col);
  if (c->Options & croHidden) return;
  c->Options |= croHidden;
  ChangedCell(0, col);
}

void TsWorksheet::AddPageBreakToRow(uint32_t row) {
  GetRow(row)->Options |= croPageBreak;
  ChangedRow(row);
}

void TsWorksheet::AddPageBreakToCol(uint32_t col) {
  GetCol(col)->Options |= croPageBreak;
  ChangedCol(col);
}

void TsWorksheet::RemoveRow(uint32_t row) {
  // The counter goes up on every call, even when no record existed for that row.
  ++RowColRemovals;
  Rows.erase(row);
}
void TsWorksheet::RemoveCol(uint32_t col) {
  ++RowColRemovals;
  Cols.erase(col);
}

void TsWorksheet::RemoveAllRows() {
  ++RowColRemovals;
  // Erases from the end one record at a time. The counter is bumped once for the whole clear.
  while (!Rows.empty())
    Rows.erase(std::prev(Rows.end()));
}

void TsWorksheet::RemoveAllCols() {
  ++RowColRemovals;
  while (!Cols.empty())
    Cols.erase(std::prev(Cols.end()));
}

void TsWorksheet::WriteDefaultRowHeight(float height, TsSizeUnits units) {
  DefaultRowHeight = static_cast<float>(Workbook->ConvertUnits(height, units, Workbook->Units));
}

void TsWorksheet::WriteDefaultColWidth(float width, TsSizeUnits units) {
  DefaultColWidth = static_cast<float>(Workbook->ConvertUnits(width, units, Workbook->Units));
}

float TsWorksheet::ReadDefaultRowHeight(TsSizeUnits units) const {
  // Defaults are kept in workbook units and converted to the caller's units on each read.
  return static_cast<float>(Workbook->ConvertUnits(DefaultRowHeight, Workbook->Units, units));
}

float TsWorksheet::ReadDefaultColWidth(TsSizeUnits units) const {
  return static_cast<float>(Workbook->ConvertUnits(DefaultColWidth, Workbook->Units, units));
}

float TsWorksheet::GetRowHeight(uint32_t row, TsSizeUnits units) const {
  const TRow* r = FindRow(row);
  // A record whose height type is rhtDefault still falls back to the sheet's default height.
  float h = (r && r->RowHeightType != rhtDefault) ? r->Height : DefaultRowHeight;
  return static_cast<float>(Workbook->ConvertUnits(h, Workbook->Units, units));
}

float TsWorksheet::GetColWidth(uint32_t col, TsSizeUnits units) const {
  const TCol* c = FindCol(col);
  float w = (c && c->ColWidthType != cwtDefault) ? c->Width : DefaultColWidth;
  return static_cast<float>(Workbook->ConvertUnits(w, Workbook->Units, units));
}

// Takes the largest font size among the row's cells, in points, converted to workbook units. Fonts
// of 10 and 14 give 14 points. A row with no cells gives 0.
float TsWorksheet::CalcAutoRowHeight(uint32_t row) const {
  float h = 0;
  for (TCell* c : Cells.GetRowEnumerator(row)) {
    const TsFont* f = ReadCellFont(c);
    if (f) h = std::max(h, f->Size);
  }
  if (h == 0) return 0;
  return static_cast<float>(Workbook->ConvertUnits(h, suPoints, Workbook->Units));
}

float TsWorksheet::GetEffectiveRowHeight(uint32_t row) const {
  const TRow* r = FindRow(row);
  // A custom height always wins. Otherwise a font-based height is used when the row has cells, and
  // the stored or default height is used when it has none.
  if (!r || r->RowHeightType != rhtCustom) {
    float h = CalcAutoRowHeight(row);
    if (h != 0) return h;
  }
  return GetRowHeight(row, Workbook->Units);
}

// ---- merged cells ------------------------------------------------------------------------------

void TsWorksheet::MergeCells(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) {
  // A single-cell range is not a merge and is ignored.
  if (row1 == row2 && col1 == col2) return;
  // A range already anchored at the same top-left is resized in place. Its old cells lose cfMerged
  // first, so cells outside the new size are unmarked.
  if (TsCellRange* old = MergedCells.Find(row1, col1)) {
    for (TCell* c : Cells.GetRangeEnumerator(old->Row1, old->Col1, old->Row2, old->Col2))
      c->Flags &= ~cfMerged;
    old->Row2 = row2;
    old->Col2 = col2;
  } else {
    MergedCells.AddRange(row1, col1, row2, col2);
  }
  // Corners given in reverse order are normalised here for the loops below.
  uint32_t rLo = std::min(row1, row2), rHi = std::max(row1, row2);
  uint32_t cLo = std::min(col1, col2), cHi = std::max(col1, col2);
  // Creating every missing cell of the range is bounded by the workbook's cell budget: a range
  // like A1:XFD1048576 marks the cells that exist and the anchor, and says so in the error log.
  // The whole unsigned range in both directions is 2^64 cells: the area saturates.
  uint64_t height = static_cast<uint64_t>(rHi - rLo) + 1, width = static_cast<uint64_t>(cHi - cLo) + 1;
  // The height and width each reach 2^32 at most, and their product would overflow at 2^64, so it
  // saturates to UINT64_MAX.
  uint64_t area = height > UINT64_MAX / width ? UINT64_MAX : height * width;
  uint64_t inside = 0;
  for (TCell* c : Cells.GetRangeEnumerator(rLo, cLo, rHi, cHi)) {
    (void)c;
    ++inside;
  }
  uint64_t missing = area - inside;
  // Budget is taken only for the cells that do not exist yet, so a range made only of existing
  // cells costs nothing.
  if (missing == 0 || Workbook->TakeCellBudget(missing)) {
    for (uint64_t r = rLo; r <= rHi; ++r)
      for (uint64_t c = cLo; c <= cHi; ++c)
        GetCell(static_cast<uint32_t>(r), static_cast<uint32_t>(c))->Flags |= cfMerged;
  } else {
    // When over budget, the anchor is still created, so the range has a base cell.
    GetCell(row1, col1);
    for (TCell* c : Cells.GetRangeEnumerator(rLo, cLo, rHi, cHi))
      c->Flags |= cfMerged;
    Workbook->AddErrorMsgFmt("Merged range %s:%s exceeds the cell budget; its empty cells were not created.",
                             GetCellString(row1, col1).c_str(), GetCellString(row2, col2).c_str());
  }
  ChangedCell(row1, col1);
}

// A string that does not parse is ignored and no error is logged.
void TsWorksheet::MergeCellsFromString(const std::string& range) {
  uint32_t r1, c1, r2, c2;
  if (ParseCellRangeString(range, r1, c1, r2, c2)) MergeCells(r1, c1, r2, c2);
}

bool TsWorksheet::FindMergedRange(const TCell* cell, uint32_t& row1, uint32_t& col1, uint32_t& row2,
                                  uint32_t& col2) const {
  // The cell's merged flag is checked before any search of MergedCells.
  if (!IsMerged(cell)) return false;
  const TsCellRange* r = MergedCells.FindRangeWithCell(cell->Row, cell->Col);
  if (!r) return false;
  row1 = r->Row1;
  col1 = r->Col1;
  row2 = r->Row2;
  col2 = r->Col2;
  return true;
}

TCell* TsWorksheet::FindMergeBase(const TCell* cell) const {
  uint32_t r1, c1, r2, c2;
  if (!FindMergedRange(cell, r1, c1, r2, c2)) return nullptr;
  // The base is the top-left cell of the range. IsMergeBase compares pointers, so it needs the
  // very cell object that FindCell returns.
  return FindCell(r1, c1);
}

bool TsWorksheet::IsMergeBase(const TCell* cell) const {
  return cell && FindMergeBase(cell) == cell;
}
