/*
 * Checks how a table description is rewritten from one database kind to another: column types,
 * default texts, indexes, and key and auto-increment flags. Describe builds a TTableInfo from a
 * column list. Rewrite changes it in place for a source and target kind, and each test compares
 * the resulting name=value lists. SimplifyDefaultValue is tested on its own. The last test maps a
 * real MySQL table through the source dictionary, creates the mapped table and reads it back from
 * the server.
 */
#include "database/TableInfoMapper.h"

#include "database/DBObjectFactory.h"
#include "database/MysqlDBDictionary.h"
#include "database/MysqlDBHelper.h"
#include "database/TableCreator.h"
#include "database/UniSqlExecutor.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

namespace {
// One test column; def as nullptr leaves no entry in Defaults, which differs from an empty default
// text (see "code" in the same-kind test).
struct Column {
  const char* name;
  const char* type;
  const char* def; // nullptr: no default entry
  bool key = false;
  bool autoIncrement = false;
};

// Builds table "t" in schema "src" with the columns in the given order; every column gets both
// flags, written as "-1" for true and "0" for false.
TTableInfo Describe(std::initializer_list<Column> columns) {
  TTableInfo info;
  info.Schema = "src";
  info.TableName = "t";
  for (const auto& c : columns) {
    info.Columns.push_back(c.name);
    info.Types.SetValue(c.name, c.type);
    if (c.def) info.Defaults.SetValue(c.name, c.def);
    info.PrimaryKeyFlags.SetValue(c.name, c.key ? "-1" : "0");
    info.AutoIncrementFlags.SetValue(c.name, c.autoIncrement ? "-1" : "0");
  }
  return info;
}
} // namespace

TEST(TableInfoMapper, SimplifyDefaultValue) {
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"((0))", "0"},
      {"('abc')", "abc"},
      {"(N'abc')", "abc"},
      {"'x'::character varying", "x"},
      {"nextval('t_id_seq'::regclass)", ""},
      {"(getdate())", "getdate())"},
      {"'it''s'", "it's"},
      {"plain", "plain"},
      {"", ""},
  };
  // The cases cover default texts as the source kinds print them: outer parentheses and quotes
  // stripped, an N prefix and a "::" cast dropped, a sequence call turned into an empty text, and
  // a doubled apostrophe turned into one.
  for (const auto& c : cases)
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(c.given), c.expected) << c.given;
}

TEST(TableInfoMapper, SqlServerToMysql) {
  TTableInfo info = Describe({{"id", "int", "((1))", true},
                              {"name", "nvarchar(50)", "(N'abc')"},
                              {"note", "text", "('n')"},
                              {"made", "datetime", "(getdate())"},
                              {"price", "decimal(18,0)", "((0))"},
                              {"big", "numeric(18,0)", nullptr, false, true},
                              {"opt", "int", "NULL"},
                              {"label", "varchar(10)", "null"}});
  // One index is on the text column that becomes longtext and one is a unique index on name; only
  // the second should survive.
  info.IndexColumns.Add("ix_note", "note");
  info.IndexTypes.SetValue("ix_note", "NON_UNIQUE");
  info.IndexColumns.Add("ix_name", "name");
  info.IndexTypes.SetValue("ix_name", "UNIQUE");
  TTableInfoMapper mapper;
  mapper.Rewrite(info, "SQL Server", "MySQL");
  // text becomes longtext and both decimal(18,0) and numeric(18,0) become bigint, while the other
  // types pass unchanged.
  EXPECT_EQ(info.Types.Text(),
            "id=int\r\nname=nvarchar(50)\r\nnote=longtext\r\nmade=datetime\r\nprice=bigint\r\n"
            "big=bigint\r\nopt=int\r\nlabel=varchar(10)\r\n");
  // A key column keeps its default (only SQL Server targets drop them); long texts and
  // date-times lose theirs; "null" becomes 0 for integers and goes for the others.
  EXPECT_EQ(info.Defaults.Text(), "id=1\r\nname=abc\r\nprice=0\r\nopt=0\r\n");
  EXPECT_EQ(info.IndexColumns.Text(), "ix_name=name\r\n") << "no index on a long text for MySQL";
  EXPECT_EQ(info.IndexTypes.Text(), "ix_name=UNIQUE\r\n");
  // The "0" flag of a non-key column is written back as the word "false".
  EXPECT_EQ(info.PrimaryKeyFlags.Values("note"), "false");
  EXPECT_TRUE(info.IsPrimaryKey("big")) << "an auto-increment column is always a key column";
  EXPECT_TRUE(info.IsPrimaryKey("id"));
}

TEST(TableInfoMapper, PostgresSerialsAndTimestamps) {
  // Two timestamp columns both default to CURRENT_TIMESTAMP, and the key column's default is a
  // sequence call.
  TTableInfo info = Describe({{"id", "integer", "nextval('t_id_seq'::regclass)", true},
                              {"a", "timestamp", "CURRENT_TIMESTAMP"},
                              {"b", "timestamp", "CURRENT_TIMESTAMP"},
                              {"flag", "boolean", "true"}});
  TTableInfoMapper mapper;
  mapper.Rewrite(info, "PostgreSQL", "MySQL");
  EXPECT_EQ(info.Defaults.Values("id"), "");
  EXPECT_EQ(info.Defaults.IndexOfName("a"), -1) << "two timestamp columns: neither keeps a default";
  EXPECT_EQ(info.Defaults.IndexOfName("b"), -1);
  // With only one timestamp column its CURRENT_TIMESTAMP default stays, and the quoted '5' loses
  // its quotes.
  TTableInfo one = Describe({{"a", "timestamp", "CURRENT_TIMESTAMP"}, {"n", "bigint", "'5'"}});
  mapper.Rewrite(one, "PostgreSQL", "MySQL");
  EXPECT_EQ(one.Defaults.Text(), "a=CURRENT_TIMESTAMP\r\nn=5\r\n");
}

TEST(TableInfoMapper, SourceKindRulesForDefaults) {
  // MySQL bit literals b'1' and b'0' become 1 and 0, and double quotes around 7 are stripped.
  TTableInfo info = Describe({{"b", "bit", "b'1'"}, {"c", "bit", "b'0'"}, {"n", "int", "\"7\""}});
  TTableInfoMapper mapper;
  mapper.Rewrite(info, "MySQL", "PostgreSQL");
  EXPECT_EQ(info.Defaults.Text(), "b=1\r\nc=0\r\nn=7\r\n");
  // SQLite boolean 't' becomes 1 and 0 stays 0.
  TTableInfo lite = Describe({{"f", "boolean", "'t'"}, {"g", "boolean", "0"}});
  mapper.Rewrite(lite, "SQLite", "MySQL");
  EXPECT_EQ(lite.Defaults.Text(), "f=1\r\ng=0\r\n");
  TTableInfo msKey = Describe({{"id", "int", "((1))"}, {"v", "int", "((2))"}});
  msKey.PrimaryKeyFlags.SetValue("id", "True"); // the rule reads the word, as grids write it
  mapper.Rewrite(msKey, "MySQL", "SQL Server");
  EXPECT_EQ(msKey.Defaults.Text(), "v=2\r\n") << "SQL Server key columns lose their defaults";
}

TEST(TableInfoMapper, SameKindOnlySimplifiesAndCorrects) {
  // Source and target are both MySQL, so types should only be corrected where the target cannot
  // take them.
  TTableInfo info = Describe({{"id", "int", nullptr, true, true},
                              {"kind", "enum(2)", "'a'"},
                              {"note", "text", "'n'"},
                              {"made", "datetime", "CURRENT_TIMESTAMP"},
                              {"code", "varchar(20)", ""},
                              {"word", "varchar(20)", "NULL"}});
  info.IndexColumns.Add("ix_note", "note");
  info.IndexTypes.SetValue("ix_note", "NON_UNIQUE");
  TTableInfoMapper mapper;
  mapper.Rewrite(info, "MySQL", "MySQL");
  // enum(2) still becomes varchar(2) even between two MySQL tables.
  EXPECT_EQ(
      info.Types.Text(),
      "id=int\r\nkind=varchar(2)\r\nnote=text\r\nmade=datetime\r\ncode=varchar(20)\r\nword=varchar(20)\r\n");
  // The dictionary gives no default as an empty text, so "NULL" is a text default of that word.
  EXPECT_EQ(info.Defaults.Text(), "kind=a\r\nnote=n\r\nmade=CURRENT_TIMESTAMP\r\ncode=\r\nword=NULL\r\n");
  // The index on the text column is still dropped when both kinds are MySQL.
  EXPECT_EQ(info.IndexColumns.Count(), 0u) << "indexes are still checked";
}

TEST(TableInfoMapper, NonBooleanAutoIncrementFlagStops) {
  // "yes" is not a boolean text, so Rewrite stops with EConvertError instead of guessing.
  TTableInfo info = Describe({{"id", "int", nullptr}});
  info.AutoIncrementFlags.SetValue("id", "yes");
  TTableInfoMapper mapper;
  EXPECT_THROW(mapper.Rewrite(info, "MySQL", "MySQL"), EConvertError);
}

TEST(TableInfoMapper, MysqlTableToANewMysqlTable) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string source = testdb::UniqueName("map_src");
  const std::string target = testdb::UniqueName("map_dst");
  testdb::DropTable dropSource(*c, source);
  testdb::DropTable dropTarget(*c, target);
  // The source table has an enum, a prefix index on a text column, a unique key on code and a text
  // default of the word 'NULL'.
  c->ExecSQL(
      "create table `" + source +
      "` (id int auto_increment primary key, kind enum('a','bb') default 'a', note text, "
      "price decimal(10,2) default 1.50, code varchar(20), word varchar(9) default 'NULL', unique key u_code "
      "(code), key k_note (note(10)))");
  TDBObjectFactory factory("MySQL");
  // Map reads the source through the global source factory's dictionary, so a MySQL factory bound
  // to c is swapped in; the saved factory is restored on both paths, including when Map throws.
  TDBObjectFactory* saved = SourceDBObjectFactory;
  SourceDBObjectFactory = &factory;
  auto* dict = dynamic_cast<TMysqlDBDictionary*>(factory.GetDictionary());
  ASSERT_NE(dict, nullptr);
  dict->SetConnection(c.get());
  TTableInfoMapper mapper;
  std::unique_ptr<TTableInfo> info;
  try {
    info = mapper.Map("MySQL", c->Database(), source, "MySQL", c->Database(), target);
  } catch (...) {
    SourceDBObjectFactory = saved;
    throw;
  }
  SourceDBObjectFactory = saved;
  EXPECT_EQ(info->TableName, target);
  EXPECT_EQ(info->Types.Values("kind"), "varchar(2)");
  // Only the unique key on code is kept; the prefix index on the text column note is dropped.
  EXPECT_EQ(info->IndexColumns.Text(), "u_code=code\r\n");

  // Builds the create script from the mapped description and runs it on c, then reads the new
  // table back with a separate dictionary.
  TMysqlTableCreator creator;
  TUniSqlExecutor executor;
  executor.SetConnection(c.get());
  creator.SetSqlExecutor(&executor);
  creator.BuildCreateScript(*info);
  ASSERT_TRUE(creator.Execute(creator.GetScript())) << creator.GetScript();
  TMysqlDBDictionary check;
  check.SetConnection(c.get());
  const auto made = check.GetTableInfo(c->Database(), target);
  EXPECT_EQ(made->Columns, (std::vector<std::string>{"id", "kind", "note", "price", "code", "word"}));
  EXPECT_EQ(made->Types.Values("kind"), "varchar(2)");
  // The decimal default 1.50 keeps both of its decimals in the created table.
  EXPECT_EQ(made->Defaults.Values("price"), "1.50");
  EXPECT_EQ(made->Defaults.Values("code"), "") << "no default stays none";
  EXPECT_EQ(made->Defaults.Values("word"), "NULL") << "a text default of that word stays a text";
  EXPECT_TRUE(made->IsAutoIncrement("id"));
  EXPECT_TRUE(made->IsPrimaryKey("id"));
}
