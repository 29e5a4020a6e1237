#pragma once
// Loads the rows of an in-memory table into a database table in one go. On MySQL the rows travel
// as LOAD DATA LOCAL INFILE whose data is served from memory by this client's own handler; a
// server that asks for any other file is refused. On SQLite they are inserted in one savepoint.
#include "platform/db/Connection.h"
#include "platform/db/Driver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TMemTable {
public:
  std::vector<std::string> FieldNames;
  std::vector<std::vector<std::optional<std::string>>> Rows; // std::nullopt is NULL
  void Append(std::vector<std::optional<std::string>> row) { Rows.push_back(std::move(row)); }
  void Clear() { Rows.clear(); }
  size_t RecordCount() const { return Rows.size(); }
};

class TUniLoader {
public:
  explicit TUniLoader(TUniConnection* connection = nullptr) : Connection(connection) {}
  TUniConnection* Connection = nullptr;
  std::string Schema; // may be empty: the connection's database
  std::string TableName;
  // Answers the rows loaded. The table's field names name the target columns.
  int64_t LoadFromDataSet(const TMemTable& table);
};
