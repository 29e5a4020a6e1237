/*
 * Derives the locale's two 12-hour markers and twelve short month names by formatting fixed times
 * and dates with the given settings, then rewrites text by swapping the first occurrence of each
 * local name for its English form or month number.
 */
#include "source/DateLocaleTranslator.h"

#include "platform/format/DateTime.h"
#include "platform/rtl/StrUtils.h"

namespace {

std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to) {
  std::string r(s);
  // An empty pattern would match at position 0 and insert text there, so it changes nothing.
  if (from.empty()) return r;
  std::size_t p = r.find(from);
  if (p != std::string::npos) r.replace(p, from.size(), to);
  return r;
}

} // namespace

const std::array<std::string, 12> TDateLocaleTranslator::EnglishMonthNames{
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

TDateLocaleTranslator::TDateLocaleTranslator(const TFormatSettings& settings) {
  // 11:00 falls before noon and 13:00 after, so slot 0 holds the before-noon marker and slot 1 the
  // after-noon one.
  AmPmNames[0] = FormatDateTime("ampm", EncodeTime(11, 0, 0, 0), settings);
  AmPmNames[1] = FormatDateTime("ampm", EncodeTime(13, 0, 0, 0), settings);
  for (int m = 1; m <= 12; ++m)
    LocalMonthNames[m - 1] = FormatDateTime("mmm", EncodeDate(2014, m, 1), settings);
}

bool TDateLocaleTranslator::ContainsAmPm(std::string_view text) const {
  for (const std::string& n : AmPmNames)
    if (!n.empty() && text.find(n) != std::string_view::npos) return true;
  return false;
}

std::string TDateLocaleTranslator::AmPmToEnglish(std::string_view text) const {
  std::string r = ReplaceFirst(text, AmPmNames[0], "AM");
  return ReplaceFirst(r, AmPmNames[1], "PM");
}

bool TDateLocaleTranslator::ContainsMonthName(std::string_view text) const {
  for (const std::string& n : LocalMonthNames)
    if (!n.empty() && text.find(n) != std::string_view::npos) return true;
  return false;
}

std::string TDateLocaleTranslator::MonthNamesToEnglish(std::string_view text) const {
  std::string r(text);
  for (int i = 0; i < 12; ++i)
    r = ReplaceFirst(r, LocalMonthNames[i], EnglishMonthNames[i]);
  return r;
}

std::string TDateLocaleTranslator::MonthNamesToNumbers(std::string_view text) const {
  std::string t = MonthNamesToEnglish(text);
  for (int i = 0; i < 12; ++i) {
    // English names are lower case, so lowering first lets "MAR" match too: with English local
    // names, "Mar 5" becomes "mar 5", then "3 5".
    t = platform::rtl::LowerCase(t);
    t = ReplaceFirst(t, EnglishMonthNames[i], std::to_string(i + 1));
  }
  return t;
}
