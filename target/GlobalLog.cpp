/*
 * Forwards text to the global logger at info or debug level.
 */
#include "target/GlobalLog.h"

#include "app/core/Log.h"

void LogGlobalInfo(const std::string& text) {
  TLog::GetGlobalLogger()->Info(text);
}
void LogGlobalDebug(const std::string& text) {
  TLog::GetGlobalLogger()->Debug(text);
}
