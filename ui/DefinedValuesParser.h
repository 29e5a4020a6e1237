#pragma once
// Defined values of the SQL window, in the manner of a command-line SQL client: a line
//   DEFINE name=value other="a value with spaces"
// defines values, and "&&name" elsewhere in the text is replaced by the value before the text
// runs. The word DEFINE (in capitals) counts anywhere in a line, in code or in a comment
// ("-- DEFINE tbl=s1", which keeps the script runnable by other clients), and defines up to the
// line's end (or the comment's); inside a string literal it is data and defines nothing.
// "&&name" inside a literal or a comment stays as it is. The definitions in code are not sent to
// the server (the text from DEFINE to the line's end is emptied, so line numbers stay); those in
// comments go with their comment.
//
// No Qt here: the window only calls it.
#include "platform/db/SqlScanner.h"

#include <string>
#include <utility>
#include <vector>

class TDefinedValuesParser {
public:
  // Works on Text (not owned), read with the given SQL syntax (quotes and comments).
  explicit TDefinedValuesParser(std::string& text,
                                platform::db::SqlSyntax syntax = platform::db::MysqlSyntax());

  // Rebuilds Values from the DEFINE lines of the text.
  void ParseDefines();
  // Replaces every "&&name" outside literals and comments whose name is defined; names without a
  // definition stay in the text. Nothing happens when no value is defined.
  void ReplaceReferences();
  // Empties the DEFINE lines (their line breaks stay).
  void RemoveDefineLines();

  // The defined values in the order found; a token without "=" is kept with an empty name part
  // and defines nothing. Lookup ignores ASCII case and finds the first definition of a name.
  const std::vector<std::string>& Values() const { return FValues; }
  // The value of a name; false when the name is not defined.
  bool FindValue(const std::string& name, std::string& value) const;

private:
  // Calls Fn(begin, keyword, end, inComment) for every definition: Keyword where DEFINE stands,
  // End at its line break, the text's end or the end of its comment; Begin is the line's start
  // when only blanks stand before the keyword, else the keyword.
  template <class F> void ForEachDefineLine(F fn) const;

  std::string* FLines;
  platform::db::SqlSyntax FSyntax;
  std::vector<std::string> FValues;
};

// Token helpers of DEFINE lines. A token runs to the next character of code 32 or below outside
// double quotes; a part in double quotes belongs to the token without its quotes (spaces
// included); an unclosed quote runs to the end. Blanks and empty "" pairs before a token are
// skipped.
// Reads the token at Position; answers the position after it.
size_t GetNextToken(const std::string& text, size_t position, std::string& token);
// Number of tokens after the first.
int CountTokens(const std::string& text);
// Token K, the first being token 0; empty after the last.
std::string GetToken(const std::string& text, int k);
