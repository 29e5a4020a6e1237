// What the source side of an import tells the user, through the program itself: session files
// run by the built tabulon on the command line into the test MariaDB, checked by the rows of the
// table, the run's log and the exit code. The workbooks come from programs nobody here wrote
// (tools/make-*-fixtures.*); the expected values from independent readers (openpyxl, xlrd,
// LibreOffice's export as shown), as each test says.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace program_run;

struct TSourceSession {
  std::string File, Sheet, Table, Fields, LoadType = "1", Extra;

  std::string Text() const {
    std::string T = "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n";
    T += "SourceFile=" + File + "\nSheet=" + Sheet + "\nHeader=1\n";
    T += "DestTable=" + Table + "\nLoadType=" + LoadType + "\nDestFields=" + Fields + "\n";
    return T + "ErrorsToAllow=0\n" + Extra;
  }
};

class SourceTruth : public ::testing::Test {
protected:
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    if (!Conn) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    Dir = ::testing::TempDir() + "source-truth-" + std::to_string(::getpid()) + "/";
    platform::rtl::ForceDirectories(Dir + "config");
    Table = testdb::UniqueName("src");
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void TearDown() override {
    Drop.reset();
    if (!Dir.empty()) std::system(("rm -rf " + Quote(Dir)).c_str());
  }

  void Create(const std::string& Columns) {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Columns + ") DEFAULT CHARSET=utf8mb4");
  }
  TSourceSession Session(const std::string& File, const std::string& Fields, const std::string& Sheet = "") {
    TSourceSession S;
    S.File = File;
    S.Sheet = Sheet;
    S.Table = Table;
    S.Fields = Fields;
    return S;
  }
  int Run(const TSourceSession& S, const std::string& Name = "run") {
    const std::string File = Dir + Name + ".xlf";
    std::ofstream(File) << S.Text();
    LogFile = Dir + Name + ".log";
    return RunSession(File, LogFile, Dir + "config");
  }
  std::string Log() const {
    return platform::rtl::FileExists(LogFile) ? platform::rtl::ReadFileText(LogFile) : "";
  }
  bool Logged(const std::string& Text) const { return Log().find(Text) != std::string::npos; }
  Rows Query(const std::string& Sql) { return Select(*Conn, Sql); }
  std::string One(const std::string& Sql) {
    Rows R = Query(Sql);
    return R.empty() ? "(none)" : R.front();
  }

  std::unique_ptr<TUniConnection> Conn;
  std::unique_ptr<testdb::DropTable> Drop;
  std::string Dir, Table, LogFile;
};

} // namespace

// A sheet's declared used range is a hint, never a limit: whether it is short, absent, one cell
// or narrower than the values, every run stores exactly the rows of a whole read (openpyxl reads
// back data row i as i and i + 0.5; dim-narrow's row 7,000 also holds "far" in column D, with
// column C empty).
TEST_F(SourceTruth, StreamedSheetsStoreExactlyTheRowsOfAWholeReadInEveryRun) {
  struct TCase {
    const char* File;
    const char* Columns;
    const char* Fields;
    const char* Check; // one row: count, distinct ids, first, last, rows whose values disagree
    const char* Want;
    int Runs = 20;
  } Cases[] = {
      {"dim-short.xlsx", "id INT, half DOUBLE", "id*int(11)**|half*double**",
       "count(*), count(distinct id), min(id), max(id), sum(half * 2 <> id * 2 + 1)",
       "10000|10000|1|10000|0"},
      {"dim-absent.xlsx", "id INT, half DOUBLE", "id*int(11)**|half*double**",
       "count(*), count(distinct id), min(id), max(id), sum(half * 2 <> id * 2 + 1)",
       "10000|10000|1|10000|0"},
      {"dim-onecell.xlsx", "id INT", "id*int(11)**", "count(*), count(distinct id), min(id), max(id), 0",
       "5000|5000|1|5000|0", 5},
      {"dim-narrow.xlsx", "id INT, half DOUBLE, c VARCHAR(10), d VARCHAR(10)",
       "id*int(11)**|half*double**|c*varchar(10)**|d*varchar(10)**",
       "count(*), count(distinct id), min(id), max(id), "
       "sum(half * 2 <> id * 2 + 1) + sum(coalesce(c, '') <> '') + sum((id = 7000) <> (coalesce(d, '') = "
       "'far'))",
       "10000|10000|1|10000|0"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Create(C.Columns);
    const TSourceSession S = Session(DataFile(C.File), C.Fields, "Data");
    for (int Round = 1; Round <= C.Runs; ++Round) {
      SCOPED_TRACE("run " + std::to_string(Round));
      ASSERT_EQ(Run(S), 0) << Log();
      EXPECT_TRUE(Logged(C.File)) << Log();
      EXPECT_FALSE(Logged("[error]")) << Log();
      ASSERT_EQ(One(std::string("select ") + C.Check + " from `" + Table + "`"), C.Want) << Log();
    }
  }
}

// A named sheet that exists but holds no values (book.xlsx's "Empty", which openpyxl wrote
// without cells) imports no rows and succeeds; a sheet that does not exist still fails.
TEST_F(SourceTruth, AnEmptySheetImportsNoRowsAndSucceeds) {
  Create("order_id INT, customer VARCHAR(50)");
  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (9, 'kept')");
  TSourceSession S = Session(DataFile("book.xlsx"), "order_id*int(11)**|customer*varchar(50)**", "Empty");
  S.LoadType = "0";
  EXPECT_EQ(Run(S), 0) << Log();
  EXPECT_TRUE(Logged("0 records")) << Log();
  EXPECT_EQ(Query("select * from `" + Table + "`"), Rows{"9|kept"});

  S.Sheet = "Missing";
  EXPECT_NE(Run(S, "missing"), 0) << Log();
  EXPECT_TRUE(Logged("\"Missing\"")) << Log();
}
