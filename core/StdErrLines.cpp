#include "core/StdErrLines.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The terminal's line is erased from the cursor on; a carriage return first takes the cursor
// to its start.
constexpr std::string_view EraseLine = "\r\033[K";

std::mutex& Lock() {
  // Never destroyed: messages may still come while static objects are destroyed at exit.
  static auto* M = new std::mutex;
  return *M;
}
bool ProgressShown = false;

// One write for the whole text where the system takes it whole; a pipe or terminal that takes
// less gets the rest, still under the lock. Standard error that cannot be written loses the text:
// there is nowhere else to say so.
void WriteAll(const std::string& Text) {
  const char* P = Text.data();
  size_t Left = Text.size();
  while (Left > 0) {
    const ssize_t N = ::write(STDERR_FILENO, P, Left);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return;
    P += N;
    Left -= static_cast<size_t>(N);
  }
}

} // namespace

void WriteStdErrLine(std::string_view Text) {
  std::lock_guard<std::mutex> Guard(Lock());
  std::string Out;
  Out.reserve(Text.size() + EraseLine.size() + 1);
  if (ProgressShown) Out += EraseLine;
  ProgressShown = false;
  Out += Text;
  if (Out.empty() || Out.back() != '\n') Out += '\n';
  WriteAll(Out);
}

void ShowStdErrProgress(std::string_view Text) {
  std::lock_guard<std::mutex> Guard(Lock());
  std::string Out(1, '\r');
  Out += Text;
  Out += "\033[K";
  ProgressShown = true;
  WriteAll(Out);
}

void ClearStdErrProgress() {
  std::lock_guard<std::mutex> Guard(Lock());
  if (!ProgressShown) return;
  ProgressShown = false;
  WriteAll(std::string(EraseLine));
}
