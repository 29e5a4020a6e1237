/*
 * Gives the shared helper SQLite's forms: names in square brackets, qualified names without a
 * schema, upserts by INSERT OR REPLACE, row caps by a trailing LIMIT, and no text-to-date
 * function.
 */
#pragma once
// The dialect of SQLite.
#include "database/DBHelper.h"
#include "platform/rtl/StrUtils.h"

class TSqliteDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TSqliteDBHelper"; }
  std::string QuoteName(const std::string& name) const override { return QuoteWith(name, '[', ']'); }
  // SQLite has no schemas here: the quoted trimmed name only.
  std::string GetQualifiedName(const std::string& /*schema*/, const std::string& name) const override {
    return QuoteName(platform::rtl::Trim(name));
  }
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::string& keyColumn,
                           const std::vector<std::string>& columnNames,
                           const std::vector<std::string>& valueExprs) const override;
  bool HasStringToDateFunction() const override { return false; }
  // Appends after the whole query, so "select * from t" with 10 gives "select * from t limit 10";
  // a query ending in ";" or its own LIMIT would break.
  std::string AddRowLimit(const std::string& query, int rowCount) const override {
    return query + " limit " + std::to_string(rowCount);
  }
};
