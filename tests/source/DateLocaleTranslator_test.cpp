/*
 * Tests the translator that takes AM/PM markers and short month names from TFormatSettings and
 * turns them into English text or month numbers. German() and NoMarkers() supply settings with
 * other names or with empty markers. Each case picks its translator by locale tag and runs one
 * operation, with a boolean result given as "1" or "0" so that every result compares as text.
 */
#include "source/DateLocaleTranslator.h"

#include <gtest/gtest.h>

namespace {

// German names and markers make the lookups come from the settings rather than from fixed English
// names.
TFormatSettings German() {
  TFormatSettings fs;
  fs.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  fs.TimeAMString = "vorm.";
  fs.TimePMString = "nachm.";
  return fs;
}

// With empty markers ContainsAmPm must say false even for text holding "PM" and for empty text.
TFormatSettings NoMarkers() {
  TFormatSettings fs;
  fs.TimeAMString = "";
  fs.TimePMString = "";
  return fs;
}

} // namespace

TEST(DateLocaleTranslator, NamesComeFromTheSettings) {
  TDateLocaleTranslator en;
  EXPECT_EQ(en.AmPmNames[0], "AM");
  EXPECT_EQ(en.AmPmNames[1], "PM");
  EXPECT_EQ(en.LocalMonthNames[0], "Jan");
  EXPECT_EQ(en.LocalMonthNames[11], "Dec");
  TDateLocaleTranslator de(German());
  EXPECT_EQ(de.AmPmNames[0], "vorm.");
  EXPECT_EQ(de.LocalMonthNames[2], "Mrz");
}

// Each operation of the translator over English, German and marker-less settings.
TEST(DateLocaleTranslator, Translations) {
  enum Op { ContainsAmPm, AmPmToEnglish, ContainsMonth, MonthsToEnglish, MonthsToNumbers };
  struct Case {
    const char* Locale;
    Op Operation;
    const char* Text;
    const char* Expected; // "1"/"0" for the tests
  } cases[] = {
      {"en", ContainsAmPm, "10:20 PM", "1"},
      {"en", ContainsAmPm, "10:20 pm", "0"}, // case-sensitive
      {"en", AmPmToEnglish, "10:20 PM", "10:20 PM"},
      {"en", MonthsToEnglish, "Jan 5 2020", "jan 5 2020"},
      {"en", MonthsToNumbers, "15-Jan-2020", "15-1-2020"},
      {"en", MonthsToNumbers, "01 DEC 2020", "01 12 2020"},
      {"en", MonthsToNumbers, "2020-01-31 ABC", "2020-01-31 abc"},
      {"en", MonthsToNumbers, "march 1", "3ch 1"},
      {"en", MonthsToNumbers, "Jan Jan", "1 jan"}, // first occurrence only
      {"en", ContainsMonth, "31 Mar 2020", "1"},
      {"en", ContainsMonth, "31 mar 2020", "0"},
      {"de", ContainsMonth, "31 Mrz 2020", "1"},
      {"de", MonthsToEnglish, "31 Mrz 2020", "31 mar 2020"},
      {"de", MonthsToEnglish, "1 Okt 2020 / 2 Dez", "1 oct 2020 / 2 dec"},
      {"de", MonthsToNumbers, "31 Mrz 2020", "31 3 2020"},
      {"de", ContainsAmPm, "10:20 nachm.", "1"},
      {"de", AmPmToEnglish, "10:20 vorm.", "10:20 AM"},
      {"de", AmPmToEnglish, "10:20 nachm.", "10:20 PM"},
      {"none", ContainsAmPm, "10:20 PM", "0"},
      {"none", ContainsAmPm, "", "0"},
  };
  // The cases show that month replacements lower-case the whole text, replace only the first
  // occurrence and also match inside words ("march" becomes "3ch"), while the containment checks
  // are case-sensitive.
  TDateLocaleTranslator en, de(German()), none(NoMarkers());
  for (const Case& c : cases) {
    // Any tag other than en or de selects the translator without markers.
    const TDateLocaleTranslator& t = std::string(c.Locale) == "en"   ? en
                                     : std::string(c.Locale) == "de" ? de
                                                                     : none;
    std::string got;
    switch (c.Operation) {
    case ContainsAmPm:
      got = t.ContainsAmPm(c.Text) ? "1" : "0";
      break;
    case AmPmToEnglish:
      got = t.AmPmToEnglish(c.Text);
      break;
    case ContainsMonth:
      got = t.ContainsMonthName(c.Text) ? "1" : "0";
      break;
    case MonthsToEnglish:
      got = t.MonthNamesToEnglish(c.Text);
      break;
    case MonthsToNumbers:
      got = t.MonthNamesToNumbers(c.Text);
      break;
    }
    // The operation prints as its enum number, which together with the locale and the text
    // identifies a failing case.
    EXPECT_EQ(got, c.Expected) << c.Locale << " " << c.Operation << " [" << c.Text << "]";
  }
}
