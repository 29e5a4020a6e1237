#pragma once
// Asks the maker's version-check service whether a newer version exists: automatically once a
// day at start-up unless the user opted out, and on demand. The service is a setting (see
// core/WebService.h); without it nothing is ever sent. The request runs off the window thread
// with short timeouts, so a slow or silent service never holds up a window; its answer is
// applied on the window thread, whose event loop is never held up. Only a version number higher than ours is
// offered, and nothing is downloaded or run: the user gets a link to the download page.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBackgroundTask;

struct TUpdateCheckSettings {
  long ConnectTimeoutSec = 5;
  long StallTimeoutSec = 5;           // a service that sends nothing for this long failed
  std::int64_t MaxAnswerBytes = 1024; // a version number is short; anything longer is no answer
};

// Splits "4.5.2.220321" into its numbers; false unless the text is 1 to 4 numbers of digits
// joined by single points.
bool ParseDottedVersion(const std::string& text, std::vector<long>& parts);
// Compares two dotted versions number by number (a missing number counts as 0): below 0 when
// A is older, 0 when equal, above 0 when A is newer. Both must parse.
int CompareDottedVersions(const std::string& a, const std::string& b);

class TUpdateChecker {
public:
  static TUpdateChecker& GetInstance();

  TUpdateChecker();
  ~TUpdateChecker();
  TUpdateChecker(const TUpdateChecker&) = delete;
  TUpdateChecker& operator=(const TUpdateChecker&) = delete;

  bool UpdateAvailable = false; // the last check found a newer version
  bool NotNotify = false;       // the user opted out of the automatic check
  bool FirstRun = false;        // "NotNotifyUpdate" did not exist yet when it was read
  bool CheckFailed = false;     // the last check got no usable answer
  std::string FailureText;      // why, as the user may read it
  std::string CurrentVersion;   // "4.5"
  std::string LatestVersion;    // the service's answer, trimmed
  TUpdateCheckSettings Settings;
  // The clock of the daily rule (tests set it).
  std::function<std::time_t()> Now = [] { return std::time(nullptr); };

  // False when no web service is configured: then nothing below sends anything.
  static bool IsConfigured();
  static std::string VersionCheckUrl(); // with the query of product, platform and version
  static std::string DownloadPageUrl();
  static std::string UpdateNewsUrl();

  // Whether the automatic check is due: never without a service; on the first run; never after
  // the user opted out; else when the stored day of the last check is over.
  bool ShouldCheck();
  // Starts a check on a worker thread and returns; its answer is applied on the window thread
  // when it comes. False when none was started (no service, or one runs).
  bool StartCheck();
  // Until the answer of the check under way is applied.
  bool IsCheckRunning() const { return Checking; }
  // Runs Then on the window thread once the answer of the check under way is applied, in the
  // order asked; at once when no check runs.
  void WhenAnswered(std::function<void()> then);
  // Checks and applies the answer before it returns (tests and callers without windows).
  void Check();

private:
  struct TAnswer {
    bool Ok = false;
    std::string Text;
  };
  // The URL to ask, or empty (then the failure is set) when no service is configured.
  std::string PrepareCheck();
  static TAnswer Fetch(const std::string& url, const TUpdateCheckSettings& settings);
  void Apply(const TAnswer& answer);
  void Answered();

  std::unique_ptr<TBackgroundTask> Task;
  TAnswer Pending; // written by the worker, read once Task has finished
  bool Checking = false;
  std::vector<std::function<void()>> Waiting;
};
