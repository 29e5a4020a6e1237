/*
 * Routes a run's messages to a log file or standard error and, for command-line conversions, turns
 * status events into progress and summary lines. AttachStatus binds the status's five events to
 * the handlers, so SetConvertStatus must come before it. The log outputer keeps one progress line
 * on a terminal, or periodic lines in the log, and clears that line before other output so
 * messages start on their own line. Each start, progress and finish event also checks for a
 * pending stop signal and stops the run once.
 */
#include "session/Outputer.h"

#include "core/FileLogAppender.h"
#include "core/LogAppender.h"
#include "core/StdErrLines.h"
#include "session/ProgressMonitor.h"
#include "session/SessionExecutor.h"
#include "session/StopSignal.h"
#include "session/TimeTexts.h"

void TOutputer::WriteMessage(const std::string& Msg) {
  // A log file wins; without one the message goes to standard error only when asked, and is
  // dropped otherwise.
  if (!LogFile.empty()) {
    AppendLogLineToFile(LogFile, Msg);
  } else if (ToStdErrWithoutLogFile) {
    std::string Line = "[";
    Line += LogTimeStamp('.', '.');
    Line += "] ";
    Line += Msg;
    WriteStdErrLine(Line);
  }
}

void TConvertOutputer::AttachStatus() {
  if (!Status) return;
  // The lambdas capture this, so the outputer must outlive the status's use of them.
  Status->OnError = [this](TConvertStatus&) { OnStatusError(); };
  Status->OnMessage = [this](TConvertStatus&) { OnStatusMessage(); };
  Status->OnStart = [this](TConvertStatus&) { OnStatusStart(); };
  Status->OnFinish = [this](TConvertStatus&) { OnStatusFinish(); };
  Status->OnProgress = [this](TConvertStatus&) { OnStatusProgress(); };
}

TLogConvertOutputer::TLogConvertOutputer() = default;
TLogConvertOutputer::~TLogConvertOutputer() {
  ClearProgressLine();
}

void TLogConvertOutputer::WriteMessage(const std::string& Msg) {
  // A message on standard error starts on a line of its own, not after the progress text.
  if (LogFile.empty()) ClearProgressLine();
  TConvertOutputer::WriteMessage(Msg);
}

void TLogConvertOutputer::CheckStopSignal() {
  // StopAsked makes the stop happen once even while the signal stays pending.
  if (!StopOnSignal || StopAsked || !PendingStopSignal()) return;
  StopAsked = true;
  ClearProgressLine();
  StopOnSignal->Stop();
}

void TLogConvertOutputer::ClearProgressLine() {
  // Clears only a line this outputer wrote, so nothing else on the terminal is erased.
  if (!ProgressLineShown) return;
  ProgressLineShown = false;
  ClearStdErrProgress();
}

void TLogConvertOutputer::OnStatusStart() {
  CheckStopSignal();
  if (!ProgressOnTerminal && !ProgressInLog) return;
  // Each start makes a fresh monitor, so the timing and total begin anew for the item.
  Monitor = std::make_unique<TGUIProgressMonitor>();
  Monitor->SetControls();
  Monitor->StartTick = Monitor->NowTick();
  // An unknown total may still carry the reader's estimate, shown with "(estimated)".
  Monitor->SetTotal(Status->TotalRows);
  Monitor->SetEstimated(Status->TotalRowsUnknown);
  LastProgressTick = Monitor->StartTick;
}

void TLogConvertOutputer::OnStatusProgress() {
  CheckStopSignal();
  if (!Monitor) return;
  // Called for every row: only the clock is read until a line is due.
  const double Now = TickMs();
  // A line is due every second on a terminal, every ten seconds in the log: with ProgressInLog
  // only, rows at 0.5 s and 9 s write nothing, one at 10.2 s writes a line.
  if (Now - LastProgressTick < (ProgressOnTerminal ? 1000 : 10000)) return;
  LastProgressTick = Now;
  Monitor->ReportProgress(Status->ReadCount); // rows read, failed or stored
  if (ProgressOnTerminal) {
    ShowStdErrProgress(Monitor->InfoText);
    ProgressLineShown = true;
  } else {
    WriteMessage(Monitor->InfoText);
  }
}

void TLogConvertOutputer::OnStatusError() {
  WriteMessage(Status->ErrorMessage);
}

void TLogConvertOutputer::OnStatusMessage() {
  WriteMessage(Status->Message);
}

// Clears the progress line and drops the monitor before the summary, such as "1200 records
// Elapsed: ..." followed by ".  3 rows can not convert." when rows failed; the source and
// destination lines come first only when both are known.
void TLogConvertOutputer::OnStatusFinish() {
  CheckStopSignal();
  ClearProgressLine();
  Monitor.reset();
  std::string Text = std::to_string(Status->ConvertedCount) + " records" +
                     "    Elapsed: " + FormatElapsedTime(Status->GetElapsedMs(), true);
  if (Status->ErrorCount > 0) Text += ".  " + std::to_string(Status->ErrorCount) + " rows can not convert.";
  if (!Status->SourceDesc.empty() && !Status->DestDesc.empty()) {
    WriteMessage(Status->SourceDesc);
    WriteMessage(Status->DestDesc);
  }
  WriteMessage(Text);
}
