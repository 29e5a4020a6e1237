#include "ui/SqlForm.h"

#include "core/AppSettings.h"
#include "core/DebugHelper.h"
#include "core/Prompter.h"
#include "platform/db/Query.h"
#include "platform/rtl/FileUtils.h"
#include "tests/ui/UiDbSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DBConvertFormManager.h"
#include "ui/FieldEditor.h"
#include "ui/MainForm.h"
#include "ui/TextViewerForm.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <unistd.h>

namespace {

using ui_test::OnModal;
using ui_test::WaitFor;

// Key presses as the keyboard sends them.
void Key(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}
void Type(QWidget* w, const QString& text) {
  for (const QChar c : text)
    Key(w, c.toUpper().unicode(), QString(c));
}

// While it lives, the main window opens SQL tabs, as the program registers them at its start.
struct TSqlTabsRegistered {
  TSqlTabsRegistered() { TSqlForm::Register(); }
  ~TSqlTabsRegistered() { TDBConvertFormManager::SqlFormMaker() = nullptr; }
};

// The main window on screen, logged on to the test server.
void ShowLoggedOn(TMainForm& main) {
  main.AutoStart = false;
  main.show();
  main.actLogonExecute();
}

// The line under the grid: what a Post came to.
QLabel* PostInfo(TSqlForm& f) {
  return f.findChild<QLabel*>("lblPostInfo");
}

class SqlFormDb : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    if (!ui_test::MysqlConfigured()) return;
    side_ = std::make_unique<ui_test::TTargetSide>();
    ui_test::TTestLogonForm().InitControls(side_->Connection());
    side_->Connection().Connect();
    prompter_ = std::make_unique<TPrompterScope>(answers_);
    const std::string n = std::to_string(::getpid());
    keyed_ = "sf_keyed_" + n;
    keyless_ = "sf_keyless_" + n;
    Admin().ExecSQL("drop table if exists " + keyed_);
    Admin().ExecSQL("drop table if exists " + keyless_);
    Admin().ExecSQL("create table " + keyed_ +
                    " (id int primary key, name varchar(20), born date, note text, raw varbinary(8))");
    Admin().ExecSQL("insert into " + keyed_ +
                    " values (1, 'one', '2001-01-01', 'first\nnote', x'0aff'), (2, 'two', null, null, null), "
                    "(3, 'three', '2003-03-03', 'third', null)");
    Admin().ExecSQL("create table " + keyless_ + " (id int, name varchar(20))");
    Admin().ExecSQL("insert into " + keyless_ + " values (1, 'one'), (1, 'one')");
  }
  void TearDown() override {
    form_.reset();
    // The helpers' timers go with deleteLater.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (admin_) {
      for (const std::string& t : {keyed_, keyless_, std::string("sf_big_") + std::to_string(::getpid()),
                                   std::string("sf_engine_") + std::to_string(::getpid())})
        admin_->ExecSQL("drop table if exists " + t);
      admin_.reset();
    }
    prompter_.reset();
    side_.reset();
    QtTest::TearDown();
  }
  TUniConnection& Admin() {
    if (!admin_) {
      admin_ = std::make_unique<TUniConnection>();
      ui_test::ConnectTestServer(*admin_);
    }
    return *admin_;
  }
  std::string Scalar(const std::string& sql) {
    TUniQuery q(&Admin());
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
  }
  TSqlForm& Form() {
    form_ = std::make_unique<TSqlForm>();
    form_->SetDBObjectFactory(side_->Factory.get());
    form_->resize(900, 600);
    form_->show();
    return *form_;
  }
  // Types the text into the editor and presses Run, as a user does.
  void Run(TSqlForm& f, const std::string& sql) {
    f.edtSql->setPlainText(QString::fromStdString(sql));
    RunShown(f);
  }
  // Run, and the window's event loop until the run has ended and shows its outcome.
  static void RunShown(TSqlForm& f) {
    f.tbRun->click();
    EXPECT_TRUE(WaitFor([&] { return !f.Running(); }, 60000)) << "the run never ended";
  }
  std::vector<std::string> InfoLines(TSqlForm& f) {
    std::vector<std::string> lines;
    for (const QString& l : f.memInfo->toPlainText().split('\n'))
      lines.push_back(l.toStdString());
    return lines;
  }
  QString Cell(TSqlForm& f, int row, int column) {
    return f.SqlGrid->model()->index(row, column).data().toString();
  }
  // Types into a grid cell as a user does: the cell's editor opens, takes the text and Return.
  void TypeInCell(TSqlForm& f, int row, int column, const QString& text) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // editors closed before go
    const QModelIndex cell = f.SqlGrid->model()->index(row, column);
    f.SqlGrid->setCurrentIndex(cell);
    f.SqlGrid->edit(cell);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : f.SqlGrid->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr) << "no editor in row " << row << ", column " << column;
    editor->selectAll();
    Type(editor, text);
    Key(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Presses the navigator's Post and waits until the rows are written (or refused).
  static void Post(TSqlForm& f) {
    f.actPost->trigger();
    EXPECT_TRUE(WaitFor([&] { return !f.Running(); }, 60000)) << "the post never ended";
  }
  int RowOf(TSqlForm& f, const QString& id) {
    for (int r = 0; r < f.SqlGrid->model()->rowCount(); ++r)
      if (Cell(f, r, 0) == id) return r;
    return -1;
  }

  std::unique_ptr<ui_test::TTargetSide> side_;
  std::unique_ptr<TUniConnection> admin_;
  std::unique_ptr<TSqlForm> form_;
  TScriptedPrompter answers_;
  std::unique_ptr<TPrompterScope> prompter_;
  std::string keyed_, keyless_;
};

TEST_F(SqlFormDb, AQueryShowsItsRowsAndTheRecordCountAndTime) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  Run(f, "  SELECT id, name from " + keyed_ + " order by id");
  EXPECT_EQ(f.pnlResult->currentWidget(), f.pnlGrid);
  ASSERT_EQ(f.SqlGrid->model()->rowCount(), 3);
  EXPECT_EQ(Cell(f, 2, 1), "three");
  EXPECT_TRUE(QRegularExpression("^3 record\\(s\\), \\d+\\.\\d{3} second\\(s\\)$")
                  .match(f.SqlStatusBar->currentMessage())
                  .hasMatch())
      << f.SqlStatusBar->currentMessage().toStdString();

  // With the word pivot the count is left out.
  Run(f, "select id as pivot_id, name from " + keyed_ + " /* pivot */");
  EXPECT_TRUE(
      QRegularExpression("^\\d+\\.\\d{3} second\\(s\\)$").match(f.SqlStatusBar->currentMessage()).hasMatch())
      << f.SqlStatusBar->currentMessage().toStdString();

  // Only the selection runs; defined values are replaced and their lines are not sent.
  Run(f, "DEFINE who=\"'two'\"\nselect id, name, '&&who' as lit from " + keyed_ + " where name = &&who");
  ASSERT_EQ(f.SqlGrid->model()->rowCount(), 1) << f.memInfo->toPlainText().toStdString();
  EXPECT_EQ(Cell(f, 0, 0), "2");
  EXPECT_EQ(Cell(f, 0, 2), "&&who");
  f.edtSql->setPlainText(QString::fromStdString("select 1 as a;\nselect 2 as b"));
  QTextCursor c = f.edtSql->textCursor();
  c.setPosition(f.edtSql->toPlainText().indexOf("select 2"));
  c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  f.edtSql->setTextCursor(c);
  RunShown(f);
  EXPECT_EQ(f.SqlGrid->model()->headerData(0, Qt::Horizontal).toString(), "b");
}

TEST_F(SqlFormDb, AScriptOfInsertsShowsItsRunningCountAndEndsWithTheTotal) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  std::string script;
  for (int i = 1; i <= 2500; ++i)
    script += "insert into " + keyless_ + " values (" + std::to_string(100 + i) + ", 'x;y');\n";
  std::vector<std::string> progress;
  QObject::connect(f.memInfo, &QPlainTextEdit::textChanged, [&] {
    const std::string t = f.memInfo->toPlainText().toStdString();
    if (t.rfind("Executing... ", 0) == 0 && (progress.empty() || progress.back() != t)) progress.push_back(t);
  });
  Run(f, script);
  EXPECT_EQ(progress, (std::vector<std::string>{"Executing... 1000 Affected", "Executing... 2000 Affected"}));
  const auto lines = InfoLines(f);
  ASSERT_EQ(lines.size(), 2u) << f.memInfo->toPlainText().toStdString();
  EXPECT_EQ(lines[0], "2500 Affected");
  EXPECT_TRUE(
      QRegularExpression("^\\d+(\\.\\d+)? seconds\\. $").match(QString::fromStdString(lines[1])).hasMatch())
      << lines[1];
  EXPECT_EQ(f.pnlResult->currentWidget(), f.pnlInfo);
  EXPECT_EQ(Scalar("select count(*) from " + keyless_ + " where name = 'x;y'"), "2500");
}

TEST_F(SqlFormDb, AnErrorShowsInRedAndStopsTheScript) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  Run(f, "insert into " + keyless_ +
             " values (7, 'a');\ninsert into no_such_table_sf values (8);\ninsert into " + keyless_ +
             " values (9, 'c');");
  const auto lines = InfoLines(f);
  ASSERT_GE(lines.size(), 4u) << f.memInfo->toPlainText().toStdString();
  EXPECT_NE(lines[0].find("no_such_table_sf"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "1 Affected");
  EXPECT_EQ(f.memInfo->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(Scalar("select group_concat(id order by id) from " + keyless_), "1,1,7");

  // The next run starts in black again; a failing query shows its message too.
  Run(f, "select nothing_here from " + keyed_);
  EXPECT_NE(f.memInfo->toPlainText().indexOf("nothing_here"), -1);
  Run(f, "select 1");
  EXPECT_EQ(f.memInfo->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(SqlFormDb, AHundredThousandRowTableOpensWithoutBeingReadWhole) {
  NEED_MYSQL_UI();
  const std::string big = "sf_big_" + std::to_string(::getpid());
  Admin().ExecSQL("drop table if exists " + big);
  Admin().ExecSQL("create table " + big + " (id int primary key, v varchar(10))");
  Admin().ExecSQL("set max_recursive_iterations = 1000000");
  Admin().ExecSQL("insert into " + big +
                  " with recursive s(n) as (select 1 union all select n + 1 from s where n < 100000) "
                  "select n, concat('v', n) from s");
  TSqlForm& f = Form();
  f.SetSqlText("select * from " + big);
  RunShown(f);
  EXPECT_EQ(f.pnlResult->currentWidget(), f.pnlGrid);
  EXPECT_LE(f.dsQuery->RowsFetched(), 2 * TQueryRowModel::DefaultBlockRows);
  EXPECT_TRUE(f.SqlStatusBar->currentMessage().startsWith(QString::number(TQueryRowModel::DefaultBlockRows) +
                                                          "+ record(s), "))
      << f.SqlStatusBar->currentMessage().toStdString();
  // Scrolling reads on; "Last" reads the rest and the count becomes exact.
  f.SqlGrid->scrollToBottom();
  QApplication::processEvents();
  EXPECT_LE(f.dsQuery->RowsFetched(), 4 * TQueryRowModel::DefaultBlockRows);
  f.actLast->trigger();
  EXPECT_EQ(f.dsQuery->RowsFetched(), 100000);
  EXPECT_TRUE(f.SqlStatusBar->currentMessage().startsWith("100000 record(s), "))
      << f.SqlStatusBar->currentMessage().toStdString();
}

TEST_F(SqlFormDb, AGridEditChangesExactlyOneRow) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  QLabel* info = PostInfo(f);
  Run(f, "select id, name from " + keyed_ + " order by id");
  EXPECT_NE(f.lblReadOnly->text().indexOf("by its key (id)"), -1) << f.lblReadOnly->text().toStdString();
  const QModelIndex cell = f.SqlGrid->model()->index(1, 1);
  f.SqlGrid->setCurrentIndex(cell);
  f.SqlGrid->edit(cell);
  auto* editor = f.SqlGrid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  Type(editor, "it's; new");
  Key(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Cell(f, 1, 1), "it's; new");
  Post(f);
  EXPECT_EQ(Scalar("select group_concat(name order by id) from " + keyed_), "one,it's; new,three");

  // The row went away meanwhile: the change is refused and reported, nothing changes, and the
  // change stays to be dropped.
  Admin().ExecSQL("delete from " + keyed_ + " where id = 3");
  const QModelIndex gone = f.SqlGrid->model()->index(2, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the first editor goes
  f.SqlGrid->edit(gone);
  editor = f.SqlGrid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  Type(editor, "late");
  Key(editor, Qt::Key_Return);
  QApplication::processEvents();
  Post(f);
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_NE(info->text().indexOf("No row was changed"), -1) << info->text().toStdString();
  EXPECT_EQ(Cell(f, 2, 1), "late");
  EXPECT_EQ(Scalar("select group_concat(name order by id) from " + keyed_), "one,it's; new");
  f.actCancel->trigger();
  EXPECT_EQ(Cell(f, 2, 1), "three");
  EXPECT_FALSE(f.actPost->isEnabled());
}

// Changes typed into the grid stay in the grid, marked, until Post writes them all to the table
// (or none, with the reason in red under the grid); Cancel drops them.
TEST_F(SqlFormDb, ChangedCellsAreWrittenByPostAndDroppedByCancel) {
  NEED_MYSQL_UI();
  auto rows = [&] {
    return Scalar("select group_concat(concat(id, ':', name, ':', ifnull(born, '-')) order by id) from " +
                  keyed_);
  };
  const std::string before = "1:one:2001-01-01,2:two:-,3:three:2003-03-03";
  TSqlForm& f = Form();
  QLabel* info = PostInfo(f);
  Run(f, "select id, name, born from " + keyed_ + " order by id");
  EXPECT_FALSE(f.actPost->isEnabled());
  EXPECT_FALSE(f.actCancel->isEnabled());
  auto marked = [&](int row, int column) {
    return f.SqlGrid->model()->index(row, column).data(Qt::BackgroundRole).isValid();
  };

  // Two cells of two rows: shown and marked, the table as it was.
  TypeInCell(f, 0, 1, "uno");
  TypeInCell(f, 1, 2, "2002-02-02");
  EXPECT_EQ(Cell(f, 0, 1), "uno");
  EXPECT_EQ(Cell(f, 1, 2), "2002-02-02");
  EXPECT_TRUE(marked(0, 1));
  EXPECT_TRUE(marked(1, 2));
  EXPECT_FALSE(marked(0, 2));
  EXPECT_EQ(rows(), before) << "nothing is written before Post";
  EXPECT_TRUE(f.actPost->isEnabled());
  EXPECT_TRUE(f.actCancel->isEnabled());
  EXPECT_NE(f.lblReadOnly->text().indexOf("2 rows changed, not posted"), -1)
      << f.lblReadOnly->text().toStdString();

  // Cancel drops them.
  f.actCancel->trigger();
  EXPECT_EQ(Cell(f, 0, 1), "one");
  EXPECT_EQ(Cell(f, 1, 2), "NULL");
  EXPECT_FALSE(marked(0, 1));
  EXPECT_FALSE(f.actPost->isEnabled());
  EXPECT_EQ(rows(), before);

  // Post writes both rows.
  TypeInCell(f, 0, 1, "uno");
  TypeInCell(f, 1, 2, "2002-02-02");
  Post(f);
  EXPECT_EQ(rows(), "1:uno:2001-01-01,2:two:2002-02-02,3:three:2003-03-03");
  EXPECT_FALSE(marked(0, 1));
  EXPECT_FALSE(f.actPost->isEnabled());
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(info->text().toStdString(),
            "2 changed rows were written to " + f.Connection()->Database() + "." + keyed_ + ".");
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;

  // A value the column refuses: said in red, no row is written, the changes stay to be mended.
  const std::string written = rows();
  TypeInCell(f, 0, 1, "ein");
  TypeInCell(f, 2, 1, QString(30, 'x'));
  EXPECT_FALSE(info->isVisible()) << "the last post's line goes with the next change";
  Post(f);
  EXPECT_TRUE(info->isVisible());
  const std::string said = info->text().toStdString();
  EXPECT_EQ(said.rfind("Row 3: ", 0), 0u) << said;
  EXPECT_NE(said.find("name"), std::string::npos) << "the server's reason: " << said;
  EXPECT_NE(said.find("Nothing was written to"), std::string::npos) << said;
  EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(rows(), written) << "the first row is not written either";
  EXPECT_EQ(Cell(f, 2, 1).toStdString(), std::string(30, 'x'));
  EXPECT_EQ(f.SqlGrid->currentIndex().row(), 2) << "the refused row is the current one";
  EXPECT_TRUE(f.actPost->isEnabled());
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;
  TypeInCell(f, 2, 1, "drei");
  Post(f);
  EXPECT_EQ(rows(), "1:ein:2001-01-01,2:two:2002-02-02,3:drei:2003-03-03");

  // A run asks about changes not posted: Cancel keeps them, No drops them and runs.
  TypeInCell(f, 0, 1, "eins");
  answers_.Answers.push_back(TPromptButton::Cancel);
  f.tbRun->click();
  ASSERT_EQ(answers_.Asked.size(), 1u);
  EXPECT_EQ(answers_.Asked[0].Text, "Rows of this tab were changed and not posted.\r\nPost them now?");
  EXPECT_FALSE(f.Running());
  EXPECT_EQ(Cell(f, 0, 1), "eins");
  answers_.Answers.push_back(TPromptButton::No);
  RunShown(f);
  EXPECT_EQ(Cell(f, 0, 1), "ein");
  EXPECT_EQ(rows(), "1:ein:2001-01-01,2:two:2002-02-02,3:drei:2003-03-03");
}

// A changed row and a new row typed above it go with one Post; the change keeps to its row.
TEST_F(SqlFormDb, AChangedRowAndANewRowArePostedTogether) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  QLabel* info = PostInfo(f);
  Run(f, "select id, name from " + keyed_ + " order by id");
  TypeInCell(f, 2, 1, "drei");
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(0, 0));
  f.actInsert->trigger();
  TypeInCell(f, 0, 0, "4");
  TypeInCell(f, 0, 1, "vier");
  EXPECT_EQ(Cell(f, 3, 1), "drei");
  EXPECT_EQ(Scalar("select group_concat(concat(id, ':', name) order by id) from " + keyed_),
            "1:one,2:two,3:three");
  Post(f);
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;
  EXPECT_EQ(Scalar("select group_concat(concat(id, ':', name) order by id) from " + keyed_),
            "1:one,2:two,3:drei,4:vier");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->text().toStdString(), "1 changed row was written to " + f.Connection()->Database() + "." +
                                            keyed_ + ". The new row was added.");
  EXPECT_FALSE(f.actPost->isEnabled());
}

// A post that the server refuses part way, into a table with transactions (InnoDB) and into one
// without (MyISAM, which cannot undo what was written before the refusal): the red line says what
// the table holds, the rows written are no longer marked as changes, the refused row and those
// after it stay to be mended, and Cancel leaves the grid showing the table.
TEST_F(SqlFormDb, ARefusedPostSaysWhatTheTableHolds) {
  NEED_MYSQL_UI();
  const std::string t = "sf_engine_" + std::to_string(::getpid());
  const QString tooLong(30, 'x');
  struct Change {
    int row; // in the grid, before a new row is typed in
    QString name;
  };
  struct Case {
    const char* engine;
    const char* what;
    std::vector<Change> changes;
    bool newRow;         // a new row (4, too long a name) typed in above the first row
    std::string refused; // how the red line begins
    std::string said;    // its second line; DB.T stands for the table
    std::string table;   // what the table holds after the post
    std::string marked;  // the rows still marked as changed, by their numbers in the grid
    std::string afterCancel;
  };
  const Case cases[] = {
      {"InnoDB",
       "the first row refused",
       {{0, tooLong}, {1, "zwei"}},
       false,
       "Row 1: ",
       "Nothing was written to DB.T: mend the row or press Cancel.",
       "one,two,three",
       "1,2",
       "one,two,three"},
      {"MyISAM",
       "the first row refused",
       {{0, tooLong}, {1, "zwei"}},
       false,
       "Row 1: ",
       "Nothing was written to DB.T: mend the row or press Cancel.",
       "one,two,three",
       "1,2",
       "one,two,three"},
      {"InnoDB",
       "a later row refused",
       {{0, "uno"}, {1, tooLong}, {2, "drei"}},
       false,
       "Row 2: ",
       "Nothing was written to DB.T: mend the row or press Cancel.",
       "one,two,three",
       "1,2,3",
       "one,two,three"},
      {"MyISAM",
       "a later row refused",
       {{0, "uno"}, {1, tooLong}, {2, "drei"}},
       false,
       "Row 2: ",
       "Row 1 was written to DB.T (MyISAM cannot undo it); rows 2 and 3 were not: mend the row or press "
       "Cancel.",
       "uno,two,three",
       "2,3",
       "uno,two,three"},
      {"InnoDB",
       "a new row refused",
       {{0, "uno"}, {1, "zwei"}},
       true,
       "The new row: ",
       "Nothing was written to DB.T: mend the row or press Cancel.",
       "one,two,three",
       "2,3",
       "one,two,three"},
      {"MyISAM",
       "a new row refused",
       {{0, "uno"}, {1, "zwei"}},
       true,
       "The new row: ",
       "Rows 2 and 3 were written to DB.T (MyISAM cannot undo them); the new row was not: mend the row or "
       "press Cancel.",
       "uno,zwei,three",
       "",
       "uno,zwei,three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + ", " + c.what);
    Admin().ExecSQL("drop table if exists " + t);
    Admin().ExecSQL("create table " + t + " (id int primary key, name varchar(10)) engine=" + c.engine);
    Admin().ExecSQL("insert into " + t + " values (1, 'one'), (2, 'two'), (3, 'three')");
    TSqlForm& f = Form();
    QLabel* info = PostInfo(f);
    ASSERT_NE(info, nullptr);
    Run(f, "select id, name from " + t + " order by id");
    for (const Change& ch : c.changes)
      TypeInCell(f, ch.row, 1, ch.name);
    if (c.newRow) {
      f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(0, 0));
      f.actInsert->trigger();
      TypeInCell(f, 0, 0, "4");
      TypeInCell(f, 0, 1, tooLong);
    }
    Post(f);
    EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QStringList lines = info->text().split('\n');
    ASSERT_EQ(lines.size(), 2) << info->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(c.refused))) << lines[0].toStdString();
    EXPECT_NE(lines[0].indexOf("Data too long for column 'name'"), -1)
        << "the server's reason: " << lines[0].toStdString();
    std::string said = c.said;
    said.replace(said.find("DB.T"), 4, f.Connection()->Database() + "." + t);
    EXPECT_EQ(lines[1].toStdString(), said);
    EXPECT_EQ(Scalar("select group_concat(name order by id) from " + t), c.table);
    QStringList marked;
    for (int r = 0; r < f.SqlGrid->model()->rowCount(); ++r)
      if (f.SqlGrid->model()->index(r, 1).data(Qt::BackgroundRole).isValid())
        marked << f.SqlGrid->model()->headerData(r, Qt::Vertical).toString();
    EXPECT_EQ(marked.join(',').toStdString(), c.marked);
    EXPECT_EQ(f.SqlGrid->model()->headerData(0, Qt::Vertical).toString() == "*", c.newRow)
        << "a refused new row stays to be mended";
    EXPECT_TRUE(f.actPost->isEnabled());

    f.actCancel->trigger();
    QStringList grid;
    for (int r = 0; r < f.SqlGrid->model()->rowCount(); ++r)
      grid << Cell(f, r, 1);
    EXPECT_EQ(grid.join(',').toStdString(), c.afterCancel);
    EXPECT_EQ(Scalar("select group_concat(name order by id) from " + t), c.table);
    EXPECT_FALSE(f.actPost->isEnabled());
    form_.reset();
  }
  Admin().ExecSQL("drop table if exists " + t);
}

// A post that waits on a row another session has locked is ended by Break: nothing is written
// and the changes stay.
TEST_F(SqlFormDb, BreakEndsAPostThatWaitsOnALockedRow) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  QLabel* info = PostInfo(f);
  Run(f, "select id, name from " + keyed_ + " order by id");
  TypeInCell(f, 0, 1, "uno");
  Admin().ExecSQL("start transaction");
  Admin().ExecSQL("select * from " + keyed_ + " where id = 1 for update");
  bool wasRunning = false;
  QTimer::singleShot(700, [&] {
    wasRunning = f.Running() && f.tbBreak->isEnabled();
    f.tbBreak->click();
  });
  const auto start = std::chrono::steady_clock::now();
  Post(f);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  Admin().ExecSQL("rollback");
  EXPECT_TRUE(wasRunning) << "the window went on while the post waited";
  EXPECT_LT(seconds.count(), 20) << "the server's lock wait is 50 s";
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->text().indexOf("The post was stopped."), -1) << info->text().toStdString();
  EXPECT_EQ(Scalar("select name from " + keyed_ + " where id = 1"), "one");
  EXPECT_EQ(Cell(f, 0, 1), "uno");
  Post(f);
  EXPECT_EQ(Scalar("select name from " + keyed_ + " where id = 1"), "uno");
}

// A delete of a row that another session holds waits on the worker: the window goes on, the
// tab's Break ends the wait, the row stays in the table and the grid, and the user is told.
TEST_F(SqlFormDb, BreakEndsADeleteThatWaitsOnALockedRow) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  Run(f, "select id, name from " + keyed_ + " order by id");
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(0, 1));
  Admin().ExecSQL("start transaction");
  Admin().ExecSQL("select * from " + keyed_ + " where id = 1 for update");
  bool wasRunning = false;
  QTimer::singleShot(700, [&] {
    wasRunning = f.Running() && f.tbBreak->isEnabled();
    f.tbBreak->click();
  });
  answers_.Answers.push_back(TPromptButton::Ok); // "Delete record?"
  answers_.Answers.push_back(TPromptButton::Ok); // the row was not deleted
  const auto start = std::chrono::steady_clock::now();
  f.actDelete->trigger();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  Admin().ExecSQL("rollback");
  EXPECT_TRUE(wasRunning) << "the window went on while the delete waited";
  EXPECT_LT(seconds.count(), 20) << "the server's lock wait is 50 s";
  ASSERT_EQ(answers_.Asked.size(), 2u);
  EXPECT_EQ(answers_.Asked.back().Text, "The row was not deleted: the delete was stopped.");
  EXPECT_EQ(Scalar("select count(*) from " + keyed_ + " where id = 1"), "1");
  EXPECT_EQ(f.SqlGrid->model()->rowCount(), 3);
  EXPECT_FALSE(f.Running());
  // Once the lock is gone, the same Delete deletes the row.
  answers_.Answers.push_back(TPromptButton::Ok);
  f.actDelete->trigger();
  EXPECT_EQ(Scalar("select count(*) from " + keyed_ + " where id = 1"), "0");
  EXPECT_EQ(f.SqlGrid->model()->rowCount(), 2);
}

TEST_F(SqlFormDb, AKeylessResultIsReadOnlyAndSaysWhy) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  Run(f, "select * from " + keyless_);
  EXPECT_NE(f.lblReadOnly->text().indexOf("has no primary or unique key"), -1)
      << f.lblReadOnly->text().toStdString();
  const QModelIndex cell = f.SqlGrid->model()->index(0, 1);
  f.SqlGrid->setCurrentIndex(cell);
  f.SqlGrid->edit(cell);
  EXPECT_EQ(f.SqlGrid->viewport()->findChild<QLineEdit*>(), nullptr);
  // The field editor opens read-only.
  bool seen = false;
  OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
    seen = true;
    EXPECT_EQ(d->windowTitle(), "Column: name  (ReadOnly)");
    EXPECT_FALSE(d->acLoad->isEnabled());
    auto* memo = d->findChild<QPlainTextEdit*>("DBMemo");
    EXPECT_TRUE(memo && memo->isReadOnly());
    d->reject();
  });
  f.mniEditCell->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(Scalar("select group_concat(name) from " + keyless_), "one,one");
}

TEST_F(SqlFormDb, TheFieldEditorsWriteOneRowBack) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  Run(f, "select id, name, born from " + keyed_ + " order by id");
  // The text editor on row 2: Prior and Next both on; typing, closing and answering Yes saves.
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(1, 1));
  OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
    EXPECT_EQ(d->windowTitle(), "Column: name");
    EXPECT_TRUE(d->actPrior->isEnabled());
    EXPECT_TRUE(d->actNext->isEnabled());
    auto* memo = d->findChild<QPlainTextEdit*>("DBMemo");
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->toPlainText(), "two");
    memo->selectAll();
    Type(memo, "TWO");
    d->reject();
  });
  answers_.Answers.push_back(TPromptButton::Yes);
  f.mniEditCell->trigger();
  ASSERT_FALSE(answers_.Asked.empty());
  EXPECT_EQ(answers_.Asked.back().Text, "Save Changes?");
  EXPECT_EQ(answers_.Asked.back().Caption, "Save");
  // The text editor's change waits for Post.
  EXPECT_EQ(Cell(f, 1, 1), "TWO");
  EXPECT_FALSE(f.Running());
  EXPECT_EQ(Scalar("select group_concat(name order by id) from " + keyed_), "one,two,three");

  // Answering No leaves the row as it was; on the last row Next is off.
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(2, 1));
  OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
    EXPECT_TRUE(d->actPrior->isEnabled());
    EXPECT_FALSE(d->actNext->isEnabled());
    auto* memo = d->findChild<QPlainTextEdit*>("DBMemo");
    Type(memo, "zzz");
    d->reject();
  });
  answers_.Answers.push_back(TPromptButton::No);
  f.mniEditCell->trigger();
  EXPECT_EQ(Cell(f, 2, 1), "three");

  // The date editor: no page tabs, no search; a new date is written.
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(0, 2));
  OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
    EXPECT_EQ(d->windowTitle(), "Column: born");
    EXPECT_FALSE(d->pgcData->tabBar()->isVisible());
    EXPECT_FALSE(d->actFind->isEnabled());
    EXPECT_FALSE(d->actReplace->isEnabled());
    EXPECT_FALSE(d->actPrior->isEnabled());
    auto* picker = d->findChild<QDateTimeEdit*>("DateTimePicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->date(), QDate(2001, 1, 1));
    picker->setDate(QDate(2024, 2, 29));
    d->reject();
  });
  // The date editor writes at once, and with it the change cached before.
  answers_.Answers.push_back(TPromptButton::Yes);
  f.mniEditCell->trigger();
  ASSERT_TRUE(WaitFor([&] { return !f.Running(); }, 60000));
  EXPECT_EQ(Scalar("select born from " + keyed_ + " where id = 1"), "2024-02-29");
  EXPECT_EQ(Scalar("select count(*) from " + keyed_ + " where born = '2024-02-29'"), "1");
  EXPECT_EQ(Scalar("select group_concat(name order by id) from " + keyed_), "one,TWO,three");
  EXPECT_FALSE(f.actPost->isEnabled()) << "nothing is left to post";

  // "Set NULL" empties the date.
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(2, 2));
  OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
    auto* picker = d->findChild<QDateTimeEdit*>("DateTimePicker");
    EXPECT_EQ(picker->date(), QDate(2003, 3, 3));
    d->findChild<QPushButton*>("btnNull")->click();
    EXPECT_EQ(picker->text(), "NULL");
    d->reject();
  });
  answers_.Answers.push_back(TPromptButton::Yes);
  f.mniEditCell->trigger();
  ASSERT_TRUE(WaitFor([&] { return !f.Running(); }, 60000));
  EXPECT_EQ(Scalar("select born from " + keyed_ + " where id = 3"), "NULL");
  EXPECT_EQ(Cell(f, 2, 2), "NULL");
}

// Return in the date box keeps the date typed and closes the editor (it does not press "Set
// NULL"); Yes writes it at once, with another row's change made before it, and the line under
// the grid names how many rows were written. A date box that shows NULL takes a typed date too.
TEST_F(SqlFormDb, ReturnInTheDateBoxKeepsTheDateTyped) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  QLabel* info = PostInfo(f);
  Run(f, "select id, name, born from " + keyed_ + " order by id");
  struct Case {
    int row;
    bool click;        // the user clicks on the year first, else types at once
    const char* shown; // what the date box shows when it opens
    const char* typed;
    std::string born; // what the table holds then
    std::string names;
    std::string said;
  };
  const std::string table = f.Connection()->Database() + "." + keyed_;
  const Case cases[] = {
      {0, true, "2001-01-01", "2024-02-29", "2024-02-29", "one,zwei,three",
       "2 changed rows were written to " + table + "."},
      {1, false, "NULL", "2019-12-31", "2019-12-31", "one,zwei,three",
       "1 changed row was written to " + table + "."},
  };
  TypeInCell(f, 1, 1, "zwei"); // another row's change, not posted
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(c.row, 2));
    bool closedByReturn = false;
    QString shown;
    OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
      auto* picker = d->findChild<QDateTimeEdit*>("DateTimePicker");
      ASSERT_NE(picker, nullptr);
      shown = picker->text();
      // The user types the date as it is written (after a click on the year, or at once) and
      // presses Return; the keys go where the window's focus is.
      auto* text = picker->findChild<QLineEdit*>();
      ASSERT_NE(text, nullptr);
      if (c.click) QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(6, text->height() / 2));
      QWidget* focus = d->focusWidget();
      ASSERT_TRUE(focus == picker || focus == text) << "the date box has the focus";
      QTest::keyClicks(focus, c.typed);
      QTest::keyClick(focus, Qt::Key_Return);
      closedByReturn = !d->isVisible();
      if (d->isVisible()) d->reject();
    });
    answers_.Answers.push_back(TPromptButton::Yes);
    f.mniEditCell->trigger();
    ASSERT_TRUE(WaitFor([&] { return !f.Running(); }, 60000));
    EXPECT_EQ(shown.toStdString(), c.shown);
    EXPECT_TRUE(closedByReturn) << "Return closes the editor as OK does";
    ASSERT_FALSE(answers_.Asked.empty());
    EXPECT_EQ(answers_.Asked.back().Text, "Save Changes?");
    EXPECT_EQ(Scalar("select born from " + keyed_ + " where id = " + std::to_string(c.row + 1)), c.born);
    EXPECT_EQ(Cell(f, c.row, 2).toStdString(), c.born);
    EXPECT_EQ(Scalar("select group_concat(name order by id) from " + keyed_), c.names);
    EXPECT_EQ(info->text().toStdString(), c.said);
    EXPECT_FALSE(f.actPost->isEnabled()) << "nothing is left to post";
  }
}

TEST_F(SqlFormDb, TheTextEditorSavesToAFileAndReplaceNeedsAnEditableRow) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  Run(f, "select * from " + keyless_);
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(0, 1));
  const std::string file = Path("value.txt");
  OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
    answers_.Paths.push_back({true, file});
    answers_.Answers.push_back(TPromptButton::Ok);
    d->acSave->trigger();
    // Replacing would change a read-only row.
    answers_.Answers.push_back(TPromptButton::Ok);
    d->actReplace->trigger();
    d->reject();
  });
  f.mniEditCell->trigger();
  EXPECT_EQ(platform::rtl::ReadFileText(file), "one");
  ASSERT_EQ(answers_.Asked.size(), 2u);
  EXPECT_EQ(answers_.Asked[0].Text, "File " + file + " saved.");
  EXPECT_EQ(answers_.Asked[1].Text, "Dataset is read-only.");
  EXPECT_EQ(answers_.PathRequests.back().Filter, "Text file (*.txt);;All (*.*)");
}

TEST_F(SqlFormDb, LongTextAndBytesOpenInTheirOwnWindows) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  Run(f, "select id, note, raw from " + keyed_ + " order by id");
  EXPECT_EQ(Cell(f, 0, 1), "first...");
  EXPECT_EQ(Cell(f, 0, 2), "0AFF");
  QString hex;
  OnModal<TTextViewerForm>([&](TTextViewerForm* d) {
    hex = d->memLog->toPlainText();
    d->reject();
  });
  emit f.SqlGrid->doubleClicked(f.SqlGrid->model()->index(0, 2));
  EXPECT_EQ(hex, "0AFF");
  QString note;
  OnModal<TCommonFieldEditForm>([&](TCommonFieldEditForm* d) {
    note = d->findChild<QPlainTextEdit*>("DBMemo")->toPlainText();
    d->reject();
  });
  emit f.SqlGrid->doubleClicked(f.SqlGrid->model()->index(0, 1));
  EXPECT_EQ(note, "first\nnote");
}

TEST_F(SqlFormDb, OpenAndSaveRoundTripAFileByteForByte) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  const std::vector<std::string> files = {
      "select 'caf\xC3\xA9' as x;\n-- \xE6\x97\xA5\xE6\x9C\xAC\n\tselect 2;\n",
      "\xEF\xBB\xBFinsert into t values ('\xC3\xBC');\r\nselect 1;\r\n\r\n",
      "no line break at the end",
  };
  int n = 0;
  for (const std::string& bytes : files) {
    const std::string in = Path("in" + std::to_string(n) + ".sql");
    const std::string out = Path("out" + std::to_string(n) + ".sql");
    ++n;
    platform::rtl::WriteFileAtomic(in, bytes);
    answers_.Paths.push_back({true, in});
    f.tbLoad->click();
    answers_.Paths.push_back({true, out});
    answers_.Answers.push_back(TPromptButton::Ok);
    f.tbSave->click();
    EXPECT_EQ(answers_.Asked.back().Text, "Sql File \"" + out + "\" Saved");
    EXPECT_EQ(platform::rtl::ReadFileText(out), bytes) << in;
  }
  EXPECT_EQ(answers_.PathRequests.front().Filter, "Sql file (*.sql)");
  // Each name went to the top of the recent list.
  const std::string list = platform::rtl::ReadFileText(GetAppDataDir() + "sql_file_list.txt");
  EXPECT_EQ(list.substr(0, list.find('\n')), Path("out2.sql"));
  // An empty editor saves nothing and asks nothing.
  f.actClear->trigger();
  const size_t asked = answers_.PathRequests.size();
  f.tbSave->click();
  EXPECT_EQ(answers_.PathRequests.size(), asked);
}

TEST_F(SqlFormDb, BreakStopsALongStatementOnTheServer) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  bool wasRunning = false;
  QTimer::singleShot(700, [&] {
    wasRunning = f.Running() && f.tbBreak->isEnabled();
    f.tbBreak->click();
  });
  const auto start = std::chrono::steady_clock::now();
  Run(f, "select sleep(60);\ninsert into " + keyless_ + " values (5, 'after');");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(wasRunning);
  EXPECT_LT(seconds.count(), 30);
  EXPECT_FALSE(f.Running());
  EXPECT_FALSE(f.tbBreak->isEnabled());
  EXPECT_EQ(Scalar("select count(*) from " + keyless_ + " where id = 5"), "0");
  // Said as a stop, not as an error in red.
  const std::vector<std::string> info = InfoLines(f);
  EXPECT_NE(std::find(info.begin(), info.end(), "Stopped at line 1, \"select sleep(60)\"."), info.end())
      << f.memInfo->toPlainText().toStdString();
  EXPECT_EQ(f.memInfo->toPlainText().indexOf("interrupted"), -1);
  EXPECT_NE(f.memInfo->palette().color(QPalette::Text), QColor(Qt::red));
  // While it ran, the window could not be closed; now it can run again.
  Run(f, "select 42 as answer");
  EXPECT_EQ(Cell(f, 0, 0), "42");
}

TEST_F(SqlFormDb, MacrosAreAskedForAndBound) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  answers_.Inputs.push_back({true, "two' or '1'='1"});
  Run(f, "select id from " + keyed_ + " where name = :who");
  ASSERT_EQ(answers_.InputLabels.size(), 1u);
  EXPECT_EQ(answers_.InputLabels[0], "Enter value for \"who\"");
  EXPECT_EQ(f.SqlGrid->model()->rowCount(), 0) << "the value is a value, not SQL";
}

TEST_F(SqlFormDb, TheMainWindowOpensQueriesFilesAndTableDataInSqlWindows) {
  NEED_MYSQL_UI();
  const TSqlTabsRegistered sqlTabs;
  TMainForm main;
  ShowLoggedOn(main);
  // A double click on a table in the tree shows its rows in a new tab.
  QTreeWidgetItem* tables = main.tvDB->topLevelItem(0)->child(0);
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < tables->childCount(); ++i)
    if (tables->child(i)->text(0).toStdString() == keyed_) item = tables->child(i);
  ASSERT_NE(item, nullptr);
  main.tvDB->setCurrentItem(item);
  emit main.tvDB->itemDoubleClicked(item, 0);
  ASSERT_EQ(main.pgcChild->count(), 1);
  auto* data = qobject_cast<TSqlForm*>(main.pgcChild->widget(0));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(main.pgcChild->tabText(0).indexOf(QString::fromStdString(keyed_)), -1);
  ASSERT_TRUE(WaitFor([&] { return !data->Running(); }));
  EXPECT_EQ(data->dsQuery->rowCount(), 3);
  EXPECT_EQ(data->pnlResult->currentWidget(), data->pnlGrid);

  main.actQuery->trigger();
  ASSERT_EQ(main.pgcChild->count(), 2);
  EXPECT_EQ(main.pgcChild->tabText(1), "Query");
  EXPECT_NE(qobject_cast<TSqlForm*>(main.pgcChild->widget(1)), nullptr);

  const std::string file = Path("two.sql");
  platform::rtl::WriteFileAtomic(file, "select 2;\n");
  answers_.Paths.push_back({true, file});
  main.actOpenSql->trigger();
  ASSERT_EQ(main.pgcChild->count(), 3);
  EXPECT_EQ(main.pgcChild->tabText(2), "two.sql");
  EXPECT_EQ(qobject_cast<TSqlForm*>(main.pgcChild->widget(2))->edtSql->toPlainText(), "select 2;\n");

  // Logoff closes the tabs: a text typed and not saved is asked about first (the table's and the
  // file's tabs hold nothing of the user's). Cancel keeps everything; Yes saves, then logs off.
  auto* typed = qobject_cast<TSqlForm*>(main.pgcChild->widget(1));
  main.pgcChild->setCurrentIndex(1);
  QTest::keyClicks(typed->edtSql, "select 'mine'");
  main.pgcChild->setCurrentIndex(0);
  answers_.Answers.push_back(TPromptButton::Cancel);
  main.actLogoff->trigger();
  ASSERT_EQ(answers_.Asked.size(), 1u);
  EXPECT_EQ(answers_.Asked[0].Text, "The SQL text of this tab was changed and not saved.\r\nSave it now?");
  EXPECT_EQ(main.pgcChild->count(), 3);
  EXPECT_EQ(main.pgcChild->currentIndex(), 1) << "the tab asked about is in front";
  EXPECT_TRUE(main.actQuery->isEnabled()) << "still logged on";
  const std::string kept = Path("mine.sql");
  answers_.Answers.push_back(TPromptButton::Yes);
  answers_.Paths.push_back({true, kept});
  answers_.Answers.push_back(TPromptButton::Ok); // "Sql File ... Saved"
  main.actLogoff->trigger();
  EXPECT_EQ(platform::rtl::ReadFileText(kept), "select 'mine'");
  EXPECT_EQ(main.pgcChild->count(), 0);
  EXPECT_FALSE(main.actQuery->isEnabled());
}

// Closing a tab or logging off with changes not posted asks first: Cancel keeps the tab and its
// changes, Yes posts them, No drops them.
TEST_F(SqlFormDb, ClosingATabOrLoggingOffAsksAboutChangesNotPosted) {
  NEED_MYSQL_UI();
  const TSqlTabsRegistered sqlTabs;
  TMainForm main;
  ShowLoggedOn(main);
  auto openTable = [&] {
    main.actQuery->trigger();
    auto* tab = qobject_cast<TSqlForm*>(main.pgcChild->currentWidget());
    EXPECT_NE(tab, nullptr);
    if (!tab) return tab;
    // As the tree's View Data opens a table: no text of the user's to ask about.
    tab->SetSqlText("select id, name from " + keyed_ + " order by id");
    RunShown(*tab);
    return tab;
  };
  auto names = [&] { return Scalar("select group_concat(name order by id) from " + keyed_); };
  const std::string question = "Rows of this tab were changed and not posted.\r\nPost them now?";

  TSqlForm* tab = openTable();
  ASSERT_NE(tab, nullptr);
  TypeInCell(*tab, 1, 1, "zwei");
  // The tab's close button: Cancel keeps it.
  answers_.Answers.push_back(TPromptButton::Cancel);
  emit main.pgcChild->tabCloseRequested(0);
  ASSERT_EQ(answers_.Asked.size(), 1u);
  EXPECT_EQ(answers_.Asked[0].Text, question);
  ASSERT_EQ(main.pgcChild->count(), 1);
  EXPECT_EQ(Cell(*tab, 1, 1), "zwei");
  EXPECT_EQ(names(), "one,two,three");
  // Yes posts, then the tab closes.
  answers_.Answers.push_back(TPromptButton::Yes);
  emit main.pgcChild->tabCloseRequested(0);
  EXPECT_EQ(answers_.Asked.size(), 2u);
  EXPECT_EQ(main.pgcChild->count(), 0);
  EXPECT_EQ(names(), "one,zwei,three");

  // Logoff: Cancel stays logged on, No drops the changes and logs off.
  tab = openTable();
  ASSERT_NE(tab, nullptr);
  TypeInCell(*tab, 0, 1, "eins");
  answers_.Answers.push_back(TPromptButton::Cancel);
  main.actLogoff->trigger();
  ASSERT_EQ(answers_.Asked.size(), 3u);
  EXPECT_EQ(answers_.Asked[2].Text, question);
  EXPECT_EQ(main.pgcChild->count(), 1);
  EXPECT_TRUE(main.actQuery->isEnabled()) << "still logged on";
  answers_.Answers.push_back(TPromptButton::No);
  main.actLogoff->trigger();
  EXPECT_EQ(answers_.Asked.size(), 4u);
  EXPECT_EQ(main.pgcChild->count(), 0);
  EXPECT_FALSE(main.actQuery->isEnabled());
  EXPECT_EQ(names(), "one,zwei,three");
}

// Closing the main window with changes not posted in a tab asks as closing the tab does: Cancel
// keeps the window, the tab and its changes; Yes posts them and the window closes; No drops them
// and the window closes.
TEST_F(SqlFormDb, ClosingTheMainWindowAsksAboutChangesNotPosted) {
  NEED_MYSQL_UI();
  const TSqlTabsRegistered sqlTabs;
  auto names = [&] { return Scalar("select group_concat(name order by id) from " + keyed_); };
  const std::string question = "Rows of this tab were changed and not posted.\r\nPost them now?";
  for (const TPromptButton answer : {TPromptButton::No, TPromptButton::Yes}) {
    SCOPED_TRACE(answer == TPromptButton::Yes ? "Yes" : "No");
    answers_.Asked.clear();
    TMainForm main;
    ShowLoggedOn(main);
    main.actQuery->trigger();
    auto* tab = qobject_cast<TSqlForm*>(main.pgcChild->currentWidget());
    ASSERT_NE(tab, nullptr);
    tab->SetSqlText("select id, name from " + keyed_ + " order by id");
    RunShown(*tab);
    TypeInCell(*tab, 2, 1, answer == TPromptButton::Yes ? "drei" : "trois");

    answers_.Answers.push_back(TPromptButton::Cancel);
    EXPECT_FALSE(main.close());
    ASSERT_EQ(answers_.Asked.size(), 1u);
    EXPECT_EQ(answers_.Asked[0].Text, question);
    EXPECT_TRUE(main.isVisible());
    ASSERT_EQ(main.pgcChild->count(), 1);
    EXPECT_EQ(Cell(*tab, 2, 1), answer == TPromptButton::Yes ? "drei" : "trois");
    EXPECT_EQ(names(), "one,two,three");

    answers_.Answers.push_back(answer);
    EXPECT_TRUE(main.close());
    ASSERT_EQ(answers_.Asked.size(), 2u);
    EXPECT_EQ(answers_.Asked[1].Text, question);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(main.pgcChild->count(), 0);
    EXPECT_EQ(names(), answer == TPromptButton::Yes ? "one,two,drei" : "one,two,three");
  }
}

TEST_F(SqlFormDb, TheNavigatorInsertsAndDeletesOneRowOfTheTable) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  auto rows = [&] {
    return Scalar("select group_concat(concat(id, ':', name, ':', ifnull(born, '-')) order by id) from " +
                  keyed_);
  };
  Run(f, "select id, name, born from " + keyed_ + " order by id");
  ASSERT_TRUE(f.actInsert->isEnabled());
  EXPECT_FALSE(f.actPost->isEnabled());
  // Where the rows are written stays in sight in a narrow window.
  f.resize(640, 480);
  QApplication::processEvents();
  EXPECT_TRUE(f.lblReadOnly->isVisible());
  EXPECT_NE(f.lblReadOnly->text().indexOf("by its key (id)"), -1);

  // Insert opens a new row above the current one; the cells typed in are stored by Post, the
  // others take the table's defaults.
  f.actInsert->trigger();
  ASSERT_EQ(f.SqlGrid->model()->rowCount(), 4);
  EXPECT_EQ(f.SqlGrid->model()->headerData(0, Qt::Vertical).toString(), "*");
  TypeInCell(f, 0, 0, "4");
  TypeInCell(f, 0, 1, "four's");
  EXPECT_EQ(rows(), "1:one:2001-01-01,2:two:-,3:three:2003-03-03") << "nothing is stored before Post";
  Post(f);
  EXPECT_EQ(rows(), "1:one:2001-01-01,2:two:-,3:three:2003-03-03,4:four's:-");
  EXPECT_TRUE(f.SqlStatusBar->currentMessage().startsWith("4 record(s), "))
      << f.SqlStatusBar->currentMessage().toStdString();
  EXPECT_EQ(Cell(f, 0, 0), "4");
  EXPECT_EQ(Cell(f, 0, 2), "NULL");
  EXPECT_EQ(f.SqlGrid->model()->headerData(0, Qt::Vertical).toString(), "1");
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;

  // A row the server refuses is not added, said in red under the grid; it stays in the grid to be
  // mended or cancelled.
  f.actInsert->trigger();
  TypeInCell(f, 0, 0, "1");
  TypeInCell(f, 0, 1, "dup");
  Post(f);
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;
  const std::string said = PostInfo(f)->text().toStdString();
  EXPECT_EQ(said.rfind("The new row: ", 0), 0u) << said;
  EXPECT_NE(said.find("Duplicate"), std::string::npos) << said;
  EXPECT_NE(said.find("\nNothing was written to "), std::string::npos) << said;
  EXPECT_EQ(f.SqlGrid->model()->headerData(0, Qt::Vertical).toString(), "*");
  f.actCancel->trigger();
  EXPECT_EQ(f.SqlGrid->model()->rowCount(), 4);
  EXPECT_EQ(rows(), "1:one:2001-01-01,2:two:-,3:three:2003-03-03,4:four's:-");

  // Delete asks first; Cancel keeps the row, OK deletes exactly that row.
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(RowOf(f, "2"), 1));
  answers_.Answers.push_back(TPromptButton::Cancel);
  f.actDelete->trigger();
  EXPECT_EQ(answers_.Asked.back().Text, "Delete record?");
  EXPECT_EQ(f.SqlGrid->model()->rowCount(), 4);
  answers_.Answers.push_back(TPromptButton::Ok);
  f.actDelete->trigger();
  EXPECT_EQ(rows(), "1:one:2001-01-01,3:three:2003-03-03,4:four's:-");
  EXPECT_EQ(f.SqlGrid->model()->rowCount(), 3);
  EXPECT_EQ(RowOf(f, "2"), -1);

  // A row that went away meanwhile: nothing is deleted and the user is told.
  Admin().ExecSQL("delete from " + keyed_ + " where id = 3");
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(RowOf(f, "3"), 0));
  answers_.Answers.push_back(TPromptButton::Ok);
  answers_.Answers.push_back(TPromptButton::Ok);
  f.actDelete->trigger();
  EXPECT_NE(answers_.Asked.back().Text.find("No row was deleted"), std::string::npos)
      << answers_.Asked.back().Text;
  EXPECT_NE(RowOf(f, "3"), -1);
  EXPECT_EQ(rows(), "1:one:2001-01-01,4:four's:-");

  // A result without a key neither inserts nor deletes.
  Run(f, "select * from " + keyless_);
  EXPECT_FALSE(f.actInsert->isEnabled());
  EXPECT_FALSE(f.actDelete->isEnabled());
  f.actDelete->trigger();
  EXPECT_EQ(Scalar("select count(*) from " + keyless_), "2");
}

TEST_F(SqlFormDb, ANewRowShowsTheKeyAndDefaultsTheTableGaveIt) {
  NEED_MYSQL_UI();
  const std::string t = "sf_big_" + std::to_string(::getpid());
  Admin().ExecSQL("create table " + t +
                  " (id int auto_increment primary key, name varchar(20), n int not null default 7)");
  Admin().ExecSQL("insert into " + t + " (name) values ('a')");
  TSqlForm& f = Form();
  Run(f, "select id, name, n, concat(name, '!') as shout from " + t + " order by id");
  ASSERT_TRUE(f.actInsert->isEnabled()) << f.lblReadOnly->text().toStdString();
  f.SqlGrid->setCurrentIndex(f.SqlGrid->model()->index(0, 0));
  f.actInsert->trigger();
  TypeInCell(f, 0, 1, "b");
  Post(f);
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;
  EXPECT_EQ(Cell(f, 0, 0).toStdString(), Scalar("select id from " + t + " where name = 'b'"));
  EXPECT_EQ(Cell(f, 0, 2), "7");
  EXPECT_EQ(Cell(f, 0, 3), "NULL") << "computed columns are not read back";

  // A computed column cannot be given a value: nothing is added.
  f.actInsert->trigger();
  TypeInCell(f, 0, 1, "c");
  TypeInCell(f, 0, 3, "c!");
  Post(f);
  EXPECT_TRUE(answers_.Asked.empty()) << answers_.Asked.front().Text;
  EXPECT_NE(PostInfo(f)->text().indexOf("shout is computed"), -1) << PostInfo(f)->text().toStdString();
  f.actCancel->trigger();
  EXPECT_EQ(Scalar("select group_concat(name order by id) from " + t), "a,b");
}

TEST_F(SqlFormDb, NumbersShowWithTheirDisplayFormats) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  // Shown as a spreadsheet shows them under "#0" and "#0.###": whole numbers as they are,
  // decimals without trailing zeros, doubles to their precision.
  Run(f, "select cast(1.5 as decimal(10,3)) m, cast(-2 as decimal(6,2)) w, 0.1e0 + 0.2e0 f, 3 small, "
         "cast(5000000000 as signed) big, 1e20 huge, cast(0.0005 as decimal(8,4)) tiny, 'x' s");
  const QStringList expected = {"1.5",    "-2", "0.3", "3", "5000000000", "100000000000000000000",
                                "0.0005", "x"};
  ASSERT_EQ(f.SqlGrid->model()->columnCount(), expected.size());
  for (int c = 0; c < expected.size(); ++c)
    EXPECT_EQ(Cell(f, 0, c), expected[c]) << "column " << c;
  // Copying and editing take the value as the server gave it.
  EXPECT_EQ(f.SqlGrid->model()->index(0, 0).data(Qt::EditRole).toString(), "1.500");
}

TEST_F(SqlFormDb, CtrlEnterRunsAndAnErrorNamesTheLineOfItsStatement) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  struct Case {
    std::string script;
    std::string error;    // the start of the first line
    std::string affected; // the line after the empty one ('' when the seconds line follows)
  };
  const std::string bad = "insert into no_such_table_sf values (8)";
  const Case cases[] = {
      {"insert into " + keyless_ + " values (7, 'a');\n\n" + bad + ";\ninsert into " + keyless_ +
           " values (9, 'c');",
       "Line 3, \"" + bad + "\": ", "1 Affected"},
      {"DEFINE v=8\n-- a comment\ninsert into no_such_table_sf values (&&v);",
       "Line 3, \"" + bad + "\": ", ""},
      {"select nothing_here from " + keyed_, "Line 1, \"select nothing_here from " + keyed_ + "\": ", ""},
      {"select 1;\nselect\n  nothing_here from " + keyed_, "Line 2, \"select...\": ", ""},
  };
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  for (const Case& c : cases) {
    f.edtSql->setPlainText(QString::fromStdString(c.script));
    f.edtSql->setFocus();
    QTest::keyClick(f.edtSql, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !f.Running(); }, 60000)) << "the run never ended";
    EXPECT_EQ(f.edtSql->toPlainText().toStdString(), c.script) << "the key runs and types nothing";
    const auto lines = InfoLines(f);
    ASSERT_GE(lines.size(), 3u) << c.script << "\n -> " << f.memInfo->toPlainText().toStdString();
    EXPECT_EQ(lines[0].rfind(c.error, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "");
    if (c.affected.empty()) {
      EXPECT_EQ(lines.size(), 3u) << "no count after the error: " << f.memInfo->toPlainText().toStdString();
      EXPECT_NE(lines[2].find(" seconds. "), std::string::npos) << lines[2];
    } else {
      EXPECT_EQ(lines[2], c.affected);
    }
    EXPECT_EQ(f.memInfo->palette().color(QPalette::Text), QColor(Qt::red));
  }
  // A selection runs alone and its statements are told by their line in the editor.
  f.edtSql->setPlainText(QString::fromStdString("select 1;\n" + bad + ";\n"));
  QTextCursor cursor = f.edtSql->textCursor();
  cursor.setPosition(f.edtSql->toPlainText().indexOf("insert"));
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  f.edtSql->setTextCursor(cursor);
  QTest::keyClick(f.edtSql, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  ASSERT_TRUE(WaitFor([&] { return !f.Running(); }, 60000)) << "the run never ended";
  EXPECT_EQ(InfoLines(f)[0].rfind("Line 2, \"" + bad + "\": ", 0), 0u) << InfoLines(f)[0];
  EXPECT_EQ(Scalar("select group_concat(id order by id) from " + keyless_), "1,1,7");
}

TEST_F(SqlFormDb, TheSideButtonsKeepTheirWidthAndLabelsWhileAStatementRuns) {
  NEED_MYSQL_UI();
  TSqlForm& f = Form();
  QApplication::processEvents();
  const int width = f.ToolBar2->width();
  const int editorLeft = f.edtSql->mapTo(&f, QPoint(0, 0)).x();
  QString labelWhileRunning;
  int widthWhileRunning = -1, editorLeftWhileRunning = -1;
  QTimer::singleShot(300, [&] {
    labelWhileRunning = f.tbBreak->text();
    widthWhileRunning = f.ToolBar2->width();
    editorLeftWhileRunning = f.edtSql->mapTo(&f, QPoint(0, 0)).x();
  });
  Run(f, "do sleep(0.8)");
  EXPECT_EQ(labelWhileRunning, "Break");
  EXPECT_EQ(widthWhileRunning, width);
  EXPECT_EQ(editorLeftWhileRunning, editorLeft);
  EXPECT_EQ(f.tbBreak->text(), "Break");
  EXPECT_EQ(f.ToolBar2->width(), width);
}

TEST_F(SqlFormDb, DatabasesAndTablesMadeInAnSqlTabShowInTheMainWindowAtOnce) {
  NEED_MYSQL_UI();
  const TSqlTabsRegistered sqlTabs;
  const std::string db = "sf_db_" + std::to_string(::getpid());
  const std::string table = "sf_new_" + std::to_string(::getpid());
  Admin().ExecSQL("drop database if exists " + db);
  Admin().ExecSQL("drop table if exists " + table);
  TMainForm main;
  ShowLoggedOn(main);
  auto tables = [&] { return ui_test::Children(main.tvDB->topLevelItem(0)->child(0)); };
  const QString schema = main.cbbSchema->currentText();
  EXPECT_EQ(main.cbbSchema->findText(QString::fromStdString(db)), -1);
  main.actQuery->trigger();
  auto* sql = qobject_cast<TSqlForm*>(main.pgcChild->currentWidget());
  ASSERT_NE(sql, nullptr);
  Run(*sql, "create database " + db + ";\ncreate table " + table + " (id int)");
  EXPECT_NE(main.cbbSchema->findText(QString::fromStdString(db)), -1);
  EXPECT_EQ(main.cbbSchema->currentText(), schema);
  EXPECT_TRUE(tables().contains(QString::fromStdString(table)));
  Run(*sql, "drop table " + table + ";\ndrop database " + db);
  EXPECT_FALSE(tables().contains(QString::fromStdString(table)));
  EXPECT_EQ(main.cbbSchema->findText(QString::fromStdString(db)), -1);
}

// Without a database: the font setting of the text view.
class FieldEditorFont : public ui_test::QtTest {};

TEST_F(FieldEditorFont, TheFontTextRoundTripsAndABadOneIsIgnored) {
  QFont font("Courier New");
  font.setPointSize(12);
  font.setBold(true);
  font.setItalic(true);
  EXPECT_EQ(FontSettingText(font, 0), "0, \"Courier New\", 12, [Bold|Italic], [clBlack]");
  QFont back;
  unsigned color = 1;
  ASSERT_TRUE(ReadFontSetting("0, \"DejaVu Sans Mono\", 14, [Underline], [$00FF0000]", back, color));
  EXPECT_EQ(back.family(), "DejaVu Sans Mono");
  EXPECT_EQ(back.pointSize(), 14);
  EXPECT_TRUE(back.underline());
  EXPECT_FALSE(back.bold());
  EXPECT_EQ(color, 0x00FF0000u);
  for (const char* bad : {"", "Courier", "x, \"A\", 12, [], [clBlack]", "0, \"A\", big, [], [clBlack]",
                          "0, \"A\", 12, [], [noColour]"})
    EXPECT_FALSE(ReadFontSetting(bad, back, color)) << bad;

  // A view made with a bad setting keeps its default font and says so in the log.
  WriteAppSetting("Font", "0, \"Broken");
  TDebugHelper::Initialize();
  TDebugHelper::Clear();
  TMemoDBViewForm view;
  const QFont plain = QPlainTextEdit().font();
  EXPECT_EQ(view.DBMemo->font().family(), plain.family());
  const std::string log = TDebugHelper::GetLogText();
  TDebugHelper::Finalize();
  EXPECT_NE(log.find("[warn]"), std::string::npos) << log;
  EXPECT_NE(log.find("the \"Font\" setting in conf.ini is not understood (0, \"Broken)"), std::string::npos)
      << log;

  // A good one is taken.
  WriteAppSetting("Font", "0, \"DejaVu Sans Mono\", 15, [Bold], [clRed]");
  TMemoDBViewForm styled;
  EXPECT_EQ(styled.DBMemo->font().pointSize(), 15);
  EXPECT_TRUE(styled.DBMemo->font().bold());
  EXPECT_EQ(styled.DBMemo->palette().color(QPalette::Text), QColor(Qt::red));
}

} // namespace
