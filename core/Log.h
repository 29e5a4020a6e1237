#pragma once
// The registry of named loggers. Names are matched ignoring letter case; a logger is created
// on the first request for its name and lives until the process ends. "Global" receives every
// diagnostic message of the program and carries the debug memory log from the start.
#include "core/Logger.h"

#include <string>

class TLog {
public:
  static TLogger* GetLogger(const std::string& name);
  static TLogger* GetGlobalLogger() { return GetLogger("Global"); }
};

// A warning the user must read: on the run's own log ("cmdline": the log file or standard error
// of a command-line run) and on "Global", where the window run keeps it.
void LogRunWarning(const std::string& text);
