/*
 * Prepares dates for MySQL's str_to_date. TranslateFormat turns generic format codes into % codes,
 * GetDBFormat finishes such a format, and DateExpression quotes it with QuoteFormatLiteral into
 * the call. On the value side, NormalizeValue reorders the AM/PM, fraction and zone layouts
 * registered by InitSpecialFormats, and CleanValue strips what str_to_date cannot read.
 * KeepsPlainValues and PlainValueKept tell from the format and the value whether those cleaning
 * steps can change a value.
 */
#include "source/MysqlDateFormatParser.h"

#include "platform/rtl/RegEx.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::ReplaceAll;

namespace {

std::string ReplaceFirst(std::string s, const std::string& from, const std::string& to) {
  std::size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

bool Contains(const std::string& s, const char* sub) {
  return s.find(sub) != std::string::npos;
}

} // namespace

TMysqlDateFormatParser::TMysqlDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  // Initialize runs in this constructor's body, where virtual calls reach this class's overrides;
  // from the base constructor they would not.
  Initialize();
}

std::string TMysqlDateFormatParser::TranslateFormat(const std::string& format) const {
  std::string r = format;
  // Order matters: "yyyy" goes before "yy" and "hh24" before "hh", else "yyyy" would become
  // "%y%y".
  r = ReplaceAll(r, "yyyy", "%Y");
  r = ReplaceAll(r, "yy", "%y");
  r = ReplaceAll(r, "mm", "%m");
  r = ReplaceAll(r, "mon", "%M");
  r = ReplaceAll(r, "dy", "%w");
  r = ReplaceAll(r, "dd", "%d");
  r = ReplaceAll(r, "hh24", "%H");
  r = ReplaceAll(r, "hh", "%h");
  r = ReplaceAll(r, "mi", "%i");
  r = ReplaceAll(r, "ss", "%s");
  r = ReplaceAll(r, "AM", "%p");
  // Longest runs go first, so "ffffff" becomes a single %f. The n = 1 pass then turns the f of
  // that %f into %%f, which the next line undoes.
  for (int n = 12; n >= 1; --n)
    r = ReplaceFirst(r, std::string(n, 'f'), "%f");
  r = ReplaceAll(r, "%%f", "%f");
  // str_to_date takes a 12-hour marker only with a 12-hour hour.
  if (Contains(r, "%p")) r = ReplaceAll(r, "%H", "%h");
  return r;
}

void TMysqlDateFormatParser::InitSpecialFormats() {
  for (int i = 0; i < Detector().Count(); ++i)
    if (Contains(platform::rtl::UpperCase(Detector().Format(i)), "TZR"))
      AddSpecialFormat(Detector().Format(i));
  AddSpecialFormat("yyyy-mm-dd hh24:mi:ss.fffffff");
  AddSpecialFormat("yyyy/mm/dd AM hh:mi:ss");
  AddSpecialFormat("yyyy-mm-dd AM hh:mi:ss");
  AddSpecialFormat("dy, dd mon yyyy");
}

std::string TMysqlDateFormatParser::GetDBFormat(const std::string& format, TFieldType) {
  std::string r = ExpandIsoDateAlias(format);
  r = ReplaceAll(r, "Excel DateTime", "%Y-%m-%d %H:%i:%s");
  r = ReplaceAll(r, "Excel Date", "%Y-%m-%d");
  r = ReplaceAll(r, "Excel Time", "%H:%i:%s");
  // The 12-hour marker goes after the time, where NormalizeValue puts it in the value.
  r = ReplaceAll(r, "%p %h:%i:%s", "%h:%i:%s %p");
  // " TZR" is cut before "TZR" so that its blank goes too.
  for (const char* cut : {" TZR", "TZR", "GMT,", "%w,", "%w "})
    r = ReplaceAll(r, cut, "");
  return platform::rtl::Trim(r);
}

void TMysqlDateFormatParser::NormalizeValue() {
  std::string& v = CurrentValue;
  if (GenericFormat == "yyyy-mm-dd hh24:mi:ss.fffffff") {
    v = CutFractionToSixDigits(v);
  } else if (GenericFormat == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    StripTimeZone();
    ZoneStripped = true;
    v = CutFractionToSixDigits(platform::rtl::Trim(v));
  } else if (GenericFormat == "yyyy/mm/dd AM hh:mi:ss" || GenericFormat == "yyyy-mm-dd AM hh:mi:ss") {
    const std::size_t b = v.find(' ');
    if (b == std::string::npos) return;
    const std::size_t e = v.find(' ', b + 1);
    if (e == std::string::npos) return;
    const std::string marker = v.substr(b + 1, e - b - 1);
    // "2023/12/31 AM 10:30:00" gives "2023/12/31 10:30:00 AM"; a value with fewer than two blanks
    // is kept.
    v = ReplaceFirst(v, " " + marker, "") + " " + marker;
  } else if (GenericFormat == "dy mon dd hh24:mi:ss TZR yyyy") {
    if (v.size() < 11) return;
    const std::string year = v.substr(v.size() - 4);
    std::string r = v.substr(0, v.size() - 5);
    // The zone is the last blank-separated word (+hhmm, +hh:mm or +hh alike).
    const std::size_t blank = r.rfind(' ');
    if (blank == std::string::npos) return;
    const std::string zone = r.substr(blank + 1);
    // "Sun Dec 31 10:30:00 +0100 2023" gives "Sun Dec 31 10:30:00 2023 +0100": the year moves
    // before the zone.
    v = r.substr(0, blank + 1) + year + " " + zone;
  }
}

void TMysqlDateFormatParser::CleanValue() {
  TranslateMonthNames();
  TranslateAmPm();
  StripIsoDateWrapper();
  StripTimeZone();
  StripDayName();
  // str_to_date reads no zone letter, and no more than six fraction digits.
  if (Contains(GenericFormat, "ISODate")) RemoveTrailingZ();
  CurrentValue = CutFractionToSixDigits(CurrentValue);
}

bool TMysqlDateFormatParser::KeepsPlainValues(const std::string& genericFormat) const {
  // The steps of CleanValue that a value without letters can still meet come with these words.
  const std::string f = platform::rtl::UpperCase(genericFormat);
  for (const char* word : {"MON", "AM", "ISODATE", "TZR", "DY"})
    if (Contains(f, word)) return false;
  return true;
}

bool TMysqlDateFormatParser::PlainValueKept(std::string_view value) const {
  // Only a fraction of seven digits or more is cut.
  int run = 0;
  for (char c : value) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    // Any run of more than six digits gives false, including a compact date such as "20231231".
    if (run > 6) return false;
  }
  return true;
}

std::string TMysqlDateFormatParser::CutFractionToSixDigits(const std::string& value) {
  // A fraction is the digit run after the seconds: after a "." or ":" that follows a digit.
  const platform::rtl::RegEx& re = platform::rtl::RegEx::Cached(R"re((?<=\d[.:])(\d{6})\d+)re");
  // "10:30:00.1234567" gives "10:30:00.123456"; a run of six digits or fewer is left alone.
  return re.Replace(value, "$1");
}

// Inside the quotes, backslash, both quote marks, NUL, line feed, carriage return and Ctrl-Z are
// written as backslash escapes: %Y'x gives '%Y\'x'.
std::string TMysqlDateFormatParser::QuoteFormatLiteral(const std::string& dbFormat) {
  std::string r = "'";
  for (char c : dbFormat) {
    switch (c) {
    case '\0':
      r += "\\0";
      break;
    case '\\':
      r += "\\\\";
      break;
    case '\'':
      r += "\\'";
      break;
    case '"':
      r += "\\\"";
      break;
    case '\n':
      r += "\\n";
      break;
    case '\r':
      r += "\\r";
      break;
    case '\x1a':
      r += "\\Z";
      break;
    default:
      r += c;
    }
  }
  return r + "'";
}

std::string TMysqlDateFormatParser::DateExpression(const std::string& paramText, const std::string& format) {
  return "str_to_date(" + paramText + "," + QuoteFormatLiteral(GetDBFormat(format)) + ")";
}
