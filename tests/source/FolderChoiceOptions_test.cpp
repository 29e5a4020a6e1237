/*
 * Checks how a folder source saves and loads its session keys, including the older Ext key; how
 * equality is decided; and how files found in the folder are named, indexed, selected and moved
 * after conversion. FolderFixture builds a temp tree with a sibling "data2" folder, so a path that
 * merely starts with the data folder's path can be shown not to count as inside it. Options sets
 * folder, filter and recursion and then calls AfterLoad, after which the item list reflects the
 * folder. LogCapture attaches memory appenders to the global and "cmdline" loggers, so the move
 * tests can read warnings from each.
 */
#include "source/FolderChoiceOptions.h"

#include "core/Log.h"
#include "core/MemoryLogAppender.h"
#include "platform/rtl/Exception.h"
#include "source/ExcelSourceOptions.h"
#include "tests/source/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace textfile_test;
namespace fs = std::filesystem;

namespace {

// A data folder with two workbooks at the top, one in a sub-folder and a neighbour folder whose
// name begins with the data folder's.
struct FolderFixture {
  std::string Root = NewDir();
  std::string Data = Root + "data";
  // notes.txt is left out by the "*.csv" filter. sub/c.csv shows up only when the search is
  // recursive.
  FolderFixture() {
    fs::create_directories(Data + "/sub");
    fs::create_directories(Root + "data2");
    Write(Data + "/a.csv", "x\n1\n");
    Write(Data + "/b.csv", "x\n2\n");
    Write(Data + "/sub/c.csv", "x\n3\n");
    Write(Data + "/notes.txt", "n");
    Write(Root + "data2/d.csv", "x\n4\n");
  }
  std::unique_ptr<TFolderChoiceOptions> Options(bool Recursive) {
    auto O = std::make_unique<TFolderChoiceOptions>();
    O->DataFolder = Data;
    O->Filter = "*.csv";
    O->Recursive = Recursive;
    O->AfterLoad();
    return O;
  }
};

struct LogCapture {
  TMemoryLogAppender Global, CmdLine;
  LogCapture() {
    TLog::GetGlobalLogger()->AddAppender(&Global);
    TLog::GetLogger("cmdline")->AddAppender(&CmdLine);
  }
  bool Has(const TMemoryLogAppender& A, const std::string& Text) const {
    return A.GetText().find(Text) != std::string::npos;
  }
};

} // namespace

TEST(FolderChoiceOptions, SessionKeysRoundTripAndOlderExtKey) {
  FolderFixture F;
  std::string Session = F.Root + "s.xln";
  auto OPtr = F.Options(true);
  TFolderChoiceOptions& O = *OPtr;
  O.FileNameAsColumn = true;
  O.WithoutFileExt = true;
  O.MoveFiles = true;
  O.MoveToFolder = F.Root + "done";
  O.SaveToFile(Session, "Load");
  // Keys are written in a fixed order with Booleans as 1. WithoutFileExt is not written.
  EXPECT_EQ(Read(Session), "[Load]\nDataFolder=" + F.Data +
                               "\nRecursive=1\nFilter=*.csv\nMoveFiles=1\nMoveToFolder=" + F.Root +
                               "done\nFileNameAsColumn=1\n");

  TFolderChoiceOptions Back;
  Back.LoadFromFile(Session, "Load");
  EXPECT_TRUE(Back.IsEqual(O));
  EXPECT_EQ(Back.MoveToFolder, F.Root + "done");
  EXPECT_TRUE(Back.MoveFiles);
  EXPECT_TRUE(Back.FileNameAsColumn);
  EXPECT_FALSE(Back.WithoutFileExt) << "never kept in the session";
  EXPECT_EQ(Back.GetItemCount(), 3) << "loading scans the folder";

  // Filter wins over Ext. Ext is used when Filter is missing or empty. Only lower-case "all" means
  // "*.*", so "ALL" gives "*.ALL". No key at all gives "*.*". Recursive accepts "True" and "-1" as
  // true.
  struct Case {
    const char* Keys;
    const char* Filter;
    bool Recursive;
  } Cases[] = {
      {"Filter=*.xlsx\nExt=csv\n", "*.xlsx", false},
      {"Ext=csv\n", "*.csv", false},
      {"Filter=\nExt=xls\n", "*.xls", false},
      {"Ext=all\n", "*.*", false},
      {"Ext=ALL\n", "*.ALL", false},
      {"", "*.*", false},
      {"Recursive=True\n", "*.*", true},
      {"Recursive=-1\n", "*.*", true},
      {"Recursive=0\n", "*.*", false},
  };
  for (const auto& C : Cases) {
    // The session file is rewritten for each case with only DataFolder and that case's keys.
    Write(Session, std::string("[Load]\nDataFolder=") + F.Data + "\n" + C.Keys);
    TFolderChoiceOptions L;
    L.LoadFromFile(Session, "Load");
    EXPECT_EQ(L.Filter, C.Filter) << C.Keys;
    EXPECT_EQ(L.Recursive, C.Recursive) << C.Keys;
  }
}

// Only the folder, the filter (compared with case) and recursion decide equality. Move settings
// and the file-name column do not.
TEST(FolderChoiceOptions, EqualityIsFolderFilterAndRecursion) {
  FolderFixture F;
  auto APtr = F.Options(false);
  TFolderChoiceOptions& A = *APtr;
  struct Case {
    const char* What;
    void (*Change)(TFolderChoiceOptions&);
    bool Equal;
  } Cases[] = {
      {"nothing", [](TFolderChoiceOptions&) {}, true},
      {"move", [](TFolderChoiceOptions& O) { O.MoveFiles = true, O.MoveToFolder = "/x"; }, true},
      {"file name column", [](TFolderChoiceOptions& O) { O.FileNameAsColumn = true; }, true},
      {"folder", [](TFolderChoiceOptions& O) { O.DataFolder += "/sub"; }, false},
      {"filter case", [](TFolderChoiceOptions& O) { O.Filter = "*.CSV"; }, false},
      {"recursion", [](TFolderChoiceOptions& O) { O.Recursive = true; }, false},
  };
  for (const auto& C : Cases) {
    auto BPtr = F.Options(false);
    TFolderChoiceOptions& B = *BPtr;
    C.Change(B);
    EXPECT_EQ(A.IsEqual(B), C.Equal) << C.What;
  }
}

TEST(FolderChoiceOptions, ItemsAreNamedRelativeToTheDataFolder) {
  FolderFixture F;
  auto FlatPtr = F.Options(false);
  TFolderChoiceOptions& Flat = *FlatPtr;
  // Items are listed relative to the data folder and sorted. Without recursion the sub-folder's
  // file is missing.
  EXPECT_EQ(Flat.GetItemList(), (std::vector<std::string>{"a.csv", "b.csv"}));
  auto OPtr = F.Options(true);
  TFolderChoiceOptions& O = *OPtr;
  EXPECT_EQ(O.GetItemList(), (std::vector<std::string>{"a.csv", "b.csv", "sub/c.csv"}));
  EXPECT_EQ(O.GetItemCount(), 3);
  EXPECT_EQ(O.GetCurrentItem(), F.Data + "/a.csv");
  EXPECT_EQ(O.GetItemsText(), F.Data);

  // GetItemName cleans up doubled slashes and "./", and returns a path relative to the data
  // folder. A path outside the folder, the folder itself and a name that is already relative all
  // come back unchanged.
  struct Case {
    std::string Path, Name;
  } Names[] = {
      {F.Data + "/sub/c.csv", "sub/c.csv"},
      {F.Data + "//sub/./c.csv", "sub/c.csv"},
      // A neighbour whose path merely begins with the data folder's is not inside it.
      {F.Root + "data2/d.csv", F.Root + "data2/d.csv"},
      {F.Data, F.Data},
      {"sub/c.csv", "sub/c.csv"},
  };
  for (const auto& C : Names)
    EXPECT_EQ(O.GetItemName(C.Path), C.Name) << C.Path;
  EXPECT_EQ(O.GetItemPath("sub/c.csv"), F.Data + "/sub/c.csv");
  EXPECT_EQ(O.GetItemPath(F.Root + "data2/d.csv"), F.Root + "data2/d.csv");
  // A trailing slash on DataFolder changes neither item paths nor item names.
  O.DataFolder += "/";
  EXPECT_EQ(O.GetItemPath("sub/c.csv"), F.Data + "/sub/c.csv");
  EXPECT_EQ(O.GetItemName(F.Data + "/sub/c.csv"), "sub/c.csv");

  // An index can be looked up by relative or by full path. A bare "c.csv" is not found, because
  // the item is "sub/c.csv".
  EXPECT_EQ(O.IndexOfItem("sub/c.csv"), 2);
  EXPECT_EQ(O.IndexOfItem(F.Data + "/b.csv"), 1);
  EXPECT_EQ(O.IndexOfItem("c.csv"), -1);
  EXPECT_EQ(O.IndexOfItem(F.Root + "data2/d.csv"), -1);
  // The title keeps the sub-folder and drops the extension.
  EXPECT_EQ(O.GetItemTitle(F.Data + "/sub/c.csv"), "sub/c");
  EXPECT_EQ(O.GetDestItemName(F.Data + "/a.csv"), "a");
}

TEST(FolderChoiceOptions, SelectItemPointsTheFileSourceAtTheFile) {
  FolderFixture F;
  auto OPtr = F.Options(true);
  TFolderChoiceOptions& O = *OPtr;
  O.FileNameAsColumn = true;
  O.WithoutFileExt = true;
  TExcelSourceOptions Source;
  // Index 2 is sub/c.csv in sorted order. Selecting it copies the path and both file-name flags
  // into the source, and the item name becomes "c".
  O.SelectItem(Source, 2);
  EXPECT_EQ(Source.SourceFile, F.Data + "/sub/c.csv");
  EXPECT_TRUE(Source.FileNameAsColumn);
  EXPECT_TRUE(Source.WithoutFileExt);
  EXPECT_EQ(Source.ItemName, "c");
  // Indexes out of range throw EListError and leave the previously selected file in place.
  for (int Bad : {-1, 3})
    EXPECT_THROW(O.SelectItem(Source, Bad), EListError) << Bad;
  EXPECT_EQ(Source.SourceFile, F.Data + "/sub/c.csv");
}

TEST(FolderChoiceOptions, MovedFilesNeverReplaceAFileInTheTargetFolder) {
  FolderFixture F;
  std::string Done = F.Root + "done/";
  fs::create_directories(Done);
  // A name that is taken gets " (n)" with the first free n. a.csv is taken, so a.csv arrives as "a
  // (1).csv". c.csv and "c (1).csv" are taken, so c.csv arrives as "c (2).csv".
  Write(Done + "a.csv", "old a");
  Write(Done + "c.csv", "old c");
  Write(Done + "c (1).csv", "old c 1");
  auto OPtr = F.Options(true);
  TFolderChoiceOptions& O = *OPtr;
  O.MoveFiles = true;
  O.MoveToFolder = F.Root + "done";
  LogCapture Log;
  // The run names a workbook item with its sheet; b.csv did not convert.
  O.AfterConvertItems({F.Data + "/a.csv sheet: Sheet1", F.Data + "/sub/c.csv", F.Root + "data2/d.csv"});

  EXPECT_EQ(Read(Done + "a.csv"), "old a");
  EXPECT_EQ(Read(Done + "a (1).csv"), "x\n1\n");
  EXPECT_EQ(Read(Done + "c.csv"), "old c");
  EXPECT_EQ(Read(Done + "c (1).csv"), "old c 1");
  EXPECT_EQ(Read(Done + "c (2).csv"), "x\n3\n");
  EXPECT_FALSE(fs::exists(F.Data + "/a.csv"));
  EXPECT_FALSE(fs::exists(F.Data + "/sub/c.csv"));
  EXPECT_TRUE(fs::exists(F.Data + "/b.csv"));
  EXPECT_TRUE(fs::exists(F.Root + "data2/d.csv")) << "a file outside the set is never moved";
  EXPECT_TRUE(Log.Has(Log.Global, "Move file " + F.Data + "/a.csv to " + Done + "a (1).csv"));
  EXPECT_TRUE(Log.Has(Log.Global, "Move file " + F.Data + "/sub/c.csv to " + Done + "c (2).csv"));
  EXPECT_TRUE(Log.Has(Log.CmdLine, "[warn]\tMove file skipped, not a file of the folder"));
  EXPECT_FALSE(Log.Has(Log.CmdLine, "failed"));
}

// Moving into a missing folder fails for each file with a warning, but each file is still
// attempted. A source file that no longer exists is a warning too, and the other file moves.
TEST(FolderChoiceOptions, AFailedMoveIsAWarningAndTheOthersStillMove) {
  FolderFixture F;
  auto OPtr = F.Options(false);
  TFolderChoiceOptions& O = *OPtr;
  O.MoveFiles = true;
  O.MoveToFolder = F.Root + "missing";
  LogCapture Log;
  O.MoveConvertedFiles({F.Data + "/a.csv", F.Data + "/b.csv"});
  EXPECT_TRUE(fs::exists(F.Data + "/a.csv"));
  EXPECT_TRUE(
      Log.Has(Log.CmdLine, "[warn]\tMove file " + F.Data + "/a.csv to " + F.Root + "missing/a.csv failed: "));
  EXPECT_TRUE(Log.Has(Log.CmdLine, "[warn]\tMove file " + F.Data + "/b.csv to "));

  O.MoveToFolder = F.Root + "ok";
  fs::create_directories(O.MoveToFolder);
  O.MoveConvertedFiles({F.Data + "/gone.csv", F.Data + "/b.csv"});
  EXPECT_TRUE(
      Log.Has(Log.Global, "[warn]\tMove file " + F.Data + "/gone.csv to " + F.Root + "ok/gone.csv failed: "));
  EXPECT_TRUE(fs::exists(F.Root + "ok/b.csv"));

  // Switched off, or without a target folder, nothing moves.
  O.MoveFiles = false;
  O.MoveConvertedFiles({F.Data + "/a.csv"});
  O.MoveFiles = true;
  O.MoveToFolder = "";
  O.MoveConvertedFiles({F.Data + "/a.csv"});
  EXPECT_TRUE(fs::exists(F.Data + "/a.csv"));
  EXPECT_TRUE(Log.Has(Log.CmdLine, "no Move To Folder is set"));
}
