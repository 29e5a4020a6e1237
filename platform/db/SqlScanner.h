#pragma once
// Lexical scanning of SQL texts: named parameters, script splitting (with DELIMITER commands)
// and the VALUES tuple of an INSERT. Quoted strings, quoted identifiers and comments are never looked into.
#include <string>
#include <vector>

namespace platform::db {

struct SqlSyntax {
  bool BackslashEscapes = false;      // MySQL: a backslash escapes the next character inside quotes
  bool HashComments = false;          // MySQL: "#" starts a comment to the end of the line
  bool DashCommentNeedsSpace = false; // MySQL: "--" starts a comment only before white space
  bool BracketIdentifiers = false;    // SQLite: [name] is a quoted identifier
};

SqlSyntax MysqlSyntax();
SqlSyntax SqliteSyntax();

// When text[i] opens a quoted string, quoted identifier or comment, the index just past its end
// (the text's end when it is not closed); otherwise i itself.
size_t SkipQuotedOrComment(const std::string& text, size_t i, const SqlSyntax& syntax);

// A statement with its ":name" parameters replaced by "?" placeholders.
struct ParsedSql {
  std::string Text;                 // the statement with "?" placeholders
  std::vector<std::string> Names;   // distinct parameter names in order of first appearance
  std::vector<size_t> Placeholders; // for each "?" in order, the index into Names
};

// ":" followed by letters, digits, "_" or non-ASCII bytes names a parameter; "::" is kept as it
// is. Names are matched without regard to ASCII letter case, so ":a" and ":A" are one parameter.
ParsedSql ParseParams(const std::string& sql, const SqlSyntax& syntax);

// One statement of a script: trimmed, without its delimiter, and the line (from 1) on which it
// begins.
struct ScriptStatement {
  std::string Sql;
  int Line = 1;
};

// How every script is cut into statements, in the SQL window and on the command line alike:
// statements end at the delimiter (";" at first) outside string literals, quoted identifiers and
// comments. A line "DELIMITER //" at the start of a statement changes the delimiter, as the
// mariadb client does, so that a procedure body with ";" inside goes to the server whole; the
// DELIMITER lines themselves are not sent. A last statement needs no delimiter; pieces that hold
// nothing but white space and comments are dropped.
std::vector<ScriptStatement> SplitScriptStatements(const std::string& script, const SqlSyntax& syntax);
// The same statements' texts.
std::vector<std::string> SplitScript(const std::string& script, const SqlSyntax& syntax);

// True when the text holds nothing but white space and comments.
bool IsBlankSql(const std::string& text, const SqlSyntax& syntax);

// An "INSERT/REPLACE ... VALUES (...)" statement cut around its one row tuple, so that rows can be
// sent as one multi-row statement. Ok is false for any other shape.
struct InsertTemplate {
  bool Ok = false;
  std::string Prefix; // up to and including the VALUES keyword
  std::string Tuple;  // "(...)" with the placeholders
  std::string Suffix; // whatever follows the tuple (may be empty)
};
InsertTemplate FindInsertTemplate(const std::string& sql, const SqlSyntax& syntax);

} // namespace platform::db
