/*
 * Checks how the Oracle parser turns generic formats into Oracle masks, when GetDBFormat returns a
 * bare mask and when it returns a whole conversion expression, and how PrepareValue shortens
 * fractions and replaces SysDate. Every case compares exact text, so a change to spacing or case
 * in the parser shows up here.
 */
#include "source/OracleDateFormatParser.h"

#include <gtest/gtest.h>

#include <regex>

// Literal T and Z in a generic format come out inside double quotes, TZR becomes TZH:TZM, fff
// becomes FF3, and special names such as the Excel ones are only upper-cased.
TEST(OracleDateFormatParser, TranslateFormat) {
  TOracleDateFormatParser p;
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-mm-ddThh24:mi:ss.fffTZR", R"(YYYY-MM-DD"T"HH24:MI:SS.FF3TZH:TZM)"},
      {"yyyy-mm-ddThh24:mi:ssZ", R"(YYYY-MM-DD"T"HH24:MI:SS"Z")"},
      {"yyyy-mm-dd hh24:mi:ss", "YYYY-MM-DD HH24:MI:SS"},
      {"Excel DateTime", "EXCEL DATETIME"},
      {"detect per record", "DETECT PER RECORD"},
      {"Text DETECT", "TEXT DETECT"},                   // T stays unquoted
      {R"(YYYY-MM-DD"T"HH24)", R"(YYYY-MM-DD"T"HH24)"}, // translating twice changes nothing
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(p.TranslateFormat(in), out) << in;
}

// A format that a plain mask can't store in the target type becomes an expression with ParamName
// in the place of the value: it is parsed with TO_TIMESTAMP or TO_TIMESTAMP_TZ, printed back with
// to_char, and read again with TO_DATE or TO_TIMESTAMP. A fraction alone stays a bare FF3 mask
// only for ftTimeStamp, while a zone needs the expression for both types, the timestamp one going
// through FF6.
TEST(OracleDateFormatParser, GetDBFormat) {
  TOracleDateFormatParser p;
  struct Case {
    const char* Format;
    TFieldType Type;
    const char* Expected;
  } cases[] = {
      {"yyyy-mm-dd hh24:mi:ss", ftDateTime, "YYYY-MM-DD HH24:MI:SS"},
      {"yyyy-mm-dd hh24:mi:ss.fff", ftDateTime,
       "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'),'YYYY-MM-DD "
       "HH24:MI:SS'),'YYYY-MM-DD "
       "HH24:MI:SS')"},
      {"yyyy-mm-dd hh24:mi:ss.fff", ftTimeStamp, "YYYY-MM-DD HH24:MI:SS.FF3"},
      {"yyyy-mm-dd hh24:mi:ssTZR", ftDateTime,
       "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),'YYYY-MM-DD "
       "HH24:MI:SS'),'YYYY-MM-"
       "DD HH24:MI:SS')"},
      {"yyyy-mm-dd hh24:mi:ssTZR", ftTimeStamp,
       "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),'YYYY-MM-DD "
       "HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')"},
      {"EXCEL DATE", ftDateTime, "YYYY-MM-DD"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(p.GetDBFormat(c.Format, c.Type), c.Expected) << c.Format;
}

// Seven fraction digits come out as six, and a zone offset stays in the value because the mask
// still reads it.
TEST(OracleDateFormatParser, PrepareValue) {
  TOracleDateFormatParser p;
  EXPECT_EQ(p.PrepareValue("2020-01-01 10:11:12.2468013", "yyyy-mm-dd hh24:mi:ss.fffffff"),
            "2020-01-01 10:11:12.246801");
  EXPECT_EQ(p.PrepareValue("2020-01-01 10:11:12.2468013 +00:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"),
            "2020-01-01 10:11:12.246801 +00:00");
  // SysDate is matched in any case and replaced by the current time, so only the shape is checked;
  // under an FF6 mask six zero digits are added.
  const std::regex now(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_match(p.PrepareValue("SysDate", ""), now)) << p.PrepareValue("SysDate", "");
  const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.000000)");
  EXPECT_TRUE(std::regex_match(p.PrepareValue("sysdate", "YYYY-MM-DD HH24:MI:SS.FF6"), stamp))
      << p.PrepareValue("sysdate", "YYYY-MM-DD HH24:MI:SS.FF6");
}
