/*
 * Reads a named in-memory table, looking the table up on every call, so a missing table raises
 * wherever it is used. Cursor counts the rows consumed: Open sets it to 0, Next moves it to the
 * 1-based row now current, and GetValue needs it between 1 and the row count.
 */
#include "tests/session/support/MemoryDataReader.h"

#include <stdexcept>

#include "platform/rtl/Exception.h"

const TMemoryTable& TMemoryDataReader::Table() const {
  auto It = MemoryTables().find(TableName);
  if (It == MemoryTables().end()) throw Exception("Memory table not found: " + TableName);
  return It->second;
}

void TMemoryDataReader::CheckOpen() const {
  if (!Opened) throw Exception("Memory reader is not open: " + TableName);
}

void TMemoryDataReader::Open() {
  (void)Table();
  ++OpenCount;
  Opened = true;
  Cursor = 0;
  RowIndex = 0;
}

void TMemoryDataReader::Close() {
  ++CloseCount;
  Opened = false;
}

void TMemoryDataReader::GotoIndex(int I) {
  CheckOpen();
  Cursor = I;
  RowIndex = I;
}

bool TMemoryDataReader::HasNext() {
  CheckOpen();
  // With 10 rows, HasNext is true for Cursor 0 to 9, so Next reaches row 10 and stops there.
  return Cursor >= 0 && static_cast<size_t>(Cursor) < Table().Rows.size();
}

void TMemoryDataReader::Next() {
  CheckOpen();
  if (!HasNext()) throw Exception("Memory reader has no more rows: " + TableName);
  ++Cursor;
  RowIndex = Cursor;
  // The injected failure is raised after the move, so the failing row is already current.
  if (Table().FailReadAtRows.count(Cursor))
    throw Exception("Injected read failure at row " + std::to_string(Cursor));
}

// Field names can be read without opening the reader.
std::string TMemoryDataReader::GetFieldName(int I) {
  const auto& Names = Table().FieldNames;
  if (I < 0 || static_cast<size_t>(I) >= Names.size())
    throw EListError("Memory reader field index out of range: " + std::to_string(I));
  return Names[I];
}

std::string TMemoryDataReader::GetValue(int I) {
  CheckOpen();
  const auto& T = Table();
  if (Cursor < 1 || static_cast<size_t>(Cursor) > T.Rows.size())
    throw Exception("Memory reader has no current row: " + TableName);
  if (T.FailValueAtRows.count(Cursor))
    throw Exception("Injected value failure at row " + std::to_string(Cursor));
  if (T.FaultValueAtRows.count(Cursor))
    throw std::out_of_range("vector::_M_range_check: injected at row " + std::to_string(Cursor));
  const auto& Row = T.Rows[Cursor - 1];
  if (I < 0 || static_cast<size_t>(I) >= Row.size())
    throw EListError("Memory reader value index out of range: " + std::to_string(I));
  return Row[I];
}

int TMemoryDataReader::GetRowCount() {
  const auto& T = Table();
  // A table flagged as of unknown size reports 0 rows.
  return T.RowCountUnknown ? 0 : static_cast<int>(T.Rows.size());
}

int TMemoryDataReader::GetFieldCount() {
  return static_cast<int>(Table().FieldNames.size());
}

bool TMemoryDataReader::IsRowCountUnknown() {
  return Table().RowCountUnknown;
}
