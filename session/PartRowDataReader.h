#pragma once
// A window of rows over another reader: from FirstRow (1-based) on, at most RowCount rows, or
// every row to the end when RowCount is 0. The rows before FirstRow are never delivered, whether
// the inner reader knows its row count or only estimates it while it is still being read (a large
// file read as it is imported): the window moves the inner reader to its first row itself when
// the converter does not (it asks only when the count it sees is above 0).
#include "session/FilterDataReader.h"

class TPartRowDataReader : public TFilterDataReader {
public:
  TPartRowDataReader(TDataReader& Inner, int FirstRow, int RowCount)
      : TFilterDataReader(Inner), FirstRow(FirstRow), RowCount(RowCount) {}

  void Open() override;
  void OpenForPreview() override;
  void OpenFirst(int N) override;
  int GetRowCount() override;
  bool HasNext() override;
  void GotoIndex(int I) override;
  int GetRowIndex() override { return Reader->GetRowIndex() - FirstRow + 1; }
  // The inner reader's messages, after the one that says which rows the window imports.
  std::vector<std::string> TakeMessages() override;

  int GetFirstRow() const { return FirstRow; }
  // "Rows 11 to 15 are imported", "Rows 1425001 to the end are imported".
  std::string RangeText() const;

private:
  int FirstRow;
  int RowCount; // 0: to the end
  bool Positioned = false;
  bool Exhausted = false; // the source has no rows at all
  bool RangeTold = false;
  // The skip passes the end of a source whose count shows only now: the error a known count
  // gives at once.
  [[noreturn]] void RaiseSkipPastEnd(int Total) const;
};
