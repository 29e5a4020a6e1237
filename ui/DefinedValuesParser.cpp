#include "ui/DefinedValuesParser.h"

#include "platform/rtl/StrUtils.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|';
}

// When the line that starts at Begin is a defining line, the position of its keyword; else npos.
size_t DefineKeywordAt(const std::string& t, size_t begin) {
  size_t i = begin;
  while (i < t.size() && IsBlank(t[i]))
    ++i;
  static const std::string kw = "DEFINE";
  if (t.compare(i, kw.size(), kw) != 0) return std::string::npos;
  const size_t after = i + kw.size();
  if (after < t.size() && static_cast<unsigned char>(t[after]) > 32) return std::string::npos;
  return i;
}

} // namespace

size_t GetNextToken(const std::string& text, size_t position, std::string& token) {
  token.clear();
  const size_t n = text.size();
  size_t i = position;
  for (;;) {
    if (i < n && text[i] != '\0' && static_cast<unsigned char>(text[i]) <= 32) {
      ++i;
    } else if (i + 1 < n && text[i] == '"' && text[i + 1] == '"') {
      i += 2;
    } else {
      break;
    }
  }
  bool quoted = false;
  while (i < n && text[i] != '\0') {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      ++i;
      continue;
    }
    if (!quoted && static_cast<unsigned char>(c) <= 32) break;
    token += c;
    ++i;
  }
  return i;
}

int CountTokens(const std::string& text) {
  std::string token;
  size_t pos = GetNextToken(text, 0, token);
  if (token.empty()) return 0;
  int count = 0;
  for (;;) {
    pos = GetNextToken(text, pos, token);
    if (token.empty()) return count;
    ++count;
  }
}

std::string GetToken(const std::string& text, int k) {
  std::string token;
  size_t pos = 0;
  for (int i = 0; i <= k; ++i) {
    pos = GetNextToken(text, pos, token);
    if (token.empty()) return {};
  }
  return token;
}

TDefinedValuesParser::TDefinedValuesParser(std::string& text, platform::db::SqlSyntax syntax)
    : FLines(&text), FSyntax(syntax) {}

template <class F> void TDefinedValuesParser::ForEachDefineLine(F fn) const {
  const std::string& t = *FLines;
  const size_t n = t.size();
  bool lineStart = true;
  size_t i = 0;
  while (i < n) {
    if (lineStart) {
      lineStart = false;
      const size_t kw = DefineKeywordAt(t, i);
      if (kw != std::string::npos) {
        size_t end = t.find('\n', kw);
        if (end == std::string::npos) end = n;
        fn(i, kw, end);
        i = end;
        continue;
      }
    }
    const size_t j = platform::db::SkipQuotedOrComment(t, i, FSyntax);
    if (j != i) {
      // A line that begins inside a literal or a comment is not a defining line.
      lineStart = t[j - 1] == '\n';
      i = j;
      continue;
    }
    lineStart = t[i] == '\n';
    ++i;
  }
}

void TDefinedValuesParser::ParseDefines() {
  FValues.clear();
  ForEachDefineLine([this](size_t, size_t keyword, size_t end) {
    std::string line = FLines->substr(keyword, end - keyword);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // One blank on either side of "=" belongs to the pair.
    line = platform::rtl::ReplaceAll(line, " =", "=");
    line = platform::rtl::ReplaceAll(line, "= ", "=");
    std::string token;
    size_t pos = GetNextToken(line, 0, token); // the keyword itself
    for (;;) {
      pos = GetNextToken(line, pos, token);
      if (token.empty()) break;
      FValues.push_back(token);
    }
  });
}

bool TDefinedValuesParser::FindValue(const std::string& name, std::string& value) const {
  for (const std::string& entry : FValues) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (platform::rtl::SameText(std::string_view(entry).substr(0, eq), name)) {
      value = entry.substr(eq + 1);
      return true;
    }
  }
  return false;
}

void TDefinedValuesParser::ReplaceReferences() {
  if (FValues.empty()) return;
  const std::string& t = *FLines;
  const size_t n = t.size();
  // Defining lines are no SQL: a quote in a value must not open a literal that hides the code
  // below it. They are copied as they are.
  std::vector<std::pair<size_t, size_t>> defines;
  ForEachDefineLine([&](size_t begin, size_t, size_t end) { defines.emplace_back(begin, end); });
  size_t nextDefine = 0;
  std::string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    if (nextDefine < defines.size() && i == defines[nextDefine].first) {
      out.append(t, i, defines[nextDefine].second - i);
      i = defines[nextDefine++].second;
      continue;
    }
    const size_t j = platform::db::SkipQuotedOrComment(t, i, FSyntax);
    if (j != i) {
      out.append(t, i, j - i);
      i = j;
      continue;
    }
    if (t[i] == '&' && i + 2 < n && t[i + 1] == '&' && IsNameChar(t[i + 2])) {
      size_t e = i + 2;
      while (e < n && IsNameChar(t[e]))
        ++e;
      std::string value;
      if (FindValue(t.substr(i + 2, e - i - 2), value)) {
        out += value;
        i = e;
        continue;
      }
      out.append(t, i, e - i);
      i = e;
      continue;
    }
    out += t[i++];
  }
  *FLines = std::move(out);
}

void TDefinedValuesParser::RemoveDefineLines() {
  std::string out;
  size_t from = 0;
  ForEachDefineLine([&](size_t begin, size_t, size_t end) {
    out.append(*FLines, from, begin - from);
    from = end;
  });
  if (from == 0) return;
  out.append(*FLines, from, std::string::npos);
  *FLines = std::move(out);
}
