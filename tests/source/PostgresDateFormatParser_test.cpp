/*
 * Runs every check on both the Postgres and the Redshift parser, which must give the same
 * translation, database format and pick list for each case.
 */
#include "source/PostgresDateFormatParser.h"

#include <gtest/gtest.h>

TEST(PostgresDateFormatParser, Formats) {
  TPostgresDateFormatParser pg;
  TRedshiftDateFormatParser rs;
  // One or three fraction digits map to MS and six map to US, while TZR is kept in the
  // translation.
  const std::pair<const char*, const char*> translate[] = {
      {"yyyy-mm-ddThh24:mi:ss.fff", R"(YYYY-MM-DD"T"HH24:MI:SS.MS)"},
      {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.US"},
      {"yyyy-mm-dd hh24:mi:ss.f", "YYYY-MM-DD HH24:MI:SS.MS"},
      {"yyyy-mm-dd hh24:mi:ssTZR", "YYYY-MM-DD HH24:MI:SSTZR"},
      {"Auto Detect", "AUTO DETECT"},
      {"Text detect", "TEXT DETECT"},
  };
  for (const auto& [in, out] : translate) {
    EXPECT_EQ(pg.TranslateFormat(in), out) << in;
    EXPECT_EQ(rs.TranslateFormat(in), out) << in;
  }
  // The database format drops TZR because PrepareValue has already moved the value by its offset.
  const std::pair<const char*, const char*> db[] = {
      {"yyyy-mm-dd hh24:mi:ssTZR", "YYYY-MM-DD HH24:MI:SS"},
      {"ISODate", R"(YYYY-MM-DD"T"HH24:MI:SS.MS)"},
      {"EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS"},
      {"Excel Time", "Excel Time"}, // only the pick list's upper-case names are known
  };
  for (const auto& [in, out] : db) {
    EXPECT_EQ(pg.GetDBFormat(in), out) << in;
    EXPECT_EQ(rs.GetDBFormat(in), out) << in;
  }
  EXPECT_EQ(pg.FormatList(), rs.FormatList());
}

// 10:20:30+01:00 becomes 09:20:30 once the hour of the offset is taken off, and +00:00 only loses
// its suffix.
TEST(PostgresDateFormatParser, PrepareValue) {
  TPostgresDateFormatParser p;
  EXPECT_EQ(p.PrepareValue("2020-01-31 10:20:30+00:00", "yyyy-mm-dd hh24:mi:ssTZR"), "2020-01-31 10:20:30");
  EXPECT_EQ(p.PrepareValue("2020-01-31 10:20:30+01:00", "yyyy-mm-dd hh24:mi:ssTZR"), "2020-01-31 09:20:30");
}
