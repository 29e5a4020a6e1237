#pragma once
// One run of an SQL tab's text, apart from the window: the DEFINE lines are applied, the text is
// cut into statements told by their line in the editor, and the statements run one after another
// on a connection. The run reports as it goes by callbacks and may run on a worker thread; the
// window shows what it reports. No Qt here.
//
// A stop request is honoured before each statement; a statement that is running is ended by
// whoever holds the connection's canceller (OnStatement tells when one runs). Only the last
// statement that answers with rows keeps them; the others add to a count of affected rows.
#include "platform/db/Connection.h"
#include "platform/db/SqlScanner.h"
#include "ui/SqlStatements.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TUniQuery;

class TSqlScriptRun {
public:
  // Text: what runs (the editor's selection or its whole text); FirstLine: the editor's line on
  // which it starts; Syntax: how the server reads quotes.
  TSqlScriptRun(std::string text, int firstLine,
                const platform::db::SqlSyntax& syntax = platform::db::MysqlSyntax());
  ~TSqlScriptRun();
  TSqlScriptRun(const TSqlScriptRun&) = delete;
  TSqlScriptRun& operator=(const TSqlScriptRun&) = delete;

  const std::vector<TSqlStatement>& Statements() const { return FStatements; }
  // The text after the DEFINE lines were applied (emptied, references replaced).
  const std::string& Text() const { return FText; }
  // The statements' named parameters, each once, in the order they first appear.
  std::vector<std::string> ParamNames() const;
  // The value bound to every parameter of that name (an unset one is bound as empty text).
  void SetParam(const std::string& name, const std::string& value) { FParams[name] = value; }

  // Rows fetched at a time from a statement that answers with rows.
  int BlockRows = 200;
  // Called on the running thread: true just before a statement goes to the server, false when
  // it has ended (normally or not).
  std::function<void(bool running)> OnStatement;
  // Called on the running thread at every thousandth affected row, with the running count.
  std::function<void(int total)> OnAffected;

  // Records an error that came before any statement (no connection); Execute then runs nothing.
  void Fail(const std::string& message);
  // Runs the statements on Connection until the last, an error, or Stop set before a statement.
  // Raises nothing: the outcome is kept below.
  void Execute(TUniConnection& connection, const std::atomic<bool>& stop);

  // The outcome.
  // The error that ended the run, naming the line and the start of its statement; empty: none.
  const std::string& Error() const { return FError; }
  bool Stopped() const { return FStopped; }
  int Affected() const { return FAffected; }
  // A statement made, changed or dropped a database, table or view.
  bool SchemaChanged() const { return FSchemaChanged; }
  // The rows of the last statement that answered with rows (taken once), and its text.
  std::unique_ptr<TUniQuery> TakeRows();
  const std::string& RowsSql() const { return FRowsSql; }

  // The lines that close the info memo: the error and an empty line, or "Stopped." (naming the
  // statement that Break ended while it ran).
  std::vector<std::string> EndLines() const;
  // The count of affected rows ("N Affected") when no rows are shown; after an error it is told
  // only when statements before it changed rows.
  std::vector<std::string> CountLines() const;

private:
  std::string FText;
  std::vector<TSqlStatement> FStatements;
  platform::db::SqlSyntax FSyntax;
  bool FIsQuery = false;
  std::map<std::string, std::string, platform::db::CaseLess> FParams;
  std::string FError;
  bool FStopped = false;
  std::string FStoppedAt; // the statement that Break ended, when one was running
  int FAffected = 0;
  bool FSchemaChanged = false;
  std::unique_ptr<TUniQuery> FRows;
  std::string FRowsSql;
};
