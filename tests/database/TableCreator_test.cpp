/*
 * Tests TMysqlTableCreator, which turns a TTableInfo into a script: one create table statement
 * with column definitions and an optional primary key constraint, followed by a create index
 * statement for each index that includes no primary key column. Offline tests compare script
 * texts, the de-duplicated ColumnNames, and the name normalising and checking methods. Server
 * tests run the script through a TUniSqlExecutor and read the table back with TMysqlDBDictionary.
 * BuildCreateScript has to run before GetScript, CreateTableSql, IndexSqls or ColumnNames are
 * read, and it also sets not-null flags in the TTableInfo it is given.
 */
#include "database/TableCreator.h"

#include "database/DBObjectFactory.h"
#include "database/MysqlDBDictionary.h"
#include "database/UniSqlExecutor.h"
#include "platform/db/Query.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

namespace {
// shop.orders, with an auto-increment primary key id and a name column that has a default but no
// type entry, so the default data type fills it in.
TTableInfo Orders() {
  TTableInfo info;
  info.Schema = "shop";
  info.TableName = "orders";
  info.Columns = {"id", "name"};
  info.Types.SetValue("id", "int");
  info.PrimaryKeyFlags.SetValue("id", "-1");
  info.AutoIncrementFlags.SetValue("id", "-1");
  info.Defaults.SetValue("name", "x");
  return info;
}

// DefaultDataType is used for columns that have no entry in Types.
std::string Script(TTableInfo& info) {
  TMysqlTableCreator creator;
  creator.DefaultDataType = "varchar(255)";
  creator.BuildCreateScript(info);
  return creator.GetScript();
}
} // namespace

TEST(TableCreator, GoldenScripts) {
  {
    TTableInfo info = Orders();
    // The key column gets not null before AUTO_INCREMENT, and an empty part leaves two spaces.
    // Each column line except the last ends with ",", the constraint is named pk_ plus the table
    // name, and the table ends with the utf8mb4 charset and collation.
    EXPECT_EQ(Script(info), "create table `shop`.`orders` (\r\n"
                            "`id` int not null  AUTO_INCREMENT,\r\n"
                            "`name` varchar(255) DEFAULT 'x' ,\r\n"
                            "CONSTRAINT `pk_orders` PRIMARY KEY(`id`)\r\n"
                            ") default charset utf8mb4 COLLATE utf8mb4_general_ci;");
  }
  {
    // No key: no constraint line and no trailing ","; indexes follow, each ending with ";".
    TTableInfo info;
    info.TableName = "my table-1";
    info.Columns = {"code", "created", "stamp", "flag", "note", "b"};
    info.Types.SetValue("code", "varchar(20)");
    info.Types.SetValue("created", "datetime");
    info.Types.SetValue("stamp", "timestamp");
    info.Types.SetValue("flag", "bit");
    info.Types.SetValue("note", "text");
    info.Types.SetValue("b", "boolean");
    info.Defaults.SetValue("created", "2020-01-01");
    info.Defaults.SetValue("stamp", "whatever");
    info.Defaults.SetValue("flag", "1");
    info.Defaults.SetValue("b", "yes");
    info.NotNullFlags.SetValue("note", "-1"); // the user's own mark on a column that is no key
    info.IndexColumns.Add("u code", "code");
    info.IndexTypes.SetValue("u code", "UNIQUE");
    info.IndexColumns.Add("u.pair", "code,flag");
    info.IndexTypes.SetValue("u.pair", "UNIQUE");
    info.IndexColumns.Add("ix", "created");
    info.IndexTypes.SetValue("ix", "NON_UNIQUE");
    // code is not null through its single-column unique index. The datetime and timestamp defaults
    // become NOW() and CURRENT_TIMESTAMP whatever text was given. The bit default is unquoted and
    // the boolean default quoted. Index names drop spaces and turn dots into underscores. Without
    // a schema, the table name stands alone.
    EXPECT_EQ(Script(info), "create table `my table-1` (\r\n"
                            "`code` varchar(20) not null ,\r\n"
                            "`created` datetime DEFAULT NOW() ,\r\n"
                            "`stamp` timestamp DEFAULT CURRENT_TIMESTAMP ,\r\n"
                            "`flag` bit DEFAULT 1 ,\r\n"
                            "`note` text not null ,\r\n"
                            "`b` boolean DEFAULT 'yes' \r\n"
                            ") default charset utf8mb4 COLLATE utf8mb4_general_ci;\r\n"
                            "create unique index `ucode` on `my table-1` (`code`);\r\n"
                            "create unique index `u_pair` on `my table-1` (`code`,`flag`);\r\n"
                            "create index `ix` on `my table-1` (`created`);");
  }
}

TEST(TableCreator, KeyNamesAndIndexesOnKeyColumns) {
  TTableInfo info = Orders();
  // The key name drops the space and turns the hyphen into an underscore, giving
  // pk_orderlines_2024. Both flagged columns join the key in column order.
  info.TableName = "order lines-2024";
  info.Columns.push_back("line");
  info.PrimaryKeyFlags.SetValue("line", "-1");
  info.IndexColumns.Add("ix_id", "name,id");
  info.IndexTypes.SetValue("ix_id", "NON_UNIQUE");
  info.IndexColumns.Add("ix_name", "name");
  info.IndexTypes.SetValue("ix_name", "NON_UNIQUE");
  TMysqlTableCreator creator;
  creator.BuildCreateScript(info);
  EXPECT_NE(creator.CreateTableSql.find("CONSTRAINT `pk_orderlines_2024` PRIMARY KEY(`id`,`line`)"),
            std::string::npos)
      << creator.CreateTableSql;
  // ix_id includes the key column id and is left out. IndexSqls holds statements without the ";"
  // that the full script puts after each one.
  ASSERT_EQ(creator.IndexSqls.size(), 1u) << "an index over a key column is not created";
  EXPECT_EQ(creator.IndexSqls[0], "create index `ix_name` on `shop`.`order lines-2024` (`name`)");
}

TEST(TableCreator, NotNullComesFromTheMarksKeysAndSingleColumnUniqueIndexes) {
  TTableInfo info;
  info.TableName = "t";
  info.Columns = {"a", "b", "c", "d"};
  info.NotNullFlags.SetValue("d", "-1");
  info.PrimaryKeyFlags.SetValue("a", "-1");
  info.IndexColumns.Add("ub", "b");
  info.IndexTypes.SetValue("ub", "UNIQUE");
  info.IndexColumns.Add("ubc", "b,c");
  info.IndexTypes.SetValue("ubc", "UNIQUE");
  TMysqlTableCreator creator;
  creator.BuildCreateScript(info);
  // a is not null as a primary key, b through the single-column unique index ub, and d through its
  // own mark. c is left nullable because it only appears in the two-column unique index ubc.
  EXPECT_TRUE(info.IsNotNull("a"));
  EXPECT_TRUE(info.IsNotNull("b"));
  EXPECT_FALSE(info.IsNotNull("c"));
  EXPECT_TRUE(info.IsNotNull("d"));
}

TEST(TableCreator, UniqueColumnNames) {
  // The expected results cut names to 64 characters, and a clashing name to 62 characters so that
  // "_2" still fits.
  const std::string long64(64, 'x');
  const std::string long63(63, 'y');
  // Letters of several bytes count as one character each.
  const std::string czech64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i)
      s += "\xC5\xBE"; // "ž"
    return s;
  }();
  struct Case {
    std::vector<std::string> columns;
    std::vector<std::string> expected;
  } cases[] = {
      {{"amount", "amount", "amount"}, {"amount", "amount_2", "amount_3"}},
      {{"Amount", "amount", "AMOUNT_2"}, {"Amount", "amount_2", "AMOUNT_2_2"}},
      {{long64, long64}, {long64, long64.substr(0, 62) + "_2"}},
      {{long64 + "zz", long64}, {long64, long64.substr(0, 62) + "_2"}},
      // A name one short of the limit still fits with its number.
      {{long63, long63}, {long63, long63.substr(0, 62) + "_2"}},
      {{czech64 + "\xC5\xBE", czech64}, {czech64, czech64.substr(0, 124) + "_2"}},
  };
  // Duplicates are compared without regard to case and get _2, _3 in order. AMOUNT_2 clashes with
  // the amount_2 made just before it and becomes AMOUNT_2_2. A longer name is cut to 64 characters
  // first, so long64+"zz" becomes long64 and the next long64 clashes. The two-byte case is cut at
  // 124 bytes, which is 62 characters.
  for (const auto& c : cases) {
    TTableInfo info;
    info.TableName = "t";
    info.Columns = c.columns;
    TMysqlTableCreator creator;
    creator.BuildCreateScript(info);
    EXPECT_EQ(creator.ColumnNames, c.expected) << c.columns[0];
  }
}

TEST(TableCreator, NameRules) {
  TMysqlTableCreator creator;
  struct Case {
    const char* name;
    const char* table;
    const char* field;
  } cases[] = {
      {"  Order Lines  ", "order_lines", "order_lines"},
      {"a-b+c/d|e;f:g,h", "a_b_c_d_e_f_g_h", "a_b_c_d_e_f_g_h"},
      {"[Price] ($)", "price_", "price_"},
      {"\"Qty\" #1", "qty_1", "qty_1"},
      {"it's", "its", "its"},
      {"line<br>two", "line_two", "line_two"},
      {"x\xEF\xBC\x88y\xEF\xBC\x89", "x_y_", "x_y_"},
      {"a.b", "a_b", "a_b"},
      // Dotted paths of nested sources.
      {"items.item.price", "items_item_price", "item_price"},
      {"order-item.itemname", "order_item_itemname", "order_itemname"},
      // Czech keeps its letters (only ASCII letters are lowered), Japanese too.
      {"Cena bez DPH", "cena_bez_dph", "cena_bez_dph"},
      {"\xC4\x8C\x61s p\xC5\x99\xC3\xADjezdu", "\xC4\x8C\x61s_p\xC5\x99\xC3\xADjezdu",
       "\xC4\x8C\x61s_p\xC5\x99\xC3\xADjezdu"}, // Čas příjezdu
      {"\xE5\x95\x86\xE5\x93\x81\xE5\x90\x8D", "\xE5\x95\x86\xE5\x93\x81\xE5\x90\x8D",
       "\xE5\x95\x86\xE5\x93\x81\xE5\x90\x8D"}, // 商品名
      // Emoji lie outside the characters MySQL accepts in names.
      {"Score \xF0\x9F\x8E\xAF", "score__", "score__"},
      {"\xF0\x9F\x98\x80", "_", "_"},
  };
  // The cases expect surrounding spaces trimmed, ASCII letters lowered, quotes and apostrophes
  // dropped, and other punctuation, spaces and a tag like <br> each turned into "_". For dotted
  // paths, the table name keeps every part joined with "_", while the field name comes out
  // shorter.
  for (const auto& c : cases) {
    EXPECT_EQ(creator.NormalizeTableName(c.name), c.table) << c.name;
    EXPECT_EQ(creator.NormalizeFieldName(c.name), c.field) << c.name;
  }
  // Cuts count characters and never split one.
  std::string japanese;
  for (int i = 0; i < 70; ++i)
    japanese += "\xE5\x90\x8D"; // 名
  // 70 three-byte characters are cut to 64 characters, which is 192 bytes and never falls inside a
  // character.
  EXPECT_EQ(creator.NormalizeFieldName(japanese), japanese.substr(0, 64 * 3));
  std::string emoji;
  for (int i = 0; i < 70; ++i)
    emoji += "\xF0\x9F\x98\x80";
  // Each four-byte emoji becomes one "_", and the result is then cut to 64.
  EXPECT_EQ(creator.NormalizeTableName(emoji), std::string(64, '_'));
}

TEST(TableCreator, NameChecks) {
  TMysqlTableCreator creator;
  std::string m;
  // Each check writes its message into m and sets m to "" when the name passes: 65 characters
  // fail, 64 pass.
  creator.CheckTableName(std::string(65, 'a'), m);
  EXPECT_EQ(m, "Table Name length can not > 64.");
  creator.CheckTableName(std::string(64, 'a'), m);
  EXPECT_EQ(m, "");
  std::string czech;
  for (int i = 0; i < 64; ++i)
    czech += "\xC5\x99"; // ř: 64 characters, 128 bytes
  creator.CheckFieldName(czech, m);
  EXPECT_EQ(m, "") << "the limit counts characters";
  creator.CheckFieldName(czech + "x", m);
  EXPECT_EQ(m, "Field Name length can not > 64.");
  // The message lists each offending character once, between the quotes and followed by a space.
  // Spaces and tabs are named in words instead.
  creator.CheckTableName("a-b", m);
  EXPECT_EQ(m, "Table Name can not contain char \" -  \".");
  // Characters that cannot be seen between quotes are named.
  creator.CheckFieldName("a(b) c", m);
  EXPECT_EQ(m, "Field Name can not contain char \" ( )  \" or a space.");
  creator.CheckTableName("my\ttable", m);
  EXPECT_EQ(m, "Table Name can not contain a tab.");
  creator.CheckTableName("my table", m);
  EXPECT_EQ(m, "Table Name can not contain a space.");
  creator.CheckIndexName("ix$1.a", m);
  EXPECT_EQ(m, "Index Name can not contain char \" $ .  \".");
  // Non-ASCII letters pass the index name check.
  creator.CheckIndexName("\xE5\x90\x8D\xE5\x89\x8D", m);
  EXPECT_EQ(m, "");
}

TEST(TableCreator, ConstructionAndFactory) {
  auto creator = TDBObjectFactory::NewTableCreator("MySQL");
  ASSERT_TRUE(creator);
  EXPECT_NE(dynamic_cast<TMysqlTableCreator*>(creator.get()), nullptr);
  // Only the exact text "MySQL" yields a creator, so "mysql" in lower case gets none.
  EXPECT_EQ(creator->FieldTypeModes, (std::vector<std::string>{"varchar(255)", "text"}));
  EXPECT_EQ(creator->DataTypes.size(), 32u);
  EXPECT_EQ(creator->DataTypes.front(), "bigint");
  EXPECT_EQ(creator->DataTypes.back(), "year");
  EXPECT_EQ(creator->NonKeyTypes.size(), 10u);
  for (const char* kind : {"mysql", "SQLite", "SQL Server", ""})
    EXPECT_FALSE(TDBObjectFactory::NewTableCreator(kind)) << kind;
}

// ------------------------------------------------------------------ on the test server

namespace {
// Returns the first column of the first row as an integer.
int64_t Scalar(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Fields(0).AsInteger();
}
} // namespace

TEST(TableCreator, ScriptsRunOnTheServerAndCreateTheNamedColumns) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string table = testdb::UniqueName("created");
  testdb::DropTables drop{*c, {table}};
  TTableInfo info;
  info.TableName = table;
  // The column list repeats "amount" and includes non-ASCII names, so the de-duplicated names must
  // reach the server unchanged and match ColumnNames when read back.
  info.Columns = {"id", "amount", "amount", "Název", "商品名", "made", "stamp", "flag", "note"};
  info.Types.SetValue("id", "bigint");
  info.Types.SetValue("amount", "decimal(10,2)");
  info.Types.SetValue("made", "datetime");
  info.Types.SetValue("stamp", "timestamp");
  info.Types.SetValue("flag", "bit");
  info.Types.SetValue("note", "text");
  info.PrimaryKeyFlags.SetValue("id", "-1");
  info.AutoIncrementFlags.SetValue("id", "-1");
  // The "x" defaults on datetime and timestamp are replaced in the script, as the golden test
  // shows, so the server accepts them.
  info.Defaults.SetValue("amount", "1.50");
  info.Defaults.SetValue("made", "x");
  info.Defaults.SetValue("stamp", "x");
  info.Defaults.SetValue("flag", "0");
  info.IndexColumns.Add("ix name", "Název");
  info.IndexTypes.SetValue("ix name", "UNIQUE");
  info.IndexColumns.Add("ix2", "made,stamp");
  info.IndexTypes.SetValue("ix2", "NON_UNIQUE");
  TMysqlTableCreator creator;
  TUniSqlExecutor executor;
  executor.SetConnection(c.get());
  creator.SetSqlExecutor(&executor);
  creator.BuildCreateScript(info);
  // Execute returns true on success. On failure the script is printed.
  ASSERT_TRUE(creator.Execute(creator.GetScript())) << creator.GetScript();

  TMysqlDBDictionary dict;
  dict.SetConnection(c.get());
  const auto read = dict.GetTableInfo(c->Database(), table);
  EXPECT_EQ(read->Columns, creator.ColumnNames);
  EXPECT_EQ(read->Columns, (std::vector<std::string>{"id", "amount", "amount_2", "Název", "商品名", "made",
                                                     "stamp", "flag", "note"}));
  EXPECT_EQ(read->Types.Values("amount"), "decimal(10,2)");
  // Název has no type entry and reads back as varchar(255).
  EXPECT_EQ(read->Types.Values("Název"), "varchar(255)");
  EXPECT_TRUE(read->IsPrimaryKey("id"));
  EXPECT_TRUE(read->IsAutoIncrement("id"));
  // Název is not null through its single-column unique index.
  EXPECT_TRUE(read->IsNotNull("Název"));
  // The index name "ix name" reaches the server without its space.
  EXPECT_EQ(read->IndexTypes.Values("ixname"), "UNIQUE");
  EXPECT_EQ(read->IndexColumns.Values("ix2"), "made,stamp");
  // The table's collation has to be utf8mb4_general_ci.
  EXPECT_EQ(Scalar(*c, "select count(*) from information_schema.TABLES where TABLE_SCHEMA=database() and "
                       "TABLE_NAME='" +
                           table + "' and TABLE_COLLATION='utf8mb4_general_ci'"),
            1);

  // Four-byte characters (emoji) are stored and read back unchanged.
  c->ExecSQL("insert into `" + table +
             "` (`Název`, note) values ('\xF0\x9F\x8E\xAF', 'a \xF0\x9F\x98\x80 b')");
  TUniQuery q(c.get());
  q.SetSQL("select `Název`, note, amount, flag from `" + table + "`");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "\xF0\x9F\x8E\xAF");
  EXPECT_EQ(q.Fields(1).AsString(), "a \xF0\x9F\x98\x80 b");
  // The inserted row gets amount's default of 1.50.
  EXPECT_EQ(q.Fields(2).AsString(), "1.50");
}

TEST(TableCreator, HostileNamesAndDefaultsStayData) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string stem = testdb::UniqueName("hostile");
  // The table name, a column name, a default and an index name each try to close their quoting and
  // drop victim.
  const std::string table = stem + "`x'; drop";
  const std::string victim = stem + "_victim";
  testdb::DropTables drop{*c, {table, victim}};
  c->ExecSQL("create table `" + victim + "` (a int)");
  TTableInfo info;
  info.TableName = table;
  info.Columns = {"a`b", "x'; drop table `" + victim + "`; --", "c", "d"};
  info.Types.SetValue("c", "varchar(100)");
  info.Types.SetValue("d", "bit");
  info.Defaults.SetValue("c", "it's'); drop table `" + victim + "`; -- \\");
  info.Defaults.SetValue("d", "1");
  info.PrimaryKeyFlags.SetValue("a`b", "-1");
  info.IndexColumns.Add("i`x'; drop table `" + victim + "`; --", "c");
  info.IndexTypes.SetValue("i`x'; drop table `" + victim + "`; --", "NON_UNIQUE");
  TMysqlTableCreator creator;
  TUniSqlExecutor executor;
  executor.SetConnection(c.get());
  creator.SetSqlExecutor(&executor);
  creator.BuildCreateScript(info);
  ASSERT_TRUE(creator.Execute(creator.GetScript())) << creator.GetScript();

  // The created table plus victim make two tables that share the stem.
  EXPECT_EQ(Scalar(*c, "select count(*) from information_schema.TABLES where TABLE_SCHEMA=database() and "
                       "TABLE_NAME like '" +
                           stem + "%'"),
            2)
      << "exactly one table created, the other one untouched";
  TMysqlDBDictionary dict;
  dict.SetConnection(c.get());
  const auto read = dict.GetTableInfo(c->Database(), table);
  EXPECT_EQ(read->Columns, info.Columns);
  EXPECT_TRUE(read->IsPrimaryKey("a`b"));
  EXPECT_EQ(read->IndexColumns.Count(), 1u);
  // The backquote in the table name is doubled to address it in hand-written SQL.
  c->ExecSQL("insert into `" + stem + "``x'; drop` (`a``b`) values (1)");
  TUniQuery q(c.get());
  // d + 0 reads the bit value as a number.
  q.SetSQL("select c, d + 0 from `" + stem + "``x'; drop`");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "it's'); drop table `" + victim + "`; -- \\");
  EXPECT_EQ(q.Fields(1).AsString(), "1");

  // A bit default that is no plain value is written as a string: the server refuses the table,
  // and nothing else runs.
  TTableInfo bad;
  // A bit default that is not a plain value is written quoted. The server rejects it, Execute
  // throws, and victim still answers a count.
  bad.TableName = stem + "_bad";
  bad.Columns = {"d"};
  bad.Types.SetValue("d", "bit");
  bad.Defaults.SetValue("d", "1); drop table `" + victim + "`; --");
  creator.BuildCreateScript(bad);
  EXPECT_NE(creator.GetScript().find("DEFAULT '1); drop table"), std::string::npos) << creator.GetScript();
  EXPECT_ANY_THROW(creator.Execute(creator.GetScript()));
  EXPECT_EQ(Scalar(*c, "select count(*) from `" + victim + "`"), 0) << "the other table is still there";
}

// The words "PRIMARY KEY" in a table name, a column name or a default leave the key clause in
// the script; a default with quotes and backslashes arrives as written on a session in
// NO_BACKSLASH_ESCAPES mode as in the default one.
TEST(TableCreator, KeyClauseAndDefaultsWhateverTheNamesAndTheModeHold) {
  TABULON_MYSQL_OR_SKIP(c);
  // The table name itself contains the words "primary key".
  const std::string table = testdb::UniqueName("no primary key");
  testdb::DropTables drop{*c, {table}};
  const std::string text = "it's back\\slash, PRIMARY KEY(x)";
  // The same table is built with an empty sql_mode and with NO_BACKSLASH_ESCAPES, under which a
  // backslash in a string is an ordinary character. The default has to read back identically in
  // both.
  for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(mode);
    c->ExecSQL("drop table if exists `" + table + "`");
    c->ExecSQL(std::string("set session sql_mode = '") + mode + "'");
    TTableInfo info;
    info.TableName = table;
    // A column named "primary key" with default "PRIMARY KEY", and note's default containing
    // "PRIMARY KEY(x)", must not disturb the real key clause on id.
    info.Columns = {"id", "primary key", "note"};
    info.Types.SetValue("id", "int");
    info.Types.SetValue("note", "varchar(100)");
    info.PrimaryKeyFlags.SetValue("id", "-1");
    info.Defaults.SetValue("primary key", "PRIMARY KEY");
    info.Defaults.SetValue("note", text);
    TMysqlTableCreator creator;
    TUniSqlExecutor executor;
    executor.SetConnection(c.get());
    creator.SetSqlExecutor(&executor);
    creator.BuildCreateScript(info);
    ASSERT_TRUE(creator.Execute(creator.GetScript())) << creator.GetScript();
    TMysqlDBDictionary dict;
    dict.SetConnection(c.get());
    EXPECT_TRUE(dict.GetTableInfo(c->Database(), table)->IsPrimaryKey("id")) << creator.GetScript();
    c->ExecSQL("insert into `" + table + "` (id) values (1)");
    // SelectRows joins a row's columns with "|".
    EXPECT_EQ(testdb::SelectRows(*c, "select `primary key`, note from `" + table + "`"),
              std::vector<std::string>{"PRIMARY KEY|" + text});
  }
}
