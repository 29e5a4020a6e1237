// Downloading a workbook from a server on 127.0.0.1: after every case the test looks at the
// target folder: the target holds either the complete new body or its previous content, and
// no ".part" file is left behind.
#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/Logger.h"
#include "core/MemoryLogAppender.h"
#include "platform/rtl/FileUtils.h"
#include "session/ProgressMonitor.h"
#include "source/FileDownloader.h"
#include "tests/platform/http/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>

using platform::http::EHttpError;
using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

namespace {

// Before any test runs, this points XDG_CONFIG_HOME at a fresh, empty temp folder, so anything
// that finds its configuration folder through that variable reads and writes there.
class TConfigEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    std::string T = ::testing::TempDir() + "download_cfg_XXXXXX";
    if (!mkdtemp(T.data())) throw std::runtime_error("mkdtemp");
    setenv("XDG_CONFIG_HOME", T.c_str(), 1);
  }
};
// Registration happens during static initialisation. GoogleTest takes ownership of the environment
// and calls its SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const ConfigEnv =
    ::testing::AddGlobalTestEnvironment(new TConfigEnvironment);

std::string Scratch() {
  std::string T = ::testing::TempDir() + "download_XXXXXX";
  if (!mkdtemp(T.data())) throw std::runtime_error("mkdtemp");
  return T + "/";
}

std::string ReadBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Lists the entries of a folder except "." and "..", sorted so they can be compared with an
// expected vector. A folder that cannot be opened gives an empty list.
std::vector<std::string> Files(const std::string& Dir) {
  std::vector<std::string> Names;
  if (DIR* D = opendir(Dir.c_str())) {
    while (dirent* E = readdir(D))
      if (std::string(E->d_name) != "." && std::string(E->d_name) != "..") Names.push_back(E->d_name);
    closedir(D);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Keeps every percentage reported and the last info text. OnReport runs inside each report, which
// lets a test act in the middle of a download, for example by cancelling it.
class TRecordingMonitor : public TMockProgressMonitor {
public:
  std::vector<int> Reports;
  std::string Info;
  std::function<void()> OnReport;
  void ReportProgress(int P) override {
    Reports.push_back(P);
    if (OnReport) OnReport();
  }
  void SetInfoText(const std::string& T) override { Info = T; }
};

// 40000 bytes of a..z repeated. The body is large enough to produce several progress reports and
// to pass the 20000-byte limit used in the streaming case.
const std::string Body = [] {
  std::string B;
  for (int I = 0; I < 40000; ++I)
    B += static_cast<char>('a' + I % 26);
  return B;
}();

class FileDownloaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    S.On("/data/book.xlsx",
         [](const TRequest& R, TConnection& C) { C.Send(TLoopbackServer::Answer(R, "200 OK", Body)); });
    // Answers with a 301 whose Location is the full URL of the workbook route. A successful
    // download here shows that redirects are followed.
    S.On("/moved", [this](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, "301 Moved", "", "Location: " + S.Url("/data/book.xlsx") + "\r\n"));
    });
    S.On("/tofile", [](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, "302 Found", "", "Location: file:///etc/hostname\r\n"));
    });
    // Announces 1000 bytes, sends 500 and closes the connection, so the body ends short. The HEAD
    // reply carries only the head.
    S.On("/short", [](const TRequest& R, TConnection& C) {
      std::string Head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n";
      C.Send(R.Method == "HEAD" ? Head : Head + std::string(500, 's'));
    });
    // The failure cases treat this reply as one without an announced length, so a size limit can
    // only be hit while the body streams.
    S.On("/unannounced", [](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, "200 OK", Body, "", false));
    });
    S.On("/huge", [](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, "200 OK", std::string(300000, 'h')));
    });
    // Announces 5000 bytes, sends four and then pauses with the connection open. The one-second
    // stall timeout set below is what ends the download.
    S.On("/slow", [](const TRequest& R, TConnection& C) {
      std::string Head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 5000\r\n\r\n";
      if (R.Method == "HEAD") {
        C.Send(Head);
        return;
      }
      C.Send(Head + "part");
      C.Pause(10000);
    });
    // HEAD announces the full body. GET sends it in 1000-byte chunks with a pause between them,
    // and stops once a send or pause fails. This gives 40 chunks, enough for a cancel to land
    // mid-transfer.
    S.On("/trickle", [](const TRequest& R, TConnection& C) {
      if (R.Method == "HEAD") {
        C.Send(TLoopbackServer::Answer(R, "200 OK", Body));
        return;
      }
      C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(Body.size()) +
             "\r\n\r\n");
      for (size_t I = 0; I < Body.size(); I += 1000)
        if (!C.Send(Body.substr(I, 1000)) || !C.Pause(20)) return;
    });
    // HEAD is refused with 405 although a GET would succeed. The failure cases expect the
    // downloader to give up without any GET.
    S.On("/nohead", [](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, R.Method == "HEAD" ? "405 Method Not Allowed" : "200 OK", Body));
    });
    Dir = Scratch();
    Target = Dir + "book.xlsx";
    // Every test starts with "previous" in the target, so a failure can be detected by checking
    // that this content survived.
    std::ofstream(Target, std::ios::binary) << "previous";
    D.SetProgressMonitor(&Monitor);
    D.Settings.StallTimeoutSec = 1;
  }
  TLoopbackServer S;
  std::string Dir, Target;
  TFileDownloader D;
  TRecordingMonitor Monitor;
};

// Covers three routes: a direct download, one that follows a redirect, and one whose length is not
// announced. The target is reset each time. The reports must never decrease and must end at 100.
TEST_F(FileDownloaderTest, CompleteDownloadsReplaceTheTarget) {
  for (const char* Path : {"/data/book.xlsx", "/moved", "/unannounced"}) {
    SCOPED_TRACE(Path);
    std::ofstream(Target, std::ios::binary) << "previous";
    Monitor.Reports.clear();
    EXPECT_TRUE(D.Download(S.Url(Path), Target));
    EXPECT_EQ(ReadBytes(Target), Body);
    EXPECT_EQ(Files(Dir), std::vector<std::string>{"book.xlsx"});
    EXPECT_EQ(Monitor.Info, "Download Complete.");
    ASSERT_FALSE(Monitor.Reports.empty());
    EXPECT_EQ(Monitor.Reports.back(), 100);
    for (size_t I = 1; I < Monitor.Reports.size(); ++I)
      EXPECT_LE(Monitor.Reports[I - 1], Monitor.Reports[I]);
  }
}

// Every case must throw EHttpError, leave "previous" in place and leave no ".part" beside it.
// Where Gets is set, the number of GETs is checked as well. For "/huge" it is zero, because the
// announced 300000 bytes already exceed the 100000 limit.
TEST_F(FileDownloaderTest, FailedDownloadsKeepThePreviousFile) {
  struct Case {
    const char* Path;
    std::int64_t Limit;
    int Gets; // GET requests expected, -1: any
  } Cases[] = {
      {"/tofile", 0, -1},         // a redirect to file:// is refused
      {"/short", 0, 1},           // fewer bytes than announced
      {"/unannounced", 20000, 1}, // over the limit while streaming
      {"/huge", 100000, 0},       // over the limit by its announced length: no GET at all
      {"/slow", 0, 1},            // the server stalls: timeout
      {"/nohead", 0, 0},          // HEAD refused: nothing written, no GET
      {"/nowhere", 0, 0},         // 404
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path);
    // The server's counter runs for the whole fixture, so the check uses the difference across one
    // download.
    int GetsBefore = S.Count("GET");
    D.Settings.MaxBytes = C.Limit;
    EXPECT_THROW(D.Download(S.Url(C.Path), Target), EHttpError);
    EXPECT_EQ(ReadBytes(Target), "previous");
    EXPECT_EQ(Files(Dir), std::vector<std::string>{"book.xlsx"}) << "no .part left";
    if (C.Gets >= 0) {
      EXPECT_EQ(S.Count("GET") - GetsBefore, C.Gets);
    }
  }
  // Without a previous file a failed download leaves nothing.
  std::string Fresh = Dir + "new.xlsx";
  // With no previous file, a failed download must leave neither the target nor a ".part" behind.
  EXPECT_THROW(D.Download(S.Url("/short"), Fresh), EHttpError);
  EXPECT_EQ(Files(Dir), std::vector<std::string>{"book.xlsx"});
}

// Cancelling does not throw: Download returns false and sets Cancelled. The ".part" file must
// exist while bytes arrive and must stay smaller than the whole body.
TEST_F(FileDownloaderTest, StopInTheMiddleRemovesThePart) {
  bool SawPart = false;
  Monitor.OnReport = [&] {
    SawPart = SawPart || platform::rtl::FileExists(Target + ".part");
    // The part holds what arrived, never a file pre-sized to the announced length.
    long long PartSize = -1;
    if (std::FILE* F = std::fopen((Target + ".part").c_str(), "rb")) {
      std::fseek(F, 0, SEEK_END);
      PartSize = std::ftell(F);
      std::fclose(F);
    }
    EXPECT_LT(PartSize, static_cast<long long>(Body.size()));
    // Cancel is called from inside the third progress report, which comes while the server is
    // still sending chunks.
    if (Monitor.Reports.size() == 3) D.Cancel();
  };
  EXPECT_FALSE(D.Download(S.Url("/trickle"), Target));
  EXPECT_TRUE(D.Cancelled);
  EXPECT_TRUE(SawPart) << "the bytes went to the .part file";
  EXPECT_EQ(Monitor.Info, "Download Stopped.");
  EXPECT_LT(Monitor.Reports.back(), 100);
  EXPECT_EQ(ReadBytes(Target), "previous");
  EXPECT_EQ(Files(Dir), std::vector<std::string>{"book.xlsx"});

  Monitor.OnReport = nullptr;
  // The same downloader must succeed afterwards, so the cancelled state is not carried into the
  // next run.
  EXPECT_TRUE(D.Download(S.Url("/data/book.xlsx"), Target)) << "a stopped downloader can run again";
  EXPECT_EQ(ReadBytes(Target), Body);
}

TEST_F(FileDownloaderTest, TheLogShowsNoCredentialsOrQuery) {
  TMemoryLogAppender Log;
  TLog::GetGlobalLogger()->AddAppender(&Log);
  std::string Url = S.Url("/data/book.xlsx");
  // Inserts a user name and password before the host. A query token is added on the next line.
  Url.insert(Url.find("127."), "someone:s3cret@");
  EXPECT_TRUE(D.Download(Url + "?token=t0ken", Target));
  try {
    D.Download(S.Url("/nowhere") + "?token=t0ken", Target);
  } catch (const EHttpError& E) {
    EXPECT_EQ(std::string(E.what()).find("t0ken"), std::string::npos);
  }
  TLog::GetGlobalLogger()->RemoveAppender(&Log);
  std::string Text = Log.GetText();
  // The log must hold the URL exactly as S.Url gives it. This shows the credentials and query were
  // removed, not that the URL was left out.
  EXPECT_NE(Text.find(S.Url("/data/book.xlsx")), std::string::npos) << Text;
  EXPECT_EQ(Text.find("s3cret"), std::string::npos);
  EXPECT_EQ(Text.find("someone"), std::string::npos);
  EXPECT_EQ(Text.find("t0ken"), std::string::npos);
}

TEST_F(FileDownloaderTest, GetTextSendsTheUserAgent) {
  std::string Agent;
  S.On("/version", [&](const TRequest& R, TConnection& C) {
    size_t P = R.Head.find("User-Agent: ");
    // 12 is the length of "User-Agent: ". The value runs up to the next CRLF.
    Agent = P == std::string::npos ? "" : R.Head.substr(P + 12, R.Head.find("\r\n", P) - P - 12);
    C.Send(TLoopbackServer::Answer(R, "200 OK", "1.2.3"));
  });
  EXPECT_EQ(HttpGetText(S.Url("/version")), "1.2.3");
  EXPECT_EQ(Agent, "Mozilla/5.0 (compatible; libcurl)");
  EXPECT_THROW(HttpGetText(S.Url("/nowhere")), EHttpError);
}

// The setting is a count of mebibytes: "2" gives 2*1024*1024. Empty, negative or non-numeric
// values fall back to 1 << 30. Both LoadDownloadSettings and a new downloader pick the setting up.
TEST(DownloadSettingsTest, TheSizeLimitComesFromConfIni) {
  struct Case {
    const char* Value;
    std::int64_t MaxBytes;
  } Cases[] = {{"2", 2 * 1024 * 1024},
               {"", std::int64_t(1) << 30},
               {"-5", std::int64_t(1) << 30},
               {"lots", std::int64_t(1) << 30}};
  for (const auto& C : Cases) {
    WriteAppSetting("DownloadSizeLimitMB", C.Value);
    EXPECT_EQ(LoadDownloadSettings().MaxBytes, C.MaxBytes) << C.Value;
    EXPECT_EQ(TFileDownloader().Settings.MaxBytes, C.MaxBytes) << C.Value;
  }
  // Resets the setting to empty so later tests see the default limit.
  WriteAppSetting("DownloadSizeLimitMB", "");
}

// The name is the last path segment, percent-decoded, with the query and fragment ignored. Slashes
// that come from decoding leave only the final part ("passwd"). An empty name or ".." becomes
// "download". A leading dot is removed. A doubled dot collapses and a decoded NUL is dropped
// ("a..b%00c" becomes "a.bc"). An invalid escape such as "%zz" is kept as written.
TEST(ExtractUrlFileNameTest, ASafeBaseName) {
  struct Case {
    const char* Url;
    const char* Name;
  } Cases[] = {
      {"https://example.com/data/report.xlsx", "report.xlsx"},
      {"https://example.com/data/", "download"},
      {"https://example.com/get?f=a/b.xlsx", "get"},
      {"https://example.com/x/my%20book.xlsx#sheet", "my book.xlsx"},
      {"https://example.com/..%2F..%2Fetc%2Fpasswd", "passwd"},
      {"https://example.com/%2E%2E", "download"},
      {"https://example.com/.hidden", "hidden"},
      {"https://example.com/a..b%00c.xlsx", "a.bc.xlsx"},
      {"report.xlsx", "report.xlsx"},
      {"https://example.com/%zz.csv", "%zz.csv"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ExtractUrlFileName(C.Url), C.Name) << C.Url;
}

} // namespace
