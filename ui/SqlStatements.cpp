/*
 * Classifies a statement by its first word, found after blanks and comments. The caller uses this
 * to decide whether a statement answers with rows or is only executed.
 */
#include "ui/SqlStatements.h"

#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <cctype>

std::string FirstSqlWord(const std::string& statement, const platform::db::SqlSyntax& syntax) {
  size_t i = 0;
  const size_t n = statement.size();
  while (i < n) {
    if (static_cast<unsigned char>(statement[i]) <= 32) {
      ++i;
      continue;
    }
    const size_t j = platform::db::SkipQuotedOrComment(statement, i, syntax);
    if (j == i) break;
    // A quoted text is a word of its own (it answers no keyword).
    if (statement[i] == '\'' || statement[i] == '"' || statement[i] == '`') return {};
    i = j;
  }
  if (i < n && statement[i] == '(') return "(";
  size_t e = i;
  while (e < n && (std::isalnum(static_cast<unsigned char>(statement[e])) || statement[e] == '_'))
    ++e;
  return platform::rtl::LowerCase(statement.substr(i, e - i));
}

// Only the trimmed text's prefix is checked; unlike FirstSqlWord, comments before the word are not
// skipped.
bool IsQueryText(const std::string& text) {
  const std::string t = platform::rtl::LowerCase(platform::rtl::Trim(text));
  return t.rfind("select", 0) == 0 || t.rfind("pragma", 0) == 0;
}

bool ReturnsRows(const std::string& statement, const platform::db::SqlSyntax& syntax) {
  static const char* const kWords[] = {"select", "show",  "describe", "desc", "explain", "with",
                                       "values", "table", "pragma",   "(",    "analyze"};
  const std::string w = FirstSqlWord(statement, syntax);
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

bool RecordCountOffFor(const std::string& text) {
  const std::string t = platform::rtl::LowerCase(platform::rtl::Trim(text));
  return t.rfind("pragma", 0) == 0 || t.find(" pivot") != std::string::npos;
}
