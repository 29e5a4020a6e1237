#include "ui/GuiRun.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

int RunWindow(TGuiRunOptions options) {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  return RunGUI(argc, argv, options);
}

TEST(GuiRun, StartsShowsThePlaceholderAndEndsCleanly) {
  TGuiRunOptions options;
  options.QuitAfterStart = true;
  QString title, text;
  options.OnStarted = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* main = qobject_cast<QMainWindow*>(w)) {
        title = main->windowTitle();
        if (auto* label = main->findChild<QLabel*>("placeholderText")) text = label->text();
      }
  };
  EXPECT_EQ(RunWindow(options), 0);
  EXPECT_EQ(title, "Tabulon");
  EXPECT_TRUE(text.contains("not built yet")) << text.toStdString();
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

} // namespace
