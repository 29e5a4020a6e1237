/*
 * Exercises the database reader against MySQL (skipped without a server) and SQLite files. It
 * covers reading a table in blocks of the fetch size, taking the row count from one block or from
 * a count query, OpenFirst limiting a table source, GotoIndex and its errors, scripts that return
 * no rows, and the fetch size read from config.ini. Helpers read scalars and session status
 * counters, so the tests can see how many fetches and selects the server ran. ReadAll walks
 * HasNext and Next and collects the filtered text of every field.
 */
#include "database/UniDBReader.h"

#include "database/DBReadSettings.h"
#include "database/MysqlDBHelper.h"
#include "platform/db/Query.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {
// Opens a query and answers the first column of its first row as an integer; used for counts and
// status values.
int64_t Scalar(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Fields(0).AsInteger();
}

// COM_STMT_FETCH requests the server received on this connection.
int64_t ServerFetches(TUniConnection& c) {
  TUniQuery q(&c);
  q.SetSQL("show session status like 'Com_stmt_fetch'");
  q.Open();
  // The status row is name then value, so the count is in the second field.
  return q.Fields(1).AsInteger();
}

// Fills a table with rows 1..n: id, a text and a decimal.
void MakeNumbers(TUniConnection& c, const std::string& table, int n) {
  // The generated name is quoted in backticks; price is i / 4, so row 1 holds 0.25 and row 1000
  // holds 250.00.
  c.ExecSQL("create table `" + table + "` (id int primary key, name varchar(40), price decimal(10,2))");
  c.ExecSQL("insert into `" + table +
            "` with recursive s(i) as (select 1 union all select i + 1 from s where i < " +
            std::to_string(n) + ") select i, concat('row ', i), i / 4 from s");
}

// Reads from the current position to the end; a NULL field comes back as an empty string, as the
// SQLite test shows.
std::vector<std::vector<std::string>> ReadAll(TUniDBReader& r) {
  std::vector<std::vector<std::string>> rows;
  while (r.HasNext()) {
    r.Next();
    std::vector<std::string> row;
    for (int i = 0; i < r.GetFieldCount(); ++i)
      row.push_back(r.FilteredValue(i));
    rows.push_back(row);
  }
  return rows;
}
} // namespace

TEST(UniDBReader, MysqlTableInBlocksOfTheFetchSize) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = testdb::UniqueName("reader_src");
  testdb::DropTable drop(*c, t);
  MakeNumbers(*c, t, 1000);
  struct Case {
    int fetch;
    int64_t blocks;
  } cases[] = {{100, 10}, {7, 143}, {1000, 1}, {5000, 1}};
  for (const auto& k : cases) {
    TUniDBReader r;
    r.SetConnection(c.get());
    r.SetFetchRows(k.fetch);
    r.SourceKind = "Table";
    r.TableName = t;
    r.SqlText = "select id, name, price from `" + t + "` order by id";
    // The counter is per session, so the difference after reading belongs to this reader's
    // statement.
    const int64_t before = ServerFetches(*c);
    r.Open();
    EXPECT_EQ(r.GetRowCount(), 1000) << k.fetch;
    EXPECT_FALSE(r.IsRowCountUnknown());
    ASSERT_EQ(r.GetFieldCount(), 3);
    EXPECT_EQ(r.GetFieldName(1), "name");
    // Rewinds to the first row; after the last Next the index stands at 1000.
    r.GotoIndex(0);
    const auto rows = ReadAll(r);
    ASSERT_EQ(rows.size(), 1000u) << k.fetch;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "row 1", "0.25"}));
    EXPECT_EQ(rows[999], (std::vector<std::string>{"1000", "row 1000", "250.00"}));
    EXPECT_EQ(r.GetRowIndex(), 1000);
    EXPECT_EQ(r.Query.FetchCount(), k.blocks) << k.fetch;
    // The server saw one fetch request per block (and at most one more to learn of the end).
    const int64_t fetches = ServerFetches(*c) - before;
    EXPECT_GE(fetches, k.blocks) << k.fetch;
    EXPECT_LE(fetches, k.blocks + 1) << k.fetch;
    r.Close();
    // Close clears both the field list and the row count.
    EXPECT_EQ(r.GetFieldCount(), 0);
    EXPECT_EQ(r.GetRowCount(), 0);
  }
}

TEST(UniDBReader, CountTakenFromTheRowsReadWhenTheyFitOneBlock) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = testdb::UniqueName("reader_count");
  testdb::DropTable drop(*c, t);
  MakeNumbers(*c, t, 30);
  TUniDBReader r;
  r.SetConnection(c.get());
  r.SetFetchRows(50);
  r.SourceKind = "Query";
  r.SqlText = "select id from `" + t + "` where id <= 30";
  // Statements the server ran as selects around an action (the reading statement counts itself).
  auto selectsAround = [&](const std::function<void()>& action) {
    const std::string sql =
        "select variable_value from information_schema.session_status where variable_name = 'COM_SELECT'";
    const int64_t before = Scalar(*c, sql);
    action();
    // With the empty action the two reads differ by 1, the second Scalar call itself, so
    // subtracting it makes that case 0.
    return Scalar(*c, sql) - before - 1;
  };
  EXPECT_EQ(selectsAround([] {}), 0);
  // 30 rows fit in a block of 50, so the count comes from the rows read and no count query runs.
  EXPECT_EQ(selectsAround([&] { r.Open(); }), 1) << "the user's select only, no count query";
  EXPECT_EQ(r.GetRowCount(), 30);
  EXPECT_EQ(ReadAll(r).size(), 30u);

  // More rows than one block: one count query, and the rows arrive all the same.
  r.SetFetchRows(8);
  EXPECT_EQ(selectsAround([&] { r.Open(); }), 2) << "the select and its count";
  EXPECT_EQ(r.GetRowCount(), 30);
  EXPECT_EQ(ReadAll(r).size(), 30u);
  // 30 rows at 8 per block arrive as 8, 8, 8 and 6, four blocks.
  EXPECT_EQ(r.Query.FetchCount(), 4);

  // A count that fails leaves the count unknown; the rows are still read to their end.
  r.SqlText = "select id, id from `" + t + "`"; // duplicate column names: the wrapped count fails
  r.Open();
  EXPECT_EQ(r.GetRowCount(), -1);
  EXPECT_TRUE(r.IsRowCountUnknown());
  EXPECT_EQ(ReadAll(r).size(), 30u);
}

TEST(UniDBReader, OpenFirstAddsTheRowLimitForGood) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = testdb::UniqueName("reader_first");
  testdb::DropTable drop(*c, t);
  MakeNumbers(*c, t, 25);
  TUniDBReader r;
  r.SetConnection(c.get());
  r.SourceKind = "Table";
  r.SqlText = "select * from `" + t + "`";
  r.OpenFirst(10);
  // OpenFirst rewrites SqlText itself, so the limit stays for every later Open of this table
  // source.
  EXPECT_EQ(r.SqlText, "select * from `" + t + "` limit 10");
  EXPECT_EQ(r.GetRowCount(), 10);
  EXPECT_EQ(ReadAll(r).size(), 10u);
  // A query source is not limited.
  r.SourceKind = "Query";
  r.SqlText = "select * from `" + t + "`";
  r.OpenFirst(10);
  EXPECT_EQ(r.SqlText, "select * from `" + t + "`");
  EXPECT_EQ(r.GetRowCount(), 25);
}

TEST(UniDBReader, GotoIndex) {
  TABULON_MYSQL_OR_SKIP(c);
  const std::string t = testdb::UniqueName("reader_goto");
  testdb::DropTable drop(*c, t);
  MakeNumbers(*c, t, 5);
  TUniDBReader r;
  // Without a connection there is no query; after SetConnection the query exists but is closed;
  // past the last row GotoIndex refuses with its own message.
  try {
    r.GotoIndex(0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Query is nil");
  }
  r.SetConnection(c.get());
  try {
    r.GotoIndex(0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Query is not active");
  }
  r.SqlText = "select id from `" + t + "` order by id";
  r.Open();
  // Index 3 is the fourth row, so the next Next makes id 4 current.
  r.GotoIndex(3);
  EXPECT_EQ(r.GetRowIndex(), 3);
  r.Next();
  EXPECT_EQ(r.GetValue(0), "4");
  // Reads the fifth and last row, leaving the reader at its end.
  r.Next();
  try {
    r.GotoIndex(0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Query is end");
  }
}

TEST(UniDBReader, SqliteFileTable) {
  testdb::SqliteFile db;
  // Bracket quoting lets the name hold a space; the rows mix multibyte text, a blob and an
  // all-NULL row.
  db.Connection.ExecSQL("create table [t x] (id integer, name text, data blob, v real)");
  db.Connection.ExecSQL("insert into [t x] values (1, 'Čas 😀', x'00ff10', 1.5), (2, null, null, null)");
  // Adds ids 3 to 1000, so the table holds 1000 rows.
  db.Connection.ExecSQL("with recursive s(i) as (select 3 union all select i + 1 from s where i < 1000) "
                        "insert into [t x] select i, 'n' || i, null, i from s");
  TUniDBReader r;
  r.SetConnection(&db.Connection);
  r.SetFetchRows(64);
  r.SourceKind = "Table";
  r.TableName = "t x";
  r.SqlText = "select * from [t x] order by id";
  r.Open();
  EXPECT_EQ(r.GetRowCount(), 1000);
  const auto rows = ReadAll(r);
  ASSERT_EQ(rows.size(), 1000u);
  EXPECT_EQ(rows[0][1], "Čas 😀");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "", "", ""}));
  EXPECT_EQ(rows[999][0], "1000");
  // 1000 rows at 64 per block are 15 full blocks (960 rows) and one of 40, so 16.
  EXPECT_EQ(r.Query.FetchCount(), 16);
  EXPECT_EQ(r.GetSourceDesc(), "From Table: t x");
}

TEST(UniDBReader, ScriptSourcesHaveNoRows) {
  testdb::SqliteFile db;
  db.Connection.ExecSQL("create table t (a int)");
  TUniDBReader r;
  r.SetConnection(&db.Connection);
  // Two statements without a result set: Open runs both, and the reader has no rows.
  r.SqlText = "insert into t values (1); insert into t values (2)";
  r.Open();
  EXPECT_EQ(r.GetRowCount(), 0);
  EXPECT_FALSE(r.HasNext());
  EXPECT_EQ(Scalar(db.Connection, "select count(*) from t"), 2);
  r.SqlText = "insert into nowhere values (1)";
  // A failing statement makes Open throw.
  EXPECT_ANY_THROW(r.Open());
}

TEST(DBReadSettings, FetchRowsFromConfigIni) {
  // The process id keeps the directory apart from other test runs.
  const auto dir = std::filesystem::temp_directory_path() / ("dbread-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "config.ini").string();
  struct Case {
    const char* text;
    int rows;
  } cases[] = {
      {"[DBRead]\nReadBuffer=200\n", 200},
      {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=500\n", 500},
      {"[Unload]\nReadBuffer=300\n", 300},
      {"[DBRead]\nReadBuffer=70\n[Unload]\nReadBuffer=500\n", 70},
      {"[Other]\nx=1\n", 50},
  };
  // As the cases show, a DBRead value other than 50 is taken, a DBRead of 50 or none falls through
  // to the Unload value, and with neither the answer is 50.
  for (const auto& c : cases) {
    // The temporary stream is flushed and closed at the end of the statement, before the file is
    // read.
    std::ofstream(file) << c.text;
    EXPECT_EQ(TDBReadSettings::ReadFetchRows(file), c.rows) << c.text;
  }
  std::filesystem::remove_all(dir);
  // The directory is gone, so the file is missing and the default 50 comes back.
  EXPECT_EQ(TDBReadSettings::ReadFetchRows(file), 50) << "no file";
}
