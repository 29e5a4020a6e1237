/*
 * Tests that TMysqlDBDictionary reads table metadata from a live MySQL or MariaDB server, along
 * with the helpers that turn raw column defaults into texts, the script executor, and the object
 * factory that puts logon, connection, dictionary and executor on one connection. Server tests
 * begin with TABULON_MYSQL_OR_SKIP and use the connection c it declares. They create tables under
 * testdb::UniqueName names and drop them from a destructor, so the drop still runs when a failed
 * ASSERT returns early. Table and column names with quotes and backquotes are written by the test
 * itself with Backquoted, so the dictionary must do its own quoting to read them back.
 */
#include "database/DBLogon.h"
#include "database/DBLogonFactory.h"
#include "database/DBObjectFactory.h"
#include "database/MysqlDBDictionary.h"
#include "database/UniSqlExecutor.h"
#include "platform/db/DBError.h"
#include "platform/db/Query.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {
// Wraps a name in backquotes and doubles each backquote inside it, so a`b becomes `a``b`, the
// MySQL way to write an identifier that contains one.
std::string Backquoted(const std::string& name) {
  std::string out = "`";
  for (char c : name) {
    out += c;
    if (c == '`') out += '`';
  }
  return out + "`";
}

// Drops every listed table when the test scope ends, including after an ASSERT returns early. It
// holds a reference, so the connection must outlive it.
struct DropAfter {
  TUniConnection& c;
  std::vector<std::string> tables;
  ~DropAfter() {
    for (const auto& t : tables)
      c.ExecSQL("drop table if exists " + Backquoted(t));
  }
};
} // namespace

TEST(MysqlDBDictionary, DefaultsAreTheirTextsEmptyForNull) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = testdb::UniqueName("defaults");
  DropAfter drop{*c, {t}};
  // The defaults separate a real NULL from the text 'NULL' and cover a doubled quote, an escaped
  // backslash, an escaped newline, an empty string, numbers and an expression. The C++ text
  // "a\\\\b" sends two backslashes to the server, which reads them as one.
  c->ExecSQL(
      "create table " + Backquoted(t) +
      " (q varchar(20) default 'it''s', bs varchar(20) default 'a\\\\b', word varchar(20) default 'NULL', "
      "nul varchar(20), notnul int not null, explicit_null int default null, empty varchar(9) default '', "
      "lf varchar(9) default 'x\\ny', num decimal(10,2) default 1.50, neg int default -7, "
      "ts datetime default current_timestamp)");
  TMysqlDBDictionary dict;
  dict.SetConnection(c.get());
  const auto info = dict.GetTableInfo(c->Database(), t);
  // Each case pairs a column with the text Defaults must hold. No default, an explicit default
  // null, and NOT NULL without a default all read as "", the same as the empty-string default.
  struct Case {
    const char* column;
    std::string text;
  } cases[] = {{"q", "it's"},         {"bs", "a\\b"}, {"word", "NULL"}, {"nul", ""},     {"notnul", ""},
               {"explicit_null", ""}, {"empty", ""},  {"lf", "x\ny"},   {"num", "1.50"}, {"neg", "-7"}};
  for (const auto& k : cases)
    EXPECT_EQ(info->Defaults.Values(k.column), k.text) << k.column;
  // An expression stays as the server spells it (MariaDB "current_timestamp()", MySQL
  // "CURRENT_TIMESTAMP").
  std::string ts = info->Defaults.Values("ts");
  for (char& ch : ts)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // rfind from position 0 can only match at the start, so this accepts any lowered text that
  // begins with current_timestamp, with or without the brackets.
  EXPECT_EQ(ts.rfind("current_timestamp", 0), 0u) << ts;
}

TEST(MysqlDBDictionary, ColumnDefaultsOfBothServersReadAlike) {
  // raw is the column default as the server reports it, isNull tells whether it was SQL NULL, and
  // quoted tells whether the server writes defaults as SQL expressions. The same stored default
  // has to come out as the same text under either style.
  struct Case {
    const char* raw;
    bool isNull, quoted;
    std::string text;
  } cases[] = {
      // MySQL: the literal's text, SQL NULL for none; quotes are part of the text.
      {"abc", false, false, "abc"},
      {"'abc'", false, false, "'abc'"},
      {"NULL", false, false, "NULL"},
      {"", true, false, ""},
      // MariaDB 10.2.7 and later: SQL expressions.
      {"'abc'", false, true, "abc"},
      {"'it''s'", false, true, "it's"},
      {"'a\\\\b\\nc\\0\\Z\\'d'", false, true, std::string("a\\b\nc\0\x1a'd", 9)},
      {"'NULL'", false, true, "NULL"},
      {"NULL", false, true, ""},
      {"''", false, true, ""},
      {"'", false, true, "'"},
      {"1.50", false, true, "1.50"},
      {"current_timestamp()", false, true, "current_timestamp()"},
      {"", true, true, ""},
  };
  for (const auto& k : cases)
    EXPECT_EQ(ColumnDefaultText(k.raw, k.isNull, k.quoted), k.text) << k.raw << " quoted=" << k.quoted;

  // The cases expect quoting from MariaDB 10.2.7 on, including a text with a 5.5.5- prefix
  // followed by a MariaDB version. MariaDB 10.2.6 and earlier, and version texts without MariaDB,
  // are expected not to quote.
  struct Version {
    const char* text;
    bool quoted;
  } versions[] = {{"10.11.19-MariaDB-0+deb12u1", true},
                  {"10.2.7-MariaDB", true},
                  {"10.2.6-MariaDB", false},
                  {"10.1.48-MariaDB", false},
                  {"5.5.5-10.6.12-MariaDB", true},
                  {"11.4.2-MariaDB", true},
                  {"8.0.36", false},
                  {"5.7.44-log", false}};
  for (const auto& v : versions)
    EXPECT_EQ(ServerQuotesColumnDefaults(v.text), v.quoted) << v.text;
}

TEST(MysqlDBDictionary, TableInfoOfOddlyNamedTableWithKeysAndIndexes) {
  TABULON_MYSQL_OR_SKIP(c);
  // The name holds a single quote, a backquote and a double quote, so a query that pasted it
  // unescaped into a literal or an identifier would fail or match nothing.
  const std::string t = testdb::UniqueName("o'r`d\"ers");
  DropAfter drop{*c, {t}};
  c->ExecSQL("create table " + Backquoted(t) +
             " (`shop'id` int not null, `line``no` int not null, id bigint not null auto_increment unique, "
             "price decimal(10,2) default 1.50, code varchar(40), kind enum('a','bb'), note text, "
             "primary key (`shop'id`, `line``no`), unique key `u'code` (code), key `k``two` (kind, code))");
  TMysqlDBDictionary dict;
  dict.SetConnection(c.get());
  const auto info = dict.GetTableInfo(c->Database(), t);
  EXPECT_EQ(info->TableName, t);
  // Columns come back in table order, with their names unescaped.
  EXPECT_EQ(info->Columns,
            (std::vector<std::string>{"shop'id", "line`no", "id", "price", "code", "kind", "note"}));
  // Types.Text() joins name=type pairs with CRLF. Enum columns show their member count, enum(2),
  // where GetDBFieldTypes below gives the full declaration.
  EXPECT_EQ(info->Types.Text(), "shop'id=int\r\nline`no=int\r\nid=bigint\r\nprice=decimal(10,2)\r\n"
                                "code=varchar(40)\r\nkind=enum(2)\r\nnote=text\r\n");
  EXPECT_TRUE(info->IsPrimaryKey("shop'id"));
  EXPECT_TRUE(info->IsPrimaryKey("line`no"));
  EXPECT_FALSE(info->IsPrimaryKey("id"));
  // Flags are stored as text, with "-1" for set.
  EXPECT_EQ(info->PrimaryKeyFlags.Values("shop'id"), "-1");
  EXPECT_TRUE(info->IsNotNull("line`no"));
  EXPECT_FALSE(info->IsNotNull("code"));
  EXPECT_TRUE(info->IsAutoIncrement("id"));
  EXPECT_FALSE(info->IsAutoIncrement("price"));
  EXPECT_EQ(info->Defaults.Values("price"), "1.50");
  EXPECT_EQ(info->Defaults.Values("code"), "") << "no default is an empty text";
  // The primary key is no index entry.
  EXPECT_EQ(info->IndexColumns.IndexOfName("PRIMARY"), -1);
  // A multi-column index lists its columns in index order, joined by commas with no spaces.
  EXPECT_EQ(info->IndexColumns.Values("k`two"), "kind,code");
  EXPECT_EQ(info->IndexTypes.Values("k`two"), "NON_UNIQUE");
  EXPECT_EQ(info->IndexColumns.Values("u'code"), "code");
  EXPECT_EQ(info->IndexTypes.Values("u'code"), "UNIQUE");
  // The column-level unique on id creates an index that the server names after the column, so it
  // is listed under "id".
  EXPECT_EQ(info->IndexTypes.Values("id"), "UNIQUE");

  // GetDBFieldTypes returns the declared column types, so enum members appear as written.
  const TNameValueList types = dict.GetDBFieldTypes(c->Database(), t);
  EXPECT_EQ(types.Values("price"), "decimal(10,2)");
  EXPECT_EQ(types.Values("kind"), "enum('a','bb')");
  EXPECT_EQ(types.Names(0), "shop'id");
  // Single-column unique indexes only (the primary key spans two columns).
  EXPECT_EQ(dict.GetUniqueKeyColumns(c->Database(), t), (std::vector<std::string>{"id", "code"}));

  // A name that tries to break out of a quoted literal is just a name that does not exist.
  EXPECT_TRUE(dict.GetTableInfo(c->Database(), "x' or '1'='1")->Columns.empty());
}

TEST(MysqlDBDictionary, ListsAndTexts) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = testdb::UniqueName("dict_t");
  const std::string v = testdb::UniqueName("dict_v");
  c->ExecSQL("create table `" + t + "` (a int)");
  // The view lets the test check that GetTables and GetViews keep tables and views apart.
  c->ExecSQL("create view `" + v + "` as select a from `" + t + "`");
  // A local type so the destructor knows both names; it drops the view first and then the table.
  struct Drop {
    TUniConnection& c;
    std::string t, v;
    ~Drop() {
      c.ExecSQL("drop view if exists `" + v + "`");
      c.ExecSQL("drop table if exists `" + t + "`");
    }
  } drop{*c, t, v};
  TMysqlDBDictionary dict;
  dict.SetConnection(c.get());
  const auto has = [](const std::vector<std::string>& l, const std::string& s) {
    return std::find(l.begin(), l.end(), s) != l.end();
  };
  const auto tables = dict.GetTables(c->Database());
  EXPECT_TRUE(has(tables, t));
  EXPECT_FALSE(has(tables, v));
  const auto views = dict.GetViews(c->Database());
  EXPECT_TRUE(has(views, v));
  EXPECT_FALSE(has(views, t));
  // An unknown schema gives an empty list, not an error.
  EXPECT_TRUE(dict.GetTables("no_such_schema_here").empty());
  EXPECT_TRUE(has(dict.GetSchemas(), c->Database()));
  EXPECT_EQ(dict.GetDefaultSchema(), c->Database());
  // These SQL texts come from the names alone, each part in backquotes, with no server call.
  EXPECT_EQ(dict.GetDropTableSql("shop", "orders"), "drop table `shop`.`orders`");
  EXPECT_EQ(dict.GetSelectTableSql("shop", "orders"), "select * from `shop`.`orders`");
  EXPECT_TRUE(dict.SupportsSchema());
  // The description has the form user@server:port:database.
  EXPECT_EQ(dict.GetConnectionDescription(),
            c->Username() + "@" + c->Server() + ":" + std::to_string(c->Port()) + ":" + c->Database());
}

TEST(UniSqlExecutor, ScriptStopsAtTheSecondStatementWithItsError) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = testdb::UniqueName("exec");
  DropAfter drop{*c, {t}};
  c->ExecSQL("create table `" + t + "` (a varchar(10))");
  TUniSqlExecutor exec;
  exec.SetConnection(c.get());
  // The semicolon inside the quoted 'x;y' must not split the statement, so this script runs as two
  // inserts.
  EXPECT_TRUE(
      exec.ExecuteScript("insert into `" + t + "` values ('x;y'); insert into `" + t + "` values ('z')"));
  try {
    // The statements are separated by ";\r\n". The first insert runs, the select on a missing
    // table throws an EDatabaseError naming that table, and the third insert must not run.
    exec.ExecuteScript("insert into `" + t +
                       "` values ('1');\r\nselect * from missing_table_q;\r\ninsert into `" + t +
                       "` values ('3')");
    FAIL() << "the second statement must fail";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("missing_table_q"), std::string::npos) << e.what();
  }
  // Success stays false after the throw.
  EXPECT_FALSE(exec.Success);
  TUniQuery q(c.get());
  q.SetSQL("select group_concat(a order by a) from `" + t + "`");
  q.Open();
  // Expecting exactly 1, x;y and z shows that the row before the error stayed and the statement
  // after it never ran.
  EXPECT_EQ(q.Fields(0).AsString(), "1,x;y,z");
}

TEST(DBObjectFactory, MysqlFactoryHoldsItsObjectsOnOneConnection) {
  TDBObjectFactory f("MySQL");
  EXPECT_EQ(f.GetDBType(), "MySQL");
  ASSERT_NE(f.GetConnection(), nullptr);
  EXPECT_EQ(f.GetConnection()->ProviderName(), "MySQL");
  // The factory hands out base pointers, and the casts check that MySQL gets the MySQL dictionary
  // and the Uni executor.
  auto* dict = dynamic_cast<TMysqlDBDictionary*>(f.GetDictionary());
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->Connection, f.GetConnection());
  EXPECT_EQ(dict->DBHelper->ClassName(), "TMysqlDBHelper");
  auto* exec = dynamic_cast<TUniSqlExecutor*>(f.GetSqlExecutor());
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->Connection, f.GetConnection());

  // SQLite gets an executor but no dictionary.
  TDBObjectFactory sqlite("SQLite");
  EXPECT_EQ(sqlite.GetDictionary(), nullptr);
  EXPECT_NE(sqlite.GetSqlExecutor(), nullptr);
  // "Azure SQL" maps onto the SQL Server provider.
  EXPECT_EQ(TDBObjectFactory::NewConnection("Azure SQL")->ProviderName(), "SQL Server");
  EXPECT_EQ(TDBObjectFactory::NewConnection("MySQL")->ProviderName(), "MySQL");
  // New MySQL connections are made with LoginPrompt turned off.
  EXPECT_FALSE(TDBObjectFactory::NewConnection("MySQL")->LoginPrompt);
}

TEST(DBObjectFactory, EverythingSharesTheLogonsConnection) {
  {
    TDBObjectFactory f("MySQL");
    ASSERT_NE(f.GetLogon(), nullptr);
    EXPECT_EQ(f.GetLogon()->DBType, "MySQL");
    ASSERT_NE(f.GetLogon()->Connection, nullptr);
    // The logon owns the connection through a smart pointer. The factory, the dictionary and the
    // executor all hold that same raw pointer, so the logon must outlive them.
    EXPECT_EQ(f.GetConnection(), f.GetLogon()->Connection.get());
    EXPECT_EQ(f.GetDictionary()->Connection, f.GetConnection());
    EXPECT_EQ(dynamic_cast<TUniSqlExecutor&>(*f.GetSqlExecutor()).Connection, f.GetConnection());
    EXPECT_NE(f.GetLogon()->GetLogonOption(), nullptr);
    EXPECT_NE(TDBObjectFactory::NewLogonOption("MySQL"), nullptr);
    // MySQL has a logon option object; SQLite gets nullptr.
    EXPECT_EQ(TDBObjectFactory::NewLogonOption("SQLite"), nullptr);
  }
}
