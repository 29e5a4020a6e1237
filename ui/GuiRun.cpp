#include "ui/GuiRun.h"

#include "platform/rtl/Exception.h"
#include "session/StopRequest.h"
#include "session/StopSignal.h"
#include "ui/BackgroundTask.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBConvertFormManager.h"
#include "ui/DialogFactory.h"
#include "ui/MainForm.h"
#include "ui/MysqlLogonForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/QtPrompter.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SetTableDlg.h"
#include "ui/SimpleBatchFileCreateDlg.h"
#include "ui/SqlForm.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Exceptions must not unwind through Qt's event loop: they are handed to the application's
// handler here and the loop goes on. Memory exhaustion is not something to carry on from.
class TGuiApplication : public QApplication {
public:
  TGuiApplication(int& argc, char** argv, std::function<void(const std::string&)> onException)
      : QApplication(argc, argv), onException_(std::move(onException)) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
      // Work that the user ended (a look-up): nothing to report.
    } catch (const std::exception& e) {
      RethrowIfOutOfMemory(e);
      Report(e.what());
    } catch (...) {
      Report("Unknown exception");
    }
    return false;
  }

private:
  void Report(const std::string& message) {
    if (onException_) onException_(message);
  }
  std::function<void(const std::string&)> onException_;
};

// The dialogs of the session layer are windows for the time of the window run.
class TDialogMakersScope {
public:
  TDialogMakersScope() {
    TSimpleBatchFileCreateDlg::Register();
    TSessionSaveDlg::Register();
    TCreateTableDlg::Register();
    TSqlForm::Register();
  }
  ~TDialogMakersScope() {
    SetBatchFileDialogMaker(nullptr);
    SetSessionSaveDialogMaker(nullptr);
    TCreateTableForm::SetMaker(nullptr);
    TSetTableDlg::CreateTableHook() = nullptr;
    TDBConvertFormManager::SqlFormMaker() = nullptr;
  }
  TDialogMakersScope(const TDialogMakersScope&) = delete;
  TDialogMakersScope& operator=(const TDialogMakersScope&) = delete;
};

} // namespace

namespace {

// Qt aborts the process when it finds no display; say why and end like any run that could not
// start instead.
bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

} // namespace

int RunGUI(int& argc, char** argv, const TGuiRunOptions& options) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "%s: no display to open the window on (DISPLAY is not set); "
                 "give parameters such as session=<file> for a command-line run.\n",
                 options.Title.c_str());
    return 2;
  }
  TGuiApplication app(argc, argv, options.OnException);
  // Logons made from here on get the window's logon dialog; the command-line run has none.
  TDBLogonForm::SetMaker(MakeWindowLogonForm);
  struct TForgetMaker {
    ~TForgetMaker() { TDBLogonForm::SetMaker(nullptr); }
  } forgetMaker;
  // Messages without a caption of their own carry the program's title. Not Qt's display name:
  // Qt would append it to window titles that carry the title already.
  TQtPrompter::SetDefaultCaption(QString::fromStdString(options.Title));
  // Every question from here on is a dialog.
  TQtPrompterScope prompter;
  TDialogMakersScope dialogs;
  const char* quit = std::getenv("TABULON_QUIT_AFTER_START");
  const bool quitAfterStart = options.QuitAfterStart || (quit && *quit && std::string(quit) != "0");
  TMainForm window;
  window.setWindowTitle(QString::fromStdString(options.Title));
  // A run that only checks the start asks for nothing (no logon dialog).
  window.AutoStart = options.AutoStart && !quitAfterStart;
  window.show();
  // SIGINT, SIGTERM and SIGHUP (a desktop logout, kill) make the window run's one stop request, as
  // they do for the command line: running work stops at its next row and its log gets its end,
  // then the window closes.
  InstallStopSignals();
  TStopRequest stop;
  TStopRequest::TRegistration end =
      stop.OnRequest([&window] { TBackgroundTask::Post([&window] { window.EndOnStopRequest(); }, &window); });
  TStopSignalTarget stopSignals(stop);
  // In the background: the window never waits for the version service.
  window.DialogFactory->AutoCheckUpdate();
  if (quitAfterStart) QTimer::singleShot(0, &window, &QWidget::close);
  if (options.OnStarted) options.OnStarted();
  const int code = QApplication::exec();
  // Ended by a signal: the exit code says so, as a command-line run's does.
  if (const int signal = PendingStopSignal()) return 128 + signal;
  return code;
}
