/*
 * Tests the RegEx wrapper: groups with byte offsets, MatchAll, Replace with $n references,
 * matching options, per-character UTF-8 matching, errors on a bad pattern or runaway backtracking,
 * and the Cached store.
 */
#include "platform/rtl/RegEx.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

using platform::rtl::RegEx;

TEST(RegEx, MatchesGroupsAndSuccessiveMatches) {
  RegEx re(R"((\d{4})-(\d{2}))");
  auto m = re.Match("from 2024-05 to 2025-06");
  ASSERT_TRUE(m.matched);
  EXPECT_EQ(m[0], "2024-05");
  EXPECT_EQ(m[1], "2024");
  // The offset counts bytes: "from " is 5 bytes.
  EXPECT_EQ(m.groups[0].offset, 5u);
  auto all = re.MatchAll("from 2024-05 to 2025-06");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1][2], "06");
  // The subject is two characters in three bytes. x* matches empty before each character and at
  // the end, which gives 3 matches, where stepping by byte would give 4.
  EXPECT_EQ(RegEx("x*").MatchAll("a\xC3\xA9").size(), 3u) << "empty matches step whole characters";
  EXPECT_EQ(re.Replace("2024-05!", "$2/$1"), "05/2024!");
  EXPECT_FALSE(RegEx("(a)|b").Match("b").groups[1].found);
}

TEST(RegEx, OptionsAndUtf8) {
  EXPECT_TRUE(RegEx("select", RegEx::IgnoreCase).IsMatch("SELECT 1"));
  EXPECT_FALSE(RegEx("select").IsMatch("SELECT 1"));
  EXPECT_EQ(RegEx("^.$").Match("\xE2\x82\xAC")[0], "\xE2\x82\xAC") << "a dot is one character, not one byte";
  EXPECT_TRUE(RegEx("^b$", RegEx::MultiLine).IsMatch("a\nb"));
  EXPECT_FALSE(RegEx("abc").IsMatch("ab\xFF")) << "invalid UTF-8 in the subject does not raise";
}

TEST(RegEx, BadPatternAndRunawayMatchRaise) {
  EXPECT_THROW(RegEx("(unclosed"), Exception);
  // The nested alternation with a final b forces backtracking without end, and Match must raise
  // instead of running on.
  RegEx evil("^(a|a?)+$");
  std::string subject(5000, 'a');
  subject += 'b';
  EXPECT_THROW(evil.Match(subject), Exception);
}

TEST(RegEx, CachedCompilesOnce) {
  const RegEx& a = RegEx::Cached("[0-9]+");
  const RegEx& b = RegEx::Cached("[0-9]+");
  EXPECT_EQ(&a, &b);
  // The cache key includes the options, so the same pattern with IgnoreCase is a different object.
  EXPECT_NE(&RegEx::Cached("[0-9]+", RegEx::IgnoreCase), &a);
}
