/*
 * Finds DEFINE definitions in SQL text and applies them to that text, which it edits in place
 * through the FLines pointer. ForEachDefineLine walks the text once and hands each definition's
 * span to a callback. It skips literals and comments through SkipQuotedOrComment, but it still
 * looks for DEFINE inside the skipped comments. ParseDefines turns those spans into name=value
 * tokens in FValues, ReplaceReferences rewrites &&name outside literals and comments by way of
 * FindValue, and RemoveDefineLines cuts out the definitions that stand in code. ParseDefines has
 * to run before ReplaceReferences, which does nothing while FValues is empty, and the caller's
 * string must outlive the parser.
 */
#include "ui/DefinedValuesParser.h"

#include "platform/rtl/StrUtils.h"

namespace {

// Line blanks other than '\n'; ForEachDefineLine handles the newline itself, since a newline
// starts a new line.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Characters of a &&name reference, and of the word boundary checked before DEFINE; '|' counts as
// one, so "&&a|b" reads as one name.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|';
}

// True when the word DEFINE (in capitals, a word of its own) stands at I.
bool DefineKeywordAt(const std::string& t, size_t i) {
  static const std::string kw = "DEFINE";
  if (t.compare(i, kw.size(), kw) != 0) return false;
  // A name character just before the keyword means DEFINE is the tail of a longer word, as in
  // XDEFINE.
  if (i > 0 && IsNameChar(t[i - 1])) return false;
  const size_t after = i + kw.size();
  // The text's end or a character of code 32 or below must follow, so DEFINES or DEFINE= do not
  // count.
  return after >= t.size() || static_cast<unsigned char>(t[after]) <= 32;
}

// A span that the syntax skips is a literal when it starts with a quote, else a comment.
bool IsCommentAt(const std::string& t, size_t i) {
  return t[i] == '#' || t[i] == '-' || t[i] == '/';
}

} // namespace

// Leading "" pairs are dropped only before the token; inside it a "" pair toggles quoted twice and
// adds nothing, so a""b reads as the token ab.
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
    // Outside quotes a blank ends the token; the blank is left for the next call, which skips it.
    if (!quoted && static_cast<unsigned char>(c) <= 32) break;
    token += c;
    ++i;
  }
  return i;
}

// The first token (the keyword) is read but not counted: "DEFINE a=1 b=2" gives 2, and text
// without any token gives 0.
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

// Reads K+1 tokens from the start; an empty token at any step means the text has fewer than K+1
// tokens.
std::string GetToken(const std::string& text, int k) {
  std::string token;
  size_t pos = 0;
  for (int i = 0; i <= k; ++i) {
    pos = GetNextToken(text, pos, token);
    if (token.empty()) return {};
  }
  return token;
}

// Only the address of Text is kept, and every later call reads and rewrites that string.
TDefinedValuesParser::TDefinedValuesParser(std::string& text, platform::db::SqlSyntax syntax)
    : FLines(&text), FSyntax(syntax) {}

template <class F> void TDefinedValuesParser::ForEachDefineLine(F fn) const {
  const std::string& t = *FLines;
  const size_t n = t.size();
  size_t lineBegin = 0;
  bool onlyBlanks = true; // before I on its line
  size_t i = 0;
  while (i < n) {
    // DEFINE in code runs to the line break, and i jumps there, so quotes in the rest of the line
    // are never scanned as SQL.
    if (DefineKeywordAt(t, i)) {
      size_t end = t.find('\n', i);
      if (end == std::string::npos) end = n;
      // Begin reaches back to the line's start only when blanks alone precede DEFINE, so
      // indentation goes with the definition; any code before DEFINE on the line stays.
      fn(onlyBlanks ? lineBegin : i, i, end, false);
      i = end;
      continue;
    }
    // j lies past a literal or comment that starts at i, or equals i when neither starts there.
    const size_t j = platform::db::SkipQuotedOrComment(t, i, FSyntax);
    if (j != i) {
      if (IsCommentAt(t, i)) {
        // A block comment ends with its "*/", which is no part of a definition.
        const bool block = t.compare(i, 2, "/*") == 0 && j >= i + 4 && t.compare(j - 2, 2, "*/") == 0;
        const size_t stop = block ? j - 2 : j;
        for (size_t k = i; k < stop;) {
          if (!DefineKeywordAt(t, k)) {
            ++k;
            continue;
          }
          size_t end = t.find('\n', k);
          // A definition inside a comment ends at its line break or at the comment's end,
          // whichever comes first.
          if (end == std::string::npos || end > stop) end = stop;
          fn(k, k, end, true);
          k = end;
        }
      }
      // A skipped span may cross lines: its last line break sets the line's start, and blanks-only
      // holds only when that break is the span's last character, as with a line comment that takes
      // its newline.
      const size_t nl = t.rfind('\n', j - 1);
      if (nl != std::string::npos && nl >= i) {
        lineBegin = nl + 1;
        onlyBlanks = nl + 1 == j;
      } else {
        // With no line break inside, the span counts as non-blank content on the current line.
        onlyBlanks = false;
      }
      i = j;
      continue;
    }
    if (t[i] == '\n') {
      lineBegin = i + 1;
      onlyBlanks = true;
    } else if (!IsBlank(t[i])) {
      onlyBlanks = false;
    }
    ++i;
  }
}

// Every token after the keyword is appended in text order, so a later definition of a name comes
// after the earlier one and FindValue never reaches it.
void TDefinedValuesParser::ParseDefines() {
  FValues.clear();
  ForEachDefineLine([this](size_t, size_t keyword, size_t end, bool) {
    std::string line = FLines->substr(keyword, end - keyword);
    // Drops the '\r' of a CRLF line end, since End sits on the '\n'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // One blank on either side of "=" belongs to the pair.
    line = platform::rtl::ReplaceAll(line, " =", "=");
    // Thus "a = 1" becomes the single token "a=1".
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

// The first match wins, and the name is everything before the first '=': "a=b=c" gives a the value
// "b=c".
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
  // Without values the text is not even rebuilt.
  if (FValues.empty()) return;
  const std::string& t = *FLines;
  const size_t n = t.size();
  // Defining lines are no SQL: a quote in a value must not open a literal that hides the code
  // below it. They are copied as they are.
  std::vector<std::pair<size_t, size_t>> defines;
  // Those in comments are copied with their comment.
  ForEachDefineLine([&](size_t begin, size_t, size_t end, bool inComment) {
    // Collected in text order, so nextDefine advances through them as i reaches each Begin.
    if (!inComment) defines.emplace_back(begin, end);
  });
  size_t nextDefine = 0;
  std::string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    // The whole definition is copied unchanged, so a "&&x" inside a value is not replaced.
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
    // A reference needs "&&" and at least one name character; a lone "&&" is copied one character
    // at a time.
    if (t[i] == '&' && i + 2 < n && t[i + 1] == '&' && IsNameChar(t[i + 2])) {
      size_t e = i + 2;
      while (e < n && IsNameChar(t[e]))
        ++e;
      std::string value;
      // The name ends at the first non-name character: "&&tbl.col" looks up tbl and keeps ".col".
      if (FindValue(t.substr(i + 2, e - i - 2), value)) {
        out += value;
        i = e;
        continue;
      }
      // An unknown name is copied as written, with its "&&".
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
  ForEachDefineLine([&](size_t begin, size_t, size_t end, bool inComment) {
    if (inComment) return; // goes to the server with its comment
    // Keeps the text between the previous End and this Begin; End sits on the line break, so the
    // break survives and line numbers hold.
    out.append(*FLines, from, begin - from);
    from = end;
  });
  // from stays 0 only when no definition in code was found, since every End lies past its keyword;
  // the text is then left as it is.
  if (from == 0) return;
  out.append(*FLines, from, std::string::npos);
  *FLines = std::move(out);
}
