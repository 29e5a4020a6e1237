#pragma once
// Reads the rows of a named in-memory table.
#include "session/DataReader.h"
#include "tests/session/support/MemoryStore.h"

class TMemoryDataReader : public TDataReader {
public:
  std::string TableName;
  std::string BadFileName; // empty: the table name + "_bad.csv" in the working folder
  int OpenCount = 0;
  int CloseCount = 0;
  bool Opened = false;

  void Open() override;
  void Close() override;
  void GotoIndex(int I) override;
  bool HasNext() override;
  void Next() override;
  std::string GetFieldName(int I) override;
  std::string GetValue(int I) override;
  int GetRowCount() override;
  int GetFieldCount() override;
  bool IsRowCountUnknown() override;
  std::string GetSourceDesc() override { return "From Memory: " + TableName; }
  std::string GetBadFileName() override { return BadFileName.empty() ? TableName + "_bad.csv" : BadFileName; }

private:
  const TMemoryTable& Table() const;
  void CheckOpen() const;
  int Cursor = 0; // index of the next data row
};
