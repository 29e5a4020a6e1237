// Whole imports through the program itself: session files run by the built tabulon on the
// command line into the test MariaDB, by every load type, into the database and into a SQL
// script that the mariadb client then runs. Expected values come from LibreOffice's export of
// the fixture workbooks (tests/data/source/expected-Orders.csv).
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace program_run;

struct TSessionText {
  std::string File, Sheet = "Orders", Table, LoadType = "1", Key, SaveTo, SqlFile;
  std::string Fields = OrdersFields;
  std::string Extra;

  std::string Text() const {
    std::string T = "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n";
    T += "SourceFile=" + File + "\nSheet=" + Sheet + "\nHeader=1\n";
    T += "DestTable=" + Table + "\nLoadType=" + LoadType + "\n";
    if (!Key.empty()) T += "UpdateKey=" + Key + "\n";
    if (!SaveTo.empty())
      T += "SaveTo=" + SaveTo + "\nSaveToSqlFile=" + SqlFile + "\nSqlToSqlEncoding=UTF-8\n";
    if (!Fields.empty()) T += "DestFields=" + Fields + "\n";
    return T + "ErrorsToAllow=0\n" + Extra;
  }
};

class SessionImport : public ::testing::Test {
protected:
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    if (!Conn) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    Dir = ::testing::TempDir() + "session-import-" + std::to_string(::getpid()) + "/";
    platform::rtl::ForceDirectories(Dir + "config");
    Table = testdb::UniqueName("orders");
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void TearDown() override {
    Drop.reset();
    if (!Dir.empty()) std::system(("rm -rf " + Quote(Dir)).c_str());
  }

  void Create(const std::vector<std::string>& Inserts = {}, const std::string& Columns = OrdersColumns) {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Columns + ") DEFAULT CHARSET=utf8mb4");
    for (const auto& V : Inserts)
      Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES " + V);
  }

  // Runs the program on the session; the exit code.
  int Run(const TSessionText& Session, const std::string& Name = "run") {
    const std::string File = Dir + Name + ".xlf";
    std::ofstream(File) << Session.Text();
    LogFile = Dir + Name + ".log";
    return RunSession(File, LogFile, Dir + "config");
  }
  std::string Log() const {
    return platform::rtl::FileExists(LogFile) ? platform::rtl::ReadFileText(LogFile) : "";
  }

  // The mariadb client on the script; true when it succeeds.
  bool RunClient(const std::string& File) {
    return program_run::RunClient(File, "/dev/null", "--default-character-set=utf8mb4");
  }

  // Imports the Orders sheet of the fixture into a table of these columns by Replace, and again
  // through the SQL script run by the mariadb client: both times the rows are Expected.
  void CheckFixture(const std::string& File, const std::string& Columns, const Rows& Expected) {
    TSessionText S;
    S.File = DataFile(File);
    S.Sheet = "";
    S.Table = Table;
    S.LoadType = "1";
    Create({"(9,'gone','2000-01-01',9)"}, Columns);
    EXPECT_EQ(Run(S), 0) << Log();
    EXPECT_EQ(Content(), Expected);

    Create({}, Columns);
    S.SaveTo = "SQL File";
    S.SqlFile = Dir + File + ".sql";
    EXPECT_EQ(Run(S, "script"), 0) << Log();
    ASSERT_TRUE(RunClient(S.SqlFile)) << platform::rtl::ReadFileText(S.SqlFile);
    EXPECT_EQ(Content(), Expected);
  }

  Rows Content() {
    return Select(*Conn,
                  "select order_id, customer, order_date, amount from `" + Table + "` order by order_id");
  }

  std::unique_ptr<TUniConnection> Conn;
  std::unique_ptr<testdb::DropTable> Drop;
  std::string Dir, Table, LogFile;
};

} // namespace

// Every load type, once straight into the table and once as a SQL script that the mariadb client
// runs on the same starting table: both end in the same rows.
TEST_F(SessionImport, EveryLoadTypeIntoTheTableAndThroughTheScript) {
  const Rows E = ExpectedOrders();
  ASSERT_EQ(E.size(), 4u);
  const std::vector<std::string> Before = {"(1,'old',NULL,0)", "(9,'kept','2000-01-01',9)"};
  const std::string Kept = "9|kept|2000-01-01|9";
  struct TCase {
    const char* LoadType; // as stored: 0 Append ... 3 Upsert
    const char* Name;
    std::vector<std::string> Start;
    Rows Expected;
  } Cases[] = {
      {"0", "Append", {"(9,'kept','2000-01-01',9)"}, {E[0], E[1], E[2], E[3], Kept}},
      {"1", "Replace", Before, {E[0], E[1], E[2], E[3]}},
      {"2", "Update", Before, {E[0], Kept}},
      {"3", "Upsert", Before, {E[0], E[1], E[2], E[3], Kept}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSessionText S;
    S.File = DataFile("book.xlsx");
    S.Table = Table;
    S.LoadType = C.LoadType;
    if (std::string(C.LoadType) >= "2") S.Key = "order_id";
    Create(C.Start);
    EXPECT_EQ(Run(S), 0) << Log();
    EXPECT_EQ(Content(), C.Expected);

    Create(C.Start);
    S.SaveTo = "SQL File";
    S.SqlFile = Dir + C.Name + ".sql";
    EXPECT_EQ(Run(S, std::string("script-") + C.Name), 0) << Log();
    EXPECT_EQ(Content(), Rows(C.Start.size() == 1 ? Rows{Kept} : Rows{"1|old|NULL|0", Kept}))
        << "the script target must leave the table alone";
    ASSERT_TRUE(RunClient(S.SqlFile)) << platform::rtl::ReadFileText(S.SqlFile);
    EXPECT_EQ(Content(), C.Expected);
  }
}

// "SQL File" without a file name is refused: nothing reaches the table and the log says why.
TEST_F(SessionImport, ScriptTargetWithoutFileNameFailsInsteadOfLoadingTheTable) {
  Create({"(9,'kept','2000-01-01',9)"});
  TSessionText S;
  S.File = DataFile("book.xlsx");
  S.Table = Table;
  S.LoadType = "1";
  S.SaveTo = "SQL File";
  S.SqlFile = "";
  EXPECT_NE(Run(S), 0);
  EXPECT_NE(Log().find("no SQL file name"), std::string::npos) << Log();
  EXPECT_EQ(Content(), Rows{"9|kept|2000-01-01|9"});
}

// The same workbook as written by other programs, each imported through a session file, cell
// by cell equal to LibreOffice's export; the SQL script of the same session gives the same table.
TEST_F(SessionImport, FixturesOfOtherProgramsArriveCellByCell) {
  const Rows E = ExpectedOrders();
  struct TCase {
    const char* File;
    const char* Writer;
  } Cases[] = {
      {"book.xlsx", "openpyxl"},
      {"book-lo.xlsx", "LibreOffice"},
      {"book-gnumeric.xlsx", "Gnumeric"},
      {"book.ods", "LibreOffice"},
      {"book-gnumeric.ods", "Gnumeric"},
      {"book-edited.ods", "LibreOffice, a comment added by hand"},
      {"book.xml", "Excel 2003 XML, checked by LibreOffice"},
      {"orders.csv", "LibreOffice"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.File) + " by " + C.Writer);
    CheckFixture(C.File, OrdersColumns, E);
  }
}

// Gnumeric's HTML of the same book writes -0.75 with the typographic minus U+2212, and
// LibreOffice reads that cell back as text (U+2212 and "0.75"), not as a number: into a text column
// it arrives byte for byte, and the other cells as in every other format.
TEST_F(SessionImport, HtmlOfGnumericArrivesAsLibreOfficeReadsIt) {
  Rows E = ExpectedOrders();
  ASSERT_EQ(E[3], "4|Dee|2020-02-29|-0.75");
  E[3] = "4|Dee|2020-02-29|\xE2\x88\x92"
         "0.75";
  CheckFixture("book.html",
               "order_id INT PRIMARY KEY, customer VARCHAR(50), order_date DATE, amount VARCHAR(20)", E);
}
