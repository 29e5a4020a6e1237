/*
 * Builds, renders, saves and posts an error report from the fields of TExceptionReport. Fields is
 * the one source of the form data: ReportText renders it for display, copying and saving, and Send
 * posts it. The text the user reads therefore holds the same values that are sent. Classify and
 * ClassifyLink are pure helpers for the dialog's message box. SaveToFile works on a copy, so the
 * object keeps naming the original picture.
 */
#include "ui/ExceptionReport.h"

#include "core/AppSettings.h"
#include "core/ProductInfo.h"
#include "core/WebService.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"

#include <cstdio>
#include <fstream>

using platform::http::EHttpError;
using platform::http::THttpClient;

std::string TExceptionReport::Classify(const std::string& message) {
  // rfind with position 0 tests a prefix: it can match only at the start.
  if (message.rfind("Assertion failure", 0) == 0) return "Assertion failure";
  if (message.rfind("Access violation", 0) == 0) return "Memory Error";
  if (message.find("UniDAC") != std::string::npos) return "Database Error";
  if (message.find("Cannot load client library") != std::string::npos &&
      message.find("libmongoc") != std::string::npos)
    return message + "\r\n\r\nYou need to install the MongoDB C Driver.";
  return message;
}

std::string TExceptionReport::ClassifyLink(const std::string& message) {
  // The link is tied to the hint by running Classify again and checking that it appended exactly
  // the client-library text; every other message gets no link.
  if (Classify(message) == message + "\r\n\r\nYou need to install the MongoDB C Driver.")
    return "https://mongoc.org/libmongoc/current/installing.html";
  return {};
}

std::string TExceptionReport::EndpointUrl() {
  return WebServiceUrl("report_exception.php");
}

std::vector<THttpClient::TFormField> TExceptionReport::Fields() const {
  return {
      {"app_name", ProductName},
      {"os_version", GetPlatformName()},
      {"app_version", ProductVersion},
      {"info", "Exception: " + Message + "\r\n\r\nSystem Info: " + SystemInfo},
      {"msg", Message},
      {"log", IncludeLog ? LogText : std::string()},
  };
}

std::string TExceptionReport::ReportText() const {
  std::string text;
  for (const auto& f : Fields()) {
    // The log gets its own form: the screenshot line comes first, since the picture is no form
    // field, and the log text follows on the lines after "log:".
    if (f.Name == "log") {
      text += "screenshot: " +
              (SendsScreenshot() ? platform::rtl::ExtractFileName(ScreenshotFile) + " (a picture of the " +
                                       ProductName + " window)"
                                 : std::string("(none)")) +
              "\n";
      text += "log:" + std::string(f.Value.empty() ? " (none)\n" : "\n" + f.Value);
      // Keeps the report ending in a line break when the log lacks a final one.
      if (!f.Value.empty() && f.Value.back() != '\n') text += "\n";
      continue;
    }
    text += f.Name + ": " + f.Value + "\n";
  }
  return text;
}

void TExceptionReport::Send() const {
  const std::string url = EndpointUrl();
  if (url.empty()) throw Exception("No error-report service is configured.");
  THttpClient client;
  client.Options.ConnectTimeoutSec = TimeoutSec;
  client.Options.StallTimeoutSec = TimeoutSec;
  // The answer body is capped at 64 KiB and at most three redirects are followed; TimeoutSec
  // bounds both connecting and a stalled transfer.
  client.Options.MaxBodyBytes = 64 * 1024;
  client.Options.MaxRedirects = 3;
  const auto response = SendsScreenshot() ? client.PostMultipart(url, Fields(), "screenshot", ScreenshotFile)
                                          : client.PostForm(url, Fields());
  // An answer such as 404 or 500 means that the report did not arrive: no thanks for it.
  if (response.StatusCode < 200 || response.StatusCode > 299)
    throw EHttpError("The report was not accepted: " + response.StatusLine, response.StatusCode);
}

std::string TExceptionReport::PictureFileFor(const std::string& reportFile) {
  std::string name = platform::rtl::ChangeFileExt(reportFile, ".jpg");
  // Keeps the picture from overwriting the report when the report's name already ends in ".jpg":
  // "r.jpg" gets "r.jpg.jpg".
  if (name == reportFile) name = reportFile + ".jpg";
  return name;
}

std::string TExceptionReport::SaveToFile(const std::string& fileName) const {
  // The picture goes beside the report, and the saved text names that copy: the one taken for
  // the report is replaced by the next report's.
  TExceptionReport saved = *this;
  if (SendsScreenshot()) {
    saved.ScreenshotFile = PictureFileFor(fileName);
    platform::rtl::WriteFileAtomic(saved.ScreenshotFile, platform::rtl::ReadFileText(ScreenshotFile));
  }
  platform::rtl::WriteFileAtomic(fileName, saved.ReportText());
  // Decided on the copy, after its ScreenshotFile was pointed at the saved picture.
  return saved.SendsScreenshot() ? saved.ScreenshotFile : std::string();
}
