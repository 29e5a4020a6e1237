#pragma once
// A download runs on a worker thread while the window's event loop goes on, so that the page
// repaints, shows the bytes as they arrive and its Stop button acts even when the server sends
// nothing for a while. The progress reaches the page's display on the window thread only.
#include "session/StopRequest.h"
#include "source/FileDownloader.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

class TBackgroundTask;
class TGUIProgressMonitor;

class TBackgroundDownload {
public:
  TBackgroundDownload();
  // A download still under way is stopped and waited for.
  ~TBackgroundDownload();
  TBackgroundDownload(const TBackgroundDownload&) = delete;
  TBackgroundDownload& operator=(const TBackgroundDownload&) = delete;

  TFileDownloader Downloader;
  // Where the progress is shown (not owned): the bar counts bytes, the info line says how many
  // of how many arrived; may be unset.
  TGUIProgressMonitor* Display = nullptr;

  // The end of a download, on the window thread: Replaced when the file was replaced, false when
  // Stop ended it (the previous file is then left as it was); Error holds the downloader's error
  // when it failed.
  using TDone = std::function<void(bool Replaced, std::exception_ptr Error)>;
  // Starts downloading Url into FileName and returns; false (nothing started) when a download
  // runs already.
  bool Start(const std::string& Url, const std::string& FileName, TDone Done);
  // Stops the running download (from any thread): one request, which ends a transfer that
  // waits for bytes; nothing when none runs.
  void Stop();
  bool IsRunning() const;

private:
  class TRelay;
  void ShowBytes(std::int64_t Bytes, std::int64_t Total);
  void Finish();
  std::unique_ptr<TBackgroundTask> Task;
  std::unique_ptr<TRelay> Relay;
  TStopRequest StopRequest;
  std::string UnitText;
  std::int64_t Shown = -1;
  bool Replaced = false;
  TDone Done;
  struct TScopeHolder;
  std::unique_ptr<TScopeHolder> Work; // the running work's place in TRunningWork
};
