#pragma once
// Runs a text of several SQL statements.
#include <string>

class TSqlExecutor {
public:
  virtual ~TSqlExecutor() = default;
  virtual bool ExecuteScript(const std::string& text) = 0;
};
