#pragma once
// A named channel of diagnostic messages with an ordered list of appenders. Logging never
// throws: an appender that fails is reported once on standard error and skipped (memory
// exhaustion still propagates).
#include "core/LogAppender.h"

#include <string>
#include <vector>

class TLogger {
public:
  TLogger() = default;
  ~TLogger();
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  // Appends to the list (an appender already in the list is not added twice).
  void AddAppender(TLogAppender* appender);
  // Takes the appender out of the list; nothing happens when it is not in it.
  void RemoveAppender(TLogAppender* appender);
  bool HasAppender(const TLogAppender* appender) const;
  int AppenderCount() const;

  void Debug(const std::string& msg) { Log(llDebug, msg); }
  void Info(const std::string& msg) { Log(llInfo, msg); }
  void Error(const std::string& msg) { Log(llError, msg); }
  void Log(TLogLevel level, const std::string& msg);
  // The level's prefix ("[debug]", "[info]", "[warn]", "[error]", "[fatal]", any other level
  // the debug one) followed by a TAB and Msg.
  static std::string FormatMessage(TLogLevel level, const std::string& msg);
  // Writes "tabulon: " + Text to standard error the first time Key is reported in this process.
  static void ReportFailureOnce(const std::string& key, const std::string& text);

private:
  friend class TLogAppender;
  std::vector<TLogAppender*> appenders_;
};
