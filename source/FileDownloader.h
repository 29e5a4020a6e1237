#pragma once
// Downloading a source workbook from a URL into a local file, with progress reports and a stop
// button. The bytes go to a ".part" file beside the target, which replaces the target only when
// the transfer ended complete; a failed or stopped download leaves the previous file as it was.
#include "platform/http/HttpClient.h"
#include "platform/rtl/Stream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TProgressMonitor;

// Limits of a download; the size limit and the time limit come from conf.ini ("App",
// "DownloadSizeLimitMB" and "DownloadTimeLimitSec").
struct TDownloadSettings {
  std::int64_t MaxBytes = std::int64_t(1) << 30; // 1 GiB
  // The whole download, however steadily its bytes arrive: a server that sends a byte now and
  // then must not hold a scheduled run forever.
  long TimeLimitSec = 30 * 60;
  long ConnectTimeoutSec = 30;
  long StallTimeoutSec = 60;
};

// The settings with the size limit and the time limit read from conf.ini when it holds a
// positive number (of megabytes, of seconds) there.
TDownloadSettings LoadDownloadSettings();

// A stream that reports, after every read or write, how far its position is into an expected
// size. The expected size only scales the percentage: the inner stream is never sized by it.
class TStreamAdapter : public TStream {
public:
  TStreamAdapter(std::unique_ptr<TStream> Inner, std::int64_t ExpectedSize);
  std::function<void(TStreamAdapter& Sender, int Percent)> OnProgress;
  int Percent = 0;
  std::unique_ptr<TStream> InnerStream;
  std::int64_t ExpectedSize;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Percent := position / expected size x 100, truncated, at most 100; 100 when no size is
  // expected; then OnProgress.
  virtual void DoProgress();
};

class TFileDownloader {
public:
  TFileDownloader();
  TFileDownloader(const TFileDownloader&) = delete;
  TFileDownloader& operator=(const TFileDownloader&) = delete;

  platform::http::THttpClient HttpClient;
  TDownloadSettings Settings;
  TProgressMonitor* ProgressMonitor = nullptr; // not owned, may be unset
  std::int64_t ContentLength = 0;              // announced by the HEAD answer, 0 when none
  // Set by Cancel, which a window may call from its own thread while Download runs on another:
  // the download stops at once, also between its requests. A new Download starts with it clear.
  std::atomic<bool> Cancelled{false};
  // When set: the caller's stop flag (not owned), which stops the download as Cancel does and,
  // unlike Cancel, holds from before the download began.
  const std::atomic<bool>* StopFlag = nullptr;
  // Bytes written so far by the running download; readable from another thread.
  std::atomic<std::int64_t> BytesReceived{0};

  void SetProgressMonitor(TProgressMonitor* Monitor) { ProgressMonitor = Monitor; }
  // Downloads Url into FileName; true when the file was replaced, false when the user stopped
  // the download. Failures raise the HTTP client's error (EHttpError) or a file error.
  bool Download(const std::string& Url, const std::string& FileName);
  // Stops the download under way, from any thread.
  void Cancel();
  bool StopAsked() const { return Cancelled || (StopFlag && *StopFlag); }
  void DoProgress(TStreamAdapter& Sender, int Percent);

private:
  bool DownloadWithin(const std::string& Url, const std::string& FileName, double Deadline);
};

// GET of a text, with the user agent "Mozilla/5.0 (compatible; " + the client's short name +
// ")"; a status other than 200 raises the client's error.
std::string HttpGetText(const std::string& Url);

// A safe local file name for what a URL names: the text after the last "/" of the URL without
// its query and fragment, percent-decoded, reduced to a base name (no "/", no "..", no leading
// ".", no control characters); "download" when nothing is left.
std::string ExtractUrlFileName(const std::string& Url);
