#pragma once
// The SQL dialect of one database kind: identifier quoting, string escaping, placeholders, the
// upsert statement, date functions, row limits, large-object type names and a few properties.
// Helpers have no state; callers that must produce kind-specific SQL ask one instead of testing
// the kind. Made by TDBObjectFactory::NewDBHelper and owned by the caller.
#include "platform/db/FieldType.h"
#include "platform/rtl/NameValueList.h"
#include "platform/rtl/StrUtils.h"

#include <string>
#include <vector>

class TUniConnection;

class TDBHelper {
public:
  virtual ~TDBHelper() = default;
  virtual std::string ClassName() const { return "TDBHelper"; }

  virtual std::string QuoteName(const std::string& name) const { return name; }
  virtual std::string GetQualifiedName(const std::string& schema, const std::string& name) const;
  virtual std::string EscapeString(const std::string& text) const;
  virtual bool UseTransaction() const { return true; }
  virtual int GetCommitInterval() const { return 1000; }
  // Raises for kinds without an upsert statement.
  virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                   const std::string& keyColumn, const std::vector<std::string>& columnNames,
                                   const std::vector<std::string>& valueExprs) const;
  virtual std::string GetParamExpr(const std::string& paramName, const std::string& columnType) const;
  // Placeholders of large-object columns.
  virtual std::string GetParamExprAlt(const std::string& paramName, const std::string& columnType) const;
  virtual std::string GetCurrentTimeFunction() const { return ""; }
  virtual bool HasStringToDateFunction() const = 0;
  virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
  virtual std::string GetCurrentTimeSql() const { return ""; }
  virtual std::string AddRowLimit(const std::string& query, int /*rowCount*/) const { return query; }
  virtual std::string GetFormattedColumn(const std::string& column, const std::string& displayFormat) const;
  virtual std::string GetFormattedNumberColumn(const std::string& column,
                                               const std::string& numberFormat) const;
  virtual std::string GetBlobTypeName() const { return "BLOB"; }
  virtual std::string GetClobTypeName() const { return "CLOB"; }
  virtual std::string GetNClobTypeName() const { return GetClobTypeName(); }
  // The dialect properties below are answered for completeness; nothing relies on them.
  virtual bool SupportsArrayDMLReturning() const { return false; }
  // Whether a record count of the query may be taken directly (some kinds ask the server).
  virtual bool CanGetRecordCount(TUniConnection* connection, const std::string& query) const;
  virtual bool UpperCasesUnquotedNames() const { return false; }
  virtual bool NeedsDualTable() const { return false; }
  virtual bool HasRowNumPseudoColumn() const { return false; }
  // Adapts the column types (name=type) of a table about to be created.
  virtual void AdjustNewColumnTypes(TNameValueList& /*columnTypes*/) const {}

  // QuoteName of every entry joined with ",".
  std::string QuoteNameList(const std::vector<std::string>& names) const;

protected:
  // open + name + close, the closing character doubled inside; a name that already is one
  // complete identifier quoted that way is returned unchanged.
  static std::string QuoteWith(const std::string& name, char open, char close);
  // The column list (quoted names joined with ","), the value list and the key's value
  // expression shared by the upsert statements.
  std::string ColumnList(const std::vector<std::string>& names) const { return QuoteNameList(names); }
  static std::string ValueList(const std::vector<std::string>& values);
  // QuoteName(key) + "=" + the value expression of the column named key (exact name).
  std::string KeyCondition(const std::string& key, const std::vector<std::string>& names,
                           const std::vector<std::string>& values) const;
  // QuoteName(name) + "=" + value for every column, except the key when skipKey.
  std::string UpdateList(const std::string& key, const std::vector<std::string>& names,
                         const std::vector<std::string>& values, bool skipKey) const;
};
