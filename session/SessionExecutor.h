#pragma once
// Runs a whole session: its items one after another with one converter, each item's result
// ("Success", "Partly", "Failed"), the totals, and the run's messages to an outputer. The same
// executor serves the output pages and the command line.
#include "session/IterativeConverter.h"
#include "session/Outputer.h"

#include <atomic>
#include <exception>
#include <string>
#include <vector>

class TTaskSession;
class TConvertSession;

class TSessionExecutor {
public:
  TSessionExecutor() = default;
  TSessionExecutor(const TSessionExecutor&) = delete;
  TSessionExecutor& operator=(const TSessionExecutor&) = delete;
  virtual ~TSessionExecutor() = default;

  TTaskSession* Session = nullptr; // not owned
  TOutputer* Outputer = nullptr;   // not owned
  bool CommandLineMode = false;

  virtual void SetSession(TTaskSession* ASession) { Session = ASession; }
  // True when the run ended normally.
  virtual bool Execute() = 0;
  virtual void Stop() = 0;
  void SetOutputer(TOutputer* AOutputer) { Outputer = AOutputer; }
  void SetCommandLineMode(bool Flag) { CommandLineMode = Flag; }
  // True when the last run lost rows or items (or did not end normally).
  virtual bool HadFailures() const = 0;
  // True when the last run had items and none of them got as far as its rows (a source that
  // cannot be opened, a table that is not there): nothing could run.
  virtual bool NothingRan() const { return false; }
};

class TConvertSessionExecutor : public TSessionExecutor {
public:
  TConvertSessionExecutor() { Converter.StopFlag = &Stopped; }
  // Set by a stop request, which may come from another thread than the one executing.
  std::atomic<bool> Stopped{false};
  int ItemCount = 0;
  int TotalConverted = 0;
  TConvertSession* ConvertSession = nullptr;
  TGridDataConverter Converter;
  TConvertOutputer* ConvertOutputer = nullptr;
  TBatchOutputer* BatchOutputer = nullptr; // not owned, optional

  // Results of the last run.
  std::vector<std::string> FailedItems;
  std::vector<std::string> SucceededItems;
  bool EndedNormally = false;
  // Set when the last run met a fault of the program rather than of its data or its items
  // (see IsProgramFault): where and what, as the error report shows it. Empty otherwise.
  std::string ProgramFault;
  int ErrorRows = 0;
  int ItemsRan = 0; // items that reached their rows

  void SetSession(TTaskSession* ASession) override;
  bool Execute() override;
  // Stops the run at its next row or batch and says "Stopped" at once; on the executing thread.
  void Stop() override;
  // The same from any other thread: only asks; the executing thread says "Stopped" when it
  // comes to the request.
  void RequestStop();
  bool HadFailures() const override { return !EndedNormally || !FailedItems.empty() || ErrorRows > 0; }
  bool NothingRan() const override { return ItemCount > 0 && ItemsRan == 0; }
  virtual void Convert();
  void SetBatchOutputer(TBatchOutputer* Outputer) { BatchOutputer = Outputer; }
  // To the outputer and the global log (debug).
  void WriteMessage(const std::string& Msg);

private:
  void HandleConvertException(const std::exception& E, const std::string& Where);
  // Says "Stopped" once for a stop that was asked for and not said yet.
  void AnnounceStop();
  std::atomic<bool> StopAnnounced{false};
  void OutputItemResult(const std::string& Result);
  void CopyTemplate();
};
