/*
 * Answers the date-format questions of the field-mapping grids through a date-format parser. The
 * base matcher holds its parser and never matches a column, since CanMatch is false. The file
 * matcher asks its callback for the parser on every call and tests each column twice: first
 * without the name and without warnings, then, for a real date column, with the name.
 */
#include "source/DateFormatMatcher.h"

#include "platform/rtl/StrUtils.h"
#include "source/DateFormatParser.h"

std::string TDateFormatMatcher::MatchColumnFormat(int columnIndex, const TSampleRows& rows,
                                                  const std::string& columnName) {
  TDateFormatParser* p = GetDateFormatParser();
  // DetectColumnDBFormat gives the parser's default database format when the samples name none.
  return p ? p->DetectColumnDBFormat(rows, columnIndex, columnName) : std::string();
}

bool TDateFormatMatcher::IsDateColumn(const std::string&) {
  return false;
}

std::string TDateFormatMatcher::GetColumnDateFormat(const std::string& columnName, int sourceColumnIndex,
                                                    const TSampleRows& rows) {
  // The base's CanMatch is false, so the base matcher always answers empty here.
  if (CanMatch() && IsDateColumn(columnName) && GetDateFormatParser())
    return MatchColumnFormat(sourceColumnIndex, rows, columnName);
  return std::string();
}

std::vector<std::string> TDateFormatMatcher::GetFormatList() {
  TDateFormatParser* p = GetDateFormatParser();
  return p ? p->FormatList() : std::vector<std::string>();
}

TFileDateFormatMatcher::TFileDateFormatMatcher(std::function<TDateFormatParser*()> tableStructParser)
    : FTableStructParser(std::move(tableStructParser)) {}

TDateFormatParser* TFileDateFormatMatcher::GetDateFormatParser() {
  // An empty callback gives no parser, so every answer of this matcher is empty.
  return FTableStructParser ? FTableStructParser() : nullptr;
}

std::string TFileDateFormatMatcher::MatchColumnFormat(int columnIndex, const TSampleRows& rows,
                                                      const std::string& columnName) {
  TDateFormatParser* p = GetDateFormatParser();
  if (!p) return std::string();
  // Any column of a file may be a date column: each is first only asked (without warnings),
  // and a date column is then detected with its name, which warns about its samples.
  std::string g = p->DetectColumnFormat(rows, columnIndex);
  const std::string up = platform::rtl::UpperCase(g);
  // The comparison is made on the upper-cased text, so the cannot-detect answer is caught in any
  // letter case.
  if (up == TDateFormatParser::ColumnCannotDetect) return std::string();
  // "Excel Date" and the other serial-number names hold "EXCEL" once upper-cased; "yyyymm" is
  // compared in its own case.
  if (up.find("EXCEL") != std::string::npos || g == "yyyymm") return std::string();
  // The same samples give the same choice again; this time the column's name is passed, so the
  // warnings about its samples are recorded.
  g = p->DetectColumnFormat(rows, columnIndex, columnName);
  // With the DB2 parser, for example, "yyyy-mm-dd hh24:mi:ss.ffffff" becomes "YYYY-MM-DD
  // HH24:MI:SS.FF6".
  return p->TranslateFormat(g);
}

void ClearDestItemInfo(TDestItemInfo& info) {
  info.Name.clear();
  info.DateFormat.clear();
  info.NullIf.clear();
  info.IsNumeric = false;
}
