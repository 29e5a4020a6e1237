#pragma once
// Stopping an unattended run from outside: SIGINT (Ctrl+C) and SIGTERM (kill, a shutting-down
// scheduler) only note the signal; the run takes it at its next row through the same Stop path as
// the window's Stop button, so the batch in flight is finished as a Stop leaves it. A second
// signal of the same kind ends the process at once.

// Installs the handlers of SIGINT and SIGTERM.
void InstallStopSignals();
// The signal that asked the run to stop, 0 when none did.
int PendingStopSignal();
// Forgets a noted signal (tests, and a process that runs again).
void ClearStopSignal();
// "SIGINT", "SIGTERM", or "signal N".
const char* StopSignalName(int Signal);
