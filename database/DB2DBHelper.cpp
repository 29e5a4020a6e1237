/*
 * Builds DB2 SQL for two cases: a one-row MERGE upsert matched on a single key column, and a check
 * of whether a record count may be taken, which asks the server for its version.
 */
#include "database/DB2DBHelper.h"

#include "database/DB2RecordCounter.h"
#include "platform/rtl/Exception.h"

std::string TDB2DBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                       const std::string& keyColumn, const std::vector<std::string>& names,
                                       const std::vector<std::string>& values) const {
  // Each column name is paired with the value at the same position, so a mismatch throws before
  // any SQL is built.
  if (names.size() != values.size()) throw EListError("Upsert: the columns and the values differ in number");
  const std::string t = GetQualifiedName(schema, table);
  std::string mergeList, updateList;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string q = QuoteName(names[i]);
    if (i) {
      mergeList += ',';
      updateList += ',';
    }
    mergeList += "merge." + q;
    updateList += "tab." + q + "=merge." + q;
  }
  const std::string k = QuoteName(keyColumn);
  // Example: names a and b with key a give MERGE INTO the qualified table AS tab USING (VALUES
  // (v1,v2)) AS merge ("a","b") ON tab."a" = merge."a". A match updates every listed column, the
  // key included, and no match inserts merge."a",merge."b".
  return "MERGE INTO " + t + " AS tab\r\nUSING (VALUES\r\n\t(" + ValueList(values) + ")\r\n) AS merge (" +
         ColumnList(names) + ")\r\nON tab." + k + " = merge." + k + "\r\nWHEN MATCHED THEN\r\n\tUPDATE SET " +
         updateList + "\r\nWHEN NOT MATCHED THEN\r\n\tINSERT (" + ColumnList(names) + ")\r\n\tVALUES (" +
         mergeList + ")";
}

bool TDB2DBHelper::CanGetRecordCount(TUniConnection* connection, const std::string&) const {
  // With no connection there is no server to ask, so the count is allowed.
  if (!connection) return true;
  TDB2RecordCounter counter;
  counter.SetConnection(connection);
  // A new counter is made on each call, so the version query runs again every time.
  return !counter.IsVersion6();
}
