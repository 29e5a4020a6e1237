// The look-ups of the target database that a window waits for, while another session holds a
// table locked (LOCK TABLES ... WRITE): the Set Target page and the main window's tree keep
// repainting, answer within a few seconds and say which table is locked, and the wizard's Cancel
// acts at once. The lock is held for a while only, so that a window that freezes on it still
// lets the test end.
#include "platform/db/Connection.h"
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/StallingProxy.h"
#include "tests/ui/WizardSupport.h"
#include "ui/DBObjectView.h"
#include "ui/FieldsMapper.h"
#include "ui/FileNameEdit.h"
#include "ui/MainForm.h"
#include "ui/OpenExcelDlg.h"
#include "ui/SetTableDlg.h"
#include "ui/SummaryDlg.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using ui_test::WaitFor;

constexpr int HoldMs = 20000; // how long a lock is held at most
constexpr int AnswerMs = 10000;

// Another session holding a table locked until Release, or for HoldMs at most.
class TTableLock {
public:
  explicit TTableLock(const std::string& table) {
    ui_test::ConnectTestServer(Connection);
    Connection.ExecSQL("lock tables " + table + " write");
    Holder = std::thread([this] {
      std::unique_lock<std::mutex> lock(Mutex);
      Wake.wait_for(lock, std::chrono::milliseconds(HoldMs), [this] { return Released; });
      Connection.ExecSQL("unlock tables");
    });
  }
  ~TTableLock() {
    Release();
    Connection.Disconnect();
  }
  TTableLock(const TTableLock&) = delete;
  TTableLock& operator=(const TTableLock&) = delete;
  void Release() {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Released = true;
    }
    Wake.notify_all();
    if (Holder.joinable()) Holder.join();
  }

private:
  TUniConnection Connection;
  std::thread Holder;
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Released = false;
};

// Counts the turns of the window thread's event loop (a timer's ticks) while an action runs: a
// window that freezes counts none.
class TTicks {
public:
  TTicks() {
    Timer.setInterval(50);
    QObject::connect(&Timer, &QTimer::timeout, [this] { ++Count; });
    Timer.start();
  }
  int Count = 0;

private:
  QTimer Timer;
};

class WizardLookups : public ui_test::WizardDbTest {
protected:
  TOpenExcelDlg* Source() { return Page<TOpenExcelDlg>(0); }
  TSetTableDlg* Target() { return Page<TSetTableDlg>(1); }
  // The wizard on the Set Target page for the sample, its table orders chosen.
  void ToTheTargetPage() {
    CreateOrders(false);
    Exec("create table t_lock like orders");
    StartWizard();
    Prompter.Paths.push_back({true, SamplePath()});
    QTest::mouseClick(Source()->edtDataFile->Button, Qt::LeftButton);
    QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
    ASSERT_EQ(VisiblePage(), Target());
    ASSERT_EQ(Target()->cbbDestTable->currentText(), "orders");
    ASSERT_EQ(Target()->grdFieldMap->Cell(0, TSetTableDlg::colInclude), "1");
  }
  // Whether a statement of the test's database waits for a table's lock.
  bool Waiting() {
    return ClientRows("select count(*) from information_schema.processlist where db = '" + Schema +
                      "' and state like 'Waiting for table%'") != "0\n";
  }
  std::string Qualified(const std::string& table) const { return "`" + Schema + "`." + table; }
  // Logged on in the main window, the test's database chosen and its one table, orders,
  // selected in the tree.
  void LogOnAndPickOrders(TMainForm& main) {
    main.actLogonExecute();
    const int chosen = main.cbbSchema->findText(QString::fromStdString(Schema));
    ASSERT_GE(chosen, 0);
    main.cbbSchema->setCurrentIndex(chosen);
    emit main.cbbSchema->activated(chosen);
    QTreeWidgetItem* tables = main.tvDB->topLevelItem(0)->child(0);
    ASSERT_EQ(tables->childCount(), 1);
    main.tvDB->setCurrentItem(tables->child(0));
    ASSERT_EQ(main.DBObjectView->SelectedTableName(), "orders");
  }
};

// The table was free when it was chosen and another session locks it before Next: Next answers
// within seconds, says why, and the page stays; the window repainted meanwhile.
TEST_F(WizardLookups, NextOnALockedTableAnswersWithinSecondsAndSaysWhy) {
  NEED_MYSQL_UI();
  ToTheTargetPage();
  TTableLock lock(Qualified("orders"));
  TTicks ticks;
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  const qint64 answered = clock.elapsed();
  EXPECT_LT(answered, AnswerMs);
  EXPECT_GT(ticks.Count, 5) << "the window froze for " << answered << " ms";
  EXPECT_EQ(Prompter.Messages,
            std::vector<std::string>{"The table orders is locked by another session; try again or choose "
                                     "another table."});
  EXPECT_EQ(VisiblePage(), Target());
  EXPECT_FALSE(Waiting()) << "the statement gave up";

  // Once the lock is gone, Next goes on.
  lock.Release();
  Prompter.Messages.clear();
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{});
  EXPECT_NE(dynamic_cast<TPreviewSummaryDlg*>(VisiblePage()), nullptr);
}

// Cancel while Next waits on the lock closes the wizard at once and ends the waiting statement;
// nothing is said about it.
TEST_F(WizardLookups, CancelWhileALookupWaitsClosesTheWizardAtOnce) {
  NEED_MYSQL_UI();
  ToTheTargetPage();
  TTableLock lock(Qualified("orders"));
  QElapsedTimer clock;
  qint64 cancelAt = -1;
  bool closedAtOnce = false;
  QTimer::singleShot(1000, [&] {
    cancelAt = clock.elapsed();
    QTest::mouseClick(Target()->btnCancel, Qt::LeftButton);
    closedAtOnce = Wizard->Finished() && VisiblePage() == nullptr;
  });
  clock.start();
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  const qint64 returned = clock.elapsed();
  ASSERT_TRUE(WaitFor([&] { return cancelAt >= 0; }, HoldMs + 5000));
  EXPECT_LT(cancelAt, 2500) << "Cancel was taken only when the wait had ended";
  EXPECT_TRUE(closedAtOnce);
  EXPECT_LT(returned - cancelAt, 2000) << "the waiting statement was not ended";
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{});
  EXPECT_FALSE(Waiting());
}

// A table chosen while it is locked: the page says so within seconds and maps nothing; Next
// tries again (and says so again while the lock holds), and goes on once the table is free.
TEST_F(WizardLookups, ALockedTableChosenFromTheListIsSaidAndNextTriesAgain) {
  NEED_MYSQL_UI();
  ToTheTargetPage();
  const std::string locked =
      "The table t_lock is locked by another session; try again or choose another table.";
  TTableLock lock(Qualified("t_lock"));
  TTicks ticks;
  QElapsedTimer clock;
  clock.start();
  Choose(Target()->cbbDestTable, "t_lock");
  EXPECT_LT(clock.elapsed(), AnswerMs);
  EXPECT_GT(ticks.Count, 5);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{locked});
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "t_lock");
  EXPECT_EQ(Target()->grdFieldMap->Cell(0, TSetTableDlg::colInclude), "0")
      << "no field of t_lock is known yet";

  Prompter.Messages.clear();
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{locked});
  EXPECT_EQ(VisiblePage(), Target());

  lock.Release();
  Prompter.Messages.clear();
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{});
  ASSERT_NE(dynamic_cast<TPreviewSummaryDlg*>(VisiblePage()), nullptr);
  // Every column went to its field of t_lock.
  QTest::mouseClick(VisiblePage()->btnBack, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  for (int r = 0; r < Target()->grdFieldMap->rowCount(); ++r)
    EXPECT_EQ(Target()->grdFieldMap->Cell(r, TSetTableDlg::colInclude), "1") << r;
}

// A saved session opened while its table is locked: the window answers within seconds and says
// which table is locked; no page opens.
TEST_F(WizardLookups, ASessionWhoseTableIsLockedSaysSoWithinSeconds) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  std::string text =
      platform::rtl::ReadFileText(std::string(TABULON_TEST_DATA_DIR) + "/../../samples/sample.xlf.in");
  text.replace(text.find("@SAMPLES@"), 9, std::string(TABULON_TEST_DATA_DIR) + "/../../samples");
  const std::string session = Path("orders.xlf");
  std::ofstream(session) << text;
  TTableLock lock(Qualified("orders"));
  TTicks ticks;
  QElapsedTimer clock;
  clock.start();
  auto options = TConvertTypeOptions::CreateFromConvertType("ExcelToTable");
  options->LoadSourceStoreType(session);
  Wizard = TConvertWizardFactory::NewWizard(std::move(options));
  TWizardDlg::Guard([&] { Wizard->StartFromSessionFile(session); });
  EXPECT_LT(clock.elapsed(), AnswerMs);
  EXPECT_GT(ticks.Count, 5);
  EXPECT_EQ(Prompter.Messages,
            std::vector<std::string>{"The table orders is locked by another session; try again or choose "
                                     "another table."});
  EXPECT_EQ(VisiblePage(), nullptr);
}

// The main window's tree: dropping a table that another session holds locked answers within
// seconds and says so; the table stays.
TEST_F(WizardLookups, TheTreeSaysATableIsLockedWithinSeconds) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  TMainForm main;
  main.AutoStart = false;
  main.show();
  ASSERT_NO_FATAL_FAILURE(LogOnAndPickOrders(main));

  TTableLock lock(Qualified("orders"));
  TTicks ticks;
  QElapsedTimer clock;
  clock.start();
  Prompter.Answers.push_back(TPromptButton::Ok); // "Drop table orders?"
  main.DBObjectView->DropTableItem->trigger();
  EXPECT_LT(clock.elapsed(), AnswerMs);
  EXPECT_GT(ticks.Count, 5);
  EXPECT_EQ(Prompter.Messages,
            std::vector<std::string>{"The table orders is locked by another session; try again or choose "
                                     "another table."});
  lock.Release();
  EXPECT_EQ(ClientRows("select count(*) from information_schema.tables where table_schema = '" + Schema +
                       "' and table_name = 'orders'"),
            "1\n");
}

// The tree's look-ups of a server that stopped answering (a network that drops everything): the
// window keeps repainting while "View Table Struct" waits, and Escape ends the wait well before
// the connection's own timeout would.
TEST_F(WizardLookups, EscapeEndsATreeLookupOfAServerThatDoesNotAnswer) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  const test_env::MysqlServer m = test_env::ReadMysqlServer();
  if (m.Host.empty()) GTEST_SKIP() << "the test server takes no TCP connections";
  TMainForm main;
  main.AutoStart = false;
  main.show();
  qint64 escapedAt = -1, ended = -1;
  int ticked = 0;
  {
    program_run::TStallingProxy proxy(m.Host, m.Port);
    test_env::ScopedEnv port("TABULON_TEST_MYSQL_PORT", std::to_string(proxy.Port()));
    // Should Escape not end it, the wait ends by the connection's own timeout, so that the test
    // does.
    const int savedTimeout = platform::db::ServerTimeoutSeconds();
    platform::db::SetServerTimeout(30, "ServerTimeout");
    struct TRestore {
      int Seconds;
      ~TRestore() { platform::db::SetServerTimeout(Seconds, "ServerTimeout"); }
    } restore{savedTimeout};
    ASSERT_NO_FATAL_FAILURE(LogOnAndPickOrders(main));

    proxy.Stall();
    TTicks ticks;
    QElapsedTimer clock;
    QTimer::singleShot(1000, [&] {
      escapedAt = clock.elapsed();
      QTest::keyClick(main.tvDB, Qt::Key_Escape);
    });
    clock.start();
    main.DBObjectView->ViewStructItem->trigger();
    ended = clock.elapsed();
    ticked = ticks.Count;
  }
  // The test's own logon again, past the proxy (the stop shut the connection through it).
  Side->Connection().Disconnect();
  Side->Factory->GetLogon()->Logon();
  EXPECT_TRUE(escapedAt >= 0 && escapedAt < 2500)
      << escapedAt << " ms: Escape was taken only when the wait had ended";
  EXPECT_LT(ended, 15000) << "the wait lasted to the connection's timeout";
  EXPECT_GT(ticked, 10);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{}) << "an ended look-up says nothing";
}

} // namespace
