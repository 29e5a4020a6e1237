// A download on a worker thread, shown on real progress widgets: the bytes arrive on the bar and
// the info line while the server trickles, Stop ends it even while the server sends nothing, and
// a stopped download leaves the previous file and no part file behind.
#include "platform/rtl/FileUtils.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BackgroundDownload.h"
#include "ui/WidgetProgressMonitor.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace {

using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

const std::string Body = [] {
  std::string b;
  for (int i = 0; i < 40000; ++i)
    b += static_cast<char>('a' + i % 26);
  return b;
}();

class BackgroundDownload : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    Target = (root_ / "book.xlsx").string();
    std::ofstream(Target) << "previous";
    W = std::make_unique<TWidgets>();
    Monitor.SetControls(&Bar(), &Info(), &W->Status, &Percent());
    Monitor.UnitText = "bytes";
    Download.Display = &Monitor;
    // 40 pieces of 1000 bytes, 40 ms apart.
    Server.On("/slow/book.xlsx", [](const TRequest& r, TConnection& c) {
      std::string head =
          "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(Body.size()) +
          "\r\n\r\n";
      if (!c.Send(head) || r.Method == "HEAD") return;
      for (size_t at = 0; at < Body.size(); at += 1000)
        if (!c.Send(Body.substr(at, 1000)) || !c.Pause(40)) return;
    });
    // A part of the body, then nothing for a long time.
    Server.On("/stall/book.xlsx", [](const TRequest& r, TConnection& c) {
      std::string head =
          "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(Body.size()) +
          "\r\n\r\n";
      if (!c.Send(head) || r.Method == "HEAD") return;
      if (c.Send(Body.substr(0, 500)) && c.Pause(30000)) c.Send(Body.substr(500));
    });
  }
  std::vector<std::string> Folder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Calls Act once, on the window thread, when the download has received more than Bytes.
  void WhenReceived(std::int64_t bytes, std::function<void()> act) {
    auto* timer = new QTimer(&Bar());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this, timer, bytes, act] {
      if (Download.Downloader.BytesReceived <= bytes) return;
      timer->stop();
      act();
    });
    timer->start();
  }

  void TearDown() override {
    W.reset();
    WindowTest::TearDown();
  }
  // Widgets exist only while the test's application does.
  struct TWidgets {
    QProgressBar Bar;
    QLabel Info, Status, Percent;
  };
  // A download started and followed by the window's event loop to its end: true when the file
  // was replaced; its error is raised.
  bool Run(const std::string& url) {
    bool ended = false, replaced = false;
    std::exception_ptr failure;
    EXPECT_TRUE(Download.Start(url, Target, [&](bool r, std::exception_ptr e) {
      ended = true;
      replaced = r;
      failure = e;
    }));
    EXPECT_TRUE(WaitFor([&] { return ended; }, 60000));
    if (failure) std::rethrow_exception(failure);
    return replaced;
  }
  QProgressBar& Bar() { return W->Bar; }
  QLabel& Info() { return W->Info; }
  QLabel& Percent() { return W->Percent; }

  TLoopbackServer Server;
  std::string Target;
  std::unique_ptr<TWidgets> W;
  TWidgetProgressMonitor Monitor;
  TBackgroundDownload Download;
};

TEST_F(BackgroundDownload, ShowsTheBytesAndEndsFull) {
  QString during;
  WhenReceived(10000, [&] { QTimer::singleShot(300, [&] { during = Info().text(); }); });
  EXPECT_TRUE(Run(Server.Url("/slow/book.xlsx")));
  EXPECT_TRUE(during.contains(" bytes / 40000 bytes")) << during.toStdString();
  EXPECT_EQ(platform::rtl::ReadFileText(Target), Body);
  EXPECT_EQ(Bar().value(), Bar().maximum());
  EXPECT_GT(Bar().maximum(), 0);
  EXPECT_EQ(Info().text(), "Download Complete.");
  EXPECT_EQ(Percent().text(), "100 %");
  EXPECT_EQ(Folder(), std::vector<std::string>{"book.xlsx"});
}

TEST_F(BackgroundDownload, StopKeepsThePreviousFile) {
  struct TCase {
    const char* Path;
    std::int64_t StopAfter;
  } cases[] = {{"/slow/book.xlsx", 5000}, {"/stall/book.xlsx", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    WhenReceived(c.StopAfter, [&] { Download.Stop(); });
    EXPECT_FALSE(Run(Server.Url(c.Path)));
    EXPECT_EQ(platform::rtl::ReadFileText(Target), "previous");
    EXPECT_EQ(Folder(), std::vector<std::string>{"book.xlsx"}) << "no part file is left";
    EXPECT_EQ(Info().text(), "Download Stopped.");
    EXPECT_LT(Bar().value(), Bar().maximum());
  }
}

TEST_F(BackgroundDownload, FailureReachesTheCaller) {
  EXPECT_THROW(Run(Server.Url("/missing.xlsx")), std::exception);
  EXPECT_EQ(platform::rtl::ReadFileText(Target), "previous");
  EXPECT_FALSE(Download.IsRunning());
}

} // namespace
