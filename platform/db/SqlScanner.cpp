#include "platform/db/SqlScanner.h"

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
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

size_t SkipQuoted(const std::string& t, size_t i, char close, bool backslash) {
  const size_t n = t.size();
  ++i;
  while (i < n) {
    const char c = t[i];
    if (backslash && c == '\\') {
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

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b]))
    ++b;
  while (e > b && IsSpace(s[e - 1]))
    --e;
  return s.substr(b, e - b);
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
    if (i + 1 < n && t[i + 1] == '-' && (!syn.DashCommentNeedsSpace || i + 2 >= n || IsSpace(t[i + 2]))) {
      const size_t e = t.find('\n', i);
      return e == std::string::npos ? n : e + 1;
    }
    return i;
  case '/':
    if (i + 1 < n && t[i + 1] == '*') {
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
    if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      out.Text.append("::");
      i += 2;
      continue;
    }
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
    if (skip == i || c == '\'' || c == '"' || c == '`' || c == '[') return false;
    i = skip;
  }
  return true;
}

std::vector<std::string> SplitScript(const std::string& script, const SqlSyntax& syn) {
  std::vector<std::string> out;
  size_t start = 0, i = 0;
  const size_t n = script.size();
  auto flush = [&](size_t end) {
    std::string piece = Trim(script.substr(start, end - start));
    if (!IsBlankSql(piece, syn)) out.push_back(std::move(piece));
  };
  while (i < n) {
    const size_t skip = SkipQuotedOrComment(script, i, syn);
    if (skip != i) {
      i = skip;
      continue;
    }
    if (script[i] == ';') {
      flush(i);
      start = i + 1;
    }
    ++i;
  }
  flush(n);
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
          if (sql[q] == '(') ++depth;
          if (sql[q] == ')' && --depth == 0) break;
          ++q;
        }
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
