/*
 * Links loggers and appenders in both directions under the one recursive LogLock. A logger lists
 * its appenders, and each appender lists its loggers. Whichever is destroyed first removes itself
 * from the other side's list, so neither keeps a pointer to a dead object. Log formats a message
 * only once, then hands it in list order to every appender whose threshold the level reaches.
 */
#include "core/Logger.h"

#include "core/LogLock.h"
#include "core/StdErrLines.h"

#include <algorithm>
#include <exception>
#include <new>
#include <set>

std::recursive_mutex& LogLock() {
  // Never destroyed: appenders held in static objects may detach during process exit.
  static auto* m = new std::recursive_mutex;
  return *m;
}

// Runs before the derived appender is gone from the loggers' view: after this loop no logger can
// call Append on it.
TLogAppender::~TLogAppender() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  for (TLogger* l : loggers_) {
    auto& a = l->appenders_;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }
}

// The mirror of the appender's destructor: each appender forgets this logger, so its later
// destructor does not touch freed memory.
TLogger::~TLogger() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  for (TLogAppender* a : appenders_) {
    auto& l = a->loggers_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
}

void TLogger::AddAppender(TLogAppender* appender) {
  if (!appender) return;
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  // Adding an appender twice is a no-op on both lists.
  if (std::find(appenders_.begin(), appenders_.end(), appender) != appenders_.end()) return;
  appenders_.push_back(appender);
  appender->loggers_.push_back(this);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  auto it = std::find(appenders_.begin(), appenders_.end(), appender);
  // Not attached: neither list changes.
  if (it == appenders_.end()) return;
  appenders_.erase(it);
  auto& l = appender->loggers_;
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

bool TLogger::HasAppender(const TLogAppender* appender) const {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  return std::find(appenders_.begin(), appenders_.end(), appender) != appenders_.end();
}

int TLogger::AppenderCount() const {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  return static_cast<int>(appenders_.size());
}

std::string TLogger::FormatMessage(TLogLevel level, const std::string& msg) {
  const char* prefix;
  switch (level) {
  case llInfo:
    prefix = "[info]\t";
    break;
  case llWarn:
    prefix = "[warn]\t";
    break;
  case llError:
    prefix = "[error]\t";
    break;
  case llFatal:
    prefix = "[fatal]\t";
    break;
  default:
    prefix = "[debug]\t";
    break;
  }
  return prefix + msg;
}

void TLogger::ReportFailureOnce(const std::string& key, const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  static auto* reported = new std::set<std::string>;
  // insert reports false when the key is already in the set, so each key reaches standard error
  // once per process.
  if (!reported->insert(key).second) return;
  WriteStdErrLine("tabulon: " + text);
}

void TLogger::Log(TLogLevel level, const std::string& msg) {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  // An appender that logs from inside Append must not recurse without end.
  thread_local int depth = 0;
  if (depth > 2) return;
  ++depth;
  std::string formatted;
  // Index-based: an appender may add or remove appenders while it is called.
  for (std::size_t i = 0; i < appenders_.size(); ++i) {
    TLogAppender* a = appenders_[i];
    // Example: an appender at llInfo skips llDebug messages but takes llInfo and above.
    if (level < a->Level) continue;
    // Formatted lazily, and only once, and only if some appender takes the level.
    if (formatted.empty()) formatted = FormatMessage(level, msg);
    try {
      a->Append(formatted);
    } catch (const std::bad_alloc&) {
      // The depth counter is restored before rethrowing, otherwise this thread would drift toward
      // dropping all messages.
      --depth;
      throw;
    } catch (const std::exception& e) {
      // Other exceptions are swallowed after one report per distinct what() text, and the loop
      // goes on to the next appender.
      ReportFailureOnce("appender:" + std::string(e.what()),
                        std::string("a log appender failed: ") + e.what());
    } catch (...) {
      ReportFailureOnce("appender:unknown", "a log appender failed");
    }
  }
  --depth;
}
