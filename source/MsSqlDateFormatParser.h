#pragma once
// The date-format parser of SQL Server: formats in the short-hour notation; dates moved into
// year-month-day (or month-day-year) order, month names turned into numbers, zones and day
// names removed before the server reads them.
#include "source/DateFormatParser.h"

class TMsSqlDateFormatParser : public TDateFormatParser {
public:
  explicit TMsSqlDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void InitSpecialFormats() override;
  void NormalizeValue() override;
  void CleanValue() override;
  std::string TranslateFormat(const std::string& format) const override;

  // The SQL Server rewriting of one special value.
  static std::string RewriteValue(const std::string& value, const std::string& genericFormat);
};
