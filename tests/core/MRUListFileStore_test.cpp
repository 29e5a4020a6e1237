/*
 * Checks a most-recent-first list kept in a text file, one entry per line. The constructor loads
 * the whole file even beyond the limit. Add inserts at the front and then deletes one entry from
 * the end, never removing duplicates, and each change rewrites the file with LF endings. Contains
 * ignores case, and bad indexes throw EListError. A file that cannot be written leaves the list in
 * memory and logs one warning on the cmdline logger.
 */
#include "core/MRUListFileStore.h"

#include "TempConfig.h"
#include "core/Log.h"
#include "core/MemoryLogAppender.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"

#include <gtest/gtest.h>

using platform::rtl::ReadFileText;
using platform::rtl::WriteFileAtomic;

TEST(MRUListFileStore, AddPutsNewestFirstAndDropsOneEntryPerCall) {
  TempConfig tmp;
  std::string file = tmp.Scratch() + "saved_tasks.txt";
  WriteFileAtomic(file, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
  TMRUListFileStore list(file, 5);
  EXPECT_EQ(list.Count(), 7) << "a longer file loads whole";
  list.Add("new");
  // With seven entries and a limit of five, Add keeps the count at seven, dropping "7" so that "6"
  // is now last.
  EXPECT_EQ(list.Count(), 7);
  EXPECT_EQ(list.Get(0), "new");
  EXPECT_EQ(list.Get(6), "6");
  list.Add("NEW");
  EXPECT_EQ(list.Count(), 7) << "one insertion, one deletion";
  EXPECT_EQ(list.Get(1), "new") << "an equal entry is not removed";
  // The CRLF file read in is written back with LF only.
  EXPECT_EQ(ReadFileText(file), "NEW\nnew\n1\n2\n3\n4\n5\n");
  EXPECT_TRUE(list.Contains("nEw"));
  EXPECT_FALSE(list.Contains("ne"));

  TMRUListFileStore fresh(tmp.Scratch() + "other.txt", 2);
  for (const char* s : {"a", "b", "c"})
    fresh.Add(s);
  // With a limit of two, adding "a", "b" and "c" keeps only the newest two.
  EXPECT_EQ(fresh.Items.Join(","), "c,b");
  fresh.Delete(0);
  EXPECT_EQ(ReadFileText(tmp.Scratch() + "other.txt"), "b\n");
  EXPECT_THROW(fresh.Get(1), EListError);
  EXPECT_THROW(fresh.Delete(-1), EListError);
}

// A list that cannot be written (no configuration folder) keeps its entries for this run and
// says so once in the run's log, instead of failing the run.
TEST(MRUListFileStore, UnwritableFileIsOneWarningInTheRunsLog) {
  TempConfig tmp;
  TMemoryLogAppender runLog;
  runLog.SetInfoLevel();
  TLogger* cmdline = TLog::GetLogger("cmdline");
  cmdline->AddAppender(&runLog);
  TMRUListFileStore list(tmp.Scratch() + "no/such/folder.txt", 5);
  EXPECT_NO_THROW(list.Add("x"));
  EXPECT_NO_THROW(list.Add("y"));
  cmdline->RemoveAppender(&runLog);
  EXPECT_EQ(list.Items.Join(","), "y,x");
  // Both Adds failed to save, yet only one warning reaches the log.
  ASSERT_EQ(runLog.Lines.Count(), 1);
  EXPECT_NE(runLog.GetText().find("[warn]\tThe recent list could not be saved"), std::string::npos);
  EXPECT_NE(runLog.GetText().find("no/such/folder.txt"), std::string::npos);
}
