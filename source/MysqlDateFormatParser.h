#pragma once
// The date-format parser of the MySQL (and MariaDB) target: generic formats become
// str_to_date format strings, and the few value layouts that str_to_date cannot read are
// rewritten before they are bound.
#include "source/DateFormatParser.h"

class TMysqlDateFormatParser : public TDateFormatParser {
public:
  explicit TMysqlDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());

  void InitSpecialFormats() override;
  void NormalizeValue() override;
  void CleanValue() override;
  bool KeepsPlainValues(const std::string& genericFormat) const override;
  bool PlainValueKept(std::string_view value) const override;
  std::string TranslateFormat(const std::string& format) const override;
  std::string GetDBFormat(const std::string& format, TFieldType fieldType = ftDateTime) override;

  // A format text as a quoted MySQL string literal, escaped for the server's default mode:
  // formats come from session files and from users and must never change a statement.
  static std::string QuoteFormatLiteral(const std::string& dbFormat);
  // "str_to_date(" + ParamText + "," + the quoted GetDBFormat of Format + ")".
  std::string DateExpression(const std::string& paramText, const std::string& format);

  // Fractions longer than MySQL's six digits are cut to six (MariaDB refuses seven or more).
  static std::string CutFractionToSixDigits(const std::string& value);
};
