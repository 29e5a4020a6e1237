/*
 * The SQLite parser drops Excel formats and "yyyymm" from its special formats. It rebuilds each
 * value in a non-ISO format from the parts ReadDateParts finds, and CleanValue only trims.
 */
#include "source/SqliteDateFormatParser.h"

#include "platform/rtl/StrUtils.h"
#include "source/DateTextParts.h"

TSqliteDateFormatParser::TSqliteDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  Initialize();
}

void TSqliteDateFormatParser::InitSpecialFormats() {
  for (int i = 0; i < Detector().Count(); ++i) {
    const std::string& f = Detector().Format(i);
    // The Excel check ignores case; "yyyymm" must match exactly.
    if (platform::rtl::LowerCase(f).find("excel") != std::string::npos || f == "yyyymm") continue;
    AddSpecialFormat(f);
  }
}

void TSqliteDateFormatParser::NormalizeValue() {
  // ISODate values pass unchanged, and so does any value whose parts cannot be read.
  if (GenericFormat == "ISODate") return;
  TranslateAmPm();
  TranslateMonthNames();
  TDateParts p;
  if (!ReadDateParts(CurrentValue, GenericFormat, p)) return;
  const std::string up = platform::rtl::UpperCase(CurrentValue);
  int hour = 0;
  if (!p.Hour.empty() && platform::rtl::TryStrToInt(p.Hour, hour)) {
    // "3 PM" gives hour 15. Twelve with AM, and no PM, in a format containing AM gives "0".
    if (up.find("PM") != std::string::npos && hour < 12)
      p.Hour = std::to_string(hour + 12);
    else if (hour == 12 && up.find("AM") != std::string::npos && up.find("PM") == std::string::npos &&
             GenericFormat.find("AM") != std::string::npos)
      p.Hour = "0"; // twelve o'clock before noon is midnight
  }
  // The parts are not zero-padded here. Each time part is added only when the one before it is
  // present, so a missing minute also drops the seconds and fraction.
  std::string r = p.Year;
  if (!p.Month.empty()) r += "-" + p.Month;
  if (!p.Day.empty()) r += "-" + p.Day;
  if (!p.Hour.empty()) {
    r += " " + p.Hour;
    if (!p.Minute.empty()) {
      r += ":" + p.Minute;
      if (!p.Second.empty()) {
        r += ":" + p.Second;
        if (!p.Fraction.empty()) r += "." + p.Fraction;
      }
    }
  }
  CurrentValue = r;
}

void TSqliteDateFormatParser::CleanValue() {
  CurrentValue = datetext::Trim(CurrentValue);
}
