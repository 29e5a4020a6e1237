// The error-report dialog: an exception thrown in a window's handler reaches it and the program
// goes on; without a service it offers copy and save only; with one it sends only on the
// button or the link, and the picture is of our own window.
#include "ui/ExceptionReportDlg.h"

#include "core/AppSettings.h"
#include "core/DebugHelper.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/WebService.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GuiRun.h"
#include "ui/LinkLabel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

namespace {

// What a failed post says after its reason.
constexpr const char* kNotSent =
    "\r\n\r\nThe report was not sent. \"Copy Report\" or \"Save Report...\" keeps it.";

// A memo that is not found gives a marker naming it, so the comparison fails and says which memo
// was missing instead of dereferencing null.
std::string Text(QWidget* dlg, const char* memo) {
  auto* m = dlg->findChild<QPlainTextEdit*>(memo);
  return m ? m->toPlainText().toStdString() : "<no " + std::string(memo) + ">";
}

// ASSERT_NE in a void helper only returns from this helper; the calling test goes on, with the
// failure recorded.
void Click(QWidget* dlg, const char* button) {
  auto* b = dlg->findChild<QPushButton*>(button);
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

// Each test gets a loopback server answering the report path; Status is the answer every post
// gets, so a test sets an error status before the post it wants to fail.
class ExceptionReportDlgTest : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    TDebugHelper::Initialize();
    // The handler may run while the test thread reads Requests and Posts, so Requests is guarded
    // by RequestsMutex and Posts is atomic.
    Server.On("/svc/report_exception.php", [this](const TRequest& r, TConnection& c) {
      {
        std::lock_guard<std::mutex> g(RequestsMutex);
        Requests.push_back(r);
      }
      ++Posts;
      c.Send(TLoopbackServer::Answer(r, Status, "ok"));
    });
  }
  // The posts received, their multipart boundaries (made afresh for every post) replaced.
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> g(RequestsMutex);
    std::vector<std::string> bodies;
    for (const TRequest& r : Requests) {
      std::string body = r.Body;
      // The boundary runs from just after "boundary=" (9 characters) to the end of that header
      // line: "...; boundary=XyZ\r\n" gives XyZ. A form-encoded post has no boundary, and its body
      // is kept as it is.
      const size_t at = r.Head.find("boundary=");
      if (at != std::string::npos) {
        const std::string boundary = r.Head.substr(at + 9, r.Head.find("\r\n", at) - at - 9);
        // Every occurrence is replaced, so that two posts of the same report compare equal even
        // though each gets a fresh boundary.
        for (size_t p = body.find(boundary); p != std::string::npos; p = body.find(boundary, p))
          body.replace(p, boundary.size(), "BOUNDARY");
      }
      bodies.push_back(body);
    }
    return bodies;
  }
  // A window of ours on screen and its picture in the settings folder, as a report is made with.
  void ShowWithPicture(QMainWindow& window, std::string& shot) {
    // The capture needs a window of ours on screen, so the helper waits for it to be visible; its
    // ASSERTs end only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    shot = GetAppDataDir() + "screenshot.jpg";
    ASSERT_TRUE(TExceptionReportDlg::CaptureScreenshot(shot));
  }
  TLoopbackServer Server;
  // Atomic because the server's handler increments it while the test reads it.
  std::atomic<int> Posts{0};
  // Sent as the status line of every answer; any value other than a success makes the post fail.
  std::string Status = "200 OK";
  std::mutex RequestsMutex;
  std::vector<TRequest> Requests;
};

// Clicks a label as a user does: pressed and released on its words.
void ClickLabel(QLabel* label) {
  // The click lands in the label's centre, on its words, where a press and release count as a
  // click.
  QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
}

TEST_F(ExceptionReportDlgTest, AnExceptionInAWindowHandlerReachesTheReportAndTheProgramGoesOn) {
  TLog::GetGlobalLogger()->Debug("TMainForm.actImportExecute opening the wizard");
  TGuiRunOptions options;
  // As the application's handler does: log the error, then show the report.
  options.OnException = [](const std::string& m) {
    TLog::GetGlobalLogger()->Error(m);
    ShowExceptionReport(m);
  };
  std::string shown, report, logFile;
  bool sendOffered = true, ranAfter = false;
  options.OnStarted = [&] {
    // Registered before the throw, so when the report opens modally the test reads what it shows
    // and then cancels, which lets the modal call return.
    OnNextModal([&](QWidget* dlg) {
      shown = Text(dlg, "memMessage");
      report = Text(dlg, "MemReport");
      if (auto* l = dlg->findChild<QLabel*>("LblLogFile")) logFile = l->text().toStdString();
      sendOffered = dlg->findChild<QPushButton*>("OKBtn")->isVisible();
      Click(dlg, "CancelBtn");
    });
    // Thrown from a zero-delay timer so that the exception leaves an event handler inside the
    // running loop, which is the path RunGUI must catch.
    QTimer::singleShot(0, [] { throw std::runtime_error("Cannot open <file> x.xlsx"); });
    // Runs 50 ms later, once the report has closed; closing every top-level window then ends
    // RunGUI, and ranAfter shows the loop kept dispatching after the exception.
    QTimer::singleShot(50, [&] {
      if (QApplication::activeModalWidget()) return; // still open: the test fails below
      ranAfter = true;
      for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    });
  };
  // Static because QApplication requires argc and argv to stay valid for as long as the
  // application object lives.
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  app_.reset(); // the window run makes its own application
  EXPECT_EQ(RunGUI(argc, argv, options), 0);
  EXPECT_EQ(shown, "Cannot open <file> x.xlsx");
  EXPECT_NE(report.find("msg: Cannot open <file> x.xlsx"), std::string::npos) << report;
  EXPECT_NE(report.find("TMainForm.actImportExecute opening the wizard"), std::string::npos)
      << "the report carries the log: " << report;
  EXPECT_NE(report.find("[error]\tCannot open <file> x.xlsx"), std::string::npos) << report;
  EXPECT_NE(logFile.find("exception.log"), std::string::npos) << logFile;
  // No service address was written in this test, so the send button stays hidden.
  EXPECT_FALSE(sendOffered) << "no service configured";
  EXPECT_TRUE(ranAfter) << "the event loop went on after the report";
}

TEST_F(ExceptionReportDlgTest, WithoutAServiceTheReportIsCopiedOrSavedAndNeverSent) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  const std::string saved = (root_ / "my report.txt").string();
  // The scripted answer to the save dialog: accepted, with this path, which has a space in it.
  prompter.Paths.push_back({true, saved});
  TExceptionReportDlg dlg;
  dlg.SetMessage("Access violation at address 1234");
  // An empty picture file means no picture, so the picture box stays unticked.
  dlg.SetScreenshotFile("");
  dlg.Prepare();
  // A message that starts with "Access violation" is shown by its class, while the report keeps
  // the raw message, as the find below checks.
  EXPECT_EQ(dlg.memMessage->toPlainText(), "Memory Error");
  // isVisibleTo(&dlg) asks whether the button would show with the dialog, so it works before
  // show().
  EXPECT_FALSE(dlg.OKBtn->isVisibleTo(&dlg));
  dlg.show();
  ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }));
  // No link that would send, and the reason why not; clicking the words sends nothing.
  for (TLinkLabel* link : dlg.findChildren<TLinkLabel*>())
    EXPECT_FALSE(link->isVisible() && !link->text().isEmpty()) << link->text().toStdString();
  auto* service = dlg.findChild<QLabel*>("LblService");
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->isVisible());
  EXPECT_EQ(service->text(), "No error-report service is configured. Copy or save the report to pass it on.");
  // An arrow cursor: with nothing to send, the notice is plain words and not a link.
  EXPECT_EQ(service->cursor().shape(), Qt::ArrowCursor);
  ClickLabel(service);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.ChkScreenshot->isChecked()) << "no picture was taken";
  dlg.BtnCopy->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), dlg.Report.ReportText());
  EXPECT_NE(dlg.Report.ReportText().find("msg: Access violation at address 1234"), std::string::npos);
  dlg.BtnSave->click();
  ASSERT_EQ(prompter.PathRequests.size(), 1u);
  EXPECT_EQ(prompter.PathRequests[0].Kind, TFileDialogKind::Save);
  std::ifstream in(saved);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), dlg.Report.ReportText());
  QString shown = QString::fromStdString(s.str());
  // The saved file has CR LF line ends and the memo shows LF ones, so they are made alike before
  // comparing.
  shown.replace("\r\n", "\n");
  EXPECT_EQ(shown, dlg.MemReport->toPlainText()) << "what is saved is what was shown";
  // Called directly, past the hidden button, to show that sending itself refuses without a
  // service.
  dlg.SendReport(); // not offered, and not possible
  EXPECT_FALSE(dlg.Sent);
  EXPECT_EQ(Server.Count("POST"), 0);
}

TEST_F(ExceptionReportDlgTest, WithAServiceOnlyTheButtonSendsAndAFailureIsShown) {
  WriteAppSetting(WebServiceAddressKey, Server.Url("/svc"));
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  TLog::GetGlobalLogger()->Debug("before the failure");
  {
    TExceptionReportDlg dlg;
    dlg.SetMessage("Cannot connect");
    dlg.SetScreenshotFile("");
    dlg.Prepare();
    EXPECT_TRUE(dlg.OKBtn->isVisibleTo(&dlg));
    // Not the default button, so Enter in the dialog cannot post a report.
    EXPECT_FALSE(dlg.OKBtn->isDefault()) << "Enter must not send";
    // Unticking the log rebuilds the shown text without it.
    dlg.ChkLog->setChecked(false);
    EXPECT_EQ(dlg.MemReport->toPlainText().toStdString().find("before the failure"), std::string::npos)
        << "the shown text follows the choice";
    dlg.CancelBtn->click();
    EXPECT_FALSE(dlg.Sent);
    EXPECT_EQ(Posts, 0) << "closing sends nothing";
  }
  {
    TExceptionReportDlg dlg;
    dlg.SetMessage("Cannot connect");
    dlg.SetScreenshotFile("");
    dlg.Prepare();
    dlg.OKBtn->click();
    EXPECT_TRUE(dlg.Sent);
    EXPECT_EQ(Posts, 1);
    // A post that succeeds takes the debug log with it, so the line logged before it is gone from
    // TDebugHelper's text.
    EXPECT_EQ(TDebugHelper::GetLogText().find("before the failure"), std::string::npos)
        << "the sent log is not sent again";
  }
  Status = "500 Internal Server Error";
  // One Ok for the message box that reports the failed post.
  prompter.Answers.push_back(TPromptButton::Ok);
  {
    TExceptionReportDlg dlg;
    dlg.SetMessage("Cannot connect");
    dlg.SetScreenshotFile("");
    dlg.Prepare();
    dlg.OKBtn->click();
    EXPECT_FALSE(dlg.Sent);
    ASSERT_EQ(prompter.Asked.size(), 1u);
    // The message is "The report was not accepted: " followed by the answer's status line and
    // kNotSent.
    EXPECT_EQ(prompter.Asked[0].Text,
              "The report was not accepted: HTTP/1.1 500 Internal Server Error" + std::string(kNotSent));
  }
}

// A post that cannot reach the service says why, that the report was not sent and how to keep
// it; the dialog stays open, Copy still hands the report out, and no thanks follow. The report
// carries the system facts the application gave.
TEST_F(ExceptionReportDlgTest, APostThatFailsSaysTheReportWasNotSentAndTheDialogStays) {
  std::string closed;
  {
    TLoopbackServer gone;
    closed = gone.Url("/svc");
  }
  WriteAppSetting(WebServiceAddressKey, closed);
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  prompter.Answers.push_back(TPromptButton::Ok);
  bool stayed = false;
  std::string copied, report;
  // ShowExceptionReport runs the dialog modally, so the test acts from inside it: send, copy, then
  // cancel to end the modal call.
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TExceptionReportDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->OKBtn->click();
    stayed = dlg->isVisible();
    dlg->BtnCopy->click();
    copied = QApplication::clipboard()->text().toStdString();
    report = dlg->Report.ReportText();
    dlg->CancelBtn->click();
  });
  // The second argument is the system info; it shows in the info field after "System Info: ".
  ShowExceptionReport("Cannot open file \"a.xlsx\"", "Linux64\r\nDest DB Version: 10.11.6-MariaDB");
  ASSERT_EQ(prompter.Asked.size(), 1u) << "the failure, and no thanks";
  const std::string said = prompter.Asked[0].Text;
  // rfind from position 0 returns 0 only if the text starts with the reason, so it serves as a
  // starts-with test.
  EXPECT_EQ(said.rfind("Couldn't connect to server", 0), 0u) << said;
  const std::string notSent = kNotSent;
  // The size check comes first so that the subtraction in compare cannot wrap around when the text
  // is shorter than kNotSent.
  EXPECT_TRUE(said.size() > notSent.size() &&
              said.compare(said.size() - notSent.size(), notSent.size(), notSent) == 0)
      << said;
  EXPECT_TRUE(stayed) << "the report can still be copied or saved";
  EXPECT_EQ(copied, report);
  EXPECT_NE(report.find("info: Exception: Cannot open file \"a.xlsx\"\r\n\r\nSystem Info: Linux64\r\nDest DB "
                        "Version: 10.11.6-MariaDB\n"),
            std::string::npos)
      << report;
}

// "Report error and search the solution" is a link that sends the report "Send Report" sends and
// then closes the dialog; a post that fails is said and leaves the dialog open.
TEST_F(ExceptionReportDlgTest, TheLinkPostsWhatSendReportPostsThenCloses) {
  WriteAppSetting(WebServiceAddressKey, Server.Url("/svc"));
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  QMainWindow window;
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(ShowWithPicture(window, shot));
  // Each pass runs the same steps, first without the picture and then with it.
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "with the picture" : "without a picture");
    // Logged afresh on every pass because a successful send empties the log.
    TLog::GetGlobalLogger()->Debug("TMainForm.actImportExecute"); // a sent log is emptied
    // Made together, so that both carry the same debug log.
    TExceptionReportDlg byButton, byLink;
    for (TExceptionReportDlg* d : {&byButton, &byLink}) {
      d->SetMessage("Access violation at address 1234");
      d->SetScreenshotFile(picture ? shot : "");
      d->Prepare();
      d->show();
    }
    // The link can only be clicked once its dialog is on screen.
    ASSERT_TRUE(WaitFor([&] { return byLink.isVisible(); }));
    auto* link = byLink.findChild<TLinkLabel*>("LblNotify");
    ASSERT_NE(link, nullptr) << "the notice is a link";
    EXPECT_TRUE(link->isVisible());
    EXPECT_EQ(link->text(), "Report error and search the solution");
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(Posts, 0) << "showing sends nothing";

    // Button first, then link, so posts[0] is the button's post and posts[1] the link's.
    byButton.OKBtn->click();
    ClickLabel(link);
    EXPECT_TRUE(byLink.Sent);
    EXPECT_FALSE(byLink.isVisible()) << "the dialog closes after the post";
    EXPECT_EQ(byLink.result(), QDialog::Accepted);
    const std::vector<std::string> posts = Received();
    ASSERT_EQ(posts.size(), 2u);
    // They compare equal only because Received replaced each post's own boundary.
    EXPECT_EQ(posts[1], posts[0]) << "the link posts what the button posts";
    EXPECT_NE(posts[0].find("address"), std::string::npos) << posts[0];
    EXPECT_NE(posts[0].find("TMainForm.actImportExecute"), std::string::npos)
        << "the log goes too: " << posts[0];
    EXPECT_EQ(posts[0].find("filename=\"screenshot.jpg\"") != std::string::npos, picture) << posts[0];
    // Cleared under the lock and counted from zero again, so the next pass sees only its own two
    // posts.
    std::lock_guard<std::mutex> g(RequestsMutex);
    Requests.clear();
    Posts = 0;
  }
  // The streamed message is evaluated only when the check fails, so front() is reached only when
  // Asked is not empty.
  EXPECT_TRUE(prompter.Asked.empty()) << prompter.Asked.front().Text;

  Status = "500 Internal Server Error";
  prompter.Answers.push_back(TPromptButton::Ok);
  TExceptionReportDlg dlg;
  dlg.SetMessage("Cannot connect");
  dlg.SetScreenshotFile("");
  dlg.Prepare();
  dlg.show();
  ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }));
  // A failing post by the link leaves the dialog open and the link still active, so it can be
  // tried again.
  ClickLabel(dlg.LblNotify);
  EXPECT_EQ(Posts, 1);
  EXPECT_FALSE(dlg.Sent);
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text,
            "The report was not accepted: HTTP/1.1 500 Internal Server Error" + std::string(kNotSent));
  EXPECT_TRUE(dlg.isVisible()) << "the report can still be copied or saved";
  EXPECT_EQ(dlg.LblNotify->cursor().shape(), Qt::PointingHandCursor);
  window.close();
}

TEST_F(ExceptionReportDlgTest, ThePictureIsOfOurOwnWindowOnly) {
  const std::string shot = (root_ / "screenshot.jpg").string();
  // With no window of ours on screen, nothing is captured.
  EXPECT_FALSE(TExceptionReportDlg::CaptureScreenshot(shot)) << "no window, no picture";
  // An old file in place lets the last lines show it is removed and not kept as a new picture.
  std::ofstream(shot) << "an old picture";
  QMainWindow window;
  window.resize(321, 203);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
  ASSERT_TRUE(TExceptionReportDlg::CaptureScreenshot(shot));
  QImage picture(QString::fromStdString(shot));
  ASSERT_FALSE(picture.isNull());
  // The picture has the window's size in device pixels, so on a display with a ratio of 2 a
  // 321x203 window gives 642x406.
  EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio());
  {
    TExceptionReportDlg dlg;
    dlg.SetScreenshotFile(shot);
    dlg.Prepare();
    EXPECT_TRUE(dlg.ChkScreenshot->isChecked());
    EXPECT_FALSE(dlg.ImgScreenshot->pixmap().isNull());
    EXPECT_TRUE(dlg.Report.SendsScreenshot());
    // Unticking the box stops the picture from going out and shows "(none)" in the report.
    dlg.ChkScreenshot->setChecked(false);
    EXPECT_FALSE(dlg.Report.SendsScreenshot());
    EXPECT_NE(dlg.MemReport->toPlainText().indexOf("screenshot: (none)"), -1);
    // A file that does not exist clears the picture and unticks the box.
    dlg.SetScreenshotFile((root_ / "missing.jpg").string());
    EXPECT_FALSE(dlg.ChkScreenshot->isChecked());
    EXPECT_TRUE(dlg.Report.ScreenshotFile.empty());
  }
  // A modal window in front (a wizard page, a dialog) is the one that failed, whichever window
  // is active: a run on its worker thread reports while none may be.
  QDialog page(&window);
  page.setWindowModality(Qt::ApplicationModal);
  page.resize(413, 157);
  page.show();
  ASSERT_TRUE(WaitFor([&] { return page.isVisible(); }));
  // The main window is made active again to show that the modal page is chosen regardless of which
  // window is active.
  window.activateWindow();
  EXPECT_EQ(TExceptionReportDlg::FailedWindow(), &page);
  ASSERT_TRUE(TExceptionReportDlg::CaptureScreenshot(shot));
  EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), page.size() * page.devicePixelRatio());
  page.close();
  // Once the page is closed, the main window is the one that failed.
  EXPECT_EQ(TExceptionReportDlg::FailedWindow(), &window);
  window.close();
  // With every window closed the capture fails and the file is deleted as well.
  EXPECT_FALSE(TExceptionReportDlg::CaptureScreenshot(shot));
  EXPECT_FALSE(std::ifstream(shot).good()) << "an earlier picture is never passed off as this one";
}

// "Save Report..." saves the picture beside the report, and the saved text names that copy: the
// one in the settings folder is replaced by the next report's. The report shows the reason.
TEST_F(ExceptionReportDlgTest, SaveReportPutsThePictureBesideTheReport) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  QMainWindow window;
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(ShowWithPicture(window, shot));
  // The picture is saved beside the report under the same stem, "run 1.jpg".
  const std::string saved = (root_ / "reports" / "run 1.txt").string();
  std::filesystem::create_directories(root_ / "reports");
  prompter.Paths.push_back({true, saved});
  TExceptionReportDlg dlg;
  dlg.SetMessage("Convert Has Exception.\r\nIn GridDataConverter.Execute, vector::_M_range_check");
  dlg.SetScreenshotFile(shot);
  dlg.Prepare();
  // The memo shows the whole message with its CR LF turned into LF.
  EXPECT_EQ(dlg.memMessage->toPlainText().toStdString(),
            "Convert Has Exception.\nIn GridDataConverter.Execute, vector::_M_range_check")
      << "the reason, not the heading alone";
  dlg.BtnSave->click();
  const std::string picture = (root_ / "reports" / "run 1.jpg").string();
  ASSERT_TRUE(std::filesystem::exists(picture));
  EXPECT_EQ(QImage(QString::fromStdString(picture)).size(), QImage(QString::fromStdString(shot)).size());
  std::ifstream in(saved);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("screenshot: run 1.jpg (a picture of the Tabulon window)"), std::string::npos)
      << text.str();
  // Without the picture, none is written.
  std::filesystem::remove(picture);
  // Unticking the picture before a second save means no picture file comes back.
  dlg.ChkScreenshot->setChecked(false);
  prompter.Paths.push_back({true, saved});
  dlg.BtnSave->click();
  EXPECT_FALSE(std::filesystem::exists(picture));
  window.close();
}

} // namespace
