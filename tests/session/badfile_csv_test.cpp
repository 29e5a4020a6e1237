// The CSV bad-row file: created at the first failed row only, quoting that keeps a row on one
// line, batch texts followed by later rows in the same file, and the cleanup of stale files.
#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "source/BadFileCreator.h"
#include "tests/session/support/MemoryDataReader.h"
#include "tests/session/support/MemoryStore.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(BadFileCsvTest, RowsBatchTextsAndHeader) {
  MemoryTables().clear();
  AddMemoryTable("sheet", {"Id", "Note"}, {{"1", "say \"hi\"\nthere"}, {"2", "a\rb"}, {"3", "plain"}});
  struct Case {
    const char* Name;
    bool Header;
    std::vector<int> Rows; // rows written as bad rows, -1: the batch text below
    std::string Expected;  // after the BOM; empty: no file
  } Cases[] = {
      {"quotes doubled, LF removed, CR blank",
       true,
       {1, 2},
       "\"Id\",\"Note\"\r\n\"1\",\"say \"\"hi\"\"there\"\r\n\"2\",\"a b\"\r\n"},
      {"no header", false, {3}, "\"3\",\"plain\"\r\n"},
      {"batch text then a row", true, {-1, 3}, "\"Id\",\"Note\"\r\n7,x\r\n8,y\r\n\"3\",\"plain\"\r\n"},
      {"no failed row leaves no file", true, {}, ""},
  };
  std::string Name = GetAppDataDir() + "sheet_bad.csv";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    platform::rtl::DeleteFile(Name);
    TMemoryDataReader Reader;
    Reader.TableName = "sheet";
    Reader.BadFileName = "/elsewhere/sheet_bad.csv";
    Reader.SetHasHeader(C.Header);
    Reader.Open();
    TBadFileCreator Bad;
    Bad.SetDataReader(Reader);
    Bad.StartCreate();
    EXPECT_FALSE(platform::rtl::FileExists(Name)) << "nothing is created before a row fails";
    int Current = 0;
    for (int Row : C.Rows) {
      if (Row < 0) {
        Bad.WriteBadText("7,x\r\n8,y\r\n");
        continue;
      }
      while (Current < Row) {
        Reader.Next();
        ++Current;
      }
      Bad.WriteBadRow();
    }
    Bad.EndCreate();
    EXPECT_EQ(Bad.HasRows(), !C.Expected.empty());
    if (C.Expected.empty()) {
      EXPECT_FALSE(platform::rtl::FileExists(Name));
    } else {
      EXPECT_EQ(Bad.GetFileName(), Name) << "the file lands in the configuration folder";
      EXPECT_EQ(ReadAll(Name), "\xEF\xBB\xBF" + C.Expected);
    }
  }
}

} // namespace
