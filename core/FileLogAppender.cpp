/*
 * Writes log lines to files, opening the file in append mode for each line and closing it again.
 * Each line gets a timestamp and is handed to one write loop. Each failing file name is kept in a
 * process-wide set, so LogFileWriteFailed can answer at the end of a run. Only the first failure
 * per name is reported, through TLogger::ReportFailureOnce.
 */
#include "core/FileLogAppender.h"

#include "core/Logger.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

std::mutex& FailedLock() {
  static std::mutex M;
  return M;
}
std::set<std::string>& FailedFiles() {
  // Allocated and never freed, so the set stays usable while static objects are destroyed at exit.
  static auto* Files = new std::set<std::string>;
  return *Files;
}
void NoteFailure(const std::string& fileName, const std::string& why) {
  {
    // The scope ends before ReportFailureOnce takes the log lock, so this lock and the log lock
    // are never held together.
    std::lock_guard<std::mutex> L(FailedLock());
    FailedFiles().insert(fileName);
  }
  TLogger::ReportFailureOnce("file:" + fileName, "cannot write log file \"" + fileName + "\": " + why +
                                                     "; the run's messages from here on are lost");
}

} // namespace

bool LogFileWriteFailed(const std::string& fileName) {
  std::lock_guard<std::mutex> L(FailedLock());
  return FailedFiles().count(fileName) > 0;
}

void TFileLogAppender::Append(const std::string& msg) {
  if (!FileName.empty()) AppendLogLineToFile(FileName, msg);
}

bool AppendLogLineToFile(const std::string& fileName, const std::string& msg) {
  std::string line(1, '[');
  line += LogTimeStamp('.', '.');
  line += "] ";
  line += msg;
  line += '\n';
  // O_APPEND puts every write at the current end of the file, even with other writers. Mode 0666
  // is reduced by the process umask.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    NoteFailure(fileName, std::strerror(errno));
    return false;
  }
  // One write per line, so that lines of concurrent writers never interleave.
  const char* p = line.data();
  std::size_t left = line.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    // A write interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure; otherwise the loop could spin forever.
    if (n <= 0) {
      NoteFailure(fileName, n < 0 ? std::strerror(errno) : "nothing was written");
      ok = false;
      break;
    }
    // A partial write moves on to the rest of the same line.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}
