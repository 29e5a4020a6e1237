/*
 * Rewrites date values of the SQL Server special formats into year-first or month-day-year text.
 * InitSpecialFormats registers every format of MsSqlSpecial. NormalizeValue passes the current
 * value and its generic format to RewriteValue, which picks its case by exact comparison of the
 * generic format and returns any other value unchanged. CleanValue runs the base class's
 * month-name, AM/PM, ISO-wrapper, zone and day-name steps.
 */
#include "source/MsSqlDateFormatParser.h"

#include "source/AccessDateFormatParser.h"
#include "source/DateTextParts.h"

using namespace datetext;

namespace {

// A format listed here without a matching branch in RewriteValue gets its values back unchanged.
const char* const MsSqlSpecial[] = {"dd/mm/yyyy",
                                    "dd.mm.yyyy",
                                    "dd-mm-yyyy",
                                    "dd.mm.yyyy.",
                                    "yy.mm.dd",
                                    "yy/mm/dd",
                                    "dd/mm/yy",
                                    "dd.mm.yy",
                                    "dd-mm-yy",
                                    "mm/dd/yy",
                                    "mm-dd-yy",
                                    "mm.dd.yyyy hh24.mi.ss",
                                    "dd.mm.yyyy hh24:mi:ss",
                                    "yyyy_mm_dd_hh24:mi:ss",
                                    "yyyy_mm_dd hh24:mi:ss",
                                    "yyyy_mm_dd hh24_mi_ss",
                                    "yyyy mm dd hh24:mi:ss",
                                    "dd.mm.yyyy. hh24:mi:ss",
                                    "dd/mm/yyyy hh24.mi",
                                    "dd-mm-yy hh24:mi",
                                    "yyyymmddhh24miss",
                                    "yyyymm",
                                    "yyyy-mm",
                                    "yyyy:mm:dd",
                                    "yyyy:mm:dd hh24:mi:ss",
                                    "yyyy:mm:dd hh24:mi:ssTZR",
                                    "yyyy-mm-dd-hh24.mi.ss.ffffff",
                                    "yyyy/mm/dd AM hh:mi:ss",
                                    "dd/mm/yyyy hh:mi:ss AM",
                                    "mm/dd/yy hh:mi AM",
                                    "mm/dd/yy hh:mi:ss AM",
                                    "mm/dd/yy hh24:mi:ss",
                                    "dd mon yy",
                                    "dd-mon-yy",
                                    "dd mon yyyy",
                                    "dd mon yyyy hh24:mi:ss:fff",
                                    "dy, dd mon yyyy",
                                    "dy, dd mon yyyy hh24:mi:ss TZR",
                                    "dy mon dd yyyy hh24:mi:ss GMTTZR",
                                    "dy mon dd hh24:mi:ss TZR yyyy",
                                    "dd/mon/yyyy:hh24:mi:ss TZR",
                                    "yyyy-mm-dd hh24:mi:ss UTC"};

// Joins the three sep-separated parts in reverse order with '-': "31.12.2023" with '.' gives
// "2023-12-31".
std::string Reverse3(const std::string& part, char sep) {
  TSplit3 s = Split3(part, sep);
  return s.Third + "-" + s.Second + "-" + s.First;
}

// For two-digit years: "31-12-23" gives "2023-12-31".
std::string Reverse3Century(const std::string& part, char sep) {
  return "20" + Reverse3(part, sep);
}

} // namespace

std::string TMsSqlDateFormatParser::RewriteValue(const std::string& v, const std::string& g) {
  const std::size_t n = v.size();
  // Character positions, counted from 1, pick the parts: "31/12/2023" gives "2023-12-31"; a value
  // of any other length is kept as it is.
  if (g == "dd/mm/yyyy" || g == "dd.mm.yyyy" || g == "dd-mm-yyyy")
    return n == 10 ? Chars(v, 7, 10) + "-" + Chars(v, 4, 5) + "-" + Chars(v, 1, 2) : v;
  if (g == "dd.mm.yyyy.") return Reverse3(v, '.');
  // "23.12.31" gives "12-31-2023": month first, with the century 20 put before the two-digit year.
  if (g == "yy.mm.dd" || g == "yy/mm/dd")
    return n == 8 ? Chars(v, 4, 5) + "-" + Chars(v, 7, 8) + "-20" + Chars(v, 1, 2) : v;
  // "31.12.23" gives "12-31-2023"; the mm/dd/yy case below gives the same from "12/31/23".
  if (g == "dd/mm/yy" || g == "dd.mm.yy" || g == "dd-mm-yy")
    return n == 8 ? Chars(v, 4, 5) + "-" + Chars(v, 1, 2) + "-20" + Chars(v, 7, 8) : v;
  if (g == "mm/dd/yy" || g == "mm-dd-yy")
    return n == 8 ? Chars(v, 1, 2) + "-" + Chars(v, 4, 5) + "-20" + Chars(v, 7, 8) : v;
  // These layouts share the Access rewriting.
  if (g == "mm.dd.yyyy hh24.mi.ss" || g == "yyyy_mm_dd_hh24:mi:ss" || g == "yyyy_mm_dd hh24:mi:ss" ||
      g == "yyyy_mm_dd hh24_mi_ss" || g == "yyyymmddhh24miss" || g == "yyyy:mm:dd" ||
      g == "yyyy:mm:dd hh24:mi:ss" || g == "yyyy:mm:dd hh24:mi:ssTZR")
    return TAccessDateFormatParser::RewriteValue(v, g, false);
  if (g == "dd.mm.yyyy hh24:mi:ss" || g == "dd.mm.yyyy. hh24:mi:ss")
    return Reverse3(Before(v, " "), '.') + " " + After(v, " ");
  // The first two blanks become hyphens: "2023 12 31 10:30:00" gives "2023-12-31 10:30:00".
  if (g == "yyyy mm dd hh24:mi:ss") return ReplaceFirstOf(ReplaceFirstOf(v, " ", "-"), " ", "-");
  // The time's first '.' becomes ':': "31/12/2023 10.30" gives "2023-12-31 10:30".
  if (g == "dd/mm/yyyy hh24.mi")
    return Reverse3(Before(v, " "), '/') + " " + ReplaceFirstOf(After(v, " "), ".", ":");
  if (g == "dd-mm-yy hh24:mi") return Reverse3Century(Before(v, " "), '-') + " " + After(v, " ");
  // "202312" gives "2023-12-01": a month alone is read as its first day.
  if (g == "yyyymm") return Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-01";
  if (g == "yyyy-mm") return v + "-01";
  // The date, then the time with its dots turned to colons, then everything from position 20:
  // "2023-12-31-10.30.00.123456" gives "2023-12-31 10:30:00.123456".
  if (g == "yyyy-mm-dd-hh24.mi.ss.ffffff")
    return n > 20 ? Chars(v, 1, 10) + " " + ReplaceAllOf(Chars(v, 12, 19), ".", ":") + From(v, 20) : v;
  if (g == "yyyy/mm/dd AM hh:mi:ss") {
    // Values shorter than 21 characters, the length of "2023/12/31 AM 1:00:00", are kept;
    // otherwise the second word, the marker, is taken out and appended after the time.
    if (n < 21) return v;
    const std::string m = Before(After(v, " "), " ");
    return ReplaceAllOf(v, m, " ") + " " + m;
  }
  if (g == "dd/mm/yyyy hh:mi:ss AM") return Reverse3(Before(v, " "), '/') + " " + After(v, " ");
  if (g == "mm/dd/yy hh:mi AM" || g == "mm/dd/yy hh:mi:ss AM" || g == "mm/dd/yy hh24:mi:ss") {
    // "12/31/23 10:30 PM" gives "2023-12-31 10:30 PM".
    TSplit3 s = Split3(Before(v, " "), '/');
    return "20" + s.Third + "-" + s.First + "-" + s.Second + " " + After(v, " ");
  }
  if (g == "dd mon yy") return Reverse3Century(v, ' ');
  if (g == "dd-mon-yy") return Reverse3Century(v, '-');
  if (g == "dd mon yyyy") return Reverse3(v, ' ');
  if (g == "dd mon yyyy hh24:mi:ss:fff") {
    TSplit3 s = Split3(v, ' ');
    // rest is everything after the third blank: the time with its fraction.
    const std::string rest = After(After(After(v, " "), " "), " ");
    return s.Third + "-" + s.Second + "-" + s.First + " " + rest;
  }
  if (g == "dy, dd mon yyyy") return Before(v, ",") + " " + Reverse3(Trim(After(v, ",")), ' ');
  if (g == "dy, dd mon yyyy hh24:mi:ss TZR") {
    const std::string rest = Trim(After(v, ","));
    TSplit3 s = Split3(rest, ' ');
    // afterDate is the time and zone after the date's three words; the day name before the comma
    // stays at the front.
    const std::string afterDate = After(After(After(rest, " "), " "), " ");
    return Before(v, ",") + " " + s.Third + "-" + s.Second + "-" + s.First + " " + Before(afterDate, " ") +
           " " + After(afterDate, " ");
  }
  if (g == "dy mon dd yyyy hh24:mi:ss GMTTZR") {
    const std::string day = Before(v, " ");
    TSplit3 s = Split3(After(v, " "), ' '); // month, day, year
    const std::string time = After(After(After(After(v, " "), " "), " "), " ");
    // The "GMT" prefix of the zone is removed: "Sun 12 31 2023 10:30:00 GMT+0100" gives "Sun
    // 2023-12-31 10:30:00 +0100".
    return day + " " + s.Third + "-" + s.First + "-" + s.Second + " " + Before(time, " ") + " " +
           ReplaceAllOf(After(time, " "), "GMT", "");
  }
  if (g == "dy mon dd hh24:mi:ss TZR yyyy") {
    if (n < 14) return v;
    const std::string y = Right(v, 4);
    // The year and its blank are dropped, then six more characters, taken as a blank and a
    // five-character zone such as " +0100", so the zone does not reach the result. The
    // eight-character time is then cut out of what remains and put last.
    std::string r = DropRight(DropRight(v, 5), 6);
    const std::string t = Right(r, 8);
    r = ReplaceFirstOf(r, t, " ");
    const std::string rest = After(r, " ");
    return Before(r, " ") + " " + y + "-" + Before(rest, " ") + "-" + After(rest, " ") + " " + t;
  }
  // Only the first ':', the one between date and time, becomes a blank.
  if (g == "dd/mon/yyyy:hh24:mi:ss TZR") return ReplaceFirstOf(v, ":", " ");
  if (g == "yyyy-mm-dd hh24:mi:ss UTC") return ReplaceFirstOf(v, "UTC", "");
  return v;
}

TMsSqlDateFormatParser::TMsSqlDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  Initialize();
}

void TMsSqlDateFormatParser::InitSpecialFormats() {
  for (const char* f : MsSqlSpecial)
    AddSpecialFormat(f);
}

void TMsSqlDateFormatParser::NormalizeValue() {
  CurrentValue = RewriteValue(CurrentValue, GenericFormat);
}

void TMsSqlDateFormatParser::CleanValue() {
  TranslateMonthNames();
  MonthNamesToNumbers();
  TranslateAmPm();
  StripIsoDateWrapper();
  StripTimeZone();
  StripDayName();
}

std::string TMsSqlDateFormatParser::TranslateFormat(const std::string& format) const {
  return TAccessDateFormatParser::ShortHourFormat(format);
}
