#include "platform/rtl/StrUtils.h"

#include <gtest/gtest.h>

using namespace platform::rtl;

TEST(StrUtils, TextToBooleanAcceptsWordsAndNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {{"True", true, true}, {"true", true, true},  {"FALSE", true, false}, {"-1", true, true},
               {"0", true, false},   {"1", true, true},     {"2", true, true},      {"0.0", true, false},
               {"1.5", true, true},  {"yes", false, false}, {"", false, false},     {" 1", false, false},
               {"1x", false, false}, {"Tru", false, false}};
  for (const auto& c : cases) {
    bool v = !c.value;
    EXPECT_EQ(TryStrToBool(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_TRUE(StrToBoolDef("junk", true));
}

TEST(StrUtils, IntegerConversionIsWholeTextAndRangeChecked) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
  } cases[] = {{"42", true, 42},         {"-7", true, -7},
               {"+3", true, 3},          {"$1F", true, 31},
               {"0x10", true, 16},       {"", false, 0},
               {"12a", false, 0},        {" 1", false, 0},
               {"2147483648", false, 0}, {"-2147483648", true, -2147483648LL},
               {"-", false, 0}};
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  std::int64_t big = 0;
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", big));
}

TEST(StrUtils, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(SameText("Global", "gLOBAL"));
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89")) << "é and É differ: only ASCII folds";
  EXPECT_EQ(UpperCase("n/a \xC3\xA9"), "N/A \xC3\xA9");
  EXPECT_EQ(FindText("abcDEF", "cd"), 2u);
  EXPECT_EQ(ReplaceAll("aXbxc", "x", "-", true), "a-b-c");
  EXPECT_EQ(ReplaceAll("aXbxc", "x", "-"), "aXb-c");
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
}

TEST(StrUtils, Utf8ValidityAndCharacterStarts) {
  EXPECT_TRUE(IsValidUtf8("plain \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));     // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));     // cut
  std::string s = "a\xE2\x82\xAC"
                  "b";
  EXPECT_EQ(Utf8CharStart(s, 2), 4u);
  EXPECT_EQ(Utf8CharStart(s, 1), 1u);
}
