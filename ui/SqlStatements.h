#pragma once
// How the SQL window cuts its text into statements and decides how each one runs. No Qt here.
//
// Statements end at the delimiter (";" at first) outside string literals, quoted identifiers
// and comments. A line "DELIMITER //" at the start of a statement changes the delimiter (as the
// command-line client does), so that a procedure body with ";" inside goes to the server whole;
// the DELIMITER lines themselves are not sent. A last statement needs no delimiter.
#include "platform/db/SqlScanner.h"

#include <string>
#include <vector>

struct TSqlStatement {
  std::string Sql; // trimmed, without its delimiter
  int Line = 1;    // line of the text on which it begins, from 1
};

std::vector<TSqlStatement>
SplitSqlScript(const std::string& text, const platform::db::SqlSyntax& syntax = platform::db::MysqlSyntax());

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
