/*
 * Tests for TFolderScanner. Each test builds a fresh folder with NewDir and writes its files into
 * it. ScanOf runs a scan, and the tests compare the Files, FileCount and FirstFile that come out.
 * The expectations cover several rules. Masks match the extension case-sensitively, while the name
 * part before it matches in any case. Dot-files and directories are never listed. FirstFile skips
 * empty files. A recursive scan lists a folder's files before its subfolders. Scanning again
 * without Reset adds to the earlier results.
 */
#include "source/FolderScanner.h"

#include "tests/source/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace textfile_test;

namespace {

// Strips Dir from each path that starts with it; rfind at position 0 is a prefix test. For
// example, Dir "/t/1/" and "/t/1/sub/b.csv" give "sub/b.csv". A path outside Dir is kept whole
// with an "OUTSIDE:" mark, so it fails the comparison visibly instead of being cut short.
std::vector<std::string> Relative(const std::vector<std::string>& Files, const std::string& Dir) {
  std::vector<std::string> Out;
  for (const auto& F : Files)
    Out.push_back(F.rfind(Dir, 0) == 0 ? F.substr(Dir.size()) : "OUTSIDE:" + F);
  return Out;
}

// Reset comes first so the scanner starts empty. The scanner is returned by value so callers can
// read its result fields.
TFolderScanner ScanOf(const std::string& Dir, const std::string& Mask, bool Recursive) {
  TFolderScanner S;
  S.Reset();
  S.SetFolder(Dir);
  S.SetFileMask(Mask);
  S.SetRecursive(Recursive);
  S.Scan();
  return S;
}

} // namespace

TEST(FolderScanner, MaskTakesExactlyItsExtension) {
  std::string Dir = NewDir();
  for (const char* Name : {"a.xls", "b.xlsx", "c.XLS", "d.csv", ".DS_Store", "x.DS_Store.csv", "noext",
                           "e.xls.bak", "sales_1.csv", "sales_22.csv"})
    Write(Dir + Name, "1");
  // A directory whose name fits "*.xls". It is absent from every expected list, so only files are
  // listed.
  std::filesystem::create_directory(Dir + "folder.xls");
  struct Case {
    const char* Mask;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"*.xls", {"a.xls"}},
      {"*.XLS", {"c.XLS"}},
      {"*.csv", {"d.csv", "sales_1.csv", "sales_22.csv"}},
      {"sales_?.csv", {"sales_1.csv"}},
      {"SALES_*.csv", {"sales_1.csv", "sales_22.csv"}},
      {"*.*", {"a.xls", "b.xlsx", "c.XLS", "d.csv", "e.xls.bak", "noext", "sales_1.csv", "sales_22.csv"}},
      {"*", {"noext"}},
      {"*.ods", {}},
  };
  for (const auto& C : Cases) {
    TFolderScanner S = ScanOf(Dir, C.Mask, false);
    EXPECT_EQ(Relative(S.Files, Dir), C.Expected) << C.Mask;
    // FileCount must agree with the size of Files for every mask, including the mask with no
    // matches.
    EXPECT_EQ(S.FileCount, static_cast<int>(C.Expected.size())) << C.Mask;
  }
}

// The empty file sorts first by name but is skipped as FirstFile; it still counts in FileCount.
// When every file is empty, FirstFile stays "".
TEST(FolderScanner, FirstFileIsTheFirstNonEmptyOneAndEmptyFilesStillCount) {
  std::string Dir = NewDir();
  Write(Dir + "a_empty.csv", "");
  Write(Dir + "b_data.csv", "x\n1\n");
  Write(Dir + "c_more.csv", "x\n2\n");
  TFolderScanner S = ScanOf(Dir, "*.csv", false);
  EXPECT_EQ(S.FileCount, 3);
  EXPECT_EQ(S.FirstFile, Dir + "b_data.csv");

  std::string Empty = NewDir();
  Write(Empty + "only.csv", "");
  TFolderScanner E = ScanOf(Empty, "*.csv", false);
  EXPECT_EQ(E.FileCount, 1);
  EXPECT_EQ(E.FirstFile, "");
}

TEST(FolderScanner, SubFolderFilesFollowTheirParentsAndAccumulate) {
  std::string Dir = NewDir();
  Write(Dir + "z.csv", "");
  Write(Dir + "a.csv", "");
  std::filesystem::create_directories(Dir + "sub/deeper");
  std::filesystem::create_directories(Dir + "b_sub");
  Write(Dir + "sub/b.csv", "1");
  Write(Dir + "sub/deeper/c.csv", "1");
  Write(Dir + "sub/deeper/skip.txt", "1");
  Write(Dir + "b_sub/d.csv", "1");

  TFolderScanner Flat = ScanOf(Dir, "*.csv", false);
  EXPECT_EQ(Relative(Flat.Files, Dir), (std::vector<std::string>{"a.csv", "z.csv"}));
  // Both top-level files are empty, so a flat scan finds no FirstFile.
  EXPECT_EQ(Flat.FirstFile, "");

  TFolderScanner Deep = ScanOf(Dir, "*.csv", true);
  // Top-level files come first in name order, then each subfolder in name order, with its own
  // files before its nested folders. FirstFile is b_sub/d.csv because a.csv and z.csv are empty.
  EXPECT_EQ(Relative(Deep.Files, Dir),
            (std::vector<std::string>{"a.csv", "z.csv", "b_sub/d.csv", "sub/b.csv", "sub/deeper/c.csv"}));
  EXPECT_EQ(Deep.FileCount, 5);
  EXPECT_EQ(Deep.FirstFile, Dir + "b_sub/d.csv");

  // Without Reset a second scan adds to the first; Reset starts afresh.
  Deep.Scan();
  // The second Scan appends the same 5 files again: 5 + 5 = 10.
  EXPECT_EQ(Deep.FileCount, 10);
  Deep.Reset();
  EXPECT_EQ(Deep.FileCount, 0);
  EXPECT_TRUE(Deep.Files.empty());
  EXPECT_EQ(Deep.FirstFile, "");
}

TEST(FolderScanner, LinkLoopsAndMissingFoldersEndTheScan) {
  std::string Dir = NewDir();
  Write(Dir + "a.csv", "1");
  std::filesystem::create_directory(Dir + "sub");
  Write(Dir + "sub/b.csv", "1");
  // The link "up" points back at Dir. The expected list holds each file once, so the link does not
  // add files.
  std::filesystem::create_directory_symlink("..", Dir + "sub/up");
  TFolderScanner S = ScanOf(Dir, "*.csv", true);
  EXPECT_EQ(Relative(S.Files, Dir), (std::vector<std::string>{"a.csv", "sub/b.csv"}));

  // A folder given without its final separator gets one.
  TFolderScanner NoSlash = ScanOf(Dir.substr(0, Dir.size() - 1), "*.csv", false);
  EXPECT_EQ(NoSlash.Files, (std::vector<std::string>{Dir + "a.csv"}));

  // A missing folder gives an empty result, and no exception is expected.
  TFolderScanner Missing = ScanOf(Dir + "missing/", "*.*", true);
  EXPECT_EQ(Missing.FileCount, 0);
  EXPECT_TRUE(Missing.Files.empty());
}
