#include "platform/format/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Exception.h"

namespace {

TEST(DateTime, EncodeAndDecodeRoundTripOverTheCalendar) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {{1899, 12, 30, 0},  {1899, 12, 29, -1},      {1900, 1, 1, 2},
               {1900, 3, 1, 61},   {2023, 3, 15, 45000},    {2000, 2, 29, 36585},
               {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1970, 1, 1, 25569}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
  }
  double v = 0;
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(2023, 13, 1, v));
  EXPECT_THROW(EncodeDate(2023, 2, 30), EConvertError);
  // Every day of four centuries survives a round trip.
  for (double s = -40000; s < 120000; s += 1) {
    int y, m, d;
    DecodeDate(s, y, m, d);
    ASSERT_EQ(EncodeDate(y, m, d), s);
  }
}

TEST(DateTime, DecodeRoundsToTheMillisecondAndHandlesTheEdges) {
  int h, n, s, ms, y, mo, d;
  DecodeTime(0.75, h, n, s, ms);
  EXPECT_EQ(h * 10000 + n * 100 + s, 180000);
  // 23:59:59.9996 rounds to midnight of the next day.
  double v = 45000 + (86399999.6 / MSecsPerDay);
  DecodeDateTime(v, y, mo, d, h, n, s, ms);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20230316);
  EXPECT_EQ(h + n + s + ms, 0);
  // Before the zero day the fraction is still the time of day.
  DecodeDateTime(-1.25, y, mo, d, h, n, s, ms);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  DecodeDate(1e300, y, mo, d);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 99991231);
  DecodeDate(-693594, y, mo, d);
  EXPECT_EQ(y + mo + d, 0);
  DecodeDateTime(std::nan(""), y, mo, d, h, n, s, ms);
  EXPECT_EQ(y + mo + d + h + n + s + ms, 0);
  DecodeTime(-1e300, h, n, s, ms);
  DecodeTime(1e306, h, n, s, ms);
  EXPECT_EQ(h + n + s + ms, 0);
  EXPECT_EQ(DayOfWeek(45000), 4); // a Wednesday
  EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST(DateTime, FormatDateTimePatterns) {
  TFormatSettings fs;
  const double v = EncodeDate(2023, 3, 5) + EncodeTime(14, 7, 9, 45);
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss", "2023-03-05 14:07:09"},
      {"yyyy_mm_dd_hh_nn_ss", "2023_03_05_14_07_09"},
      {"d/m/yy", "5/3/23"},
      {"ddd dddd mmm mmmm", "Sun Sunday Mar March"},
      {"h:mm AM/PM", "2:07 PM"},
      {"hh:mm:ss.zzz a/p", "02:07:09.045 p"},
      {"hh:mm ampm", "02:07 PM"},
      {"\"at\" hh 'o''clock'", "at 14 oclock"},
      {"ddddd", "3/5/2023"},
      {"c", "3/5/2023 14:07:09"},
      {"t", "14:07"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, v, fs), c.text) << c.format;
  fs.DateSeparator = '.';
  fs.TimeSeparator = '-';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v, fs), "05.03.2023 14-07");
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2023, 3, 5), fs), "3.5.2023");
}

TEST(DateTime, TextToDateTimeFollowsTheSettings) {
  TFormatSettings us;
  TFormatSettings de;
  de.ShortDateFormat = "dd.MM.yyyy";
  de.DateSeparator = '.';
  TFormatSettings iso;
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.DateSeparator = '-';
  struct Case {
    const char* text;
    const TFormatSettings* fs;
    bool ok;
    double v;
  } cases[] = {
      {"3/15/2023", &us, true, 45000},
      {" 3/15/2023 18:00 ", &us, true, 45000.75},
      {"3/15/2023 6:00 PM", &us, true, 45000.75},
      {"12:00 AM", &us, true, 0},
      {"12:00:00.5", &us, true, 0.5 + 500.0 / MSecsPerDay},
      {"15.03.2023", &de, true, 45000},
      {"2023-03-15 06:00:00", &iso, true, 45000.25},
      {"15/3/2023", &us, false, 0},
      {"2/30/2023", &us, false, 0},
      {"3/15/2023 25:00", &us, false, 0},
      {"13:00 PM", &us, false, 0},
      {"3/15", &us, false, 0},
      {"3/15/2023x", &us, false, 0},
      {"", &us, false, 0},
      {"99999999999/1/1", &us, false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(TryStrToDateTime(c.text, v, *c.fs), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(v, c.v, 1e-9) << c.text;
    }
  }
  double v = 0;
  EXPECT_FALSE(TryStrToDate("18:00", v, us));
  EXPECT_TRUE(TryStrToTime("18:00", v, us));
  EXPECT_THROW(StrToDateTime("x", us), EConvertError);
}

} // namespace

namespace {

TEST(DateTime, ScanDateTimeReadsByPattern) {
  EXPECT_EQ(ScanDateTime("yyyy-mm-dd", "2021-03-04"), EncodeDate(2021, 3, 4));
  EXPECT_NEAR(ScanDateTime("hh:nn:ss.zzz", "05:06:07.250"), EncodeTime(5, 6, 7, 250), 1e-12);
  EXPECT_NEAR(ScanDateTime("hh:mm:ss", "23:59:59"), EncodeTime(23, 59, 59, 0), 1e-12);
  EXPECT_NEAR(ScanDateTime("yyyy-mm-dd hh:nn", "2021-03-04 05:06"),
              EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 0, 0), 1e-9);
  EXPECT_EQ(ScanDateTime("hh:nn:ss.zzz", ""), 0);                        // nothing to read
  EXPECT_EQ(ScanDateTime("yyyy-mm-dd", "2021-03-04T05"), 44259);         // text after the pattern
  EXPECT_NEAR(ScanDateTime("hh:nn:ss.zzz", "05:06"), 5.1 / 24, 1e-12);   // ends early
  EXPECT_THROW(ScanDateTime("yyyy-mm-dd", "2021/03/04"), EConvertError); // separator mismatch
  EXPECT_THROW(ScanDateTime("yyyy-mm-dd", "2021-13-04"), EConvertError); // no such month
  EXPECT_THROW(ScanDateTime("hh:nn", "25:00"), EConvertError);
  EXPECT_THROW(ScanDateTime("yyyy-mm-dd", "x"), EConvertError);
}

} // namespace

// A month or a day out of range fails the date in every field order, with or without a time after
// it and whatever the year's digits; digit runs too long for a field fail it too. The days of the
// dates that are read are Python's (date - date(1899, 12, 30)).days.
TEST(DateTime, ImpossibleMonthsAndDaysFailInEveryFieldOrder) {
  TFormatSettings mdy;
  TFormatSettings dmy;
  dmy.ShortDateFormat = "dd.MM.yyyy";
  TFormatSettings ymd;
  ymd.ShortDateFormat = "yyyy-mm-dd";
  struct Case {
    const TFormatSettings* fs;
    const char* text;
    bool ok;
    double days;
  } cases[] = {
      {&mdy, "2012-01-14", false, 0},
      {&mdy, "2012-01-14 02:11:59", false, 0},
      {&mdy, "12-01-14", true, 41974},
      {&mdy, "0012-01-14", true, 41974},
      {&mdy, "13/1/2020", false, 0},
      {&mdy, "13/1/2020 10:00", false, 0},
      {&mdy, "0/1/2020", false, 0},
      {&mdy, "1/0/2020", false, 0},
      {&mdy, "1/32/2020", false, 0},
      {&mdy, "2/29/24", true, 45351},
      {&mdy, "2/29/23", false, 0},
      {&mdy, "12/31/99", true, 36525},
      {&mdy, "0000000001/1/2012", false, 0},
      {&mdy, "1/1/123456789", false, 0},
      {&mdy, "1/1/1234567890", false, 0},
      {&mdy, "031/1/2020", false, 0},
      {&mdy, "100/1/2020", false, 0},
      {&mdy, "001/2/2020", true, 43832},
      {&mdy, "001/2/2020 10:00", true, 43832 + 10 / 24.0},
      {&mdy, "  2012-01-14  ", false, 0},
      {&mdy, "123", false, 0},
      {&mdy, "12:30", true, 12.5 / 24},
      {&mdy, "123:30", false, 0},
      {&dmy, "001/2/2020", true, 43862},
      {&dmy, "14/13/2020", false, 0},
      {&dmy, "31/12/20", true, 44196},
      {&dmy, "32/12/2020", false, 0},
      {&dmy, "2012-01-14", false, 0},
      {&ymd, "2012/13/01", false, 0},
      {&ymd, "2012/12/32", false, 0},
      {&ymd, "12/2/29", true, 40968},
      {&ymd, "2012-01-14 02:11:59", true, 40922 + (2 * 3600 + 11 * 60 + 59) / 86400.0},
  };
  int ruledOut = 0;
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(TryStrToDateTime(c.text, v, *c.fs), c.ok) << c.text << " " << c.fs->ShortDateFormat;
    if (c.ok) {
      EXPECT_NEAR(v, c.days, 1e-9) << c.text << " " << c.fs->ShortDateFormat;
    }
    // The quick rejection never rules out a text that reads as a date or a time.
    if (RuledOutAsDateTime(c.text, *c.fs)) {
      EXPECT_FALSE(c.ok) << c.text << " " << c.fs->ShortDateFormat;
      ++ruledOut;
    }
  }
  EXPECT_GE(ruledOut, 6);
  EXPECT_TRUE(RuledOutAsDateTime(" 2012-01-14 02:11:59", mdy));
  EXPECT_TRUE(RuledOutAsDateTime("2012-01-14", dmy));
  EXPECT_FALSE(RuledOutAsDateTime("2012-01-14", ymd));
  EXPECT_FALSE(RuledOutAsDateTime("031/1/2020", mdy)); // read to its end: 31 is no month
  EXPECT_FALSE(RuledOutAsDateTime("12:30", mdy));
}

// The field order comes from each call's own settings, in either case of the format's letters,
// however calls with different settings alternate.
TEST(DateTime, EachCallReadsTheFieldOrderOfItsOwnSettings) {
  TFormatSettings mdy;
  TFormatSettings dmy;
  dmy.ShortDateFormat = "DD/MM/YYYY";
  TFormatSettings ymd;
  ymd.ShortDateFormat = "yyyy/m/d";
  TFormatSettings partial; // names no year: month, day, year
  partial.ShortDateFormat = "d.m";
  struct Case {
    const TFormatSettings* fs;
    const char* text;
    int y, m, d;
  } cases[] = {
      {&mdy, "3/4/2023", 2023, 3, 4},     {&dmy, "3/4/2023", 2023, 4, 3}, {&mdy, "3/4/2023", 2023, 3, 4},
      {&ymd, "2023/3/4", 2023, 3, 4},     {&dmy, "4/3/2023", 2023, 3, 4}, {&partial, "3/4/2023", 2023, 3, 4},
      {&dmy, "31/12/2022", 2022, 12, 31},
  };
  for (const auto& c : cases) {
    double v = 0;
    ASSERT_TRUE(TryStrToDate(c.text, v, *c.fs)) << c.text << " " << c.fs->ShortDateFormat;
    EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.text << " " << c.fs->ShortDateFormat;
  }
}
