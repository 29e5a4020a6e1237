// The Open Url page driven through its widgets against a server on 127.0.0.1: the URL proposes
// a local file, Save File shows the bytes as they arrive, Stop keeps the previous file, and Next
// lets the user on only with a complete download.
#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/ui/PageTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileNameEdit.h"
#include "ui/OpenUrlDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

std::string Workbook() {
  return platform::rtl::ReadFileText(std::string(TABULON_TEST_DATA_DIR) + "/../../samples/sample.xlsx");
}

// The body in pieces of 200 bytes, 40 ms apart.
void Trickle(const TRequest& r, TConnection& c, const std::string& body) {
  if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n") ||
      r.Method == "HEAD")
    return;
  for (size_t at = 0; at < body.size(); at += 200)
    if (!c.Send(body.substr(at, 200)) || !c.Pause(40)) return;
}

class OpenUrlPage : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Downloads go where the user keeps sessions: this test's folder.
    SetLastSessionFolder(root_.string() + "/");
    Body = Workbook();
    Server.On("/files/orders.xlsx", [this](const TRequest& r, TConnection& c) { Trickle(r, c, Body); });
    Session = Family.NewSession("ExcelToTable", "Url");
    Page = std::make_unique<TOpenUrlDlg>("Excel");
    Page->Session = Session.get();
    Page->OnNext = [this](TWizardDlg*) { ++Nexts; };
    Page->Enter(TPageEntry::For(*Session));
    Page->show();
  }
  void TearDown() override {
    Page.reset();
    Session.reset();
    WindowTest::TearDown();
  }
  TFileSourceOptions& Source() {
    return dynamic_cast<TFileSourceOptions&>(*Session->SourceSetOptions->SourceOptions);
  }
  void TypeUrl(const std::string& url) { Page->edtUrl->setText(QString::fromStdString(url)); }
  // Clicks Stop once the page has shown that more than Bytes arrived.
  void StopAfter(std::int64_t bytes) {
    auto* timer = new QTimer(Page.get());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this, timer, bytes] {
      if (Page->Downloader.Downloader.BytesReceived <= bytes) return;
      timer->stop();
      Page->btnStopSave->click();
    });
    timer->start();
  }

  TLoopbackServer Server;
  std::string Body;
  ui_test::TFamilySide Family;
  std::unique_ptr<TConvertSession> Session;
  std::unique_ptr<TOpenUrlDlg> Page;
  int Nexts = 0;
};

TEST_F(OpenUrlPage, TheUrlProposesAFileInTheUsersFolder) {
  // Never the program's settings folder: the home folder until a session was saved or opened,
  // then that session's folder.
  SetLastSessionFolder("");
  TypeUrl("https://example.org/data/report.xlsx");
  EXPECT_EQ(Page->edtSaveToFileName->FileName(), platform::rtl::GetHomeDir() + "report.xlsx");
  const std::string dir = (root_ / "sessions").string() + "/";
  fs::create_directories(dir);
  SetLastSessionFolder(dir);
  struct TCase {
    const char *Url, *File;
  } cases[] = {
      // The URL's own extension stays when a reader takes it; else the page's kind's.
      {"https://example.org/data/report.xlsx?id=3", "report.xlsx"},
      {"https://example.org/data/", "a.xls"},
      {"https://someone:secret@example.org/get/book.ods#top", "book.ods"},
      {"https://example.org/Data/Sheet.XLSM", "Sheet.xlsm"},
      {"https://example.org/list.csv", "list.csv"},
      {"https://example.org/notes.pdf", "notes.xls"},
  };
  for (const auto& c : cases) {
    TypeUrl(c.Url);
    EXPECT_EQ(Page->edtSaveToFileName->FileName(), dir + c.File) << c.Url;
  }
}

TEST_F(OpenUrlPage, SaveFileShowsTheBytesAndNextTakesTheFile) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  TypeUrl(Server.Url("/files/orders.xlsx"));
  const std::string file = Page->edtSaveToFileName->FileName();
  EXPECT_EQ(file, root_.string() + "/orders.xlsx");
  QString during;
  bool stopUsable = false, saveUsable = true;
  auto* timer = new QTimer(Page.get());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (Page->Downloader.Downloader.BytesReceived < 1000 || !during.isEmpty()) return;
    QTimer::singleShot(200, Page.get(), [&] {
      during = Page->lblMessage->text();
      stopUsable = Page->btnStopSave->isEnabled();
      saveUsable = Page->btnSaveFile->isEnabled();
    });
    timer->stop();
  });
  timer->start();
  Page->btnSaveFile->click();

  EXPECT_TRUE(during.contains(QString::fromStdString(" bytes / " + std::to_string(Body.size()) + " bytes")))
      << during.toStdString();
  EXPECT_TRUE(stopUsable);
  EXPECT_FALSE(saveUsable);
  EXPECT_EQ(Page->lblMessage->text(), "Download Complete.");
  EXPECT_EQ(Page->pgSaveFile->value(), Page->pgSaveFile->maximum());
  EXPECT_TRUE(Page->btnSaveFile->isEnabled());
  EXPECT_FALSE(Page->btnStopSave->isEnabled());
  EXPECT_EQ(platform::rtl::ReadFileText(file), Body);

  Page->btnNext->click();
  EXPECT_TRUE(prompter.Asked.empty());
  EXPECT_EQ(Nexts, 1);
  EXPECT_EQ(Source().SourceUrl, Server.Url("/files/orders.xlsx"));
  EXPECT_EQ(Source().SourceFile, file);

  // Another address: nothing of the last download stays on the page.
  TypeUrl(Server.Url("/files/other.xlsx"));
  EXPECT_EQ(Page->lblMessage->text(), "");
  EXPECT_EQ(Page->lblPercent->text(), "");
  EXPECT_EQ(Page->pgSaveFile->value(), 0);
}

TEST_F(OpenUrlPage, StopKeepsThePreviousFileAndNextRefuses) {
  TScriptedPrompter prompter;
  prompter.Answers = {TPromptButton::Ok};
  TPrompterScope scope(prompter);
  TypeUrl(Server.Url("/files/orders.xlsx"));
  const std::string file = Page->edtSaveToFileName->FileName();
  std::ofstream(file) << "previous";
  StopAfter(1000);
  Page->btnSaveFile->click();
  EXPECT_EQ(Page->lblMessage->text(), "Download Stopped.");
  EXPECT_TRUE(Page->btnSaveFile->isEnabled());
  EXPECT_FALSE(Page->btnStopSave->isEnabled());
  EXPECT_EQ(platform::rtl::ReadFileText(file), "previous");
  EXPECT_FALSE(fs::exists(file + ".part"));

  Page->btnNext->click();
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text, "Download not complete, please try again.");
  EXPECT_EQ(Nexts, 0);
}

TEST_F(OpenUrlPage, NextChecksTheInputs) {
  const std::string missing = (root_ / "missing.xls").string();
  const std::string present = (root_ / "present.xls").string();
  std::ofstream(present) << "x";
  struct TCase {
    std::string Url, File, Message;
  } cases[] = {
      {"  ", present, "Please enter URL."},
      {"http://example.org/a.xlsx", " ", "Please enter \"Save To\" filename."},
      {"http://example.org/a.xlsx", missing, "File " + missing + " not exists."},
      {"http://example.org/a.xlsx", present, "Download not complete, please try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    TScriptedPrompter prompter;
    prompter.Answers = {TPromptButton::Ok};
    TPrompterScope scope(prompter);
    TypeUrl(c.Url);
    Page->edtSaveToFileName->SetFileName(c.File);
    Page->btnNext->click();
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_EQ(prompter.Asked[0].Text, c.Message);
    EXPECT_EQ(Nexts, 0);
  }
}

} // namespace
