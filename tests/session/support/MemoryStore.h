#pragma once
// In-memory tables that the test edition reads from and writes to, by name. A table can be told
// to fail at given rows so that tests can watch how errors travel.
#include <map>
#include <set>
#include <string>
#include <vector>

struct TMemoryTable {
  std::vector<std::string> FieldNames;
  std::vector<std::vector<std::string>> Rows;
  std::set<int> FailReadAtRows;   // 1-based data rows whose Next raises
  std::set<int> FailValueAtRows;  // 1-based data rows whose values raise when read
  std::set<int> FaultValueAtRows; // 1-based data rows whose values meet a fault of the program
  bool RowCountUnknown = false;   // the reader reports 0 rows and IsRowCountUnknown
};

// The tables of the process; tests clear it in their set-up.
std::map<std::string, TMemoryTable>& MemoryTables();

// Adds (or replaces) a table.
TMemoryTable& AddMemoryTable(const std::string& Name, std::vector<std::string> FieldNames,
                             std::vector<std::vector<std::string>> Rows);
