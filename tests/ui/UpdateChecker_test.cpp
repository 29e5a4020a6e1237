// The update check against a version service on 127.0.0.1: nothing at all without a configured
// service; with one, only a higher version is offered, a failing or silent service gives
// "could not check" within the timeouts, and the automatic check never holds up a window.
#include "ui/UpdateChecker.h"

#include "core/AppSettings.h"
#include "core/WebService.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/LinkLabel.h"
#include "ui/MainForm.h"
#include "ui/NotifyUpdateDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <atomic>
#include <fstream>
#include <sstream>

using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

namespace {

// Reads the whole configuration file as text, so that a test can look for a raw key; a missing
// file gives "".
std::string ConfIni() {
  std::ifstream in(GetConfIniFileName());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A loopback version service whose answer, status and silence each test sets, and whose requested
// paths are recorded for the checks.
class UpdateCheckTest : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The handler shares Paths, Answer and Status with the test only under Mutex.
    Server.On("/svc/versioncheck.php", [this](const TRequest& r, TConnection& c) {
      {
        std::lock_guard<std::mutex> g(Mutex);
        Paths.push_back(r.Path);
      }
      // A silent service holds the connection for 15 s without answering, far beyond the 1 s stall
      // timeout the silent tests set.
      if (Silent) {
        c.Pause(15000);
        return;
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> g(Mutex);
        // The answer is copied under the lock and sent after it is released.
        answer = Answer;
      }
      c.Send(TLoopbackServer::Answer(r, Status, answer));
    });
  }
  // The checker then asks for "/svc/versioncheck.php" on the loopback server, as the path check
  // further down expects.
  void Configure() { WriteAppSetting(WebServiceAddressKey, Server.Url("/svc")); }
  void SetAnswer(const std::string& a, const std::string& status = "200 OK") {
    std::lock_guard<std::mutex> g(Mutex);
    Answer = a;
    Status = status;
  }
  int Requests() {
    std::lock_guard<std::mutex> g(Mutex);
    return static_cast<int>(Paths.size());
  }

  TLoopbackServer Server;
  std::mutex Mutex;
  std::vector<std::string> Paths;
  std::string Answer = "4.5", Status = "200 OK";
  std::atomic<bool> Silent{false};
};

// Only the sign of the result counts. "4.10" beats "4.9" because parts compare as numbers, "4.5.0"
// equals "4.5" because a missing part counts as zero, and "04.5" equals "4.5".
TEST(DottedVersion, ComparesNumberByNumber) {
  const struct {
    const char *A, *B;
    int Sign;
  } cases[] = {
      {"4.6", "4.5.2.220321", 1},   {"4.5", "4.5.2.220321", -1}, {"4.5.2.220321", "4.5.2.220321", 0},
      {"4.5.3", "4.5.2.220321", 1}, {"4.10", "4.9", 1},          {"5", "4.99.99.99", 1},
      {"4.5.0", "4.5", 0},          {"04.5", "4.5", 0},          {"3.9.9", "4", -1},
  };
  for (const auto& c : cases) {
    const int r = CompareDottedVersions(c.A, c.B);
    // (r > 0) - (r < 0) maps any result to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " vs " << c.B;
  }
  std::vector<long> parts;
  // The texts refused are empty or lettered ones, empty parts, a trailing letter, a comma, five
  // parts, a leading blank or sign, markup, and a part too large.
  for (const char* bad : {"", "abc", "4.", ".4", "4..5", "4.5a", "4,6", "1.2.3.4.5", " 4.6", "-4.6",
                          "<html>4.6</html>", "99999999999"})
    EXPECT_FALSE(ParseDottedVersion(bad, parts)) << bad;
  // Each number of the text becomes one element, in order.
  ASSERT_TRUE(ParseDottedVersion("4.5.2.220321", parts));
  EXPECT_EQ(parts, (std::vector<long>{4, 5, 2, 220321}));
}

TEST_F(UpdateCheckTest, WithoutAServiceNothingIsSentAndNothingOffered) {
  // An empty, blank or non-HTTP address all count as no service; the empty one is tested by
  // writing no setting at all.
  for (std::string address : {"", "   ", "file:///etc/passwd", "ftp://127.0.0.1/", "/usr/bin/true"}) {
    SCOPED_TRACE(address);
    if (!address.empty()) WriteAppSetting(WebServiceAddressKey, address);
    TUpdateChecker checker;
    EXPECT_FALSE(TUpdateChecker::IsConfigured());
    EXPECT_FALSE(TNotifyUpdateDlg::CheckAvailable()) << "no menu item that would send a request";
    EXPECT_FALSE(checker.ShouldCheck());
    EXPECT_FALSE(checker.StartCheck());
    EXPECT_FALSE(checker.IsCheckRunning());
    EXPECT_TRUE(checker.CheckFailed);
    EXPECT_FALSE(checker.UpdateAvailable);
    EXPECT_EQ(TUpdateChecker::VersionCheckUrl(), "");
  }
  // Without a service, the checker does not even write the NotNotifyUpdate key.
  EXPECT_EQ(ConfIni().find("NotNotifyUpdate"), std::string::npos)
      << "the daily-check state is not even touched";
  {
    // The first window is destroyed before the service is configured and a second one is built.
    TMainForm main;
    EXPECT_FALSE(main.actCheckUpdate->isVisible()) << "no menu item that would send a request";
  }
  Configure();
  TMainForm main;
  EXPECT_TRUE(main.actCheckUpdate->isVisible());
  // Showing the menu item sends no request by itself.
  EXPECT_EQ(Server.Count("GET"), 0);
}

TEST_F(UpdateCheckTest, OnlyAHigherVersionIsOfferedAndFailuresSayCouldNotCheck) {
  Configure();
  // Five thousand nines are all digits, but far too large for a version part, so this answer
  // counts as a failure.
  static const std::string tooLong(5000, '9');
  const struct {
    const char* Answer;
    const char* Status;
    bool Update, Failed;
    const char* Header;
  } cases[] = {
      {"4.6", "200 OK", true, false, "Updates are available for Tabulon, version 4.6"},
      {" 4.6\r\n", "200 OK", true, false, "Updates are available for Tabulon, version 4.6"},
      {"4.5.3", "200 OK", true, false, "Updates are available for Tabulon, version 4.5.3"},
      {"4.5", "200 OK", false, false, "This is the latest version (4.5) of Tabulon"},
      {"4.5.2.220321", "200 OK", false, false, "This is the latest version (4.5) of Tabulon"},
      {"4.4", "200 OK", false, false, "This is the latest version (4.5) of Tabulon"},
      {"abc", "200 OK", false, true, "Tabulon could not check for updates: "},
      {"", "200 OK", false, true, "Tabulon could not check for updates: "},
      {"4.6", "404 Not Found", false, true, "Tabulon could not check for updates: HTTP/1.1 404 Not Found"},
      {tooLong.c_str(), "200 OK", false, true, "Tabulon could not check for updates: "},
  };
  for (const auto& c : cases) {
    // The trace keeps only 20 characters of the answer so that the long case stays readable.
    SCOPED_TRACE(std::string(c.Answer).substr(0, 20) + " " + c.Status);
    SetAnswer(c.Answer, c.Status);
    TUpdateChecker checker;
    checker.Check();
    EXPECT_EQ(checker.UpdateAvailable, c.Update);
    EXPECT_EQ(checker.CheckFailed, c.Failed) << checker.FailureText;
    TNotifyUpdateDlg dlg;
    dlg.ShowResult(checker);
    // Only the header's start is compared, because failure headers go on with a detail.
    EXPECT_EQ(dlg.lblHeader->text().left(static_cast<int>(std::string(c.Header).size())).toStdString(),
              c.Header);
    // Plain text keeps an answer from ever being read as markup.
    EXPECT_EQ(dlg.lblHeader->textFormat(), Qt::PlainText);
    const std::string link = dlg.lblLink->text().toStdString();
    EXPECT_EQ(link.rfind(Server.Url("/svc/"), 0), 0u) << link;
  }
  std::lock_guard<std::mutex> g(Mutex);
  ASSERT_FALSE(Paths.empty());
  // The running version 4.5.2.220321 is compared with the answer, so "4.5.3" is newer (third part
  // 3 > 2) while "4.5" and "4.4" are not, even though the header names the running version as 4.5.
  EXPECT_EQ(Paths[0],
            "/svc/versioncheck.php?product=Tabulon&os=" + GetPlatformName() + "&version=4.5.2.220321");
  EXPECT_EQ(Server.Count("POST") + Server.Count("HEAD"), 0) << "a plain GET, nothing else";
}

TEST_F(UpdateCheckTest, ASilentServiceGivesCouldNotCheckWithinTheTimeout) {
  Configure();
  Silent = true;
  TUpdateChecker checker;
  // With a 1 s stall timeout against the 15 s pause, the check has to give up well inside 6 s.
  checker.Settings.StallTimeoutSec = 1;
  auto start = std::chrono::steady_clock::now();
  checker.Check();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_TRUE(checker.CheckFailed);
  EXPECT_FALSE(checker.UpdateAvailable);
  EXPECT_EQ(checker.LatestVersion, "4.5");
}

TEST_F(UpdateCheckTest, TheDailyRuleTheOptOutAndTheFirstRun) {
  Configure();
  TUpdateChecker checker;
  // With no stored state, the first call counts as the first run and writes NotNotifyUpdate=False.
  EXPECT_TRUE(checker.ShouldCheck()) << "first run";
  EXPECT_TRUE(checker.FirstRun);
  EXPECT_NE(ConfIni().find("NotNotifyUpdate=False"), std::string::npos) << ConfIni();
  checker.Check(); // stores today
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char stamp[16];
  // The stored date is the local date as YYYYMMDD.
  std::strftime(stamp, sizeof stamp, "%Y%m%d", &today);
  EXPECT_EQ(ReadAppSetting("CheckUpdateDate"), stamp);

  const struct {
    const char *NotNotify, *Date;
    long HoursLater;
    bool Due;
  } cases[] = {
      {"False", nullptr, 0, false},  {"False", nullptr, 23, false},  {"False", nullptr, 25, true},
      {"0", "19991231", 0, true},    {"-1", "19991231", 0, false},   {"True", "19991231", 0, false},
      {"junk", "19991231", 0, true}, {"False", "2024x101", 0, true},
  };
  // With today's date stored, 23:01 is still today and not due, while 01:01 on the next day is.
  // "0" and an unreadable "junk" count as opted in, "-1" and "True" as opted out, and a malformed
  // date makes the check due.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.NotNotify) + " " + (c.Date ? c.Date : stamp) + " +" +
                 std::to_string(c.HoursLater));
    WriteAppSetting("NotNotifyUpdate", c.NotNotify);
    WriteAppSetting("CheckUpdateDate", c.Date ? c.Date : stamp);
    TUpdateChecker later;
    std::tm midnight = today;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    // tm_isdst of -1 lets mktime find the daylight-saving state, so midnight is right on change
    // days; the extra 60 s keeps each time off the exact hour.
    midnight.tm_isdst = -1;
    const std::time_t at = std::mktime(&midnight) + c.HoursLater * 3600 + 60;
    // Now is replaced so that ShouldCheck judges the chosen moment instead of the clock.
    later.Now = [at] { return at; };
    EXPECT_EQ(later.ShouldCheck(), c.Due);
    EXPECT_FALSE(later.FirstRun);
  }
}

TEST_F(UpdateCheckTest, TheNoticeWaitsUntilTheLogonDialogHasClosed) {
  Configure();
  SetAnswer("4.6");
  QMainWindow window;
  window.show();
  // The logon dialog of the start-up stands in front when the answer arrives.
  QDialog logon(&window);
  logon.setModal(true);
  logon.show();
  auto notice = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TNotifyUpdateDlg*>(w) && w->isVisible()) return static_cast<TNotifyUpdateDlg*>(w);
    return static_cast<TNotifyUpdateDlg*>(nullptr);
  };
  // The answer arrives while the modal logon dialog is still open; after the check ends, 300 ms
  // more of the event loop give any notice the chance to show, and none may.
  TNotifyUpdateDlg::AutoCheck(&window);
  ASSERT_TRUE(WaitFor([] { return !TUpdateChecker::GetInstance().IsCheckRunning(); }));
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(notice(), nullptr) << "two modal dialogs over each other";
  std::string header;
  // The act is queued before the logon closes, so it catches the notice that shows only after
  // that.
  OnNextModal([&](QWidget* w) {
    if (auto* l = w->findChild<QLabel*>("lblHeader")) header = l->text().toStdString();
    if (auto* b = w->findChild<QPushButton*>("btnClose")) b->click();
  });
  logon.accept();
  ASSERT_TRUE(WaitFor([&] { return !header.empty(); }));
  EXPECT_EQ(header, "Updates are available for Tabulon, version 4.6");
}

TEST_F(UpdateCheckTest, TheAutomaticCheckNeverHoldsUpTheWindowAndOffersTheNewVersion) {
  Configure();
  SetAnswer("4.6");
  QMainWindow window;
  window.show();
  std::string header, caption;
  bool optOutUnticked = false;
  // The act is queued before AutoCheck so that it catches the notice whenever it opens.
  OnNextModal([&](QWidget* w) {
    caption = w->windowTitle().toStdString();
    if (auto* l = w->findChild<QLabel*>("lblHeader")) header = l->text().toStdString();
    auto* box = w->findChild<QCheckBox*>("chkNotShow");
    optOutUnticked = box && !box->isChecked();
    if (box) box->click(); // "Do not remind me again"
    if (auto* b = w->findChild<QPushButton*>("btnClose")) b->click();
  });
  auto start = std::chrono::steady_clock::now();
  TNotifyUpdateDlg::AutoCheck(&window);
  // Returning within 500 ms shows that AutoCheck does not wait for the service.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_TRUE(WaitFor([&] { return !header.empty(); }));
  EXPECT_EQ(caption, "Upgrade Notify");
  EXPECT_EQ(header, "Updates are available for Tabulon, version 4.6");
  EXPECT_TRUE(optOutUnticked);
  // Clicking "Do not remind me again" stores "-1" at once.
  EXPECT_EQ(ReadAppSetting("NotNotifyUpdate"), "-1");
  ASSERT_TRUE(WaitFor([] { return !TUpdateChecker::GetInstance().IsCheckRunning(); }));

  // Opted out: the next start sends nothing; "Check Update" still asks.
  const int before = Requests();
  // After opting out, AutoCheck starts nothing, so the request count stays the same.
  TNotifyUpdateDlg::AutoCheck(&window);
  EXPECT_FALSE(TUpdateChecker::GetInstance().IsCheckRunning());
  EXPECT_EQ(Requests(), before);
  SetAnswer("4.5");
  OnNextModal([&](QWidget* w) {
    caption = w->windowTitle().toStdString();
    if (auto* l = w->findChild<QLabel*>("lblHeader")) header = l->text().toStdString();
    static_cast<QDialog*>(w)->accept();
  });
  caption.clear();
  // CheckNow asks the service despite the opt-out, shows its result under the caption "Check
  // Update", and sends exactly one request.
  TNotifyUpdateDlg::CheckNow(&window);
  ASSERT_TRUE(WaitFor([&] { return !caption.empty(); }));
  EXPECT_EQ(caption, "Check Update");
  EXPECT_EQ(header, "This is the latest version (4.5) of Tabulon");
  EXPECT_EQ(Requests(), before + 1);
}

TEST_F(UpdateCheckTest, ASilentServiceDoesNotDelayTheWindowAndShowsNothing) {
  Configure();
  Silent = true;
  // The shared instance's settings are changed here and set back to their defaults at the end, so
  // that the 1 s timeout does not reach later tests.
  TUpdateChecker::GetInstance().Settings.StallTimeoutSec = 1;
  QMainWindow window;
  window.show();
  auto start = std::chrono::steady_clock::now();
  TNotifyUpdateDlg::AutoCheck(&window);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // Right after AutoCheck returns, the check is still waiting on the silent service.
  EXPECT_TRUE(TUpdateChecker::GetInstance().IsCheckRunning());
  ASSERT_TRUE(WaitFor([] { return !TUpdateChecker::GetInstance().IsCheckRunning(); }, 8000));
  EXPECT_TRUE(TUpdateChecker::GetInstance().CheckFailed);
  // A failed automatic check leaves no modal dialog open.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a failed automatic check stays silent";
  TUpdateChecker::GetInstance().Settings = {};
}

} // namespace
