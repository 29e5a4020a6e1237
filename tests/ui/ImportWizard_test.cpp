// The 1-to-1 import wizard against the test MariaDB, driven through its pages as a user does:
// the sample workbook into a table by Append and by Upsert, into an SQL script that the
// `mariadb` client runs, the saved session reopened in the wizard and run by the command line.
#include "core/AppSettings.h"
#include "core/DebugHelper.h"
#include "core/ExceptionStat.h"
#include "core/FileLogAppender.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "database/MysqlDBLogonOption.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "session/BatchFileCreator.h"
#include "session/ConvertSession.h"
#include "tests/ui/WizardSupport.h"
#include "ui/CreateTableDlg.h"
#include "ui/FieldsMapper.h"
#include "ui/FileNameEdit.h"
#include "ui/MainForm.h"
#include "ui/OpenExcelDlg.h"
#include "ui/OutputDlg.h"
#include "ui/QueryRowModel.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SetTableDlg.h"
#include "ui/SummaryDlg.h"
#include "ui/TextViewerForm.h"
#include "ui/ViewDataForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <regex>
#include <sys/wait.h>

namespace {

using ui_test::OnModal;
using ui_test::WaitFor;

class ImportWizard : public ui_test::WizardDbTest {
protected:
  TOpenExcelDlg* Source() { return Page<TOpenExcelDlg>(0); }
  TSetTableDlg* Target() { return Page<TSetTableDlg>(1); }
  TPreviewSummaryDlg* Summary() { return Page<TPreviewSummaryDlg>(2); }
  TOutputDlg* Output() { return Page<TOutputDlg>(3); }

  // The Open Source page: the sample picked with the file dialog.
  void PickSample() {
    Prompter.Paths.push_back({true, SamplePath()});
    QTest::mouseClick(Source()->edtDataFile->Button, Qt::LeftButton);
    EXPECT_EQ(Prompter.Messages, std::vector<std::string>());
  }
  // Through the pages to the run page, which asks "Start Converting?" and gets Answer.
  void RunToTheEnd(TPromptButton answer = TPromptButton::Ok) {
    Prompter.Answers.push_back(answer);
    QTest::mouseClick(Summary()->btnNext, Qt::LeftButton);
    ASSERT_EQ(VisiblePage(), Output());
    ASSERT_TRUE(WaitFor([&] { return Prompter.Answers.empty() && !Output()->Running; }));
  }
  std::string Memo() { return Output()->memOutput->toPlainText().toStdString(); }
  // The program's own Create Table dialog behind the Set Target page, for one test.
  struct TRealCreateTableDialog {
    TRealCreateTableDialog() { TCreateTableDlg::Register(); }
    ~TRealCreateTableDialog() {
      TCreateTableForm::SetMaker(nullptr);
      TSetTableDlg::CreateTableHook() = nullptr;
    }
  };
  // "Create New Table" on the Set Target page, the dialog's proposal kept and created with OK and
  // Execute: what the dialog proposed.
  struct TProposal {
    std::string schema, table;
    QStringList names, types;
  };
  TProposal CreateTheProposedTable() {
    TProposal p;
    OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
      p.schema = d->cbbSchema->currentText().toStdString();
      p.table = d->edtTableName->text().toStdString();
      for (int r = 0; r < d->grdColumns->rowCount(); ++r) {
        p.names << d->grdColumns->item(r, 0)->text();
        p.types << d->grdColumns->item(r, 1)->text();
      }
      OnModal<TTableCreateExecuteForm>(
          [](TTableCreateExecuteForm* e) { QTest::mouseClick(e->BitBtn1, Qt::LeftButton); });
      QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(Target()->btnNewTable, Qt::LeftButton);
    return p;
  }
};

TEST_F(ImportWizard, AppendsTheSampleIntoAnEmptyTableSavesTheSessionAndTheCommandLineRunsIt) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  StartWizard();
  ASSERT_EQ(VisiblePage(), Source());
  PickSample();
  // The workbook's sheets after "All", the first selected, the header guessed, 20 data rows.
  QStringList sheets;
  for (int i = 0; i < Source()->cbbSheet->count(); ++i)
    sheets << Source()->cbbSheet->itemText(i);
  EXPECT_EQ(sheets, QStringList({"All", "Orders"}));
  EXPECT_EQ(Source()->cbbSheet->currentText(), "Orders");
  EXPECT_TRUE(Source()->chkHeader->isChecked());
  EXPECT_EQ(Source()->lblRows->text(), "20 Rows");
  ASSERT_EQ(Source()->grdSheet->columnCount(), 6);
  EXPECT_EQ(Source()->grdSheet->rowCount(), 10);
  EXPECT_EQ(Source()->grdSheet->horizontalHeaderItem(1)->text(), "Customer");
  EXPECT_EQ(Source()->grdSheet->item(0, 1)->text(), "Grace Hopper");
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);

  // The table of the sheet's name is chosen and every column maps to its field.
  ASSERT_EQ(VisiblePage(), Target());
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "orders");
  EXPECT_EQ(Target()->cbbLoadType->currentText(), "Append");
  EXPECT_FALSE(Target()->cbbUpdateKey->isVisible());
  ASSERT_EQ(Target()->grdFieldMap->rowCount(), 6);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(Target()->grdFieldMap->Cell(r, TSetTableDlg::colInclude), "1");
    EXPECT_EQ(Target()->grdFieldMap->Cell(r, TSetTableDlg::colField),
              Target()->grdFieldMap->Cell(r, TSetTableDlg::colSource));
  }
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);

  ASSERT_EQ(VisiblePage(), Summary());
  const std::string description = Summary()->memSummary->toPlainText().toStdString();
  EXPECT_EQ(description.rfind("From : " + SamplePath() + " sheet: Orders", 0), 0u) << description;
  EXPECT_NE(description.find("To : DB: "), std::string::npos) << description;
  EXPECT_EQ(Summary()->grdPreview->horizontalHeaderItem(2)->text(), "OrderDate");
  EXPECT_EQ(Summary()->grdPreview->rowCount(), 10);
  const std::string log = (root_ / "append.log").string();
  Summary()->edtLogFile->Edit->setText(QString::fromStdString(log));
  RunToTheEnd();
  EXPECT_NE(Memo().find("Total Convert Records: 20"), std::string::npos) << Memo();
  EXPECT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders());
  EXPECT_TRUE(Output()->btnView->isEnabled());
  EXPECT_FALSE(Output()->btnStop->isEnabled());

  // Saved from the run page; an unchanged session is not offered for saving again on Close.
  const std::string saved = (root_ / "orders.xlf").string();
  Prompter.Paths.push_back({true, saved});
  QTest::mouseClick(Output()->btnSaveConfig, Qt::LeftButton);
  ASSERT_TRUE(platform::rtl::FileExists(saved));
  EXPECT_EQ(GetLastSessionFolder(), root_.string() + "/") << "where Open Session starts next";
  QTest::mouseClick(Output()->btnClose, Qt::LeftButton);
  EXPECT_TRUE(Wizard->Finished());
  EXPECT_EQ(VisiblePage(), nullptr);
  Wizard.reset();

  // The command line runs the saved file to the same table.
  Exec("delete from orders");
  const int status = RunCommandLine(saved, (root_ / "cli.log").string(), (root_ / "cli").string());
  EXPECT_EQ(status, 0) << platform::rtl::ReadFileText((root_ / "cli.log").string());
  EXPECT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders());

  // Reopened through "Open Session": every page shows the session's values.
  auto options = TConvertTypeOptions::CreateFromConvertType("ExcelToTable");
  options->LoadSourceStoreType(saved);
  Wizard = TConvertWizardFactory::NewWizard(std::move(options));
  Wizard->StartFromSessionFile(saved);
  ASSERT_EQ(VisiblePage(), Source());
  EXPECT_EQ(Source()->edtDataFile->FileName(), SamplePath());
  EXPECT_EQ(Source()->cbbSheet->currentText(), "Orders");
  EXPECT_TRUE(Source()->chkHeader->isChecked());
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "orders");
  EXPECT_EQ(Target()->cbbLoadType->currentText(), "Append");
  EXPECT_TRUE(Target()->rbDatabaseTable->isChecked());
  EXPECT_EQ(Target()->grdFieldMap->Cell(5, TSetTableDlg::colField), "Paid");
  EXPECT_EQ(Target()->grdFieldMap->Cell(5, TSetTableDlg::colInclude), "1");
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  EXPECT_EQ(Summary()->edtLogFile->FileName(), log);
  EXPECT_EQ(Summary()->cbbConvertRows->currentText(), "All");
  // Cancel on "Start Converting?" runs nothing.
  Exec("delete from orders");
  RunToTheEnd(TPromptButton::Cancel);
  EXPECT_EQ(Memo(), "");
  EXPECT_EQ(ClientRows("select count(*) from orders"), "0\n");
  EXPECT_TRUE(Output()->btnBack->isEnabled());
  // Back, then Next asks again.
  QTest::mouseClick(Output()->btnBack, Qt::LeftButton);
  RunToTheEnd(TPromptButton::Ok);
  EXPECT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders());
}

// Saved with OK of the program's own save dialog, the session carries the logon it ran with:
// the command line, given nothing but the session file, logs on and fills the same table. The
// password is in the file only when the logon saves it, and never in clear.
TEST_F(ImportWizard, ASessionSavedWithOkRunsFromTheCommandLineWithItsLogon) {
  NEED_MYSQL_UI();
  TSessionSaveDlg::Register();
  TLogonBatchFileCreator creator(
      []() -> TLogonOption* { return nullptr; },
      [this]() -> TLogonOption* { return Side->Factory->GetLogon()->GetLogonOption(); });
  Manager->BatchFileCreator = &creator;
  struct Restore {
    TSessionManager* M;
    ~Restore() {
      M->BatchFileCreator = nullptr;
      SetSessionSaveDialogMaker(nullptr);
    }
  } restore{Manager.get()};
  auto* logon = dynamic_cast<TMysqlDBLogonOption*>(Side->Factory->GetLogon()->GetLogonOption());
  ASSERT_NE(logon, nullptr);
  // What the user typed into the logon dialog (the test's dialog connects without it).
  const test_env::MysqlServer typed = test_env::ReadMysqlServer();
  logon->Server = typed.Host.empty() ? "localhost" : typed.Host;
  logon->Port = std::to_string(typed.Port);
  logon->Username = typed.User;
  logon->Password = typed.Password;
  logon->Database = Schema;
  CreateOrders(false);
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  RunToTheEnd();
  ASSERT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders());
  const test_env::MysqlServer server = test_env::ReadMysqlServer();
  struct Case {
    bool SavePassword;
    int Status; // of the command-line run
  } cases[] = {{true, 0}, {false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SavePassword ? "password saved" : "password not saved");
    logon->SavePassword = c.SavePassword;
    const std::string saved = (root_ / (c.SavePassword ? "with.xlf" : "without.xlf")).string();
    QString label;
    OnModal<TSessionSaveDlg>([&](TSessionSaveDlg* d) {
      label = d->LblSessionDesc->text();
      d->edtSessionFile->Edit->setText(QString::fromStdString(saved));
      d->BtnSave->click();
    });
    QTest::mouseClick(Output()->btnSaveConfig, Qt::LeftButton);
    ASSERT_TRUE(platform::rtl::FileExists(saved));
    EXPECT_TRUE(label.startsWith("Save Session (")) << label.toStdString();
    EXPECT_EQ(label.count("Save Session"), 1) << label.toStdString();
    EXPECT_FALSE(platform::rtl::FileExists(saved + ".bak")) << "a new file has nothing to back up";
    const std::string text = platform::rtl::ReadFileText(saved);
    EXPECT_NE(text.find("[TargetDB]"), std::string::npos) << text;
    EXPECT_EQ(text.find(server.Password), std::string::npos) << "no password in clear";
    platform::rtl::IniFile ini(saved);
    EXPECT_EQ(ini.ReadString("TargetDB", "Password").empty(), !c.SavePassword);

    Exec("delete from orders");
    const std::string log = (root_ / (saved + ".log")).string();
    int status = -1;
    using ui_test::ShellQuote;
    ui_test::RunCommand("env XDG_CONFIG_HOME=" + ShellQuote((root_ / "cli").string()) + " " +
                            ShellQuote(TABULON_EXE) + " session=" + ShellQuote(saved) +
                            " logfile=" + ShellQuote(log) + " >/dev/null 2>&1",
                        &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.Status) << platform::rtl::ReadFileText(log);
    EXPECT_EQ(ClientRows("select * from orders order by OrderId"), c.Status == 0 ? ExpectedOrders() : "")
        << platform::rtl::ReadFileText(log);
  }
}

// Tables whose names differ in case only: the page chooses the one named exactly as the sheet,
// wherever the other stands in the list.
TEST_F(ImportWizard, TheTargetTableNamedExactlyAsTheSheetWinsOverOneThatDiffersInCase) {
  NEED_MYSQL_UI();
  struct Case {
    std::vector<std::string> Tables;
    const char* Chosen;
  } cases[] = {
      {{"ORDERS", "Orders"}, "Orders"},
      {{"Orders", "orders"}, "Orders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Chosen);
    for (const char* t : {"ORDERS", "Orders", "orders"})
      Exec(std::string("drop table if exists `") + t + "`");
    for (const std::string& t : c.Tables)
      Exec("create table `" + t + "` (OrderId INT PRIMARY KEY, Customer VARCHAR(50))");
    StartWizard();
    PickSample();
    QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
    ASSERT_EQ(VisiblePage(), Target());
    EXPECT_EQ(Target()->cbbDestTable->currentText().toStdString(), c.Chosen);
    Target()->close();
    Wizard.reset();
  }
}

// The Set Target page's date checks reach the program's log (Help > Show Log) naming the column
// they are about; the page shows the format it chose in the map.
TEST_F(ImportWizard, DateChecksOfTheTargetPageNameTheirColumn) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  const std::string csv = (root_ / "orders.csv").string();
  platform::rtl::WriteFileAtomic(csv, "OrderId;OrderDate\n1;01/02/2023\n2;03/04/2023\n3;05/06/2023\n");
  StartWizard();
  Prompter.Paths.push_back({true, csv});
  QTest::mouseClick(Source()->edtDataFile->Button, Qt::LeftButton);
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "orders");
  EXPECT_EQ(Target()->grdFieldMap->Cell(1, TSetTableDlg::colDateFormat), "%m/%d/%Y");
  const std::string log = TDebugHelper::GetLogText();
  EXPECT_NE(log.find("Date format of column \"OrderDate\": every sample fits"), std::string::npos) << log;
  EXPECT_EQ(log.find("column \"?\""), std::string::npos) << log;
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  RunToTheEnd();
  EXPECT_EQ(ClientRows("select OrderId, OrderDate from orders order by OrderId"),
            "1\t2023-01-02\n2\t2023-03-04\n3\t2023-05-06\n");
}

TEST_F(ImportWizard, UpsertsIntoATableWithAnOutdatedRow) {
  NEED_MYSQL_UI();
  CreateOrders(true);
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  Choose(Target()->cbbLoadType, "Upsert");
  EXPECT_TRUE(Target()->cbbUpdateKey->isVisible());
  // The key column comes first in the update key list.
  EXPECT_EQ(Target()->cbbUpdateKey->itemText(0), "OrderId");
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{"select update key"});
  EXPECT_EQ(VisiblePage(), Target());
  Choose(Target()->cbbUpdateKey, "OrderId");
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  RunToTheEnd();
  EXPECT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders()) << Memo();
  // View shows the table's rows.
  QString caption, count, firstCustomer;
  OnModal<TViewDataForm>([&](TViewDataForm* v) {
    caption = v->windowTitle();
    count = v->txtCount->text();
    firstCustomer = v->qrySql->index(0, 1).data().toString();
    v->btnClose->click();
  });
  QTest::mouseClick(Output()->btnView, Qt::LeftButton);
  EXPECT_EQ(caption, "Table orders");
  EXPECT_EQ(count, "20 Records");
  EXPECT_EQ(firstCustomer, "Grace Hopper");
}

TEST_F(ImportWizard, WritesAnSqlScriptThatTheClientRunsAndViewShowsIt) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  Target()->rbSqlFile->click();
  EXPECT_TRUE(Target()->edtSqlFile->isEnabled());
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{"enter SQL file name"});
  const std::string script = (root_ / "orders.sql").string();
  Prompter.Paths.push_back({true, script});
  QTest::mouseClick(Target()->edtSqlFile->Button, Qt::LeftButton);
  Choose(Target()->cbbEncoding, "UTF-8");
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  // The log file may not be the script the run writes, nor the workbook it reads.
  Summary()->edtLogFile->Edit->setText(QString::fromStdString(script));
  QTest::mouseClick(Summary()->btnNext, Qt::LeftButton);
  Summary()->edtLogFile->Edit->setText(QString::fromStdString(SamplePath()));
  QTest::mouseClick(Summary()->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages,
            (std::vector<std::string>{"enter SQL file name", "Log file can not same as dest data file.",
                                      "Log file can not same as source data file."}));
  ASSERT_EQ(VisiblePage(), Summary());
  Summary()->edtLogFile->Edit->setText(QString::fromStdString((root_ / "script.log").string()));
  RunToTheEnd();
  EXPECT_EQ(ClientRows("select count(*) from orders"), "0\n") << "a script target leaves the table alone";
  ASSERT_EQ(ClientScript(script), 0) << platform::rtl::ReadFileText(script);
  EXPECT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders());

  // View shows the script from its first line.
  std::string shown, caption;
  OnModal<TTextViewerForm>([&](TTextViewerForm* v) {
    shown = v->memLog->toPlainText().toStdString();
    caption = v->windowTitle().toStdString();
    v->reject();
  });
  QTest::mouseClick(Output()->btnView, Qt::LeftButton);
  EXPECT_EQ(caption, script);
  EXPECT_EQ(shown.rfind("set names utf8mb4;", 0), 0u) << shown;
  EXPECT_NE(shown.find("insert into `" + Schema + "`.`orders`"), std::string::npos) << shown;
}

TEST_F(ImportWizard, PagesRefuseWhatCannotRunWithTheirOwnMessages) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  Exec("create table other (a int)");
  StartWizard();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  const std::string missing = (root_ / "missing.xlsx").string();
  // Typed: the page says so when the typing ends (focus leaves the box) and on Next.
  Source()->edtDataFile->Edit->setFocus();
  QTest::keyClicks(Source()->edtDataFile->Edit, QString::fromStdString(missing));
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  const std::string notExists = "Excel File: \"" + missing + "\" not exists.";
  ASSERT_GE(Prompter.Messages.size(), 2u);
  EXPECT_EQ(Prompter.Messages[0], "Please select data file.");
  for (size_t i = 1; i < Prompter.Messages.size(); ++i)
    EXPECT_EQ(Prompter.Messages[i], notExists);
  EXPECT_EQ(VisiblePage(), Source());
  Prompter.Messages.clear();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  TMapGrid* grid = Target()->grdFieldMap;
  // Rows 2 and 5 both into Customer: the later row is named first.
  grid->item(4, TSetTableDlg::colField)->setText("Customer");
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  EXPECT_EQ(grid->currentRow(), 4);
  grid->item(4, TSetTableDlg::colField)->setText("");
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  QTest::mouseClick(Target()->btnSelectNone, Qt::LeftButton);
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  Choose(Target()->cbbDestTable, "other");
  EXPECT_EQ(grid->Cell(0, TSetTableDlg::colInclude), "0") << "no column of the sheet is called a";
  EXPECT_EQ(Prompter.Messages,
            (std::vector<std::string>{"column #5 should not same as column #2 please change it.",
                                      "please config column #5", "please select columns."}));
  EXPECT_EQ(VisiblePage(), Target());
  // Back keeps the source page as it was left; a forward arrival maps the grid again.
  QTest::mouseClick(Target()->btnBack, Qt::LeftButton);
  EXPECT_EQ(Source()->cbbSheet->currentText(), "Orders");
  EXPECT_EQ(Source()->lblRows->text(), "20 Rows");
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "orders");
  EXPECT_EQ(grid->Cell(0, TSetTableDlg::colInclude), "1");
  // Closing a page closes the whole wizard.
  Target()->close();
  EXPECT_TRUE(Wizard->Finished());
  EXPECT_EQ(VisiblePage(), nullptr);
}

TEST_F(ImportWizard, WhileARunGoesOnTheRunPageCannotBeLeftButStopWorks) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  RunToTheEnd(TPromptButton::Cancel);
  // As the page is while the executor runs (it lets the event loop work between rows).
  Output()->Running = true;
  Output()->DisableButtonsWhileRunning();
  EXPECT_FALSE(Output()->btnBack->isEnabled());
  EXPECT_FALSE(Output()->btnClose->isEnabled());
  EXPECT_FALSE(Output()->btnSaveConfig->isEnabled());
  EXPECT_FALSE(Output()->btnView->isEnabled());
  QTest::keyClick(Output(), Qt::Key_Escape);
  EXPECT_FALSE(Output()->close());
  Output()->DoBack();
  EXPECT_EQ(VisiblePage(), Output());
  EXPECT_FALSE(Wizard->Finished());
  QTest::mouseClick(Output()->btnStop, Qt::LeftButton);
  EXPECT_TRUE(Output()->btnClose->isEnabled());
  Output()->Running = false;
  // Escape is Close: it asks about the changed session first.
  Prompter.Answers.push_back(TPromptButton::No);
  QTest::keyClick(Output(), Qt::Key_Escape);
  ASSERT_FALSE(Prompter.Asked.empty());
  EXPECT_EQ(Prompter.Asked.back().Text.rfind("Save changed session now?", 0), 0u)
      << Prompter.Asked.back().Text;
  EXPECT_TRUE(Wizard->Finished());
}

// A run whose every row fails (Append onto keys that are there, no error limit) is a run of
// failed rows, not a fault of the program: no error report opens; the page says what failed,
// and its progress moved with the rows read to the end. Back and Next show nothing of that run
// behind "Start Converting?".
TEST_F(ImportWizard, ARunOfFailingRowsOpensNoReportAndItsProgressEndsAtTheEnd) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  RunToTheEnd();
  ASSERT_EQ(ClientRows("select count(*) from orders"), "20\n");
  ASSERT_EQ(Output()->lblPercent->text(), "100 %");

  TReportCatcher catcher; // as the window run sets it up
  const std::vector<std::string>& reports = catcher.Reports;
  // Back and Next: the page asks again with nothing of the last run on it.
  QTest::mouseClick(Output()->btnBack, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  RunToTheEnd(TPromptButton::Cancel);
  EXPECT_EQ(Memo(), "");
  EXPECT_EQ(Output()->pbConvert->value(), 0);
  EXPECT_EQ(Output()->lblPercent->text(), "");
  EXPECT_EQ(Output()->lblMessage->text(), "");
  EXPECT_EQ(Output()->lblNotify->text(), "");

  // The same rows again: every one meets its key.
  QTest::mouseClick(Output()->btnBack, Qt::LeftButton);
  RunToTheEnd();
  EXPECT_EQ(reports, std::vector<std::string>()) << Memo();
  EXPECT_NE(Memo().find("Duplicate entry '1001'"), std::string::npos) << Memo();
  EXPECT_NE(
      Output()->lblNotify->text().indexOf("Rows read: 20, stored: 0, failed rows: 20, matched no key: 0"), -1)
      << Output()->lblNotify->text().toStdString();
  EXPECT_EQ(Output()->lblPercent->text(), "100 %");
  EXPECT_EQ(Output()->pbConvert->value(), Output()->pbConvert->maximum());
  const std::string counts = Output()->lblMessage->text().toStdString();
  EXPECT_EQ(counts.rfind("0 records,    Elapsed: ", 0), 0u) << counts;
  EXPECT_NE(counts.find("20 rows can not convert."), std::string::npos) << counts;
  EXPECT_EQ(ClientRows("select count(*) from orders"), "20\n");

  // An item that fails (its table went away) is said on the page, and no report opens either.
  Exec("drop table orders");
  QTest::mouseClick(Output()->btnBack, Qt::LeftButton);
  RunToTheEnd();
  EXPECT_EQ(reports, std::vector<std::string>()) << Memo();
  EXPECT_NE(Memo().find("orders' doesn't exist"), std::string::npos) << Memo();
  EXPECT_NE(Memo().find("Convert Failed"), std::string::npos) << Memo();
}

// A Replace whose every row fails says on the page's last line, beside the counts, as the log
// does, what became of the table: when each customer is too long for its column the rows fail at
// the server, after the table was emptied; when each is no integer they fail before any row is
// ready to go, and the table keeps its rows.
TEST_F(ImportWizard, AReplaceWhoseRowsAllFailSaysOnThePageWhatBecameOfTheTable) {
  NEED_MYSQL_UI();
  struct Case {
    const char* customer; // the column's type
    const char* values;   // the table's rows before the run
    const char* count;    // its rows after it
    std::string says;
  } cases[] = {
      {"VARCHAR(2)", "(9001, 'ab', '2020-01-01', 1, 1.00, 0), (9002, 'cd', '2020-01-02', 2, 2.00, 1)", "0\n",
       "The Replace emptied the table `" + Schema + "`.`orders`: it holds 0 rows now"},
      {"INT", "(9001, 1, '2020-01-01', 1, 1.00, 0), (9002, 2, '2020-01-02', 2, 2.00, 1)", "2\n",
       "The Replace did not empty the table `" + Schema +
           "`.`orders`: none of the rows read could be stored, and the table is left as it was"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.customer);
    Exec("drop table if exists orders");
    Exec(std::string("create table orders (OrderId INT PRIMARY KEY, Customer ") + c.customer +
         ", OrderDate DATE, Quantity INT, UnitPrice DECIMAL(10,2), Paid BOOLEAN) DEFAULT CHARSET=utf8mb4");
    Exec(std::string("insert into orders values ") + c.values);
    StartWizard();
    PickSample();
    QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
    ASSERT_EQ(VisiblePage(), Target());
    Choose(Target()->cbbLoadType, "Replace");
    QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
    ASSERT_EQ(VisiblePage(), Summary());
    RunToTheEnd();
    EXPECT_EQ(ClientRows("select count(*) from orders"), c.count);
    const std::string notice = Output()->lblNotify->text().toStdString();
    EXPECT_NE(notice.find("Rows read: 20, stored: 0, failed rows: 20, matched no key: 0"), std::string::npos)
        << notice;
    EXPECT_NE(notice.find(c.says), std::string::npos) << notice;
    Wizard.reset();
  }
}

// The keyboard alone: the wizard opens on the file's name, which can be typed; Return goes on.
TEST_F(ImportWizard, TheWizardOpensOnTheFileNameAndTheKeyboardGoesOn) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  StartWizard();
  ASSERT_EQ(VisiblePage(), Source());
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Source()->edtDataFile->Edit; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
  QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(SamplePath()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(Source()->cbbSheet->currentText(), "Orders");
  EXPECT_EQ(Source()->lblRows->text(), "20 Rows");
  EXPECT_TRUE(Source()->btnNext->isDefault());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(VisiblePage(), Target());
}

// The run goes on a worker thread: while its statement waits for a table that another
// connection holds locked, the page keeps handling events, and Stop ends the waiting statement
// at once (the lock still held), stores no row and says "Stopped".
TEST_F(ImportWizard, StopEndsARunWhoseStatementWaitsOnALockedTable) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());

  // Before "Start Converting?" is answered the bar stands still (not Qt's busy indicator).
  EXPECT_GT(Output()->pbConvert->maximum(), Output()->pbConvert->minimum());
  EXPECT_EQ(Output()->pbConvert->value(), 0);

  TUniConnection locker;
  ui_test::ConnectTestServer(locker);
  locker.ExecSQL("lock tables `" + Schema + "`.orders write");
  // The statement the Stop ends is the user's doing, not a fault of the program: no exception
  // report opens for it.
  TReportCatcher catcher; // as the window run sets it up
  const std::vector<std::string>& reports = catcher.Reports;
  // The run's statement waits on the lock while this thread goes on handling events: a timer
  // of this thread finds it waiting, tries to leave the page, and presses Stop. Should the run
  // never wait, the lock goes after 20 s so that nothing hangs.
  const auto waiting = [&] {
    return ClientRows("select count(*) from information_schema.processlist where db = '" + Schema +
                      "' and state like 'Waiting for table%'") != "0\n";
  };
  bool sawWaiting = false, stopUsable = false, backUsable = true, closed = true;
  int ticks = 0;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks > 400) {
      timer.stop();
      locker.ExecSQL("unlock tables");
      return;
    }
    if (!Output()->Running || !waiting()) return;
    timer.stop();
    sawWaiting = true;
    stopUsable = Output()->btnStop->isEnabled();
    backUsable = Output()->btnBack->isEnabled();
    QTest::keyClick(Output(), Qt::Key_Escape);
    closed = Output()->close();
    QTest::mouseClick(Output()->btnStop, Qt::LeftButton);
  });
  timer.start();
  Prompter.Answers.push_back(TPromptButton::Ok);
  QTest::mouseClick(Summary()->btnNext, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !timer.isActive() && !Output()->Running; }, 40000)) << Memo();
  ASSERT_TRUE(sawWaiting) << Memo();
  EXPECT_EQ(VisiblePage(), Output());
  EXPECT_TRUE(stopUsable);
  EXPECT_FALSE(backUsable);
  EXPECT_FALSE(closed) << "a running page is not closed";
  EXPECT_FALSE(waiting()) << "the waiting statement was ended";
  // Ended while the other connection still held its lock; released, no row was stored.
  locker.ExecSQL("unlock tables");
  locker.Disconnect();
  EXPECT_EQ(ClientRows("select count(*) from orders"), "0\n");
  EXPECT_NE(Memo().find("Stopped"), std::string::npos) << Memo();
  EXPECT_EQ(reports, std::vector<std::string>()) << Memo();
  EXPECT_TRUE(Output()->btnClose->isEnabled());
  EXPECT_FALSE(Output()->btnStop->isEnabled());
  Prompter.Answers.push_back(TPromptButton::No); // "Save changed session now?"
  QTest::mouseClick(Output()->btnClose, Qt::LeftButton);
  EXPECT_TRUE(Wizard->Finished());
}

// A Stop while the table is locked by another session is the user's stop, not a failure: the
// page says "Stopped" with the counts and nothing else, the status line says it was stopped, no
// exception report opens, and exception.log gets no error line (the window run's appender).
TEST_F(ImportWizard, AStopWhileTheTableIsLockedSaysStoppedWithTheCountsAndNothingElse) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());

  const std::string exceptionLog = GetExceptionLogFileName();
  std::remove(exceptionLog.c_str());
  TFileLogAppender errors(exceptionLog);
  errors.SetErrorLevel();
  TLog::GetGlobalLogger()->AddAppender(&errors);
  TReportCatcher catcher;
  const std::vector<std::string>& reports = catcher.Reports;
  struct TUndo {
    TFileLogAppender& Errors;
    ~TUndo() { TLog::GetGlobalLogger()->RemoveAppender(&Errors); }
  } undo{errors};

  TUniConnection locker;
  ui_test::ConnectTestServer(locker);
  locker.ExecSQL("lock tables `" + Schema + "`.orders write");
  const auto waiting = [&] {
    return ClientRows("select count(*) from information_schema.processlist where db = '" + Schema +
                      "' and state like 'Waiting for table%'") != "0\n";
  };
  Prompter.Answers.push_back(TPromptButton::Ok);
  QTest::mouseClick(Summary()->btnNext, Qt::LeftButton);
  // "Start Converting?" answered, the run's statement waits on the lock.
  ASSERT_TRUE(WaitFor([&] { return Prompter.Answers.empty() && (!Output()->Running || waiting()); }, 20000))
      << Memo();
  ASSERT_TRUE(Output()->Running) << Memo();
  QTest::mouseClick(Output()->btnStop, Qt::LeftButton);
  const bool ended = WaitFor([&] { return !Output()->Running; }, 20000);
  const bool stillWaiting = waiting();
  locker.ExecSQL("unlock tables");
  locker.Disconnect();
  ASSERT_TRUE(ended) << "the stop did not end the statement that waited" << Memo();
  EXPECT_FALSE(stillWaiting);

  // The output: the item's count, "Stopped", the total; the status line: the item's accounting.
  const std::string memo = Memo();
  EXPECT_NE(memo.find("\n0 records,    Elapsed: "), std::string::npos) << memo;
  EXPECT_NE(memo.find("\nStopped\n"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Total Convert Records: 0"), std::string::npos) << memo;
  const std::string status = Output()->lblNotify->text().toStdString();
  EXPECT_EQ(status.rfind("Stopped.    Rows read: 0, stored: 0, failed rows: 0", 0), 0u) << status;
  for (const std::string& shown : {memo, status, Output()->lblMessage->text().toStdString()})
    for (const char* never : {"Convert Failed", "Exception", "interrupted", "Error"})
      EXPECT_EQ(shown.find(never), std::string::npos) << never << "\n" << shown;
  EXPECT_EQ(reports, std::vector<std::string>()) << memo;
  const std::string logged =
      platform::rtl::FileExists(exceptionLog) ? platform::rtl::ReadFileText(exceptionLog) : std::string();
  EXPECT_EQ(logged, "") << "exception.log";
  EXPECT_EQ(ClientRows("select count(*) from orders"), "0\n");
  EXPECT_TRUE(Output()->btnClose->isEnabled());
  EXPECT_FALSE(Output()->btnStop->isEnabled());
}

// A run stopped while its table is held locked by another session names its own source and
// target, on the page and in the run's log: in a fresh wizard, and in one whose run before went
// into another table (Back, another table with Replace, Start, Stop).
TEST_F(ImportWizard, AStoppedRunNamesItsOwnSourceAndTarget) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  Exec("create table t_lock like orders");
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(Target()->cbbDestTable->currentText(), "orders");
  // A column left out: the rows are read through a choice of the sheet's columns, made anew for
  // each run.
  const auto leaveOutPaid = [&] {
    ASSERT_EQ(Target()->grdFieldMap->Cell(5, TSetTableDlg::colSource), "Paid");
    Target()->grdFieldMap->item(5, TSetTableDlg::colInclude)->setCheckState(Qt::Unchecked);
  };
  leaveOutPaid();
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  const std::string log = (root_ / "runs.log").string();
  Summary()->edtLogFile->Edit->setText(QString::fromStdString(log));

  // Starts the run with Table locked by another connection, stops it while its statement waits;
  // the counts line of the page and what the run added to the log.
  struct TStopped {
    std::string Line, Logged;
  };
  const auto stopWhileLocked = [&](const std::string& table) {
    TStopped stopped;
    const size_t logged = platform::rtl::FileExists(log) ? platform::rtl::ReadFileText(log).size() : 0;
    TUniConnection locker;
    ui_test::ConnectTestServer(locker);
    locker.ExecSQL("lock tables `" + Schema + "`." + table + " write");
    const auto waiting = [&] {
      return ClientRows("select count(*) from information_schema.processlist where db = '" + Schema +
                        "' and state like 'Waiting for table%'") != "0\n";
    };
    Prompter.Answers.push_back(TPromptButton::Ok);
    QTest::mouseClick(Summary()->btnNext, Qt::LeftButton);
    const bool waited =
        WaitFor([&] { return Prompter.Answers.empty() && (!Output()->Running || waiting()); }, 20000);
    QTest::mouseClick(Output()->btnStop, Qt::LeftButton);
    const bool ended = WaitFor([&] { return !Output()->Running; }, 20000);
    locker.ExecSQL("unlock tables");
    locker.Disconnect();
    EXPECT_TRUE(waited && ended) << Memo();
    for (const std::string& line : SplitText(Memo(), "\n"))
      if (line.rfind("0 records,", 0) == 0) stopped.Line = line;
    stopped.Logged = platform::rtl::ReadFileText(log).substr(logged);
    return stopped;
  };

  TStopped first = stopWhileLocked("orders");
  EXPECT_NE(first.Line.find(SamplePath()), std::string::npos) << Memo();
  EXPECT_NE(first.Line.find("orders"), std::string::npos) << Memo();
  EXPECT_NE(first.Logged.find(first.Line), std::string::npos) << first.Logged;
  EXPECT_NE(Memo().find("Stopped"), std::string::npos) << Memo();

  // A run into orders to its end, then Back to another table, which is locked when it runs.
  QTest::mouseClick(Output()->btnBack, Qt::LeftButton);
  RunToTheEnd();
  ASSERT_EQ(ClientRows("select count(*) from orders"), "20\n") << Memo();
  QTest::mouseClick(Output()->btnBack, Qt::LeftButton);
  QTest::mouseClick(Summary()->btnBack, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  Choose(Target()->cbbDestTable, "t_lock");
  Choose(Target()->cbbLoadType, "Replace");
  leaveOutPaid();
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  TStopped second = stopWhileLocked("t_lock");
  EXPECT_NE(second.Line.find("From " + SamplePath()), std::string::npos) << Memo();
  EXPECT_NE(second.Line.find("To DB: "), std::string::npos) << Memo();
  EXPECT_NE(second.Line.find("t_lock"), std::string::npos) << Memo();
  EXPECT_EQ(second.Line.find("orders"), std::string::npos) << Memo();
  EXPECT_NE(second.Logged.find(second.Line), std::string::npos) << second.Logged;
  EXPECT_EQ(second.Logged.find("orders"), std::string::npos) << second.Logged;
  EXPECT_EQ(ClientRows("select count(*) from t_lock"), "0\n");
}

// "Create New Table" with the keyboard alone: the dialog opens on the table's name (its proposal
// selected, so typing replaces it); Return is OK; "Execute SQL" opens on its default button,
// Escape cancels it, and Ctrl+Return executes from the SQL text too.
TEST_F(ImportWizard, CreateNewTableWorksWithTheKeyboardAlone) {
  NEED_MYSQL_UI();
  TRealCreateTableDialog createTable;
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  // Names, not widgets: the dialogs are gone when they are checked.
  std::string firstFocus;
  QString selected;
  struct TExecuteForm {
    std::string Focus;
    bool ExecuteIsDefault = false;
  } first, second;
  const auto name = [](QWidget* w) { return w ? w->objectName().toStdString() : std::string(); };
  OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
    firstFocus = name(d->focusWidget());
    selected = d->edtTableName->selectedText();
    QTest::keyClicks(d->edtTableName, "people");
    OnModal<TTableCreateExecuteForm>([&](TTableCreateExecuteForm* e) {
      first = {name(e->focusWidget()), e->BitBtn1->isDefault()};
      QTest::keyClick(e->focusWidget(), Qt::Key_Escape);
      // Back on the designer, which stays open: OK again, executed with Ctrl+Return this time.
      OnModal<TTableCreateExecuteForm>([&](TTableCreateExecuteForm* e2) {
        second = {name(e2->focusWidget()), e2->BitBtn1->isDefault()};
        QTest::keyClick(e2->edtSql, Qt::Key_Return, Qt::ControlModifier);
      });
      QTimer::singleShot(0, d, [d] { QTest::keyClick(d->edtTableName, Qt::Key_Return); });
    });
    QTest::keyClick(d->edtTableName, Qt::Key_Return);
  });
  QTest::mouseClick(Target()->btnNewTable, Qt::LeftButton);
  EXPECT_EQ(selected, "orders") << "the proposal, selected";
  EXPECT_EQ(firstFocus, "edtTableName");
  for (const TExecuteForm& f : {first, second}) {
    EXPECT_EQ(f.Focus, "BitBtn1");
    EXPECT_TRUE(f.ExecuteIsDefault);
  }
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{"Table people created."});
  EXPECT_EQ(ClientRows("select count(*) from information_schema.tables where table_schema = '" + Schema +
                       "' and table_name = 'people'"),
            "1\n");
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "people");
}

TEST_F(ImportWizard, CreateNewTableProposesTheSheetsColumnsAndTheRunFillsIt) {
  NEED_MYSQL_UI();
  TRealCreateTableDialog createTable;
  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  EXPECT_EQ(Target()->cbbDestTable->count(), 0) << "a fresh database without tables";
  ASSERT_TRUE(Target()->btnNewTable->isVisible());

  const auto [schema, table, names, types] = CreateTheProposedTable();
  EXPECT_EQ(schema, Schema);
  EXPECT_EQ(table, "orders") << "named after the sheet";
  EXPECT_EQ(names, (QStringList{"orderid", "customer", "orderdate", "quantity", "unitprice", "paid"}));
  // Whole numbers, texts, dates (the sheet's are without a time of day, as openpyxl reads their
  // "yyyy-mm-dd" format), prices shown with two decimals ("#,##0.00") as exact decimals; TRUE and
  // FALSE are texts of the sheet.
  EXPECT_EQ(types,
            (QStringList{"bigint", "varchar(255)", "date", "bigint", "decimal(12,2)", "varchar(255)"}));
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{"Table orders created."});

  // The new table is chosen and every column maps to its field.
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "orders");
  ASSERT_EQ(Target()->grdFieldMap->rowCount(), 6);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(Target()->grdFieldMap->Cell(r, TSetTableDlg::colInclude), "1");
    EXPECT_EQ(Target()->grdFieldMap->Cell(r, TSetTableDlg::colField), names[r].toStdString());
  }
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  RunToTheEnd();
  EXPECT_NE(Memo().find("Total Convert Records: 20"), std::string::npos) << Memo();

  // The sheet's values: dates as dates at midnight, amounts with their decimals (the expected
  // rows come from another reader of the workbook), Booleans as the sheet shows them.
  std::string expected;
  for (const std::string& line : SplitText(ExpectedOrders(), "\n"))
    if (!line.empty()) expected += line.substr(0, line.rfind('\t')) + "\n";
  EXPECT_EQ(
      ClientRows(
          "select orderid, customer, date(orderdate), quantity, unitprice from orders order by orderid"),
      expected);
  EXPECT_EQ(ClientRows("select count(*) from orders where time(orderdate) <> '00:00:00'"), "0\n");
  EXPECT_EQ(ClientRows("select paid from orders where orderid in (1001, 1003) order by orderid"),
            "TRUE\nFALSE\n");
  EXPECT_EQ(
      ClientRows("select data_type from information_schema.columns where table_schema = database() and "
                 "table_name = 'orders' and column_name in ('orderdate', 'unitprice') order by column_name"),
      "date\ndecimal\n");
}

// A sheet of amounts under everyday number formats (tools/make-decimal-fixtures.sh): the dialog
// proposes exact decimals for the columns shown with fixed decimals (a percentage's value with two
// more), and the run fills the table with the values as the sheet shows them, as openpyxl reads
// them rounded to those decimals.
TEST_F(ImportWizard, CreateNewTableKeepsFixedDecimalsExactly) {
  NEED_MYSQL_UI();
  TRealCreateTableDialog createTable;
  StartWizard();
  Prompter.Paths.push_back({true, std::string(TABULON_TEST_DATA_DIR) + "/source/decimals.xlsx"});
  QTest::mouseClick(Source()->edtDataFile->Button, Qt::LeftButton);
  ASSERT_EQ(Source()->cbbSheet->currentText(), "Amounts");
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());

  const TProposal proposal = CreateTheProposedTable();
  EXPECT_EQ(proposal.table, "amounts") << "named after the sheet";
  EXPECT_EQ(proposal.names, (QStringList{"id", "amount", "total", "rate", "share", "price", "plain", "count",
                                         "mixed", "optional"}));
  // 0.00, #,##0.00, 0.000, 0.00% and a currency format; General, 0, mixed formats and 0.0# keep
  // their proposal.
  EXPECT_EQ(proposal.types,
            (QStringList{"bigint", "decimal(12,2)", "decimal(12,2)", "decimal(13,3)", "decimal(14,4)",
                         "decimal(12,2)", "double", "bigint", "double", "double"}));
  ASSERT_EQ(Target()->cbbDestTable->currentText(), "amounts");
  QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Summary());
  RunToTheEnd();
  EXPECT_NE(Memo().find("Total Convert Records: 4"), std::string::npos) << Memo();

  FILE* f = std::fopen((std::string(TABULON_TEST_DATA_DIR) + "/source/expected-decimals.csv").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string expected;
  for (int c; (c = std::fgetc(f)) != EOF;)
    expected += c == '|' ? '\t' : static_cast<char>(c);
  std::fclose(f);
  expected.erase(0, expected.find('\n') + 1); // the header
  EXPECT_EQ(ClientRows("select id, amount, total, rate, share, price, plain, count, mixed, optional from "
                       "amounts order by id"),
            expected);
}

// The main window's tree and schema box list what the Set Target page creates, without a Refresh.
TEST_F(ImportWizard, ATableMadeOnTheTargetPageShowsInTheMainWindowsTreeAtOnce) {
  NEED_MYSQL_UI();
  TRealCreateTableDialog createTable;
  TMainForm main;
  main.AutoStart = false;
  main.show();
  main.actLogonExecute();
  ASSERT_NE(main.tvDB->topLevelItem(0), nullptr);
  const int chosen = main.cbbSchema->findText(QString::fromStdString(Schema));
  ASSERT_GE(chosen, 0);
  main.cbbSchema->setCurrentIndex(chosen);
  emit main.cbbSchema->activated(chosen);
  auto tables = [&] { return ui_test::Children(main.tvDB->topLevelItem(0)->child(0)); };
  EXPECT_EQ(tables(), QStringList());

  StartWizard();
  PickSample();
  QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
  ASSERT_EQ(VisiblePage(), Target());
  OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
    OnModal<TTableCreateExecuteForm>(
        [](TTableCreateExecuteForm* e) { QTest::mouseClick(e->BitBtn1, Qt::LeftButton); });
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
  });
  QTest::mouseClick(Target()->btnNewTable, Qt::LeftButton);
  EXPECT_EQ(Target()->cbbDestTable->currentText(), "orders");
  EXPECT_EQ(tables(), QStringList{"orders"});
  EXPECT_EQ(main.cbbSchema->currentText().toStdString(), Schema);
}

} // namespace

// A text file large enough to be read while its rows are imported: Open Source shows the count
// that its first lines estimate, and says that it is one, as the run page does. (Its short first
// lines make the estimate too high.)
TEST_F(ImportWizard, OpenSourceSaysThatALargeTextFilesRowCountIsEstimated) {
  NEED_MYSQL_UI();
  const std::string csv = (root_ / "large.csv").string();
  const int rows = 1200000;
  {
    std::string text = "id;name\n";
    text.reserve(24u << 20);
    for (int i = 1; i <= rows; ++i)
      text += std::to_string(i) + ";row " + std::to_string(i) + "\n";
    platform::rtl::WriteFileAtomic(csv, text);
  }
  StartWizard();
  Prompter.Paths.push_back({true, csv});
  QTest::mouseClick(Source()->edtDataFile->Button, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>());
  const std::string label = Source()->lblRows->text().toStdString();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(label, m, std::regex(R"((\d+) Rows \(estimated\))"))) << label;
  EXPECT_NE(std::stol(m[1]), rows) << "the estimate of short first lines";
  ASSERT_GE(Source()->grdSheet->rowCount(), 1);
  EXPECT_EQ(Source()->grdSheet->item(0, 1)->text(), "row 1");
  // A small one is read whole: its count is a fact.
  Prompter.Paths.push_back({true, SamplePath()});
  QTest::mouseClick(Source()->edtDataFile->Button, Qt::LeftButton);
  EXPECT_EQ(Source()->lblRows->text(), "20 Rows");
}

// A name typed before its file is there is said to be missing, once for Return (which also
// presses Next); once the file is there, the name typed again (Return), the box left again
// (Tab), or Next opens it: its sheets are listed, as for a name typed the first time.
TEST_F(ImportWizard, ANameTypedBeforeItsFileWasThereOpensOnceItIs) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  enum TAgain { TypedAgain, LeftAgain, Next };
  struct TCase {
    const char* Name;
    TAgain Again;
    bool GoesOn; // to Set Target
  } cases[] = {{"typed again", TypedAgain, true}, {"left again", LeftAgain, false}, {"Next", Next, true}};
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string late = (root_ / ("late" + std::to_string(++n) + ".xlsx")).string();
    StartWizard();
    QLineEdit* box = Source()->edtDataFile->Edit;
    box->setFocus();
    QTest::keyClicks(box, QString::fromStdString(late));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Prompter.Messages, std::vector<std::string>{"Excel File: \"" + late + "\" not exists."});
    EXPECT_EQ(Source()->cbbSheet->count(), 0);
    std::filesystem::copy_file(SamplePath(), late);
    Prompter.Messages.clear();
    switch (c.Again) {
    case TypedAgain:
      box->setFocus();
      box->selectAll();
      QTest::keyClicks(box, QString::fromStdString(late));
      QTest::keyClick(box, Qt::Key_Return);
      break;
    case LeftAgain:
      box->setFocus();
      ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == box; }));
      QTest::keyClick(box, Qt::Key_Tab);
      EXPECT_NE(QApplication::focusWidget(), box);
      break;
    case Next:
      QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
      break;
    }
    EXPECT_EQ(Prompter.Messages, std::vector<std::string>());
    QStringList sheets;
    for (int i = 0; i < Source()->cbbSheet->count(); ++i)
      sheets << Source()->cbbSheet->itemText(i);
    EXPECT_EQ(sheets, QStringList({"All", "Orders"}));
    EXPECT_EQ(Source()->lblRows->text(), "20 Rows");
    if (c.GoesOn) {
      ASSERT_EQ(VisiblePage(), Target());
      EXPECT_EQ(Target()->grdFieldMap->Cell(5, TSetTableDlg::colField), "Paid");
    } else {
      EXPECT_EQ(VisiblePage(), Source());
    }
    Wizard.reset();
  }
}

namespace {

// The text of the first fenced block of this language after Marker in the README.
std::string ReadmeBlock(const std::string& marker, const std::string& language) {
  const std::string readme =
      platform::rtl::ReadFileText(std::string(TABULON_TEST_DATA_DIR) + "/../../README.md");
  size_t at = readme.find(marker);
  if (at == std::string::npos) return "";
  at = readme.find("```" + language + "\n", at);
  if (at == std::string::npos) return "";
  at += 4 + language.size();
  return readme.substr(at, readme.find("```", at) - at);
}

} // namespace

// The README's session, written by hand (no DestSchema, no Columns, no MapColumns), opened in
// the wizard: Set Target shows the logon's database and fills each column's field from DestFields
// in order, as the command line runs it; Next goes on and the run upserts the rows. Without
// DestFields as well, the map is made by the names, as for a new wizard.
TEST_F(ImportWizard, TheReadmesHandWrittenSessionOpensWholeInTheWizardAndRuns) {
  NEED_MYSQL_UI();
  const std::string marker = "### Writing a session file by hand";
  const std::string printed = ReadmeBlock(marker, "ini");
  const std::string sql = ReadmeBlock(marker, "sql");
  ASSERT_NE(sql.find("CREATE TABLE orders"), std::string::npos) << sql;
  // Its workbook as the run from the repository's folder takes it.
  auto replaced = [](std::string ini, const std::string& line, const std::string& by) {
    const size_t at = ini.find(line);
    return at == std::string::npos ? std::string() : ini.replace(at, line.size(), by);
  };
  const std::string ini =
      replaced(printed, "SourceFile=samples/sample.xlsx\n", "SourceFile=" + SamplePath() + "\n");
  ASSERT_FALSE(ini.empty()) << printed;
  const size_t fieldsAt = ini.find("DestFields=");
  ASSERT_NE(fieldsAt, std::string::npos) << ini;
  struct TCase {
    const char* Name;
    std::string Ini;
    const char* DateFormat; // of OrderDate
  } cases[] = {
      {"as printed", ini, "auto detect"},
      {"without DestFields", ini.substr(0, fieldsAt) + ini.substr(ini.find('\n', fieldsAt) + 1), nullptr}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Exec("drop table if exists orders");
    Exec(sql.substr(0, sql.rfind(';')));
    Exec("insert into orders values (1001, 'Grace Hopper (old)', '2025-12-31', 1, 0.99, 0)");
    const std::string session = (root_ / "orders.xlf").string();
    platform::rtl::WriteFileAtomic(session, c.Ini);
    auto options = TConvertTypeOptions::CreateFromConvertType("ExcelToTable");
    options->LoadSourceStoreType(session);
    Wizard = TConvertWizardFactory::NewWizard(std::move(options));
    Wizard->StartFromSessionFile(session);
    ASSERT_EQ(VisiblePage(), Source());
    EXPECT_EQ(Source()->cbbSheet->currentText(), "Orders");
    QTest::mouseClick(Source()->btnNext, Qt::LeftButton);
    ASSERT_EQ(VisiblePage(), Target());
    EXPECT_EQ(Target()->cbbDestSchema->currentText().toStdString(), Schema);
    EXPECT_EQ(Target()->cbbDestTable->currentText(), "orders");
    EXPECT_EQ(Target()->cbbLoadType->currentText(), "Upsert");
    EXPECT_EQ(Target()->cbbUpdateKey->currentText(), "OrderId");
    TMapGrid* grid = Target()->grdFieldMap;
    const char* const fields[] = {"OrderId", "Customer", "OrderDate", "Quantity", "UnitPrice", "Paid"};
    ASSERT_EQ(grid->rowCount(), 6);
    for (int r = 0; r < 6; ++r) {
      EXPECT_EQ(grid->Cell(r, TSetTableDlg::colInclude), "1") << r;
      EXPECT_EQ(grid->Cell(r, TSetTableDlg::colField), fields[r]) << r;
    }
    if (c.DateFormat) {
      EXPECT_EQ(grid->Cell(2, TSetTableDlg::colDateFormat), c.DateFormat);
    }
    QTest::mouseClick(Target()->btnNext, Qt::LeftButton);
    EXPECT_EQ(Prompter.Messages, std::vector<std::string>());
    ASSERT_EQ(VisiblePage(), Summary());
    RunToTheEnd();
    EXPECT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders()) << Memo();
    Wizard.reset();
  }
}
