/*
 * Builds the Oracle-specific pieces of SQL text the loader needs: a MERGE against dual for
 * upserts, the conversion function for date texts, a ROWNUM row limit, to_char formatting of shown
 * columns, and a test for whether a query can be counted. Each method only assembles text from its
 * arguments and the shared builders of TDBHelper (qualified name, key condition, column, update
 * and value lists); nothing is sent to the server here.
 */
#include "database/OracleDBHelper.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

// The MERGE reads from dual, so the row's values appear only in the ON condition and in the two
// branches. names[i] pairs with values[i] by position, which is why a size mismatch throws
// EListError before any text is built.
std::string TOracleDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::string& keyColumn, const std::vector<std::string>& names,
                                          const std::vector<std::string>& values) const {
  if (names.size() != values.size()) throw EListError("Upsert: the columns and the values differ in number");
  return "MERGE INTO " + GetQualifiedName(schema, table) + " USING dual ON (" +
         KeyCondition(keyColumn, names, values) + ")\r\nWHEN MATCHED THEN UPDATE SET " +
         UpdateList(keyColumn, names, values, true) + "\r\nWHEN NOT MATCHED THEN INSERT (" +
         ColumnList(names) + ")\r\nVALUES (" + ValueList(values) + ")";
}

std::string TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
  switch (fieldType) {
  case ftDate:
  case ftTime:
  case ftDateTime:
    return "to_date";
  case ftTimeStamp:
    return "to_timestamp";
  default:
    return "";
  }
}

// The test is a plain substring search on the lowercased text. Example: "select * from t where
// a=1" with 10 gives "select * from t where a=1 and ROWNUM <= 10", while "select * from t" gives
// "select * from t where ROWNUM <= 10".
std::string TOracleDBHelper::AddRowLimit(const std::string& query, int rowCount) const {
  const bool hasWhere = platform::rtl::LowerCase(query).find("where") != std::string::npos;
  return query + (hasWhere ? " and" : " where") + " ROWNUM <= " + std::to_string(rowCount);
}

// An empty format or "default" in any case keeps the plain quoted column; otherwise to_char output
// is aliased back to the quoted column name, so the result keeps the column's name.
std::string TOracleDBHelper::GetFormattedColumn(const std::string& column, const std::string& format) const {
  const std::string q = QuoteName(column);
  if (format.empty() || platform::rtl::LowerCase(format) == "default") return q;
  return "to_char(" + q + ",'" + format + "') " + q;
}

// Unlike GetFormattedColumn, only an empty format keeps the plain column; ltrim removes the blank
// that to_char leaves before a positive number.
std::string TOracleDBHelper::GetFormattedNumberColumn(const std::string& column,
                                                      const std::string& format) const {
  const std::string q = QuoteName(column);
  if (format.empty()) return q;
  return "ltrim(to_char(" + q + ",'" + format + "')) " + q;
}

// A query that contains " pivot" or " unpivot" (with the leading blank, in any case) is reported
// as not countable; every other query is countable.
bool TOracleDBHelper::CanGetRecordCount(TUniConnection*, const std::string& query) const {
  const std::string q = platform::rtl::LowerCase(query);
  return q.find(" pivot") == std::string::npos && q.find(" unpivot") == std::string::npos;
}
