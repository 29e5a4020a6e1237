/*
 * Exercises StringList: lookups that ignore case until CaseSensitive is set, index checks that
 * throw EListError with the index in the message, splitting text on CR, LF or CRLF, loading and
 * saving files, Split that keeps empty pieces, and a sort that orders letters without regard to
 * case.
 */
#include "platform/rtl/StringList.h"

#include "TestDir.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"

#include <gtest/gtest.h>

using platform::rtl::StringList;

TEST(StringList, LookupIgnoresCaseUnlessCaseSensitive) {
  StringList p{"a", "flag"};
  EXPECT_EQ(p.IndexOf("FLAG"), 1);
  p.CaseSensitive = true;
  EXPECT_EQ(p.IndexOf("FLAG"), -1);
}

TEST(StringList, IndexOutsideTheListRaisesListError) {
  StringList l{"a", "b"};
  EXPECT_THROW(l.Get(2), EListError);
  EXPECT_THROW(l.Get(-1), EListError);
  EXPECT_THROW(l.Delete(2), EListError);
  EXPECT_THROW(l.Insert(3, "x"), EListError);
  // Insert at Count() appends, so index 2 on a two-item list is allowed while index 3 throws.
  l.Insert(2, "c");
  EXPECT_EQ(l.Join("|"), "a|b|c");
  try {
    l.Get(7);
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index (7) out of bounds");
  }
}

TEST(StringList, TextSplitsOnAnyLineEndAndFilesRoundTrip) {
  struct Case {
    const char* text;
    const char* joined;
    int count;
  } cases[] = {{"a\r\nb\nc\rd", "a|b|c|d", 4}, {"a\n\nb\n", "a||b", 3}, {"", "", 0}, {"\n", "", 1}};
  for (const auto& c : cases) {
    StringList l;
    l.SetText(c.text);
    EXPECT_EQ(l.Count(), c.count) << c.text;
    EXPECT_EQ(l.Join("|"), c.joined);
  }
  TestDir dir;
  platform::rtl::WriteFileAtomic(dir.File("l.txt"), "\xEF\xBB\xBFone\r\ntwo\r\n");
  StringList l;
  l.LoadFromFile(dir.File("l.txt"));
  // Loading drops the three leading bytes and the CR before each LF, which leaves two lines.
  EXPECT_EQ(l.Join("|"), "one|two");
  l.Add("three");
  l.SaveToFile(dir.File("l.txt"));
  // Saving ends every line with a bare LF, the last line included.
  EXPECT_EQ(platform::rtl::ReadFileText(dir.File("l.txt")), "one\ntwo\nthree\n");
  EXPECT_THROW(l.LoadFromFile(dir.File("missing.txt")), EInOutError);
}

TEST(StringList, SplitKeepsEmptyPiecesAndSortFoldsCase) {
  StringList l;
  l.Split("a||b|", "|");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l[3], "");
  l.Split("", "|");
  EXPECT_EQ(l.Count(), 0);
  StringList s{"b", "C", "a", "B"};
  s.Sort();
  // Sorting ignores case, so "b" and "B" sit together between "a" and "C"; in this case "b" comes
  // before "B".
  EXPECT_EQ(s.Join(","), "a,b,B,C");
}
