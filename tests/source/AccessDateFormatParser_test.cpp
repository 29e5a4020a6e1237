/*
 * Checks the Access and DBF date parsers: how they translate formats, which formats each treats as
 * special, and how values in those formats are rewritten and then prepared. Each table row pairs
 * an input value and its format with the expected text, and a failing row prints its value.
 */
#include "source/AccessDateFormatParser.h"

#include <gtest/gtest.h>

namespace {
struct Case {
  const char* Value;
  const char* Format;
  const char* Expected;
};
} // namespace

TEST(AccessDateFormatParser, ShortHourFormats) {
  TAccessDateFormatParser a;
  // hh24 becomes hh and the fraction fff becomes nnn, with the separators kept.
  EXPECT_EQ(a.TranslateFormat("yyyy-mm-dd hh24:mi:ss.fff"), "yyyy-mm-dd hh:mi:ss.nnn");
  EXPECT_EQ(a.DefaultDBFormat(), "yyyy-mm-dd hh:mi:ss");
  EXPECT_EQ(a.GetDBFormat("dd/mm/yyyy hh24:mi"), "dd/mm/yyyy hh24:mi") << "not overridden";
  TDBFDateFormatParser d;
  EXPECT_EQ(d.TranslateFormat("hh24:mi:ss:fff"), "hh:mi:ss:nnn");
}

TEST(AccessDateFormatParser, SpecialLists) {
  TAccessDateFormatParser a;
  TDBFDateFormatParser d;
  EXPECT_TRUE(a.IsSpecialFormat("yyyy_mm_dd hh24:mi:ss"));
  // The same underscore format is special for Access but not for DBF, so the two lists differ.
  EXPECT_FALSE(d.IsSpecialFormat("yyyy_mm_dd hh24:mi:ss"));
  EXPECT_TRUE(a.IsSpecialFormat("YYYYMMDD")) << "case ignored";
  EXPECT_FALSE(a.IsSpecialFormat("dd/mm/yyyy"));
  for (const char* f : {"yyyy_mm_dd hh24_mi_ss", "dd/mon/yyyy:hh24:mi:ss TZR", "yyyy-mm-dd hh24:mi:ss UTC"}) {
    EXPECT_TRUE(a.IsSpecialFormat(f)) << f;
    EXPECT_FALSE(d.IsSpecialFormat(f)) << f;
  }
}

// The rewriting table, rule by rule (the rewriting alone, before the cleaning steps).
TEST(AccessDateFormatParser, ValueRewriting) {
  // For yyyymm, "202001" gains "-01" as its day, while "20201" keeps its one-digit month as
  // "2020-1-01". With two-digit years the year moves first, so "31/01/20" becomes "20-01-31". A
  // dd.mm.yyyy date alone only has its dots replaced, but with a time its parts are reordered to
  // year-month-day without padding, as "1.2.2020 1:2:3" shows. A fraction is kept in the T and
  // ffffff rows but dropped in the .ff row and the dotted-date row.
  const Case cases[] = {
      {"31.01.2020", "dd.mm.yyyy", "31-01-2020"},
      {"2020.01.31", "yyyy.mm.dd", "2020-01-31"},
      {"20200131", "yyyymmdd", "2020-01-31"},
      {"202001", "yyyymm", "2020-01-01"},
      {"20201", "yyyymm", "2020-1-01"},
      {"200131", "yymmdd", "20-01-31"},
      {"31/01/20", "dd/mm/yy", "20-01-31"},
      {"31.01.20", "dd.mm.yy", "20-01-31"},
      {"1/2/20", "dd/mm/yy", "1/2/20"}, // length 6: unchanged
      {"20.01.31", "yy.mm.dd", "20-01-31"},
      {"20/01/31", "yy/mm/dd", "20-01-31"},
      {"31 Jan 20", "dd mon yy", "20 Jan 31"},
      {"Jan 31, 20", "mon dd, yy", "20 Jan 31"},
      {"2020-01-31T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff", "2020-01-31 10:20:30.123"},
      {"01.31.2020 10.20.30", "mm.dd.yyyy hh24.mi.ss", "01/31/2020 10:20:30"},
      {"1.2.2020 1:2:3", "dd.mm.yyyy hh24:mi:ss", "2020-2-1 1:2:3"},
      {"2020_01_31 10:20:30", "yyyy_mm_dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020_01_31 10_20_30", "yyyy_mm_dd hh24_mi_ss", "2020-01-31 10:20:30"},
      {"2020_01_31_10:20:30", "yyyy_mm_dd_hh24:mi:ss", "2020-01-31 10:20:30"},
      {"20200131 10:20:30", "yyyymmdd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020-01-31-10.20.30.246801", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-31 10.20.30.246801"},
      {"2020-01-31 10.20.30.12", "yyyy-mm-dd hh24.mi.ss.ff", "2020-01-31 10.20.30"},
      {"2020.01.31 10:20:30.123", "yyyy.mm.dd hh24:mi:ss.fff", "2020-01-31 10:20:30"},
      {"20200131102030", "yyyymmddhh24miss", "2020-01-31 10:20:30"},
      {"31.01.2020.", "dd.mm.yyyy.", "2020-01-31"},
      {"31.01.2020. 10:20:30", "dd.mm.yyyy. hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020:01:31", "yyyy:mm:dd", "2020-01-31"},
      {"2020:01:31 10:20:30+01:00", "yyyy:mm:dd hh24:mi:ssTZR", "2020-01-31 10:20:30+01:00"},
      {"Fri Jan 31 10:20:30 +0100 2020", "dy mon dd hh24:mi:ss TZR yyyy", "Fri Jan 31  2020 10:20:30 +0100"},
      {"31/Jan/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR", "31/Jan/2020 10:20:30 +0100"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30"},
      {"31/01/2020", "dd/mm/yyyy", "31/01/2020"}, // not special
  };
  // Passing false selects the Access rules; the DBF calls below pass true.
  for (const Case& c : cases)
    EXPECT_EQ(TAccessDateFormatParser::RewriteValue(c.Value, c.Format, false), c.Expected) << c.Value;
  // DBF: the zone of the mail layout goes; the Access-only rules do not apply.
  EXPECT_EQ(TAccessDateFormatParser::RewriteValue("Fri Jan 31 10:20:30 +0100 2020",
                                                  "dy mon dd hh24:mi:ss TZR yyyy", true),
            "Fri Jan 31  2020 10:20:30");
  EXPECT_EQ(TAccessDateFormatParser::RewriteValue("2020_01_31 10:20:30", "yyyy_mm_dd hh24:mi:ss", true),
            "2020_01_31 10:20:30");
}

TEST(AccessDateFormatParser, PrepareValue) {
  TAccessDateFormatParser a;
  TDBFDateFormatParser d;
  // These cases show the cleaning after the rewriting. "Fri, 31 Jan 2020" loses its day name and
  // is lower-cased to "31 jan 2020", and the Z, the fraction and the UTC suffix are removed.
  const Case cases[] = {
      {"31.01.2020", "dd.mm.yyyy", "31-01-2020"},
      {"2020-01-31T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31 10:20:30"},
      {"2020-01-31 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-31 10:20:30"},
      {"Fri, 31 Jan 2020", "dy, dd mon yyyy", "31 jan 2020"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(a.PrepareValue(c.Value, c.Format), c.Expected) << c.Value;
  // The DBF parser also puts dashes into a plain yyyymmdd value.
  EXPECT_EQ(d.PrepareValue("20200131", "yyyymmdd"), "2020-01-31");
  // The short-hour database format maps back to its generic format.
  EXPECT_EQ(a.PrepareValue("20200131102030", "yyyymmddhh24miss"), "2020-01-31 10:20:30");
}
