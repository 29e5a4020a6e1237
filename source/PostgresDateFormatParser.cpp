/*
 * PostgreSQL and Redshift share one behaviour: TranslateFormat goes through the static
 * PostgresFormat, GetDBFormat goes through the file-local PostgresDBFormat, and CleanValue runs
 * the same four steps. Both constructors pass TDeferInit to the base and then call Initialize in
 * their own body.
 */
#include "source/PostgresDateFormatParser.h"

#include "platform/rtl/StrUtils.h"
#include "source/DB2DateFormatParser.h"
#include "source/DateTextParts.h"

using namespace datetext;
using platform::rtl::UpperCase;

namespace {

std::string PostgresDBFormat(TDateFormatParser& p, const std::string& format) {
  std::string r = format;
  // Formats that mention Excel (any case) skip the ISO alias expansion. Every format gets the
  // Excel name expansion, and " TZR" is removed before "TZR" so that no stray space is left.
  if (UpperCase(format).find("EXCEL") == std::string::npos) r = p.ExpandIsoDateAlias(format);
  r = TDB2DateFormatParser::ExpandExcelNames(r);
  return ReplaceAllOf(ReplaceAllOf(r, " TZR", ""), "TZR", "");
}

} // namespace

std::string TPostgresDateFormatParser::PostgresFormat(const std::string& format) {
  std::string r = format;
  // Counting down replaces the longest run of 'f' first. "ffffff" becomes "US", while counting up
  // would turn its first 'f' into "MS". Only the first run of each length is replaced.
  for (int n = 12; n >= 1; --n)
    r = ReplaceFirstOf(r, std::string(n, 'f'), n > 3 ? "US" : "MS");
  // Lowercasing "TZ" and "Time" keeps their T out of the quoting step below; the final UpperCase
  // restores them. A format containing "DETECT" (any case) gets no quoted T.
  r = ReplaceAllOf(ReplaceAllOf(r, "TZ", "tz"), "Time", "time");
  if (UpperCase(format).find("DETECT") == std::string::npos) r = ReplaceAllOf(r, "T", "\"T\"");
  return UpperCase(r);
}

TPostgresDateFormatParser::TPostgresDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  Initialize();
}

std::string TPostgresDateFormatParser::TranslateFormat(const std::string& format) const {
  return PostgresFormat(format);
}

std::string TPostgresDateFormatParser::GetDBFormat(const std::string& format, TFieldType) {
  return PostgresDBFormat(*this, format);
}

void TPostgresDateFormatParser::CleanValue() {
  TranslateAmPm();
  TranslateMonthNames();
  StripIsoDateWrapper();
  StripTimeZone();
}

TRedshiftDateFormatParser::TRedshiftDateFormatParser(const TFormatSettings& settings)
    : TDateFormatParser(TDeferInit{}, settings) {
  Initialize();
}

std::string TRedshiftDateFormatParser::TranslateFormat(const std::string& format) const {
  return TPostgresDateFormatParser::PostgresFormat(format);
}

std::string TRedshiftDateFormatParser::GetDBFormat(const std::string& format, TFieldType) {
  return PostgresDBFormat(*this, format);
}

// These are the same steps in the same order as the PostgreSQL parser.
void TRedshiftDateFormatParser::CleanValue() {
  TranslateAmPm();
  TranslateMonthNames();
  StripIsoDateWrapper();
  StripTimeZone();
}
