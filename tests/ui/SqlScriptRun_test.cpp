// The statement run of an SQL tab without its window: scripts run against the test MariaDB, and
// the lines the window would show, the rows kept and the table afterwards are checked.
#include "ui/SqlScriptRun.h"

#include "platform/db/Query.h"
#include "tests/ui/UiDbSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <unistd.h>

namespace {

// Each test gets its own connection to the test server and a table named after the process id; for
// example, process 4242 works on "ssr_4242". Without a configured server, SetUp stops before
// connecting, and the tests skip themselves through NEED_MYSQL_UI.
class SqlScriptRunDb : public ::testing::Test {
protected:
  void SetUp() override {
    if (!ui_test::MysqlConfigured()) return;
    ui_test::ConnectTestServer(Connection);
    Table = "ssr_" + std::to_string(::getpid());
  }
  void TearDown() override {
    // The table is dropped only over a live connection, so a skipped test sends nothing to the
    // server.
    if (Connection.Connected()) Connection.ExecSQL("drop table if exists " + Table);
  }
  void FreshTable() {
    // Dropping first gives every case an empty table of the same shape, whatever the case before
    // it left behind.
    Connection.ExecSQL("drop table if exists " + Table);
    Connection.ExecSQL("create table " + Table + " (id int primary key, name varchar(20))");
  }
  // The table's rows as "id:name" joined by ",".
  std::string Rows() {
    TUniQuery q(&Connection);
    // group_concat over no rows gives NULL, and coalesce turns that into "", the TableRows that
    // cases leaving nothing expect. Rows (1,'a') and (2,'b') give "1:a,2:b".
    q.SetSQL("select coalesce(group_concat(concat(id, ':', name) order by id), '') from " + Table);
    q.Open();
    return q.Fields(0).AsString();
  }
  // Replaces every "T" word of a script by the test's table.
  std::string WithTable(std::string script) const {
    // A " T" is replaced only when the end of the text or a character that is not a letter or
    // digit follows. "into T values", "into T\nvalues" and "\"insert into T...\"" all change, and
    // "into Tab" does not. The search resumes inside the inserted name.
    for (size_t at = script.find(" T"); at != std::string::npos; at = script.find(" T", at + 1))
      if (at + 2 == script.size() || !std::isalnum(static_cast<unsigned char>(script[at + 2])))
        script.replace(at + 1, 1, Table);
    return script;
  }

  TUniConnection Connection;
  std::string Table;
};

TEST_F(SqlScriptRunDb, ScriptsReportTheirErrorsCountsAndStops) {
  NEED_MYSQL_UI();
  struct Case {
    const char* Name;
    std::string Script;
    int FirstLine;
    int StopAfter; // statements that end before the stop is requested; -1: none
    // Parameter values by name; any name the run asks for that is missing here is given "?" below.
    std::map<std::string, std::string> Params;
    std::string EndLine;             // "": no end lines; else the start of the first
    std::vector<std::string> Counts; // the count lines
    std::string TableRows;           // afterwards
    std::string FirstRowValue;       // of the rows kept; "": none kept
  } cases[] = {
      {"an error names its statement's line; the rows before it are counted",
       "insert into T values (1, 'a');\ninsert into T values (2, 'b');\n\nselct 3;",
       1,
       -1,
       {},
       "Line 4, \"selct 3\": ",
       {"2 Affected"},
       "1:a,2:b",
       ""},
      {"an error first tells no count; a statement of several lines shows its first",
       "insert into T\nvalues (3, 'c'), (3, 'd');\ninsert into T values (4, 'd')",
       1,
       -1,
       {},
       "Line 1, \"insert into T...\": ",
       {},
       "",
       ""},
      {"DEFINE lines are applied and counted; comments before a statement are skipped",
       "DEFINE n=7\ninsert into T values (&&n, 'seven');\n-- a note\nbogus;",
       1,
       -1,
       {},
       "Line 4, \"bogus\": ",
       {"1 Affected"},
       "7:seven",
       ""},
      {"a DEFINE line leaves the lines of a text that ends with an empty line where they are",
       "DEFINE n=7\ninsert into T values (&&n, 'seven');\nbogus;\n\n",
       1,
       -1,
       {},
       "Line 3, \"bogus\": ",
       {"1 Affected"},
       "7:seven",
       ""},
      {"a selection is told by the editor's lines",
       "insert into T values (1, 'a');\nbad;",
       10,
       -1,
       {},
       "Line 11, \"bad\": ",
       {"1 Affected"},
       "1:a",
       ""},
      {"a stop ends the run before the next statement",
       "insert into T values (1, 'a');\ninsert into T values (2, 'b');",
       1,
       1,
       {},
       "Stopped.",
       {"1 Affected"},
       "1:a",
       ""},
      {"a stop asked before the run runs nothing",
       "insert into T values (1, 'a')",
       1,
       0,
       {},
       "Stopped.",
       {"0 Affected"},
       "",
       ""},
      {"nothing changed still tells its count",
       "update T set name = 'x' where id = 99",
       1,
       -1,
       {},
       "",
       {"0 Affected"},
       "",
       ""},
      {"the last rows are kept; parameters are bound by name",
       "insert into T values (:id, :who);\nselect name from T where id = :ID",
       1,
       -1,
       {{"id", "5"}, {"who", "five"}},
       "",
       {"1 Affected"},
       "5:five",
       "five"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshTable();
    // The run gets the script with the table name already put in, and the editor line of its first
    // line.
    TSqlScriptRun run(WithTable(c.Script), c.FirstLine);
    for (const std::string& name : run.ParamNames())
      run.SetParam(name, c.Params.count(name) ? c.Params.at(name) : "?");
    // A StopAfter of 0 sets the stop before Execute, so not even the first statement runs and the
    // count line reads "0 Affected".
    std::atomic<bool> stop{c.StopAfter == 0};
    int ended = 0;
    // OnStatement is called with running false when a statement ends. With StopAfter 1, the first
    // insert's end sets the stop, the second insert never runs, and the table holds "1:a". With
    // -1, ended never matches, because it starts counting at 1.
    run.OnStatement = [&](bool running) {
      if (!running && ++ended == c.StopAfter) stop = true;
    };
    run.Execute(Connection, stop);
    const std::vector<std::string> end = run.EndLines();
    // There are three shapes of end lines: none, just "Stopped.", or an error line followed by an
    // empty line.
    if (c.EndLine.empty()) {
      EXPECT_TRUE(end.empty()) << end.front();
    } else if (c.EndLine == "Stopped.") {
      EXPECT_EQ(end, std::vector<std::string>{"Stopped."});
    } else {
      // This is an assert because end[1] is read below.
      ASSERT_EQ(end.size(), 2u);
      const std::string want = WithTable(c.EndLine);
      // Only the prefix is compared, since the server's own error text follows it and is checked
      // merely to be there.
      EXPECT_EQ(end[0].substr(0, want.size()), want) << end[0];
      EXPECT_GT(end[0].size(), want.size()) << "the server's message follows";
      EXPECT_EQ(end[1], "");
    }
    EXPECT_EQ(run.CountLines(), c.Counts);
    // TakeRows hands the kept rows to the test; a null pointer means no rows were kept.
    std::unique_ptr<TUniQuery> rows = run.TakeRows();
    EXPECT_EQ(rows ? rows->Fields(0).AsString() : "", c.FirstRowValue);
    // The kept rows are released before the fixture's own query runs on the same connection.
    rows.reset();
    EXPECT_EQ(Rows(), c.TableRows);
  }
}

// Fail before Execute makes the run report the message plus an empty end line without touching the
// connection, which here was never connected; no count line is produced.
TEST(SqlScriptRun, AnErrorBeforeAnyStatementRunsNothing) {
  TSqlScriptRun run("insert into t values (1)", 1);
  run.Fail("Not logged on to a database.");
  TUniConnection unused;
  run.Execute(unused, std::atomic<bool>{false});
  EXPECT_EQ(run.EndLines(), (std::vector<std::string>{"Not logged on to a database.", ""}));
  EXPECT_TRUE(run.CountLines().empty());
}

} // namespace
