// The CSV bad-row file: created at the first failed row only, quoting that keeps a row on one
// line, batch texts followed by later rows in the same file, a file per source path, and the
// files of earlier runs left alone.
#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "source/BadFileCreator.h"
#include "tests/session/support/CsvRecords.h"
#include "tests/session/support/MemoryDataReader.h"
#include "tests/session/support/MemoryStore.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

namespace {

// Tests TBadFileCreator, which writes the rejected rows of a memory source to a CSV file in the
// application data folder. The file's name is derived from the reader's proposed bad-file name
// plus an eight-hex-digit suffix, so equal names in different folders get separate files.
// StartCreate creates nothing; the first WriteBadRow or WriteBadText creates the file with a
// byte-order mark and, when the reader has one, the header, and without either call EndCreate
// leaves no file. Quotes are doubled, LF is dropped and CR becomes a space, so each row stays on
// one line, and batch texts are written verbatim in order with the rows. A later run of the same
// source that writes bad rows moves the earlier file to .bak, and a run without failures leaves
// earlier files in place.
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
  // The name depends on the proposed path, not on its folder, and always lands in the application
  // data folder.
  std::string Name = BadFileNameInFolder("/elsewhere/sheet_bad.csv", GetAppDataDir());
  EXPECT_TRUE(std::regex_match(Name, std::regex(GetAppDataDir() + "sheet_bad_[0-9a-f]{8}\\.csv"))) << Name;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The previous case's file is removed so that the existence checks reflect this case only.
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
    // Current is the reader's row number; one Next reaches row 1, so the first data row needs one
    // advance.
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
      // The expected text follows the three-byte byte-order mark.
      EXPECT_EQ(ReadAll(Name), "\xEF\xBB\xBF" + C.Expected);
    }
  }
}

// Returns 0 when stat fails; comparing inodes shows whether the file was replaced rather than
// appended to.
ino_t Inode(const std::string& Name) {
  struct stat St {};
  return ::stat(Name.c_str(), &St) == 0 ? St.st_ino : 0;
}

TEST(BadFileCsvTest, HeaderAndRowsReadBackAsCsvFromOneStream) {
  MemoryTables().clear();
  // The header holds quotes, a comma and non-ASCII text, so reading the file back checks the
  // quoting across all of them.
  std::vector<std::string> Header = {"Id", "Say \"hi\"", "a,b", "Größe"};
  std::vector<std::vector<std::string>> Rows = {
      {"1", "x", "y", "z"}, {"2", "\"quoted\", and more", "", "中文 😀"}, {"3", "\"", "\"\"", ","}};
  AddMemoryTable("quotes", Header, Rows);
  TMemoryDataReader Reader;
  Reader.TableName = "quotes";
  Reader.BadFileName = "/data/in/quotes_bad.csv";
  Reader.SetHasHeader(true);
  Reader.Open();
  TBadFileCreator Bad;
  Bad.SetDataReader(Reader);
  Bad.StartCreate();
  Reader.Next();
  Bad.WriteBadRow(); // row 1
  std::string Name = Bad.GetFileName();
  ino_t First = Inode(Name);
  Bad.WriteBadText("\"9\",\"from a batch\",\"\",\"\"\r\n");
  Reader.Next();
  Bad.WriteBadRow(); // row 2
  EXPECT_EQ(Inode(Name), First) << "the file is neither reopened nor rotated within a run";
  EXPECT_FALSE(platform::rtl::FileExists(Name + ".bak"));
  Reader.Next();
  Bad.WriteBadRow(); // row 3
  Bad.EndCreate();
  std::string Text = ReadAll(Name);
  ASSERT_EQ(Text.substr(0, 3), "\xEF\xBB\xBF");
  // Parsing after the byte-order mark yields the header, row 1, the batch record, then rows 2 and
  // 3, in the order they were written.
  auto Records = ReadCsv(Text.substr(3));
  EXPECT_EQ(Records, (std::vector<std::vector<std::string>>{
                         Header, Rows[0], {"9", "from a batch", "", ""}, Rows[1], Rows[2]}));
}

TEST(BadFileCsvTest, SameNameInTwoFoldersKeepsTwoFiles) {
  MemoryTables().clear();
  AddMemoryTable("t", {"v"}, {{"a"}, {"b"}});
  // Run opens the reader on row 1, optionally writes that row as bad, and returns the file name
  // the creator chose.
  auto Run = [](const std::string& Proposed, bool Fail) {
    TMemoryDataReader Reader;
    Reader.TableName = "t";
    Reader.BadFileName = Proposed;
    Reader.Open();
    Reader.Next();
    TBadFileCreator Bad;
    Bad.SetDataReader(Reader);
    Bad.StartCreate();
    if (Fail) Bad.WriteBadRow();
    Bad.EndCreate();
    return Bad.GetFileName();
  };
  std::string A = Run("/one/prices_bad.csv", true);
  std::string B = Run("/two/prices_bad.csv", true);
  EXPECT_NE(A, B);
  EXPECT_EQ(platform::rtl::ExtractFilePath(A), GetAppDataDir());
  EXPECT_EQ(platform::rtl::ExtractFilePath(B), GetAppDataDir());
  EXPECT_TRUE(platform::rtl::FileExists(A));
  EXPECT_TRUE(platform::rtl::FileExists(B));
  EXPECT_FALSE(platform::rtl::FileExists(A + ".bak")) << "the other source's run did not touch it";
  EXPECT_EQ(Run("/one/prices_bad.csv", true), A) << "the same source keeps its name";
  // The repeated run for /one moved A's earlier file to .bak before writing its own.
  EXPECT_TRUE(platform::rtl::FileExists(A + ".bak"));

  // A run without failures leaves the files of earlier runs alone: it did not create them.
  Run("/one/prices_bad.csv", false);
  Run("/two/prices_bad.csv", false);
  EXPECT_TRUE(platform::rtl::FileExists(A));
  EXPECT_TRUE(platform::rtl::FileExists(B));
}

} // namespace
