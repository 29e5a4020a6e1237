/*
 * Tests for TMsSqlDateFormatParser, checked as plain text with no database. The static
 * RewriteValue reorders a value's parts into the layout its format calls for. An instance's
 * PrepareValue goes further: it turns month names into numbers, drops day names and applies GMT
 * offsets. TranslateFormat and IsSpecialFormat get one spot check each.
 */
#include "source/MsSqlDateFormatParser.h"

#include <gtest/gtest.h>

namespace {
// One row per check: the input value, the format it is written in, and the text the parser must
// return.
struct Case {
  const char* Value;
  const char* Format;
  const char* Expected;
};
} // namespace

// The expected outputs keep the digits as written, with no zero padding: "1.2.2020." becomes
// "2020-2-1". With "yy" formats the two-digit year comes out as 2020, in month-day-year order:
// "31/01/20" becomes "01-31-2020". A "UTC" suffix leaves only a trailing space behind.
TEST(MsSqlDateFormatParser, ValueRewriting) {
  const Case cases[] = {
      {"31/01/2020", "dd/mm/yyyy", "2020-01-31"},
      {"31.01.2020", "dd.mm.yyyy", "2020-01-31"},
      {"31-01-2020", "dd-mm-yyyy", "2020-01-31"},
      {"1/2/2020", "dd/mm/yyyy", "1/2/2020"}, // length 8: unchanged
      {"1-2-2020", "dd-mm-yyyy", "1-2-2020"},
      {"1.2.2020.", "dd.mm.yyyy.", "2020-2-1"},
      {"20.01.31", "yy.mm.dd", "01-31-2020"},
      {"20/01/31", "yy/mm/dd", "01-31-2020"},
      {"31/01/20", "dd/mm/yy", "01-31-2020"},
      {"31-01-20", "dd-mm-yy", "01-31-2020"},
      {"01/31/20", "mm/dd/yy", "01-31-2020"},
      {"01-31-20", "mm-dd-yy", "01-31-2020"},
      {"01.31.2020 10.20.30", "mm.dd.yyyy hh24.mi.ss", "01/31/2020 10:20:30"},
      {"1.2.2020 1:2:3", "dd.mm.yyyy hh24:mi:ss", "2020-2-1 1:2:3"},
      {"31.01.2020. 10:20:30", "dd.mm.yyyy. hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020_01_31_10:20:30", "yyyy_mm_dd_hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020_01_31 10:20:30", "yyyy_mm_dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020 01 31 10:20:30", "yyyy mm dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020_01_31 10_20_30", "yyyy_mm_dd hh24_mi_ss", "2020-01-31 10:20:30"},
      {"31/01/2020 10.20", "dd/mm/yyyy hh24.mi", "2020-01-31 10:20"},
      {"1-2-20 1:2", "dd-mm-yy hh24:mi", "2020-2-1 1:2"},
      {"20200131102030", "yyyymmddhh24miss", "2020-01-31 10:20:30"},
      {"202001", "yyyymm", "2020-01-01"},
      {"2020-01", "yyyy-mm", "2020-01-01"},
      {"2020:01:31", "yyyy:mm:dd", "2020-01-31"},
      {"2020:01:31 10:20:30", "yyyy:mm:dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020-01-31-10.20.30.246801", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-31 10:20:30.246801"},
      {"2020/01/31 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss", "2020/01/31   10:20:30 PM"},
      {"2020/1/2 AM 1:2:3", "yyyy/mm/dd AM hh:mi:ss", "2020/1/2 AM 1:2:3"}, // shorter than 21
      {"31/01/2020 10:20:30 PM", "dd/mm/yyyy hh:mi:ss AM", "2020-01-31 10:20:30 PM"},
      {"01/31/20 10:20 PM", "mm/dd/yy hh:mi AM", "2020-01-31 10:20 PM"},
      {"01/31/20 10:20:30", "mm/dd/yy hh24:mi:ss", "2020-01-31 10:20:30"},
      {"31 Jan 20", "dd mon yy", "2020-Jan-31"},
      {"31-Jan-20", "dd-mon-yy", "2020-Jan-31"},
      {"31 Jan 2020", "dd mon yyyy", "2020-Jan-31"},
      {"31 Jan 2020 10:20:30:123", "dd mon yyyy hh24:mi:ss:fff", "2020-Jan-31 10:20:30:123"},
      {"Fri, 31 Jan 2020", "dy, dd mon yyyy", "Fri 2020-Jan-31"},
      {"Fri, 31 Jan 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", "Fri 2020-Jan-31 10:20:30 +0100"},
      {"Fri Jan 31 2020 10:20:30 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR",
       "Fri 2020-Jan-31 10:20:30 +0100"},
      {"Fri Jan 31 10:20:30 +0100 2020", "dy mon dd hh24:mi:ss TZR yyyy", "Fri 2020-Jan-31   10:20:30"},
      {"31/Jan/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR", "31/Jan/2020 10:20:30 +0100"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30 "},
  };
  // Streaming c.Value names the failing case, since all cases run in one test.
  for (const Case& c : cases)
    EXPECT_EQ(TMsSqlDateFormatParser::RewriteValue(c.Value, c.Format), c.Expected) << c.Value;
}

// Worked example: "Fri Jan 31 2020 10:20:30 GMT+0100" becomes "2020-1-31 09:20:30". The +0100
// offset is subtracted, moving 10:20:30 to 09:20:30, and the day name and offset are gone. With
// "+0000" only the offset text is removed.
TEST(MsSqlDateFormatParser, PrepareValue) {
  TMsSqlDateFormatParser p;
  const Case cases[] = {
      {"1.2.2020 1:2:3", "dd.mm.yyyy hh24:mi:ss", "2020-2-1 1:2:3"},
      {"31 Jan 2020", "dd mon yyyy", "2020-1-31"}, // month names become numbers
      {"31/Jan/2020:10:20:30 +0000", "dd/mon/yyyy:hh24:mi:ss TZR", "31/1/2020 10:20:30"},
      {"Fri Jan 31 2020 10:20:30 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR", "2020-1-31 09:20:30"},
      // The rewriting drops the comma after the day name: the name is still removed, the date kept.
      {"Fri, 31 Jan 2020", "dy, dd mon yyyy", "2020-1-31"},
      {"Fri, 31 Jan 2020 10:20:30 +0000", "dy, dd mon yyyy hh24:mi:ss TZR", "2020-1-31 10:20:30"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p.PrepareValue(c.Value, c.Format), c.Expected) << c.Value;
  // "hh24" becomes "hh" and the fraction "fff" becomes "nnn"; the rest of the format is unchanged.
  EXPECT_EQ(p.TranslateFormat("yyyy-mm-dd hh24:mi:ss.fff"), "yyyy-mm-dd hh:mi:ss.nnn");
  EXPECT_TRUE(p.IsSpecialFormat("dd/mm/yyyy"));
}
