#pragma once
// The column type of a new table for a source field that has no database type of its own (a
// spreadsheet or text column): one list per database kind from field-type names to column types.
#include "platform/rtl/NameValueList.h"

#include <map>
#include <string>

class TFieldTypeColumnMap {
public:
  TFieldTypeColumnMap();

  // Makes the list of that kind ("Access", "SQL Server", "Oracle", "MySQL", "DB2", "PostgreSQL",
  // "SQLite", "DBF"; exact letter case) the current one; any other name keeps the previous list.
  void SetDBType(const std::string& dbType);
  // The column type of a field type name such as "ftInteger"; '' while no list is current.
  std::string GetColumnType(const std::string& fieldTypeName) const;
  // The exact decimal column of precision and scale ("decimal(12,2)") on MySQL; elsewhere the
  // kind's floating-point type, as before.
  std::string GetDecimalColumnType(int precision, int scale) const;

  // The user's column type for text fields (config.ini [DBImport] DefaultFieldType); when not
  // empty it wins for string fields whatever the kind.
  std::string DefaultFieldType;
  std::string DBType;

private:
  std::map<std::string, TNameValueList> FLists;
  const TNameValueList* FCurrent = nullptr;
};
