/*
 * Gives the shared helper base DB2's SQL dialect. Identifiers are quoted with double quotes, text
 * is turned into a date with TIMESTAMP_FORMAT, the current time is read from a one-row VALUES
 * table, and rows are limited with a FETCH FIRST clause.
 */
#pragma once
// The dialect of DB2.
#include "database/DBHelper.h"

class TDB2DBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TDB2DBHelper"; }
  std::string QuoteName(const std::string& name) const override { return QuoteWith(name, '"', '"'); }
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::string& keyColumn,
                           const std::vector<std::string>& columnNames,
                           const std::vector<std::string>& valueExprs) const override;
  bool HasStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType) const override { return "TIMESTAMP_FORMAT"; }
  std::string GetCurrentTimeSql() const override { return "select current time from (values 1) as test"; }
  // The clause is added to the end of the whole query text. For example, a rowCount of 10 adds "
  // fetch first 10 rows only".
  std::string AddRowLimit(const std::string& query, int rowCount) const override {
    return query + " fetch first " + std::to_string(rowCount) + " rows only";
  }
  // False on DB2 version 6 servers (the connection is asked).
  bool CanGetRecordCount(TUniConnection* connection, const std::string& query) const override;
};
