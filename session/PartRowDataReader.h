#pragma once
// A window of rows over another reader: FirstRow (1-based) and at most RowCount rows from there.
// The converter's row limit ends the window; HasNext passes to the inner reader.
#include "session/FilterDataReader.h"

class TPartRowDataReader : public TFilterDataReader {
public:
  TPartRowDataReader(TDataReader& Inner, int FirstRow, int RowCount)
      : TFilterDataReader(Inner), FirstRow(FirstRow), RowCount(RowCount) {}

  int GetRowCount() override;
  // While the source only estimates its rows, the window's end is kept here.
  bool HasNext() override;
  void GotoIndex(int I) override { Reader->GotoIndex(FirstRow - 1 + I); }
  int GetRowIndex() override { return Reader->GetRowIndex() - FirstRow + 1; }

  int GetFirstRow() const { return FirstRow; }

private:
  int FirstRow;
  int RowCount;
};
