/*
 * Scans SQL text byte by byte, with SkipQuotedOrComment as the one routine that knows where quoted
 * strings, quoted identifiers and comments start and end under a given SqlSyntax. ParseParams,
 * IsBlankSql, SplitScriptStatements and FindInsertTemplate call it at each position first and
 * interpret only the bytes it leaves alone, so a ":", ";" or "(" inside a literal or comment never
 * counts. MysqlSyntax and SqliteSyntax supply the two rule sets the callers pick from.
 */
#include "platform/db/SqlScanner.h"

#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <cctype>

namespace platform::db {

SqlSyntax MysqlSyntax() {
  SqlSyntax s;
  s.BackslashEscapes = true;
  s.HashComments = true;
  s.DashCommentNeedsSpace = true;
  return s;
}

SqlSyntax SqliteSyntax() {
  SqlSyntax s;
  s.BracketIdentifiers = true;
  return s;
}

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsNameByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as name bytes, so a UTF-8 letter in a parameter name stays part of
  // the name.
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

// i is the opening quote. For 'a''b' starting at 0, the doubled quote at 2 and 3 is stepped over
// and 6 is returned; an unclosed quote returns n.
size_t SkipQuoted(const std::string& t, size_t i, char close, bool backslash) {
  const size_t n = t.size();
  ++i;
  while (i < n) {
    const char c = t[i];
    if (backslash && c == '\\') {
      // A backslash takes the next byte with it, so \' does not close; a jump past n ends the loop
      // and n is returned.
      i += 2;
      continue;
    }
    if (c == close) {
      if (i + 1 < n && t[i + 1] == close) { // doubled quote stands for itself
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return n;
}

std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsLineBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// When a DELIMITER command starts at Begin (a line start), its new delimiter and the end of its
// line; else false.
bool DelimiterCommandAt(const std::string& t, size_t begin, std::string& delimiter, size_t& lineEnd) {
  size_t i = begin;
  while (i < t.size() && IsLineBlank(t[i]))
    ++i;
  static const std::string kw = "delimiter";
  // The keyword matches in any letter case and must be followed by a blank or the text's end, so
  // "delimiters" is not a command.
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
  // The delimiter is the first run of non-blank bytes after the keyword: "DELIMITER $$ x" gives
  // "$$"; a line holding only the keyword gives an empty one.
  delimiter = t.substr(j, e - j);
  return true;
}

} // namespace

size_t SkipQuotedOrComment(const std::string& t, size_t i, const SqlSyntax& syn) {
  const size_t n = t.size();
  if (i >= n) return i;
  const char c = t[i];
  switch (c) {
  case '\'':
  case '"':
    return SkipQuoted(t, i, c, syn.BackslashEscapes);
  case '`':
    return SkipQuoted(t, i, '`', false);
  case '[':
    if (syn.BracketIdentifiers) {
      const size_t e = t.find(']', i + 1);
      return e == std::string::npos ? n : e + 1;
    }
    return i;
  case '#':
    if (syn.HashComments) {
      const size_t e = t.find('\n', i);
      return e == std::string::npos ? n : e + 1;
    }
    return i;
  case '-':
    // With DashCommentNeedsSpace, "--" opens a comment only before white space or at the text's
    // end, so "a--1" stays an expression.
    if (i + 1 < n && t[i + 1] == '-' && (!syn.DashCommentNeedsSpace || i + 2 >= n || IsSpace(t[i + 2]))) {
      const size_t e = t.find('\n', i);
      return e == std::string::npos ? n : e + 1;
    }
    return i;
  case '/':
    if (i + 1 < n && t[i + 1] == '*') {
      // An unclosed block comment runs to the end of the text.
      const size_t e = t.find("*/", i + 2);
      return e == std::string::npos ? n : e + 2;
    }
    return i;
  default:
    return i;
  }
}

ParsedSql ParseParams(const std::string& sql, const SqlSyntax& syn) {
  ParsedSql out;
  out.Text.reserve(sql.size());
  std::vector<std::string> lowerNames;
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const size_t skip = SkipQuotedOrComment(sql, i, syn);
    if (skip != i) {
      out.Text.append(sql, i, skip - i);
      i = skip;
      continue;
    }
    const char c = sql[i];
    // "::" is copied whole, so "x::int" yields no parameter named "int".
    if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      out.Text.append("::");
      i += 2;
      continue;
    }
    // For "a=:id OR b=:ID", Names is {"id"}, Placeholders is {0,0} and each name becomes one "?".
    if (c == ':' && i + 1 < n && IsNameByte(sql[i + 1])) {
      size_t e = i + 1;
      while (e < n && IsNameByte(sql[e]))
        ++e;
      std::string name = sql.substr(i + 1, e - i - 1);
      const std::string key = Lower(name);
      size_t idx = 0;
      while (idx < lowerNames.size() && lowerNames[idx] != key)
        ++idx;
      if (idx == lowerNames.size()) {
        lowerNames.push_back(key);
        // The first spelling seen is the one kept in Names.
        out.Names.push_back(std::move(name));
      }
      out.Placeholders.push_back(idx);
      out.Text.push_back('?');
      i = e;
      continue;
    }
    out.Text.push_back(c);
    ++i;
  }
  return out;
}

bool IsBlankSql(const std::string& t, const SqlSyntax& syn) {
  size_t i = 0;
  while (i < t.size()) {
    if (IsSpace(t[i])) {
      ++i;
      continue;
    }
    const char c = t[i];
    const size_t skip = SkipQuotedOrComment(t, i, syn);
    // A quoted string or identifier is content even though it can be skipped, so only white space
    // and comments make a text blank.
    if (skip == i || c == '\'' || c == '"' || c == '`' || c == '[') return false;
    i = skip;
  }
  return true;
}

std::vector<ScriptStatement> SplitScriptStatements(const std::string& text, const SqlSyntax& syntax) {
  std::vector<ScriptStatement> out;
  const size_t n = text.size();
  std::string delimiter = ";";
  size_t start = 0;     // where the current statement's text begins
  size_t countedTo = 0; // line counting runs forward only
  int line = 1;
  auto emit = [&](size_t end) {
    // Control characters around a statement go with its blanks: a piece of nothing else (NUL
    // bytes between two delimiters) is no statement.
    std::string piece = platform::rtl::Trim(std::string_view(text).substr(start, end - start));
    if (piece.empty() || IsBlankSql(piece, syntax)) return;
    size_t first = start;
    // The line is counted up to the first non-blank byte, so a statement after blank lines reports
    // the line where its text starts.
    while (first < end && static_cast<unsigned char>(text[first]) <= 32)
      ++first;
    line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(countedTo),
                                        text.begin() + static_cast<std::ptrdiff_t>(first), '\n'));
    // countedTo only moves forward, so each newline is counted once across all statements.
    countedTo = first;
    out.push_back({std::move(piece), line});
  };
  bool lineStart = true;
  size_t i = 0;
  while (i < n) {
    if (lineStart) {
      lineStart = false;
      std::string newDelimiter;
      size_t lineEnd = 0;
      // A DELIMITER line counts only where nothing but blanks and comments precede it in the
      // current statement; anywhere else it is ordinary text.
      if (DelimiterCommandAt(text, i, newDelimiter, lineEnd) &&
          IsBlankSql(text.substr(start, i - start), syntax)) {
        // An empty delimiter argument leaves the current delimiter in force.
        if (!newDelimiter.empty()) delimiter = newDelimiter;
        i = lineEnd;
        // The command line is not part of any statement; the newline at lineEnd is then read as
        // ordinary text and marks the next line start.
        start = lineEnd;
        continue;
      }
    }
    const size_t j = SkipQuotedOrComment(text, i, syntax);
    if (j != i) {
      // A line comment ends past its newline, so a DELIMITER right after it is still seen at a
      // line start.
      lineStart = text[j - 1] == '\n';
      i = j;
      continue;
    }
    // After "DELIMITER //", "BEGIN SELECT 1; END//" is one statement, its ";" being ordinary text.
    if (text.compare(i, delimiter.size(), delimiter) == 0) {
      emit(i);
      i += delimiter.size();
      start = i;
      continue;
    }
    lineStart = text[i] == '\n';
    ++i;
  }
  // A last statement without a delimiter is still emitted.
  if (start < n) emit(n);
  return out;
}

std::vector<std::string> SplitScript(const std::string& script, const SqlSyntax& syn) {
  std::vector<std::string> out;
  for (ScriptStatement& s : SplitScriptStatements(script, syn))
    out.push_back(std::move(s.Sql));
  return out;
}

InsertTemplate FindInsertTemplate(const std::string& sql, const SqlSyntax& syn) {
  InsertTemplate tpl;
  const size_t n = sql.size();
  // Walk the code outside quotes and comments word by word.
  size_t i = 0;
  bool first = true;
  while (i < n) {
    const size_t skip = SkipQuotedOrComment(sql, i, syn);
    if (skip != i) {
      i = skip;
      continue;
    }
    const auto u = static_cast<unsigned char>(sql[i]);
    if (std::isalpha(u) || sql[i] == '_') {
      size_t e = i;
      while (e < n && IsNameByte(sql[e]))
        ++e;
      const std::string word = Lower(sql.substr(i, e - i));
      if (first) {
        // Comments before the first word are skipped; any other non-blank byte before it ends the
        // search with Ok false.
        if (word != "insert" && word != "replace") return tpl;
        first = false;
      } else if (word == "values" || word == "value") {
        size_t p = e;
        while (p < n && IsSpace(sql[p]))
          ++p;
        if (p >= n || sql[p] != '(') return tpl;
        // Find the matching parenthesis.
        int depth = 0;
        size_t q = p;
        while (q < n) {
          const size_t s2 = SkipQuotedOrComment(sql, q, syn);
          if (s2 != q) {
            q = s2;
            continue;
          }
          // Parentheses inside quotes are skipped, so "(')')" closes at its last byte.
          if (sql[q] == '(') ++depth;
          if (sql[q] == ')' && --depth == 0) break;
          ++q;
        }
        // An unbalanced tuple leaves Ok false.
        if (q >= n) return tpl;
        tpl.Prefix = sql.substr(0, e);
        tpl.Tuple = sql.substr(p, q + 1 - p);
        tpl.Suffix = sql.substr(q + 1);
        // A second tuple already there means a multi-row statement: leave it alone.
        size_t r = q + 1;
        while (r < n && IsSpace(sql[r]))
          ++r;
        if (r < n && sql[r] == ',') return InsertTemplate{};
        tpl.Ok = true;
        return tpl;
      } else if (word == "select" || word == "set") {
        return tpl;
      }
      i = e;
      continue;
    }
    if (first && !IsSpace(sql[i])) return tpl;
    ++i;
  }
  return tpl;
}

} // namespace platform::db
