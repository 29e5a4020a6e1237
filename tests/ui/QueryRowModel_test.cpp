/*
 * Checks TQueryRowModel against a live MySQL server. It covers four things: a large result is read
 * block by block as a view scrolls, the connection stays usable while rows are pending, edits pass
 * only through an installed handler, and a failing statement leaves the model empty. The fixture
 * connects in SetUp, names its table after the process id, and drops the table again in TearDown.
 * Without a configured server SetUp returns early, and each test begins with NEED_MYSQL_UI()
 * before it touches the connection.
 */
#include "ui/QueryRowModel.h"

#include "platform/db/DBError.h"
#include "platform/db/Query.h"
#include "tests/ui/UiDbSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <QScrollBar>
#include <QTableView>

#include <unistd.h>

namespace {

class QueryRowModelDb : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    if (!ui_test::MysqlConfigured()) return;
    ui_test::ConnectTestServer(conn_);
    // The pid suffix keeps test processes running in parallel on one server from sharing a table.
    table_ = "rows_" + std::to_string(::getpid());
    // Drops a table left by an earlier run with the same pid that ended before TearDown.
    conn_.ExecSQL("drop table if exists " + table_);
  }
  void TearDown() override {
    // Only when SetUp connected; with no server configured there is nothing to drop.
    if (conn_.Connected()) {
      conn_.ExecSQL("drop table if exists " + table_);
      conn_.Disconnect();
    }
    QtTest::TearDown();
  }
  // A table of Rows rows: id 1..Rows, name "n<id>", every tenth name NULL.
  void MakeTable(int rows) {
    conn_.ExecSQL("create table " + table_ + " (id int primary key, name varchar(20), data varbinary(4))");
    // The recursive CTE below makes one iteration per row, so the session's iteration limit is
    // raised to let 100000 rows through.
    conn_.ExecSQL("set max_recursive_iterations = 1000000");
    // One statement makes every row. n runs 1..rows, name is NULL when n mod 10 is 0 (ids 10, 20,
    // ...), and data holds the hex literal only on row 1.
    conn_.ExecSQL("insert into " + table_ +
                  " with recursive s(n) as (select 1 union all select n + 1 from s where n < " +
                  std::to_string(rows) +
                  ") select n, if(n mod 10 = 0, null, concat('n', n)), if(n = 1, x'0aff', null) from s");
  }
  int64_t SessionStatus(const std::string& name) {
    TUniQuery q(&conn_);
    q.SetSQL("show session status like '" + name + "'");
    q.Open();
    // The second column of the status row holds the counter; -1 means the server has no such
    // variable.
    return q.Eof() ? -1 : q.Fields(1).AsInteger();
  }

  TUniConnection conn_;
  std::string table_;
};

TEST_F(QueryRowModelDb, AHundredThousandRowTableOpensWithoutBeingReadWhole) {
  NEED_MYSQL_UI();
  MakeTable(100000);
  // Counters are read before the model opens, so the differences below count only what the model
  // ran.
  const int64_t selectsBefore = SessionStatus("Com_select");
  const int64_t executesBefore = SessionStatus("Com_stmt_execute");

  TQueryRowModel model;
  model.Open(&conn_, "select * from " + table_);
  QTableView view;
  view.resize(600, 400);
  view.setModel(&model);
  view.show();
  QApplication::processEvents();

  // Only one block is exposed after the first layout, though up to two may already have been read
  // from the server.
  EXPECT_EQ(model.rowCount(), TQueryRowModel::DefaultBlockRows);
  EXPECT_LE(model.RowsFetched(), 2 * TQueryRowModel::DefaultBlockRows);
  EXPECT_FALSE(model.AllFetched());
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "name");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "n1");
  // Row index 9 is id 10, whose name the table made NULL; it is shown as the text NULL.
  EXPECT_EQ(model.data(model.index(9, 1)).toString(), "NULL");
  // Binary data is shown as upper-case hex.
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "0AFF");

  // Scrolling to the end of what is there reads the next block, and only that.
  view.scrollToBottom();
  // Setting the bar to its maximum puts the view at the end of the loaded rows, so it asks the
  // model for more.
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_GE(model.rowCount(), 2 * TQueryRowModel::DefaultBlockRows);
  EXPECT_LE(model.RowsFetched(), 4 * TQueryRowModel::DefaultBlockRows);
  EXPECT_EQ(model.data(model.index(399, 0)).toString(), "400");

  // One statement ran on the server: no count query beside it.
  EXPECT_EQ(SessionStatus("Com_stmt_execute") - executesBefore, 1);
  // Allows the one select; a separate count query would push the difference to 2.
  EXPECT_LE(SessionStatus("Com_select") - selectsBefore, 1);

  // Asking for the last row reads the rest; the count is then the table's.
  model.FetchAll();
  EXPECT_TRUE(model.AllFetched());
  // Once all rows are read, rowCount equals the table's 100000 rows.
  EXPECT_EQ(model.rowCount(), 100000);
  EXPECT_EQ(model.RowsFetched(), 100000);
  EXPECT_EQ(model.data(model.index(99999, 0)).toString(), "100000");
}

TEST_F(QueryRowModelDb, TheConnectionRunsOtherStatementsWhileAResultIsOpen) {
  NEED_MYSQL_UI();
  MakeTable(1000);
  TQueryRowModel model;
  model.Open(&conn_, "select id, name from " + table_ + " order by id");
  // With 1000 rows the result is not fully read, so the update below runs while rows are still
  // pending on the open result.
  ASSERT_FALSE(model.AllFetched());
  // The SQL window writes edits back on the same connection while the grid is open.
  EXPECT_EQ(conn_.ExecSQL("update " + table_ + " set name = 'x' where id = 999"), 1);
  model.FetchAll();
  // All 1000 rows still arrive after the statement run in between.
  EXPECT_EQ(model.rowCount(), 1000);
}

TEST_F(QueryRowModelDb, EditsGoThroughTheHandlerOnly) {
  NEED_MYSQL_UI();
  MakeTable(3);
  TQueryRowModel model;
  model.Open(&conn_, "select id, name from " + table_ + " order by id");
  // Three rows fit in the first block, so the model is complete at once.
  EXPECT_TRUE(model.AllFetched());
  EXPECT_EQ(model.rowCount(), 3);
  const QModelIndex cell = model.index(1, 1);
  // Without a handler, cells are not editable and setData refuses.
  EXPECT_FALSE(model.flags(cell) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(cell, "changed"));

  std::vector<std::string> calls;
  bool accept = false;
  // The handler gets row, column and the new value, and a null value is logged as <null>. Its
  // return decides whether the model keeps the value.
  model.SetEditHandler([&](int row, int column, const TQueryRowModel::TCell& v) {
    calls.push_back(std::to_string(row) + "," + std::to_string(column) + "=" + v.value_or("<null>"));
    return accept;
  });
  EXPECT_TRUE(model.flags(cell) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(cell, "refused"));
  // A refused edit leaves the cell showing the old name n2 (row index 1 is id 2).
  EXPECT_EQ(model.data(cell).toString(), "n2");
  accept = true;
  EXPECT_TRUE(model.setData(cell, "taken"));
  EXPECT_EQ(model.data(cell).toString(), "taken");
  // Both attempts reach the handler, in order, whether refused or taken.
  EXPECT_EQ(calls, (std::vector<std::string>{"1,1=refused", "1,1=taken"}));
}

TEST_F(QueryRowModelDb, AFailingStatementRaisesTheServersMessageAndLeavesTheModelEmpty) {
  NEED_MYSQL_UI();
  TQueryRowModel model;
  try {
    // Open must throw the database error, and its message names the missing table.
    model.Open(&conn_, "select * from no_such_table_here");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table_here"), std::string::npos) << e.what();
  }
  // After the failure the model is closed with no rows or columns.
  EXPECT_FALSE(model.IsOpen());
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
}

} // namespace
