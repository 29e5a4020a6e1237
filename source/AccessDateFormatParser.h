#pragma once
// The date-format parsers of Access and of DBF files: formats keep the generic notation with a
// short hour ("hh24" becomes "hh") and "n" for fraction digits; dates in odd layouts are moved
// into year-month-day order with "-" before the target reads them.
#include "source/DateFormatParser.h"

class TAccessDateFormatParser : public TDateFormatParser {
public:
  explicit TAccessDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void InitSpecialFormats() override;
  void NormalizeValue() override;
  void CleanValue() override;
  std::string TranslateFormat(const std::string& format) const override;

  // The Access and DBF value rewriting of one special value; DBF drops the zone of the
  // "dy mon dd hh24:mi:ss TZR yyyy" layout.
  static std::string RewriteValue(const std::string& value, const std::string& genericFormat, bool dbf);
  // The short-hour map of Access, DBF and SQL Server.
  static std::string ShortHourFormat(const std::string& format);
};

class TDBFDateFormatParser : public TDateFormatParser {
public:
  explicit TDBFDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void InitSpecialFormats() override;
  void NormalizeValue() override;
  void CleanValue() override;
  std::string TranslateFormat(const std::string& format) const override;
};
