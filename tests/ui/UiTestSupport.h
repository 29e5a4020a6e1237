#pragma once
// What the window tests share: a Qt application for the length of one test, a private per-user
// folder, and a way to act on a modal dialog that the code under test opens (and waits in).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

#include "tests/support/TestEnv.h"

namespace ui_test {

// A Qt application and a private per-user folder (the configuration home in configSub below it)
// for the length of one test.
class AppTest : public ::testing::Test {
protected:
  explicit AppTest(std::string configSub) : configSub_(std::move(configSub)) {}
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("ui-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    configHome_.emplace("XDG_CONFIG_HOME",
                        configSub_.empty() ? root_.string() : (root_ / configSub_).string());
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "ui_tests";
      static char* argv[] = {name, nullptr};
      app_ = std::make_unique<QApplication>(argc, argv);
    }
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      w->close();
    app_.reset();
    configHome_.reset();
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  std::optional<test_env::ScopedEnv> configHome_;
  std::unique_ptr<QApplication> app_;

private:
  std::string configSub_;
};

class WindowTest : public AppTest {
protected:
  WindowTest() : AppTest("") {}

  // Runs the event loop until Done holds or the time is up; false on timeout.
  static bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QApplication::sendPostedEvents();
    }
    return true;
  }

  // Acts on the next modal dialog that opens while the caller's code runs (the act should close
  // it); gives up after Ms so that a test never hangs.
  static void OnNextModal(std::function<void(QWidget*)> act, int ms = 20000) {
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act, ms] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w && clock->elapsed() < ms) return;
      timer->stop();
      timer->deleteLater();
      delete clock;
      if (w) act(w);
    });
    timer->start();
  }
};

// The main window's tests: a fixture like WindowTest (the per-user folder one level down), acting
// on a modal dialog of a given class, and waiting without a fixture.
class QtTest : public AppTest {
protected:
  QtTest() : AppTest("config") {}
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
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

// Pictures of windows for a person to look at (tools/screenshots.sh): each saved as a PNG into
// the folder that TABULON_SCREENSHOT_DIR names; empty when the run takes no pictures.
class TPictures {
protected:
  std::string Dir = test_env::Env("TABULON_SCREENSHOT_DIR");
  void Save(QWidget* w, const char* name) {
    QApplication::processEvents();
    const std::string file = Dir + "/" + name + ".png";
    EXPECT_TRUE(w->grab().save(QString::fromStdString(file))) << file;
  }
  // The picture of the next modal dialog of class T that Open shows; the dialog is closed then.
  template <class T> void Shot(const char* name, std::function<void()> open) {
    OnModal<T>([this, name](T* d) {
      Save(d, name);
      d->close();
    });
    open();
  }
};

// Runs the event loop until Done holds or TimeoutMs passed; returns Done.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    ::usleep(5000);
  }
  return true;
}

// The texts of a tree node's children, in their order; none for no node.
inline QStringList Children(QTreeWidgetItem* node) {
  QStringList names;
  for (int i = 0; node && i < node->childCount(); ++i)
    names << node->child(i)->text(0);
  return names;
}

} // namespace ui_test
