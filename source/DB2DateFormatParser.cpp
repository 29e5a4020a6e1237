/*
 * Implements the DB2 date-format parser. A generic format is translated by turning its runs of "f"
 * into "FFn" and then upper-casing the whole text, and a database format has its ISO alias and
 * serial-number names expanded and its zone marks removed. A value's cleaning runs a fixed
 * sequence of the base class's steps.
 */
#include "source/DB2DateFormatParser.h"

#include "platform/rtl/StrUtils.h"
#include "source/DateTextParts.h"

using namespace datetext;

TDB2DateFormatParser::TDB2DateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  // Initialize calls the virtual TranslateFormat, which only reaches this class once the base is
  // built; the TDeferInit base constructor leaves the call to this body.
  Initialize();
}

std::string TDB2DateFormatParser::FractionDigitsFormat(const std::string& format) {
  std::string r = format;
  // Longest runs go first, so "ss.ffffff" becomes "ss.FF6"; going shortest first would turn its
  // first "f" into "FF1".
  for (int n = 12; n >= 1; --n)
    r = ReplaceFirstOf(r, std::string(n, 'f'), "FF" + std::to_string(n));
  return r;
}

std::string TDB2DateFormatParser::ExpandExcelNames(const std::string& format) {
  std::string r = ReplaceAllOf(format, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  r = ReplaceAllOf(r, "EXCEL DATE", "YYYY-MM-DD");
  return ReplaceAllOf(r, "EXCEL TIME", "HH24:MI:SS");
}

std::string TDB2DateFormatParser::TranslateFormat(const std::string& format) const {
  // The "f" runs are matched in lower case, so they are replaced before the text is upper-cased.
  return platform::rtl::UpperCase(FractionDigitsFormat(format));
}

std::string TDB2DateFormatParser::GetDBFormat(const std::string& format, TFieldType) {
  std::string r = ExpandExcelNames(ExpandIsoDateAlias(format));
  // " TZR" goes first so that no blank stays behind: "…:SS TZR" becomes "…:SS".
  r = ReplaceAllOf(ReplaceAllOf(r, " TZR", ""), "TZR", "");
  // The test uses the original format: the names "Auto Detect" and "Detect Per Record" hold a "T"
  // that must stay.
  if (platform::rtl::UpperCase(format).find("DETECT") == std::string::npos) r = ReplaceFirstOf(r, "T", " ");
  if (!r.empty() && r.back() == 'Z') r.pop_back();
  return r;
}

// Names are translated before the wrapper and the zone are taken away; the ISO "T" and the final
// "Z" go last.
void TDB2DateFormatParser::CleanValue() {
  TranslateAmPm();
  TranslateMonthNames();
  StripIsoDateWrapper();
  StripTimeZone();
  ReplaceFirstT();
  RemoveTrailingZ();
}
