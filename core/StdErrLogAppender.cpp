/*
 * Formats each message as "[timestamp] message", with dots as time separators, and writes it
 * through WriteStdErrLine.
 */
#include "core/StdErrLogAppender.h"

#include "core/StdErrLines.h"

void TStdErrLogAppender::Append(const std::string& msg) {
  std::string line(1, '[');
  line += LogTimeStamp('.', '.');
  line += "] ";
  line += msg;
  WriteStdErrLine(line);
}
