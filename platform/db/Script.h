#pragma once
// Runs a text of ";"-separated statements one by one (split as SplitScriptStatements splits
// every script: outside quotes and comments, DELIMITER blocks whole). A failing statement goes to the error
// hook, which decides whether the run stops with the error, stops quietly or goes on.
#include "platform/db/Connection.h"
#include "platform/db/DBError.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

enum TErrorAction { eaFail, eaAbort, eaContinue };

class TUniScript {
public:
  explicit TUniScript(TUniConnection* connection = nullptr) : Connection(connection) {}

  TUniConnection* Connection = nullptr;
  std::string SQL;
  // Called for a failing statement with the error and the statement's text. The action starts as
  // eaFail (the error leaves Execute); eaAbort ends the run without an error, eaContinue goes on
  // with the next statement. The hook may also raise an error of its own.
  std::function<void(const EDatabaseError& error, const std::string& statement, TErrorAction& action)>
      OnError;

  // When set: read before every statement; once true, the statements left are not run.
  const std::atomic<bool>* StopFlag = nullptr;

  // The statements of SQL as they will run.
  std::vector<std::string> Statements() const;
  void Execute();
  // Runs one statement as it is, without splitting it (a procedure body keeps its ";").
  void ExecuteOne(const std::string& statement);
};
