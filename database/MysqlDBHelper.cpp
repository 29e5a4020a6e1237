#include "database/MysqlDBHelper.h"

#include "platform/db/Query.h"
#include "platform/db/SqlScanner.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace {
size_t CountOccurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
    ++n;
  return n;
}

// The integer between "varchar(" and the next ")".
long long VarcharLength(const std::string& lowerType) {
  std::string digits;
  const size_t open = lowerType.find("varchar(");
  if (open != std::string::npos) {
    const size_t from = open + 8;
    const size_t close = lowerType.find(')', from);
    if (close != std::string::npos) digits = platform::rtl::Trim(lowerType.substr(from, close - from));
  }
  long long v = 0;
  const char* b = digits.data();
  const char* e = b + digits.size();
  auto r = std::from_chars(b, e, v);
  if (digits.empty() || r.ec != std::errc() || r.ptr != e)
    throw EConvertError("'" + digits + "' is not a valid integer value");
  return v;
}
} // namespace

std::string TMysqlDBHelper::QuoteName(const std::string& name) const {
  return platform::rtl::EncloseText(name, '`', '`');
}

std::string TMysqlDBHelper::ModeFreeLiteral(const std::string& text) {
  if (text.find_first_of(std::string("\\\0\x1a", 3)) == std::string::npos)
    return platform::rtl::EncloseText(text, '\'', '\'');
  static const char* hex = "0123456789ABCDEF";
  std::string out = "_utf8mb4 X'";
  for (unsigned char c : text) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out + "'";
}

bool TMysqlDBHelper::HasPrimaryKeyClause(const std::string& sql) {
  // The words as the server reads them: quoted names, strings and comments are blanked out.
  std::string code;
  code.reserve(sql.size());
  const platform::db::SqlSyntax syntax = platform::db::MysqlSyntax();
  for (size_t i = 0; i < sql.size();) {
    const size_t end = platform::db::SkipQuotedOrComment(sql, i, syntax);
    if (end != i) {
      code += ' ';
      i = end;
      continue;
    }
    const char c = sql[i++];
    code += (c == '\t' || c == '\r' || c == '\n')
                ? ' '
                : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (size_t at = code.find("PRIMARY"); at != std::string::npos; at = code.find("PRIMARY", at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
    size_t k = at + 7;
    if (k >= code.size() || code[k] != ' ') continue;
    while (k < code.size() && code[k] == ' ')
      ++k;
    if (code.compare(k, 3, "KEY") == 0 &&
        (k + 3 == code.size() ||
         !(std::isalnum(static_cast<unsigned char>(code[k + 3])) || code[k + 3] == '_')))
      return true;
  }
  return false;
}

const char* TMysqlDBHelper::StrictEscapingModeSql() {
  return "concat_ws(',', nullif(trim(both ',' from replace(concat(',', @@session.sql_mode, ','), "
         "',NO_BACKSLASH_ESCAPES,', ',')), ''), 'STRICT_ALL_TABLES')";
}

std::string TMysqlDBHelper::GuardUpsertKey(const std::string& upsertSql, const std::string& quotedKey) {
  // ON DUPLICATE KEY UPDATE fires on whichever unique index the row meets first. Its first
  // assignment keeps the key of a row that has the file row's key, and for any other row asks
  // for a scalar out of two rows, which the server refuses (only then: IF evaluates one branch).
  static const std::string marker = "\r\nON DUPLICATE KEY UPDATE ";
  const size_t at = upsertSql.find(marker);
  if (at == std::string::npos) return upsertSql;
  const size_t from = at + marker.size();
  const std::string& k = quotedKey;
  std::string guard = k + "=if(" + k + " <=> values(" + k + ")," + k + ",(select 1 union all select 2))";
  if (from < upsertSql.size()) guard += ",";
  return upsertSql.substr(0, from) + guard + upsertSql.substr(from);
}

std::string TMysqlDBHelper::EscapeString(const std::string& text) const {
  std::string out;
  out.reserve(text.size() + 8);
  // Every character that MySQL's default mode reads specially inside a string literal, or
  // that a client may cut a statement at (NUL, Ctrl-Z), is written as its escape sequence.
  for (char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\'':
      out += "\\'";
      break;
    case '\0':
      out += "\\0";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\x1a':
      out += "\\Z";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string TMysqlDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                         const std::string& keyColumn, const std::vector<std::string>& names,
                                         const std::vector<std::string>& values) const {
  return GetUpsertSqlSetting(schema, table, keyColumn, names, values, values);
}

std::string TMysqlDBHelper::GetUpsertSqlSetting(const std::string& schema, const std::string& table,
                                                const std::string& keyColumn,
                                                const std::vector<std::string>& names,
                                                const std::vector<std::string>& values,
                                                const std::vector<std::string>& updates) const {
  if (names.size() != values.size() || names.size() != updates.size())
    throw EListError("Upsert: the columns and the values differ in number");
  return "INSERT INTO " + GetQualifiedName(schema, table) + " (" + ColumnList(names) + ")\r\nVALUES (" +
         ValueList(values) + ")\r\nON DUPLICATE KEY UPDATE " + UpdateList(keyColumn, names, updates, true);
}

bool TMysqlDBHelper::CanGetRecordCount(TUniConnection*, const std::string& query) const {
  return CountOccurrences(platform::rtl::LowerCase(query), "select") < 2;
}

void TMysqlDBHelper::AdjustNewColumnTypes(TNameValueList& columnTypes) const {
  long long total = 0;
  std::vector<long long> lengths(columnTypes.Count(), -1);
  for (size_t i = 0; i < columnTypes.Count(); ++i) {
    const std::string t = platform::rtl::LowerCase(columnTypes.ValueFromIndex(i));
    if (t.find("varchar") == std::string::npos) continue;
    lengths[i] = VarcharLength(t);
    total += lengths[i];
  }
  if (total <= 20000) return;
  for (size_t i = 0; i < columnTypes.Count(); ++i)
    if (lengths[i] > 250) columnTypes.SetValueFromIndex(i, "text");
}

int TMysqlDBHelper::SessionZoneMinutes(TUniConnection& connection) {
  TUniQuery q(&connection);
  q.SetSQL("select timestampdiff(minute, utc_timestamp(), now())");
  q.Open();
  const int m = q.Eof() ? 0 : static_cast<int>(platform::rtl::StrToInt64Def(q.Fields(0).AsString(), 0));
  q.Close();
  return m;
}

std::string TMysqlDBHelper::ZoneOffsetText(int minutes) {
  const int a = minutes < 0 ? -minutes : minutes;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}

std::map<std::string, std::set<std::string>>
TMysqlDBHelper::UniqueIndexes(TUniConnection& connection, const std::string& qualifiedTable) {
  std::map<std::string, std::set<std::string>> unique;
  TUniQuery q(&connection);
  q.SetSQL("show index from " + qualifiedTable);
  q.Open();
  while (!q.Eof()) {
    if (q.FieldByName("Non_unique").AsString() == "0")
      unique[q.FieldByName("Key_name").AsString()].insert(
          platform::rtl::LowerCase(q.FieldByName("Column_name").AsString()));
    q.Next();
  }
  q.Close();
  return unique;
}

bool TMysqlDBHelper::IsView(TUniConnection& connection, const std::string& schema, const std::string& table) {
  TUniQuery q(&connection);
  q.SetSQL("select TABLE_TYPE from information_schema.TABLES where TABLE_SCHEMA = " +
           std::string(schema.empty() ? "database()" : ":s") + " and TABLE_NAME = :t");
  if (!schema.empty()) q.ParamByName("s").SetAsString(schema);
  q.ParamByName("t").SetAsString(table);
  q.Open();
  const bool view = !q.Eof() && platform::rtl::SameText(q.Fields(0).AsString(), "VIEW");
  q.Close();
  return view;
}

std::string TMysqlDBHelper::TablesEmptyingWouldChange(TUniConnection& connection, const std::string& schema,
                                                      const std::string& table) {
  std::string own;
  {
    TUniQuery d(&connection);
    d.SetSQL("select database()");
    d.Open();
    own = d.Eof() ? std::string() : d.Fields(0).AsString();
    d.Close();
  }
  TUniQuery q(&connection);
  q.SetSQL("select CONSTRAINT_SCHEMA, TABLE_NAME, DELETE_RULE from "
           "information_schema.REFERENTIAL_CONSTRAINTS where UNIQUE_CONSTRAINT_SCHEMA = " +
           std::string(schema.empty() ? "database()" : ":s") +
           " and REFERENCED_TABLE_NAME = :t and DELETE_RULE in ('CASCADE', 'SET NULL') "
           "order by CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME");
  if (!schema.empty()) q.ParamByName("s").SetAsString(schema);
  q.ParamByName("t").SetAsString(table);
  q.Open();
  std::string names;
  std::set<std::string> seen;
  const std::string tableSchema = schema.empty() ? own : schema;
  while (!q.Eof()) {
    const std::string s = q.Fields(0).AsString(), t = q.Fields(1).AsString();
    const std::string rule = q.Fields(2).AsString();
    if (!(s == tableSchema && t == table)) {
      const std::string name = (s == own ? t : s + "." + t) + " (ON DELETE " + rule + ")";
      if (seen.insert(name).second) names += (names.empty() ? "" : ", ") + name;
    }
    q.Next();
  }
  q.Close();
  return names;
}
