#pragma once
// The (row, column) containers of a worksheet: its cells, comments, hyperlinks, merged ranges
// and formulas.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/BigBlock.h"
#include "spreadsheet/RowColTree.h"
#include "spreadsheet/SpreadTypes.h"

template <> struct TsRowColKeyOf<TsCellRange> {
  static uint32_t Row(const TsCellRange& r) { return r.Row1; }
  static uint32_t Col(const TsCellRange& r) { return r.Col1; }
  static void Set(TsCellRange& r, uint32_t row, uint32_t col) {
    r.Row1 = row;
    r.Col1 = col;
  }
};

using TsCellEnumerator = TsRowColEnumerator<TCell>;
using TsCommentEnumerator = TsRowColEnumerator<TsComment>;
using TsHyperlinkEnumerator = TsRowColEnumerator<TsHyperlink>;
using TsCellRangeEnumerator = TsRowColEnumerator<TsCellRange>;

// The cells of one sheet. Cells live in arena blocks that never move, so a TCell* stays valid
// until the cell is deleted or the container freed; freed cells are reused.
class TsCells : public TsRowColAVLTree<TCell> {
public:
  TsCells(TsWorksheet* worksheet, bool ownsData) : TsRowColAVLTree<TCell>(ownsData), Worksheet(worksheet) {}
  ~TsCells() override;

  TCell* AddCell(uint32_t row, uint32_t col, bool* created = nullptr) { return Add(row, col, created); }
  // A new cell past the last one, when it can be made without a search: from the current arena
  // block, at the end of the last leaf of the index. nullptr when AddCell must do it.
  TCell* TryAppend(uint32_t row, uint32_t col, uint32_t sheetHandle) {
    const uint64_t key = RowColKey(row, col);
    if (BlockNext == AppendEnd || !Index.CanAppend(key)) return nullptr;
    // Made with its position in one go rather than cleared and then written.
    TCell* c = new (BlockNext++) TCell{row, col, 0, 0, 0, cctEmpty, false, sheetHandle, {}};
    Index.Append(c, key);
    return c;
  }
  TCell* FindCell(uint32_t row, uint32_t col) const { return Find(row, col); }
  TCell* GetFirstCell() const { return GetFirst(); }
  TCell* GetLastCell() const { return GetLast(); }
  TCell* GetFirstCellOfRow(uint32_t row) const;
  TCell* GetLastCellOfRow(uint32_t row) const;
  TsCellEnumerator GetRowEnumerator(uint32_t row, uint32_t col1 = 0, uint32_t col2 = 0xFFFFFFFFu) const {
    return TsCellEnumerator(this, row, col1, row, col2, false);
  }
  TsCellEnumerator GetReverseRowEnumerator(uint32_t row, uint32_t col1 = 0,
                                           uint32_t col2 = 0xFFFFFFFFu) const {
    return TsCellEnumerator(this, row, col1, row, col2, true);
  }
  TsCellEnumerator GetColEnumerator(uint32_t col, uint32_t row1 = 0, uint32_t row2 = 0xFFFFFFFFu) const {
    return TsCellEnumerator(this, row1, col, row2, col, false);
  }
  // Bytes held by the cell records and the tree (for the memory figures of benchmarks).
  size_t ArenaBytes() const { return ArenaCapacity * sizeof(TCell); }

protected:
  TCell* NewRecord() override;
  void FreeRecord(TCell* rec) override;

private:
  TsWorksheet* Worksheet;
  // Raw storage: a cell is constructed when it is handed out, so a block is touched only once.
  std::vector<std::unique_ptr<TCell, platform::rtl::BlockDeleter>> Blocks;
  size_t BlockSize = 0;
  size_t ArenaCapacity = 0;
  // The current block's next unused cell and its end.
  TCell* BlockNext = nullptr;
  TCell* BlockEnd = nullptr;
  // Where TryAppend must stop: the block's end, or BlockNext itself while freed cells wait to be
  // used again (they go first, so that a streamed read keeps reusing the cells it let go).
  TCell* AppendEnd = nullptr;
  std::vector<TCell*> FreeCells;
};

class TsComments : public TsRowColAVLTree<TsComment> {
public:
  TsComments() : TsRowColAVLTree<TsComment>(true) {}
  ~TsComments() override { Clear(); }
  TsComment* AddComment(uint32_t row, uint32_t col, const std::string& text);
  void DeleteComment(uint32_t row, uint32_t col) { Delete(row, col); }

protected:
  TsComment* NewRecord() override { return new TsComment(); }
  void FreeRecord(TsComment* rec) override { delete rec; }
};

class TsHyperlinks : public TsRowColAVLTree<TsHyperlink> {
public:
  TsHyperlinks() : TsRowColAVLTree<TsHyperlink>(true) {}
  ~TsHyperlinks() override { Clear(); }
  TsHyperlink* AddHyperlink(uint32_t row, uint32_t col, const std::string& target,
                            const std::string& tooltip);
  void DeleteHyperlink(uint32_t row, uint32_t col) { Delete(row, col); }

protected:
  TsHyperlink* NewRecord() override { return new TsHyperlink(); }
  void FreeRecord(TsHyperlink* rec) override { delete rec; }
};

class TsMergedCells : public TsRowColAVLTree<TsCellRange> {
public:
  TsMergedCells() : TsRowColAVLTree<TsCellRange>(true) {}
  ~TsMergedCells() override { Clear(); }
  TsCellRange* AddRange(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2);
  void DeleteRange(uint32_t row, uint32_t col) { Delete(row, col); }
  // The first range in anchor order that contains the cell, nullptr when none.
  TsCellRange* FindRangeWithCell(uint32_t row, uint32_t col) const;
  void DeleteRowOrColumn(uint32_t index, bool isRow) override;

protected:
  TsCellRange* NewRecord() override { return new TsCellRange(); }
  void FreeRecord(TsCellRange* rec) override { delete rec; }
  void MoveRecord(TsCellRange& rec, uint32_t row, uint32_t col) override;
};

// The parsed form of a formula; the formula machinery derives from it.
class TsFormulaExpression {
public:
  virtual ~TsFormulaExpression() = default;
};

struct TsFormula {
  uint32_t Row = 0;
  uint32_t Col = 0;
  std::string Text;
  std::unique_ptr<TsFormulaExpression> Parser;
  int32_t EvalState = 0;
};
using TsFormulaEnumerator = TsRowColEnumerator<TsFormula>;

class TsFormulas : public TsRowColAVLTree<TsFormula> {
public:
  TsFormulas() : TsRowColAVLTree<TsFormula>(true) {}
  ~TsFormulas() override { Clear(); }
  TsFormula* AddFormula(uint32_t row, uint32_t col, const std::string& text,
                        std::unique_ptr<TsFormulaExpression> parser = nullptr);
  void DeleteFormula(const TCell* cell) {
    if (cell) Delete(cell->Row, cell->Col);
  }
  TsFormula* FindFormula(uint32_t row, uint32_t col) const { return Find(row, col); }
  TsFormula* FindFormula(const TCell* cell) const { return cell ? Find(cell->Row, cell->Col) : nullptr; }

protected:
  TsFormula* NewRecord() override { return new TsFormula(); }
  void FreeRecord(TsFormula* rec) override { delete rec; }
};
