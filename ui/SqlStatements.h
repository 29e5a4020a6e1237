#pragma once
// How the SQL window decides how each statement of its text runs. No Qt here. The text is cut
// into statements as every script is (platform::db::SplitScriptStatements, DELIMITER blocks
// included), so that the window and the command line's sql= run a script alike.
#include "platform/db/SqlScanner.h"

#include <string>
#include <vector>

using TSqlStatement = platform::db::ScriptStatement;

// The first word of a statement in lower case, after blanks and comments ("select", "with"...).
std::string FirstSqlWord(const std::string& statement,
                         const platform::db::SqlSyntax& syntax = platform::db::MysqlSyntax());

// A text that the window opens as a query in its grid: trimmed and lower-cased, it begins with
// "select" or "pragma".
bool IsQueryText(const std::string& text);

// A statement that answers with rows (select, show, describe, explain, with, values...), which
// the window shows in its grid instead of counting affected rows.
bool ReturnsRows(const std::string& statement,
                 const platform::db::SqlSyntax& syntax = platform::db::MysqlSyntax());

// The record count is left out of the status text for a "pragma" and for a text holding " pivot".
bool RecordCountOffFor(const std::string& text);
