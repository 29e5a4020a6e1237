/*
 * Checks the in-memory appender, which turns each message into a line of a colon-separated
 * millisecond time stamp, a tab and the text. Length is checked only on the Append that finds
 * AppendCount at 1000. The text is then cut from the front to MaxLength with six dots in place of
 * the removed part, keeping UTF-8 characters whole, and AppendCount is reset.
 */
#include "core/MemoryLogAppender.h"

#include "platform/rtl/RegEx.h"

#include <gtest/gtest.h>

TEST(MemoryLogAppender, LineIsTimeTabMessage) {
  TMemoryLogAppender log;
  log.Append("[info]\tx");
  EXPECT_TRUE(platform::rtl::RegEx(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\t\[info\]\tx\n$)")
                  .IsMatch(log.GetText()))
      << log.GetText();
  log.Clear();
  EXPECT_EQ(log.GetText(), "");
}

TEST(MemoryLogAppender, CutsOnlyOnEvery1001stAppend) {
  TMemoryLogAppender log;
  log.MaxLength = 1024;
  for (int i = 0; i < 1000; ++i)
    log.Append(std::string(40, 'a'));
  EXPECT_GT(log.GetText().size(), 1024u) << "no check during the first 1000 appends";
  std::string before = log.GetText();
  log.Append("last");
  std::string after = log.GetText();
  ASSERT_EQ(after.size(), 1024u);
  EXPECT_EQ(after.substr(0, 6), "......");
  EXPECT_EQ(after.substr(after.size() - 5), "last\n");
  // 1024 minus the 6 dots leaves 1018 bytes. The new line takes 29 of them (24 of stamp and tab,
  // plus "last\n"), so the old text keeps its last 989 bytes.
  EXPECT_EQ(after.substr(6, 1018 - 29), before.substr(before.size() - (1018 - 29)))
      << "the last 1018 bytes are kept (29 of them are the new line)";
  for (int i = 0; i < 1000; ++i)
    log.Append(std::string(40, 'b'));
  EXPECT_GT(log.GetText().size(), 40000u) << "the next 1000 appends leave it untouched";
  log.Append("again");
  EXPECT_EQ(log.GetText().size(), 1024u);
}

TEST(MemoryLogAppender, CutKeepsUtf8CharactersWhole) {
  TMemoryLogAppender log;
  log.MaxLength = 17; // keeps the last 11 bytes: the cut falls inside a 3-byte character
  std::string euros;
  for (int i = 0; i < 6; ++i)
    euros += "\xE2\x82\xAC";
  log.Lines.Add(euros); // 19 bytes of text with the line break
  log.AppendCount = 1000;
  log.TrimToMaxLength();
  // Dropping the partial euro sign leaves 16 bytes, one below MaxLength.
  EXPECT_EQ(log.GetText(), "......\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\n");
  EXPECT_EQ(log.AppendCount, 0);
}
