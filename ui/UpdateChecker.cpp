/*
 * Asks a web service for the product's newest version and compares it with the running one. One
 * TUpdateChecker, from GetInstance, holds the result: Check fetches in the calling thread,
 * StartCheck fetches in a TBackgroundTask and applies the answer in Answered, which then runs the
 * callbacks queued by WhenAnswered. ShouldCheck allows a check on the first run and then once a
 * day, using a stored notify flag and the day of the last check that Apply writes.
 */
#include "ui/UpdateChecker.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/WebService.h"
#include "platform/http/HttpClient.h"
#include "platform/rtl/StrUtils.h"
#include "ui/BackgroundTask.h"

#include <chrono>
#include <exception>
#include <new>

using platform::http::THttpClient;

namespace {

const char* const NotNotifyKey = "NotNotifyUpdate";
const char* const CheckDateKey = "CheckUpdateDate";

// Midnight at the start of the stored day "yyyymmdd" in local time; false when the text is no
// such day.
bool StoredDayStart(const std::string& text, std::time_t& start) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::tm t{};
  t.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(text.substr(4, 2)) - 1;
  t.tm_mday = std::stoi(text.substr(6, 2));
  t.tm_isdst = -1;
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31) return false;
  start = std::mktime(&t);
  return start != static_cast<std::time_t>(-1);
}

std::string DayText(std::time_t when) {
  std::tm t{};
  localtime_r(&when, &t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &t);
  return buf;
}

} // namespace

// "1.10.3" gives 1, 10, 3; an empty part ("1..2", "2." or ""), any other character, a part over 9
// digits or more than 4 parts fails, and 9 digits keep std::stol from overflowing.
bool ParseDottedVersion(const std::string& text, std::vector<long>& parts) {
  parts.clear();
  std::string number;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (number.empty() || number.size() > 9) return false;
      parts.push_back(std::stol(number));
      number.clear();
    } else if (text[i] >= '0' && text[i] <= '9') {
      number += text[i];
    } else {
      return false;
    }
  }
  return parts.size() <= 4;
}

// Missing parts count as 0, so "2.1" equals "2.1.0"; parts compare as numbers, so "2.10" is above
// "2.9".
int CompareDottedVersions(const std::string& a, const std::string& b) {
  std::vector<long> pa, pb;
  ParseDottedVersion(a, pa);
  ParseDottedVersion(b, pb);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Created on the first call and kept until the program ends.
TUpdateChecker& TUpdateChecker::GetInstance() {
  static TUpdateChecker instance;
  return instance;
}

TUpdateChecker::TUpdateChecker() : CurrentVersion(ProductShortVersion) {}

// A check still under way ends by its timeouts; its answer is dropped.
// A check still under way is waited for (its timeouts are short).
TUpdateChecker::~TUpdateChecker() = default;

bool TUpdateChecker::IsConfigured() {
  return WebServiceConfigured();
}

std::string TUpdateChecker::VersionCheckUrl() {
  const std::string base = WebServiceUrl("versioncheck.php");
  if (base.empty()) return {};
  return base + "?product=" + platform::http::UrlEncode(ProductName) +
         "&os=" + platform::http::UrlEncode(GetPlatformName()) +
         "&version=" + platform::http::UrlEncode(ProductVersion);
}

std::string TUpdateChecker::DownloadPageUrl() {
  const std::string base = WebServiceUrl("download.php");
  return base.empty() ? base : base + "?product=" + platform::http::UrlEncode(ProductName);
}

std::string TUpdateChecker::UpdateNewsUrl() {
  const std::string base = WebServiceUrl("update_news.php");
  return base.empty() ? base : base + "?product=" + platform::http::UrlEncode(ProductName);
}

// Also sets NotNotify and FirstRun. With no stored flag the run counts as first: "False" is stored
// and the answer is yes. A true flag or a missing date answers no, a date that is no day answers
// yes; otherwise yes once more than 24 hours have passed since midnight of the stored day, so from
// the next midnight on.
bool TUpdateChecker::ShouldCheck() {
  if (!IsConfigured()) return false;
  const std::string notNotify = ReadAppSetting(NotNotifyKey);
  FirstRun = false;
  if (!notNotify.empty()) {
    NotNotify = platform::rtl::StrToBoolDef(notNotify, false);
  } else {
    WriteAppSetting(NotNotifyKey, "False");
    NotNotify = false;
    FirstRun = true;
  }
  if (FirstRun) return true;
  if (NotNotify) return false;
  const std::string stored = ReadAppSetting(CheckDateKey);
  if (stored.empty()) return false;
  std::time_t dayStart = 0;
  // A damaged date must not stop the checks for good.
  if (!StoredDayStart(stored, dayStart)) return true;
  return std::difftime(Now(), dayStart) > 24 * 60 * 60;
}

// With no URL it records the failure itself, so callers simply stop on an empty result.
std::string TUpdateChecker::PrepareCheck() {
  CurrentVersion = ProductShortVersion;
  const std::string url = VersionCheckUrl();
  if (url.empty()) {
    CheckFailed = true;
    UpdateAvailable = false;
    FailureText = "No web service is configured.";
    return {};
  }
  TLog::GetGlobalLogger()->Debug("TUpdateChecker.Check " + platform::http::UrlForDisplay(url));
  return url;
}

bool TUpdateChecker::StartCheck() {
  if (Checking) return false;
  const std::string url = PrepareCheck();
  if (url.empty()) return false;
  // The task and its Finished connection are made once and reused, so Answered runs once per
  // check.
  if (!Task) {
    Task = std::make_unique<TBackgroundTask>();
    QObject::connect(Task.get(), &TBackgroundTask::Finished, Task.get(), [this] { Answered(); });
  }
  // The worker gets copies of the URL and settings; its answer goes into Pending, which Answered
  // reads after Finished.
  const TUpdateCheckSettings settings = Settings;
  Checking = Task->Start([this, url, settings] { Pending = Fetch(url, settings); });
  return Checking;
}

// Checking is cleared and Waiting swapped out before the callbacks run, so a callback calling
// WhenAnswered runs at once and a new check queues into a fresh list.
void TUpdateChecker::Answered() {
  Apply(Pending);
  Checking = false;
  std::vector<std::function<void()>> waiting;
  waiting.swap(Waiting);
  for (auto& then : waiting)
    then();
}

void TUpdateChecker::WhenAnswered(std::function<void()> then) {
  if (!Checking) {
    then();
    return;
  }
  Waiting.push_back(std::move(then));
}

void TUpdateChecker::Check() {
  if (Checking) return;
  const std::string url = PrepareCheck();
  if (url.empty()) return;
  Apply(Fetch(url, Settings));
}

// A std::exception becomes the answer's text with Ok false, so the caller gets an answer instead
// of an exception.
TUpdateChecker::TAnswer TUpdateChecker::Fetch(const std::string& url, const TUpdateCheckSettings& settings) {
  TAnswer answer;
  try {
    THttpClient client;
    client.Options.ConnectTimeoutSec = settings.ConnectTimeoutSec;
    client.Options.StallTimeoutSec = settings.StallTimeoutSec;
    client.Options.MaxBodyBytes = settings.MaxAnswerBytes;
    client.Options.MaxRedirects = 3;
    client.Options.UserAgent = "Mozilla/5.0 (compatible; " + THttpClient::ShortName() + ")";
    answer.Text = client.GetText(url);
    answer.Ok = true;
  } catch (const std::bad_alloc&) {
    answer.Text = "Out of memory";
  } catch (const std::exception& e) {
    answer.Text = e.what();
  }
  return answer;
}

void TUpdateChecker::Apply(const TAnswer& answer) {
  CheckFailed = false;
  FailureText.clear();
  UpdateAvailable = false;
  std::vector<long> parts;
  if (!answer.Ok) {
    CheckFailed = true;
    FailureText = answer.Text;
    LatestVersion = CurrentVersion;
  } else {
    LatestVersion = platform::rtl::Trim(answer.Text);
    if (!ParseDottedVersion(LatestVersion, parts)) {
      // An error page or an empty body is no version: nothing to offer, and no claim that
      // this version is the latest either.
      CheckFailed = true;
      FailureText = "The service did not answer with a version number.";
      LatestVersion = CurrentVersion;
    } else {
      UpdateAvailable = CompareDottedVersions(LatestVersion, ProductVersion) > 0;
    }
  }
  TLog::GetGlobalLogger()->Debug("TUpdateChecker.Check " + (CheckFailed ? "could not check: " + FailureText
                                                                        : "latest " + LatestVersion));
  // The day is stored after failures too, so ShouldCheck waits a day either way; an error storing
  // it is logged, not thrown.
  try {
    WriteAppSetting(CheckDateKey, DayText(Now()));
  } catch (const std::exception& e) {
    TLog::GetGlobalLogger()->Log(llWarn, "TUpdateChecker.Check " + std::string(e.what()));
  }
}
