// Parsing and classification of number format strings.
#include <gtest/gtest.h>

#include "spreadsheet/NumFormatParser.h"

namespace {

TEST(NumFormatParser, ClassifiesTheBuiltInKinds) {
  // The kind depends on the settings. "dd.mm.yyyy" is the short date only under de, whose short
  // date puts the day first and whose date separator is '.'. Under us, "dd-mm-yy" stays custom.
  TFormatSettings de;
  de.ShortDateFormat = "dd/MM/yyyy";
  de.DateSeparator = '.';
  const TFormatSettings us;
  struct Case {
    const char* format;
    const TFormatSettings* fs;
    TsNumberFormat kind;
  } cases[] = {
      {"", &us, nfGeneral},
      {"General", &us, nfGeneral},
      {"general", &us, nfGeneral},
      {"0.00", &us, nfFixed},
      {"#,##0.00", &us, nfFixedTh},
      {"0%", &us, nfPercentage},
      {"0.00E+00", &us, nfExp},
      {"# ?/?", &us, nfFraction},
      {"#,##0.00;-#,##0.00", &us, nfCustom},
      {"[$$-409]#,##0.00", &us, nfCurrency},
      {"@", &us, nfText},
      {"[h]:mm:ss", &us, nfTimeInterval},
      {"m/d/yyyy", &us, nfShortDate},
      {"M/D/YYYY h:mm", &us, nfCustom},
      {"m/d/yyyy hh:mm", &us, nfShortDateTime},
      {"hh:mm", &us, nfShortTime},
      {"hh:mm:ss", &us, nfLongTime},
      {"hh:mm AM/PM", &us, nfShortTimeAM},
      {"dd.mm.yyyy", &de, nfShortDate},
      {"dd/mmm", &de, nfDayMonth},
      {"mmm/yyyy", &de, nfMonthYear},
      {"dd-mm-yy", &us, nfCustom},
  };
  // Every case parses with status nfpOk. "M/D/YYYY h:mm" stays custom while "m/d/yyyy hh:mm" is
  // the short date-time, so the letters' case and the hour's width both decide the kind.
  for (const auto& c : cases) {
    TsNumFormatParser p(c.format, *c.fs);
    EXPECT_EQ(p.Status(), nfpOk) << c.format;
    EXPECT_EQ(p.GetNumFormat(), c.kind) << c.format;
  }
  TsNumFormatParser fixed("0.00", us);
  // Decimals counts the zeros after the point in the first section.
  EXPECT_EQ(fixed.GetParsedSection(0).Decimals, 2);
}

TEST(NumFormatParser, ElementsOfTypicalFormats) {
  const TFormatSettings fs;
  {
    // The currency bracket yields two elements: the symbol before the '-', and the country code
    // kept with its leading '$'. The number part follows, and its IntValue of 1 counts the one '0'
    // of "#,##0".
    TsNumFormatParser p("[$$-409]#,##0.00", fs);
    const auto& e = p.Sections()[0].Elements;
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].Token, ntkCurrencySymbol);
    EXPECT_EQ(e[0].TextValue, "$");
    EXPECT_EQ(e[1].Token, ntkCountry);
    EXPECT_EQ(e[1].TextValue, "$409");
    EXPECT_EQ(e[2].Token, ntkIntThousands);
    EXPECT_EQ(e[2].IntValue, 1);
  }
  {
    TsNumFormatParser p("#,###", fs);
    ASSERT_EQ(p.Sections()[0].Elements.size(), 1u);
    EXPECT_EQ(p.Sections()[0].Elements[0].Token, ntkIntThousands);
    EXPECT_EQ(p.Sections()[0].Elements[0].IntValue, 0);
  }
  {
    // The hour element carries "AM" in TextValue when the format has an AM/PM marker. Element 1 is
    // the ':' separator, so the minute is element 2.
    TsNumFormatParser p("hh:mm AM/PM", fs);
    const auto& e = p.Sections()[0].Elements;
    EXPECT_EQ(e[0].Token, ntkHour);
    EXPECT_EQ(e[0].TextValue, "AM");
    EXPECT_EQ(e[2].Token, ntkMinute);
    EXPECT_EQ(e.back().Token, ntkAmPm);
    EXPECT_EQ(e.back().TextValue, "AM/PM");
  }
  {
    TsNumFormatParser p("[h]:mm:ss", fs);
    EXPECT_EQ(p.Sections()[0].Elements[0].Token, ntkHour);
    // IntValue -1 marks the bracketed elapsed hour.
    EXPECT_EQ(p.Sections()[0].Elements[0].IntValue, -1);
  }
  // m is a month next to a year or day, a minute next to an hour or second.
  for (const char* f : {"mm:ss", "h:mm", "m/d/yyyy", "yyyy-mm"}) {
    TsNumFormatParser p(f, fs);
    // Expected reading of the m's: a minute for "mm:ss" and "h:mm", a month for the others. The
    // ambiguous token never survives parsing.
    bool minute = f[0] == 'm' ? f[1] == 'm' && f[2] == ':' : f[0] == 'h';
    bool found = false;
    for (const auto& e : p.Sections()[0].Elements) {
      EXPECT_NE(e.Token, ntkMonthOrMinute) << f;
      if (e.Token == (minute ? ntkMinute : ntkMonth)) found = true;
    }
    EXPECT_TRUE(found) << f;
  }
  {
    TsNumFormatParser p("0.0%;[Magenta]-0.0%", fs);
    ASSERT_EQ(p.ParsedSectionCount(), 2);
    // "Magenta" becomes 0xFF00FF and also sets the nkHasColor flag in the section's kind.
    EXPECT_EQ(p.Sections()[1].Color, 0xFF00FFu);
    EXPECT_TRUE(HasKind(p.Sections()[1].Kind, nkHasColor));
  }
  {
    TsNumFormatParser p("# ?\?/16;x", fs);
    ASSERT_EQ(p.ParsedSectionCount(), 2);
    // A fixed denominator is stored negated in FracDenominator (-16), while its element keeps the
    // plain 16.
    EXPECT_EQ(p.Sections()[0].FracDenominator, -16);
    EXPECT_EQ(p.Sections()[0].Elements.back().Token, ntkFracDenomFixed);
    EXPECT_EQ(p.Sections()[0].Elements.back().IntValue, 16);
  }
  {
    // Both currency sections end up red; the parser's whole-format kind stays custom.
    TsNumFormatParser p("#,##0.00 [$€-407];[Red]-#,##0.00 [$€-407]", fs);
    EXPECT_EQ(p.Sections()[0].NumFormat, nfCurrencyRed);
    EXPECT_EQ(p.Sections()[1].NumFormat, nfCurrencyRed);
    // Each section has its own kind. The whole format's kind is nfCustom even though both sections
    // are red currency.
    EXPECT_EQ(p.GetNumFormat(), nfCustom);
  }
  {
    // A ":" after a number part is a time separator, not literal text.
    TsNumFormatParser p("0:00", fs);
    // Three elements: the number part, the separator and the "00" number part.
    const auto& e = p.Sections()[0].Elements;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].Token, ntkDateTimeSep);
    EXPECT_EQ(e[1].TextValue, ":");
  }
  {
    TsNumFormatParser p("#,##0,,", fs);
    // Each comma after the last digit divides by 1000, so two commas give a factor of 1e-6.
    EXPECT_DOUBLE_EQ(p.Sections()[0].Factor, 1e-6);
  }
}

// Each bad text sets one particular status. "[Color 12]" with a space is accepted. The length
// limit is inclusive: exactly MaxNumFormatLength characters parse, and one more gives nfpTooLong.
TEST(NumFormatParser, BadFormatsSetTheStatus) {
  const TFormatSettings fs;
  struct Case {
    std::string format;
    int32_t status;
  } cases[] = {
      {"[Yellow]0", nfpBadBracket},
      {"[Colorx]0", nfpBadColorIndex},
      {"[Color 12]0", nfpOk},
      {"[$€0.00", nfpBadBracket},
      {"[foo]0", nfpBadBracket},
      {"[<>x]0", nfpBadBracket},
      {"d 0%", nfpDateTimeMixed},
      {"\"abc", nfpQuoteExpected},
      {"Gen", nfpGeneralExpected},
      {"0.00E+00E+00", nfpMultipleExponent},
      {"# ?/? ?/?", nfpMultipleFraction},
      {"[$€]0[$$]", nfpMultipleCurrency},
      {std::string(MaxNumFormatLength + 1, '0'), nfpTooLong},
      {std::string(MaxNumFormatLength, '0'), nfpOk},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TsNumFormatParser(c.format, fs).Status(), c.status) << c.format;
}

// The rebuilt text lowercases color names, drops country codes and quotes literal date separators.
// It also turns "ampm" into "AM/PM", drops "_)" spacers and quotes backslashed characters, while
// round-tripping formats that are already in this form.
TEST(NumFormatParser, RebuildsTheFormatText) {
  const TFormatSettings fs;
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"#,##0.00;[Red](#,##0.00)", "#,##0.00;[red](#,##0.00)"},
      {"[$€-407] #,##0.00", "[$€] #,##0.00"},
      {"yyyy-mm-dd hh:mm:ss.000", "yyyy\"-\"mm\"-\"dd hh:mm:ss.000"},
      {"[h]:mm:ss", "[h]:mm:ss"},
      {"h:mm ampm", "h:mm AM/PM"},
      {"0.00E+00", "0.00E+00"},
      {"# ?/?", "# ?/?"},
      {"\"pos\";\"neg\";\"zero\"", "\"pos\";\"neg\";\"zero\""},
      {"[Color10]0", "[Color10]0"},
      {"0_);\\(0\\)", "0;\"(\"0\")\""},
      {"General", "General"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TsNumFormatParser(c.in, fs).GetFormatString(), c.out) << c.in;
  // This overload of IsDateTimeFormat takes the format text itself.
  EXPECT_TRUE(IsDateTimeFormat("dd/mm/yyyy"));
  EXPECT_TRUE(IsDateTimeFormat("[h]:mm"));
  EXPECT_FALSE(IsDateTimeFormat("0.00"));
}

// A reader's dialect: its own rebuilt text takes part in the classification once the subclass
// analyses again.
class DialectParser : public TsNumFormatParser {
public:
  // Analyze runs again in the derived constructor body. During the base constructor, a virtual
  // call resolves to the base version, so only this second pass sees the override.
  DialectParser(const std::string& f, const TFormatSettings& fs) : TsNumFormatParser(f, fs) { Analyze(); }
  std::string GetFormatString() const override { return "0.00"; }
};

TEST(NumFormatParser, SubclassTextTakesPartInTheClassification) {
  const TFormatSettings fs;
  // The base parser finds "0.00 \"kg\"" custom. The subclass reports "0.00" as its text, and its
  // second analysis makes the kind nfFixed.
  EXPECT_EQ(TsNumFormatParser("0.00 \"kg\"", fs).GetNumFormat(), nfCustom);
  EXPECT_EQ(DialectParser("0.00 \"kg\"", fs).GetNumFormat(), nfFixed);
}

} // namespace
