#include "session/StopSignal.h"

#include <csignal>
#include <string>

namespace {

volatile std::sig_atomic_t Pending = 0;

extern "C" void OnStopSignal(int Signal) {
  if (Pending == Signal) {
    // Asked twice: the user wants out now.
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
    return;
  }
  Pending = Signal;
}

} // namespace

void InstallStopSignals() {
  struct sigaction Action {};
  Action.sa_handler = OnStopSignal;
  sigemptyset(&Action.sa_mask);
  // Reads and writes that a signal interrupts are restarted: the run stops at a row, not in
  // the middle of a call.
  Action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &Action, nullptr);
  sigaction(SIGTERM, &Action, nullptr);
}

int PendingStopSignal() {
  return Pending;
}

void ClearStopSignal() {
  Pending = 0;
}

const char* StopSignalName(int Signal) {
  if (Signal == SIGINT) return "SIGINT";
  if (Signal == SIGTERM) return "SIGTERM";
  static thread_local std::string Text;
  Text = "signal " + std::to_string(Signal);
  return Text.c_str();
}
