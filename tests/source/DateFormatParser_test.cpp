/*
 * Tests the generic parser's format catalogue, its detection of one format for a column of samples
 * (with warnings when samples disagree or several formats fit), PrepareValue's conversion of
 * spreadsheet serial numbers, and StrToDateTimeByFormat's parsing of a text by a format. Samples
 * sit in column 1 of two-field rows, so each detection passes index 1; an index equal to the field
 * count reads no sample at all.
 */
#include "source/DateFormatParser.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Puts each value in column 1 of a two-field row; column 0 holds filler that the tests never ask
// about.
TSampleRows Column(std::initializer_list<const char*> values) {
  TSampleRows rows;
  for (const char* v : values)
    rows.push_back({"x", v});
  return rows;
}

// Renders with milliseconds so that the expected texts also check the date part and the fraction a
// parse keeps.
std::string Text(TDateTime t) {
  return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", t, DefaultFormatSettings());
}

} // namespace

TEST(DateFormatParser, FormatListIsAutoDetectAndTheCatalogue) {
  TDateFormatParser p;
  const auto& list = p.FormatList();
  ASSERT_EQ(list.size(), 89u);
  EXPECT_EQ(list[0], "Auto Detect");
  std::set<std::string> seen;
  // Entry i+1 of the list is detector format i, and the set catches any format listed twice.
  for (int i = 0; i < p.Detector().Count(); ++i) {
    EXPECT_EQ(list[i + 1], p.Detector().Format(i));
    EXPECT_TRUE(seen.insert(list[i + 1]).second);
  }
  EXPECT_EQ(p.DefaultDBFormat(), "yyyy-mm-dd hh24:mi:ss");
}

TEST(DateFormatParser, ColumnDBFormat) {
  TDateFormatParser p;
  // The last usable value decides when no format fits all; the misfit is reported.
  EXPECT_EQ(p.DetectColumnDBFormat(Column({"2020-01-31", "N/A", "", "01/02/2020"}), 1, "Born"), "mm/dd/yyyy");
  // The first sample misfits the format the last usable value chose, so the last warning names
  // that sample, the format and the column name passed in.
  ASSERT_FALSE(p.Warnings().empty());
  EXPECT_NE(p.Warnings().back().find("\"2020-01-31\" does not fit \"mm/dd/yyyy\""), std::string::npos)
      << p.Warnings().back();
  EXPECT_NE(p.Warnings().back().find("Born"), std::string::npos);
  p.ClearWarnings();
  // With only placeholders, or with one value that no format reads ("hello"), the default DB
  // format comes back.
  EXPECT_EQ(p.DetectColumnDBFormat(Column({"N/A", "", "n/a"}), 1), p.DefaultDBFormat());
  EXPECT_EQ(p.DetectColumnDBFormat(Column({"2020-01-31", "hello"}), 1), p.DefaultDBFormat());
  EXPECT_EQ(p.DetectColumnDBFormat(Column({"2020-01-31"}), 2), p.DefaultDBFormat()) << "index = value count";
  // An empty sample list likewise gives the default.
  EXPECT_EQ(p.DetectColumnDBFormat({}, 0), p.DefaultDBFormat());
}

// 01/02/2020 alone is month-first; beside 25/02/2020 only day-first fits every sample.
TEST(DateFormatParser, ColumnFormatFitsEverySample) {
  TDateFormatParser p;
  EXPECT_EQ(p.DetectColumnFormat(Column({"25/02/2020", "01/02/2020"}), 1, "Due"), "dd/mm/yyyy");
  EXPECT_TRUE(p.Warnings().empty());
  EXPECT_EQ(p.DetectColumnFormat(Column({"01/02/2020", "02/25/2020"}), 1, "Due"), "mm/dd/yyyy");
  EXPECT_TRUE(p.Warnings().empty());
  // Both fit every sample: the last sample's own reading stands, with a warning naming both.
  EXPECT_EQ(p.DetectColumnDBFormat(Column({"01/02/2020", "03/04/2020"}), 1, "Due"), "mm/dd/yyyy");
  // Exactly one warning, naming the column in quotes and both candidate formats, month-first
  // listed first.
  ASSERT_EQ(p.Warnings().size(), 1u);
  EXPECT_NE(p.Warnings()[0].find("\"Due\""), std::string::npos);
  EXPECT_NE(p.Warnings()[0].find("\"mm/dd/yyyy\", \"dd/mm/yyyy\""), std::string::npos) << p.Warnings()[0];
  p.ClearWarnings();
  // Fractions below one read as time-only serials; both samples give the same format, so no
  // warning is raised.
  EXPECT_EQ(p.DetectColumnFormat(Column({"0.5", "0.25"}), 1), "Excel Time");
  EXPECT_TRUE(p.Warnings().empty()) << "serial readings convert alike";
}

TEST(DateFormatParser, ColumnFormat) {
  TDateFormatParser p;
  // Two markers: all upper case when no sample has content or the index is past the row, mixed
  // case when a non-empty sample fits nothing.
  EXPECT_EQ(p.DetectColumnFormat(Column({"", ""}), 1), "CANNOT DETECT");
  EXPECT_EQ(p.DetectColumnFormat(Column({"2020-01-31", "N/A"}), 1), "Cannot Detect");
  // Empty samples are skipped, not counted as misfits.
  EXPECT_EQ(p.DetectColumnFormat(Column({"2020-01-31", ""}), 1), "yyyy-mm-dd");
  EXPECT_EQ(p.DetectColumnFormat(Column({"2020-01-31"}), 2), "CANNOT DETECT");
}

TEST(DateFormatParser, PrepareValueOfTheBaseKind) {
  TDateFormatParser p;
  struct Case {
    const char* Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"", "Excel Date", ""},
      {"45000", "Excel Date", "2023-03-15"},
      {"45000.5", "Excel DateTime", "2023-03-15 12:00:00"},
      {"0.75", "Excel Time", "18:00:00"},
      {"45000.0", "Excel DateTime", "2023-03-15 00:00:00"},
      {"1", "Excel Date", "1899-12-31"},
      {"oops", "Excel Date", "oops"}, // no number: left for the target to report
      {"31/12/2020", "dd/mm/yyyy", "31/12/2020"},
      {"31/12/2020", "my own", "31/12/2020"},
  };
  // Serial formats turn the whole part into days and the fraction into time, so 45000.5 gives noon
  // of 2023-03-15 and 0.75 gives 18:00:00; formats that are not serials, known or not, return the
  // value unchanged.
  for (const Case& c : cases)
    EXPECT_EQ(p.PrepareValue(c.Value, c.Format), c.Expected) << c.Value << " " << c.Format;
  // Unlike the non-numeric "oops", which passes through, a number that cannot become a date throws
  // EConvertError.
  EXPECT_THROW(p.PrepareValue("9999999", "Excel Date"), EConvertError);
}

// Serial numbers use "." whatever the settings of the process say.
TEST(DateFormatParser, ExcelSerialsIgnoreTheDecimalSeparatorOfTheSettings) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  // Comma is the decimal separator here, yet "45000.25" still converts, while "45000,25" is not
  // taken as a number and comes back as given.
  TDateFormatParser p(fs);
  EXPECT_EQ(p.PrepareValue("45000.25", "Excel DateTime"), "2023-03-15 06:00:00");
  EXPECT_EQ(p.PrepareValue("45000,25", "Excel DateTime"), "45000,25");
}

TEST(DateFormatParser, StrToDateTimeByFormat) {
  // Offsets are applied, not dropped: 23:20:30 at -0230 gains 2:30 and lands at 01:50:30 of the
  // next day, while 00:20:30 at +01:00 falls back across midnight to the day before.
  TDateFormatParser p;
  struct Case {
    const char* Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"31/12/2020", "dd/mm/yyyy", "2020-12-31 00:00:00.000"},
      {"10:20:30 PM", "hh24:mi:ss AM", "1900-01-01 22:20:30.000"},
      {"12:20:30 PM", "hh24:mi:ss AM", "1900-01-01 12:20:30.000"},
      {"12:20:30 AM", "hh24:mi:ss AM", "1900-01-01 00:20:30.000"},
      {"nothing", "dd/mm/yyyy", "1900-01-01 00:00:00.000"},
      {"5 Mar 2020", "dd mon yyyy", "2020-03-05 00:00:00.000"},
      {"19991231", "yyyymmdd", "1999-12-31 00:00:00.000"},
      {"2020-01-31 10:20:30.12", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-31 10:20:30.120"},
      {"2020-01-31 10:20:30.5", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-31 10:20:30.500"},
      {"2020-01-31 10:20:30.246801", "yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-31 10:20:30.246"},
      {"31/12/20", "dd/mm/yy", "2020-12-31 00:00:00.000"},
      {"2020-01-31t10:20:30z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31 10:20:30.000"},
      // Offsets are taken to UTC, not dropped.
      {"2020-01-31T00:20:30+01:00", "yyyy-mm-ddThh24:mi:ssTZR", "2020-01-30 23:20:30.000"},
      {"Fri, 31 Jan 2020 23:20:30 -0230", "dy, dd mon yyyy hh24:mi:ss TZR", "2020-02-01 01:50:30.000"},
  };
  // Time-only formats land on 1900-01-01, a text with no fields gives that base instead of
  // throwing, and six fraction digits are cut to milliseconds, so 246801 becomes .246.
  for (const Case& c : cases)
    EXPECT_EQ(Text(p.StrToDateTimeByFormat(c.Value, c.Format)), c.Expected) << c.Value << " " << c.Format;
  // April 31, hour 24 and a strftime-style pattern all throw EConvertError instead of being
  // clamped or read loosely.
  EXPECT_THROW(p.StrToDateTimeByFormat("31/04/2020", "dd/mm/yyyy"), EConvertError);
  EXPECT_THROW(p.StrToDateTimeByFormat("24:00:00", "hh24:mi:ss"), EConvertError);
  EXPECT_THROW(p.StrToDateTimeByFormat("2020-01-31", "%Y-%m-%d"), EConvertError) << "not a generic format";
}
