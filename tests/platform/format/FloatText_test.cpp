#include "platform/format/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"

namespace {

TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

TEST(FloatText, GeneralTextHasFifteenSignificantDigits) {
  const TFormatSettings fs;
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {1234.5, "1234.5"},
      {-2.5, "-2.5"},
      {0, "0"},
      {-0.0, "0"},
      {1e20, "1E20"},
      {1.5e20, "1.5E20"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-2.5e-7, "-2.5E-7"},
      {987654321098765432.0, "9.87654321098765E17"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {999999999999999.9, "1E15"},
      {1e300, "1E300"},
      {5e-324, "4.94065645841247E-324"},
      {std::numeric_limits<double>::infinity(), "Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrGeneral(c.v, fs), c.text) << c.v;
  EXPECT_EQ(FloatToStrGeneral(1234.5, Comma()), "1234,5");
}

// Digits and exponent of a text in either notation, trailing zeros of the digits dropped.
std::pair<std::string, int> Decimal(const std::string& Text) {
  std::string Digits;
  int PointAt = -1, Exp = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (C == 'E') {
      Exp = std::stoi(Text.substr(I + 1));
      break;
    }
    if (C == '.')
      PointAt = static_cast<int>(Digits.size());
    else if (C != '-')
      Digits += C;
  }
  if (PointAt < 0) PointAt = static_cast<int>(Digits.size());
  size_t Lead = Digits.find_first_not_of('0');
  if (Lead == std::string::npos) return {"0", 0};
  Exp += PointAt - static_cast<int>(Lead) - 1;
  Digits.erase(0, Lead);
  Digits.erase(Digits.find_last_not_of('0') + 1);
  return {Digits, Exp};
}

// The general text takes a short way for values whose shortest text is short enough; it must
// give the digits of the full rounding (the exponent text, which always rounds) for any double,
// including near-ties such as 0.5 steps at the 15th digit and values with 16 or 17 digits.
TEST(FloatText, GeneralTextHasTheDigitsOfTheFullRounding) {
  const TFormatSettings fs;
  std::mt19937_64 Random(20261214);
  std::vector<double> Values = {0.1,
                                1.0 / 3,
                                123456789012345.5,
                                1234567890123455.0,
                                0.30000000000000004,
                                9007199254740993.0,
                                2.5e-308,
                                1.7976931348623157e308,
                                999999999999999.5,
                                99999999999999.95,
                                4503599627370497.5,
                                1e-5,
                                1e15,
                                1e16};
  for (int I = 0; I < 100000; ++I) {
    double V;
    uint64_t Bits = Random();
    std::memcpy(&V, &Bits, sizeof V);
    if (std::isfinite(V) && V != 0) Values.push_back(V);
    // Decimals as sheets hold them: few digits, any scale.
    Values.push_back(static_cast<double>(static_cast<int64_t>(Random() % 100000000)) /
                     std::pow(10.0, static_cast<int>(Random() % 12)));
  }
  for (double V : Values)
    for (double Signed : {V, -V}) {
      if (Signed == 0) continue;
      ASSERT_EQ(Decimal(FloatToStrGeneral(Signed, fs)), Decimal(FloatToStrExponent(Signed, 15, 0, fs)))
          << std::hexfloat << Signed;
    }
}

TEST(FloatText, FixedRoundsTheTrueValueAndTiesAwayFromZero) {
  const TFormatSettings fs;
  struct Case {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {0.49999999999999994, 0, "0"},
      {0.5, 0, "1"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {1.005, 2, "1.00"}, // 1.005 is below the tie
      {-0.001, 2, "-0.00"},
      {1234.5, 2, "1234.50"},
      {1e20, 0, "100000000000000000000"},
      {1.0 / 3, 18, "0.333333333333333315"},
      {1.0, 40, "1.000000000000000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrFixed(c.v, c.decimals, fs), c.text) << c.v << " " << c.decimals;
  EXPECT_EQ(FloatToStrFixed(1234.5, 1, Comma()), "1234,5");
}

TEST(FloatText, ExponentTexts) {
  const TFormatSettings fs;
  EXPECT_EQ(FloatToStrExponent(23456, 3, 2, fs), "2.35E+04");
  EXPECT_EQ(FloatToStrExponent(0.000123, 2, 2, fs), "1.2E-04");
  EXPECT_EQ(FloatToStrExponent(0, 3, 2, fs), "0.00E+00");
  EXPECT_EQ(FloatToStrExponent(1.25, 2, 0, fs), "1.3E+0"); // exact tie away from zero
  EXPECT_EQ(FloatToStrExponent(9.99, 2, 2, fs), "1.0E+01");
  EXPECT_EQ(FloatToStrExponent(1e300, 1, 9, fs), "1E+0300");
  EXPECT_EQ(FormatFloatExponentPattern(23456, 'E', true, 2), "2E+04");
  EXPECT_EQ(FormatFloatExponentPattern(23456, 'e', false, 2), "2e04");
  EXPECT_EQ(FormatFloatExponentPattern(0.00234, 'E', false, 1), "2E-3");
  EXPECT_EQ(FormatFloatExponentPattern(0, 'E', true, 2), "0E+00");
  EXPECT_EQ(FormatFloatExponentPattern(25, 'E', true, 2), "3E+01");
}

TEST(FloatText, TextToFloatIsStrictAboutTheWholeText) {
  const TFormatSettings dot;
  struct Case {
    const char* text;
    bool ok;
    double v;
  } cases[] = {
      {"1234.5", true, 1234.5},
      {"  -1.5e3\t", true, -1500},
      {"+2", true, 2},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1E-400", true, 0},
      {"1e308", true, 1e308},
      {"1e309", false, 0},
      {"-1e99999999999", false, 0},
      {"1,234.5", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"1.2.3", false, 0},
      {"12a", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
      {"--1", false, 0},
      {"1 2", false, 0},
      {".", false, 0},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v, dot), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.text;
    }
  }
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("1234,5", v, Comma()));
  EXPECT_EQ(v, 1234.5);
  EXPECT_FALSE(TryStrToFloat("1.234,5", v, Comma())); // thousand separator
  TFormatSettings commaSpace = Comma();
  commaSpace.ThousandSeparator = ' ';
  EXPECT_FALSE(TryStrToFloat("1.5", v, commaSpace)); // "." while the decimal separator is ","
  EXPECT_THROW(StrToFloat("abc"), EConvertError);
  try {
    StrToFloat("abc");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "\"abc\" is an invalid float");
  }
}

} // namespace
