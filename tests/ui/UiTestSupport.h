#pragma once
// What the window tests share: a QApplication per test (the window-run tests make their own, and
// Qt allows one at a time), a private per-user folder, and answering modal dialogs from a timer
// while the code under test waits in the dialog's event loop.
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace ui_test {

class QtTest : public ::testing::Test {
protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() /
            ("ui-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    configHome_.emplace("XDG_CONFIG_HOME", (base_ / "config").string());
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      w->close();
    app_.reset();
    configHome_.reset();
    std::filesystem::remove_all(base_);
  }
  std::string Path(const std::string& name) const { return (base_ / name).string(); }

  std::filesystem::path base_;
  std::optional<test_env::ScopedEnv> configHome_;
  std::unique_ptr<QApplication> app_;
};

// Calls Act with the next modal dialog of class T as soon as it shows. The dialog must show
// within TimeoutMs, else the test fails and every modal dialog is closed so that nothing hangs.
template <class T> void OnModal(std::function<void(T*)> act, int timeoutMs = 10000) {
  auto* timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act, waited, timeoutMs] {
    if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(w);
      return;
    }
    *waited += 10;
    if (*waited > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
      while (QWidget* m = QApplication::activeModalWidget())
        m->close();
    }
  });
  timer->start();
}

// Runs the event loop until Done holds or TimeoutMs passed; returns Done.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    ::usleep(5000);
  }
  return true;
}

} // namespace ui_test
