#pragma once
// The date-format parser of DB2: upper-case formats with "FFn" fractions; the ISO "T" and "Z"
// are taken out of formats and values.
#include "source/DateFormatParser.h"

class TDB2DateFormatParser : public TDateFormatParser {
public:
  explicit TDB2DateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void CleanValue() override;
  std::string TranslateFormat(const std::string& format) const override;
  std::string GetDBFormat(const std::string& format, TFieldType fieldType = ftDateTime) override;

  // Every fraction run of n letters "f" becomes "FF" + n (longest runs first).
  static std::string FractionDigitsFormat(const std::string& format);
  // The three serial-number names in upper case become plain formats.
  static std::string ExpandExcelNames(const std::string& format);
};
