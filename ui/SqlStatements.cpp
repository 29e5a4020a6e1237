#include "ui/SqlStatements.h"

#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsLineBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

int LineOf(const std::string& t, size_t pos, size_t& countedTo, int& line) {
  line += static_cast<int>(
      std::count(t.begin() + static_cast<long>(countedTo), t.begin() + static_cast<long>(pos), '\n'));
  countedTo = pos;
  return line;
}

// When a DELIMITER command starts at Begin (a line start), its new delimiter and the end of its
// line; else false.
bool DelimiterCommandAt(const std::string& t, size_t begin, std::string& delimiter, size_t& lineEnd) {
  size_t i = begin;
  while (i < t.size() && IsLineBlank(t[i]))
    ++i;
  static const std::string kw = "delimiter";
  if (i + kw.size() > t.size() || !platform::rtl::SameText(std::string_view(t).substr(i, kw.size()), kw))
    return false;
  size_t j = i + kw.size();
  if (j < t.size() && !IsLineBlank(t[j])) return false;
  lineEnd = t.find('\n', j);
  if (lineEnd == std::string::npos) lineEnd = t.size();
  while (j < lineEnd && IsLineBlank(t[j]))
    ++j;
  size_t e = j;
  while (e < lineEnd && !IsLineBlank(t[e]))
    ++e;
  delimiter = t.substr(j, e - j);
  return true;
}

} // namespace

std::vector<TSqlStatement> SplitSqlScript(const std::string& text, const platform::db::SqlSyntax& syntax) {
  std::vector<TSqlStatement> out;
  const size_t n = text.size();
  std::string delimiter = ";";
  size_t start = 0;     // where the current statement's text begins
  size_t countedTo = 0; // line counting runs forward only
  int line = 1;
  auto emit = [&](size_t end) {
    const std::string piece = text.substr(start, end - start);
    if (platform::db::IsBlankSql(piece, syntax)) return;
    size_t first = start;
    while (first < end && static_cast<unsigned char>(text[first]) <= 32)
      ++first;
    TSqlStatement s;
    s.Sql = platform::rtl::Trim(piece);
    s.Line = LineOf(text, first, countedTo, line);
    out.push_back(std::move(s));
  };
  bool lineStart = true;
  size_t i = 0;
  while (i < n) {
    if (lineStart) {
      lineStart = false;
      std::string newDelimiter;
      size_t lineEnd = 0;
      if (DelimiterCommandAt(text, i, newDelimiter, lineEnd) &&
          platform::db::IsBlankSql(text.substr(start, i - start), syntax)) {
        if (!newDelimiter.empty()) delimiter = newDelimiter;
        i = lineEnd;
        start = lineEnd;
        continue;
      }
    }
    const size_t j = platform::db::SkipQuotedOrComment(text, i, syntax);
    if (j != i) {
      lineStart = text[j - 1] == '\n';
      i = j;
      continue;
    }
    if (text.compare(i, delimiter.size(), delimiter) == 0) {
      emit(i);
      i += delimiter.size();
      start = i;
      continue;
    }
    lineStart = text[i] == '\n';
    ++i;
  }
  if (start < n) emit(n);
  return out;
}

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
