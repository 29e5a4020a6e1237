/*
 * Supplies the MySQL dialect for writing: quoting names and literals, building INSERT ... ON
 * DUPLICATE KEY UPDATE upserts and guarding them, resizing new columns, and reading server facts
 * that decide how a load may run. Catalog questions bind schema and table names as parameters,
 * while statement text is otherwise built from strings. A session time zone becomes either a fixed
 * offset parsed here or a TServerZoneAnswers, which opens a connection of its own from the
 * caller's settings on first use and keeps it until Done. UtcRowRefusal combines IsView, the
 * column catalog checked with ReadsZone and IsNow, and the table's triggers, and reports the first
 * case the server would compute in the session's zone.
 */
#include "database/MysqlDBHelper.h"

#include "platform/db/DBError.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScanner.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <regex>
#include <utility>

namespace {
size_t CountOccurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Counts matches that do not overlap, resuming after each one. Example: "select (select 1)"
  // counts 2.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
    ++n;
  return n;
}

// The integer between "varchar(" and the next ")".
long long VarcharLength(const std::string& lowerType) {
  // digits stays empty when "varchar(" or its ")" is missing, which raises the error below.
  std::string digits;
  const size_t open = lowerType.find("varchar(");
  if (open != std::string::npos) {
    // 8 is the length of "varchar(".
    const size_t from = open + 8;
    const size_t close = lowerType.find(')', from);
    if (close != std::string::npos) digits = platform::rtl::Trim(lowerType.substr(from, close - from));
  }
  long long v = 0;
  const char* b = digits.data();
  const char* e = b + digits.size();
  auto r = std::from_chars(b, e, v);
  // Trim allows spaces around the number: "varchar( 50 )" gives 50. "varchar(max)" raises
  // EConvertError.
  if (digits.empty() || r.ec != std::errc() || r.ptr != e)
    throw EConvertError("'" + digits + "' is not a valid integer value");
  return v;
}
} // namespace

std::string TMysqlDBHelper::QuoteName(const std::string& name) const {
  return platform::rtl::EncloseText(name, '`', '`');
}

std::string TMysqlDBHelper::ModeFreeLiteral(const std::string& text) {
  // The explicit length 3 puts NUL in the character set, which a plain C string would end at. Only
  // these characters read differently with and without NO_BACKSLASH_ESCAPES, so any other text
  // stays a plain quoted literal.
  if (text.find_first_of(std::string("\\\0\x1a", 3)) == std::string::npos)
    return platform::rtl::EncloseText(text, '\'', '\'');
  // Each byte becomes two upper-case hex digits, high nibble first: "a\" gives _utf8mb4 X'615C'.
  // The introducer makes the server read the bytes as utf8mb4 text.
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
    // A quoted part or comment becomes one space, so its words cannot match and the words on
    // either side stay apart. Example: "-- primary key" gives false.
    const size_t end = platform::db::SkipQuotedOrComment(sql, i, syntax);
    if (end != i) {
      code += ' ';
      i = end;
      continue;
    }
    const char c = sql[i++];
    // Tabs and line breaks become spaces, and letters are upper-cased, so the search below only
    // has to deal with spaces and one case.
    code += (c == '\t' || c == '\r' || c == '\n')
                ? ' '
                : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (size_t at = code.find("PRIMARY"); at != std::string::npos; at = code.find("PRIMARY", at + 1)) {
    // A letter, digit or underscore just before means PRIMARY is part of a longer name, as in
    // MYPRIMARY.
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
    size_t k = at + 7;
    // At least one space must follow, so "PRIMARY(KEY" does not count.
    if (k >= code.size() || code[k] != ' ') continue;
    while (k < code.size() && code[k] == ' ')
      ++k;
    // KEY must end its word or the text, so "PRIMARY KEYS" does not count, while "id int primary
    // key" does.
    if (code.compare(k, 3, "KEY") == 0 &&
        (k + 3 == code.size() ||
         !(std::isalnum(static_cast<unsigned char>(code[k + 3])) || code[k + 3] == '_')))
      return true;
  }
  return false;
}

const char* TMysqlDBHelper::StrictEscapingModeSql() {
  // The commas on both sides let replace find the mode at either end. Example:
  // "NO_BACKSLASH_ESCAPES,ANSI_QUOTES" gives ",ANSI_QUOTES,", trimmed to "ANSI_QUOTES", then
  // "ANSI_QUOTES,STRICT_ALL_TABLES". An empty mode turns into NULL through nullif, and concat_ws
  // skips it, leaving "STRICT_ALL_TABLES".
  return "concat_ws(',', nullif(trim(both ',' from replace(concat(',', @@session.sql_mode, ','), "
         "',NO_BACKSLASH_ESCAPES,', ',')), ''), 'STRICT_ALL_TABLES')";
}

std::string TMysqlDBHelper::GuardUpsertKey(const std::string& upsertSql, const std::string& quotedKey) {
  // ON DUPLICATE KEY UPDATE fires on whichever unique index the row meets first. Its first
  // assignment keeps the key of a row that has the file row's key, and for any other row asks
  // for a scalar out of two rows, which the server refuses (only then: IF evaluates one branch).
  static const std::string marker = "\r\nON DUPLICATE KEY UPDATE ";
  // The marker is the exact text GetUpsertSqlSetting writes. A statement without it is returned
  // unchanged.
  const size_t at = upsertSql.find(marker);
  if (at == std::string::npos) return upsertSql;
  const size_t from = at + marker.size();
  const std::string& k = quotedKey;
  // <=> also treats two NULLs as equal. Example with key `id`: `id`=if(`id` <=>
  // values(`id`),`id`,(select 1 union all select 2)).
  std::string guard = k + "=if(" + k + " <=> values(" + k + ")," + k + ",(select 1 union all select 2))";
  // A comma is added only when other assignments follow the marker.
  if (from < upsertSql.size()) guard += ",";
  return upsertSql.substr(0, from) + guard + upsertSql.substr(from);
}

std::string TMysqlDBHelper::EscapeString(const std::string& text) const {
  std::string out;
  out.reserve(text.size() + 8);
  // Every character that MySQL's default mode reads specially inside a string literal, or
  // that a client may cut a statement at (NUL, Ctrl-Z), is written as its escape sequence.
  for (char c : text) {
    // A quote is escaped with a backslash rather than doubled, so the output reads correctly only
    // in a session that honours backslash escapes, as StrictEscapingModeSql keeps it.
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
  // The update sets each column to the same expression that is inserted.
  return GetUpsertSqlSetting(schema, table, keyColumn, names, values, values);
}

std::string TMysqlDBHelper::GetUpsertSqlSetting(const std::string& schema, const std::string& table,
                                                const std::string& keyColumn,
                                                const std::vector<std::string>& names,
                                                const std::vector<std::string>& values,
                                                const std::vector<std::string>& updates) const {
  // All three lists must pair up one to one.
  if (names.size() != values.size() || names.size() != updates.size())
    throw EListError("Upsert: the columns and the values differ in number");
  // The \r\n before ON DUPLICATE KEY UPDATE is the marker GuardUpsertKey looks for.
  return "INSERT INTO " + GetQualifiedName(schema, table) + " (" + ColumnList(names) + ")\r\nVALUES (" +
         ValueList(values) + ")\r\nON DUPLICATE KEY UPDATE " + UpdateList(keyColumn, names, updates, true);
}

bool TMysqlDBHelper::CanGetRecordCount(TUniConnection*, const std::string& query) const {
  // This is a plain substring count, so a name that contains "select" counts too.
  return CountOccurrences(platform::rtl::LowerCase(query), "select") < 2;
}

void TMysqlDBHelper::AdjustNewColumnTypes(TNameValueList& columnTypes) const {
  long long total = 0;
  // -1 marks a column that is not varchar, which the second loop never changes.
  std::vector<long long> lengths(columnTypes.Count(), -1);
  for (size_t i = 0; i < columnTypes.Count(); ++i) {
    const std::string t = platform::rtl::LowerCase(columnTypes.ValueFromIndex(i));
    if (t.find("varchar") == std::string::npos) continue;
    lengths[i] = VarcharLength(t);
    total += lengths[i];
  }
  // Example: three varchar(8000) columns add up to 24000, so all three become text, while a
  // varchar(100) column next to them stays.
  if (total <= 20000) return;
  for (size_t i = 0; i < columnTypes.Count(); ++i)
    if (lengths[i] > 250) columnTypes.SetValueFromIndex(i, "text");
}

namespace {

// The questions about a zone with rules, asked on a connection of their own: opened for the
// questions of one stretch, closed when they are done.
class TServerZoneAnswers : public TZoneAnswers {
public:
  // Only the settings are copied; the caller's connection itself is never used for these
  // questions.
  TServerZoneAnswers(const TUniConnection& like, std::string zone) : Zone(std::move(zone)) {
    Provider = like.ProviderName();
    Server = like.Server();
    Port = like.Port();
    Username = like.Username();
    Password = like.Password();
    Options = like.SpecificOptions;
  }
  // Four digit tables cross-joined number n from 0 to 9999, so one call answers at most 10000
  // instants. Example: first 0, step 3600 and count 3 ask for 0, 3600 and 7200.
  std::vector<std::optional<int64_t>> OffsetsAt(int64_t first, int64_t step, int count) override {
    // The instants first + n * step, n counted by four digits.
    static const std::string Digit =
        "(select 0 as d union all select 1 union all select 2 union all select 3 "
        "union all select 4 union all select 5 union all select 6 union all "
        "select 7 union all select 8 union all select 9)";
    const std::string At = "(" + std::to_string(first) + " + n * " + std::to_string(step) + ")";
    // Open connects on the first question and reuses that connection afterwards.
    TUniQuery q(&Open());
    q.SetSQL("select n, " + OffsetSql(At) +
             " from (select a.d + 10 * b.d + 100 * c.d + 1000 * e.d as n from " + Digit + " a cross join " +
             Digit + " b cross join " + Digit + " c cross join " + Digit + " e) k where n < " +
             std::to_string(count) + " order by n");
    q.Open();
    std::vector<std::optional<int64_t>> out;
    for (; !q.Eof(); q.Next())
      out.push_back(Number(q.Fields(1)));
    q.Close();
    return out;
  }
  std::vector<std::optional<int64_t>> OffsetsAt(const std::vector<int64_t>& instants) override {
    std::vector<std::string> exprs;
    for (int64_t u : instants)
      exprs.push_back(OffsetSql("(" + std::to_string(u) + ")"));
    // All instants are asked in one single-row select, one column each.
    return Row(exprs);
  }
  std::vector<std::optional<int64_t>> InstantsOf(const std::vector<int64_t>& walls) override {
    std::vector<std::string> exprs;
    for (int64_t w : walls)
      exprs.push_back("unix_timestamp('" + TSessionTimeZone::SecondsText(w) + "')");
    return Row(exprs);
  }
  // Releases the connection; a later question opens a new one.
  void Done() override { Conn.reset(); }

private:
  // The offset at an instant: its wall-clock time in the session, counted from 1970-01-01 00:00
  // like the instant; null where the server converts no time.
  static std::string OffsetSql(const std::string& at) {
    // from_unixtime gives the wall-clock time in the session's zone, and timestampdiff counts it
    // from the epoch. Example: in +01:00 at instant 0 the wall time is 01:00, so 3600 - 0 = 3600.
    return "timestampdiff(second, '1970-01-01 00:00:00', from_unixtime(" + at + ")) - " + at;
  }
  static std::optional<int64_t> Number(const TField& f) {
    if (f.IsNull()) return std::nullopt;
    std::string t = f.AsString();
    const size_t dot = t.find('.');
    // Any fractional part is cut off: "3600.000000" gives 3600. Text that does not parse gives
    // null.
    if (dot != std::string::npos) t.erase(dot);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
  }
  std::vector<std::optional<int64_t>> Row(const std::vector<std::string>& exprs) {
    std::vector<std::optional<int64_t>> out;
    // No expressions means no query at all.
    if (exprs.empty()) return out;
    std::string sql;
    for (const std::string& e : exprs)
      sql += (sql.empty() ? "select " : ", ") + e;
    TUniQuery q(&Open());
    q.SetSQL(sql);
    q.Open();
    // Only the first row is read. If there is none, the result is shorter than exprs.
    for (size_t i = 0; i < exprs.size() && !q.Eof(); ++i)
      out.push_back(Number(q.Fields(i)));
    q.Close();
    return out;
  }
  TUniConnection& Open() {
    if (Conn) return *Conn;
    auto c = std::make_unique<TUniConnection>();
    c->SetProviderName(Provider);
    c->SetServer(Server);
    c->SetPort(Port);
    c->SetUsername(Username);
    c->SetPassword(Password);
    c->SpecificOptions = Options;
    c->Connect();
    TUniQuery q(c.get());
    // The zone is bound as a parameter.
    q.SetSQL("set session time_zone = :z");
    q.ParamByName("z").SetAsString(Zone);
    q.ExecSQL();
    // Conn is set only after connecting and setting the zone both succeed, so a failure leaves it
    // empty and the next question tries again.
    Conn = std::move(c);
    return *Conn;
  }

  // The caller's connection settings, copied at construction and read by Open.
  std::string Zone, Provider, Server, Username, Password;
  int Port = 0;
  decltype(TUniConnection::SpecificOptions) Options;
  std::unique_ptr<TUniConnection> Conn;
};

// "+01:00", "-05:30": a fixed offset, in minutes east of UTC.
bool FixedOffset(const std::string& zone, int& minutes) {
  int h = 0, m = 0;
  char sign = 0, colon = 0;
  int used = 0;
  // %n records how many characters were read, which must equal the whole length, so trailing text
  // fails. Example: "-05:30" gives -330; "SYSTEM" and "Europe/Paris" fail.
  if (std::sscanf(zone.c_str(), "%c%d%c%d%n", &sign, &h, &colon, &m, &used) != 4 ||
      used != static_cast<int>(zone.size()) || (sign != '+' && sign != '-') || colon != ':' || m > 59)
    return false;
  minutes = (sign == '-' ? -1 : 1) * (h * 60 + m);
  return true;
}

} // namespace

std::shared_ptr<TSessionTimeZone> TMysqlDBHelper::SessionTimeZone(TUniConnection& connection) {
  TUniQuery q(&connection);
  q.SetSQL("select @@session.time_zone");
  q.Open();
  // No row or NULL counts as UTC.
  const std::string zone = q.Eof() || q.Fields(0).IsNull() ? std::string("+00:00") : q.Fields(0).AsString();
  q.Close();
  int minutes = 0;
  // A fixed offset needs no server. Any other zone gets a TServerZoneAnswers, which asks the
  // server when values need it.
  if (FixedOffset(zone, minutes)) return std::make_shared<TSessionTimeZone>(zone, minutes);
  return std::make_shared<TSessionTimeZone>(zone, std::make_unique<TServerZoneAnswers>(connection, zone));
}

std::map<std::string, std::set<std::string>>
TMysqlDBHelper::UniqueIndexes(TUniConnection& connection, const std::string& qualifiedTable) {
  std::map<std::string, std::set<std::string>> unique;
  TUniQuery q(&connection);
  // SHOW INDEX returns one row per indexed column, so a unique index's columns are gathered under
  // its Key_name.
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

namespace {

// Whether an expression of the table (a DEFAULT, an ON UPDATE, a generated column's) reads the
// clock or the session's zone: a function of the current time or of instants, a variable, or a
// TIMESTAMP column (Instants: their names, in lower case, as the server quotes them).
bool ReadsZone(const std::string& expr, const std::set<std::string>& instants) {
  // Plain substring tests on the lower-cased text. "now(" keeps its parenthesis, so a name that
  // only contains "now" does not match.
  static const char* const Words[] = {"current_timestamp", "now(",          "localtime",  "sysdate",
                                      "curdate",           "current_date",  "curtime",    "current_time",
                                      "unix_timestamp",    "from_unixtime", "convert_tz", "@@"};
  const std::string e = platform::rtl::LowerCase(expr);
  for (const char* w : Words)
    if (e.find(w) != std::string::npos) return true;
  for (const std::string& n : instants)
    if (e.find(n) != std::string::npos) return true;
  return false;
}

// The current instant, as a TIMESTAMP's DEFAULT or ON UPDATE says it: the same in every zone.
bool IsNow(const std::string& expr) {
  // Accepts, for example, CURRENT_TIMESTAMP, current_timestamp(6) and now(), but not now() +
  // interval 1 day.
  static const std::regex Now(
      R"(^\s*(current_timestamp|now|localtime|localtimestamp)\s*(\(\s*\d*\s*\))?\s*$)", std::regex::icase);
  return std::regex_match(expr, Now);
}

} // namespace

std::string TMysqlDBHelper::UtcRowRefusal(TUniConnection& connection, const std::string& schema,
                                          const std::string& table, const std::vector<std::string>& loaded,
                                          bool inserts, bool updates) {
  try {
    // Checks run in a fixed order, returning at the first find: view, generated columns, defaults
    // and ON UPDATE, then triggers.
    if (IsView(connection, schema, table))
      return "write through the view " + table + " in UTC, whose table's defaults and triggers are not known";
    // An empty schema puts database() in the SQL, and then no :s parameter is bound.
    const std::string where = std::string(schema.empty() ? "database()" : ":s");
    struct TColumnInfo {
      std::string Name, Type, Default, Extra, Generation;
      bool HasDefault = false;
    };
    std::vector<TColumnInfo> columns;
    {
      TUniQuery q(&connection);
      q.SetSQL(
          "select COLUMN_NAME, lower(DATA_TYPE), COLUMN_DEFAULT, lower(EXTRA), GENERATION_EXPRESSION from "
          "information_schema.COLUMNS where TABLE_SCHEMA = " +
          where + " and TABLE_NAME = :t order by ORDINAL_POSITION");
      if (!schema.empty()) q.ParamByName("s").SetAsString(schema);
      q.ParamByName("t").SetAsString(table);
      q.Open();
      for (; !q.Eof(); q.Next()) {
        TColumnInfo c;
        c.Name = q.Fields(0).AsString();
        c.Type = q.Fields(1).AsString();
        c.HasDefault = !q.Fields(2).IsNull();
        c.Default = c.HasDefault ? q.Fields(2).AsString() : std::string();
        c.Extra = q.Fields(3).IsNull() ? std::string() : q.Fields(3).AsString();
        c.Generation = q.Fields(4).IsNull() ? std::string() : q.Fields(4).AsString();
        columns.push_back(std::move(c));
      }
      q.Close();
    }
    std::set<std::string> instants, set;
    for (const auto& c : columns)
      if (c.Type == "timestamp") instants.insert("`" + platform::rtl::LowerCase(c.Name) + "`");
    for (const auto& n : loaded)
      set.insert(platform::rtl::LowerCase(n));
    static const std::regex Generated("(virtual|stored|persistent) generated");
    for (const auto& c : columns) {
      const bool instant = c.Type == "timestamp";
      // A generated column is recognised by its expression or by EXTRA. If the expression is
      // empty, nothing can be checked, and it counts as found.
      if (!c.Generation.empty() || std::regex_search(c.Extra, Generated)) {
        if (ReadsZone(c.Generation, instants) || c.Generation.empty())
          return "compute the generated column `" + c.Name + "` in UTC";
        // A generated column that passes is not checked for DEFAULT or ON UPDATE.
        continue;
      }
      // Columns the load sets are skipped, since the load supplies their values.
      if (set.count(platform::rtl::LowerCase(c.Name))) continue;
      // DEFAULT current_timestamp passes on a timestamp column but is refused on a datetime
      // column.
      if (inserts && c.HasDefault && ReadsZone(c.Default, instants) && !(instant && IsNow(c.Default)))
        return "give column `" + c.Name + "` its DEFAULT " + c.Default + " in UTC";
      // on + 10 skips "on update ". Any ON UPDATE on a column that is not timestamp is refused,
      // whatever its expression.
      const size_t on = c.Extra.find("on update ");
      if (updates && on != std::string::npos && !instant)
        return "give column `" + c.Name + "` its ON UPDATE " + c.Extra.substr(on + 10) + " in UTC";
    }
    TUniQuery q(&connection);
    q.SetSQL("select TRIGGER_NAME, upper(EVENT_MANIPULATION) from information_schema.TRIGGERS where "
             "EVENT_OBJECT_SCHEMA = " +
             where + " and EVENT_OBJECT_TABLE = :t order by TRIGGER_NAME");
    if (!schema.empty()) q.ParamByName("s").SetAsString(schema);
    q.ParamByName("t").SetAsString(table);
    q.Open();
    std::string trigger;
    // The first trigger in name order for an event the load performs is reported.
    for (; !q.Eof() && trigger.empty(); q.Next()) {
      const std::string event = q.Fields(1).AsString();
      if ((inserts && event == "INSERT") || (updates && event == "UPDATE")) trigger = q.Fields(0).AsString();
    }
    q.Close();
    if (!trigger.empty()) return "run the trigger " + trigger + " of the table in UTC";
    return "";
  } catch (const std::exception& e) {
    // A lost connection propagates, while any other error becomes a refusal that quotes the
    // message.
    if (IsConnectionLost(e)) throw;
    return "compute in UTC whatever the table computes as a row is written, which could not be read from the "
           "server (" +
           std::string(e.what()) + ")";
  }
}

bool TMysqlDBHelper::IsView(TUniConnection& connection, const std::string& schema, const std::string& table) {
  TUniQuery q(&connection);
  q.SetSQL("select TABLE_TYPE from information_schema.TABLES where TABLE_SCHEMA = " +
           std::string(schema.empty() ? "database()" : ":s") + " and TABLE_NAME = :t");
  if (!schema.empty()) q.ParamByName("s").SetAsString(schema);
  q.ParamByName("t").SetAsString(table);
  q.Open();
  // No row means not a view, and the type is compared ignoring case.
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
    // The connection's own database decides which child tables are named without a schema.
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
  // The table's own foreign keys onto itself are left out, with an empty schema resolved to the
  // connection's database first.
  const std::string tableSchema = schema.empty() ? own : schema;
  while (!q.Eof()) {
    const std::string s = q.Fields(0).AsString(), t = q.Fields(1).AsString();
    const std::string rule = q.Fields(2).AsString();
    if (!(s == tableSchema && t == table)) {
      // Example: "orders (ON DELETE CASCADE)" for a table in the connection's database,
      // "sales.orders (ON DELETE SET NULL)" for one in another schema.
      const std::string name = (s == own ? t : s + "." + t) + " (ON DELETE " + rule + ")";
      // Several constraints with the same table and rule appear once, in the query's order.
      if (seen.insert(name).second) names += (names.empty() ? "" : ", ") + name;
    }
    q.Next();
  }
  q.Close();
  return names;
}
