#pragma once
// Base of the readers of a database table or query.
#include "session/DataReader.h"

#include <vector>

class TDBReader : public TDataReader {
public:
  TDBReader() { HasHeader = true; }

  std::string SourceKind; // "Table" for a whole table, anything else for a query
  std::string SqlText;
  std::string SchemaName;
  std::string TableName;
  int RowCount = 0;
  std::vector<std::string> FieldNames;

  int GetRowCount() override { return RowCount; }
  int GetFieldCount() override { return static_cast<int>(FieldNames.size()); }
  std::string GetSourceDesc() override;
  // The per-user configuration folder + the lower-cased table name + "_bad.csv".
  std::string GetBadFileName() override;

  // Rows fetched per round trip.
  virtual void SetFetchRows(int N) = 0;
  virtual int GetFetchRows() = 0;
};
