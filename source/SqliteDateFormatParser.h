#pragma once
// The date-format parser of SQLite, which stores dates as text: every recognised value is
// rebuilt as year-month-day hour:minute:second.fraction from the parts its format reads.
#include "source/DateFormatParser.h"

class TSqliteDateFormatParser : public TDateFormatParser {
public:
  explicit TSqliteDateFormatParser(const TFormatSettings& settings = DefaultFormatSettings());
  void InitSpecialFormats() override;
  void NormalizeValue() override;
  void CleanValue() override;
};
