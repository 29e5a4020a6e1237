/*
 * Checks the DB2 parser's translation into upper-case DB2 formats, and its preparation of
 * ISO-style values carrying a T, a Z or a zone.
 */
#include "source/DB2DateFormatParser.h"

#include <gtest/gtest.h>

TEST(DB2DateFormatParser, Formats) {
  TDB2DateFormatParser p;
  // A run of f becomes FF followed by its length: six give FF6, nine give FF9 and three give FF3.
  const std::pair<const char*, const char*> translate[] = {
      {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.FF6"},
      {"yyyy-mm-dd hh24:mi:ss.fffffffff", "YYYY-MM-DD HH24:MI:SS.FF9"},
      {"hh24:mi:ss:fff", "HH24:MI:SS:FF3"},
      {"Excel Date", "EXCEL DATE"},
  };
  for (const auto& [in, out] : translate)
    EXPECT_EQ(p.TranslateFormat(in), out) << in;
  const std::pair<const char*, const char*> db[] = {
      {"yyyy-mm-ddThh24:mi:ssZ", "YYYY-MM-DD HH24:MI:SS"},
      {"ISODate", "YYYY-MM-DD HH24:MI:SS.FF3"},
      {"EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS"},
      {"EXCEL DATE", "YYYY-MM-DD"},
      {"EXCEL TIME", "HH24:MI:SS"},
      {"dd/mm/yyyy", "DD/MM/YYYY"},
      {"Auto Detect", "AUTO DETECT"},
  };
  for (const auto& [in, out] : db)
    EXPECT_EQ(p.GetDBFormat(in), out) << in;
  EXPECT_EQ(p.FormatList()[0], "Auto Detect");
}

TEST(DB2DateFormatParser, PrepareValue) {
  TDB2DateFormatParser p;
  // The T becomes a space and the Z is removed; the two calls pass the format in upper and in
  // lower case, and both are expected to match.
  EXPECT_EQ(p.PrepareValue("2020-01-31T10:20:30Z", "YYYY-MM-DDTHH24:MI:SSZ"), "2020-01-31 10:20:30");
  // Here the zone is dropped but the fraction is kept.
  EXPECT_EQ(p.PrepareValue("2020-01-31T10:20:30.123+00:00", "yyyy-mm-ddThh24:mi:ss.fffTZR"),
            "2020-01-31 10:20:30.123");
}
