/*
 * Tests TNameValueList. Add takes the name whole, even when it contains "=", and lookups ignore
 * case. Lines given whole split at their first "=", and the first of two names that differ only in
 * case wins.
 */
#include "platform/rtl/NameValueList.h"

#include <gtest/gtest.h>

TEST(NameValueList, NamesMayHoldTheSeparatorAndLookupsIgnoreCase) {
  TNameValueList l;
  l.Add("a=b", "1");
  l.Add("Plain", "x=y");
  EXPECT_EQ(l.Values("A=B"), "1") << "a name with \"=\" is one name";
  EXPECT_EQ(l.Values("plain"), "x=y");
  EXPECT_EQ(l.IndexOfName("a"), -1);
  l.SetValue("PLAIN", "");
  EXPECT_EQ(l.IndexOfName("plain"), 1) << "an empty value keeps its entry";
  EXPECT_EQ(l.Values("plain"), "");
  l.SetValue("new", "v");
  // SetValue on a name not yet present appends a new entry.
  EXPECT_EQ(l.Lines(), (std::vector<std::string>{"a=b=1", "Plain=", "new=v"}));
}

TEST(NameValueList, LinesSplitAtTheFirstSeparatorAndTheFirstOfANameCounts) {
  // "Session" repeats "session" in another case. Values returns the first one.
  const TNameValueList l{"session", "session=/tmp/s.xlf", "logfile=/tmp/a=b.log", "Session=/other.xlf"};
  EXPECT_EQ(l.Names(0), "") << "a line without \"=\" has no name";
  EXPECT_EQ(l.ValueFromIndex(0), "session");
  EXPECT_EQ(l.Values("session"), "/tmp/s.xlf");
  EXPECT_EQ(l.Values("logfile"), "/tmp/a=b.log");
  EXPECT_EQ(l.IndexOfName(""), -1) << "an empty name matches nothing";
}
