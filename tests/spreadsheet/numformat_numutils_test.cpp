// Rounding, fractions, number texts with guessed separators, and currency symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spreadsheet/Currency.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadsheetError.h"

namespace {

TEST(NumUtils, RoundHalfAwayFromZeroUsesTheTrueValue) {
  struct Case {
    double x;
    int64_t r;
  } cases[] = {{2.5, 3},
               {-2.5, -3},
               {0.49999999999999994, 0},
               {-0.49999999999999994, 0},
               {1.5, 2},
               {0, 0},
               {4503599627370497.0, 4503599627370497},
               {1e300, INT64_MAX},
               {-1e300, INT64_MIN},
               {std::nan(""), 0}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundHalfAwayFromZero(c.x), c.r) << c.x;
}

TEST(NumUtils, FloatToFractionKeepsTheDenominatorBelowTheLimit) {
  struct Case {
    double x;
    int64_t maxDen, num, den;
  } cases[] = {{0.5, 10, 1, 2},         {0.75, 10, 3, 4},     {0.333333, 10, 1, 3}, {0.01, 10, 0, 10},
               {3.14159265, 10, 22, 7}, {0.1875, 100, 3, 16}, {2, 10, 2, 1}};
  for (const auto& c : cases) {
    int64_t n = -99, d = -99;
    FloatToFraction(c.x, c.maxDen, n, d);
    EXPECT_EQ(n, c.num) << c.x;
    EXPECT_EQ(d, c.den) << c.x;
  }
  int64_t n, d;
  FloatToFraction(-0.5, 10, n, d);
  EXPECT_EQ(static_cast<double>(n) / static_cast<double>(d), -0.5);
  EXPECT_THROW(FloatToFraction(1e19, 10, n, d), ESpreadsheet);
  EXPECT_NO_THROW(FloatToFraction(9.2e18, 1000000000000000000, n, d));
  EXPECT_NO_THROW(FloatToFraction(1e-300, 1000000000000000000, n, d));
}

TEST(NumUtils, NumberTextsWithGuessedSeparators) {
  struct Case {
    const char* text;
    bool ok;
    double v;
    char dec, th;
    bool warning;
  } cases[] = {
      {"1,234.56", true, 1234.56, '.', ',', false},
      {"2.345.678", true, 2345678, 0, '.', false},
      {"1,5", true, 1.5, ',', 0, false},
      {"1,234", true, 1.234, ',', 0, true},
      {"12,34,567", false, 0, 0, 0, false},
      {"50 %", true, 0.5, 0, 0, false},
      {"1.234,5", true, 1234.5, ',', '.', false},
      {"-1e3", true, -1000, 0, 0, false},
      {"", false, 0, 0, 0, false},
      {"$5", false, 0, 0, 0, false},
      {"1/2", false, 0, 0, 0, false},
      {"12a", false, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    double v = 0;
    char dec = 'x', th = 'x';
    std::string warning;
    EXPECT_EQ(TryStrToFloatAuto(c.text, v, dec, th, warning), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    EXPECT_EQ(dec, c.dec) << c.text;
    EXPECT_EQ(th, c.th) << c.text;
    EXPECT_EQ(!warning.empty(), c.warning) << c.text;
  }
}

TEST(NumUtils, FractionTexts) {
  struct Case {
    const char* text;
    bool ok;
    double v;
    bool mixed;
    int digits;
  } cases[] = {{"3/4", true, 0.75, false, 1}, {"1 3/16", true, 1.1875, true, 2}, {"-1/2", false, 0, false, 0},
               {"1/0", false, 0, false, 0},   {"1/2/3", false, 0, false, 0},     {"1/", false, 0, false, 0},
               {"/2", false, 0, false, 0},    {"", false, 0, false, 0}};
  for (const auto& c : cases) {
    double v = 0;
    bool mixed = false;
    int digits = 0;
    EXPECT_EQ(TryFractionStrToFloat(c.text, v, mixed, digits), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v, c.v) << c.text;
    EXPECT_EQ(mixed, c.mixed) << c.text;
    EXPECT_EQ(digits, c.digits) << c.text;
  }
}

TEST(NumUtils, CurrencySymbols) {
  const TFormatSettings fs;
  EXPECT_TRUE(CurrencySymbolExists("usd"));
  EXPECT_FALSE(CurrencySymbolExists(""));
  const size_t before = CurrencySymbols().size();
  AddCurrencySymbol("usd");
  AddCurrencySymbol("");
  EXPECT_EQ(CurrencySymbols().size(), before);
  struct Case {
    const char* text;
    bool ok;
    double v;
    const char* symbol;
  } cases[] = {{"$ 1234.50", true, 1234.5, "$"}, {"(12 USD)", true, -12, "USD"},
               {"12- USD", true, -12, "USD"},    {"$ 1,234.50", false, 0, ""},
               {"12 usd", false, 0, ""},         {"USD", false, 0, ""}};
  for (const auto& c : cases) {
    double v = 99;
    std::string symbol = "x";
    EXPECT_EQ(TryStrToCurrency(c.text, v, symbol, fs), c.ok) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
    EXPECT_EQ(symbol, c.symbol) << c.text;
  }
  std::string t = "abc";
  EXPECT_FALSE(RemoveCurrencySymbol("", t));
  EXPECT_EQ(t, "abc");
  t = "-5 ";
  EXPECT_TRUE(IsNegativeCurrencyText(t));
  EXPECT_EQ(t, "5");
  t = " -5";
  EXPECT_FALSE(IsNegativeCurrencyText(t));
}

// A symbol is found wherever it starts: at either end, across the sixteen-byte steps of a long
// text, among bytes that start a symbol without being one, and still when the symbols start with
// more distinct bytes than are searched for at once.
TEST(NumUtils, HoldsCurrencySymbolWhereverItStarts) {
  struct Case {
    std::string text;
    bool withDefaults, withFourStarts, withSixStarts;
  };
  const Case cases[] = {
      {"", false, false, false},
      {"$", true, true, true},
      {"US", false, false, false},
      {"USD", true, true, true},
      {"usd", false, false, false},
      {"UUSD", true, true, true},
      {"12345678901234$", true, true, true},
      {"123456789012345$", true, true, true},
      {"1234567890123456$", true, true, true},
      {"$1234567890123456", true, true, true},
      {"123456789012345USD6789", true, true, true},
      {"1234567890123456789012345678901U", false, false, false},
      {"123456789012345678901234567890USD", true, true, true},
      {"U234567890123456U234567890123456US", false, false, false},
      {"Ref 0000001, \"hold\", box 2 of 42", false, false, false},
      {"Ref U.S. dollars, box 2 of 42 and more", false, false, false},
      {"ends in \xE2\x82\xAC", false, true, true},
      {"a long text that costs 5 \xC2\xA3 in all", false, true, true},
      {"\xE2\x82 a broken euro sign, and a long text", false, false, false},
      {"price 5 K\xC4\x8D for sure, a long one", false, false, true},
      {"K\xC4\x8D", false, false, true},
      {"Kc only, without the caron, at all", false, false, false},
      {"R$", true, true, true},
      {"R 5, a long text with an R and no symbol", false, false, false},
      {"R\xC4\x8D 5 and more bytes than sixteen", false, false, false},
  };
  auto check = [&](int stage) {
    for (const Case& c : cases) {
      const bool expected = stage == 0 ? c.withDefaults : stage == 1 ? c.withFourStarts : c.withSixStarts;
      EXPECT_EQ(HoldsCurrencySymbol(c.text), expected) << "stage " << stage << ": " << c.text;
    }
  };
  check(0);
  AddCurrencySymbol("\xE2\x82\xAC"); // the euro sign
  AddCurrencySymbol("\xC2\xA3");     // the pound sign
  check(1);
  AddCurrencySymbol("K\xC4\x8D"); // the Czech crown
  AddCurrencySymbol("R$");        // the Brazilian real
  check(2);
}

// The quick rejection of a currency text never rejects one that the reading takes: symbols at
// either end, inside the digits, in parentheses, with an exponent, bytes that are no amount just
// inside and just outside one symbol's reach, separators the amount rejects, a separator that is
// neither point nor comma, and a symbol longer than the first ones. Texts of words are rejected.
TEST(NumUtils, MayBeCurrencyTextRejectsOnlyWhatTheReadingRejects) {
  const std::string rouble = "\xD1\x80\xD1\x83\xD0\xB1"; // six bytes
  // clang-format off
  const std::vector<std::string> texts = {
      "", "$", "5", "$5", "5$", "USD5", "5USD", "5 USD", " USD 5 ", "1USD2", "12$34", "(USD 5)", "(5) USD",
      "-USD5", "USD-5", "5-USD", "USD 1e5", "USD 1E-5", "USD e5", "xUSD5", "USDx5", "5USDx", "x5USD", "aUSD",
      "a$5", "$5a", "ab$5", "$5ab", "USD 1.5", "USD 1,5", "USD 1,000", "USD 1.000,5", "USD 1_5", "1_5$",
      "USD\t5", "5 \xE2\x82\xAC", "\xE2\x82\xAC" "5", "x\xE2\x82\xAC" "5", "5 " + rouble, rouble + "5",
      "1,5" + rouble, "x5 " + rouble, rouble + "5x", "x" + rouble, "Ref 0000001, \"hold\", box 2 of 42",
      "a note that costs $5 in the end", "Item 7919", "2012-01-14 02:11:59", "12:30 USD", "USD 12:30",
  };
  // clang-format on
  struct Separators {
    char decimal, thousands;
  };
  const Separators separators[] = {{'.', ','}, {',', '.'}, {',', ' '}, {'.', '.'}, {'_', ','}};
  // Texts of words, and texts that hold a symbol with a byte that is no amount farther from it
  // than the longest symbol reaches (until a six-byte symbol is known).
  auto check = [&](const std::string& stage, bool shortSymbols) {
    for (const Separators& sep : separators) {
      TFormatSettings fs;
      fs.DecimalSeparator = sep.decimal;
      fs.ThousandSeparator = sep.thousands;
      for (const std::string& text : texts) {
        double value = 0;
        std::string symbol;
        if (TryStrToCurrency(text, value, symbol, fs)) {
          EXPECT_TRUE(MayBeCurrencyText(text, sep.decimal))
              << stage << ", decimal " << sep.decimal << ": " << text;
        }
      }
      for (const char* words : {"Ref 0000001, \"hold\", box 2 of 42", "a note that costs $5 in the end",
                                "Item 7919", "2012-01-14 02:11:59", "xUSD5", "x5USD"}) {
        // Another separator than a point or a comma leaves the answer to the symbol search.
        if ((!shortSymbols && words[0] == 'x') || sep.decimal == '_') continue;
        EXPECT_FALSE(MayBeCurrencyText(words, sep.decimal))
            << stage << ", decimal " << sep.decimal << ": " << words;
      }
    }
  };
  check("the first symbols", true);
  AddCurrencySymbol("\xE2\x82\xAC"); // the euro sign
  check("with the euro", true);
  AddCurrencySymbol(rouble);
  check("with the rouble", false);
  // The long symbol is read, so the table above held amounts with it.
  double value = 0;
  std::string symbol;
  EXPECT_TRUE(TryStrToCurrency("5 " + rouble, value, symbol, TFormatSettings()));
  EXPECT_EQ(symbol, rouble);
}

} // namespace
