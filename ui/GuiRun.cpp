#include "ui/GuiRun.h"

#include "ui/MysqlLogonForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/PlaceholderMainWindow.h"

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
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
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
  QApplication::setApplicationDisplayName(QString::fromStdString(options.Title));
  TPlaceholderMainWindow window(QString::fromStdString(options.Title));
  window.show();
  // In the background: the window never waits for the version service.
  TNotifyUpdateDlg::AutoCheck(&window);
  const char* quit = std::getenv("TABULON_QUIT_AFTER_START");
  if (options.QuitAfterStart || (quit && *quit && std::string(quit) != "0"))
    QTimer::singleShot(0, &window, &QWidget::close);
  if (options.OnStarted) options.OnStarted();
  return QApplication::exec();
}
