/*
 * Adapts the generic helper to SQL Server: names go in square brackets, parameters are cast with
 * convert to the column type, the commit interval is 100, and the current time comes from
 * getdate().
 */
#pragma once
// The dialect of SQL Server and Azure SQL.
#include "database/DBHelper.h"

class TMsSqlDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TMsSqlDBHelper"; }
  std::string QuoteName(const std::string& name) const override { return QuoteWith(name, '[', ']'); }
  int GetCommitInterval() const override { return 100; }
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::string& keyColumn,
                           const std::vector<std::string>& columnNames,
                           const std::vector<std::string>& valueExprs) const override;
  std::string GetParamExpr(const std::string& paramName, const std::string& columnType) const override {
    // For example, parameter p1 with column type datetime gives "convert(datetime,:p1)".
    return "convert(" + columnType + ",:" + paramName + ")";
  }
  std::string GetParamExprAlt(const std::string& paramName, const std::string& columnType) const override {
    // The alternate form is the same convert expression.
    return GetParamExpr(paramName, columnType);
  }
  // No string-to-date function is reported for this dialect, because the convert in the parameter
  // expression already casts dates.
  bool HasStringToDateFunction() const override { return false; }
  std::string GetCurrentTimeSql() const override { return "select getdate()"; }
  std::string AddRowLimit(const std::string& query, int rowCount) const override;
  // These type names are display text that lists several types, not a single column type.
  std::string GetBlobTypeName() const override { return "IMAGE, VARBINARY(MAX)"; }
  std::string GetClobTypeName() const override { return "[N]TEXT, [N]VARCHAR(MAX)"; }
  std::string GetNClobTypeName() const override { return "NVARCHAR(MAX)"; }
};
