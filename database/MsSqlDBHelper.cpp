/*
 * Builds SQL Server statements. An upsert is one batch that tests for the key's row and then
 * inserts or updates it, and a row limit uses TOP.
 */
#include "database/MsSqlDBHelper.h"

#include "database/AccessDBHelper.h"
#include "platform/rtl/Exception.h"

std::string TMsSqlDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                         const std::string& keyColumn, const std::vector<std::string>& names,
                                         const std::vector<std::string>& values) const {
  if (names.size() != values.size()) throw EListError("Upsert: the columns and the values differ in number");
  const std::string t = GetQualifiedName(schema, table);
  const std::string cond = KeyCondition(keyColumn, names, values);
  // With table t, the batch reads "if not exists (select 1 from t where C) insert into t (...)
  // values (...) else update t set ... where C". The key condition C is built once and used twice.
  return "if not exists (select 1 from " + t + " where " + cond + ")\r\n\tinsert into " + t + " (" +
         ColumnList(names) + ") values (" + ValueList(values) + ")\r\nelse\r\n\tupdate " + t + " set " +
         UpdateList(keyColumn, names, values, false) + " where " + cond;
}

std::string TMsSqlDBHelper::AddRowLimit(const std::string& query, int rowCount) const {
  return AddTopRowLimit(query, rowCount);
}
