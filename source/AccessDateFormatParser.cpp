/*
 * Parses the date values of Access and DBF sources against a fixed list of special layouts. Both
 * parsers register the layouts of AccessSpecial, with DBF leaving out the four NotInDbf layouts.
 * Both clean a value with the same sequence of steps and then rewrite it with RewriteValue for the
 * layout it matched. Formats get their hour notation shortened by ShortHourFormat. RewriteValue is
 * a chain of comparisons on the generic layout: an unlisted layout, or a value whose length does
 * not fit, is returned unchanged.
 */
#include "source/AccessDateFormatParser.h"

#include "source/DateTextParts.h"

using namespace datetext;

namespace {

const char* const AccessSpecial[] = {"yyyy.mm.dd",
                                     "dd.mm.yyyy",
                                     "yyyymmdd",
                                     "yyyymm",
                                     "yymmdd",
                                     "dd/mm/yy",
                                     "dd.mm.yy",
                                     "dd-mm-yy",
                                     "yy.mm.dd",
                                     "yy/mm/dd",
                                     "dd mon yy",
                                     "mon dd, yy",
                                     "yyyy-mm-ddThh24:mi:ss.fff",
                                     "mm.dd.yyyy hh24.mi.ss",
                                     "dd.mm.yyyy hh24:mi:ss",
                                     "yyyy_mm_dd_hh24:mi:ss",
                                     "yyyy_mm_dd hh24:mi:ss",
                                     "yyyy_mm_dd hh24_mi_ss",
                                     "yyyymmdd hh24:mi:ss",
                                     "yyyy-mm-dd-hh24.mi.ss.ffffff",
                                     "yyyy-mm-dd hh24.mi.ss.ff",
                                     "yyyy.mm.dd hh24:mi:ss.fff",
                                     "yyyymmddhh24miss",
                                     "dd.mm.yyyy.",
                                     "dd.mm.yyyy. hh24:mi:ss",
                                     "yyyy:mm:dd",
                                     "yyyy:mm:dd hh24:mi:ss",
                                     "yyyy:mm:dd hh24:mi:ssTZR",
                                     "dy mon dd hh24:mi:ss TZR yyyy",
                                     "dd/mon/yyyy:hh24:mi:ss TZR",
                                     "yyyy-mm-dd hh24:mi:ss UTC"};

// These are the layouts that the DBF parser neither registers nor rewrites.
bool NotInDbf(const std::string& f) {
  return f == "yyyy_mm_dd hh24:mi:ss" || f == "yyyy_mm_dd hh24_mi_ss" || f == "dd/mon/yyyy:hh24:mi:ss TZR" ||
         f == "yyyy-mm-dd hh24:mi:ss UTC";
}

// A day.month.year text (or with another separator) in year-month-day order.
std::string DayMonthYear(const std::string& part, char sep) {
  // The three parts around sep are joined in reverse order, so "11.22.3333" becomes "3333-22-11".
  TSplit3 s = Split3(part, sep);
  return s.Third + "-" + s.Second + "-" + s.First;
}

} // namespace

std::string TAccessDateFormatParser::ShortHourFormat(const std::string& format) {
  // "hh24" is replaced first, then every "f": "hh24:mi:ss.fff" becomes "hh:mi:ss.nnn".
  return ReplaceAllOf(ReplaceAllOf(format, "hh24", "hh"), "f", "n");
}

std::string TAccessDateFormatParser::RewriteValue(const std::string& v, const std::string& g, bool dbf) {
  const std::size_t n = v.size();
  if (dbf && NotInDbf(g)) return v;
  if (g == "yyyy.mm.dd" || g == "dd.mm.yyyy") return ReplaceAllOf(v, ".", "-");
  // Chars takes 1-based inclusive positions, so "12345678" becomes "1234-56-78"; any other length
  // is left as it is.
  if (g == "yyyymmdd") return n == 8 ? Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-" + Chars(v, 7, 8) : v;
  // There is no length check here, and the day is always 01.
  if (g == "yyyymm") return Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-01";
  if (g == "yymmdd") return n == 6 ? Chars(v, 1, 2) + "-" + Chars(v, 3, 4) + "-" + Chars(v, 5, 6) : v;
  if (g == "dd/mm/yy" || g == "dd.mm.yy" || g == "dd-mm-yy")
    return n == 8 ? Chars(v, 7, 8) + "-" + Chars(v, 4, 5) + "-" + Chars(v, 1, 2) : v;
  if (g == "yy.mm.dd") return n == 8 ? ReplaceAllOf(v, ".", "-") : v;
  if (g == "yy/mm/dd") return n == 8 ? ReplaceAllOf(v, "/", "-") : v;
  if (g == "dd mon yy") {
    if (n <= 8) return v;
    TSplit3 s = Split3(v, ' ');
    // The value is reordered to year, month name, day, so "11 abc 33" becomes "33 abc 11".
    return Right(v, 2) + " " + Trim(s.Second) + " " + Trim(Before(v, " "));
  }
  if (g == "mon dd, yy") {
    if (n <= 8) return v;
    // The result is the text after the comma, the text before the first space, and the text
    // between them, so "abc 11, 33" becomes "33 abc 11".
    return Trim(After(v, ",")) + " " + Trim(Before(v, " ")) + " " + Trim(Before(After(v, " "), ","));
  }
  if (g == "yyyy-mm-ddThh24:mi:ss.fff") return ReplaceAllOf(v, "T", " ");
  if (g == "mm.dd.yyyy hh24.mi.ss")
    return ReplaceAllOf(Before(v, " "), ".", "/") + " " + ReplaceAllOf(After(v, " "), ".", ":");
  if (g == "dd.mm.yyyy hh24:mi:ss") return DayMonthYear(Before(v, " "), '.') + " " + After(v, " ");
  if (g == "yyyy_mm_dd hh24:mi:ss") return ReplaceFirstOf(ReplaceFirstOf(v, "_", "-"), "_", "-");
  if (g == "yyyy_mm_dd hh24_mi_ss") {
    std::string r = ReplaceFirstOf(ReplaceFirstOf(v, "_", "-"), "_", "-");
    // The first two underscores separate the date parts and the next two separate the time parts.
    return ReplaceFirstOf(ReplaceFirstOf(r, "_", ":"), "_", ":");
  }
  if (g == "yyyy_mm_dd_hh24:mi:ss")
    return ReplaceFirstOf(ReplaceFirstOf(ReplaceFirstOf(v, "_", "-"), "_", "-"), "_", " ");
  if (g == "yyyymmdd hh24:mi:ss") {
    const std::string d = Before(v, " ");
    return Chars(d, 1, 4) + "-" + Chars(d, 5, 6) + "-" + Chars(d, 7, 8) + " " + After(v, " ");
  }
  // The "-" at position 11, between date and time, becomes a space; the time keeps its dots.
  if (g == "yyyy-mm-dd-hh24.mi.ss.ffffff") return n > 18 ? Chars(v, 1, 10) + " " + From(v, 12) : v;
  if (g == "yyyy-mm-dd hh24.mi.ss.ff") return n >= 22 ? Chars(v, 1, 19) : v;
  // Cutting to 19 characters drops the fraction first, so only the date's dots become dashes.
  if (g == "yyyy.mm.dd hh24:mi:ss.fff") return n >= 22 ? ReplaceAllOf(Chars(v, 1, 19), ".", "-") : v;
  if (g == "yyyymmddhh24miss")
    return Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-" + Chars(v, 7, 8) + " " + Chars(v, 9, 10) + ":" +
           Chars(v, 11, 12) + ":" + Chars(v, 13, 14);
  if (g == "dd.mm.yyyy.") return DayMonthYear(v, '.');
  if (g == "dd.mm.yyyy. hh24:mi:ss") return DayMonthYear(Before(v, " "), '.') + " " + After(v, " ");
  if (g == "yyyy:mm:dd") return ReplaceAllOf(v, ":", "-");
  if (g == "yyyy:mm:dd hh24:mi:ss" || g == "yyyy:mm:dd hh24:mi:ssTZR")
    return ReplaceAllOf(Before(v, " "), ":", "-") + " " + After(v, " ");
  if (g == "dy mon dd hh24:mi:ss TZR yyyy") {
    if (n < 14) return v;
    // For "abc def 11 22:33:44 ZZZZZ 5555": y is "5555", z is the five characters before it, t is
    // "22:33:44", and r becomes "abc def 11  ". The result is "abc def 11  5555 22:33:44",
    // followed by " ZZZZZ" unless dbf is set.
    const std::string y = Right(v, 4);
    std::string r = DropRight(v, 5);
    const std::string z = Right(r, 5);
    r = DropRight(r, 6);
    const std::string t = Right(r, 8);
    r = ReplaceFirstOf(r, t, " ");
    return dbf ? r + y + " " + t : r + y + " " + t + " " + z;
  }
  // Only the first ":", after the year, becomes a space.
  if (g == "dd/mon/yyyy:hh24:mi:ss TZR") return Before(v, ":") + " " + After(v, ":");
  if (g == "yyyy-mm-dd hh24:mi:ss UTC") return Before(v, " UTC");
  return v;
}

TAccessDateFormatParser::TAccessDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  // The base is built with TDeferInit and Initialize runs here. From this body, virtual calls
  // reach this class's overrides, which calls made in the base constructor would not.
  Initialize();
}

void TAccessDateFormatParser::InitSpecialFormats() {
  for (const char* f : AccessSpecial)
    AddSpecialFormat(f);
}

void TAccessDateFormatParser::NormalizeValue() {
  CurrentValue = RewriteValue(CurrentValue, GenericFormat, false);
}

void TAccessDateFormatParser::CleanValue() {
  TranslateMonthNames();
  TranslateAmPm();
  StripIsoDateWrapper();
  StripTimeZone();
  RemoveTrailingZ();
  CutFraction();
  ReplaceFirstT();
  StripDayName();
}

std::string TAccessDateFormatParser::TranslateFormat(const std::string& format) const {
  return ShortHourFormat(format);
}

TDBFDateFormatParser::TDBFDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  Initialize();
}

void TDBFDateFormatParser::InitSpecialFormats() {
  // The four NotInDbf layouts are left out, so no DBF value is matched against them.
  for (const char* f : AccessSpecial)
    if (!NotInDbf(f)) AddSpecialFormat(f);
}

void TDBFDateFormatParser::NormalizeValue() {
  // The dbf flag passes the NotInDbf layouts through unchanged and drops the zone of the day-name
  // layout.
  CurrentValue = TAccessDateFormatParser::RewriteValue(CurrentValue, GenericFormat, true);
}

void TDBFDateFormatParser::CleanValue() {
  TranslateMonthNames();
  TranslateAmPm();
  StripIsoDateWrapper();
  StripTimeZone();
  RemoveTrailingZ();
  CutFraction();
  ReplaceFirstT();
  StripDayName();
}

std::string TDBFDateFormatParser::TranslateFormat(const std::string& format) const {
  return TAccessDateFormatParser::ShortHourFormat(format);
}
