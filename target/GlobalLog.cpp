#include "target/GlobalLog.h"

void LogGlobalInfo(const std::string&) {}
void LogGlobalDebug(const std::string&) {}
