#include "ui/GuiRun.h"

#include "session/StopSignal.h"
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <stdexcept>

#include <csignal>
#include <signal.h>
#include <unistd.h>

namespace {

int RunWindow(TGuiRunOptions options) {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  return RunGUI(argc, argv, options);
}

TEST(GuiRun, StartsShowsTheMainWindowAndEndsCleanly) {
  TGuiRunOptions options;
  options.QuitAfterStart = true;
  QString title;
  bool tree = false, tabs = false, dialogs = false;
  options.OnStarted = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* main = qobject_cast<QMainWindow*>(w)) {
        title = main->windowTitle();
        tree = main->findChild<QTreeWidget*>("tvDB") != nullptr;
        tabs = main->findChild<QTabWidget*>("pgcChild") != nullptr;
      }
    // Questions are dialogs now, no longer answered unattended.
    dialogs = dynamic_cast<TQtPrompter*>(&Prompter()) != nullptr;
  };
  EXPECT_EQ(RunWindow(options), 0);
  EXPECT_EQ(title, "Tabulon");
  EXPECT_TRUE(tree);
  EXPECT_TRUE(tabs);
  EXPECT_TRUE(dialogs);
  EXPECT_EQ(dynamic_cast<TQtPrompter*>(&Prompter()), nullptr) << "the dialogs end with the window run";
}

TEST(GuiRun, ExceptionFromAnEventHandlerReachesTheHandlerAndTheLoopGoesOn) {
  TGuiRunOptions options;
  std::vector<std::string> seen;
  bool ranAfter = false;
  options.OnException = [&](const std::string& m) { seen.push_back(m); };
  options.OnStarted = [&] {
    QTimer::singleShot(0, [] { throw std::runtime_error("Cannot open file"); });
    QTimer::singleShot(10, [&] {
      ranAfter = true;
      for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    });
  };
  EXPECT_EQ(RunWindow(options), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Cannot open file"}));
  EXPECT_TRUE(ranAfter);
}

// SIGTERM (a desktop logout, kill) ends the window run as a close does, with the exit code of a
// run ended by that signal; the process is not killed.
TEST(GuiRun, AStopSignalEndsTheWindowRun) {
  TGuiRunOptions options;
  options.AutoStart = false;
  options.OnStarted = [] {
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    // Should the signal not end it, the run is ended after a while so that the test does.
    QTimer::singleShot(20000, [] { QApplication::exit(99); });
  };
  EXPECT_EQ(RunWindow(options), 128 + SIGTERM);
  ClearStopSignal();
}

} // namespace
