/*
 * Tests the MySQL/MariaDB connection layer against the test server. It covers parameter parsing
 * and typed binding, and array execution by bulk protocol or multi-row statements, with request
 * counts, packet splitting and byte measuring. It also checks how column types map, a script with
 * its error hook, the loader, transactions and database switches, and the server version read
 * while another thread holds the connection. The rest covers per-element row counts, metadata for
 * odd names, escaping under both quoting modes and long values. Tests get their connection from
 * TABULON_MYSQL_OR_SKIP and create tables under UniqueName with a DropTable guard.
 */
#include "TestDb.h"
#include "platform/db/DBError.h"
#include "platform/db/Loader.h"
#include "platform/db/MetaData.h"
#include "platform/db/MysqlTypeMap.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using testdb::DropTable;
using testdb::UniqueName;

namespace {
// Puts the name in backticks without doubling any inside it, so it suits only names without a
// backtick.
int64_t Count(TUniConnection& c, const std::string& table) {
  TUniQuery q(&c);
  q.SetSQL("select count(*) from `" + table + "`");
  q.Open();
  return q.Fields(0).AsInteger();
}
} // namespace

// Eight placeholders give six parameters. ":a" and ":A" are one parameter, read back into both a
// and a2, and ':a and :id' inside quotes stays a literal. The text holds multibyte and 4-byte
// UTF-8 characters, quotes and a backslash. The bytes hold NUL, 0xFF, a quote and a backslash. All
// must return unchanged.
TEST(MysqlConnection, RepeatedParametersAndColonsInQuotesBindAsTypedValues) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = UniqueName("params");
  DropTable drop(*c, t);
  c->ExecSQL(
      "create table `" + t +
      "` (id int primary key, a varchar(100), a2 varchar(100), note varchar(40), f double, d datetime(6), "
      "b blob, n int)");
  TUniQuery q(c.get());
  q.SetSQL("insert into `" + t +
           "` (id, a, a2, note, f, d, b, n) values (:id, :a, :A, ':a and :id', :f, :d, :b, :n)");
  ASSERT_EQ(q.Params().Count(), 6u);
  const std::string text = "Zürich ✓ 😀 'quoted' \\ back";
  const std::string bytes("\0\x01\xff'\\", 5);
  q.ParamByName("id").SetAsInteger(7);
  q.ParamByName("a").SetAsString(text);
  q.ParamByName("f").SetAsFloat(0.1);
  // The leap day with microseconds 123456 must come back from datetime(6) with all six digits.
  platform::db::DateTimeParts parts{2024, 2, 29, 23, 59, 58, 123456};
  q.ParamByName("d").SetAsDateTime(platform::db::EncodeDateTime(parts));
  q.ParamByName("b").SetAsBlob(bytes);
  // Clear leaves n unset, and it reads back as NULL.
  q.ParamByName("n").Clear();
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);

  TUniQuery r(c.get());
  // ":id" appears twice and both places take the one value. The quoted 'x:y' holds no parameter.
  r.SetSQL("select a, a2, note, f, d, b, n, 'x:y' as lit from `" + t + "` where id = :id and :id > 0");
  r.ParamByName("id").SetAsInteger(7);
  r.Open();
  ASSERT_FALSE(r.Eof());
  EXPECT_EQ(r.FieldByName("a").AsString(), text);
  EXPECT_EQ(r.FieldByName("a2").AsString(), text);
  EXPECT_EQ(r.FieldByName("note").AsString(), ":a and :id");
  EXPECT_DOUBLE_EQ(r.FieldByName("f").AsFloat(), 0.1);
  EXPECT_EQ(r.FieldByName("d").AsString(), "2024-02-29 23:59:58.123456");
  EXPECT_EQ(r.FieldByName("b").AsString(), bytes);
  EXPECT_TRUE(r.FieldByName("n").IsNull());
  EXPECT_EQ(r.FieldByName("lit").AsString(), "x:y");
  r.Next();
  EXPECT_TRUE(r.Eof());
}

// In both modes, 2500 rows go out in three Execute calls of 1000, 1000 and 500 elements.
// RequestCount must rise by exactly 3, one request per call.
TEST(MysqlConnection, ArrayInsertGoesOutInOneRequestPerExecute) {
  for (bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "bulk binding" : "multi-row statements");
    // The second argument chooses the mode, and the driver must report it as BulkBinding.
    TABULON_MYSQL_OR_SKIP(c, bulk);
    EXPECT_EQ(c->Driver().BulkBinding(), bulk); // MariaDB servers have the bulk protocol
    const std::string t = UniqueName("arr");
    DropTable drop(*c, t);
    c->ExecSQL("create table `" + t +
               "` (id int primary key, name varchar(50), amount decimal(12,2), at datetime)");
    TUniQuery q(c.get());
    q.SetSQL("insert into `" + t + "` (id, name, amount, at) values (:id, :name, :amount, :at)");
    q.Params().SetValueCount(1000);
    const int64_t before = c->Driver().RequestCount;
    int64_t affected = 0;
    for (int block = 0; block < 3; ++block) {
      const int rows = block < 2 ? 1000 : 500;
      for (int i = 0; i < rows; ++i) {
        const int id = block * 1000 + i + 1;
        q.ParamByName("id").SetValue(i, platform::db::Value::FromInt(id));
        // Every seventh id gets NULL, so 2500/7 = 357 names are null and count(name) is 2143. The
        // other names start with a quote, a backslash and the id.
        q.ParamByName("name").SetValue(i, id % 7 == 0
                                              ? platform::db::Value{}
                                              : platform::db::Value::FromText("n'\\" + std::to_string(id)));
        q.ParamByName("amount").SetValue(i, platform::db::Value::FromText(std::to_string(id) + ".25"));
        q.ParamByName("at").SetValue(i, platform::db::Value::FromDateTime(45000 + id));
      }
      q.Execute(static_cast<size_t>(rows));
      affected += q.RowsAffected();
    }
    EXPECT_EQ(c->Driver().RequestCount - before, 3);
    EXPECT_EQ(affected, 2500);
    TUniQuery r(c.get());
    r.SetSQL(
        "select count(*), count(name), sum(amount), sum(id), max(name like 'n''\\\\\\\\%'), min(at) from `" +
        t + "`");
    r.Open();
    EXPECT_EQ(r.Fields(0).AsInteger(), 2500);
    EXPECT_EQ(r.Fields(1).AsInteger(), 2500 - 2500 / 7);
    EXPECT_EQ(r.Fields(2).AsString(), "3126875.00");
    EXPECT_EQ(r.Fields(3).AsInteger(), 2500 * 2501 / 2);
    EXPECT_EQ(r.Fields(4).AsInteger(), 1);
    EXPECT_EQ(r.Fields(5).AsString(), "2023-03-16 00:00:00");

    // An upsert's parameters also sit in its update list: it still runs element by element.
    TUniQuery u(c.get());
    u.SetSQL("insert into `" + t + "` (id, name) values (:id, :name) on duplicate key update name = :name");
    u.Params().SetValueCount(2);
    u.ParamByName("id").SetValue(0, platform::db::Value::FromInt(1));
    u.ParamByName("name").SetValue(0, platform::db::Value::FromText("first"));
    u.ParamByName("id").SetValue(1, platform::db::Value::FromInt(9999));
    u.ParamByName("name").SetValue(1, platform::db::Value::FromText("new"));
    u.Execute(2);
    EXPECT_EQ(u.RowsAffected(), 3); // 2 for the changed row, 1 for the new one
    // Id 1 existed, and 9999 is the only new row: 2500 + 1.
    EXPECT_EQ(Count(*c, t), 2501);
  }
}

// 1000 rows of 20000 characters, 20,000,000 bytes in all, in one Execute. Two or three requests
// are expected: the batch is split but not sent row by row. All rows and bytes must arrive.
TEST(MysqlConnection, LargeBatchIsSplitBelowThePacketLimitAndTheConnectionSurvives) {
  for (bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "bulk binding" : "multi-row statements");
    TABULON_MYSQL_OR_SKIP(c, bulk);
    const std::string t = UniqueName("big");
    DropTable drop(*c, t);
    c->ExecSQL("create table `" + t + "` (id int, body mediumtext)");
    TUniQuery q(c.get());
    q.SetSQL("insert into `" + t + "` (id, body) values (:id, :body)");
    const size_t rows = 1000;
    q.Params().SetValueCount(rows);
    for (size_t i = 0; i < rows; ++i) {
      q.ParamByName("id").SetValue(i, platform::db::Value::FromInt(static_cast<int64_t>(i)));
      q.ParamByName("body").SetValue(
          i, platform::db::Value::FromText(std::string(20000, static_cast<char>('a' + i % 26))));
    }
    const int64_t before = c->Driver().RequestCount;
    q.Execute(rows);
    const int64_t requests = c->Driver().RequestCount - before;
    EXPECT_GE(requests, 2);
    EXPECT_LE(requests, 3);
    EXPECT_EQ(q.RowsAffected(), static_cast<int64_t>(rows));
    TUniQuery r(c.get());
    r.SetSQL("select count(*), sum(length(body)) from `" + t + "`");
    r.Open();
    EXPECT_EQ(r.Fields(0).AsInteger(), 1000);
    EXPECT_EQ(r.Fields(1).AsInteger(), 20000000);
  }
}

// A row is measured as its request goes: the server counts at most those bytes for it (and
// only a few bytes fewer), by the bulk protocol and as a multi-row statement, for texts whose
// quotes and backslashes the statement escapes and for binary values. A row measured under the
// server's max_allowed_packet therefore goes, and none is held back for a wrong count.
TEST(MysqlConnection, ARowIsMeasuredAsTheServerReceivesIt) {
  // "asked" is the difference of two status reads, and it is subtracted with the 4-byte header
  // from each later difference. Round 0 prepares the statement, so only round 1 is compared: the
  // measured size may exceed what the server received by at most 64 bytes, and never fall below
  // it.
  for (bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "bulk binding" : "multi-row statements");
    TABULON_MYSQL_OR_SKIP(c, bulk);
    const std::string t = UniqueName("measured");
    DropTable drop(*c, t);
    c->ExecSQL("create table `" + t + "` (id int, body mediumtext, raw mediumblob)");
    auto Received = [&] {
      TUniQuery s(c.get());
      s.SetSQL("show session status like 'Bytes_received'");
      s.Open();
      return s.Fields(1).AsInteger();
    };
    // What asking for the count itself adds.
    const int64_t asked = -Received() + Received();
    TUniQuery q(c.get());
    q.SetSQL("insert into `" + t + "` (id, body, raw) values (:id, :body, :raw)");
    std::string text(30000, 'a'), raw(20000, '\0');
    for (size_t i = 0; i < text.size(); i += 3)
      text[i] = "'\\\""[i % 3];
    // The blob cycles through all 256 byte values, NUL included.
    for (size_t i = 0; i < raw.size(); ++i)
      raw[i] = static_cast<char>(i % 256);
    for (int round = 0; round < 2; ++round) { // the first prepares the statement on the server
      q.ParamByName("id").SetValue(0, platform::db::Value::FromInt(round));
      q.ParamByName("body").SetValue(0, platform::db::Value::FromText(text));
      q.ParamByName("raw").SetValue(0, platform::db::Value::FromBlob(raw));
      // The size is measured before Execute, from the values as they are bound.
      const int64_t measured = static_cast<int64_t>(q.ElementRequestBytes(0));
      const int64_t before = Received();
      q.Execute(1);
      // Each request also has a 4-byte header of its own.
      const int64_t received = Received() - before - asked - 4;
      if (round == 0) continue;
      EXPECT_GE(measured, received);
      EXPECT_LE(measured, received + 64);
    }
  }
}

// Every column type in the table is checked against its expected field type. The result set and
// INFORMATION_SCHEMA's COLUMN_TYPE strings must agree. Signedness and precision change the type:
// smallint unsigned becomes Word, int unsigned becomes Largeint, and datetime(6) becomes TimeStamp
// while plain datetime stays DateTime.
TEST(MysqlConnection, ColumnTypesMapAsTheTableSays) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = UniqueName("types");
  DropTable drop(*c, t);
  struct Col {
    const char* name;
    const char* type;
    TFieldType expected;
  };
  const Col cols[] = {
      {"c_tiny", "tinyint", ftSmallint},
      {"c_small", "smallint", ftSmallint},
      {"c_usmall", "smallint unsigned", ftWord},
      {"c_medium", "mediumint", ftInteger},
      {"c_int", "int", ftInteger},
      {"c_uint", "int unsigned", ftLargeint},
      {"c_big", "bigint", ftLargeint},
      {"c_year", "year", ftSmallint},
      {"c_dec", "decimal(10,2)", ftBCD},
      {"c_float", "float", ftFloat},
      {"c_double", "double", ftFloat},
      {"c_date", "date", ftDate},
      {"c_time", "time", ftTime},
      {"c_dt", "datetime", ftDateTime},
      {"c_dt6", "datetime(6)", ftTimeStamp},
      {"c_ts", "timestamp null", ftDateTime},
      {"c_char", "char(5)", ftFixedChar},
      {"c_varchar", "varchar(40)", ftString},
      {"c_enum", "enum('a','b')", ftString},
      {"c_binary", "binary(4)", ftBytes},
      {"c_varbin", "varbinary(9)", ftVarBytes},
      {"c_text", "text", ftMemo},
      {"c_longtext", "longtext", ftMemo},
      {"c_blob", "blob", ftBlob},
      {"c_longblob", "longblob", ftBlob},
      {"c_bit", "bit(3)", ftLargeint},
  };
  std::string ddl = "create table `" + t + "` (";
  for (size_t i = 0; i < std::size(cols); ++i)
    ddl += std::string(i ? "," : "") + cols[i].name + " " + cols[i].type;
  c->ExecSQL(ddl + ")");
  // Text protocol and prepared statement describe columns alike.
  for (const char* sql : {"select * from `%t`", "select * from `%t` where :p = 1"}) {
    std::string text = sql;
    text.replace(text.find("%t"), 2, t);
    TUniQuery q(c.get());
    q.SetSQL(text);
    if (q.Params().Count()) q.ParamByName("p").SetAsInteger(1);
    q.Open();
    ASSERT_EQ(q.FieldCount(), std::size(cols));
    for (size_t i = 0; i < std::size(cols); ++i)
      EXPECT_EQ(q.Fields(i).DataType, cols[i].expected) << cols[i].type << " in " << text;
  }
  TUniQuery info(c.get());
  info.SetSQL(
      "select COLUMN_NAME, COLUMN_TYPE from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = database() and "
      "TABLE_NAME = :t order by ORDINAL_POSITION");
  info.ParamByName("t").SetAsString(t);
  info.Open();
  // The INFORMATION_SCHEMA cursor advances with i. ORDINAL_POSITION keeps its rows in the order
  // the columns were created.
  for (size_t i = 0; i < std::size(cols); ++i, info.Next()) {
    ASSERT_FALSE(info.Eof());
    EXPECT_EQ(platform::db::MysqlColumnTypeToFieldType(info.Fields(1).AsString()), cols[i].expected)
        << info.Fields(1).AsString();
  }
}

// The semicolon inside 'one;1' does not split the statement. Without a hook the failing second
// statement throws with the server's message, leaving the first row and skipping the third.
TEST(MysqlConnection, ScriptStopsAtTheFailingStatementWithItsError) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = UniqueName("script");
  DropTable drop(*c, t);
  c->ExecSQL("create table `" + t + "` (v varchar(20))");
  TUniScript s(c.get());
  s.SQL = "insert into `" + t +
          "` values ('one;1');\n insert into no_such_table_x values (2);\n insert into `" + t +
          "` values ('three')";
  try {
    s.Execute();
    FAIL() << "the second statement must fail";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table_x"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Count(*c, t), 1);

  // The hook decides: going on runs the third statement, and it sees the failing one.
  std::string failed;
  // The statement reaches the hook without its surrounding whitespace or semicolon. With
  // eaContinue, the rerun adds the first and third rows again, for 3 in all.
  s.OnError = [&](const EDatabaseError&, const std::string& statement, TErrorAction& action) {
    failed = statement;
    action = eaContinue;
  };
  s.Execute();
  EXPECT_EQ(failed, "insert into no_such_table_x values (2)");
  EXPECT_EQ(Count(*c, t), 3);
}

// The memory table holds a tab, a newline, a literal \N, a backslash, CR and ü, beside a null and
// an empty text. LoadFromDataSet returns the row count, and null and empty must stay distinct.
TEST(MysqlConnection, LoaderServesOnlyItsOwnMemoryTable) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = UniqueName("load");
  DropTable drop(*c, t);
  c->ExecSQL("create table `" + t + "` (id int, txt text, n int)");
  TMemTable m;
  m.FieldNames = {"id", "txt", "n"};
  const std::string tricky = "tab\there\nnew line \\N back\\slash \r ü";
  m.Append({"1", tricky, std::nullopt});
  m.Append({"2", std::string(""), std::string("5")});
  TUniLoader loader(c.get());
  loader.TableName = t;
  EXPECT_EQ(loader.LoadFromDataSet(m), 2);
  TUniQuery q(c.get());
  q.SetSQL("select id, txt, n from `" + t + "` order by id");
  q.Open();
  EXPECT_EQ(q.Fields(1).AsString(), tricky);
  EXPECT_TRUE(q.Fields(2).IsNull());
  q.Next();
  EXPECT_EQ(q.Fields(1).AsString(), "");
  EXPECT_EQ(q.Fields(2).AsString(), "5");
  q.Close();
  // A statement naming a file of this machine is refused by the handler.
  EXPECT_THROW(c->ExecSQL("LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE `" + t + "` (txt)"),
               EDatabaseError);
  // The refused statement added nothing.
  EXPECT_EQ(Count(*c, t), 2);
}

// The update changes no value but matches a row, and it still reports 1. The insert inside the
// transaction is rolled back on the InnoDB table, so the count stays 1.
TEST(MysqlConnection, TransactionsFoundRowsAndDatabaseSwitch) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = UniqueName("tx");
  DropTable drop(*c, t);
  c->ExecSQL("create table `" + t + "` (id int primary key, v int) engine=InnoDB");
  c->ExecSQL("insert into `" + t + "` values (1, 1)");
  // Found-rows semantics: a matched row counts even when its value does not change.
  EXPECT_EQ(c->ExecSQL("update `" + t + "` set v = 1 where id = 1"), 1);
  c->StartTransaction();
  EXPECT_TRUE(c->InTransaction());
  c->ExecSQL("insert into `" + t + "` values (2, 2)");
  c->Rollback();
  EXPECT_EQ(Count(*c, t), 1);

  const std::string home = c->Database();
  c->SetDatabase("information_schema");
  TUniQuery q(c.get());
  q.SetSQL("select database()");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "information_schema");
  // Switching back makes the unqualified table name resolve again.
  c->SetDatabase(home);
  EXPECT_EQ(Count(*c, t), 1);
  EXPECT_FALSE(c->GetServerVersion().empty());
  // Several statements in one request are never allowed.
  EXPECT_THROW(c->ExecSQL("select 1; select 2"), EDatabaseError);
}

// The server's version is read while another thread holds the connection for a statement (an
// error report on the window thread while an import writes): it waits for nothing. The holder
// lets go once the version was read, or after a minute so that a wait cannot hang the test.
TEST(MysqlConnection, TheServerVersionIsReadWhileAnotherThreadHoldsTheConnection) {
  // The version is first read by a query, to compare with what GetServerVersion returns. After
  // Disconnect it must throw instead.
  TABULON_MYSQL_OR_SKIP(c);
  TUniQuery q(c.get());
  q.SetSQL("select version()");
  q.Open();
  const std::string version = q.Fields(0).AsString();
  q.Close();
  // "held" says the holder has the connection, and "read" says the version was read.
  std::promise<void> held, read;
  bool letGoWhenRead = false;
  std::thread holder([&] {
    auto hold = c->Hold();
    held.set_value();
    // This is true only if the main thread set "read" within the minute, that is, while Hold was
    // still held.
    letGoWhenRead = read.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  });
  held.get_future().wait();
  const std::string shown = c->GetServerVersion();
  read.set_value();
  holder.join();
  EXPECT_TRUE(letGoWhenRead) << "the version waited for the statement";
  EXPECT_EQ(shown, version);
  c->Disconnect();
  EXPECT_THROW(c->GetServerVersion(), EDatabaseError);
}

// Prepare has the server check a statement without running it: an unknown column raises there.
// An array execution can count the rows each element reached, with the bulk protocol or without:
// an element that reached two rows and one that reached none do not hide in the total.
TEST(MysqlConnection, PrepareAsksTheServerAndArraysCountEachRow) {
  // The three elements update groups 1, 3 and 2, which hold 2, 0 and 1 rows. Each element's count
  // must appear in order, and the total is 3. A second Execute writes the same values and still
  // reports 3, because matched rows count. Group 1 ends at v=5, group 2 at 7, and v=6 met no row.
  for (bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "bulk" : "no bulk");
    TABULON_MYSQL_OR_SKIP(c, bulk);
    const std::string t = UniqueName("each");
    DropTable drop(*c, t);
    c->ExecSQL("create table `" + t + "` (grp int, v int)");
    c->ExecSQL("insert into `" + t + "` values (1, 0), (1, 0), (2, 0)");
    TUniQuery bad(c.get());
    bad.SetSQL("insert into `" + t + "` (nosuch) values (:x)");
    EXPECT_THROW(bad.Prepare(), EDatabaseError);

    TUniQuery q(c.get());
    q.SetSQL("update `" + t + "` set v = :v where grp = :g");
    q.Params().SetValueCount(3);
    const int64_t groups[] = {1, 3, 2};
    for (size_t i = 0; i < 3; ++i) {
      q.ParamByName("v").SetValue(i, platform::db::Value::FromInt(static_cast<int64_t>(i) + 5));
      q.ParamByName("g").SetValue(i, platform::db::Value::FromInt(groups[i]));
    }
    std::vector<int64_t> each;
    q.Execute(3, &each);
    EXPECT_EQ(each, (std::vector<int64_t>{2, 0, 1}));
    EXPECT_EQ(q.RowsAffected(), 3);
    q.Execute(3);
    EXPECT_EQ(q.RowsAffected(), 3);
    EXPECT_EQ(testdb::SelectRows(*c, "select grp, v from `" + t + "` order by grp, v"),
              (std::vector<std::string>{"1|5", "1|5", "2|7"}));
  }
}

// The table name holds a quote and a backtick, the column name holds a quote, and the index name
// holds a backtick. The DDL doubles the backtick, and metadata must report each name undoubled.
TEST(MysqlConnection, MetadataListsTablesColumnsAndIndexesOfOddNames) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = UniqueName("o'dd`meta");
  std::string qt = t;
  // Only the first backtick is doubled.
  qt.replace(qt.find('`'), 1, "``");
  c->ExecSQL("create table `" + qt +
             "` (a int not null, `b'c` varchar(12) default 'x', unique key `u``1` (`b'c`))");
  struct Dropper {
    TUniConnection& c;
    std::string q;
    ~Dropper() { c.ExecSQL("drop table if exists `" + q + "`"); }
  } dropper{*c, qt};
  TUniMetaData md(c.get());
  md.MetaDataKind = "Tables";
  md.Restrictions["TABLE_NAME"] = t;
  md.Restrictions["TABLE_TYPE"] = "TABLE";
  md.Open();
  ASSERT_FALSE(md.Eof());
  EXPECT_EQ(md.FieldByName("TABLE_NAME").AsString(), t);
  EXPECT_EQ(md.FieldByName("TABLE_SCHEMA").AsString(), c->Database());

  md.MetaDataKind = "Columns";
  md.Restrictions.erase("TABLE_TYPE");
  md.Open();
  std::vector<std::string> got;
  for (; !md.Eof(); md.Next())
    got.push_back(md.FieldByName("COLUMN_NAME").AsString() + "|" + md.FieldByName("DATA_TYPE").AsString() +
                  "|" + md.FieldByName("DATA_LENGTH").AsString() + "|" +
                  md.FieldByName("NULLABLE").AsString() + "|" + md.FieldByName("DEFAULT_VALUE").AsString());
  // Column a is an int with no length, not null (0) and no default. Column b'c is a varchar(12),
  // nullable, with its default shown in quotes.
  EXPECT_EQ(got, (std::vector<std::string>{"a|int||0|", "b'c|varchar|12|1|'x'"}));

  md.MetaDataKind = "IndexColumns";
  md.Open();
  ASSERT_FALSE(md.Eof());
  EXPECT_EQ(md.FieldByName("INDEX_NAME").AsString(), "u`1");
  EXPECT_EQ(md.FieldByName("COLUMN_NAME").AsString(), "b'c");
  md.MetaDataKind = "Indexes";
  md.Open();
  ASSERT_FALSE(md.Eof());
  EXPECT_EQ(md.FieldByName("UNIQUE").AsString(), "1");
}

// Each kind, the empty one included, fails at Connect with the same message and leaves the
// connection disconnected.
TEST(DatabaseKinds, UnsupportedKindsFailClearly) {
  for (const char* kind : {"Oracle", "SQL Server", "DBF", ""}) {
    TUniConnection c;
    c.SetProviderName(kind);
    try {
      c.Connect();
      ADD_FAILURE() << kind;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("not supported on this platform"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.Connected());
  }
}

// Multi-row statements only, under the default mode and under NO_BACKSLASH_ESCAPES. Texts with
// quotes, backslashes, NUL, CR LF, 0x1A and UTF-8, and a blob of NUL, quote and backslash, must
// read back byte for byte under both modes.
TEST(MysqlConnection, MultiRowTextsFollowTheSessionsQuotingRules) {
  for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(mode);
    TABULON_MYSQL_OR_SKIP(c, false);
    c->ExecSQL(std::string("SET SESSION sql_mode = '") + mode + "'");
    const std::string t = UniqueName("esc");
    DropTable drop(*c, t);
    c->ExecSQL("create table `" + t + "` (id int, v varchar(100), b varbinary(10))");
    const std::string texts[] = {"plain",
                                 "it's",
                                 "back\\slash",
                                 "\\'); drop table x; -- ",
                                 std::string("nul\0z", 5),
                                 "quote\"d\r\n\x1a",
                                 "ü'ß"};
    TUniQuery q(c.get());
    q.SetSQL("insert into `" + t + "` (id, v, b) values (:id, :v, :b)");
    q.Params().SetValueCount(std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) {
      q.ParamByName("id").SetValue(i, platform::db::Value::FromInt(static_cast<int64_t>(i)));
      q.ParamByName("v").SetValue(i, platform::db::Value::FromText(texts[i]));
      q.ParamByName("b").SetValue(i, platform::db::Value::FromBlob(std::string("\0'\\", 3)));
    }
    q.Execute(std::size(texts));
    TUniQuery r(c.get());
    r.SetSQL("select v, b from `" + t + "` order by id");
    r.Open();
    for (const auto& text : texts) {
      ASSERT_FALSE(r.Eof());
      EXPECT_EQ(r.Fields(0).AsString(), text);
      EXPECT_EQ(r.Fields(1).AsString(), std::string("\0'\\", 3));
      r.Next();
    }
  }
}

// The server builds the bodies with repeat, short and long in turn: 10, 70000, 5 and 300000
// characters. Each is read buffered and row by row, by plain text and with a parameter. A buffered
// read knows its 4 rows, and a row-by-row read reports -1.
TEST(MysqlConnection, LongValuesReadWholeBufferedOrRowByRow) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = UniqueName("long");
  DropTable drop(*c, t);
  c->ExecSQL("create table `" + t + "` (id int, body longtext)");
  const size_t sizes[] = {10, 70000, 5, 300000};
  TUniQuery ins(c.get());
  ins.SetSQL("insert into `" + t + "` values (:id, repeat(:ch, :n))");
  for (size_t i = 0; i < std::size(sizes); ++i) {
    ins.ParamByName("id").SetAsInteger(static_cast<int64_t>(i));
    ins.ParamByName("ch").SetAsString(std::string(1, static_cast<char>('a' + i)));
    ins.ParamByName("n").SetAsInteger(static_cast<int64_t>(sizes[i]));
    ins.ExecSQL();
  }
  for (bool streaming : {false, true})
    for (const char* where : {"", " where id >= :lo"}) {
      SCOPED_TRACE(std::string(streaming ? "row by row" : "buffered") + where);
      TUniQuery q(c.get());
      q.UniDirectional = streaming;
      q.SetSQL("select id, body from `" + t + "`" + where + " order by id");
      if (q.Params().Count()) q.ParamByName("lo").SetAsInteger(0);
      q.Open();
      EXPECT_EQ(q.RecordCount(), streaming ? -1 : 4);
      for (size_t i = 0; i < std::size(sizes); ++i, q.Next()) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("body").AsString(), std::string(sizes[i], static_cast<char>('a' + i)));
      }
      EXPECT_TRUE(q.Eof());
    }
}

// Statements are read as the session reads quotes: in NO_BACKSLASH_ESCAPES mode a backslash
// before a quote is a character of the string, so what follows the quote is SQL again.
TEST(MysqlConnection, StatementsAreScannedAsTheSessionsModeReadsQuotes) {
  struct {
    const char* Mode;
    size_t Params;
  } Cases[] = {{"", 0}, {"NO_BACKSLASH_ESCAPES", 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Mode);
    TABULON_MYSQL_OR_SKIP(c);
    c->ExecSQL(std::string("SET SESSION sql_mode = '") + C.Mode + "'");
    EXPECT_EQ(c->Driver().Syntax().BackslashEscapes, C.Params == 0);
    TUniQuery q(c.get());
    q.SetSQL("select 'x\\', :p");
    EXPECT_EQ(q.Params().Count(), C.Params);
    if (C.Params == 0) continue;
    q.ParamByName("p").SetAsString("y");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "x\\");
    EXPECT_EQ(q.Fields(1).AsString(), "y");
  }
}
