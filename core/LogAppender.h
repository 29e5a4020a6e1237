#pragma once
// Receivers of logged messages. A logger hands each message, prefixed with its level, to every
// appender whose threshold the level reaches. Loggers do not own their appenders; an appender
// that is destroyed takes itself out of every logger it was added to, so a logger never calls
// a released appender.
#include <cstdint>
#include <string>
#include <vector>

class TLogger;

enum TLogLevel : std::int32_t { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

class TLogAppender {
public:
  TLogAppender() = default;
  virtual ~TLogAppender();
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;

  TLogLevel Level = llDebug;

  // Receives the formatted message ("[info]\t" + text).
  virtual void Append(const std::string& msg) = 0;

  TLogAppender* SetInfoLevel() {
    Level = llInfo;
    return this;
  }
  TLogAppender* SetDebugLevel() {
    Level = llDebug;
    return this;
  }
  TLogAppender* SetErrorLevel() {
    Level = llError;
    return this;
  }

private:
  friend class TLogger;
  std::vector<TLogger*> loggers_; // the loggers this appender is attached to
};

// The local time as "yyyy-mm-dd hh" + TimeSep + "nn" + TimeSep + "ss" + MsSep + "zzz".
std::string LogTimeStamp(char timeSep, char msSep);
