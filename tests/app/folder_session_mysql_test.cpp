// N-to-1 imports through the program itself: an ".xln" session over a folder of workbooks (with
// a sub-folder) run by the built tabulon on the command line into the test MariaDB. Recursion
// and the filter choose the files, the file name arrives as a column, converted files are moved
// away without replacing anything, and a Replace load empties the table once for all files.
// Expected values come from LibreOffice's export of the fixture workbooks
// (tests/data/source/expected-Orders.csv); the workbooks were written by openpyxl, LibreOffice
// and Gnumeric.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace program_run;

// The rows that the given files bring, each with its file name, in the order of Content().
Rows ExpectedFor(std::vector<std::string> FileNames) {
  std::sort(FileNames.begin(), FileNames.end());
  Rows Out;
  for (const auto& F : FileNames)
    for (const auto& R : ExpectedOrders())
      Out.push_back(R + "|" + F);
  return Out;
}

struct TFolderSession {
  std::string DataFolder, Filter = "*.*", MoveToFolder, Table, LoadType = "0", Sheet;
  bool Recursive = false, MoveFiles = false;

  std::string Text() const {
    std::string T = "[Load]\nConvertType=ExcelSetToTable\nSourceType=ExcelSet\nDestType=Table\n";
    T += "DataFolder=" + DataFolder + "\nRecursive=" + (Recursive ? "1" : "0") + "\nFilter=" + Filter + "\n";
    T += std::string("MoveFiles=") + (MoveFiles ? "1" : "0") + "\nMoveToFolder=" + MoveToFolder + "\n";
    T += "FileNameAsColumn=1\nSheet=" + Sheet + "\nHeader=1\nMapColumns=0\n";
    T += "DestTable=" + Table + "\nLoadType=" + LoadType + "\n";
    T += "DestFields=order_id*int(11)**|customer*varchar(50)**|order_date*date*auto detect*|amount*double**|"
         "file_name*varchar(200)**\n";
    return T + "ErrorsToAllow=0\n";
  }
};

class FolderSessionImport : public ::testing::Test {
protected:
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    if (!Conn) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    Dir = ::testing::TempDir() + "folder-import-" + std::to_string(::getpid()) + "/";
    fs::remove_all(Dir);
    platform::rtl::ForceDirectories(Dir + "config");
    Data = Dir + "data";
    Table = testdb::UniqueName("monthly");
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
    Create();
  }
  void TearDown() override {
    Drop.reset();
    if (!Dir.empty()) fs::remove_all(Dir);
  }

  // The folder: three workbooks of different writers at the top, two in a sub-folder.
  void MakeFolder() {
    Copy("book.xlsx", "a.xlsx");
    Copy("book-lo.xlsx", "b.xlsx");
    Copy("book.ods", "c.ods");
    Copy("book-gnumeric.xlsx", "sub/d.xlsx");
    Copy("book-gnumeric.ods", "sub/e.ods");
  }
  void Copy(const std::string& Fixture, const std::string& Name) {
    fs::create_directories(fs::path(Data + "/" + Name).parent_path());
    fs::copy_file(DataFile(Fixture), Data + "/" + Name, fs::copy_options::overwrite_existing);
  }

  void Create(const std::vector<std::string>& Inserts = {}) {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table +
                  "` (order_id INT, customer VARCHAR(50), order_date DATE, amount DOUBLE, file_name "
                  "VARCHAR(200)) DEFAULT CHARSET=utf8mb4");
    for (const auto& V : Inserts)
      Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES " + V);
  }

  TFolderSession Session() const {
    TFolderSession S;
    S.DataFolder = Data;
    S.Table = Table;
    return S;
  }

  int Run(const TFolderSession& Session, const std::string& Name = "run") {
    const std::string File = Dir + Name + ".xln";
    std::ofstream(File) << Session.Text();
    LogFile = Dir + Name + ".log";
    fs::remove(LogFile);
    return RunSession(File, LogFile, Dir + "config");
  }
  std::string Log() const {
    return platform::rtl::FileExists(LogFile) ? platform::rtl::ReadFileText(LogFile) : "";
  }
  bool LogHas(const std::string& Text) const { return Log().find(Text) != std::string::npos; }

  Rows Content() {
    return Select(*Conn, "select order_id, customer, order_date, amount, file_name from `" + Table +
                             "` order by file_name, order_id");
  }

  std::unique_ptr<TUniConnection> Conn;
  std::unique_ptr<testdb::DropTable> Drop;
  std::string Dir, Data, Table, LogFile;
};

} // namespace

// The filter and the recursion decide which files arrive; every file's rows carry its name.
TEST_F(FolderSessionImport, RecursionAndFilterChooseTheFiles) {
  MakeFolder();
  struct TCase {
    const char* Filter;
    bool Recursive;
    std::vector<std::string> Files;
  } Cases[] = {
      {"*.xlsx", false, {"a.xlsx", "b.xlsx"}},
      {"*.xlsx", true, {"a.xlsx", "b.xlsx", "d.xlsx"}},
      {"*.ods", true, {"c.ods", "e.ods"}},
      {"*.*", true, {"a.xlsx", "b.xlsx", "c.ods", "d.xlsx", "e.ods"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Filter) + (C.Recursive ? " with sub-folders" : ""));
    Create();
    TFolderSession S = Session();
    S.Filter = C.Filter;
    S.Recursive = C.Recursive;
    EXPECT_EQ(Run(S), 0) << Log();
    EXPECT_EQ(Content(), ExpectedFor(C.Files));
    EXPECT_TRUE(LogHas("Total " + std::to_string(C.Files.size()) + " files")) << Log();
    EXPECT_TRUE(LogHas("Failed (partly) 0 files")) << Log();
  }
}

// A Replace load over three files empties the table once, before the first file: the rows of
// every file stay. Moving into a folder that does not exist fails file by file as warnings in
// the run's log, and the run itself succeeds with the files left where they were.
TEST_F(FolderSessionImport, ReplaceEmptiesTheTableOnceAndFailedMovesAreWarnings) {
  Copy("book.xlsx", "a.xlsx");
  Copy("book.ods", "b.ods");
  Copy("orders.csv", "c.csv");
  Create({"(99,'stale','2000-01-01',1,'old.xlsx')"});
  TFolderSession S = Session();
  S.LoadType = "1";
  S.MoveFiles = true;
  S.MoveToFolder = Dir + "missing";
  EXPECT_EQ(Run(S), 0) << Log();
  EXPECT_EQ(Content(), ExpectedFor({"a.xlsx", "b.ods", "c.csv"}));
  for (const char* F : {"a.xlsx", "b.ods", "c.csv"}) {
    EXPECT_TRUE(fs::exists(Data + "/" + F)) << F;
    EXPECT_TRUE(LogHas("Move file " + Data + "/" + F + " to " + Dir + "missing/" + F + " failed: ")) << Log();
  }
  EXPECT_TRUE(LogHas("Succeeded 3 files")) << Log();
}

// Converted files move to the target folder, from the sub-folder too; a name already taken there
// gets a number instead of replacing the file; a file that failed stays in the data folder.
TEST_F(FolderSessionImport, ConvertedFilesMoveWithoutReplacingAnything) {
  Copy("book.xlsx", "a.xlsx");
  Copy("book-lo.xlsx", "sub/b.xlsx");
  std::ofstream(Data + "/broken.xlsx") << "PK this is no zip";
  const std::string Done = Dir + "done/";
  fs::create_directories(Done);
  std::ofstream(Done + "a.xlsx") << "earlier a";
  TFolderSession S = Session();
  S.Filter = "*.xlsx";
  S.Recursive = true;
  S.MoveFiles = true;
  S.MoveToFolder = Dir + "done";
  EXPECT_EQ(Run(S), 1) << Log();
  EXPECT_EQ(Content(), ExpectedFor({"a.xlsx", "b.xlsx"}));
  EXPECT_TRUE(LogHas("Total 3 files")) << Log();
  EXPECT_TRUE(LogHas("Succeeded 2 files")) << Log();
  EXPECT_TRUE(LogHas("Failed (partly) 1 files")) << Log();

  EXPECT_EQ(platform::rtl::ReadFileText(Done + "a.xlsx"), "earlier a");
  EXPECT_EQ(platform::rtl::ReadFileText(Done + "a (1).xlsx"),
            platform::rtl::ReadFileText(DataFile("book.xlsx")));
  EXPECT_EQ(platform::rtl::ReadFileText(Done + "b.xlsx"),
            platform::rtl::ReadFileText(DataFile("book-lo.xlsx")));
  EXPECT_FALSE(fs::exists(Data + "/a.xlsx"));
  EXPECT_FALSE(fs::exists(Data + "/sub/b.xlsx"));
  EXPECT_TRUE(fs::exists(Data + "/broken.xlsx"));
  EXPECT_FALSE(LogHas("failed: ")) << Log();
}

// A file of a kind that names its own sheet (a CSV file's one sheet is named after the file) is
// read from that sheet whatever sheet the session names, so a folder session saved with its
// first file's sheet takes every file: two CSV files, and a folder of a workbook, an
// OpenDocument file and a CSV file. With no sheet named, each file's first sheet is read, also
// where the first sheets have different names.
TEST_F(FolderSessionImport, EveryFileOfAFolderIsReadWhateverItsFirstSheetIsNamed) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files; // fixture, name in the folder
    std::string Sheet;
  } Cases[] = {
      {"two CSV files, the first one's sheet named", {{"orders.csv", "a.csv"}, {"orders.csv", "b.csv"}}, "a"},
      {"workbook, OpenDocument and CSV, the workbook's sheet named",
       {{"book.xlsx", "a.xlsx"}, {"book.ods", "b.ods"}, {"orders.csv", "c.csv"}},
       "Orders"},
      {"first sheets of other names, none named",
       {{"book.xlsx", "a.xlsx"}, {"first-sheet-sales.ods", "b.ods"}, {"orders.csv", "c.csv"}},
       ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove_all(Data);
    std::vector<std::string> Names;
    for (const auto& [Fixture, Name] : C.Files) {
      Copy(Fixture, Name);
      Names.push_back(Name);
    }
    Create();
    TFolderSession S = Session();
    S.Sheet = C.Sheet;
    EXPECT_EQ(Run(S), 0) << Log();
    EXPECT_EQ(Content(), ExpectedFor(Names)) << Log();
    EXPECT_TRUE(LogHas("Succeeded " + std::to_string(Names.size()) + " files")) << Log();
    EXPECT_FALSE(LogHas("No Sheet")) << Log();
  }
}
