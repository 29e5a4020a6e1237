#pragma once
// The date-format parser of Oracle: upper-case formats with "FFn" fractions, quoted "T" and
// "Z" literals and TZH:TZM zones; formats with fractions or zones become whole TO_TIMESTAMP /
// TO_DATE expressions around the word ParamName.
#include "source/DateFormatParser.h"

class TOracleDateFormatParser : public TDateFormatParser {
public:
  explicit TOracleDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void InitSpecialFormats() override;
  void NormalizeValue() override;
  void CleanValue() override;
  std::string TranslateFormat(const std::string& format) const override;
  std::string GetDBFormat(const std::string& format, TFieldType fieldType = ftDateTime) override;

protected:
  // "sysdate" (any case) becomes the current local date and time in the column's format.
  void ReplaceCurrentTime();
};
