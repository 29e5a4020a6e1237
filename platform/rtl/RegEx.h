#pragma once
// Perl-style regular expressions over UTF-8 text (PCRE2). A pattern is compiled once, with the
// JIT compiler where the platform has it; matching is bounded by a match limit so that a
// hostile pattern or subject fails instead of running for ever. An invalid pattern raises
// Exception with PCRE2's message and the offset.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rtl {

struct RegExMatch {
  bool matched = false;
  // Group 0 is the whole match; a group that did not take part is empty with found false.
  struct Group {
    bool found = false;
    std::size_t offset = 0;
    std::string text;
  };
  std::vector<Group> groups;
  const std::string& operator[](std::size_t i) const;
};

class RegEx {
public:
  enum Options : unsigned { None = 0, IgnoreCase = 1, MultiLine = 2, DotAll = 4 };
  explicit RegEx(std::string_view pattern, unsigned options = None);
  ~RegEx();
  RegEx(RegEx&&) noexcept;
  RegEx& operator=(RegEx&&) noexcept;

  const std::string& Pattern() const { return pattern_; }
  // Number of capturing groups of the pattern.
  std::size_t GroupCount() const;
  // The first match at or after Offset (in bytes).
  RegExMatch Match(std::string_view subject, std::size_t offset = 0) const;
  bool IsMatch(std::string_view subject) const { return Match(subject).matched; }
  // Every successive non-overlapping match; an empty match advances by one character.
  std::vector<RegExMatch> MatchAll(std::string_view subject) const;
  // Replaces every match by Replacement, in which $0..$9 stand for the groups.
  std::string Replace(std::string_view subject, std::string_view replacement) const;

  // A compiled expression shared by every caller of the same pattern and options on this
  // thread, so that helpers called in loops compile a pattern only once. The reference is
  // valid until the next call of Cached.
  static const RegEx& Cached(std::string_view pattern, unsigned options = None);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string pattern_;
};

} // namespace platform::rtl
