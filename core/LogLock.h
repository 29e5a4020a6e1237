#pragma once
// The one lock of the logging objects (loggers, appender lists, the registry and the process-wide
// memory logs). Recursive, so that an appender may log while it is called.
#include <mutex>

std::recursive_mutex& LogLock();
