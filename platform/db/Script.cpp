/*
 * Splits a script with the syntax of its connection and runs the statements one at a time, each
 * prepared and executed on its own under the connection's lock, with failures handed to the
 * OnError hook.
 */
#include "platform/db/Script.h"

std::vector<std::string> TUniScript::Statements() const {
  // Same choice as TUniQuery::SetSQL: the session's syntax when connected, SQLite rules for a
  // SQLite provider, otherwise MySQL rules.
  const platform::db::SqlSyntax syntax = Connection && Connection->Connected() ? Connection->Driver().Syntax()
                                         : Connection && Connection->ProviderName() == "SQLite"
                                             ? platform::db::SqliteSyntax()
                                             : platform::db::MysqlSyntax();
  return platform::db::SplitScript(SQL, syntax);
}

void TUniScript::ExecuteOne(const std::string& statement) {
  if (!Connection) throw EDatabaseError("Script has no connection");
  // Called from Execute, this takes the lock a second time; Hold's lock is on a recursive mutex,
  // so that nesting is allowed.
  auto hold = Connection->Hold();
  platform::db::ParsedSql parsed;
  // The text goes without parameter parsing, so a ":" inside it is sent as written.
  parsed.Text = statement;
  auto st = Connection->Driver().Prepare(parsed);
  auto rows = st->Execute(platform::db::ArgColumns{}, true);
}

void TUniScript::Execute() {
  if (!Connection) throw EDatabaseError("Script has no connection");
  auto hold = Connection->Hold();
  platform::db::Driver& driver = Connection->Driver();
  for (const std::string& text : platform::db::SplitScript(SQL, driver.Syntax())) {
    if (StopFlag && *StopFlag) return;
    try {
      ExecuteOne(text);
    } catch (const EDatabaseError& e) {
      TErrorAction action = eaFail;
      if (OnError) OnError(e, text, action);
      if (action == eaContinue) continue;
      if (action == eaAbort) return;
      // eaFail, or any other action the hook leaves, rethrows the original error unchanged.
      throw;
    }
  }
}
