#include "core/FileLogAppender.h"

#include "core/Logger.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void TFileLogAppender::Append(const std::string& msg) {
  if (!FileName.empty()) AppendLogLineToFile(FileName, msg);
}

bool AppendLogLineToFile(const std::string& fileName, const std::string& msg) {
  std::string line(1, '[');
  line += LogTimeStamp('.', '.');
  line += "] ";
  line += msg;
  line += '\n';
  int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    TLogger::ReportFailureOnce("file:" + fileName,
                               "cannot write log file \"" + fileName + "\": " + std::strerror(errno));
    return false;
  }
  // One write per line, so that lines of concurrent writers never interleave.
  const char* p = line.data();
  std::size_t left = line.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      TLogger::ReportFailureOnce("file:" + fileName,
                                 "cannot write log file \"" + fileName + "\": " + std::strerror(errno));
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}
