/*
 * Tests the main window with two fixtures. MainFormDb needs a configured MySQL server and drives
 * logon, the database tree and its popup commands, logoff and the information dialog against
 * tables and views it creates itself. MainForm checks the window alone: menus, launching the
 * scheduler, size on screen, refusing to close while work runs, and routing start-task names to
 * their commands. In MainFormDb, SetUp makes every SQL tab a TTestSqlForm so tests can read what a
 * tab was given. TearDown drops what Make created, through a separate admin connection, before it
 * destroys the form and the target side. Scripted prompters and hooks stand in for dialogs and
 * commands, so tests never wait for a person.
 */
#include "ui/MainForm.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "database/DBDictionary.h"
#include "platform/db/Query.h"
#include "platform/rtl/FileUtils.h"
#include "tests/ui/UiDbSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBConvertFormManager.h"
#include "ui/DBInfoDlg.h"
#include "ui/DBObjectView.h"
#include "ui/DialogFactory.h"
#include "ui/RunningWork.h"
#include "ui/SqlFormBase.h"
#include "ui/StartTaskDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <sys/stat.h>

namespace {

using ui_test::Children;
using ui_test::OnModal;
using ui_test::WaitFor;

// The SQL window as the tab manager sees it: records what it was asked to do.
class TTestSqlForm : public TSqlFormBase {
public:
  using TSqlFormBase::TSqlFormBase;
  // These record what the tab manager passed: the object factory it bound, the last SQL text
  // loaded or set, and how many times it asked to run it.
  TDBObjectFactory* Factory = nullptr;
  std::string Sql;
  int Runs = 0;
  void SetDBObjectFactory(TDBObjectFactory* f) override { Factory = f; }
  // Stores the file's content rather than its path, so a test compares SQL the same way whether
  // the manager loaded a file or set text.
  void LoadSqlFile(const std::string& f) override { Sql = platform::rtl::ReadFileText(f); }
  void SetSqlText(const std::string& t) override { Sql = t; }
  void RunSql() override { ++Runs; }
};

// Makes a MySQL identifier by wrapping the name in backticks and doubling each backtick inside it,
// e.g. a`b becomes `a``b`, so a name holding a backtick or semicolon stays one identifier.
std::string Quoted(const std::string& name) {
  std::string out = "`";
  for (char c : name) {
    out += c;
    if (c == '`') out += '`';
  }
  return out + "`";
}

// Searches only the children of the first top-level item (the database node) for an exact text
// match, returning null when the tree is empty or the folder is absent.
QTreeWidgetItem* Group(QTreeWidget* tree, const char* text) {
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i)
    if (root->child(i)->text(0) == text) return root->child(i);
  return nullptr;
}

// ASSERT_NE and FAIL return only from this helper, so the calling test goes on after a failure
// here.
void Select(QTreeWidget* tree, const char* group, const std::string& name) {
  QTreeWidgetItem* g = Group(tree, group);
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < g->childCount(); ++i)
    if (g->child(i)->text(0).toStdString() == name) {
      tree->setCurrentItem(g->child(i));
      return;
    }
  FAIL() << name << " is not under " << group;
}

class MainFormDb : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    // Without a configured server, neither the target side nor the SQL form maker is set up.
    if (!ui_test::MysqlConfigured()) return;
    side_ = std::make_unique<ui_test::TTargetSide>();
    // Tests cast tabs back to TTestSqlForm, which is valid only because of this maker.
    TDBConvertFormManager::SqlFormMaker() = [](QWidget* parent) { return new TTestSqlForm(parent); };
  }
  void TearDown() override {
    // The admin connection exists only if Make or Admin was called, and "if exists" lets the drop
    // pass for objects a test already dropped.
    if (admin_)
      for (const auto& [kind, name] : created_)
        admin_->ExecSQL("drop " + kind + " if exists " + Quoted(name));
    // The form goes before the admin connection and the target side it was working with, and the
    // maker is reset so the next test's tabs are not TTestSqlForm.
    form_.reset();
    admin_.reset();
    TDBConvertFormManager::SqlFormMaker() = nullptr;
    side_.reset();
    QtTest::TearDown();
  }
  // A main window whose first activation does nothing (the test drives it).
  TMainForm& Form(bool autoStart = false) {
    form_ = std::make_unique<TMainForm>();
    // True lets the first activation log on and offer the start-task dialog, as the first two
    // tests expect.
    form_->AutoStart = autoStart;
    form_->show();
    return *form_;
  }
  // A second connection of the test's own to make and check objects.
  TUniConnection& Admin() {
    // Made on first use with the same logon values that the test logon form enters, so it reaches
    // the same database as the form.
    if (!admin_) {
      admin_ = std::make_unique<TUniConnection>();
      admin_->SetProviderName("MySQL");
      ui_test::TTestLogonForm().InitControls(*admin_);
      admin_->Connect();
    }
    return *admin_;
  }
  std::string Make(const std::string& kind, const std::string& stem, const std::string& body) {
    // The counter is static, so it keeps counting across tests in the process; with the process id
    // a name reads like tree_t_4242_3 and never repeats within one run or between parallel runs.
    static int n = 0;
    const std::string name = stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    Admin().ExecSQL("create " + kind + " " + Quoted(name) + " " + body);
    // Recorded in creation order for TearDown to drop.
    created_.push_back({kind, name});
    return name;
  }
  bool TableExists(const std::string& name) {
    TUniQuery q(&Admin());
    // The name is bound as a parameter, so backticks or semicolons in it cannot change the
    // statement; the count is compared as text with "1".
    q.SetSQL(
        "select count(*) from information_schema.tables where table_schema = database() and table_name = :n");
    q.ParamByName("n").SetAsString(name);
    q.Open();
    return q.Fields(0).AsString() == "1";
  }

  std::unique_ptr<ui_test::TTargetSide> side_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TUniConnection> admin_;
  std::vector<std::pair<std::string, std::string>> created_;
};

TEST_F(MainFormDb, FirstActivationLogsOnThenOffersTheStartTaskDialogOnce) {
  NEED_MYSQL_UI();
  std::vector<std::string> events;
  // The test logon form appends "logon" here when it is shown, so the order of the two dialogs can
  // be checked in one vector.
  ui_test::TTestLogonForm::Events = &events;
  // Closes the start-task dialog with its Close button as soon as it opens modally.
  OnModal<TStartTaskDlg>([&](TStartTaskDlg* d) {
    events.push_back("start task");
    d->btnClose->click();
  });
  TMainForm& form = Form(true);
  // Both the activation flag and both events are awaited, because the dialogs appear after the
  // window is shown.
  ASSERT_TRUE(WaitFor([&] { return form.Activated && events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{"logon", "start task"}));
  EXPECT_TRUE(form.actLogoff->isEnabled());
  EXPECT_FALSE(form.actLogon->isEnabled());
  EXPECT_EQ(form.windowTitle(), "Tabulon");
  // Once per run: later activations, and the launch question asked again, show nothing.
  form.FormActivate();
  EXPECT_EQ(form.DialogFactory->StartTaskOnLaunch(), "");
  QApplication::processEvents();
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(ui_test::TTestLogonForm::Shown, 1);
}

TEST_F(MainFormDb, CancelledLogonLeavesEverythingOffAndAsksNoTask) {
  NEED_MYSQL_UI();
  // The test logon form then cancels, so no connection is made.
  ui_test::TTestLogonForm::Accept = false;
  TMainForm& form = Form(true);
  ASSERT_TRUE(WaitFor([&] { return form.Activated; }));
  // No start-task dialog appeared (OnModal would be needed to close it; nothing is modal now).
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(ui_test::TTestLogonForm::Shown, 1);
  // Every action that needs a connection must be off after the cancelled logon.
  for (QAction* a : {form.act1To1, form.actNTo1, form.actQuery, form.actLogoff, form.actCreateBatchFile,
                     form.actOpen1To1Session, form.actOpenNTo1Session, form.actOpenSql})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(form.actLogon->isEnabled());
  EXPECT_FALSE(form.btnTaskList->isEnabled());
}

TEST_F(MainFormDb, TreeListsTablesAndViewsAndItsCommandsWork) {
  NEED_MYSQL_UI();
  const std::string table = Make("table", "tree_t", "(id int primary key, name varchar(20) default 'x')");
  // The name holds a backtick, a semicolon and a drop statement; the drop below must remove
  // exactly this table and leave the first one.
  const std::string odd = Make("table", "odd`; drop table x", "(id int)");
  const std::string view = Make("view", "tree_v", "as select 1 as one");
  TMainForm& form = Form();
  // Calling the handler directly logs on without the activation path, which this form does not
  // take.
  form.actLogonExecute();
  QTreeWidget* tree = form.tvDB;
  const std::string database = side_->Connection().Database();
  ASSERT_NE(tree->topLevelItem(0), nullptr);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), database);
  EXPECT_EQ(form.cbbSchema->currentText().toStdString(), database);
  const QStringList tables = Children(Group(tree, "Tables"));
  const QStringList views = Children(Group(tree, "Views"));
  EXPECT_TRUE(tables.contains(QString::fromStdString(table)));
  EXPECT_TRUE(tables.contains(QString::fromStdString(odd)));
  EXPECT_FALSE(tables.contains(QString::fromStdString(view))) << "views are no tables";
  EXPECT_TRUE(views.contains(QString::fromStdString(view)));

  // Refresh shows what was made since.
  const std::string later = Make("table", "tree_later", "(id int)");
  // The tree is not re-read by itself; only the Refresh command brings in the new table.
  EXPECT_FALSE(Children(Group(tree, "Tables")).contains(QString::fromStdString(later)));
  form.DBObjectView->RefreshItem->trigger();
  EXPECT_TRUE(Children(Group(tree, "Tables")).contains(QString::fromStdString(later)));

  // Structure of the selected table.
  Select(tree, "Tables", table);
  EXPECT_TRUE(form.DBObjectView->DropTableItem->isEnabled());
  QStringList columns, types;
  // Reads both columns of the structure dialog's grid while it is modal, then rejects it.
  OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
    for (int r = 0; r < d->grdColumns->rowCount(); ++r) {
      columns << d->grdColumns->item(r, 0)->text();
      types << d->grdColumns->item(r, 1)->text();
    }
    d->reject();
  });
  form.DBObjectView->ViewStructItem->trigger();
  EXPECT_EQ(columns, (QStringList{"id", "name"}));
  // The dictionary's type texts (integer display widths are left out).
  EXPECT_EQ(types, (QStringList{"int", "varchar(20)"}));

  // Drop: Cancel runs nothing; OK drops exactly the selected table, whatever its name holds.
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  Select(tree, "Tables", odd);
  prompter.Answers = {TPromptButton::Cancel};
  form.DBObjectView->DropTableItem->trigger();
  // The first trigger asked once, got Cancel, and so left the table in place.
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text, "Drop table " + odd + "?");
  EXPECT_EQ(prompter.Asked[0].Buttons,
            (std::vector<TPromptButton>{TPromptButton::Ok, TPromptButton::Cancel}));
  EXPECT_TRUE(TableExists(odd));
  prompter.Answers = {TPromptButton::Ok};
  form.DBObjectView->DropTableItem->trigger();
  EXPECT_FALSE(TableExists(odd));
  EXPECT_TRUE(TableExists(table));
  EXPECT_FALSE(Children(Group(tree, "Tables")).contains(QString::fromStdString(odd)));

  // A view: no drop, no structure; its data opens in a tab.
  Select(tree, "Views", view);
  EXPECT_FALSE(form.DBObjectView->DropTableItem->isEnabled());
  EXPECT_FALSE(form.DBObjectView->ViewStructItem->isEnabled());
  form.actViewTableData->trigger();
  ASSERT_EQ(form.pgcChild->count(), 1);
  // The cast holds because SetUp made TTestSqlForm the maker of SQL tabs.
  auto* data = static_cast<TTestSqlForm*>(form.pgcChild->widget(0));
  // Both database and view are quoted, so the tab's title, its SQL and the run count together show
  // the select was built and run once.
  const std::string select = "select * from " + Quoted(database) + "." + Quoted(view);
  EXPECT_EQ(form.pgcChild->tabText(0).toStdString(), select);
  EXPECT_EQ(data->Sql, select);
  EXPECT_EQ(data->Runs, 1);
  // The tab is bound to the target side's own object factory.
  EXPECT_EQ(data->Factory, side_->Factory.get());

  // A folder of the tree, or the database, has no data to view: the command is off.
  for (QTreeWidgetItem* node : {Group(tree, "Tables"), Group(tree, "Views"), tree->topLevelItem(0)}) {
    tree->setCurrentItem(node);
    EXPECT_FALSE(form.actViewTableData->isEnabled()) << node->text(0).toStdString();
    EXPECT_FALSE(form.DBObjectView->ViewDataItem->isEnabled()) << node->text(0).toStdString();
  }
  // The loop left the database node current, so triggering view data must open no tab, and the
  // prepared Ok answer is used by no prompt here.
  prompter.Answers = {TPromptButton::Ok};
  form.actViewTableData->trigger();
  EXPECT_FALSE(form.DBObjectView->DropTableItem->isEnabled());
  // Calling the click handler directly bypasses the disabled item, and the handler then asks for a
  // table instead of dropping anything.
  form.DBObjectView->DropTableItemClick();
  EXPECT_EQ(prompter.Asked.back().Text, "Please select a table.");
  EXPECT_EQ(form.pgcChild->count(), 1);
  Select(tree, "Views", view);
  EXPECT_TRUE(form.actViewTableData->isEnabled());
}

TEST_F(MainFormDb, LogoffClosesEveryTabAndSaysNotLoggedOn) {
  NEED_MYSQL_UI();
  TMainForm& form = Form();
  form.actLogonExecute();
  // Two Query tabs make sure logoff closes more than one.
  form.actQuery->trigger();
  form.actQuery->trigger();
  ASSERT_EQ(form.pgcChild->count(), 2);
  EXPECT_EQ(form.pgcChild->tabText(0), "Query");
  form.actLogoff->trigger();
  EXPECT_EQ(form.pgcChild->count(), 0);
  EXPECT_TRUE(form.windowTitle().endsWith(" -- Not Logged On")) << form.windowTitle().toStdString();
  EXPECT_EQ(form.tvDB->topLevelItemCount(), 0);
  EXPECT_EQ(form.cbbSchema->count(), 0);
  EXPECT_FALSE(side_->Connection().Connected());
  EXPECT_TRUE(form.actLogon->isEnabled());
  EXPECT_FALSE(form.actQuery->isEnabled());
  // Logging on again binds the tree once more (the popup's items are made once).
  form.actLogon->trigger();
  EXPECT_EQ(form.tvDB->topLevelItemCount(), 1);
  EXPECT_EQ(form.pmTree->actions().count(), 5) << "the tree's five items, made once";
}

TEST_F(MainFormDb, DatabaseInformationShowsKindVersionAndVariablesAndCopiesThem) {
  NEED_MYSQL_UI();
  TMainForm& form = Form();
  {
    // A dialog made before logon has nothing to show and no variables.
    TDBInfoDlg offline(&form);
    offline.FormShow();
    EXPECT_EQ(offline.memInfo->toPlainText(), "") << "logged off: nothing to say";
    EXPECT_EQ(offline.grdVariables->rowCount(), 0);
  }
  form.actLogonExecute();
  const std::string version = side_->Connection().GetServerVersion();
  TDBInfoDlg dialog(&form);
  dialog.FormShow();
  // The info text names the target side, the kind and the server's version string, followed by a
  // blank line.
  EXPECT_EQ(dialog.memInfo->toPlainText().toStdString(),
            "[Target DB]\nDB Type: MySQL\nVersion: " + version + "\n\n");
  dialog.btnCopy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), dialog.memInfo->toPlainText());
  // The server's own variables, as the server reports them.
  TUniQuery q(&Admin());
  q.SetSQL("select @@version, @@character_set_server");
  q.Open();
  std::map<QString, QString> vars;
  for (int r = 0; r < dialog.grdVariables->rowCount(); ++r)
    vars[dialog.grdVariables->item(r, 0)->text()] = dialog.grdVariables->item(r, 1)->text();
  EXPECT_EQ(vars["version"].toStdString(), q.Fields(0).AsString());
  EXPECT_EQ(vars["character_set_server"].toStdString(), q.Fields(1).AsString());
  dialog.pgcInfo->setCurrentWidget(dialog.tsVariables);
  dialog.btnCopy->trigger();
  const QString copied = QApplication::clipboard()->text();
  // The version row is either after a newline or first; each copied row ends with a newline, so
  // the number of newlines equals the number of grid rows.
  EXPECT_TRUE(copied.contains("\nversion\t" + vars["version"] + "\n") || copied.startsWith("version\t"));
  EXPECT_EQ(copied.count('\n'), dialog.grdVariables->rowCount());
}

class MainForm : public ui_test::QtTest {};

TEST_F(MainForm, MenusHoldTheCommandsAndTheSchedulerIsHiddenUntilConfigured) {
  {
    // A form made before any scheduler setting is written, so the action is still hidden.
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), "Tabulon");
    EXPECT_EQ(form.actAbout->text(), "About Tabulon");
    EXPECT_FALSE(form.actScheduledTasks->isVisible());
    QStringList menus;
    for (QAction* a : form.menuBar()->actions())
      menus << a->text().remove('&');
    EXPECT_EQ(menus, (QStringList{"File", "Database", "Tools", "Options", "Help"}));
  }
  // A scheduler whose path holds a space and a quote: it starts as one program, no shell.
  const std::string dir = Path("sched dir'x/");
  platform::rtl::ForceDirectories(dir);
  const std::string program = dir + "sched";
  const std::string marker = Path("started");
  // The script writes its argument count to the marker, so "0\n" shows the program ran with no
  // arguments, its path not split at the space or quote.
  platform::rtl::WriteFileAtomic(program, "#!/bin/sh\necho \"$#\" > '" + marker + "'\n", 0755, true);
  // Written before the second form is made, which then shows the action.
  WriteAppSetting("SchedulerProgram", program);
  TMainForm form;
  EXPECT_TRUE(form.actScheduledTasks->isVisible());
  form.actScheduledTasks->trigger();
  // Starting is asynchronous, so the test waits for the marker file and then for its full content.
  ASSERT_TRUE(WaitFor([&] { return platform::rtl::FileExists(marker); }));
  ASSERT_TRUE(WaitFor([&] { return platform::rtl::ReadFileText(marker) == "0\n"; }));
}

TEST_F(MainForm, OpensAtMostOfTheScreenAndInsideIt) {
  // A size counted in characters alone opened too small for an SQL tab on a large screen and
  // wider than a small one.
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect area = form.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(form.frameGeometry().topLeft())) << "window at " << form.x() << "," << form.y();
  EXPECT_LE(form.frameGeometry().width(), area.width());
  EXPECT_LE(form.frameGeometry().height(), area.height());
  // The window must also be at least three quarters of the available width and height.
  EXPECT_GE(form.width(), area.width() * 3 / 4);
  EXPECT_GE(form.height(), area.height() * 3 / 4);
}

TEST_F(MainForm, ClosingWhileWorkRunsIsRefusedAndAsksTheWorkToStop) {
  TMainForm form;
  form.show();
  bool stopAsked = false;
  {
    // Registers running work named "load" with a stop callback; the scope ends it at the closing
    // brace.
    TRunningWork::TScope work = TRunningWork::TryStart("load", [&] { stopAsked = true; });
    // Closing is refused while the work runs, and the refusal calls the stop callback.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(stopAsked);
    // The same command clicked again while it runs does not start a second time.
    int runs = 0;
    TRunningWork::Run("load", [&] { ++runs; });
    EXPECT_EQ(runs, 0);
  }
  // With the work scope gone, the same close succeeds.
  EXPECT_TRUE(form.close());
}

TEST_F(MainForm, TasksOfTheStartTaskDialogReachTheirCommands) {
  std::vector<std::string> seen;
  // The hooks record wizard and session opening in seen instead of running them.
  MainFormHooks().RunWizardByType = [&](const std::string& type, QWidget*) {
    seen.push_back("wizard " + type);
  };
  MainFormHooks().OpenSessionByType = [&](const std::string& file, const std::string& type, QWidget*) {
    seen.push_back("open " + type + " " + file);
  };
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  // Path answers are used in order: the first file dialog gets picked.xln, the second is
  // cancelled.
  prompter.Paths = {{true, "/data/picked.xln"}, {false, ""}};
  // A workbook downloaded into the settings folder made that the last folder of workbooks; the
  // session dialogs still start in the home folder, where no recent.xlf of the program lies.
  SetLastOpenFolder(GetAppDataDir());
  TMainForm form;
  form.RunTask("ImportNTo1");
  // The text after the first "|" is passed whole as the file, space and second "|" included, and
  // no file dialog is asked.
  form.RunTask("Session1To1|/data/a b|c.xlf");
  // These two ask for a file: the N-to-1 one opens picked.xln, the 1-to-1 one is cancelled and
  // opens nothing; "" and "Unknown" do nothing, hence three entries and two requests.
  form.RunTask("SessionNTo1");
  form.RunTask("Session1To1");
  form.RunTask("");
  form.RunTask("Unknown");
  EXPECT_EQ(seen, (std::vector<std::string>{"wizard ExcelSetToTable", "open ExcelToTable /data/a b|c.xlf",
                                            "open ExcelSetToTable /data/picked.xln"}));
  ASSERT_EQ(prompter.PathRequests.size(), 2u);
  EXPECT_EQ(prompter.PathRequests[0].Filter, "N To 1 Excel Import Session (*.xln)");
  EXPECT_EQ(prompter.PathRequests[1].DefaultExt, "xlf");
  for (const TFileDialogRequest& r : prompter.PathRequests)
    EXPECT_EQ(r.InitialPath, platform::rtl::GetHomeDir());
  // Then where a session was last saved or opened.
  SetLastSessionFolder(Path(""));
  prompter.Paths = {{false, ""}};
  form.RunTask("Session1To1");
  ASSERT_EQ(prompter.PathRequests.size(), 3u);
  EXPECT_EQ(prompter.PathRequests[2].InitialPath, Path(""));
  // Restores the default hooks, which otherwise keep capturing this test's local vector.
  MainFormHooks() = TMainFormHooks();
}

} // namespace
