/*
 * Checks that PrepareValue rebuilds each value as year-month-day and time from the parts its
 * format names: unpadded input stays unpadded (1/2/20 gives 2020-1-2), and a month name becomes a
 * number. A value that doesn't fit its format is returned unchanged.
 */
#include "source/SqliteDateFormatParser.h"

#include <gtest/gtest.h>

TEST(SqliteDateFormatParser, PrepareValueRebuildsTheParts) {
  TSqliteDateFormatParser p;
  struct Case {
    const char* Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"31/12/2020 10:20", "dd/mm/yyyy hh24:mi", "2020-12-31 10:20"},
      {"1/2/20", "mm/dd/yy", "2020-1-2"},
      {"10:20:30", "hh24:mi:ss", "10:20:30"}, // the leading blank of a time alone is trimmed
      {"10:20:30 PM", "hh24:mi:ss AM", "22:20:30"},
      {"31 Jan 2020", "dd mon yyyy", "2020-1-31"},
      {"2020-01-31 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-31 10:20:30.123"},
      {"2020-01-31T10:20:30+01:00", "yyyy-mm-ddThh24:mi:ssTZR", "2020-01-31 09:20:30"},
      {"19991231", "yyyymmdd", "1999-12-31"},
      {"not a date", "dd/mm/yyyy", "not a date"},
      {"ISODate(\"2020-01-31T10:20:30Z\")", "ISODate", "ISODate(\"2020-01-31T10:20:30Z\")"}, // left as it is
      {"202001", "yyyymm", "202001"},
      {"45000", "Excel Date", "2023-03-15"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(p.PrepareValue(c.Value, c.Format), c.Expected) << c.Value;
  // Which formats count as special is checked name by name: Excel Date and yyyymm don't, yymmdd
  // does.
  EXPECT_FALSE(p.IsSpecialFormat("Excel Date"));
  EXPECT_FALSE(p.IsSpecialFormat("yyyymm"));
  EXPECT_TRUE(p.IsSpecialFormat("yymmdd"));
  // Generic formats are returned untranslated.
  EXPECT_EQ(p.TranslateFormat("dd/mm/yyyy"), "dd/mm/yyyy");
}
