/*
 * Builds SQLite's upsert as one INSERT OR REPLACE row; the key column is ignored, since SQLite's
 * unique constraints pick the row that is replaced.
 */
#include "database/SqliteDBHelper.h"

#include "platform/rtl/Exception.h"

std::string TSqliteDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::string&, const std::vector<std::string>& names,
                                          const std::vector<std::string>& values) const {
  // Each name pairs with the value at the same index, so unequal counts are refused before any
  // text is built.
  if (names.size() != values.size()) throw EListError("Upsert: the columns and the values differ in number");
  return "INSERT OR REPLACE INTO " + GetQualifiedName(schema, table) + " (" + ColumnList(names) +
         ")\r\nVALUES (" + ValueList(values) + ")";
}
