#pragma once
// A download runs on a worker thread while the window keeps handling events, so that the page
// repaints, shows the bytes as they arrive and its Stop button acts even when the server sends
// nothing for a while. The progress reaches the page's display on the window thread only.
#include "source/FileDownloader.h"

#include <string>

class TBackgroundTask;
class TGUIProgressMonitor;

class TBackgroundDownload {
public:
  TBackgroundDownload();
  ~TBackgroundDownload();
  TBackgroundDownload(const TBackgroundDownload&) = delete;
  TBackgroundDownload& operator=(const TBackgroundDownload&) = delete;

  TFileDownloader Downloader;
  // Where the progress is shown (not owned): the bar counts bytes, the info line says how many
  // of how many arrived; may be unset.
  TGUIProgressMonitor* Display = nullptr;

  // Downloads Url into FileName and returns when the transfer has ended: true when the file was
  // replaced, false when Stop ended it (the previous file is then left as it was). Failures
  // raise the downloader's error. The window's events (user input included) run meanwhile.
  bool Run(const std::string& Url, const std::string& FileName);
  // Stops the running download (from the window thread); nothing when none runs.
  void Stop();
  bool IsRunning() const { return Task != nullptr; }

private:
  class TRelay;
  void ShowBytes(std::int64_t Bytes, std::int64_t Total);
  // The worker of the running download; null when none runs.
  TBackgroundTask* Task = nullptr;
};
