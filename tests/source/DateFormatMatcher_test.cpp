/*
 * Tests that the file matcher answers every question through whichever parser its callback returns
 * at the moment of the call, that the base matcher answers nothing, and that ClearDestItemInfo
 * empties each field of a destination item, the flag included.
 */
#include "source/DateFormatMatcher.h"

#include "source/DateFormatParser.h"
#include "source/MysqlDateFormatParser.h"

#include <gtest/gtest.h>

namespace {

// Builds one-field rows, one per value, so column index 0 reads each value in turn.
TSampleRows Column(std::initializer_list<const char*> values) {
  TSampleRows rows;
  for (const char* v : values)
    rows.push_back({v});
  return rows;
}

} // namespace

TEST(DateFormatMatcher, FileColumnFormats) {
  TMysqlDateFormatParser mysql;
  TDateFormatParser generic;
  TDateFormatParser* current = &mysql;
  // The lambda reads current at each call, so assigning it between calls switches the parser
  // without building a new matcher.
  TFileDateFormatMatcher m([&] { return current; });
  struct Case {
    std::initializer_list<const char*> Values;
    const char* Mysql;
    const char* Generic;
  } cases[] = {
      {{"2020-01-31", ""}, "%Y-%m-%d", "yyyy-mm-dd"},
      {{"x", "45000"}, "", ""}, // a serial number
      {{"202001"}, "", ""},     // yyyymm is no date here
      {{"Smith"}, "", ""},      // a name
      {{"", ""}, "", ""},       // nothing to look at
      {{"310120"}, "%y%m%d", "yymmdd"},
  };
  for (const auto& c : cases) {
    current = &mysql;
    // Each case runs once per parser on the same values; the first value is streamed so a failing
    // case names itself.
    EXPECT_EQ(m.GetColumnDateFormat("A", 0, Column(c.Values)), c.Mysql) << *c.Values.begin();
    current = &generic;
    EXPECT_EQ(m.GetColumnDateFormat("A", 0, Column(c.Values)), c.Generic) << *c.Values.begin();
  }
  // The parser in force at the time of the question serves the pick list.
  current = &mysql;
  const auto list = m.GetFormatList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0], "Auto Detect");
  // The pick list is the mysql parser's own list, with Auto Detect first.
  EXPECT_EQ(list, mysql.FormatList());
  EXPECT_TRUE(m.IsDateField("anything"));
  // With no parser the matcher gives an empty list and an empty format instead of failing.
  current = nullptr;
  EXPECT_TRUE(m.GetFormatList().empty());
  EXPECT_EQ(m.GetColumnDateFormat("A", 0, Column({"2020-01-31"})), "");
}

TEST(DateFormatMatcher, BaseAnswersNothing) {
  TDateFormatMatcher m;
  EXPECT_EQ(m.GetColumnDateFormat("A", 0, Column({"2020-01-31"})), "");
  EXPECT_TRUE(m.GetFormatList().empty());
  EXPECT_FALSE(m.IsDateField("A"));
}

TEST(DateFormatMatcher, ClearDestItemInfo) {
  TDestItemInfo i{"n", "%Y", "x", true};
  ClearDestItemInfo(i);
  EXPECT_EQ(i.Name, "");
  EXPECT_EQ(i.DateFormat, "");
  EXPECT_EQ(i.NullIf, "");
  EXPECT_FALSE(i.IsNumeric);
}
