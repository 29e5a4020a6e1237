#pragma once
// Stopping an unattended run from outside: SIGINT (Ctrl+C), SIGTERM (kill, a scheduler shutting
// down) and SIGHUP (the terminal closed) make the run's stop request (StopRequest.h), as the
// window's Stop button does: the run stops at its next row, a statement that waits on the server
// is ended, and the log ends with the run's counts. A handler may do almost nothing, so it only
// notes the signal and wakes a watcher thread through a pipe; the watcher makes the request. A
// second signal of the same kind ends the process at once. A SIGHUP that the caller ignores
// (nohup) stays ignored.
class TStopRequest;

// Installs the handlers and starts the watcher (once per process).
void InstallStopSignals();
// The signal that asked the run to stop, 0 when none did.
int PendingStopSignal();
// Forgets a noted signal (tests, and a process that runs again).
void ClearStopSignal();
// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
const char* StopSignalName(int Signal);

// While it lives, a stop signal requests Stop; a signal noted before requests it at once.
class TStopSignalTarget {
public:
  explicit TStopSignalTarget(TStopRequest& Stop);
  ~TStopSignalTarget();
  TStopSignalTarget(const TStopSignalTarget&) = delete;
  TStopSignalTarget& operator=(const TStopSignalTarget&) = delete;

private:
  TStopRequest* Previous;
};
