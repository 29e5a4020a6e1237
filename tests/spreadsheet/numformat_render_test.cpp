// Rendering of numbers and date/time values through parsed number formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/format/DateTime.h"
#include "spreadsheet/NumFormatParser.h"
#include "spreadsheet/NumFormatRender.h"

namespace {

// The same settings serve for parsing and rendering, and the params are built from the parsed
// sections.
std::string Render(const std::string& format, double value, const TFormatSettings& fs = TFormatSettings()) {
  TsNumFormatParser parser(format, fs);
  EXPECT_EQ(parser.Status(), nfpOk) << format;
  TsNumFormatParams params(parser.Sections());
  return ConvertFloatToStr(value, &params, fs);
}

// A decimal comma with dot thousands shows that rendered separators come from the settings, not
// from the format text.
TFormatSettings Swapped() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

TEST(NumFormatRender, WithoutFormatGivesTheGeneralText) {
  const TFormatSettings fs;
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1234.5, "1234.5"},
               {1e20, "1E+20"},
               {0.00001, "0.00001"},
               {0.000001, "1E-6"},
               {987654321098765432.0, "9.87654321098765E+17"},
               {-3, "-3"},
               {-0.0, "0"},
               {0, "0"},
               {-1000000000, "-1000000000"},
               {100000000000000.0, "100000000000000"},
               {999999999999999.0, "999999999999999"},
               {-9007199254740991.0, "-9007199254740991"},
               {std::nan(""), ""},
               {std::numeric_limits<double>::infinity(), ""},
               {-std::numeric_limits<double>::infinity(), ""}};
  // Without params, the general text goes exponential at 1e20 and at 1e-6. 987654321098765432
  // keeps 15 significant digits, negative zero prints "0", and NaN or infinity gives empty text.
  for (const auto& c : cases)
    EXPECT_EQ(ConvertFloatToStr(c.v, nullptr, fs), c.text) << c.v;
  EXPECT_EQ(ConvertFloatToStr(-1234.5, nullptr, Swapped()), "-1234,5");
}

// A null text (used in the test of values beyond the integer range) only asks for a non-empty
// result with no minus sign.
struct RenderCase {
  const char* format;
  double value;
  const char* text;
};

TEST(NumFormatRender, NumberFormats) {
  const RenderCase cases[] = {
      {"General", -2.5, "-2.5"},
      {"General", 1234.5, "1234.5"},
      {"0.00", -0.001, "0.00"},
      {"0.00", -1.234, "-1.23"},
      {"0.00", 0.125, "0.13"},
      {"0.00", 1.005, "1.01"}, // the double below 1.005, taken as its 15 digits (as LibreOffice shows it)
      // Shown by LibreOffice's export "as shown": zero padding, carries into a new digit, large
      // values, halves away from zero below the last decimal.
      {"000.00", 1.5, "001.50"},
      {"0.00", 9.995, "10.00"},
      {"0.00", 1e20, "100000000000000000000.00"},
      {"0.00", 123456789.125, "123456789.13"},
      {"0.000", 0.0004, "0.000"},
      {"0.000", -0.0005, "-0.001"},
      {"0.00", -0.004, "0.00"},
      {"0.0", 0.05, "0.1"},
      {"0", 0.49999999999999994, "0"},
      {"0", 2.5, "3"},
      {"0", 1e20, "100000000000000000000"},
      {"#,##0", 1e20, "100,000,000,000,000,000,000"},
      {"0.0#", 1, "1.0"},
      {"0.0#", 1.25, "1.25"},
      {"0.##", 1, "1"},
      {"#.00", 0.5, ".50"},
      {"00000", 42, "00042"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
      {"#,##0.00;(#,##0.00)", 1234.5, "1,234.50"},
      {"0%", 0.256, "26%"},
      {"0.0%", -0.0125, "-1.3%"},
      {"#,##0,", 2345678, "2,346"},
      {"0.0,,", 2345678, "2.3"},
      {"# ?/?", 0.5, " 1/2"}, // the blank place of the integer part
      {"# ?/?", 1.5, "1 1/2"},
      {"# ?/?", 2, "2     "},
      {"# ?/?", -1.5, "-1 1/2"},
      {"?/?", 0, "0    "},
      {"# ?\?/16", 1.1875, "1  3/16"},
      {"# ?\?/?\?", 3.14159265358979, "3 14/99"}, // the closest with a denominator below 100
      {"0.00E+00", 23456, "2.35E+04"},
      {"0.00E+00", -23456, "-2.35E+04"},
      {"0.00E+00", 0.000123, "1.23E-04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0E+00", 23456, "2E+04"},
      {"0.0E-0", 23456, "2.3E4"},
      {"##0.0E+0", 1e300, "1.0E+300"},
      {"\"pos\";\"neg\";\"zero\"", 0, "zero"},
      {"\"pos\";\"neg\";\"zero\"", -1, "neg"},
      {"\"pos\";\"neg\";\"zero\"", 5, "pos"},
      {"0.00;-0.00;\"nil\"", -0.0, "nil"},
      {"[Red]0.00;[Blue]-0.00", -2, "-2.00"},
      {"[$$-409]#,##0.00", 1234.5, "$1,234.50"},
      {"#,##0.00 [$€-407]", 1234.5, "1,234.50 €"},
      {"\\$0.00_)", 3, "$3.00 "},
      {"0.00*x", 3, "3.00"},
      {"@", 3, ""},
      {"[<100]0;0.0", 5, "5"},
  };
  // Halves round away from zero: 0.125 becomes 0.13. A value that rounds to zero loses its sign,
  // so -0.004 gives "0.00", while -0.0005 at three decimals becomes -0.001 and keeps it. Fraction
  // places left unused are filled with blanks.
  for (const auto& c : cases)
    EXPECT_EQ(Render(c.format, c.value), c.text) << c.format << " with " << c.value;
  // With Swapped settings, the '.' and ',' written in the format render as ',' and '.'.
  EXPECT_EQ(Render("#,##0.00;(#,##0.00)", -1234.5, Swapped()), "(1.234,50)");
  EXPECT_EQ(Render("0.00E+00", 23456, Swapped()), "2,35E+04");
  EXPECT_EQ(Render("0.00", -1234.5, Swapped()), "-1234,50");
}

// Texts among the digits, conditions and engineering exponents, as LibreOffice's export "as shown"
// of openpyxl's cells shows them: the digits fill the places on both sides of a text and the
// digits left over go first; a condition picks its section, a section meant for negatives shows
// no sign; "#" places before the point make the exponent a multiple of their count.
TEST(NumFormatRender, TextsAmongDigitsConditionsAndEngineering) {
  const RenderCase cases[] = {
      {"000-00-0000", 123456789, "123-45-6789"},
      {"000-00-0000", 12345, "000-01-2345"},
      {"000-00-0000", 1234567890, "1234-56-7890"},
      {"###-####", 5551234, "555-1234"},
      {"###-####", 123, "-123"},
      {"###-####", 0, "-"},
      {"###-####", -5551234, "-555-1234"},
      {"###-####", 0.5, "-1"},
      {"###-####", 5551234.6, "555-1235"},
      {"(###) ###-####", 2125551234, "(212) 555-1234"},
      {"[<=9999999]###-####;(###) ###-####", 5551234, "555-1234"},
      {"[<=9999999]###-####;(###) ###-####", 2125551234, "(212) 555-1234"},
      {"[<=9999999]###-####;(###) ###-####", -5, "--5"},
      {"[>=100]\"big\";[>=10]\"mid\";\"small\"", 500, "big"},
      {"[>=100]\"big\";[>=10]\"mid\";\"small\"", 50, "mid"},
      {"[>=100]\"big\";[>=10]\"mid\";\"small\"", 5, "small"},
      {"[=7]\"seven\";0", 7, "seven"},
      {"[=7]\"seven\";0", 8, "8"},
      {"[>0]0;[<0]0.0;\"zero\"", -3, "3.0"},
      {"[>0]0;[<0]0.0;\"zero\"", 0, "zero"},
      {"[>=0]0;0.0", -5, "5.0"},
      {"[<0]\"neg\";\"pos\"", -5, "neg"},
      {"[<0]\"neg\";\"pos\"", 5, "pos"},
      {"[<0]0.0;0", -5, "5.0"},
      {"0\" h\"", 12, "12 h"},
      {"##0.0E+0", 12345.678, "12.3E+3"},
      {"##0.0E+0", 0.000123, "123.0E-6"},
      {"##0.0E+0", 999999, "1.0E+6"},
      {"##0.0E+0", 0, "0.0E+0"},
      {"##0.0E+0", -12345.678, "-12.3E+3"},
      {"##0E+0", 1234567, "1E+6"},
      {"##0.00E+00", 5, "5.00E+00"},
      {"#0.0E+0", 123456, "12.3E+4"},
  };
  // Digits fill from the right. With "000-00-0000", 12345 puts "2345" last, then "01", then "000",
  // and a tenth digit of 1234567890 goes first. With "###-####", zero shows only the '-'. Under
  // the first condition, -5 renders "-5" with its own minus before it, giving "--5". For
  // "##0.0E+0", 12345.678 is 12.3456e3, so "12.3E+3". 999999 rounds up into the next multiple,
  // giving "1.0E+6".
  for (const auto& c : cases)
    EXPECT_EQ(Render(c.format, c.value), c.text) << c.format << " with " << c.value;
}

// The decimals of the number a format shows, where every value of that sign shows the same count.
TEST(NumFormatRender, FixedDecimalsOfTheShownNumber) {
  const TFormatSettings fs;
  struct Case {
    const char* format;
    double value;
    int decimals;
  } cases[] = {
      {"0.00", 1234.5, 2},
      {"#,##0.00", -2500, 2},
      {"0.000", 0.125, 3},
      {"0", 12, 0},
      {"#,##0", 1234, 0},
      {"#", 12, -1},        // shows nothing for zero
      {"0.00%", 0.1235, 4}, // shown 12.35%: the value 0.1235
      {"0%", 0.25, 2},
      {"\"$\"#,##0.00_);(\"$\"#,##0.00)", -5, 2},
      {"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)", 19.99, 2},
      {"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)", 0, -1}, // shows "-"
      {"0.00;[Red]-0.000", -1.5, 3},
      {"0.00 \"kg\"", 3, 2},
      {"General", 1.5, -1},
      {"0.0#", 1.5, -1},
      {"0.0?", 1.5, -1},
      {"0.00E+00", 1234.5, -1},
      {"# ?/?", 1.5, -1},
      {"yyyy-mm-dd", 45000, -1},
      {"hh:mm:ss.000", 0.5, -1},
      {"0.00,,", 1234567, -1}, // in millions: another number than the cell's
      {"[<100]0.00;0.000", 5, -1},
      {"@", 5, -1},
  };
  for (const auto& c : cases) {
    TsNumFormatParser parser(c.format, fs);
    TsNumFormatParams params(parser.Sections());
    // -1 means no single count: optional places, exponents, fractions, dates, scaling, conditions,
    // and a chosen section that shows no digits. Percent adds two, so "0.00%" gives 4. A negative
    // value uses the second section, so "0.00;[Red]-0.000" gives 3. The zero section of the
    // accounting format shows "-", hence -1.
    EXPECT_EQ(ShownFixedDecimals(c.value, &params), c.decimals) << c.format << " " << c.value;
  }
  // Without params there is no fixed count.
  EXPECT_EQ(ShownFixedDecimals(1.5, nullptr), -1);
}

// Values beyond the integer range still render from the rounded double, never wrapping into a
// negative text.
TEST(NumFormatRender, ValuesBeyondTheIntegerRangeUseTheRoundedDouble) {
  const RenderCase cases[] = {
      {"0", 1e300, nullptr},       {"# ?/?", 1e300, nullptr},     {"?/?", 1e300, nullptr},
      {"# ?\?/16", 1e30, nullptr}, {"[h]:mm:ss", 1e300, nullptr}, {"yyyy-mm-dd", 1e300, "9999-12-31"},
      {"0%", 1e307, ""},           {"[h]:mm:ss", 1e305, ""},
  };
  for (const auto& c : cases) {
    std::string s = Render(c.format, c.value);
    if (c.text != nullptr) {
      EXPECT_EQ(s, c.text) << c.format;
    } else {
      EXPECT_FALSE(s.empty()) << c.format;
      EXPECT_EQ(s.find('-'), std::string::npos) << c.format << " " << s;
    }
  }
  // 1e300 under "0" is a 1 followed by 300 zeros.
  EXPECT_EQ(Render("0", 1e300).size(), 301u);
  // Non-finite values have no text under any format.
  for (const char* f : {"0.00", "General", "yyyy-mm-dd", "\"x\";\"y\";\"z\""}) {
    // Infinity and NaN give empty text under every kind of format, including sections of quoted
    // text only.
    EXPECT_EQ(Render(f, std::numeric_limits<double>::infinity()), "") << f;
    EXPECT_EQ(Render(f, -std::numeric_limits<double>::infinity()), "") << f;
    EXPECT_EQ(Render(f, std::nan("")), "") << f;
  }
  // The numerator carries the whole value's digits.
  EXPECT_EQ(Render("?/?", 1e300).substr(0, 4), "1000");
  // Many denominator places for a large value: the closest fraction whose numerator fits.
  for (const auto& [format, value] : {std::pair<const char*, double>{"?/?????????????", 10000902.137},
                                      {"?/???????????????", 123456789.123},
                                      {"?/???????????????", 4.5e15}}) {
    const std::string s = Render(format, value);
    const size_t slash = s.find('/');
    ASSERT_NE(slash, std::string::npos) << format << " " << s;
    // The ratio of the two parts is checked to a relative 1e-12, not digit for digit.
    EXPECT_NEAR(std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1)), value, value * 1e-12) << s;
  }
}

TEST(NumFormatRender, DateAndTimeFormats) {
  TFormatSettings fs;
  // 2023-03-05 at 14:07:09 and 45 ms, which is why ".00" shows "05" after rounding.
  const double when = EncodeDate(2023, 3, 5) + EncodeTime(14, 7, 9, 45);
  const RenderCase cases[] = {
      {"yyyy-mm-dd", 45000, "2023-03-15"},
      {"yyy", 45000, ""},
      {"yy", 45000, "23"},
      {"m/d/yyyy", 45000, "3/15/2023"},
      {"dd.mm.yyyy", 45000, "15.03.2023"},
      {"d mmm yyyy", 45000, "15 Mar 2023"},
      {"dddd, mmmm d", 45000, "Wednesday, March 15"},
      {"ddd", 45000, "Wed"},
      {"[h]:mm:ss", 1.5, "36:00:00"},
      {"[mm]:ss", 0.5, "720:00"},
      {"[ss]", 1.0 / 24, "3600"},
      {"hh:mm AM/PM", 0.75, "06:00 PM"},
      {"h:mm A/P", 0.25, "6:00 A"},
      {"h:mm AM/PM", 0, "12:00 AM"},
      {"h:mm AM/PM", 0.5, "12:00 PM"},
      {"hh:mm:ss", when, "14:07:09"},
      {"hh:mm:ss.000", when, "14:07:09.045"},
      {"hh:mm:ss.00", when, "14:07:09.05"},
      {"yyyy-mm-dd hh:mm", 45000.999999, "2023-03-15 23:59"},
      {"yyyy-mm-dd hh:mm", 45000 + (MSecsPerDay - 0.4) / MSecsPerDay, "2023-03-16 00:00"},
      {"mm:ss", 59.0 / 1440, "59:00"},
      {"m", 45000, "3"},
      // The shown precision rounds, with carries into seconds, minutes and days.
      {"ss.0", 59.95 / 86400, "00.0"},
      {"mm:ss.0", 59.95 / 86400, "01:00.0"},
      {"ss.0", 59.94 / 86400, "59.9"},
      {"ss.00", 59.996 / 86400, "00.00"},
      {"yyyy-mm-dd hh:mm:ss.0", 45000 + 86399.96 / 86400, "2023-03-16 00:00:00.0"},
      // Serials before the zero day count backwards; the fraction is still the time of day.
      {"yyyy-mm-dd hh:mm", -1.25, "1899-12-29 06:00"},
      {"yyyy-mm-dd", -36522, "1800-01-01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Render(c.format, c.value, fs), c.text) << c.format << " with " << c.value;
  // The ':' and '/' in a format are replaced by the settings' time and date separators.
  fs.TimeSeparator = '.';
  fs.DateSeparator = '-';
  EXPECT_EQ(Render("[h]:mm:ss", 1.5, fs), "36.00.00");
  EXPECT_EQ(Render("m/d/yyyy", 45000, fs), "3-15-2023");
}

TEST(NumFormatRender, FormatStringBuilders) {
  const TFormatSettings fs;
  // The fourth argument counts integer zeros: 0 gives "#" and 5 gives "00,000".
  EXPECT_EQ(BuildNumberFormatString(nfFixed, fs, 2), "0.00");
  EXPECT_EQ(BuildNumberFormatString(nfFixed, fs, 0, 0), "#");
  EXPECT_EQ(BuildNumberFormatString(nfFixedTh, fs, 2), "#,##0.00");
  EXPECT_EQ(BuildNumberFormatString(nfFixedTh, fs, 0, 5), "00,000");
  EXPECT_EQ(BuildNumberFormatString(nfExp, fs, 1), "0.0E+00");
  EXPECT_EQ(BuildNumberFormatString(nfPercentage, fs, 0), "0%");
  // Without decimals, the settings' currency decimals (2 here) are used.
  EXPECT_EQ(BuildNumberFormatString(nfFixed, fs), "0.00"); // the settings' currency decimals
  // Decimals 0 asks for two-digit denominators and 1 for one-digit.
  EXPECT_EQ(BuildNumberFormatString(nfFraction, fs, 0), "# ?\?/?\?");
  EXPECT_EQ(BuildNumberFormatString(nfFraction, fs, 1), "# ?/?");
  EXPECT_EQ(BuildNumberFormatString(nfText, fs), "@");
  EXPECT_EQ(BuildNumberFormatString(nfGeneral, fs), "");
  EXPECT_EQ(BuildNumberFormatString(nfCurrency, fs, 2), "[$$]#,##0.00;([$$]#,##0.00);[$$]0.00");
  // Date kinds are not built here and throw.
  EXPECT_THROW(BuildNumberFormatString(nfShortDate, fs), std::exception);

  struct Cur {
    TsNumberFormat kind;
    int decimals, pos, neg;
    const char* symbol;
    bool accounting;
    const char* text;
  } currency[] = {
      {nfCurrency, 2, 0, 0, "$", false, "[$$]#,##0.00;([$$]#,##0.00);[$$]0.00"},
      {nfCurrencyRed, 2, 3, 8, "€", false, "#,##0.00 [$€];[red]-#,##0.00 [$€];0.00 [$€]"},
      {nfCurrency, 0, 1, 5, "EUR", true, "_-#,##0[$EUR];-#,##0[$EUR];_-0[$EUR]"},
      {nfCurrency, 2, 2, 14, "?", true, "[$$] #,##0.00_);([$$] #,##0.00);[$$] 0.00_)"},
      {nfCurrency, 1, 0, 0, "", false, "#,##0.0;(#,##0.0);0.0"},
      {nfCurrencyRed, 0, 0, 3, "", false, "#,##0;[red]#,##0-;0"},
      {nfCurrency, -1, -1, -1, "", false, "#,##0.00;(#,##0.00);0.00"},
  };
  // pos and neg pick the sign patterns. A "?" symbol is replaced by the settings' "$", and an
  // empty symbol leaves no bracket. -1 falls back to two decimals and the first patterns.
  // Accounting adds "_-" or "_)" spacers.
  for (const auto& c : currency)
    EXPECT_EQ(BuildCurrencyFormatString(c.kind, fs, c.decimals, c.pos, c.neg, c.symbol, c.accounting), c.text)
        << c.text;

  TFormatSettings de;
  de.ShortDateFormat = "dd/MM/yyyy";
  de.ShortTimeFormat = "h:nn AM/PM";
  // The hours come from the settings' time formats: "hh:nn" by default, "h:nn" under de. Day-month
  // and month-year follow the short date's order.
  EXPECT_EQ(BuildDateTimeFormatString(nfShortDateTime, fs), "M/d/yyyy hh:nn");
  EXPECT_EQ(BuildDateTimeFormatString(nfShortTimeAM, fs), "hh:nn AM/PM");
  EXPECT_EQ(BuildDateTimeFormatString(nfLongTime, fs), "hh:nn:ss");
  EXPECT_EQ(BuildDateTimeFormatString(nfShortTimeAM, de), "h:nn AM/PM");
  EXPECT_EQ(BuildDateTimeFormatString(nfDayMonth, de), "dd/MMM");
  EXPECT_EQ(BuildDateTimeFormatString(nfMonthYear, de), "MMM/yyyy");
  EXPECT_EQ(BuildDateTimeFormatString(nfTimeInterval, fs), "[h]:nn:ss");
  // A given time text has its hours bracketed; a kind that is not date or time gives "".
  EXPECT_EQ(BuildDateTimeFormatString(nfTimeInterval, fs, "hh:mm"), "[hh]:mm");
  EXPECT_EQ(BuildDateTimeFormatString(nfFixed, fs), "");
  EXPECT_EQ(BuildFractionFormatString(true, 1, 1), "# ?/?");
  // A negative denominator writes a fixed one (-16 becomes "16"), matching the parser's negated
  // FracDenominator.
  EXPECT_EQ(BuildFractionFormatString(false, 2, -16), "?\?/16");
  // The blank after the marker goes with it, while the blank before it stays.
  EXPECT_EQ(StripAmPmMarker("h:nn AM/PM"), "h:nn ");
  EXPECT_EQ(StripAmPmMarker("hh:nn a/p x"), "hh:nn x");
  EXPECT_EQ(AddAmPmMarker("hh:nn"), "hh:nn AM/PM");
  // Only the leading unit is bracketed, and only if it is not bracketed already.
  EXPECT_EQ(AddIntervalBrackets("[h]:mm"), "[h]:mm");
  EXPECT_EQ(AddIntervalBrackets("hh:mm:ss"), "[hh]:mm:ss");
  EXPECT_EQ(AddIntervalBrackets("mm"), "[mm]");
}

} // namespace
