/*
 * Declares the PostgreSQL dialect and a Redshift subclass that changes only its class name. Both
 * quote names with double quotes, run without transactions, convert date texts with to_timestamp
 * whatever the field type, and limit rows with a trailing limit clause.
 */
#pragma once
// The dialect of PostgreSQL, and of Redshift, which behaves the same in every operation.
#include "database/DBHelper.h"

class TPostgresDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TPostgresDBHelper"; }
  std::string QuoteName(const std::string& name) const override { return QuoteWith(name, '"', '"'); }
  bool UseTransaction() const override { return false; }
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::string& keyColumn,
                           const std::vector<std::string>& columnNames,
                           const std::vector<std::string>& valueExprs) const override;
  bool HasStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType) const override { return "to_timestamp"; }
  std::string GetCurrentTimeSql() const override { return "select now()"; }
  // The limit is appended to the end of the text. Example: "select * from t" with 5 gives "select
  // * from t limit 5".
  std::string AddRowLimit(const std::string& query, int rowCount) const override {
    return query + " limit " + std::to_string(rowCount);
  }
  std::string GetBlobTypeName() const override { return "BYTEA"; }
  std::string GetClobTypeName() const override { return "TEXT"; }
};

class TRedshiftDBHelper : public TPostgresDBHelper {
public:
  std::string ClassName() const override { return "TRedshiftDBHelper"; }
};
