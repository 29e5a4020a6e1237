#include "ui/BackgroundDownload.h"

#include "session/ProgressMonitor.h"
#include "session/TimeTexts.h"
#include "ui/BackgroundTask.h"
#include "ui/RunningWork.h"

#include <atomic>
#include <climits>
#include <mutex>

// What the downloader tells its monitor on the worker thread, kept for the window thread: the
// announced length once it is known and the closing text ("Download Complete.", "Download
// Stopped."). Arriving bytes are told to the window by the task's Progress, one at a time: the
// next is sent once the window has taken the last, however fast the pieces come.
class TBackgroundDownload::TRelay : public TProgressMonitor {
public:
  TRelay(TFileDownloader& d, TBackgroundTask& task) : Downloader(d), Task(task) {}
  TFileDownloader& Downloader;
  TBackgroundTask& Task;
  std::atomic<std::int64_t> Total{-1};
  std::atomic<bool> Pending{false};

  void SetTotal(int) override { Total = Downloader.ContentLength; }
  void ReportProgress(int) override {
    if (!Pending.exchange(true)) Task.ReportProgress();
  }
  void SetPosition(int) override {}
  void Reset() override {}
  void SetStatusText(const std::string&) override {}
  void SetInfoText(const std::string& text) override {
    std::lock_guard<std::mutex> lock(Mutex);
    Info = text;
  }
  std::string TakeInfo() {
    std::lock_guard<std::mutex> lock(Mutex);
    return Info;
  }

private:
  std::mutex Mutex;
  std::string Info;
};

struct TBackgroundDownload::TScopeHolder {
  explicit TScopeHolder(TRunningWork::TScope s) : Scope(std::move(s)) {}
  TRunningWork::TScope Scope;
};

TBackgroundDownload::TBackgroundDownload() : Task(std::make_unique<TBackgroundTask>()) {
  Relay = std::make_unique<TRelay>(Downloader, *Task);
  // The transfers read the stop request themselves, so that a Stop made at any time (before
  // the first request, between two) holds: one request, once.
  Downloader.StopFlag = &StopRequest.FlagRef();
  QObject::connect(Task.get(), &TBackgroundTask::Progress, Task.get(), [this] {
    Relay->Pending = false;
    const std::int64_t bytes = Downloader.BytesReceived;
    if (bytes != Shown && Relay->Total >= 0) {
      ShowBytes(bytes, Relay->Total);
      Shown = bytes;
    }
  });
  QObject::connect(Task.get(), &TBackgroundTask::Finished, Task.get(), [this] { Finish(); });
}

TBackgroundDownload::~TBackgroundDownload() {
  if (IsRunning()) StopRequest.Request();
  Task.reset(); // waits for the worker
  Downloader.SetProgressMonitor(nullptr);
}

bool TBackgroundDownload::IsRunning() const {
  return Task->IsRunning();
}

void TBackgroundDownload::Stop() {
  if (IsRunning()) StopRequest.Request();
}

void TBackgroundDownload::ShowBytes(std::int64_t bytes, std::int64_t total) {
  if (!Display) return;
  if (total <= 0) {
    // Without an announced length there is no share to show, only the count.
    Display->SetTotal(-1);
    Display->ReportProgress(static_cast<int>(std::min<std::int64_t>(bytes, INT_MAX - 1)));
    Display->SetInfoText(std::to_string(bytes) + " bytes    Elapsed: " +
                         FormatElapsedTime(Display->NowTick() - Display->StartTick, false));
    return;
  }
  // The bar counts in ints: very large files count in kilobytes or megabytes.
  std::int64_t scale = 1;
  std::string unit = "bytes";
  if (total > INT_MAX / 2) {
    scale = 1024;
    unit = "KB";
  }
  if (total / scale > INT_MAX / 2) {
    scale = 1024 * 1024;
    unit = "MB";
  }
  Display->UnitText = unit;
  const int scaledTotal = static_cast<int>(total / scale);
  if (Display->Total != scaledTotal) Display->SetTotal(scaledTotal);
  Display->ReportProgress(static_cast<int>(std::min(bytes, total) / scale));
}

bool TBackgroundDownload::Start(const std::string& url, const std::string& fileName, TDone done) {
  if (IsRunning()) return false;
  TRunningWork::TScope scope = TRunningWork::TryStart("Download", [this] { Stop(); });
  if (!scope) return false;
  StopRequest.Reset();
  Relay->Total = -1;
  Relay->Pending = false;
  Relay->SetInfoText("");
  Shown = -1;
  Replaced = false;
  Downloader.SetProgressMonitor(Relay.get());
  UnitText = Display ? Display->UnitText : std::string();
  if (Display) {
    Display->Reset();
    Display->StartTick = TickMs();
  }
  Done = std::move(done);
  if (!Task->Start([this, url, fileName] { Replaced = Downloader.Download(url, fileName); })) {
    Downloader.SetProgressMonitor(nullptr);
    Done = nullptr;
    return false;
  }
  Work = std::make_unique<TScopeHolder>(std::move(scope));
  return true;
}

void TBackgroundDownload::Finish() {
  Work.reset();
  Downloader.SetProgressMonitor(nullptr);
  std::exception_ptr error = Task->Error();
  const bool stopped = StopRequest.Requested() || Downloader.Cancelled;
  if (Display) {
    if (!error && Replaced) {
      const std::int64_t bytes = Downloader.BytesReceived;
      const std::int64_t total = Relay->Total;
      ShowBytes(bytes, total > 0 ? total : bytes);
      Display->SetPosition(Display->BarMax);
    }
    if (stopped && !Replaced)
      Display->SetInfoText("Download Stopped.");
    else if (!error)
      Display->SetInfoText(Relay->TakeInfo());
    Display->UnitText = UnitText;
  }
  // A stop that ended a request early can surface as the request's failure.
  if (error && stopped && !Replaced) error = nullptr;
  TDone done = std::move(Done);
  Done = nullptr;
  if (done) done(Replaced, error);
}
