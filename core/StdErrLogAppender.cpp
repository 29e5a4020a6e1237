#include "core/StdErrLogAppender.h"

#include <cstdio>

void TStdErrLogAppender::Append(const std::string& msg) {
  std::string line(1, '[');
  line += LogTimeStamp('.', '.');
  line += "] ";
  line += msg;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
