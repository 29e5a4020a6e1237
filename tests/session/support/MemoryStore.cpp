/*
 * Keeps every named table in one function-local static map made on first use, so tables last until
 * cleared.
 */
#include "tests/session/support/MemoryStore.h"

std::map<std::string, TMemoryTable>& MemoryTables() {
  static std::map<std::string, TMemoryTable> Tables;
  return Tables;
}

TMemoryTable& AddMemoryTable(const std::string& Name, std::vector<std::string> FieldNames,
                             std::vector<std::vector<std::string>> Rows) {
  TMemoryTable& T = MemoryTables()[Name];
  // Resetting first drops fail-row sets and RowCountUnknown left by an earlier table of the same
  // name.
  T = TMemoryTable();
  T.FieldNames = std::move(FieldNames);
  T.Rows = std::move(Rows);
  return T;
}
