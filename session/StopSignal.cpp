#include "session/StopSignal.h"

#include "session/StopRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Lock-free, so that the handler may touch them.
std::atomic<int> Pending{0};
std::atomic<int> WakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

std::mutex TargetMutex;
TStopRequest* Target = nullptr;

extern "C" void OnStopSignal(int Signal) {
  const int SavedErrno = errno;
  if (Pending == Signal) {
    // Asked twice: the user wants out now.
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
    errno = SavedErrno;
    return;
  }
  Pending = Signal;
  const int Fd = WakeFd;
  if (Fd >= 0) {
    const char Byte = 1;
    // Non-blocking: a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t N = ::write(Fd, &Byte, 1);
  }
  errno = SavedErrno;
}

void RequestTargetStop() {
  std::lock_guard<std::mutex> Lock(TargetMutex);
  if (Target) Target->Request();
}

void Watch(int ReadFd) {
  for (;;) {
    char Buffer[16];
    const ssize_t N = ::read(ReadFd, Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return;
    RequestTargetStop();
  }
}

void StartWatcher() {
  int Fds[2];
  if (::pipe2(Fds, O_CLOEXEC) != 0) return; // the runs still stop at their next row
  ::fcntl(Fds[1], F_SETFL, ::fcntl(Fds[1], F_GETFL) | O_NONBLOCK);
  try {
    // Blocked in read until the process ends: it holds nothing that must be released.
    std::thread(Watch, Fds[0]).detach();
  } catch (const std::system_error&) {
    ::close(Fds[0]);
    ::close(Fds[1]);
    return;
  }
  WakeFd = Fds[1];
}

} // namespace

void InstallStopSignals() {
  static std::once_flag Once;
  std::call_once(Once, StartWatcher);
  struct sigaction Action {};
  Action.sa_handler = OnStopSignal;
  sigemptyset(&Action.sa_mask);
  // Reads and writes that a signal interrupts are restarted: the run stops at a row, not in
  // the middle of a call.
  Action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &Action, nullptr);
  sigaction(SIGTERM, &Action, nullptr);
  // A run started under nohup keeps going when its terminal closes, as it was asked to.
  struct sigaction Hangup {};
  if (sigaction(SIGHUP, nullptr, &Hangup) == 0 && Hangup.sa_handler != SIG_IGN)
    sigaction(SIGHUP, &Action, nullptr);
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
  if (Signal == SIGHUP) return "SIGHUP";
  static thread_local std::string Text;
  Text = "signal " + std::to_string(Signal);
  return Text.c_str();
}

TStopSignalTarget::TStopSignalTarget(TStopRequest& Stop) {
  std::lock_guard<std::mutex> Lock(TargetMutex);
  Previous = Target;
  Target = &Stop;
  if (Pending) Stop.Request();
}

TStopSignalTarget::~TStopSignalTarget() {
  std::lock_guard<std::mutex> Lock(TargetMutex);
  Target = Previous;
}
