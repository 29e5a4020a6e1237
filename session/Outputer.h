#pragma once
// Receivers of the messages of a run: the log outputer of command-line runs writes them to a
// log file, the outputers of the output pages show them on screen.
#include "session/ConvertStatus.h"

#include <memory>
#include <string>

class TSessionExecutor;
class TGUIProgressMonitor;

class TOutputer {
public:
  TOutputer() = default;
  TOutputer(const TOutputer&) = delete;
  TOutputer& operator=(const TOutputer&) = delete;
  virtual ~TOutputer() = default;

  std::string LogFile;
  // No log file: the messages go to standard error instead of being dropped (the command-line
  // run without a log file).
  bool ToStdErrWithoutLogFile = false;

  virtual void AttachStatus() = 0;
  virtual void Refresh() {}
  // One time-stamped line in LogFile when it is set.
  virtual void WriteMessage(const std::string& Msg);
  void SetLogFile(const std::string& FileName) { LogFile = FileName; }
};

class TConvertOutputer : public TOutputer {
public:
  TConvertStatus* Status = nullptr; // not owned
  void SetConvertStatus(TConvertStatus* AStatus) { Status = AStatus; }
  void AttachStatus() override;
  virtual void OnStatusError() = 0;
  virtual void OnStatusMessage() = 0;
  virtual void OnStatusStart() = 0;
  virtual void OnStatusProgress() = 0;
  virtual void OnStatusFinish() = 0;
};

class TLogConvertOutputer : public TConvertOutputer {
public:
  TLogConvertOutputer();
  ~TLogConvertOutputer() override;

  // Progress of an item: on a terminal one line on standard error, overwritten at least every
  // two seconds; otherwise, with ProgressInLog, a line in the log at most every ten seconds.
  bool ProgressOnTerminal = false;
  bool ProgressInLog = false;

  void WriteMessage(const std::string& Msg) override;
  void OnStatusError() override;
  void OnStatusMessage() override;
  void OnStatusStart() override;
  void OnStatusProgress() override;
  void OnStatusFinish() override;

private:
  void ClearProgressLine();
  std::unique_ptr<TGUIProgressMonitor> Monitor; // the texts of the window's progress display
  double LastProgressTick = 0;
  bool ProgressLineShown = false;
};

// The per-item receiver of a multi-item run (the output page of N-item conversions).
class TBatchOutputer {
public:
  TBatchOutputer() = default;
  TBatchOutputer(const TBatchOutputer&) = delete;
  TBatchOutputer& operator=(const TBatchOutputer&) = delete;
  virtual ~TBatchOutputer() = default;
  std::string SourceItem; // the current item's source name
  virtual void StartBatch(TSessionExecutor* Executor) = 0;
  virtual void SetTotalItems(int N) = 0;
  virtual void BeginItem(const std::string& Name) = 0;
  virtual void SetTargetItem(const std::string& Name) = 0;
  virtual void SetItemStatus(const std::string& Status) = 0;
  virtual void SetItemRecordCount(int N) = 0;
  virtual void ShowTotalRecords(int N) = 0;
  virtual void WriteMessage(const std::string& Msg) = 0;
};
