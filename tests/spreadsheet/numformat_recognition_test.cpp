// Recognising numbers, currency amounts, dates and Booleans in text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/NumRecognition.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/Worksheet.h"

namespace {

TEST(NumRecognition, NumbersWithCurrencyPercentAndSeparators) {
  const TFormatSettings fs; // "$", "." decimal, "," thousands
  struct Case {
    const char* text;
    bool autoDetect;
    bool ok;
    double number;
    TsNumberFormat kind;
    int decimals;
    const char* symbol;
  } cases[] = {
      {"$1234.50", false, true, 1234.5, nfFixed, 2, "$"},
      {"($5)", false, true, -5, nfGeneral, 0, "$"},
      {"5- $", false, true, -5, nfGeneral, 0, "$"},
      {"$", false, false, 0, nfGeneral, 0, ""},
      {"($)", false, false, 0, nfGeneral, 0, ""},
      {"12.5%", false, false, 0, nfGeneral, 0, ""},
      {"12.5%", true, true, 0.125, nfPercentage, 1, ""},
      {"3.14159265359", false, true, 3.14159265359, nfGeneral, 11, ""},
      {"1.5e3", false, true, 1500, nfExp, 1, ""},
      {"1,234.56", true, true, 1234.56, nfFixedTh, 2, ""},
      {"1,234.56", false, false, 0, nfGeneral, 0, ""},
      {"-42", false, true, -42, nfGeneral, 0, ""},
      {"abc", true, false, 0, nfGeneral, 0, ""},
  };
  // Kind and decimals start at values that no passing case expects, so each passing case proves
  // the call wrote them.
  for (const auto& c : cases) {
    double v = 0;
    TsNumberFormat kind = nfCustom;
    int decimals = -1;
    std::string symbol, warning;
    // Percent signs and thousands separators are taken only with autoDetect, so "12.5%" and
    // "1,234.56" fail without it. Decimals counts the digits after the point: 11 for
    // "3.14159265359", and 1 for "1.5e3", whose kind is nfExp.
    EXPECT_EQ(IsNumberValue(c.text, c.autoDetect, fs, v, kind, decimals, symbol, warning), c.ok) << c.text;
    if (!c.ok) {
      // A rejected text leaves the symbol empty.
      EXPECT_EQ(symbol, "") << c.text;
      continue;
    }
    EXPECT_EQ(v, c.number) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
    EXPECT_EQ(symbol, c.symbol) << c.text;
  }
  // An empty currency string never matches: the text is a plain number, not a currency.
  TFormatSettings noCurrency;
  noCurrency.CurrencyString.clear();
  double v = 0;
  TsNumberFormat kind;
  int decimals;
  std::string symbol, warning;
  // "-7" still reads as -7, with no symbol.
  EXPECT_TRUE(IsNumberValue("-7", false, noCurrency, v, kind, decimals, symbol, warning));
  EXPECT_EQ(v, -7);
  EXPECT_EQ(symbol, "");
  // With autoDetect, "1,234" is ambiguous. It is read as 1.234 with a decimal comma, and the
  // warning quotes the text.
  EXPECT_TRUE(IsNumberValue("1,234", true, fs, v, kind, decimals, symbol, warning));
  EXPECT_EQ(v, 1.234);
  EXPECT_EQ(warning, "Assuming usage of decimal separator in \"1,234\".");
}

TEST(NumRecognition, DatesAndTimesWithTheKindThatRendersThemBack) {
  const TFormatSettings fs;
  struct Case {
    const char* text;
    bool ok;
    double value;
    TsNumberFormat kind;
  } cases[] = {
      {"3/15/2023", true, 45000, nfShortDate}, {"3/15/2023 18:00", true, 45000.75, nfShortDateTime},
      {"18:00:00", true, 0.75, nfLongTime},    {"18:00", true, 0.75, nfShortTime},
      {"06:00 PM", true, 0.75, nfShortTimeAM}, {"06:00:30 PM", true, 0.75 + 30.0 / 86400, nfLongTimeAM},
      {"3/15/23", true, 45000, nfCustom},      {"hello", false, 0, nfCustom},
  };
  // Values are serial days: 45000 is 2023-03-15 and 0.75 is 18:00. The kind is the one that
  // renders the text back, and the two-digit year of "3/15/23" matches none, so it is custom.
  for (const auto& c : cases) {
    double v = -1;
    TsNumberFormat kind = nfGeneral;
    EXPECT_EQ(IsDateTimeValue(c.text, fs, v, kind), c.ok) << c.text;
    if (!c.ok) continue;
    // The tolerance absorbs the rounding of 30 seconds as a fraction of a day.
    EXPECT_NEAR(v, c.value, 1e-9) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
  }
}

// SpellValue rules most texts out from their first bytes; it must still answer as the first
// recogniser that takes the text, tried one after the other.
TEST(NumRecognition, SpellValueAnswersAsTheFirstRecogniserThatTakesTheText) {
  // clang-format off
  const char* texts[] = {
      "", " ", "%", "5%", " 5", "\t5", "5 ", "\0015", "+5", "-5", "+.5", "-.5", ".5", ",5", "5.", "5,",
      "1e5", "1E-5", "1e", "e5", "5e+3 ", "1.5e3", "+-5", "- 5", "12 34", "1,000", "1.000,5", "0", "007",
      "99999999999999999999999", "1e400", "1e-400", "inf", "nan", "1/2", " 1/2", "1 1/2", "/2", "1/0", "1//2",
      "12:30", " 12:30", "12:30 PM", "6:00 p", "1:2", "25:00", "2012-01-14", "2012-01-14 02:11:59",
      "14.01.2012", "1/14/2015", "3/15/23", "2015-1-14 10:00:00 AM", "2012-13-45", "$5", "5$", "($5)", "-$5",
      "5- $", "$-5", "USD 5", "usd5", "$", "($)", "5 %", "%5", "5%%", "(5)", "-", "Jan 5", "AM", "5 AM",
      "Ref 0000001, \"hold\", box 2 of 42", "Item 7919", "a1", "1a", "\xC2\2405", "\xD9\xA1",
  };
  // clang-format on
  TFormatSettings comma;
  // Four settings are checked: the defaults, a decimal comma with dot thousands, equal separators,
  // and day-first dotted dates with space thousands.
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  TFormatSettings same;
  same.ThousandSeparator = same.DecimalSeparator;
  TFormatSettings dots; // dates with dots, day first
  dots.DateSeparator = '.';
  dots.ShortDateFormat = "dd.mm.yyyy";
  dots.DecimalSeparator = ',';
  dots.ThousandSeparator = ' ';
  const TFormatSettings* settings[] = {&DefaultFormatSettings(), &comma, &same, &dots};
  for (const TFormatSettings* fs : settings) {
    for (const char* text : texts) {
      TsSpelling expected;
      TsSpelledValue kind = TsSpelledValue::None;
      expected.Text = text;
      // Only a single trailing '%' is stripped and flagged. For "5%%", find gives 1 but size() - 1
      // is 2, so nothing is stripped. For "", both sides are npos, so the empty check is needed.
      expected.Percent = expected.Text.find('%') == expected.Text.size() - 1 && !expected.Text.empty();
      if (expected.Percent) expected.Text.pop_back();
      const std::string& s = expected.Text;
      // The recognisers are tried in this order, and the first that takes the text decides the
      // kind.
      if (TryStrToCurrency(s, expected.Value, expected.Symbol, *fs))
        kind = TsSpelledValue::Currency;
      else if (TryFractionStrToFloat(s, expected.Value, expected.Mixed, expected.Digits))
        kind = TsSpelledValue::Fraction;
      else if (TryStrToFloat(s, expected.Value, *fs))
        kind = TsSpelledValue::Number;
      else if (TryStrToDateTime(s, expected.Value, *fs))
        kind = TsSpelledValue::DateTime;
      TsSpelling got;
      const std::string what = std::string(text) + " with decimal '" + fs->DecimalSeparator + "'";
      // ASSERT stops at the first wrong kind, since the fields compared after it would then be
      // meaningless.
      ASSERT_EQ(SpellValue(text, *fs, got), kind) << what;
      // MaySpellValue may accept a text that spells nothing, but it must never reject one that
      // spells a value.
      EXPECT_TRUE(MaySpellValue(text, *fs) || kind == TsSpelledValue::None) << what;
      // Text and Percent must match even when nothing is recognised.
      EXPECT_EQ(got.Text, expected.Text) << what;
      EXPECT_EQ(got.Percent, expected.Percent) << what;
      // The same answer with the rejection from the text's bytes folded in.
      TsSpelling once;
      ASSERT_EQ(SpellValueIfAny(text, *fs, once), kind) << what;
      if (kind == TsSpelledValue::None) continue;
      // The doubles are compared byte by byte, so 0.0 against -0.0 is a difference, which == would
      // miss.
      EXPECT_EQ(std::memcmp(&got.Value, &expected.Value, sizeof(double)), 0) << what;
      EXPECT_EQ(got.Symbol, expected.Symbol) << what;
      EXPECT_EQ(got.Mixed, expected.Mixed) << what;
      EXPECT_EQ(got.Digits, expected.Digits) << what;
      // SpellValueIfAny must fill every field as SpellValue does.
      EXPECT_EQ(once.Text, got.Text) << what;
      EXPECT_EQ(once.Percent, got.Percent) << what;
      EXPECT_EQ(std::memcmp(&once.Value, &got.Value, sizeof(double)), 0) << what;
      EXPECT_EQ(once.Symbol, got.Symbol) << what;
      EXPECT_EQ(once.Mixed, got.Mixed) << what;
      EXPECT_EQ(once.Digits, got.Digits) << what;
    }
  }
}

TEST(NumRecognition, BooleansAndSmallHelpers) {
  bool b = false;
  // The text is matched against the given true and false words whatever its case.
  EXPECT_TRUE(IsBoolValue("True", "TRUE", "FALSE", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(IsBoolValue("false", "TRUE", "FALSE", b));
  EXPECT_FALSE(b);
  EXPECT_FALSE(IsBoolValue("yes", "TRUE", "FALSE", b));
  // Exactly two occurrences give true; one or three give false.
  EXPECT_TRUE(HasTwoOccurrences("1/2/3", '/'));
  EXPECT_FALSE(HasTwoOccurrences("1/2", '/'));
  EXPECT_FALSE(HasTwoOccurrences("1/2/3/4", '/'));

  TFormatSettings fs;
  // InitFormatSettings leaves empty markers: a '\0' separator, 255 currency decimals and empty
  // names. ReplaceFormatSettings fills those from the defaults and keeps fields already set, such
  // as ',' and "jan".
  InitFormatSettings(fs);
  EXPECT_EQ(fs.DecimalSeparator, '\0');
  EXPECT_EQ(fs.CurrencyDecimals, 255);
  EXPECT_EQ(fs.LongDayNames[6], "");
  fs.DecimalSeparator = ',';
  fs.ShortMonthNames[0] = "jan";
  ReplaceFormatSettings(fs, DefaultFormatSettings());
  TFormatSettings expected = DefaultFormatSettings();
  expected.DecimalSeparator = ',';
  expected.ShortMonthNames[0] = "jan";
  EXPECT_EQ(fs, expected);
  // A record holding only empty markers becomes equal to the defaults.
  TFormatSettings all;
  InitFormatSettings(all);
  ReplaceFormatSettings(all, DefaultFormatSettings());
  EXPECT_EQ(all, DefaultFormatSettings());
}

} // namespace
