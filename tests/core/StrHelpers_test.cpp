/*
 * Checks the string helpers by their results: splitting into a StringList, substring cuts and
 * counts, padding and trimming, middle abbreviation, hex output and regular-expression extraction.
 * Each case compares a whole result, so the case lists read as the rules the helpers keep.
 */
#include "core/StrHelpers.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

using platform::rtl::StringList;

TEST(StrHelpers, SplitStr) {
  struct Case {
    const char* text;
    const char* sep;
    const char* joined; // pieces joined by '/'
  } cases[] = {{"  a,b,,c  ", ",", "a/b//c"},
               {"a,", ",", "a/"},
               {"", ",", ""},
               {"a::b::c", "::", "a/:b/:c"},
               {"abc", "", "abc"}};
  for (const auto& c : cases) {
    // The list starts with "stale", so each case also shows that SplitStr clears its output first.
    StringList l{"stale"};
    SplitStr(c.text, c.sep, l);
    EXPECT_EQ(l.Join("/"), c.joined) << c.text;
  }
  StringList l;
  SplitStr("", ",", l);
  EXPECT_EQ(l.Count(), 1) << "the rest is added even when empty";
}

TEST(StrHelpers, SubstringHelpers) {
  EXPECT_EQ(StrBefore("MyToMy", "To"), "My");
  EXPECT_EQ(StrAfter("ExcelToTableToX", "To"), "TableToX");
  EXPECT_EQ(StrBefore("abc", "x"), "");
  EXPECT_EQ(StrAfter("abc", "x"), "");
  EXPECT_EQ(StrBetween("f(a)b", "(", ")"), "a");
  EXPECT_EQ(StrBetween("f(a b", "(", ")"), "") << "end mark missing";
  // The needle comes first: "aa" is found at offsets 0 and 2, and the fifth "a" is left over, so
  // the count is 2.
  EXPECT_EQ(CountSubStr("aa", "aaaaa"), 2) << "non-overlapping";
  EXPECT_EQ(CountSubStr("", "abc"), 0);
  EXPECT_TRUE(ContainsSubStr("abc", "bc"));
  EXPECT_EQ(PadLeftStr("7", 3, '0'), "007");
  EXPECT_EQ(PadLeftStr("1234", 3, '0'), "1234");
  // CR and LF each become one blank, so "\r\n" turns into two spaces.
  EXPECT_EQ(ReplaceLineBreaks("a\r\nb\nc"), "a  b c");
  EXPECT_EQ(RightChars("abcdef", 2), "ef");
  EXPECT_EQ(RightChars("ab", 5), "ab");
  EXPECT_EQ(DropRightChars("abcdef", 2), "abcd");
  EXPECT_EQ(DropRightChars("ab", 5), "");
  EXPECT_EQ(RemoveTrailingChar("a:b:", ':'), "a:b");
  EXPECT_EQ(RemoveTrailingChar("a:b", ':'), "a:b");
}

TEST(StrHelpers, AbbreviateMiddleAndHex) {
  std::string s;
  for (int i = 0; i < 100; ++i)
    s += static_cast<char>('a' + i % 26);
  // 100 bytes over a limit of 40 give the first 15 bytes, the 12-byte marker and the last 15 bytes
  // from offset 85: 42 bytes.
  std::string r = AbbreviateMiddle(s, 40, 15, 15);
  EXPECT_EQ(r.size(), 42u);
  EXPECT_EQ(r, s.substr(0, 15) + "   ......   " + s.substr(85));
  EXPECT_EQ(AbbreviateMiddle("short", 40, 15, 15), "short");
  std::string euros;
  for (int i = 0; i < 20; ++i)
    euros += "\xE2\x82\xAC";
  // 20 three-byte characters make 60 bytes; a 4-byte head or tail would split one, so each side
  // shrinks to one whole 3-byte character.
  std::string e = AbbreviateMiddle(euros, 10, 4, 4);
  EXPECT_EQ(e, "\xE2\x82\xAC   ......   \xE2\x82\xAC") << "cuts fall on character boundaries";
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
  EXPECT_EQ(StrToHex(std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(StrToHex(std::vector<std::uint8_t>{0, 0x1F, 0xAB}), "001FAB");
}

TEST(StrHelpers, RegularExpressionExtractors) {
  EXPECT_EQ(RegExprFirstMatch("Server version: 10.11.6-MariaDB", R"(\d+\.\d+\.\d+)"), "10.11.6");
  EXPECT_EQ(RegExprFirstMatch("", ".*"), "");
  EXPECT_EQ(RegExprFirstMatch("abc", R"(\d)"), "");
  StringList l{"stale"};
  // Only group 1 of each match is kept.
  RegExprGroupMatches("a=1;b=22;c=333", R"((\w)=\d+)", l);
  EXPECT_EQ(l.Join(","), "a,b,c");
  RegExprSubMatches("2024-05-06 x", R"((\d+)-(\d+)-(\d+))", l);
  EXPECT_EQ(l.Join(","), "2024,05,06");
  RegExprSubMatches("none", R"((\d+)-(\d+))", l);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_THROW(RegExprFirstMatch("x", "("), Exception);
}
