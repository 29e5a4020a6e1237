#pragma once
// Messages of the database side to the "Global" logger.
#include <string>

void LogGlobalInfo(const std::string& text);
void LogGlobalDebug(const std::string& text);
