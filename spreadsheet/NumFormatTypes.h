#pragma once
// The parsed form of an Excel-syntax number format: sections of typed elements, and the kinds
// into which a whole format is classified.
#include <cstdint>
#include <string>
#include <vector>

// 0x00BBGGRR; 0x20000000 transparent, 0x40000000 not set.
using TsColor = uint32_t;

// Classification of a number format, in this order (0..19).
enum TsNumberFormat : int32_t {
  nfGeneral,
  nfFixed,
  nfFixedTh,
  nfExp,
  nfPercentage,
  nfFraction,
  nfCurrency,
  nfCurrencyRed,
  nfShortDateTime,
  nfShortDate,
  nfLongDate,
  nfShortTime,
  nfLongTime,
  nfShortTimeAM,
  nfLongTimeAM,
  nfDayMonth,
  nfMonthYear,
  nfTimeInterval,
  nfText,
  nfCustom
};

// What a section holds; a section's kinds are a set of these bits (TsNumFormatKinds).
enum TsNumFormatKind : uint32_t {
  nkPercent = 0,
  nkExp = 1,
  nkCurrency = 2,
  nkFraction = 3,
  nkDate = 4,
  nkTime = 5,
  nkTimeInterval = 6,
  nkText = 7,
  nkHasColor = 8,
  nkHasThousandSep = 9,
  nkHasFactor = 10
};
using TsNumFormatKinds = uint32_t;
inline constexpr TsNumFormatKinds KindBit(TsNumFormatKind k) {
  return 1u << k;
}
inline constexpr bool HasKind(TsNumFormatKinds kinds, TsNumFormatKind k) {
  return (kinds & KindBit(k)) != 0;
}

enum TsNumFormatTokenKind : int32_t {
  ntkGeneral,
  ntkText,
  ntkThousandSep,
  ntkDecimalSep,
  ntkYear,
  ntkMonth,
  ntkDay,
  ntkHour,
  ntkMinute,
  ntkSecond,
  ntkMillisecond,
  ntkAmPm,
  ntkMonthOrMinute,
  ntkDateTimeSep,
  ntkSign,
  ntkSignBracket,
  ntkIntOptDigit,
  ntkIntZeroDigit,
  ntkIntSpaceDigit,
  ntkIntThousands,
  ntkZeroDecimals,
  ntkOptDecimals,
  ntkSpaceDecimals,
  ntkExpChar,
  ntkExpSign,
  ntkExpDigits,
  ntkPercent,
  ntkFactor,
  ntkFracSymbol,
  ntkFracNumOptDigit,
  ntkFracNumSpaceDigit,
  ntkFracNumZeroDigit,
  ntkFracDenomOptDigit,
  ntkFracDenomSpaceDigit,
  ntkFracDenomZeroDigit,
  ntkFracDenomFixed,
  ntkCurrencySymbol,
  ntkCountry,
  ntkColor,
  ntkCondition,
  ntkSpace,
  ntkEscaped,
  ntkRepeat,
  ntkEmptyCharWidth,
  ntkTextFormat
};

struct TsNumFormatElement {
  TsNumFormatTokenKind Token = ntkGeneral;
  int32_t IntValue = 0;
  double FloatValue = 0;
  std::string TextValue;
};
using TsNumFormatElements = std::vector<TsNumFormatElement>;

// One ";"-separated section of a format.
struct TsNumFormatSection {
  TsNumFormatElements Elements;
  TsNumFormatKinds Kind = 0;
  TsNumberFormat NumFormat = nfGeneral;
  uint8_t Decimals = 0;
  uint8_t MinIntDigits = 0;
  double Factor = 0;
  int32_t FracInt = 0;
  int32_t FracNumerator = 0;
  // Negative: a fixed denominator of that absolute value.
  int32_t FracDenominator = 0;
  std::string CurrencySymbol;
  TsColor Color = 0;
};
using TsNumFormatSections = std::vector<TsNumFormatSection>;

inline bool IsCurrencyFormat(TsNumberFormat kind) {
  return kind == nfCurrency || kind == nfCurrencyRed;
}
inline bool IsDateTimeFormat(TsNumberFormat kind) {
  return kind >= nfShortDateTime && kind <= nfTimeInterval;
}
