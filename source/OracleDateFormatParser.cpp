/*
 * Adapts dates for Oracle. TranslateFormat turns generic formats into upper-case Oracle masks, and
 * GetDBFormat wraps masks that carry a zone or a fraction in conversion calls. NormalizeValue cuts
 * seven-digit fractions to six, and CleanValue also replaces the word sysdate by the local time.
 */
#include "source/OracleDateFormatParser.h"

#include "platform/rtl/StrUtils.h"
#include "source/DB2DateFormatParser.h"
#include "source/DateTextParts.h"

#include <chrono>
#include <ctime>

using namespace datetext;
using platform::rtl::UpperCase;

namespace {

bool Has(const std::string& s, const char* sub) {
  return s.find(sub) != std::string::npos;
}

TDateTime LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

} // namespace

TOracleDateFormatParser::TOracleDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  Initialize();
}

void TOracleDateFormatParser::InitSpecialFormats() {
  AddSpecialFormat("yyyy-mm-dd hh24:mi:ss.fffffff");
  AddSpecialFormat("yyyy-mm-dd hh24:mi:ss.fffffff TZR");
}

std::string TOracleDateFormatParser::TranslateFormat(const std::string& format) const {
  std::string r = ReplaceAllOf(format, "TZR", "TZH:TZM");
  r = TDB2DateFormatParser::FractionDigitsFormat(r);
  // Letters that must not be quoted as the ISO "T" are hidden in lower case first.
  r = ReplaceAllOf(ReplaceAllOf(r, "TZ", "tz"), "Time", "time");
  // Unless the format mentions DETECT, "yyyy-mm-ddThh24:mi:ss" becomes YYYY-MM-DD"T"HH24:MI:SS;
  // the next line undoes a second quoting of a T that was already quoted, and the final UpperCase
  // restores the hidden TZ and Time.
  if (!Has(UpperCase(format), "DETECT")) r = ReplaceAllOf(r, "T", "\"T\"");
  r = ReplaceAllOf(r, "\"\"T\"\"", "\"T\"");
  // When the mask ends in Z, every bare Z is quoted.
  if (!r.empty() && r.back() == 'Z') r = ReplaceAllOf(r, "Z", "\"Z\"");
  return UpperCase(r);
}

std::string TOracleDateFormatParser::GetDBFormat(const std::string& format, TFieldType fieldType) {
  std::string r = format;
  if (!Has(UpperCase(format), "EXCEL")) r = ExpandIsoDateAlias(format);
  r = TDB2DateFormatParser::ExpandExcelNames(r);
  const bool timeStamp = fieldType == ftTimeStamp;
  const std::string dateTime = "YYYY-MM-DD HH24:MI:SS";
  const std::string stamp = "YYYY-MM-DD HH24:MI:SS.FF6";
  if (Has(r, "TZH:TZM")) {
    // A zoned value is read with TO_TIMESTAMP_TZ and then, through to_char, turned into a plain
    // TIMESTAMP with six fraction digits or, below, into a DATE.
    r = "TO_TIMESTAMP_TZ(ParamName,'" + r + "')";
    if (timeStamp) return "TO_TIMESTAMP(to_char(" + r + ",'" + stamp + "'),'" + stamp + "')";
  } else if (!Has(r, "FF") || timeStamp) {
    return r;
  } else {
    r = "TO_TIMESTAMP(ParamName,'" + r + "')";
  }
  return "TO_DATE(to_char(" + r + ",'" + dateTime + "'),'" + dateTime + "')";
}

void TOracleDateFormatParser::NormalizeValue() {
  std::string& v = CurrentValue;
  if (GenericFormat == "yyyy-mm-dd hh24:mi:ss.fffffff") {
    // Drops the seventh fraction digit, the value's last character.
    if (!v.empty()) v.pop_back();
  } else if (GenericFormat == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    const std::string afterDot = After(v, ".");
    // "2023-12-31 10:30:00.1234567 +01:00" gives "2023-12-31 10:30:00.123456 +01:00".
    v = Before(v, ".") + "." + afterDot.substr(0, 6) + " " + After(afterDot, " ");
  }
}

void TOracleDateFormatParser::CleanValue() {
  TranslateAmPm();
  TranslateMonthNames();
  StripIsoDateWrapper();
  ReplaceCurrentTime();
}

void TOracleDateFormatParser::ReplaceCurrentTime() {
  if (platform::rtl::LowerCase(CurrentValue) != "sysdate") return;
  std::string pattern = "YYYY-MM-DD HH:NN:SS";
  if (!InputFormat.empty()) {
    // MI becomes NN, "24" is dropped and FF6 becomes a quoted "000000", so the fraction prints as
    // zeros.
    pattern = ReplaceAllOf(ReplaceAllOf(InputFormat, "MI", "NN"), "mi", "NN");
    pattern = ReplaceAllOf(ReplaceAllOf(pattern, "24", ""), "FF6", "\"000000\"");
  }
  TFormatSettings fs = DefaultFormatSettings();
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  CurrentValue = FormatDateTime(pattern, LocalNow(), fs);
}
