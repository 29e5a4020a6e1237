/*
 * Writes each message to stderr as one timestamped line, flushed so it shows at once.
 */
#include "app/core/StdErrLogAppender.h"

#include <cstdio>

void TStdErrLogAppender::Append(const std::string& msg) {
  std::string line = "[" + LogTimeStamp('.', '.') + "] " + msg + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
