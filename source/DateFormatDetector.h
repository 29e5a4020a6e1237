#pragma once
// Names the layout of one date, time or date-time text as a generic format ("dd/mm/yyyy",
// "yyyy-mm-dd hh24:mi:ss", "Excel Date", "ISODate" ...), or "Cannot Detect". The ordered table
// of anchored patterns is also the catalogue of every generic format the program knows: the
// date-format parsers derive their maps and pick lists from it.
#include "platform/rtl/RegEx.h"

#include <string>
#include <string_view>
#include <vector>

class TDateFormatDetector {
public:
  static constexpr const char* CannotDetect = "Cannot Detect";

  TDateFormatDetector();

  // The generic format of the first pattern that matches the prepared text; never fails.
  std::string Detect(std::string_view text) const;
  // The table indexes of every pattern that matches the prepared text, in table order (a text
  // such as 01/02/2020 fits both month-first and day-first layouts).
  std::vector<int> DetectAll(std::string_view text) const;
  // Whether the prepared text fits the pattern at Index.
  bool Fits(std::string_view text, int index) const;

  // Trimmed, upper-cased (ASCII), and unwrapped from one level of double, then single quotes.
  static std::string PrepareText(std::string_view text);

  int Count() const { return static_cast<int>(FEntries.size()); }
  const std::string& Pattern(int index) const { return FEntries.at(index).Pattern; }
  const std::string& Format(int index) const { return FEntries.at(index).Format; }
  // The compiled pattern at Index (compiled once, with the table).
  const platform::rtl::RegEx& Regex(int index) const { return FEntries.at(index).Regex; }
  // The table index of a generic format (case ignored), -1 when it is none.
  int IndexOfFormat(std::string_view format) const;

private:
  struct TEntry {
    std::string Pattern;
    std::string Format;
    platform::rtl::RegEx Regex;
  };
  void InitPatterns();
  void Add(const char* format, const char* pattern);
  std::vector<TEntry> FEntries;
};
