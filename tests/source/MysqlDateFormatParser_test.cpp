#include "source/MysqlDateFormatParser.h"

#include "platform/rtl/Exception.h"
#include "tests/source/FakeZoneAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

TEST(MysqlDateFormatParser, TranslateFormat) {
  TMysqlDateFormatParser p;
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-mm-dd hh24:mi:ss.ffffff", "%Y-%m-%d %H:%i:%s.%f"},
      {"hh24:mi:ss:fff", "%H:%i:%s:%f"},
      {"yyyymmddhh24miss", "%Y%m%d%H%i%s"},
      {"mon dd yyyy hh:miAM", "%M %d %Y %h:%i%p"},
      {"DD/MM/YYYY", "DD/MM/YYYY"},
      {"%d/%m/%Y", "%d/%m/%Y"},
      {"dy, dd mon yyyy", "%w, %d %M %Y"},
      {"yyyy-mm-dd hh24:mi:ss.fffffffff", "%Y-%m-%d %H:%i:%s.%f"},
      {"yyyy-mm-dd hh24:mi:ss.f", "%Y-%m-%d %H:%i:%s.%f"},
      // A 12-hour marker takes a 12-hour hour: str_to_date refuses %p beside %H.
      {"hh24:mi:ss AM", "%h:%i:%s %p"},
      {"%H:%i:%s %p", "%h:%i:%s %p"},
      {"Excel DateTime", "Excel DateTime"},
      {"Auto Detect", "Auto Detect"},
      {"detect per record", "detect per record"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(p.TranslateFormat(in), out) << in;
  EXPECT_EQ(p.DefaultDBFormat(), "%Y-%m-%d %H:%i:%s");
}

TEST(MysqlDateFormatParser, GetDBFormat) {
  TMysqlDateFormatParser p;
  const std::pair<const char*, const char*> cases[] = {
      {"dd/mm/yyyy hh24:mi", "%d/%m/%Y %H:%i"},
      {"%Y-%m-%d %H:%i:%s", "%Y-%m-%d %H:%i:%s"},
      {"%Y/%m/%d %p %h:%i:%s", "%Y/%m/%d %h:%i:%s %p"},
      {"yyyy/mm/dd AM hh:mi:ss", "%Y/%m/%d %h:%i:%s %p"},
      {"%w, %d %M %Y %H:%i:%s TZR", "%d %M %Y %H:%i:%s"},
      {"%w %M %d %H:%i:%s TZR %Y", "%M %d %H:%i:%s %Y"},
      {"%w %M %d %Y %H:%i:%s GMTTZR", "%M %d %Y %H:%i:%s GMT"},
      {"ISODate", "%Y-%m-%dT%H:%i:%s.%f"},
      {"isodate", "%Y-%m-%dT%H:%i:%s.%f"},
      {"Excel DateTime", "%Y-%m-%d %H:%i:%s"},
      {"Excel Date", "%Y-%m-%d"},
      {"Excel Time", "%H:%i:%s"},
      {"Auto Detect", "Auto Detect"},
      {"detect per record", "detect per record"},
      {"Cannot Detect", "Cannot Detect"},
      {"yyyy-mm-dd hh24:mi:ss UTC", "%Y-%m-%d %H:%i:%s UTC"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(p.GetDBFormat(in), out) << in;
}

TEST(MysqlDateFormatParser, FormatListCollapsesFractionVariants) {
  TMysqlDateFormatParser p;
  const auto& l = p.FormatList();
  EXPECT_EQ(l.size(), 82u); // "Auto Detect" and 81 formats
  EXPECT_EQ(l[0], "Auto Detect");
  auto count = [&](const char* f) { return std::count(l.begin(), l.end(), std::string(f)); };
  for (const char* f : {"%m/%d/%Y", "%m/%d/%y", "%d-%m-%Y", "%d-%m-%y", "%d-%M-%y", "%Y-%m-%d %H:%i:%s.%f",
                        "%Y-%m-%dT%H:%i:%s.%f", "%Y-%m-%dT%H:%i:%s.%fZ", "ISODate", "Excel Time",
                        "Excel Date", "Excel DateTime"})
    EXPECT_EQ(count(f), 1) << f;
  // The entry keeps the first position and the last generic format of its translations.
  EXPECT_EQ(p.GenericFormatOf("%Y-%m-%d %H:%i:%s.%f"), "yyyy-mm-dd hh24:mi:ss.fffffffff");
}

TEST(MysqlDateFormatParser, DetectDBFormat) {
  TMysqlDateFormatParser p;
  EXPECT_EQ(p.DetectDBFormat("31.12.2020"), "%d.%m.%Y");
  EXPECT_EQ(p.DetectDBFormat("hello"), "%Y-%m-%d %H:%i:%s");
  TSampleRows rows{{"2020-01-31"}, {""}};
  EXPECT_EQ(p.DetectColumnDBFormat(rows, 0), "%Y-%m-%d");
}

TEST(MysqlDateFormatParser, PrepareValue) {
  TMysqlDateFormatParser p;
  struct Case {
    const char* Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"2020-01-01 10:11:12.2468013", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-01 10:11:12.246801"},
      {"2020-01-01 10:11:12.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-01 10:11:12.123456"},
      {"2020-01-01 10:11:12.123456789", "%Y-%m-%d %H:%i:%s.%f", "2020-01-01 10:11:12.123456"},
      // The zone is taken away once only: the fraction keeps its digits.
      {"2020-01-01 10:11:12.2468013 +00:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2020-01-01 10:11:12.246801"},
      {"2020-01-01 10:11:12.2468013 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2020-01-01 09:11:12.246801"},
      {"Tue, 31 Jan 2020 10:20:30 +0000", "%w, %d %M %Y %H:%i:%s TZR", "31 jan 2020 10:20:30"},
      {"Tue, 31 Jan 2020 10:20:30 +0100", "%w, %d %M %Y %H:%i:%s TZR", "31 jan 2020 09:20:30"},
      {"Tue, 31 Jan 2020 00:20:30 +0100", "%w, %d %M %Y %H:%i:%s TZR", "30 jan 2020 23:20:30"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30 UTC"},
      {"2020-01-31 10:20:30 utc", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30 UTC"},
      {"2020/01/31 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss", "2020/01/31 10:20:30 PM"},
      {"Tue Mar 10 10:11:12 +0000 2020", "dy mon dd hh24:mi:ss TZR yyyy", "mar 10 10:11:12 2020"},
      {"Tue Mar 10 00:11:12 +0100 2020", "dy mon dd hh24:mi:ss TZR yyyy", "mar 09 23:11:12 2020"},
      {"Fri Jan 31 2020 23:20:30 GMT-0300", "dy mon dd yyyy hh24:mi:ss GMTTZR", "feb 01 2020 02:20:30"},
      {"2020-01-31t10:20:30z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31T10:20:30Z"},
      {"ISODate(\"2020-01-31T10:20:30.123Z\")", "ISODate", "2020-01-31T10:20:30.123"},
      {"isodate(\"2020-01-31t23:20:30.5+02:00\")", "ISODate", "2020-01-31T21:20:30.5"},
      {"31/Jan/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR", "31/jan/2020:09:20:30"},
      {"2020-12-31T23:30:00-01:00", "yyyy-mm-ddThh24:mi:ssTZR", "2021-01-01T00:30:00"},
      {"45000", "Excel Date", "2023-03-15"},
      {"", "yyyy-mm-dd", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p.PrepareValue(c.Value, c.Format), c.Expected) << c.Value << " | " << c.Format;
}

// A column that mixes "Z" and offsets of one layout is read by the zone layout whichever comes
// first; each value is moved by its own zone to the target zone, a plain one is taken as written
// (its seconds are no zone hour). Beside plain values, the plain ones name the format: the
// zoned ones are read by their own layout (ZonedToTarget). NULL markers never choose a format.
TEST(MysqlDateFormatParser, MixedZonesAndNullMarkersInOneColumn) {
  TMysqlDateFormatParser p;
  p.TargetZoneMinutes = 330;
  for (const TSampleRows& rows : {TSampleRows{{"2023-06-15T10:20:30Z"}, {"2023-06-15T10:20:30+02:00"}},
                                  TSampleRows{{"2023-06-15T10:20:30+02:00"}, {"2023-06-15T10:20:30Z"}}}) {
    const std::string format = p.DetectColumnDBFormat(rows, 0);
    EXPECT_EQ(format, "%Y-%m-%dT%H:%i:%sTZR") << rows[0][0];
    EXPECT_TRUE(p.Warnings().empty()) << p.Warnings().front();
    p.ClearWarnings();
    EXPECT_EQ(p.PrepareValue("2023-06-15T10:20:30Z", format), "2023-06-15T15:50:30");
    EXPECT_EQ(p.PrepareValue("2023-06-15T10:20:30+02:00", format), "2023-06-15T13:50:30");
    EXPECT_EQ(p.PrepareValue("2023-06-15T23:30:00-01:00", format), "2023-06-16T06:00:00");
    EXPECT_EQ(p.PrepareValue("2023-06-15T10:20:30", format), "2023-06-15T10:20:30");
  }
  const std::string format =
      p.DetectColumnDBFormat(TSampleRows{{"2023-06-15T10:20:30"}, {"2023-06-15T10:20:30Z"}}, 0);
  EXPECT_EQ(format, "%Y-%m-%dT%H:%i:%s");
  EXPECT_TRUE(p.Warnings().empty()) << p.Warnings().front();
  EXPECT_EQ(p.PrepareValue("2023-06-15T10:20:30", format), "2023-06-15T10:20:30");
  std::string moved;
  EXPECT_TRUE(p.ZonedToTarget("2023-06-15T10:20:30Z", moved));
  EXPECT_EQ(moved, "2023-06-15 15:50:30");
  EXPECT_TRUE(p.ZonedToTarget("2023-06-15T23:30:00-01:00", moved));
  EXPECT_EQ(moved, "2023-06-16 06:00:00");
  EXPECT_FALSE(p.ZonedToTarget("2023-06-15T10:20:30", moved));
  EXPECT_EQ(p.DetectColumnDBFormat(TSampleRows{{"2023-06-15"}, {"2023-07-01"}, {"00-00-0000"}}, 0),
            "%Y-%m-%d");
  EXPECT_EQ(p.DetectColumnDBFormat(TSampleRows{{"15.06.2023"}, {"NULL"}, {" - "}, {"1900-01-01"}}, 0),
            "%d.%m.%Y");
}

// Under a session zone with rules (Berlin's, as a server answers them) every way a zoned value
// is read moves it by the offset of its own instant: its own layout (ZonedToTarget), a column
// format ending in Z or naming the zone, and the reading into a date-time value. For a column
// that holds instants, the pass of the repeated hour that the zone names by no time of its own
// fails with a word, as does a year whose offsets the server does not know.
TEST(MysqlDateFormatParser, ZonedValuesUnderAZoneWithRulesTakeTheOffsetOfTheirInstant) {
  TMysqlDateFormatParser p;
  p.SetTargetZone(std::make_shared<TSessionTimeZone>(
      "Europe/Berlin", std::make_unique<fake_zone::TFakeAnswers>(fake_zone::TRules{fake_zone::Berlin})));
  struct TCase {
    const char* Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"2023-06-15T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ", "2023-06-15T12:20:30"},
      {"2023-12-15T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ", "2023-12-15T11:20:30"},
      {"2023-06-15T10:20:30+02:00", "yyyy-mm-ddThh24:mi:ssTZR", "2023-06-15T10:20:30"},
      {"2023-12-15T10:20:30+02:00", "yyyy-mm-ddThh24:mi:ssTZR", "2023-12-15T09:20:30"},
      {"2023-10-29T01:30:00Z", "yyyy-mm-ddThh24:mi:ssZ", "2023-10-29T02:30:00"},
      {"2023-06-15T10:20:30", "yyyy-mm-ddThh24:mi:ss", "2023-06-15T10:20:30"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(p.PrepareValue(c.Value, c.Format), c.Expected) << c.Value;
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss",
                           p.StrToDateTimeByFormat("2023-12-15T10:20:30+02:00", "yyyy-mm-ddThh24:mi:ssTZR"),
                           DefaultFormatSettings()),
            "2023-12-15 09:20:30");
  std::string out;
  EXPECT_TRUE(p.ZonedToTarget("2023-06-15T10:20:30.25-05:00", out));
  EXPECT_EQ(out, "2023-06-15 17:20:30.25");
  EXPECT_TRUE(p.ZonedToTarget("2023-10-29T01:30:00Z", out));
  EXPECT_EQ(out, "2023-10-29 02:30:00");
  EXPECT_TRUE(p.ZonedToTarget("2023-10-29T00:30:00Z", out, true));
  EXPECT_EQ(out, "2023-10-29 02:30:00");
  try {
    p.ZonedToTarget("2023-10-29T01:30:00Z", out, true);
    FAIL() << "stored as the other instant";
  } catch (const EConvertError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "'2023-10-29T01:30:00Z' is 2023-10-29 02:30:00 in the time zone of the load (Europe/Berlin), which "
        "shows that time twice as its clock is turned back: the server would store it as the other of the "
        "two instants, so the value is not stored");
  }
  p.TargetIsInstant = true;
  EXPECT_THROW(p.PrepareValue("2023-10-29T01:30:00Z", "yyyy-mm-ddThh24:mi:ssZ"), EConvertError);
  try {
    p.ZonedToTarget("1965-06-15T10:20:30Z", out);
    FAIL() << "stored at a guessed hour";
  } catch (const EConvertError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "'1965-06-15T10:20:30Z' lies outside the years in which the server converts times into the time "
        "zone of the load (Europe/Berlin): its time there is not known, so it is not stored");
  }
}

TEST(MysqlDateFormatParser, FormatLiteralIsEscaped) {
  EXPECT_EQ(TMysqlDateFormatParser::QuoteFormatLiteral("%d'%m\\%Y"), "'%d\\'%m\\\\%Y'");
  EXPECT_EQ(TMysqlDateFormatParser::QuoteFormatLiteral(std::string("a\0\n\r\x1a\"", 6)),
            "'a\\0\\n\\r\\Z\\\"'");
  TMysqlDateFormatParser p;
  EXPECT_EQ(p.DateExpression(":p_d_0", "dd/mm/yyyy"), "str_to_date(:p_d_0,'%d/%m/%Y')");
  EXPECT_EQ(p.DateExpression(":p_d_0", "x'); drop table t; --"),
            "str_to_date(:p_d_0,'x\\'); drop table t; --')");
}

// Values of digits and separators alone: the common ones pass as they are, and those that a
// format still rewrites (zone offsets, serial numbers, long fractions, special layouts) are
// rewritten whichever format the parser saw before.
TEST(MysqlDateFormatParser, LetterFreeValuesUnderEveryKindOfFormat) {
  struct Case {
    const char* Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"2020-01-31", "%Y-%m-%d", "2020-01-31"},
      {"2020-01-31 10:20:30", "%Y-%m-%d %H:%i:%s", "2020-01-31 10:20:30"},
      {"31.01.2020", "dd.mm.yyyy", "31.01.2020"},
      {"2020-01-01 10:11:12.123456", "%Y-%m-%d %H:%i:%s.%f", "2020-01-01 10:11:12.123456"},
      {"2020-01-01 10:11:12.1234567", "%Y-%m-%d %H:%i:%s.%f", "2020-01-01 10:11:12.123456"},
      {"2020-12-31 23:30:00-01:00", "%Y-%m-%d %H:%i:%sTZR", "2021-01-01 00:30:00"},
      {"2020-12-31 23:30:00-01:00", "yyyy-mm-dd hh24:mi:ssTZR", "2021-01-01 00:30:00"},
      {"2020:12:31 23:30:00+01:00", "yyyy:mm:dd hh24:mi:ssTZR", "2020:12:31 22:30:00"},
      {"2020-01-01 10:11:12.2468013", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-01 10:11:12.246801"},
      {"45000", "Excel Date", "2023-03-15"},
      {"45000.5", "Excel DateTime", "2023-03-15 12:00:00"},
      {"0.5", "Excel Time", "12:00:00"},
      {"2020-01-31", "detect per record", "2020-01-31"},
  };
  TMysqlDateFormatParser p;
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases)
      EXPECT_EQ(p.PrepareValue(c.Value, c.Format), c.Expected)
          << c.Value << " | " << c.Format << " round " << round;
}
