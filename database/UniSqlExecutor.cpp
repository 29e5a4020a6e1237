/*
 * Runs script text on the set connection; a failing statement marks the run failed and is rethrown
 * with its message and code.
 */
#include "database/UniSqlExecutor.h"

#include "core/Log.h"
#include "platform/db/DataSetUtils.h"

TUniSqlExecutor::TUniSqlExecutor() {
  Script.OnError = [this](const EDatabaseError& e, const std::string& statement, TErrorAction& action) {
    DoScriptError(e, statement, action);
  };
}

void TUniSqlExecutor::DoScriptError(const EDatabaseError& error, const std::string&, TErrorAction& action) {
  action = eaAbort;
  Success = false;
  throw EDatabaseError(error.what(), error.ErrorCode);
}

bool TUniSqlExecutor::ExecuteScript(const std::string& text) {
  TLog::GetGlobalLogger()->Debug(text);
  // Reset for every run, since only the error handler clears it.
  Success = true;
  Script.Connection = Connection;
  Script.SQL = text;
  Script.Execute();
  if (Connection) ReopenDBFConnection(*Connection);
  return Success;
}
