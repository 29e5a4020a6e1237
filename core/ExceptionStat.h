#pragma once
// Error statistics of a window run: a small memory log of the errors of "Global" that tells,
// after an action, whether anything failed since the last report.
#include <functional>
#include <string>

class TMemoryLogAppender;

class TExceptionStat {
public:
  static void Initialize();
  static void Finalize();
  // True when the error log exists and is not empty.
  static bool HasErrors();
  // Empties the error log when it exists.
  static void Clear();
  // When HasErrors: shows the error report for Msg (through the report handler) and clears.
  static void ReportIfErrors(const std::string& msg);
  // The window run installs the error-report dialog here; without one nothing is shown.
  static void SetReportHandler(std::function<void(const std::string&)> handler);
  static TMemoryLogAppender* ErrorLog();
};
