// Pictures of the wizard's pages (with the sample workbook loaded and a run done) and of the
// dialogs around it, for a person to look at: runs only when TABULON_SCREENSHOT_DIR names a
// folder (tools/screenshots.sh), never in CI.
#include "core/AppSettings.h"
#include "core/WebService.h"
#include "tests/ui/WizardSupport.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/FileNameEdit.h"
#include "ui/LoadOptionDlg.h"
#include "ui/MysqlLogonForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/OpenExcelDlg.h"
#include "ui/OutputDlg.h"
#include "ui/SetTableDlg.h"
#include "ui/SummaryDlg.h"
#include "ui/TextViewerForm.h"
#include "ui/UpdateChecker.h"
#include "ui/ViewDataForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

using ui_test::OnModal;
using ui_test::WaitFor;

// Joins the database wizard fixture (wizard, prompter, schema) with the picture helpers used
// below.
class ScreenshotsWizard : public ui_test::WizardDbTest, protected ui_test::TPictures {};

TEST_F(ScreenshotsWizard, EveryPageAndTheDialogsAroundIt) {
  // Checked first, so an ordinary test run skips before it needs the database.
  if (Dir.empty()) GTEST_SKIP() << "set TABULON_SCREENSHOT_DIR (tools/screenshots.sh)";
  NEED_MYSQL_UI();
  // True adds the outdated row 1001, so the pictures start from the same table the demo does.
  CreateOrders(true);
  StartWizard();
  // Pages by index in wizard order; Page casts with dynamic_cast, so a wrong type gives null.
  auto* source = Page<TOpenExcelDlg>(0);
  auto* target = Page<TSetTableDlg>(1);
  auto* summary = Page<TPreviewSummaryDlg>(2);
  auto* output = Page<TOutputDlg>(3);
  source->resize(900, 600);
  // The file dialog opened by the edit's button takes this queued answer: accepted, with the
  // sample workbook's path.
  Prompter.Paths.push_back({true, SamplePath()});
  QTest::mouseClick(source->edtDataFile->Button, Qt::LeftButton);
  Save(source, "wizard-1-open-source");
  QTest::mouseClick(source->btnNext, Qt::LeftButton);
  // Choose presses arrow keys until the entry is selected and fails the test when the entry is
  // missing.
  Choose(target->cbbLoadType, "Upsert");
  Choose(target->cbbUpdateKey, "OrderId");
  Save(target, "wizard-2-set-target");
  QTest::mouseClick(target->btnNext, Qt::LeftButton);
  summary->edtLogFile->Edit->setText(QString::fromStdString(Path("orders.log")));
  Save(summary, "wizard-3-summary");
  // The one answer for the question asked before the run; messages with only OK are answered by
  // the prompter itself.
  Prompter.Answers.push_back(TPromptButton::Ok);
  QTest::mouseClick(summary->btnNext, Qt::LeftButton);
  // The run goes on in the background: waits until the question was answered and the output page
  // no longer runs.
  ASSERT_TRUE(WaitFor([&] { return Prompter.Answers.empty() && !output->Running; }));
  Save(output, "wizard-4-convert-data");
  Shot<TViewDataForm>("view-data", [&] { output->btnView->click(); });
  // The SQL-file target's View.
  QTest::mouseClick(output->btnBack, Qt::LeftButton);
  // Back twice returns from the output page through the summary to the target page.
  QTest::mouseClick(summary->btnBack, Qt::LeftButton);
  target->rbSqlFile->click();
  target->edtSqlFile->SetFileName(Path("orders.sql"));
  Save(target, "wizard-2-set-target-sql-file");
  QTest::mouseClick(target->btnNext, Qt::LeftButton);
  // The second run asks its question again and needs a fresh answer.
  Prompter.Answers.push_back(TPromptButton::Ok);
  QTest::mouseClick(summary->btnNext, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Prompter.Answers.empty() && !output->Running; }));
  Shot<TTextViewerForm>("wizard-view-sql-file", [&] { output->btnView->click(); });
  // The wizard is closed before the stand-alone dialogs are pictured.
  Wizard.reset();

  Shot<TLoadOptionDlg>("load-options", [&] { TLoadOptionDlg::Show(nullptr); });
  {
    TMysqlLogonForm logon;
    // Kept in its own block so the form is destroyed right after its picture.
    Shot<TMysqlLogonForm>("logon", [&] { logon.exec(); });
  }
  {
    // As the program shows it: with the address of the download page of its web service.
    WriteAppSetting(WebServiceAddressKey, "https://www.example.org/tabulon");
    TUpdateChecker checker;
    // Versions set by hand give the notice an update to show.
    checker.CurrentVersion = "4.5";
    checker.LatestVersion = "4.6.2";
    TNotifyUpdateDlg notice;
    notice.setWindowTitle("Upgrade Notify");
    notice.ShowUpdate(checker);
    Shot<TNotifyUpdateDlg>("update-notice", [&] { notice.exec(); });
  }
  {
    TExceptionReportDlg report;
    report.SetMessage("Access violation at address 0000000000A1B2C3 in module 'tabulon'.");
    report.SetScreenshotFile("");
    report.Prepare();
    Shot<TExceptionReportDlg>("error-report", [&] { report.exec(); });
  }
}

} // namespace
