#pragma once
// The content of an error report: the message, the system facts, the debug log and an optional
// picture of our own window, as form fields for the maker's error-report service. The user
// reads exactly this text before anything leaves the machine, and can copy or save it instead;
// without a configured service (core/WebService.h) nothing is ever sent.
#include "core/AppSettings.h"
#include "platform/http/HttpClient.h"

#include <string>
#include <vector>

class TExceptionReport {
public:
  std::string Message; // as raised; the dialog shows it classified
  // The application's system facts: the platform and, for each side logged on, its server's
  // version ("Dest DB Version: ..."). The application hands them in; the platform alone by default.
  std::string SystemInfo = GetPlatformName();
  std::string ScreenshotFile; // a picture of our window taken for this report; empty when none
  bool IncludeScreenshot = true;
  bool IncludeLog = true;
  std::string LogText;      // the debug log when the report was made
  std::string ErrorLogFile; // where the error log of the run is kept
  long TimeoutSec = 15;

  // The text the dialog shows for a message: short classes for memory and database errors, a
  // hint for a missing client library, else the message itself.
  static std::string Classify(const std::string& message);
  // The address that explains the hint of Classify; empty when there is none.
  static std::string ClassifyLink(const std::string& message);

  // The endpoint ("report_exception.php" of the web service); empty when none is configured.
  static std::string EndpointUrl();
  static bool CanSend() { return !EndpointUrl().empty(); }

  // The form fields in the order sent: app_name, os_version, app_version, info, msg, log (the
  // screenshot goes as a file part of its own).
  std::vector<platform::http::THttpClient::TFormField> Fields() const;
  bool SendsScreenshot() const { return IncludeScreenshot && !ScreenshotFile.empty(); }
  // Every field as "name: value", the screenshot named by its file: what Send transmits, and
  // what Copy and Save hand out.
  std::string ReportText() const;
  // Posts the report: multipart with the picture, else URL-encoded. A failed transfer or an
  // answer other than 2xx raises with the reason; nothing is sent without an endpoint.
  void Send() const;
  // Writes ReportText into FileName (replaced atomically). A picture that goes with the report is
  // copied beside it (PictureFileFor) and the saved text names that copy; returns the copy's
  // name, empty when there is no picture.
  std::string SaveToFile(const std::string& fileName) const;
  // The picture's name beside a saved report: the report's name with ".jpg".
  static std::string PictureFileFor(const std::string& reportFile);
};
