#pragma once
// Small text cuts shared by the value rewriting of the database kinds' date-format parsers.
// Positions are 1-based and inclusive, as the rewriting tables are written; a range beyond the
// text is clamped.
#include <string>
#include <string_view>

#include "platform/rtl/StrUtils.h"

namespace datetext {

// Characters I to J (1-based, inclusive).
inline std::string Chars(std::string_view s, std::size_t i, std::size_t j) {
  if (i < 1 || i > s.size() || j < i) return std::string();
  return std::string(s.substr(i - 1, j - i + 1));
}
// Characters from position I on.
inline std::string From(std::string_view s, std::size_t i) {
  return i < 1 || i > s.size() ? std::string() : std::string(s.substr(i - 1));
}
inline std::string Before(std::string_view s, std::string_view x) {
  std::size_t p = s.find(x);
  return p == std::string_view::npos ? std::string() : std::string(s.substr(0, p));
}
inline std::string After(std::string_view s, std::string_view x) {
  std::size_t p = s.find(x);
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p + x.size()));
}
inline std::string ReplaceAllOf(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}
inline std::string ReplaceFirstOf(std::string s, std::string_view from, std::string_view to) {
  std::size_t p = from.empty() ? std::string::npos : s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}
using platform::rtl::Trim;
inline std::string Right(std::string_view s, std::size_t n) {
  return std::string(n >= s.size() ? s : s.substr(s.size() - n));
}
inline std::string DropRight(std::string_view s, std::size_t n) {
  return n >= s.size() ? std::string() : std::string(s.substr(0, s.size() - n));
}

// The text before the first X, between the first and the second X, and between the second and
// a third X (or, with no third X, everything after the second).
struct TSplit3 {
  std::string First, Second, Third;
};
inline TSplit3 Split3(std::string_view s, char x) {
  TSplit3 r;
  std::size_t a = s.find(x);
  if (a == std::string_view::npos) {
    r.First = std::string(s);
    return r;
  }
  r.First = std::string(s.substr(0, a));
  std::size_t b = s.find(x, a + 1);
  if (b == std::string_view::npos) {
    r.Second = std::string(s.substr(a + 1));
    return r;
  }
  r.Second = std::string(s.substr(a + 1, b - a - 1));
  std::size_t c = s.find(x, b + 1);
  r.Third = std::string(c == std::string_view::npos ? s.substr(b + 1) : s.substr(b + 1, c - b - 1));
  return r;
}

} // namespace datetext
