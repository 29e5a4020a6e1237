/*
 * Collects string routines that work on raw bytes. Case folding touches only ASCII letters, so
 * UTF-8 multi-byte sequences pass through unchanged, and comparison, search, trimming and
 * replacing are built on that folding. TryStrToInt64 does all integer parsing; the int and Def
 * variants narrow or default its result, and TryStrToBool and YesNoValue fall back to it for
 * numeric texts.
 */
#include "platform/rtl/StrUtils.h"

#include "platform/rtl/Exception.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::rtl {

char UpCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowCaseChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    c = UpCaseChar(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    c = LowCaseChar(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  // Folding never changes a byte count, so texts of different sizes cannot be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowCaseChar(a[i]) != LowCaseChar(b[i])) return false;
  return true;
}

int CompareText(std::string_view a, std::string_view b) {
  // Bytes compare as unsigned after folding, so bytes of 0x80 and above sort after ASCII. When one
  // text is a prefix of the other, the shorter one sorts first: CompareText("ab", "ABC") is -1.
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(LowCaseChar(a[i]));
    auto y = static_cast<unsigned char>(LowCaseChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::size_t FindText(std::string_view s, std::string_view sub, std::size_t from) {
  if (sub.empty()) return from <= s.size() ? from : std::string_view::npos;
  if (s.size() < sub.size()) return std::string_view::npos;
  for (std::size_t i = from; i + sub.size() <= s.size(); ++i)
    if (SameText(s.substr(i, sub.size()), sub)) return i;
  return std::string_view::npos;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

static bool IsBlank(char c) {
  // Space, tab, CR, LF and the other control characters count as blank; UTF-8 sequence bytes are
  // 0x80 or above and never do.
  return static_cast<unsigned char>(c) < 33;
}

std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b]))
    ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1]))
    --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b]))
    ++b;
  while (e > b && IsBlank(s[e - 1]))
    --e;
  return std::string(s.substr(b, e - b));
}

std::string ExtractQuotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string r;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      // A doubled quote yields one quote and the scan goes on: with quote ' the text 'it''s' x
      // gives it's.
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r += quote;
        ++i;
        continue;
      }
      break;
    }
    r += s[i];
  }
  return r;
}

std::string DequoteStr(std::string_view s, char quote) {
  std::string r = !s.empty() && s[0] == quote ? ExtractQuotedStr(s, quote) : std::string();
  // When extraction gives nothing, as for "" or a text that does not start with Quote, the raw
  // text is used instead; "" then meets the two-quote rule and becomes empty.
  if (r.empty()) r = std::string(s);
  if (quote != '"' && quote != '\'') return r;
  if (r.size() == 2 && r[0] == quote && r[1] == quote) return std::string();
  const bool starts = !r.empty() && r.front() == quote;
  const bool ends = !r.empty() && r.back() == quote;
  // A lone quote at one end is dropped, so abc" becomes abc; a text with quotes at both ends is
  // left as it is.
  if (starts && !ends)
    r.erase(0, 1);
  else if (ends && !starts)
    r.pop_back();
  return r;
}

std::string Format1(std::string_view pattern, std::string_view arg) {
  return ReplaceAll(pattern, "%s", arg);
}

std::string EncloseText(std::string_view s, char open, char close) {
  std::string out(1, open);
  out.reserve(s.size() + 2);
  for (char c : s) {
    out += c;
    if (c == close) out += close;
  }
  out += close;
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase) {
  if (from.empty()) return std::string(s);
  std::string r;
  r.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = ignoreCase ? FindText(s, from, pos) : s.find(from, pos);
    if (hit == std::string_view::npos) break;
    r.append(s.substr(pos, hit - pos));
    r.append(to);
    // The search resumes after the replaced occurrence and never inside To, so replacing "a" by
    // "aa" still ends.
    pos = hit + from.size();
  }
  r.append(s.substr(pos));
  return r;
}

bool TryStrToBool(std::string_view s, bool& value) {
  if (SameText(s, "True")) {
    value = true;
    return true;
  }
  if (SameText(s, "False")) {
    value = false;
    return true;
  }
  std::int64_t i = 0;
  if (TryStrToInt64(s, i)) {
    value = i != 0;
    return true;
  }
  // A decimal number such as "0.0" or "1e3": the whole text must be the number.
  if (s.empty()) return false;
  std::string t(s);
  // Only digits, '.', signs and exponent letters pass, so "inf" and "nan" are refused.
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  double d = 0;
  const char* first = t.data();
  if (*first == '+') ++first;
  auto res = std::from_chars(first, t.data() + t.size(), d);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(d)) return false;
  value = d != 0;
  return true;
}

bool StrToBoolDef(std::string_view s, bool def) {
  bool v = def;
  return TryStrToBool(s, v) ? v : def;
}

std::optional<bool> YesNoValue(std::string_view s) {
  // Unlike TryStrToBool, blanks around the text are trimmed first, so " Yes " reads as yes. "1"
  // and "0" come through the integer step, which accepts hex as well.
  const std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  for (const char* Yes : {"yes", "true", "on"})
    if (SameText(t, Yes)) return true;
  for (const char* No : {"no", "false", "off"})
    if (SameText(t, No)) return false;
  std::int64_t i = 0;
  if (TryStrToInt64(t, i)) return i != 0;
  return std::nullopt;
}

std::string BoolToStr(bool b) {
  return b ? "-1" : "0";
}
std::string BoolToText(bool b) {
  return b ? "True" : "False";
}

bool TryStrToInt64(std::string_view s, std::int64_t& value) {
  if (s.empty()) return false;
  bool neg = false;
  std::size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  int base = 10;
  // The prefix check comes after the sign, so "-$10" is -16. A "$" or "0x" with no digits after it
  // fails below.
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  std::uint64_t mag = 0;
  // Parsing into an unsigned magnitude makes from_chars reject a second sign. The whole text must
  // also be consumed, so "12a" fails.
  auto res = std::from_chars(s.data() + i, s.data() + s.size(), mag, base);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  constexpr auto maxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (neg) {
    // A negative magnitude may reach 2^63, so "-9223372036854775808" gives the minimum. That value
    // is set directly because negating it as int64 would overflow.
    if (mag > maxPos + 1) return false;
    value = mag == maxPos + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(mag);
  } else {
    if (mag > maxPos) return false;
    value = static_cast<std::int64_t>(mag);
  }
  return true;
}

bool TryStrToInt(std::string_view s, int& value) {
  std::int64_t v = 0;
  // Values outside int fail instead of being truncated, so "3000000000" gives false.
  if (!TryStrToInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError("\"" + std::string(s) + "\" is an invalid integer");
  return v;
}

int StrToIntDef(std::string_view s, int def) {
  int v = 0;
  return TryStrToInt(s, v) ? v : def;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t def) {
  std::int64_t v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

std::string IntToStr(std::int64_t v) {
  return std::to_string(v);
}

// Runs of ASCII, most of most texts, are passed sixteen bytes at a time where the processor tests
// them in one step (every x86-64 does): CSV lines that are not all ASCII are checked whole.
bool IsValidUtf8(std::string_view s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* const end = p + s.size();
  for (;;) {
#ifdef __SSE2__
    // _mm_movemask_epi8 gathers the top bit of each of the 16 bytes. A non-zero mask means a
    // non-ASCII byte, and its countr_zero is that byte's offset, so p lands on it.
    while (end - p >= 16) {
      const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
      if (high) {
        p += std::countr_zero(static_cast<unsigned>(high));
        break;
      }
      p += 16;
    }
#endif
    while (p != end && *p < 0x80)
      ++p;
    if (p == end) return true;
    // The lead byte tells the length and bounds the second byte, which rules out overlong forms,
    // surrogates and code points past U+10FFFF.
    const unsigned char c = *p;
    std::ptrdiff_t len;
    unsigned char low = 0x80, high = 0xBF;
    // C0, C1 and F5 to FF can begin no well-formed character, and a continuation byte in lead
    // position is refused as well.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The sequence must fit before the end. For example, "\xED\xA0\x80", a surrogate, fails here
    // because A0 exceeds the 9F bound.
    if (end - p < len || p[1] < low || p[1] > high) return false;
    for (std::ptrdiff_t k = 2; k < len; ++k)
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    p += len;
  }
}

std::size_t Utf8CharStart(std::string_view s, std::size_t pos) {
  // Bytes of the form 10xxxxxx continue a character; a Pos at or past the end is returned as it
  // is.
  while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
    ++pos;
  return pos;
}

} // namespace platform::rtl
