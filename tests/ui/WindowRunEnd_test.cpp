// How the window run ends while a wizard is open: closing the main window says what is open and
// what Close does; SIGTERM (a desktop logout, kill) stops an import as its Stop button does (the
// page says "Stopped" with its counts, the run's log gets its end) and then ends the window run.
#include "platform/rtl/FileUtils.h"
#include "session/StopSignal.h"
#include "tests/ui/WizardSupport.h"
#include "ui/FileNameEdit.h"
#include "ui/GuiRun.h"
#include "ui/MainForm.h"
#include "ui/OpenExcelDlg.h"
#include "ui/OutputDlg.h"
#include "ui/SelectSourceFileTypeDlg.h"
#include "ui/SetTableDlg.h"
#include "ui/SummaryDlg.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <signal.h>
#include <unistd.h>

namespace {

using ui_test::OnModal;
using ui_test::WaitFor;

class WindowRunEnd : public ui_test::WizardDbTest {
protected:
  template <class T> static T* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* page = dynamic_cast<T*>(w); page && page->isVisible()) return page;
    return nullptr;
  }
  // The main window's 1-to-1 import, its source-type dialog confirmed; returns when the wizard
  // has closed.
  static void RunImportWizard(TMainForm& main) {
    OnModal<TSelectSourceFileTypeDlg>(
        [](TSelectSourceFileTypeDlg* d) { QTest::mouseClick(d->btnNext, Qt::LeftButton); });
    main.RunTask("Import1To1");
  }
};

// An idle wizard open: Close says what is open and what it will do; Cancel keeps both windows,
// OK ends the wizard and then the window.
TEST_F(WindowRunEnd, ClosingTheMainWindowWhileAWizardIsOpenSaysWhatCloseDoes) {
  NEED_MYSQL_UI();
  TConvertWizardFactory::InstallMainFormHooks();
  TMainForm main;
  main.AutoStart = false;
  main.show();
  bool keptOpen = false, wizardKept = false, tried = false;
  std::string asked;
  // Acts once the wizard's first page shows (the wizard waits in its own event loop); should the
  // wizard stay open, its page is cancelled after a while so that the test ends.
  QTimer driver;
  driver.setInterval(50);
  QElapsedTimer clock;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TOpenExcelDlg* page = Shown<TOpenExcelDlg>();
    if (tried) {
      if (page && clock.elapsed() > 5000) QTest::mouseClick(page->btnCancel, Qt::LeftButton);
      return;
    }
    if (!page) return;
    tried = true;
    clock.start();
    Prompter.Answers.push_back(TPromptButton::Cancel);
    keptOpen = !main.close() && main.isVisible();
    wizardKept = Shown<TOpenExcelDlg>() != nullptr;
    asked = Prompter.Asked.empty() ? std::string() : Prompter.Asked.back().Text;
    Prompter.Answers.push_back(TPromptButton::Ok);
    main.close();
  });
  driver.start();
  RunImportWizard(main);
  EXPECT_TRUE(keptOpen);
  EXPECT_TRUE(wizardKept);
  EXPECT_NE(asked.find("\"Import From 1 File To 1 Table\" is open"), std::string::npos) << asked;
  EXPECT_NE(asked.find("Close ends it"), std::string::npos) << asked;
  EXPECT_EQ(asked.find("running"), std::string::npos) << asked;
  EXPECT_TRUE(Prompter.Answers.empty());
  EXPECT_EQ(Shown<TOpenExcelDlg>(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return !main.isVisible(); }, 5000)) << "the window closes once the wizard has";
}

// SIGTERM to the process while the window run imports (its statement waits on a table that
// another session holds locked): the run stops as by its Stop button, the page says "Stopped"
// with its counts, the run's log gets its end, and the window run ends.
TEST_F(WindowRunEnd, SigtermWhileAnImportRunsStopsItLogsItsEndAndEndsTheWindowRun) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  const std::string log = (root_ / "run.log").string();
  // The window run makes an application of its own.
  app_.reset();
  TConvertWizardFactory::InstallMainFormHooks();
  TUniConnection locker;
  ui_test::ConnectTestServer(locker);
  int step = 0;
  std::string memo, notice;
  QPointer<TOutputDlg> run;
  // What the run page shows when it goes (the window run closes it once the run has ended).
  struct TLastLook : QObject {
    std::string *Memo, *Notice;
    TOutputDlg* Page = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (watched == Page && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        *Memo = Page->memOutput->toPlainText().toStdString();
        *Notice = Page->lblNotify->text().toStdString();
      }
      return false;
    }
  } lastLook;
  lastLook.Memo = &memo;
  lastLook.Notice = &notice;
  QTimer driver;
  driver.setInterval(50);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (step == 0) {
      if (auto* source = Shown<TOpenExcelDlg>()) {
        source->edtDataFile->Edit->setText(QString::fromStdString(SamplePath()));
        emit source->edtDataFile->Edit->editingFinished();
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        step = 1;
      }
    } else if (step == 1) {
      if (auto* target = Shown<TSetTableDlg>()) {
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        step = 2;
      }
    } else if (step == 2) {
      if (auto* summary = Shown<TPreviewSummaryDlg>()) {
        summary->edtLogFile->Edit->setText(QString::fromStdString(log));
        locker.ExecSQL("lock tables `" + Schema + "`.orders write");
        step = 3;
        QTest::mouseClick(summary->btnNext, Qt::LeftButton);
      }
    } else if (step == 3) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && box->text() == "Start Converting?") {
        run = Shown<TOutputDlg>();
        if (run) {
          lastLook.Page = run;
          run->installEventFilter(&lastLook);
        }
        step = 4;
        box->button(QMessageBox::Ok)->click();
      }
    } else if (step == 4) {
      if (run && run->Running &&
          ClientRows("select count(*) from information_schema.processlist where db = '" + Schema +
                     "' and state like 'Waiting for table%'") != "0\n") {
        step = 5;
        ::kill(::getpid(), SIGTERM);
      }
    }
  });
  TGuiRunOptions options;
  options.AutoStart = false;
  options.OnStarted = [&] {
    driver.start();
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<TMainForm*>(w)) RunImportWizard(*main);
    });
    // Should the window run not end, it is ended after a while so that the test does.
    QTimer::singleShot(60000, [] { QApplication::exit(99); });
  };
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  const int code = RunGUI(argc, argv, options);
  driver.stop();
  locker.ExecSQL("unlock tables");
  locker.Disconnect();
  ClearStopSignal();
  EXPECT_EQ(step, 5);
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_NE(memo.find("\nStopped\n"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Total Convert Records: 0"), std::string::npos) << memo;
  EXPECT_EQ(notice.rfind("Stopped.    Rows read: 0, stored: 0", 0), 0u) << notice;
  const std::string logged = platform::rtl::FileExists(log) ? platform::rtl::ReadFileText(log) : "";
  for (const char* end : {"Stopped", "Total Convert Records: 0", "End Convert"})
    EXPECT_NE(logged.find(end), std::string::npos) << end << "\n" << logged;
  EXPECT_EQ(ClientRows("select count(*) from orders"), "0\n");
}

} // namespace
