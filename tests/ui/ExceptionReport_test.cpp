// The error report's content and its post to a report service on 127.0.0.1: what the user
// reads is what is sent, nothing goes out without a configured service, and an answer that is
// not a success is not taken for one.
#include "ui/ExceptionReport.h"

#include "core/AppSettings.h"
#include "core/WebService.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/ui/UiTestSupport.h"

#include <fstream>
#include <mutex>
#include <sstream>

using platform::http::EncodeFormFields;
using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

namespace {

// Each post is kept whole, head and body, under Mutex, and answered with Status.
class ExceptionReportTest : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    Server.On("/svc/report_exception.php", [this](const TRequest& r, TConnection& c) {
      std::lock_guard<std::mutex> g(Mutex);
      Got.push_back(r);
      c.Send(TLoopbackServer::Answer(r, Status, "ok"));
    });
  }
  // Points the service address setting at the loopback server; until it is called no service is
  // configured.
  void Configure() { WriteAppSetting(WebServiceAddressKey, Server.Url("/svc")); }
  TExceptionReport Sample() const {
    TExceptionReport r;
    // The & checks that form encoding keeps the message unchanged.
    r.Message = "Access violation at address 0000 & more";
    r.LogText = "[error]\tTConvertSession.Run failed\n[debug]\tstep 2\n";
    return r;
  }

  TLoopbackServer Server;
  std::mutex Mutex;
  std::vector<TRequest> Got;
  std::string Status = "200 OK";
};

// A class is given only to a message that starts with a known phrase: "Access violation" later in
// a sentence is shown as it stands, and markup is shown as text.
TEST(ExceptionReportClassify, ShortClassesForKnownMessagesElseTheMessage) {
  const struct {
    const char *Message, *Shown;
    bool Link;
  } cases[] = {
      {"Assertion failure (x.pas, line 3)", "Assertion failure", false},
      {"Access violation at address 0040", "Memory Error", false},
      {"UniDAC: lost connection", "Database Error", false},
      {"Cannot load client library libmongoc-1.0.so",
       "Cannot load client library libmongoc-1.0.so\r\n\r\nYou need to install the MongoDB C Driver.", true},
      {"Cannot load client library libmysql.so", "Cannot load client library libmysql.so", false},
      {"The memory is in an Access violation", "The memory is in an Access violation", false},
      {"<b>not markup</b>", "<b>not markup</b>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TExceptionReport::Classify(c.Message), c.Shown);
    // Only the client-library message that gets an install hint also has a link.
    EXPECT_EQ(!TExceptionReport::ClassifyLink(c.Message).empty(), c.Link) << c.Message;
  }
}

TEST_F(ExceptionReportTest, TheFieldsCarryTheMessageUnchangedAndTheLogOnlyWhenIncluded) {
  TExceptionReport r = Sample();
  const auto fields = r.Fields();
  std::vector<std::string> names;
  for (const auto& f : fields)
    names.push_back(f.Name);
  // The fields go out in this order, with the log always last, even when it is empty.
  EXPECT_EQ(names, (std::vector<std::string>{"app_name", "os_version", "app_version", "info", "msg", "log"}));
  EXPECT_EQ(fields[0].Value, "Tabulon");
  EXPECT_EQ(fields[1].Value, GetPlatformName());
  EXPECT_EQ(fields[2].Value, "4.5.2.220321");
  // The info field is "Exception: " plus the message, a blank line, then "System Info: " plus the
  // platform name.
  EXPECT_EQ(fields[3].Value,
            "Exception: Access violation at address 0000 & more\r\n\r\nSystem Info: " + GetPlatformName());
  EXPECT_EQ(fields[4].Value, r.Message) << "posted as raised, not as classified";
  EXPECT_EQ(fields[5].Value, r.LogText);
  const std::string text = r.ReportText();
  for (const auto& f : fields)
    EXPECT_NE(text.find(f.Value), std::string::npos) << f.Name;
  EXPECT_NE(text.find("screenshot: (none)"), std::string::npos) << text;

  // Leaving the log out empties its field but keeps it, and the text then shows "log: (none)".
  r.IncludeLog = false;
  EXPECT_EQ(r.Fields()[5].Value, "");
  EXPECT_EQ(r.ReportText().find("TConvertSession.Run failed"), std::string::npos);
  EXPECT_NE(r.ReportText().find("log: (none)"), std::string::npos);
}

TEST_F(ExceptionReportTest, NothingIsSentWithoutAService) {
  TExceptionReport r = Sample();
  // No address has been written in this test, so there is no service to send to.
  EXPECT_FALSE(TExceptionReport::CanSend());
  EXPECT_THROW(r.Send(), Exception);
  EXPECT_EQ(Server.Count("POST"), 0);
  // Saving is what is left: the file holds the report's text exactly.
  const std::string file = (root_ / "report.txt").string();
  r.SaveToFile(file);
  // Read in binary, so that line ends are compared byte for byte.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), r.ReportText());
}

TEST_F(ExceptionReportTest, PostsAsAFormWithoutPictureAndAsMultipartWithIt) {
  Configure();
  ASSERT_TRUE(TExceptionReport::CanSend());
  TExceptionReport r = Sample();
  // The first post has no picture, so it goes as a url-encoded form.
  r.Send();

  r.ScreenshotFile = (root_ / "screenshot.jpg").string();
  std::ofstream(r.ScreenshotFile, std::ios::binary) << "\xFF\xD8jpeg";
  r.IncludeLog = false;
  // The second has a picture file and the log left out, so it goes as multipart with an empty log
  // field.
  r.Send();
  EXPECT_NE(r.ReportText().find("screenshot: screenshot.jpg"), std::string::npos);

  r.IncludeScreenshot = false;
  // The third has the picture file still in place but unticked, so it goes as a form again.
  r.Send();

  std::lock_guard<std::mutex> g(Mutex);
  ASSERT_EQ(Got.size(), 3u);
  EXPECT_NE(Got[0].Head.find("application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_EQ(Got[0].Body, EncodeFormFields(Sample().Fields())) << "exactly the fields the user read";
  EXPECT_NE(Got[1].Head.find("multipart/form-data"), std::string::npos);
  EXPECT_NE(Got[1].Body.find("filename=\"screenshot.jpg\""), std::string::npos);
  // The log part's headers end in a blank line and the next CR LF follows at once, so nothing is
  // between them.
  EXPECT_NE(Got[1].Body.find("name=\"log\"\r\n\r\n\r\n"), std::string::npos) << "the log field goes empty";
  EXPECT_EQ(Got[1].Body.find("TConvertSession.Run failed"), std::string::npos);
  EXPECT_EQ(Got[2].Head.find("multipart"), std::string::npos) << "an unticked picture is not sent";
}

TEST_F(ExceptionReportTest, AnAnswerOtherThanSuccessIsAFailure) {
  Configure();
  for (const char* status : {"500 Internal Server Error", "404 Not Found"}) {
    Status = status;
    try {
      Sample().Send();
      ADD_FAILURE() << "taken for sent: " << status;
    } catch (const platform::http::EHttpError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("The report was not accepted: HTTP/1.1 ") + status);
    }
  }
  // An address where the connection fails also ends in EHttpError, the same type as a refusing
  // answer.
  WriteAppSetting(WebServiceAddressKey, "http://127.0.0.1:1/");
  EXPECT_THROW(Sample().Send(), platform::http::EHttpError);
}

} // namespace
