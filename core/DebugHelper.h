#pragma once
// The process-wide debug log: a memory log of every message of "Global" (all levels, capped at
// 512 KiB), shown by the error report and the log viewer; and a list of keys that were logged
// once already (for details that should appear only once per run, such as a file's layout).
#include <string>

class TMemoryLogAppender;

class TDebugHelper {
public:
  // Called when the logger registry starts and when it ends; both are idempotent.
  static void Initialize();
  static void Finalize();
  static void GetLogText(std::string& text);
  static std::string GetLogText();
  // Clears the debug log and the logged keys.
  static void Clear();
  // Keys are compared ignoring letter case.
  static void AddLoggedKey(const std::string& key);
  static bool IsKeyLogged(const std::string& key);
  // The debug log itself (null outside Initialize..Finalize).
  static TMemoryLogAppender* DebugLog();
};
