/*
 * Keeps a worksheet's cells in arena blocks that double in size, with a free list of released
 * cells, and gives the other (row, column) containers their add helpers. NewRecord and FreeRecord
 * are the tree's record hooks for cells. NewRecord hands out a freed cell first, before the
 * current block's next unused slot. Both of them keep AppendEnd so that TryAppend takes its fast
 * path only while no freed cell waits. Merged ranges are keyed on their top-left anchor, so
 * deleting a row or column rebuilds their index after shifting, shrinking or dropping ranges.
 */
#include "spreadsheet/CellContainers.h"

#include "platform/rtl/BigBlock.h"
#include "spreadsheet/Worksheet.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace {
// Blocks double from a few cells up to 4 MiB: a small sheet stays small, and a large one fills
// whole huge pages (see BigBlock.h).
constexpr size_t FirstBlock = 64;
// With 32-byte cells this is 131072 cells: eleven doublings from 64 reach it, and every later
// block keeps this size.
constexpr size_t MaxBlock = (size_t(4) << 20) / sizeof(TCell);
} // namespace

TsCells::~TsCells() {
  // Cells own nothing outside the arena, which frees itself.
  Index.Clear();
}

TCell* TsCells::NewRecord() {
  TCell* c;
  if (!FreeCells.empty()) {
    c = new (FreeCells.back()) TCell();
    FreeCells.pop_back();
  } else {
    if (BlockNext == BlockEnd) {
      // Block sizes run 64, 128, 256 ... 131072, 131072, each the previous one doubled up to
      // MaxBlock.
      size_t size = Blocks.empty() ? FirstBlock : std::min(BlockSize * 2, MaxBlock);
      const size_t bytes = size * sizeof(TCell);
      Blocks.push_back(std::unique_ptr<TCell, platform::rtl::BlockDeleter>(
          static_cast<TCell*>(platform::rtl::AllocateBlock(bytes)), platform::rtl::BlockDeleter{bytes}));
      BlockSize = size;
      BlockNext = Blocks.back().get();
      BlockEnd = BlockNext + size;
      ArenaCapacity += size;
    }
    c = new (BlockNext++) TCell();
  }
  // While freed cells remain, AppendEnd equals BlockNext, so TryAppend returns nullptr and
  // additions come here and reuse them; once the list is empty, TryAppend may fill the block up to
  // its end.
  AppendEnd = FreeCells.empty() ? BlockEnd : BlockNext;
  c->SetWorksheet(Worksheet);
  return c;
}

void TsCells::FreeRecord(TCell* rec) {
  *rec = TCell();
  // The slot was reset to a default cell above and is queued without a destructor call, which
  // TCell's trivial destructor allows.
  FreeCells.push_back(rec);
  // TryAppend stays off until NewRecord has used up the free list.
  AppendEnd = BlockNext;
}

TCell* TsCells::GetFirstCellOfRow(uint32_t row) const {
  auto e = GetRowEnumerator(row);
  return e.MoveNext() ? e.Current() : nullptr;
}

TCell* TsCells::GetLastCellOfRow(uint32_t row) const {
  auto e = GetReverseRowEnumerator(row);
  return e.MoveNext() ? e.Current() : nullptr;
}

TsComment* TsComments::AddComment(uint32_t row, uint32_t col, const std::string& text) {
  TsComment* c = Add(row, col);
  c->Text = text;
  return c;
}

TsHyperlink* TsHyperlinks::AddHyperlink(uint32_t row, uint32_t col, const std::string& target,
                                        const std::string& tooltip) {
  TsHyperlink* h = Add(row, col);
  h->Target = target;
  h->Tooltip = tooltip;
  return h;
}

TsCellRange* TsMergedCells::AddRange(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) {
  TsCellRange* r = Add(row1, col1);
  r->Row2 = row2;
  r->Col2 = col2;
  return r;
}

TsCellRange* TsMergedCells::FindRangeWithCell(uint32_t row, uint32_t col) const {
  // Ranges come in anchor order, row first, so the break ends the walk once anchors pass the row;
  // every range anchored at or above it is tested.
  for (auto p = Index.First(); p.Valid(); p = TsRowColIndex<TsCellRange>::Next(p)) {
    const TsCellRange* r = p.Value();
    if (r->Row1 > row) break; // anchors beyond the row cannot contain it
    if (r->Row1 <= row && row <= r->Row2 && r->Col1 <= col && col <= r->Col2) return p.Value();
  }
  return nullptr;
}

// Rows 2..4 moved to row 10 become rows 10..12.
void TsMergedCells::MoveRecord(TsCellRange& rec, uint32_t row, uint32_t col) {
  // The range keeps its height and width.
  rec.Row2 = row + (rec.Row2 - rec.Row1);
  rec.Col2 = col + (rec.Col2 - rec.Col1);
  rec.Row1 = row;
  rec.Col1 = col;
}

void TsMergedCells::DeleteRowOrColumn(uint32_t index, bool isRow) {
  std::vector<TsCellRange*> all = Records();
  Index.Clear();
  std::vector<TsCellRange*> keep;
  keep.reserve(all.size());
  for (TsCellRange* r : all) {
    uint32_t& first = isRow ? r->Row1 : r->Col1;
    uint32_t& last = isRow ? r->Row2 : r->Col2;
    // A range wholly after index moves back one; a one-wide range on index is freed; a range
    // spanning index loses one; a range ending before it stays. With rows 3..5, index 1 gives 2..4
    // and index 4 gives 3..4.
    if (index < first) {
      --first;
      --last;
    } else if (index == first && first == last) {
      FreeRecord(r);
      continue;
    } else if (first <= index && index <= last) {
      --last;
    }
    keep.push_back(r);
  }
  // Moved anchors can change the order among ranges of different columns.
  std::sort(keep.begin(), keep.end(), [](const TsCellRange* a, const TsCellRange* b) {
    return RowColKey(a->Row1, a->Col1) < RowColKey(b->Row1, b->Col1);
  });
  for (TsCellRange* r : keep) {
    if (Find(r->Row1, r->Col1)) { // two ranges landed on one anchor: the later one goes
      FreeRecord(r);
      continue;
    }
    InsertRecord(r);
  }
}

TsFormula* TsFormulas::AddFormula(uint32_t row, uint32_t col, const std::string& text,
                                  std::unique_ptr<TsFormulaExpression> parser) {
  TsFormula* f = Add(row, col);
  f->Text = text;
  f->Parser = std::move(parser);
  f->EvalState = 0;
  return f;
}

static_assert(std::is_trivially_destructible_v<TCell>, "cells in the arena are never destroyed one by one");
static_assert(sizeof(TCell) == 32, "a large sheet's memory is mostly its cells: keep one at 32 bytes");
