/*
 * Declares the Oracle dialect of TDBHelper: double-quoted names, sysdate as the current time,
 * upper-casing of unquoted names, the dual table and the ROWNUM pseudo-column. The longer SQL
 * builders are defined in the .cpp file.
 */
#pragma once
// The dialect of Oracle.
#include "database/DBHelper.h"

class TOracleDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TOracleDBHelper"; }
  std::string QuoteName(const std::string& name) const override { return QuoteWith(name, '"', '"'); }
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::string& keyColumn,
                           const std::vector<std::string>& columnNames,
                           const std::vector<std::string>& valueExprs) const override;
  std::string GetCurrentTimeFunction() const override { return "sysdate"; }
  bool HasStringToDateFunction() const override { return true; }
  // "to_date" for ftDate, ftTime and ftDateTime, "to_timestamp" for ftTimeStamp, '' otherwise.
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  // Oracle needs a FROM clause in every select, so the current time is read from the one-row dual
  // table.
  std::string GetCurrentTimeSql() const override { return "select sysdate from dual"; }
  // " where ROWNUM <= n" after a query without a condition, " and ROWNUM <= n" after one with.
  std::string AddRowLimit(const std::string& query, int rowCount) const override;
  std::string GetFormattedColumn(const std::string& column, const std::string& displayFormat) const override;
  std::string GetFormattedNumberColumn(const std::string& column,
                                       const std::string& numberFormat) const override;
  bool CanGetRecordCount(TUniConnection* connection, const std::string& query) const override;
  bool UpperCasesUnquotedNames() const override { return true; }
  bool NeedsDualTable() const override { return true; }
  bool HasRowNumPseudoColumn() const override { return true; }
};
