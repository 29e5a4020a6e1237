// The application's wiring of the windows: an exception in a window's handler reaches the error
// report through the application's handler, and the report carries the application's system
// facts, the version of the server logged on to included.
#include "app/AppHooks.h"
#include "app/Tabulon.h"
#include "core/AppSettings.h"
#include "core/WebService.h"
#include "platform/db/Query.h"
#include "session/IDateFormatParser.h"
#include "tests/app/support/ProcessArgs.h"
#include "tests/core/TempConfig.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/ui/UiDbSupport.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/GuiRun.h"
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

// Gives the test the protected steps of a window run.
class TTestTabulon : public TTabulon {
public:
  using TApp::DoneLogging;
  using TApp::InitLogging;
  using TConvertApp::Construct;
};

// The value of one field of a multipart form post.
std::string FormField(const std::string& body, const std::string& name) {
  const std::string head = "name=\"" + name + "\"\r\n\r\n";
  const size_t at = body.find(head);
  if (at == std::string::npos) return "<no " + name + ">";
  const size_t from = at + head.size();
  return body.substr(from, body.find("\r\n--", from) - from);
}

// Logged on, the report names the server's version after the platform; logged off, the platform
// alone. The user sends each report with "Send Report" and closes the thanks.
TEST(AppWiring, TheErrorReportNamesTheVersionOfTheServerLoggedOnTo) {
  NEED_MYSQL_UI();
  TempConfig tmp;
  TProcessArgs args({"tabulon"});
  std::string version;
  {
    TUniConnection admin;
    ui_test::ConnectTestServer(admin);
    TUniQuery q(&admin);
    q.SetSQL("select version()");
    q.Open();
    version = q.Fields(0).AsString();
  }
  TLoopbackServer server;
  std::mutex bodiesMutex;
  std::vector<std::string> bodies;
  server.On("/svc/report_exception.php", [&](const TRequest& r, TConnection& c) {
    {
      std::lock_guard<std::mutex> g(bodiesMutex);
      bodies.push_back(r.Body);
    }
    c.Send(TLoopbackServer::Answer(r, "200 OK", "ok"));
  });
  WriteAppSetting(WebServiceAddressKey, server.Url("/svc"));

  InstallAppHooks();
  auto* app = new TTestTabulon();
  app->Construct();
  app->GUIMode = true;
  app->InitLogging();

  std::vector<std::string> said; // the messages after each report
  bool loggedOn = false;
  TGuiRunOptions options;
  options.AutoStart = false;
  options.OnException = [app](const std::string& m) { app->HandleException(m); };
  options.OnStarted = [&] {
    TMainForm* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<TMainForm*>(w)) main = m;
    ASSERT_NE(main, nullptr);
    // The window's logon dialog, answered by the test.
    TDBLogonForm::SetMaker([](const std::string&) { return std::make_unique<ui_test::TTestLogonForm>(); });
    main->actLogon->trigger();
    loggedOn = ::DestDBObjectFactory && ::DestDBObjectFactory->GetConnection()->Connected();
    // What the user does, step by step, as the windows come: an action fails, the report opens,
    // "Send Report", the thanks are closed; then the same once logged off.
    auto* user = new QTimer(main);
    auto step = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    user->setInterval(20);
    QObject::connect(user, &QTimer::timeout, [=, &said] {
      QWidget* modal = QApplication::activeModalWidget();
      if ((*waited += 20) > 60000) {
        ADD_FAILURE() << "stuck at step " << *step;
        while (QWidget* m = QApplication::activeModalWidget())
          m->close();
        user->stop();
        main->close();
        return;
      }
      switch (*step) {
      case 0:
      case 3:
        if (modal) return;
        if (*step == 3) main->actLogoff->trigger();
        QTimer::singleShot(0, [] { throw std::runtime_error("Cannot open file \"a.xlsx\""); });
        ++*step;
        return;
      case 1:
      case 4:
        if (auto* report = qobject_cast<TExceptionReportDlg*>(modal)) {
          report->OKBtn->click();
          ++*step;
        }
        return;
      case 2:
      case 5:
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          said.push_back(box->text().toStdString());
          box->accept();
          ++*step;
        }
        return;
      default:
        if (modal) return;
        user->stop();
        main->close();
      }
    });
    user->start();
  };
  int argc = args.argc();
  EXPECT_EQ(RunGUI(argc, args.argv(), options), 0);
  app->DoneLogging();
  app->Destroy();
  AppHooks() = TAppHooks{};
  SetDateFormatParserCreator({});

  EXPECT_TRUE(loggedOn);
  EXPECT_EQ(said, (std::vector<std::string>{"Thanks for your report.", "Thanks for your report."}));
  std::lock_guard<std::mutex> g(bodiesMutex);
  ASSERT_EQ(bodies.size(), 2u);
  const std::string head = "Exception: Cannot open file \"a.xlsx\"\r\n\r\nSystem Info: " + GetPlatformName();
  EXPECT_EQ(FormField(bodies[0], "info"), head + "\r\nDest DB Version: " + version);
  EXPECT_EQ(FormField(bodies[1], "info"), head);
  EXPECT_EQ(FormField(bodies[0], "os_version"), GetPlatformName());
}

} // namespace
