/*
 * Reads the catalog of a MySQL or MariaDB connection from INFORMATION_SCHEMA: each method runs a
 * query from NewQuery with schema and table bound as parameters and walks it until Eof.
 * GetTableInfo fills one TTableInfo in two passes over the same query object: first the columns
 * with their types, flags and defaults, then the index rows for the primary key, index columns and
 * uniqueness. Every column default goes through ColumnDefaultText, and ServerQuotesColumnDefaults,
 * asked once per call, tells it whether the server's text is a quoted literal. GetGeneratedColumns
 * and GetAutoIncrementColumns differ only in the condition they hand to ColumnsWhere.
 */
#include "database/MysqlDBDictionary.h"

#include "core/Log.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtl/StrUtils.h"

#include <cstdio>

bool ServerQuotesColumnDefaults(const std::string& serverVersion) {
  // Any server without "MariaDB" in its version is taken to report defaults as plain text, and the
  // number is not parsed.
  if (serverVersion.find("MariaDB") == std::string::npos) return false;
  int major = 0, minor = 0, patch = 0;
  // A replication-compatible prefix "5.5.5-" comes before the real version on some servers.
  std::string v = serverVersion;
  if (v.rfind("5.5.5-", 0) == 0) v = v.substr(6);
  // With fewer than two numbers read, the server counts as quoting; with exactly two, patch stays
  // 0. Example: "5.5.5-10.2.6-MariaDB" loses its prefix, reads 10, 2, 6 and returns false;
  // "10.3.1-MariaDB" returns true on minor 3.
  if (std::sscanf(v.c_str(), "%d.%d.%d", &major, &minor, &patch) < 2) return true;
  if (major != 10) return major > 10;
  if (minor != 2) return minor > 2;
  return patch >= 7;
}

std::string ColumnDefaultText(const std::string& columnDefault, bool isNull, bool quotedDefaults) {
  // A SQL NULL always gives the empty text, whatever the server writes.
  if (isNull) return std::string();
  if (!quotedDefaults) return columnDefault;
  // On a quoting server the bare word NULL is the NULL default, not the four-letter string, which
  // would arrive quoted.
  if (columnDefault == "NULL") return std::string();
  const size_t n = columnDefault.size();
  // Unquoted text such as current_timestamp() or 1.50 is an expression and is returned unchanged;
  // n < 2 also lets a lone quote through as it is.
  if (n < 2 || columnDefault.front() != '\'' || columnDefault.back() != '\'') return columnDefault;
  std::string out;
  out.reserve(n - 2);
  // Only the characters between the outer quotes are read. Example: 'it''s' gives it's.
  for (size_t i = 1; i + 1 < n; ++i) {
    const char c = columnDefault[i];
    // The i + 2 < n test keeps the closing quote from being taken as the second half of a doubled
    // quote.
    if (c == '\'' && i + 2 < n && columnDefault[i + 1] == '\'') {
      out += '\'';
      ++i;
    } else if (c == '\\' && i + 2 < n) {
      const char e = columnDefault[++i];
      switch (e) {
      case '0':
        out += '\0';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'b':
        out += '\b';
        break;
      case 'Z':
        out += '\x1a';
        break;
      case '%':
      case '_':
        out += '\\';
        out += e;
        break; // kept with their backslash, as in MySQL literals
      // Any other escaped character, such as \' or \\, loses its backslash. Example: 'a\nb' gives
      // a, a newline, b.
      default:
        out += e;
        break;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Every schema the server lists, in the order the server returns them.
std::vector<std::string> TMysqlDBDictionary::GetSchemas() {
  auto q = NewQuery();
  q->SetSQL("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
  q->Open();
  std::vector<std::string> out;
  for (; !q->Eof(); q->Next())
    out.push_back(q->FieldByName("SCHEMA_NAME").AsString());
  return out;
}

std::string TMysqlDBDictionary::GetDefaultSchema() {
  // The schema of unqualified names is the connection's database.
  return GetDatabaseName();
}

TNameValueList TMysqlDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  TLog::GetGlobalLogger()->Info("TMysqlDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  auto q = NewQuery();
  // COLUMN_TYPE carries length, precision and attributes, such as int(11) unsigned, which
  // DATA_TYPE lacks.
  q->SetSQL("SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and "
            "TABLE_NAME =:table ORDER BY ORDINAL_POSITION");
  q->ParamByName("schema").SetAsString(schema);
  q->ParamByName("table").SetAsString(table);
  q->Open();
  TNameValueList out;
  for (; !q->Eof(); q->Next())
    out.Add(q->FieldByName("COLUMN_NAME").AsString(),
            platform::rtl::LowerCase(q->FieldByName("COLUMN_TYPE").AsString()));
  return out;
}

std::vector<std::string> TMysqlDBDictionary::ColumnsWhere(const std::string& schema, const std::string& table,
                                                          const std::string& condition) {
  auto q = NewQuery();
  // The condition is wrapped in parentheses so that an OR inside it cannot escape the schema and
  // table filter.
  q->SetSQL("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME "
            "=:table and (" +
            condition + ") ORDER BY ORDINAL_POSITION");
  q->ParamByName("schema").SetAsString(schema);
  q->ParamByName("table").SetAsString(table);
  q->Open();
  std::vector<std::string> out;
  for (; !q->Eof(); q->Next())
    out.push_back(q->FieldByName("COLUMN_NAME").AsString());
  return out;
}

std::vector<std::string> TMysqlDBDictionary::GetGeneratedColumns(const std::string& schema,
                                                                 const std::string& table) {
  // EXTRA says "VIRTUAL GENERATED" or "STORED GENERATED" (MariaDB and MySQL alike); MySQL's
  // "DEFAULT_GENERATED" marks a column with an expression default, which takes values.
  return ColumnsWhere(schema, table,
                      "upper(EXTRA) like '%VIRTUAL GENERATED%' or upper(EXTRA) like '%STORED GENERATED%' "
                      "or upper(EXTRA) like '%PERSISTENT GENERATED%'");
}

std::vector<std::string> TMysqlDBDictionary::GetAutoIncrementColumns(const std::string& schema,
                                                                     const std::string& table) {
  // Matches auto_increment anywhere in EXTRA, in any case, unlike GetTableInfo, which compares
  // EXTRA whole.
  return ColumnsWhere(schema, table, "lower(EXTRA) like '%auto_increment%'");
}

std::unique_ptr<TTableInfo> TMysqlDBDictionary::GetTableInfo(const std::string& schema,
                                                             const std::string& table) {
  TLog::GetGlobalLogger()->Info("TMysqlDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  auto q = NewQuery();
  q->SetSQL(
      "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
      "NUMERIC_PRECISION, NUMERIC_SCALE, EXTRA FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema "
      "and TABLE_NAME =:table ORDER BY ORDINAL_POSITION");
  q->ParamByName("schema").SetAsString(schema);
  q->ParamByName("table").SetAsString(table);
  q->Open();
  // Without a Connection, defaults are taken as plain text.
  const bool quotedDefaults = Connection && ServerQuotesColumnDefaults(Connection->GetServerVersion());
  for (; !q->Eof(); q->Next()) {
    const std::string name = q->FieldByName("COLUMN_NAME").AsString();
    const std::string t = platform::rtl::LowerCase(q->FieldByName("DATA_TYPE").AsString());
    std::string type = t;
    // Decimal and numeric types gain precision and scale, for example decimal(10,2). char,
    // varchar, enum and varbinary gain their length, and other types keep the bare name.
    if (t.find("decimal") != std::string::npos || t.find("numeric") != std::string::npos)
      type = t + "(" + q->FieldByName("NUMERIC_PRECISION").AsString() + "," +
             q->FieldByName("NUMERIC_SCALE").AsString() + ")";
    else if (t == "char" || t == "varchar" || t == "enum" || t == "varbinary")
      type = t + "(" + q->FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString() + ")";
    info->Columns.push_back(name);
    info->Types.SetValue(name, type);
    info->NotNullFlags.SetValue(name, BoolToText(q->FieldByName("IS_NULLABLE").AsString() == "NO"));
    // Only an EXTRA of exactly "auto_increment" sets the flag.
    info->AutoIncrementFlags.SetValue(name,
                                      BoolToText(q->FieldByName("EXTRA").AsString() == "auto_increment"));
    const auto& columnDefault = q->FieldByName("COLUMN_DEFAULT");
    info->Defaults.SetValue(
        name, ColumnDefaultText(columnDefault.AsString(), columnDefault.IsNull(), quotedDefaults));
  }
  // The query is closed before it is given new SQL, and both parameters are bound again for the
  // new statement.
  q->Close();
  q->SetSQL(
      "SELECT INDEX_NAME,COLUMN_NAME,NON_UNIQUE  FROM INFORMATION_SCHEMA.STATISTICS  WHERE TABLE_SCHEMA = "
      ":schema and TABLE_NAME=:table ORDER BY INDEX_NAME, SEQ_IN_INDEX");
  q->ParamByName("schema").SetAsString(schema);
  q->ParamByName("table").SetAsString(table);
  q->Open();
  for (; !q->Eof(); q->Next()) {
    const std::string index = q->FieldByName("INDEX_NAME").AsString();
    const std::string column = q->FieldByName("COLUMN_NAME").AsString();
    // Primary-key columns are only flagged and never enter IndexColumns or IndexTypes.
    if (index == "PRIMARY") {
      info->PrimaryKeyFlags.SetValue(column, BoolToText(true));
      continue;
    }
    // The first row of an index adds it, and later rows append to it. Example: idx on (a, b) ends
    // as "a,b".
    const int at = info->IndexColumns.IndexOfName(index);
    if (at < 0)
      info->IndexColumns.Add(index, column);
    else
      info->IndexColumns.SetValueFromIndex(
          static_cast<size_t>(at), info->IndexColumns.ValueFromIndex(static_cast<size_t>(at)) + "," + column);
    // Set again for every row of the index, with the same value each time.
    info->IndexTypes.SetValue(index,
                              q->FieldByName("NON_UNIQUE").AsString() == "0" ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}
