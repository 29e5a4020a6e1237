/*
 * Checks the date format detector against its catalogue: one sample per row in row order, distinct
 * names even ignoring case, and edge cases for blanks, quotes, digit-only values, field ranges and
 * trailing text. It also checks the text preparation done before matching and the lists from
 * DetectAll and IndexOfFormat. Detect answers with a catalogue format name or "Cannot Detect".
 */
#include "source/DateFormatDetector.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/rtl/StrUtils.h"

namespace {

struct Case {
  const char* Text;
  const char* Format;
};

// One sample per row of the catalogue, in catalogue order: each must be named by its own row,
// not by an earlier one.
const Case RowCases[] = {
    {R"(ISODate("2020-01-31T10:20:30.123Z"))", "ISODate"},
    {R"(01/31/2020)", "mm/dd/yyyy"},
    {R"(2020.01.31)", "yyyy.mm.dd"},
    {R"(31/01/2020)", "dd/mm/yyyy"},
    {R"(31.01.2020)", "dd.mm.yyyy"},
    {R"(31-01-2020)", "dd-mm-yyyy"},
    {R"(31 Jan 2020)", "dd mon yyyy"},
    {R"(Jan 31, 2020)", "mon dd, yyyy"},
    {R"(01-31-2020)", "mm-dd-yyyy"},
    {R"(2020/01/31)", "yyyy/mm/dd"},
    {R"(20200131)", "yyyymmdd"},
    {R"(01/31/20)", "mm/dd/yy"},
    {R"(20.01.31)", "yy.mm.dd"},
    {R"(31/01/20)", "dd/mm/yy"},
    {R"(31.01.99)", "dd.mm.yy"},
    {R"(31-01-20)", "dd-mm-yy"},
    {R"(31 Jan 20)", "dd mon yy"},
    {R"(Jan 31, 20)", "mon dd, yy"},
    {R"(01-31-20)", "mm-dd-yy"},
    {R"(99/01/31)", "yy/mm/dd"},
    {R"(200131)", "yymmdd"},
    {R"(2020-01-31)", "yyyy-mm-dd"},
    {R"(31-Jan-20)", "dd-mon-yy"},
    {R"(Fri, 31 Jan 2020)", "dy, dd mon yyyy"},
    {R"(31.01.2020.)", "dd.mm.yyyy."},
    {R"(2020:01:31)", "yyyy:mm:dd"},
    {R"(202001)", "yyyymm"},
    {R"(2020-01)", "yyyy-mm"},
    {R"(10:20:30)", "hh24:mi:ss"},
    {R"(20200131102030)", "yyyymmddhh24miss"},
    {R"(2020-01-31 10:20:30)", "yyyy-mm-dd hh24:mi:ss"},
    {R"(2020-01-31 10:20)", "yyyy-mm-dd hh24:mi"},
    {R"(20200131 10:20:30)", "yyyymmdd hh24:mi:ss"},
    {R"(2020 01 31 10:20:30)", "yyyy mm dd hh24:mi:ss"},
    {R"(31/01/2020 10:20:30)", "dd/mm/yyyy hh24:mi:ss"},
    {R"(01.31.2020 10.20.30)", "mm.dd.yyyy hh24.mi.ss"},
    {R"(2020/01/31 10:20)", "yyyy/mm/dd hh24:mi"},
    {R"(31/01/2020 10:20)", "dd/mm/yyyy hh24:mi"},
    {R"(2020-01-31T10:20:30)", "yyyy-mm-ddThh24:mi:ss"},
    {R"(31.01.2020. 10:20:30)", "dd.mm.yyyy. hh24:mi:ss"},
    {R"(31.01.2020 10:20:30)", "dd.mm.yyyy hh24:mi:ss"},
    {R"(2020/01/31 10:20:30)", "yyyy/mm/dd hh24:mi:ss"},
    {R"(01/31/20 10:20:30)", "mm/dd/yy hh24:mi:ss"},
    {R"(20-01-31 10:20)", "dd-mm-yy hh24:mi"},
    {R"(31/01/2020 10.20)", "dd/mm/yyyy hh24.mi"},
    {R"(2020_01_31_10:20:30)", "yyyy_mm_dd_hh24:mi:ss"},
    {R"(2020_01_31 10:20:30)", "yyyy_mm_dd hh24:mi:ss"},
    {R"(2020_01_31 10_20_30)", "yyyy_mm_dd hh24_mi_ss"},
    {R"(2020:01:31 10:20:30)", "yyyy:mm:dd hh24:mi:ss"},
    {R"(2020-01-31 10:20:30.1)", "yyyy-mm-dd hh24:mi:ss.f"},
    {R"(2020-01-31 10:20:30.12)", "yyyy-mm-dd hh24:mi:ss.ff"},
    {R"(31 Jan 2020 10:20:30:123)", "dd mon yyyy hh24:mi:ss:fff"},
    {R"(10:20:30:123)", "hh24:mi:ss:fff"},
    {R"(2020-01-31 10:20:30.123)", "yyyy-mm-dd hh24:mi:ss.fff"},
    {R"(2020-01-31T10:20:30.123)", "yyyy-mm-ddThh24:mi:ss.fff"},
    {R"(2020.01.31 10:20:30.123)", "yyyy.mm.dd hh24:mi:ss.fff"},
    {R"(2020-01-31T10:20:30.123456)", "yyyy-mm-ddThh24:mi:ss.ffffff"},
    {R"(2020-01-31-10.20.30.123456)", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
    {R"(2020-01-31 10:20:30.123456)", "yyyy-mm-dd hh24:mi:ss.ffffff"},
    {R"(2020-01-31 10:20:30.1234567)", "yyyy-mm-dd hh24:mi:ss.fffffff"},
    {R"(2020-01-31 10:20:30.123456789)", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
    {R"(01/31/20 10:20:30 PM)", "mm/dd/yy hh:mi:ss AM"},
    {R"(10:20:30 PM)", "hh24:mi:ss AM"},
    {R"(Jan 31 2020 10:20AM)", "mon dd yyyy hh:miAM"},
    {R"(Jan 31 2020 10:20:30:123PM)", "mon dd yyyy hh:mi:ss:fffAM"},
    {R"(2020/01/31 PM 10:20:30)", "yyyy/mm/dd AM hh:mi:ss"},
    {R"(2020-01-31 PM 10:20:30)", "yyyy-mm-dd AM hh:mi:ss"},
    {R"(01/31/2020 10:20:30 PM)", "mm/dd/yyyy hh:mi:ss AM"},
    {R"(31/01/2020 10:20:30 PM)", "dd/mm/yyyy hh:mi:ss AM"},
    {R"(01/31/20 10:20 PM)", "mm/dd/yy hh:mi AM"},
    {R"(2020-01-31 10:20:30Z)", "yyyy-mm-dd hh24:mi:ssZ"},
    {R"(2020-01-31T10:20:30Z)", "yyyy-mm-ddThh24:mi:ssZ"},
    {R"(2020-01-31T10:20:30.123Z)", "yyyy-mm-ddThh24:mi:ss.fffZ"},
    {R"(2020-01-31T10:20:30.123456Z)", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
    {R"(31/Jan/2020:10:20:30 +0100)", "dd/mon/yyyy:hh24:mi:ss TZR"},
    {R"(2020-01-31 10:20:30.1234567 +01:00)", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {R"(2020-01-31 10:20:30.123456+01:00)", "yyyy-mm-dd hh24:mi:ss.ffffffTZR"},
    {R"(Fri, 31 Jan 2020 10:20:30 +0100)", "dy, dd mon yyyy hh24:mi:ss TZR"},
    {R"(Fri Jan 31 2020 10:20:30 GMT+0100)", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
    {R"(Fri Jan 31 10:20:30 +0100 2020)", "dy mon dd hh24:mi:ss TZR yyyy"},
    {R"(2020-01-31 10:20:30+01:00)", "yyyy-mm-dd hh24:mi:ssTZR"},
    {R"(2020-01-31T10:20:30+01:00)", "yyyy-mm-ddThh24:mi:ssTZR"},
    {R"(2020-01-31T10:20:30.123+01:00)", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
    {R"(2020:01:31 10:20:30+01:00)", "yyyy:mm:dd hh24:mi:ssTZR"},
    {R"(2020-01-31 10:20:30 UTC)", "yyyy-mm-dd hh24:mi:ss UTC"},
    {R"(0.5)", "Excel Time"},
    {R"(45000)", "Excel Date"},
    {R"(45000.25)", "Excel DateTime"},
};

} // namespace

TEST(DateFormatDetector, EveryRowHasASampleThatItNames) {
  TDateFormatDetector d;
  // Both counts are asserted, so an added or removed catalogue row stops the test before RowCases
  // is read past its end; a new row needs its sample at the same place here.
  ASSERT_EQ(d.Count(), 88);
  ASSERT_EQ(std::size(RowCases), 88u);
  for (int i = 0; i < d.Count(); ++i) {
    // Row i of the catalogue must carry the format of RowCases[i]; for example index 1 is
    // "mm/dd/yyyy".
    EXPECT_EQ(d.Format(i), RowCases[i].Format) << "row " << i + 1;
    EXPECT_EQ(d.Detect(RowCases[i].Text), RowCases[i].Format) << RowCases[i].Text;
  }
}

TEST(DateFormatDetector, FormatsAreDistinctAlsoWithoutCase) {
  TDateFormatDetector d;
  std::set<std::string> seen;
  for (int i = 0; i < d.Count(); ++i)
    EXPECT_TRUE(seen.insert(platform::rtl::UpperCase(d.Format(i))).second) << d.Format(i);
}

TEST(DateFormatDetector, EdgeCases) {
  // Fields are checked against their ranges but not against the calendar: month 13 fails while 31
  // February passes. When a value fits several rows, the earlier row is named, so "01/02/2020"
  // gives mm/dd/yyyy, while "31/12/2020" cannot have month 31 and falls to dd/mm/yyyy. Quotes,
  // outer blanks and line ends are stripped first, and matching is anchored at the start. Apart
  // from the ISODate( prefix, the whole text must fit, so a trailing " foo" fails.
  const Case cases[] = {
      {"", "Cannot Detect"},
      {"    ", "Cannot Detect"},
      {"N/A", "Cannot Detect"},
      {"01/02/2020", "mm/dd/yyyy"},
      {"31/12/2020", "dd/mm/yyyy"},
      {"31/02/2020", "dd/mm/yyyy"}, // no calendar check
      {"20-01-31", "dd-mm-yy"},
      {"2020-13-01", "Cannot Detect"},
      {"2020-1-5", "yyyy-mm-dd"},
      {"\"2020-01-31\"", "yyyy-mm-dd"},
      {"'2020-01-31'", "yyyy-mm-dd"},
      {"  2020-01-31\t\r\n", "yyyy-mm-dd"},
      {"\"2020-01-31", "yyyy-mm-dd"}, // no closing quote: the rest is taken
      {"20200131", "yyyymmdd"},
      {"19991231", "yyyymmdd"},
      {"202001", "yyyymm"},
      {"100000", "yymmdd"},
      {"310120", "yymmdd"},
      {"999999", "Cannot Detect"},
      {"0.5", "Excel Time"},
      {"45000", "Excel Date"},
      {"99999", "Excel Date"},
      {"45000.25", "Excel DateTime"},
      {"12.5", "Excel DateTime"},
      {"jan 5, 2020", "mon dd, yyyy"},
      {"5 Jan 2020", "dd mon yyyy"},
      {"Mon, 31 Jan 2020", "dy, dd mon yyyy"},
      {"Jan 31 2020 10:20AM", "mon dd yyyy hh:miAM"},
      {"10:20:30 PM", "hh24:mi:ss AM"},
      {"2020/01/31 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss"},
      {"24:00:00", "hh24:mi:ss"},
      {"12:30:45:123", "hh24:mi:ss:fff"},
      {"2020-01-31T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ"},
      {"2020-01-31t10:20:30z", "yyyy-mm-ddThh24:mi:ssZ"}, // letters of any case
      {"2020-01-31T10:20:30.123+01:00", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
      {"Tue, 31 Jan 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
      {"2020-01-31 10:20:30 utc", "yyyy-mm-dd hh24:mi:ss UTC"},
      {"isodate(whatever", "ISODate"},
      {"IsoDate(\"2020\")", "ISODate"},
      {"x ISODate(\"2020\")", "Cannot Detect"}, // anchored at the start
      {"2020-01-31 10:20:30 foo", "Cannot Detect"},
      {"\"It\"\"s\"", "Cannot Detect"},
  };
  // Among the digit-only cases, "202001" is read as yyyymm and "310120" as yymmdd, but "999999" as
  // nothing. "99999" is an Excel date, "12.5" an Excel date-time and "0.5" an Excel time.
  TDateFormatDetector d;
  // Each failure prints the text in brackets, so leading and trailing blanks show.
  for (const Case& c : cases)
    EXPECT_EQ(d.Detect(c.Text), c.Format) << "[" << c.Text << "]";
}

TEST(DateFormatDetector, PreparedTextUnwrapsOneQuoteLevel) {
  // PrepareText trims, upper-cases and removes the outer quotes, turning a doubled quote inside
  // into one, so "  \"a\"\"b\" " becomes A"B. The third case shows a single-quoted text inside
  // double quotes losing both pairs.
  EXPECT_EQ(TDateFormatDetector::PrepareText("  \"a\"\"b\" "), "A\"B");
  EXPECT_EQ(TDateFormatDetector::PrepareText("'x''y'"), "X'Y");
  EXPECT_EQ(TDateFormatDetector::PrepareText("\"'q'\""), "Q");
  EXPECT_EQ(TDateFormatDetector::PrepareText("abc"), "ABC");
}

TEST(DateFormatDetector, DetectAllNamesEveryLayoutAValueFits) {
  TDateFormatDetector d;
  std::vector<std::string> names;
  // DetectAll gives the index of every row the value fits, in catalogue order, and an empty list
  // when none fits.
  for (int i : d.DetectAll("01/02/2020"))
    names.push_back(d.Format(i));
  EXPECT_EQ(names, (std::vector<std::string>{"mm/dd/yyyy", "dd/mm/yyyy"}));
  EXPECT_TRUE(d.DetectAll("hello").empty());
  // IndexOfFormat ignores case, so "MM/DD/YYYY" finds index 1, and an unknown name gives -1.
  EXPECT_EQ(d.IndexOfFormat("MM/DD/YYYY"), 1);
  EXPECT_EQ(d.IndexOfFormat("nope"), -1);
}
