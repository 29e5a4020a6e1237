/*
 * Collects the global logger's error-level messages in a small memory appender, so code can ask
 * whether any error was logged and pass a message to an installed report handler. The appender and
 * the handler both sit behind the shared log lock, and the handler object lives for the whole
 * process.
 */
#include "core/ExceptionStat.h"

#include "core/Log.h"
#include "core/LogLock.h"
#include "core/MemoryLogAppender.h"

#include <memory>

namespace {
std::unique_ptr<TMemoryLogAppender> errorLog;
std::function<void(const std::string&)>& ReportHandler() {
  static auto* h = new std::function<void(const std::string&)>;
  return *h;
}
} // namespace

void TExceptionStat::Initialize() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  if (errorLog) return;
  errorLog = std::make_unique<TMemoryLogAppender>();
  errorLog->Level = llError;
  // Only 1024 bytes are kept, since HasErrors needs to know only whether any text exists.
  errorLog->MaxLength = 1024;
  TLog::GetGlobalLogger()->AddAppender(errorLog.get());
}

void TExceptionStat::Finalize() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  errorLog.reset(); // takes itself out of "Global"
}

bool TExceptionStat::HasErrors() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  return errorLog && !errorLog->GetText().empty();
}

void TExceptionStat::Clear() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  if (errorLog) errorLog->Clear();
}

void TExceptionStat::ReportIfErrors(const std::string& msg) {
  if (!HasErrors()) return;
  // The handler is copied under the lock and called outside it, so a long-running handler does not
  // hold the log lock; the error log is cleared afterwards even when no handler is set.
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    handler = ReportHandler();
  }
  if (handler) handler(msg);
  Clear();
}

void TExceptionStat::SetReportHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  ReportHandler() = std::move(handler);
}

TMemoryLogAppender* TExceptionStat::ErrorLog() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  return errorLog.get();
}
