#pragma once
// The date-format parsers of PostgreSQL and Redshift (which reads formats alike): upper-case
// formats, "MS" or "US" for fractions, a quoted "T"; zones are removed from formats and values.
#include "source/DateFormatParser.h"

class TPostgresDateFormatParser : public TDateFormatParser {
public:
  explicit TPostgresDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void CleanValue() override;
  std::string TranslateFormat(const std::string& format) const override;
  std::string GetDBFormat(const std::string& format, TFieldType fieldType = ftDateTime) override;

  static std::string PostgresFormat(const std::string& format);
};

class TRedshiftDateFormatParser : public TDateFormatParser {
public:
  explicit TRedshiftDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void CleanValue() override;
  std::string TranslateFormat(const std::string& format) const override;
  std::string GetDBFormat(const std::string& format, TFieldType fieldType = ftDateTime) override;
};
