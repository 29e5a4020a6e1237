/*
 * Keeps the named loggers in one function-local registry guarded by LogLock. At exit the
 * registry's destructor finalizes the debug helper, deletes the loggers and raises registryGone.
 * From then on, GetLogger hands out one shared orphan logger instead of reaching the destroyed
 * registry.
 */
#include "core/Log.h"

#include "core/DebugHelper.h"
#include "core/LogLock.h"
#include "platform/rtl/StrUtils.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

bool registryGone = false;

struct Registry {
  std::vector<std::pair<std::string, std::unique_ptr<TLogger>>> loggers;
  ~Registry() {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    TDebugHelper::Finalize();
    loggers.clear();
    registryGone = true;
  }
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

} // namespace

TLogger* TLog::GetLogger(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  if (registryGone) {
    // Messages logged while the process ends go nowhere.
    static auto* orphan = new TLogger;
    return orphan;
  }
  Registry& r = TheRegistry();
  static bool debugLogStarted = false;
  // Done only once, on the first GetLogger call made before the registry is gone.
  if (!debugLogStarted) {
    debugLogStarted = true;
    TDebugHelper::Initialize();
  }
  // A linear search that ignores case, so "global" and "Global" return the same logger.
  for (auto& [n, logger] : r.loggers)
    if (platform::rtl::SameText(n, name)) return logger.get();
  r.loggers.emplace_back(name, std::make_unique<TLogger>());
  return r.loggers.back().second.get();
}

void LogRunWarning(const std::string& text) {
  TLog::GetGlobalLogger()->Log(llWarn, text);
  TLog::GetLogger("cmdline")->Log(llWarn, text);
}
