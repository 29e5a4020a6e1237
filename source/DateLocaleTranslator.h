#pragma once
// Rewrites the locale's short month names and 12-hour markers into the English ones that
// target databases parse, or month names into month numbers. The names come from the format
// settings in force when the translator is made.
#include "platform/format/FormatSettings.h"

#include <array>
#include <string>
#include <string_view>

class TDateLocaleTranslator {
public:
  explicit TDateLocaleTranslator(const TFormatSettings& settings = DefaultFormatSettings());

  // Before-noon marker, then after-noon marker.
  std::array<std::string, 2> AmPmNames;
  std::array<std::string, 12> LocalMonthNames;
  static const std::array<std::string, 12> EnglishMonthNames;

  // Case-sensitive; an empty marker never counts.
  bool ContainsAmPm(std::string_view text) const;
  // The first local before-noon marker becomes "AM", then the first after-noon one "PM".
  std::string AmPmToEnglish(std::string_view text) const;
  bool ContainsMonthName(std::string_view text) const;
  // For each month in order, its first local short name becomes the English one ("jan").
  std::string MonthNamesToEnglish(std::string_view text) const;
  // English names, then for each month the lower-cased text's first name becomes its number
  // (no leading zero). Works on substrings: "march" becomes "3ch". Always lower case.
  std::string MonthNamesToNumbers(std::string_view text) const;
};
