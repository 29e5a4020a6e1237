#pragma once
// Runs a text of ";"-separated statements on a connection through the data-access layer's
// script; the first failing statement stops the run and its error reaches the caller. Statements
// before it stay executed (no transaction is opened).
#include "database/SqlExecutor.h"
#include "platform/db/Script.h"

class TUniConnection;

class TUniSqlExecutor : public TSqlExecutor {
public:
  TUniSqlExecutor();
  void SetConnection(TUniConnection* connection) { Connection = connection; }
  bool ExecuteScript(const std::string& text) override;

  TUniScript Script;
  TUniConnection* Connection = nullptr; // not owned
  bool Success = false;

private:
  void DoScriptError(const EDatabaseError& error, const std::string& statement, TErrorAction& action);
};
