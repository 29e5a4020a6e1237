/*
 * String helpers: splitting, joining, searching, cutting, padding, hex and regular-expression
 * helpers. They work on raw bytes, except AbbreviateMiddle, which respects UTF-8 character
 * boundaries.
 */
#include "core/StrHelpers.h"

#include "platform/rtl/RegEx.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::RegEx;
using platform::rtl::StringList;

void SplitStr(std::string_view text, std::string_view separator, StringList& list) {
  list.Clear();
  // Only the whole text is trimmed, not each piece. For example, " a,b " with "," gives "a" and
  // "b".
  std::string rest = platform::rtl::Trim(text);
  if (!separator.empty()) {
    for (auto p = rest.find(separator); p != std::string::npos; p = rest.find(separator)) {
      // The text before the separator becomes the next item.
      list.Add(rest.substr(0, p));
      rest.erase(0, p + 1);
    }
  }
  // The remainder is always added, so an empty text or a missing separator gives one item.
  list.Add(rest);
}

int CountSubStr(std::string_view subStr, std::string_view s) {
  if (subStr.empty()) return 0;
  int n = 0;
  // The search resumes after each hit, so matches never overlap: "aa" in "aaaa" counts 2.
  for (auto p = s.find(subStr); p != std::string_view::npos; p = s.find(subStr, p + subStr.size()))
    ++n;
  return n;
}

bool ContainsSubStr(std::string_view s, std::string_view subStr) {
  return s.find(subStr) != std::string_view::npos;
}

std::string StrAfter(std::string_view s, std::string_view subStr) {
  auto p = s.find(subStr);
  // An empty text is returned when the mark is absent, the same as when nothing follows it.
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p + subStr.size()));
}

std::string StrBefore(std::string_view s, std::string_view subStr) {
  auto p = s.find(subStr);
  return p == std::string_view::npos ? std::string() : std::string(s.substr(0, p));
}

std::string StrBetween(std::string_view s, std::string_view startMark, std::string_view endMark) {
  // Text between the first startMark and the first endMark after it; empty when either is missing.
  return StrBefore(StrAfter(s, startMark), endMark);
}

std::string PadLeftStr(std::string_view s, int width, char padChar) {
  // Signed arithmetic: a width smaller than the text gives a negative pad, so nothing is added and
  // nothing is cut.
  long pad = static_cast<long>(width) - static_cast<long>(s.size());
  std::string r;
  if (pad > 0) r.assign(static_cast<std::size_t>(pad), padChar);
  r += s;
  return r;
}

std::string ReplaceLineBreaks(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

std::string RightChars(std::string_view s, int count) {
  if (count <= 0) return std::string();
  auto n = static_cast<std::size_t>(count);
  // A count of at least the length returns the whole text.
  return n >= s.size() ? std::string(s) : std::string(s.substr(s.size() - n));
}

std::string DropRightChars(std::string_view s, int count) {
  if (count <= 0) return std::string(s);
  auto n = static_cast<std::size_t>(count);
  return n >= s.size() ? std::string() : std::string(s.substr(0, s.size() - n));
}

std::string RemoveTrailingChar(std::string_view s, char ch) {
  // Only one trailing character is removed: "ab//" with '/' gives "ab/".
  if (!s.empty() && s.back() == ch) s.remove_suffix(1);
  return std::string(s);
}

std::string AbbreviateMiddle(std::string_view s, int maxLen, int headLen, int tailLen) {
  // Example: with maxLen 20, headLen 8 and tailLen 8, a 30-byte ASCII text becomes its first 8
  // bytes, the marker and its last 8 bytes.
  if (static_cast<long>(s.size()) <= maxLen) return std::string(s);
  auto isCont = [&](std::size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
  };
  std::size_t head = headLen > 0 ? std::min(static_cast<std::size_t>(headLen), s.size()) : 0;
  // Moves the cut back past UTF-8 continuation bytes, so the head ends before a split character.
  while (head > 0 && isCont(head))
    --head;
  std::size_t tail = tailLen > 0 ? std::min(static_cast<std::size_t>(tailLen), s.size()) : 0;
  std::size_t tailStart = s.size() - tail;
  // Moves the tail start forward past continuation bytes, dropping a partial character rather than
  // splitting it.
  while (tailStart < s.size() && isCont(tailStart))
    ++tailStart;
  return std::string(s.substr(0, head)) + "   ......   " + std::string(s.substr(tailStart));
}

std::string ByteToHex(std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  // Upper-case digits, high nibble first: 0x3F gives "3F".
  return std::string{digits[b >> 4], digits[b & 15]};
}

std::string StrToHex(const std::vector<std::uint8_t>& bytes) {
  std::string r;
  r.reserve(bytes.size() * 2);
  for (auto b : bytes)
    r += ByteToHex(b);
  return r;
}

// Each char is taken as an unsigned byte, so negative chars do not index outside the digit table.
std::string StrToHex(std::string_view bytes) {
  std::string r;
  r.reserve(bytes.size() * 2);
  for (char c : bytes)
    r += ByteToHex(static_cast<std::uint8_t>(c));
  return r;
}

std::string RegExprFirstMatch(std::string_view text, std::string_view pattern) {
  // An empty text returns empty without touching the pattern.
  if (text.empty()) return std::string();
  auto m = RegEx::Cached(pattern).Match(text);
  // Group 0 of the first match, or empty when nothing matches.
  return m.matched ? m[0] : std::string();
}

void RegExprGroupMatches(std::string_view text, std::string_view pattern, StringList& list) {
  list.Clear();
  if (text.empty()) return;
  // Group 1 of every match, in order of appearance.
  for (const auto& m : RegEx::Cached(pattern).MatchAll(text))
    list.Add(m[1]);
}

void RegExprSubMatches(std::string_view text, std::string_view pattern, StringList& list) {
  list.Clear();
  if (text.empty()) return;
  const RegEx& re = RegEx::Cached(pattern);
  auto m = re.Match(text);
  if (!m.matched) return;
  // Groups 1..GroupCount of the first match only; group 0 is left out.
  for (std::size_t i = 1; i <= re.GroupCount(); ++i)
    list.Add(m[i]);
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  platform::rtl::StringList list;
  SplitStr(text, separator, list);
  // Returns at least one element, because SplitStr always adds the remainder.
  return list.Items();
}

std::string JoinText(const std::vector<std::string>& list, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < list.size(); ++i) {
    // The separator only goes between items: an empty list gives "" and one item gives that item
    // unchanged.
    if (i) text += separator;
    text += list[i];
  }
  return text;
}
