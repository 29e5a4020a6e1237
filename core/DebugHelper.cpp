/*
 * Keeps one process-wide memory appender attached to the global logger at debug level, plus a
 * lower-cased set of keys, both guarded by the shared log lock. Initialize creates and registers
 * the appender once, and Finalize destroys it and empties the keys. Between those calls the
 * accessors give its text and pointer; otherwise they return empty text or null.
 */
#include "core/DebugHelper.h"

#include "core/Log.h"
#include "core/LogLock.h"
#include "core/MemoryLogAppender.h"
#include "platform/rtl/StrUtils.h"

#include <memory>
#include <unordered_set>

namespace {
std::unique_ptr<TMemoryLogAppender> debugLog;
std::unordered_set<std::string>& LoggedKeys() {
  // Never destroyed: the registry may clear it while the process ends.
  static auto* keys = new std::unordered_set<std::string>;
  return *keys;
}
} // namespace

void TDebugHelper::Initialize() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  if (debugLog) return;
  debugLog = std::make_unique<TMemoryLogAppender>();
  debugLog->Level = llDebug;
  // 524288 bytes is the 512 KiB cap on the text kept.
  debugLog->MaxLength = 524288;
  TLog::GetGlobalLogger()->AddAppender(debugLog.get());
}

void TDebugHelper::Finalize() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  debugLog.reset(); // takes itself out of "Global"
  LoggedKeys().clear();
}

void TDebugHelper::GetLogText(std::string& text) {
  text = GetLogText();
}

std::string TDebugHelper::GetLogText() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  return debugLog ? debugLog->GetText() : std::string();
}

void TDebugHelper::Clear() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  if (debugLog) debugLog->Clear();
  LoggedKeys().clear();
}

void TDebugHelper::AddLoggedKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  LoggedKeys().insert(platform::rtl::LowerCase(key));
}

bool TDebugHelper::IsKeyLogged(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  // Both stored and asked keys are lower-cased, so "File.CSV" and "file.csv" are the same key.
  return LoggedKeys().count(platform::rtl::LowerCase(key)) > 0;
}

TMemoryLogAppender* TDebugHelper::DebugLog() {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  return debugLog.get();
}
