#include "ui/BackgroundDownload.h"

#include "session/ProgressMonitor.h"
#include "session/TimeTexts.h"
#include "ui/BackgroundTask.h"
#include "ui/RunningWork.h"

#include <QTimer>

#include <atomic>
#include <climits>
#include <exception>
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

TBackgroundDownload::TBackgroundDownload() = default;

TBackgroundDownload::~TBackgroundDownload() = default;

void TBackgroundDownload::Stop() {
  if (Task) Task->RequestStop();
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

bool TBackgroundDownload::Run(const std::string& url, const std::string& fileName) {
  auto scope = TRunningWork::TryStart("Download", [this] { Stop(); });
  if (!scope) return false;
  TBackgroundTask task;
  TRelay relay(Downloader, task);
  Downloader.SetProgressMonitor(&relay);
  const std::string unitText = Display ? Display->UnitText : std::string();
  if (Display) {
    Display->Reset();
    Display->StartTick = TickMs();
  }

  // A stop that came between two requests of the download is repeated until it takes.
  QTimer repeat;
  repeat.setInterval(100);
  QObject::connect(&repeat, &QTimer::timeout, [this] { Downloader.HttpClient.Abort(); });
  QObject::connect(&task, &TBackgroundTask::StopRequested, &repeat, [this, &repeat] {
    Downloader.Cancel();
    repeat.start();
  });
  std::int64_t shown = -1;
  QObject::connect(&task, &TBackgroundTask::Progress, &repeat, [&] {
    relay.Pending = false;
    const std::int64_t bytes = Downloader.BytesReceived;
    if (bytes != shown && relay.Total >= 0) {
      ShowBytes(bytes, relay.Total);
      shown = bytes;
    }
  });

  bool replaced = false;
  std::exception_ptr error;
  Task = &task;
  try {
    task.Run([&] { replaced = Downloader.Download(url, fileName); });
  } catch (...) {
    error = std::current_exception();
  }
  Task = nullptr;
  repeat.stop();
  Downloader.SetProgressMonitor(nullptr);

  const bool stopped = task.IsStopRequested() || Downloader.Cancelled;
  if (Display) {
    if (!error && replaced) {
      const std::int64_t bytes = Downloader.BytesReceived;
      const std::int64_t total = relay.Total;
      ShowBytes(bytes, total > 0 ? total : bytes);
      Display->SetPosition(Display->BarMax);
    }
    if (stopped && !replaced)
      Display->SetInfoText("Download Stopped.");
    else if (!error)
      Display->SetInfoText(relay.TakeInfo());
    Display->UnitText = unitText;
  }
  // A stop that ended a request early can surface as the request's failure.
  if (error && !(stopped && !replaced)) std::rethrow_exception(error);
  return replaced;
}
