/*
 * Builds the CREATE TABLE and CREATE INDEX statements from a TTableInfo. BuildCreateScript stores
 * the description, marks key and single-column unique columns NOT NULL, derives distinct column
 * names within the dialect's length limit, and then writes the table statement plus one statement
 * per index that touches no key column. GetScript joins these with semicolons, and Execute runs a
 * script through SqlExecutor between the BeforeExecute and AfterExecute hooks. Name checks and
 * cleaning use the character lists that Init fills, and the MySQL dialect supplies types,
 * defaults, table options and lower-casing of names.
 */
#include "database/TableCreator.h"

#include "core/StrHelpers.h"
#include "database/ImportDefaults.h"
#include "database/MysqlDBHelper.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::LowerCase;
using platform::rtl::ReplaceAll;
using platform::rtl::SameText;
using platform::rtl::Trim;

namespace {
bool ContainsText(const std::vector<std::string>& list, const std::string& name) {
  for (const auto& s : list)
    if (SameText(s, name)) return true;
  return false;
}

// Length in bytes of the UTF-8 character that starts with byte c (1 for a stray byte).
size_t Utf8Length(unsigned char c) {
  if (c >= 0xF0 && c <= 0xF7) return 4;
  // Bytes F8 to FF are not UTF-8 lead bytes and count alone, as do continuation bytes 80 to BF,
  // which reach the last return.
  if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// A default that MySQL reads as a Boolean or bit value without quotes.
bool IsPlainBitLiteral(const std::string& text) {
  if (SameText(text, "true") || SameText(text, "false")) return true;
  int64_t v = 0;
  // Any text that parses as a 64-bit integer counts, such as "1" or "-5"; "1.0" does not and is
  // quoted.
  return platform::rtl::TryStrToInt64(text, v);
}
} // namespace

void TTableCreator::Init() {
  FillDataTypes();
  FillNonKeyTypes();
  RemovedChars = {"\"", "[", "]"};
  ForbiddenChars = {"(", ")", "'", "#", "$"};
  ReplacedChars = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  ReplacedWideChars = {"\xEF\xBC\x88", "\xEF\xBC\x89"}; // full-width "(" and ")"
  CreateDBHelper();
  // This must follow FillDataTypes and CreateDBHelper, which supply the default type and the
  // helper it reads. Because the user's setting replaces DefaultDataType only afterwards,
  // FieldTypeModes keeps the dialect's own default.
  FieldTypeModes = {LowerCase(DefaultDataType), LowerCase(DBHelper->GetClobTypeName())};
  const std::string setting = ImportDefaultFieldType();
  if (!setting.empty()) DefaultDataType = setting;
}

int TTableCreator::CharCount(const std::string& text) {
  int n = 0;
  // Steps from lead byte to lead byte, so a three-byte character counts once: "é1" is three bytes
  // and two characters.
  for (size_t i = 0; i < text.size(); i += Utf8Length(static_cast<unsigned char>(text[i])))
    ++n;
  return n;
}

std::string TTableCreator::CutChars(const std::string& text, int count) {
  size_t i = 0;
  for (int n = 0; n < count && i < text.size(); ++n)
    i += Utf8Length(static_cast<unsigned char>(text[i]));
  // The min keeps a truncated last sequence from reaching past the end; a count larger than the
  // text, such as 5 for "ab", returns the whole text.
  return text.substr(0, std::min(i, text.size()));
}

void TTableCreator::GetQualifiedTableName(std::string& text) {
  // Without a description, both schema and table name are empty.
  text = DBHelper->GetQualifiedName(TableInfo ? TableInfo->Schema : std::string(),
                                    TableInfo ? TableInfo->TableName : std::string());
}

void TTableCreator::AddAutoIncrementClause(const std::string& column, std::string& text) {
  std::string clause;
  GetAutoIncrementClause(clause);
  text = column + clause;
}

// Key columns and the column of a one-column unique index are NOT NULL besides the columns the
// description marks itself: a "Not Null" the user checked is kept.
void TTableCreator::MarkNotNull(TTableInfo& info) {
  for (size_t i = 0; i < info.PrimaryKeyFlags.Count(); ++i)
    if (TextToBool(info.PrimaryKeyFlags.ValueFromIndex(i)))
      info.NotNullFlags.SetValue(info.PrimaryKeyFlags.Names(i), BoolToText(true));
  for (size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const std::string& columns = info.IndexColumns.ValueFromIndex(i);
    // Only a single-column unique index qualifies; its column list is then exactly the column
    // name. For example, "email" is marked, but "a,b" is not.
    if (info.IndexTypes.Values(info.IndexColumns.Names(i)) == "UNIQUE" &&
        columns.find(',') == std::string::npos)
      info.NotNullFlags.SetValue(columns, BoolToText(true));
  }
}

void TTableCreator::BuildCreateScript(TTableInfo& info) {
  SetTableInfo(&info);
  // Marking happens before the statement is built, so the added NOT NULL flags appear in the
  // column clauses.
  MarkNotNull(info);
  BuildCreateTableSql();
  BuildCreateIndexSql();
}

void TTableCreator::BuildCreateTableSql() {
  TTableInfo& info = *TableInfo;
  const int limit = GetMaxFieldNameLength();
  ColumnNames.clear();
  for (const std::string& column : info.Columns) {
    std::string name = CharCount(column) > limit ? CutChars(column, limit) : column;
    // Names are compared without regard to case, so "ID" and "id" clash. The suffix space is taken
    // from the limit: with limit 64, a 64-character name that is already used becomes its first 62
    // characters plus "_2", then "_3" and so on until one is free.
    if (ContainsText(ColumnNames, name)) {
      for (int n = 2;; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        const int room = limit - static_cast<int>(suffix.size());
        const std::string candidate = (CharCount(name) > room ? CutChars(name, room) : name) + suffix;
        if (!ContainsText(ColumnNames, candidate)) {
          name = candidate;
          break;
        }
      }
    }
    ColumnNames.push_back(name);
  }

  std::string qualified;
  GetQualifiedTableName(qualified);
  std::string text = "create table " + qualified + " (\r\n";
  std::string keys;
  for (size_t i = 0; i < ColumnNames.size(); ++i) {
    // The description is keyed by the source column name, while the statement uses the cleaned
    // name; both lists share positions.
    const std::string& source = info.Columns[i];
    // FieldInfo is reset for each column because the dialect's GetDefaultClause reads the current
    // column from it.
    FieldInfo = TFieldInfo{};
    FieldInfo.Name = ColumnNames[i];
    FieldInfo.DataType = info.Types.Values(source);
    FieldInfo.NotNull = info.IsNotNull(source);
    FieldInfo.PrimaryKey = info.IsPrimaryKey(source);
    FieldInfo.AutoIncrement = info.IsAutoIncrement(source);
    FieldInfo.Default = Trim(info.Defaults.Values(source));
    // A column without a type in the description gets the default data type.
    if (FieldInfo.DataType.empty()) FieldInfo.DataType = DefaultDataType;
    std::string type;
    FormatDataType(FieldInfo.DataType, type);
    std::string column = DBHelper->QuoteName(FieldInfo.Name) + " " + type;
    if (!FieldInfo.Default.empty()) {
      std::string clause;
      GetDefaultClause(clause);
      column += clause;
    }
    if (FieldInfo.NotNull) column += " not null ";
    if (FieldInfo.AutoIncrement) AddAutoIncrementClause(column, column);
    text += column + ",\r\n";
    if (FieldInfo.PrimaryKey) keys += DBHelper->QuoteName(FieldInfo.Name) + ",";
  }
  // A column whose own type text declares the key leaves no key clause to add; the words in a
  // name or a default do not count.
  if (keys.empty() || TMysqlDBHelper::HasPrimaryKeyClause(text)) {
    // Trim drops the final line break, so the last character is the comma of the last column.
    text = RemoveTrailingChar(Trim(text), ',');
  } else {
    keys.pop_back();
    // The constraint name removes spaces and turns dashes into underscores; table "Sales-Q1" gives
    // "pk_Sales_Q1", cut to the column-name limit.
    std::string keyName = ReplaceAll(ReplaceAll(info.TableName, " ", ""), "-", "_");
    keyName = CutChars("pk_" + keyName, GetMaxFieldNameLength());
    text += "CONSTRAINT " + DBHelper->QuoteName(keyName) + " PRIMARY KEY(" + keys + ")";
  }
  std::string options;
  GetTableOptions(options);
  // Dialect options such as the character set go after the closing parenthesis.
  CreateTableSql = text + "\r\n)" + options;
}

void TTableCreator::BuildCreateIndexSql() {
  IndexSqls.clear();
  TTableInfo& info = *TableInfo;
  std::vector<std::string> used;
  std::string qualified;
  GetQualifiedTableName(qualified);
  for (size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const std::vector<std::string> columns = SplitText(info.IndexColumns.ValueFromIndex(i), ",");
    bool onKey = false;
    for (const auto& c : columns)
      if (info.IsPrimaryKey(c)) onKey = true;
    // An index whose columns include any primary-key column is left out of the script.
    if (onKey) continue;
    // The index name comes from the index entry's name, with spaces removed, cut to the limit and
    // dots turned into underscores.
    std::string name = CutChars(ReplaceAll(info.IndexColumns.Names(i), " ", ""), GetMaxFieldNameLength());
    name = ReplaceAll(name, ".", "_");
    if (ContainsText(used, name)) {
      // The same name twice would fail the script; a numbered name is used instead.
      const std::string stem = CharCount(name) > 3 ? CutChars(name, CharCount(name) - 3) : name;
      for (int n = 0;; ++n) {
        const std::string candidate = stem + "_" + std::to_string(n);
        if (!ContainsText(used, candidate)) {
          name = candidate;
          break;
        }
      }
    }
    used.push_back(name);
    std::vector<std::string> quoted;
    for (const auto& c : columns)
      quoted.push_back(DBHelper->QuoteName(c));
    // "UNIQUE" must match exactly, including case.
    const bool unique = info.IndexTypes.Values(info.IndexColumns.Names(i)) == "UNIQUE";
    IndexSqls.push_back("create " + std::string(unique ? "unique " : "") + "index " +
                        DBHelper->QuoteName(name) + " on " + qualified + " (" + JoinText(quoted, ",") + ")");
  }
}

void TTableCreator::GetScript(std::string& text) const {
  text = CreateTableSql;
  // Every statement ends with ";", adding one only where it is missing.
  if (text.empty() || text.back() != ';') text += ";";
  std::string indexes;
  for (const auto& s : IndexSqls)
    indexes += s + "\r\n";
  // When every index statement is blank, the script is just the table statement.
  if (Trim(indexes).empty()) return;
  for (const auto& s : IndexSqls) {
    text += "\r\n" + s;
    if (s.empty() || s.back() != ';') text += ";";
  }
}

std::string TTableCreator::GetScript() const {
  std::string text;
  GetScript(text);
  return text;
}

bool TTableCreator::Execute(const std::string& script) {
  BeforeExecute();
  // Without an executor the result is false, and both hooks still run.
  const bool ok = SqlExecutor && SqlExecutor->ExecuteScript(script);
  AfterExecute();
  return ok;
}

void TTableCreator::CheckName(const std::string& name, int limit, const char* what, std::string& message) {
  message.clear();
  // Length is checked first and ends the check, so an over-long name reports only its length.
  if (CharCount(name) > limit) {
    message = std::string(what) + " Name length can not > " + std::to_string(limit) + ".";
    return;
  }
  // A character that cannot be seen between quotes is named instead.
  std::string found, named;
  for (const auto* list : {&ForbiddenChars, &ReplacedChars})
    for (const auto& c : *list) {
      if (name.find(c) == std::string::npos) continue;
      // Space and tab are named in words; other characters are listed between quotes. For "a b(",
      // the message lists "(" between quotes and ends with "or a space".
      const char* word = c == " " ? "a space" : c == "\t" ? "a tab" : nullptr;
      if (word)
        named += (named.empty() ? "" : " or ") + std::string(word);
      else
        found += c + " ";
    }
  if (found.empty() && named.empty()) return;
  message = std::string(what) + " Name can not contain ";
  if (!found.empty()) message += "char \" " + found + " \"";
  if (!found.empty() && !named.empty()) message += " or ";
  message += named + ".";
}

void TTableCreator::CheckTableName(const std::string& name, std::string& message) {
  CheckName(name, GetMaxTableNameLength(), "Table", message);
}
void TTableCreator::CheckFieldName(const std::string& name, std::string& message) {
  CheckName(name, GetMaxFieldNameLength(), "Field", message);
}
void TTableCreator::CheckIndexName(const std::string& name, std::string& message) {
  CheckName(name, GetMaxFieldNameLength(), "Index", message);
}

std::string TTableCreator::ApplyPathRule(const std::string& name) const {
  const std::vector<std::string> pieces = SplitText(name, ".");
  std::string out = name;
  // A piece equal to the next piece plus "s" drops everything up to and including that piece and
  // its dot: "order.items.item.price" becomes "item.price", and later "item_price". A piece with a
  // dash whose part after the dash starts with the next piece, ignoring case, is replaced by its
  // part before the dash.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const std::string& p = pieces[i];
    const std::string& q = pieces[i + 1];
    if (p == q + "s") {
      const size_t at = out.find(p + ".");
      if (at != std::string::npos) out.erase(0, at + p.size() + 1);
    } else if (p.find('-') != std::string::npos && platform::rtl::StartsText(StrAfter(p, "-"), q)) {
      const size_t at = out.find(p);
      if (at != std::string::npos) out.replace(at, p.size(), StrBefore(p, "-"));
    }
  }
  return out;
}

void TTableCreator::NormalizeTableName(const std::string& name, std::string& text) {
  std::string s = Trim(name);
  for (const auto* list : {&RemovedChars, &ForbiddenChars})
    for (const auto& c : *list)
      s = ReplaceAll(s, c, "");
  for (const auto* list : {&ReplacedChars, &ReplacedWideChars})
    for (const auto& c : *list)
      s = ReplaceAll(s, c, "_");
  // The text is cut to the limit before the dialect's NormalizeName, so the dialect sees at most
  // the limit's number of characters.
  NormalizeName(CutChars(s, GetMaxTableNameLength()), text);
}

void TTableCreator::NormalizeFieldName(const std::string& name, std::string& text) {
  std::string s = Trim(name);
  for (const auto* list : {&RemovedChars, &ForbiddenChars})
    for (const auto& c : *list)
      s = ReplaceAll(s, c, "");
  // The path rule runs before dots are replaced, since it splits on them, and after removed and
  // forbidden characters are gone.
  s = ApplyPathRule(s);
  for (const auto* list : {&ReplacedChars, &ReplacedWideChars})
    for (const auto& c : *list)
      s = ReplaceAll(s, c, "_");
  NormalizeName(CutChars(s, GetMaxFieldNameLength()), text);
}

std::string TTableCreator::NormalizeTableName(const std::string& name) {
  std::string text;
  NormalizeTableName(name, text);
  return text;
}

std::string TTableCreator::NormalizeFieldName(const std::string& name) {
  std::string text;
  NormalizeFieldName(name, text);
  return text;
}

// ---------------------------------------------------------------- MySQL

TMysqlTableCreator::TMysqlTableCreator() {
  // Init runs here rather than in the base constructor, because virtual calls made during base
  // construction would not reach this dialect's overrides.
  Init();
}

void TMysqlTableCreator::CreateDBHelper() {
  DBHelper = std::make_unique<TMysqlDBHelper>();
}

void TMysqlTableCreator::FillDataTypes() {
  DataTypes = {"bigint",       "binary(50)", "bit",       "blob",       "bool",
               "boolean",      "char(255)",  "date",      "datetime",   "decimal(18, 2)",
               "double",       "enum",       "float",     "int",        "longblob",
               "longtext",     "mediumblob", "mediumint", "mediumtext", "numeric(18, 2)",
               "real",         "set",        "smallint",  "text",       "time",
               "timestamp",    "tinyblob",   "tinyint",   "tinytext",   "varbinary(50)",
               "varchar(255)", "year"};
  // Used for any column whose description gives no type.
  DefaultDataType = "varchar(255)";
}

void TMysqlTableCreator::FillNonKeyTypes() {
  NonKeyTypes = {"binary", "blob",     "tinyblob",   "mediumblob", "longblob",
                 "text",   "tinytext", "mediumtext", "longtext",   "varbinary"};
}

void TMysqlTableCreator::GetDefaultClause(std::string& text) {
  const std::string& type = FieldInfo.DataType;
  const std::string& value = FieldInfo.Default;
  // Types are compared exactly. A timestamp, date or datetime column ignores the given value and
  // defaults to the current time; a boolean or bit column with a plain literal is written
  // unquoted; and any other value becomes a string literal.
  if (type == "timestamp")
    text = " DEFAULT CURRENT_TIMESTAMP ";
  else if (type == "date" || type == "datetime")
    text = " DEFAULT NOW() ";
  else if ((type == "boolean" || type == "bit") && IsPlainBitLiteral(value))
    text = " DEFAULT " + value + " ";
  else
    text = " DEFAULT " + TMysqlDBHelper::ModeFreeLiteral(value) + " "; // the same under any sql_mode
}

void TMysqlTableCreator::GetTableOptions(std::string& text) {
  // Table, not server, defaults, so that four-byte characters can be stored whatever the server's
  // own charset is.
  text = " default charset utf8mb4 COLLATE utf8mb4_general_ci";
}

void TMysqlTableCreator::NormalizeName(const std::string& name, std::string& text) {
  const std::string lower = LowerCase(name);
  text.clear();
  for (size_t i = 0; i < lower.size();) {
    // The min caps a truncated sequence at the end; only a complete four-byte character becomes
    // one "_", which keeps the character count unchanged.
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(lower[i])), lower.size() - i);
    if (n == 4)
      text += '_';
    else
      text.append(lower, i, n);
    i += n;
  }
}
