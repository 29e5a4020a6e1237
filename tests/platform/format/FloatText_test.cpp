#include "platform/format/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
