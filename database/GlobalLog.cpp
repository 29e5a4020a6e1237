#include "target/GlobalLog.h"

#include "app/core/Log.h"

void LogGlobalInfo(const std::string& text) {
  TLog::GetGlobalLogger()->Info(text);
}
// LogGlobalDebug is defined once, by the session layer (session/CoreServices.cpp), which this
// library links; a second definition here breaks every program that links both.
