/*
 * Opens query results in the data window against the test MariaDB. The target-side factory is
 * logged on through the test logon form, which connects at once. A 100,000-row table fetches one
 * small block and reads more only on scrolling, and the navigation buttons move the current row.
 * Closing the rows frees the connection for another query, and numbers show in their display
 * formats.
 */
#include "ui/ViewDataForm.h"

#include "database/DBLogon.h"
#include "tests/ui/UiDbSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/QueryRowModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

namespace {

using ui_test::OnModal;

class ViewDataForm : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    // Without a server, Side stays null, TearDown drops nothing, and each test skips through
    // NEED_MYSQL_UI.
    if (!ui_test::MysqlConfigured()) return;
    Side = std::make_unique<ui_test::TTargetSide>();
    // Logon shows the test logon form, whose Accept is true, so it connects before the assert.
    Side->Factory->GetLogon()->Logon();
    ASSERT_TRUE(Side->Factory->GetLogon()->IsConnected());
  }
  void TearDown() override {
    if (Side) Exec("drop table if exists " + Table);
    Side.reset();
    QtTest::TearDown();
  }
  void Exec(const std::string& sql) { Side->Connection().ExecSQL(sql); }
  std::unique_ptr<ui_test::TTargetSide> Side;
  std::string Table = "view_data_" + std::to_string(::getpid());
};

TEST_F(ViewDataForm, ATableOf100000RowsOpensWithoutReadingItWhole) {
  NEED_MYSQL_UI();
  Exec("create table " + Table + " (id int primary key, note varchar(500))");
  // 100,000 rows: 10 x 10 x 10 x 10 x 10 digits; the note is long enough to need capping.
  Exec("insert into " + Table +
       " select a.d + 10*b.d + 100*c.d + 1000*d.d + 10000*e.d, repeat('n', 400) from "
       "(select 0 d union all select 1 union all select 2 union all select 3 union all select 4 union all "
       "select 5 union all select 6 union all select 7 union all select 8 union all select 9) a, "
       "(select 0 d union all select 1 union all select 2 union all select 3 union all select 4 union all "
       "select 5 union all select 6 union all select 7 union all select 8 union all select 9) b, "
       "(select 0 d union all select 1 union all select 2 union all select 3 union all select 4 union all "
       "select 5 union all select 6 union all select 7 union all select 8 union all select 9) c, "
       "(select 0 d union all select 1 union all select 2 union all select 3 union all select 4 union all "
       "select 5 union all select 6 union all select 7 union all select 8 union all select 9) d, "
       "(select 0 d union all select 1 union all select 2 union all select 3 union all select 4 union all "
       "select 5 union all select 6 union all select 7 union all select 8 union all select 9) e");
  TViewDataForm form;
  form.SetDBObjectFactory(Side->Factory.get());
  int64_t fetchedWhenShown = -1;
  QString count;
  int noteWidth = 0, rowsShown = 0;
  int64_t fetchedAfterScroll = -1;
  // ShowData is modal, so the window is inspected and closed inside the act while ShowData waits.
  OnModal<TViewDataForm>([&](TViewDataForm* f) {
    fetchedWhenShown = f->qrySql->RowsFetched();
    count = f->txtCount->text();
    noteWidth = f->grdData->columnWidth(1);
    rowsShown = f->qrySql->rowCount();
    // Scrolling down reads the next blocks only.
    f->grdData->verticalScrollBar()->setValue(f->grdData->verticalScrollBar()->maximum());
    QApplication::processEvents();
    fetchedAfterScroll = f->qrySql->RowsFetched();
    f->btnClose->click();
  });
  EXPECT_TRUE(form.ShowData("select * from " + Table + " order by id"));
  // The count of 100000 is shown while at most 100 rows have been fetched.
  EXPECT_EQ(count, "100000 Records");
  EXPECT_GT(fetchedWhenShown, 0);
  EXPECT_LE(fetchedWhenShown, 100);
  EXPECT_GT(rowsShown, 0);
  EXPECT_GT(fetchedAfterScroll, fetchedWhenShown);
  EXPECT_LT(fetchedAfterScroll, 1000);
  // The 400-character notes are capped at a column width of 300.
  EXPECT_EQ(noteWidth, 300);
  EXPECT_FALSE(form.qrySql->IsOpen()) << "the query closes with the window";
}

TEST_F(ViewDataForm, LastReadsToTheEndAndTheWindowCanShowATableAgain) {
  NEED_MYSQL_UI();
  Exec("create table " + Table + " (id int primary key, name varchar(20))");
  std::string values;
  for (int i = 1; i <= 120; ++i)
    values += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + ",'row " + std::to_string(i) + "')";
  Exec("insert into " + Table + " values " + values);
  TViewDataForm form;
  form.SetDBObjectFactory(Side->Factory.get());
  form.OpenData("select * from " + Table + " order by id");
  form.btnLast->click();
  // Last reads to the end, so the current row is index 119, which holds id 120.
  EXPECT_EQ(form.grdData->currentIndex().row(), 119);
  EXPECT_EQ(form.qrySql->index(119, 1).data().toString(), "row 120");
  form.btnFirst->click();
  form.btnNext->click();
  EXPECT_EQ(form.grdData->currentIndex().row(), 1);
  // CloseData frees the connection, so the second query can be opened on it.
  form.CloseData();
  // The connection is free again once the window closed its rows.
  form.OpenData("select * from " + Table + " where id > 100");
  // Ids 101 to 120 give 20 rows.
  EXPECT_EQ(form.txtCount->text(), "20 Records");
}

TEST_F(ViewDataForm, NumbersShowWithTheirDisplayFormats) {
  NEED_MYSQL_UI();
  Exec("create table " + Table + " (id int primary key, price decimal(10,3), ratio double, big bigint)");
  // The double sum 0.1 + 0.2 must show as "0.3" and 1e20 in full digits. The decimal 12.500 drops
  // its trailing zeros to "12.5" and -3.000 becomes "-3", and the bigint 5000000000 beyond 32 bits
  // stays whole.
  Exec("insert into " + Table + " values (1, 12.500, 0.1e0 + 0.2e0, 5000000000), (2, -3.000, 1e20, -1)");
  TViewDataForm form;
  form.SetDBObjectFactory(Side->Factory.get());
  form.OpenData("select * from " + Table + " order by id");
  const std::vector<QStringList> expected = {{"1", "12.5", "0.3", "5000000000"},
                                             {"2", "-3", "100000000000000000000", "-1"}};
  ASSERT_EQ(form.qrySql->rowCount(), 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(form.qrySql->index(r, c).data().toString(), expected[r][c]) << r << "," << c;
  EXPECT_EQ(form.txtCount->text(), "2 Records");
}

} // namespace
