#pragma once
// Writes each message as a log line to standard error: the command-line run's log when no
// log file is given.
#include "core/LogAppender.h"

class TStdErrLogAppender : public TLogAppender {
public:
  void Append(const std::string& msg) override;
};
