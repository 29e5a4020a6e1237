/*
 * Builds the PostgreSQL upsert as one statement: a data-modifying CTE updates the row that matches
 * the key and returns it, and the INSERT then runs only when that CTE returned nothing.
 */
#include "database/PostgresDBHelper.h"

#include "platform/rtl/Exception.h"

std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::string& keyColumn,
                                            const std::vector<std::string>& names,
                                            const std::vector<std::string>& values) const {
  if (names.size() != values.size()) throw EListError("Upsert: the columns and the values differ in number");
  // The qualified table name is built once and used in both the UPDATE and the INSERT. Because the
  // INSERT selects its values WHERE NOT EXISTS over the CTE, a key that matched adds no row.
  const std::string t = GetQualifiedName(schema, table);
  return "WITH upsert AS (UPDATE " + t + " SET " + UpdateList(keyColumn, names, values, true) + " WHERE " +
         KeyCondition(keyColumn, names, values) + " RETURNING *)\r\nINSERT INTO " + t + " (" +
         ColumnList(names) + ") SELECT " + ValueList(values) + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}
