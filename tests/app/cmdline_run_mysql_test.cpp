// The command-line run as its users meet it, through the program itself: a scheduled run
// without a usable home folder, the conventions of the command line, exit codes, stopping by
// signal, progress and the messages of a run. Expected rows come from LibreOffice's export of the
// fixture workbook (tests/data/source/expected-Orders.csv).
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace program_run;

const char* const OrdersColumns =
    "order_id INT PRIMARY KEY, customer VARCHAR(50), order_date DATE, amount DOUBLE";
const char* const OrdersFields =
    "order_id*int(11)**|customer*varchar(50)**|order_date*date*auto detect*|amount*double**";

bool Has(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

class CmdLineRun : public ::testing::Test {
protected:
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    if (!Conn) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    Dir = ::testing::TempDir() + "cmdline-run-" + std::to_string(::getpid()) + "/";
    fs::remove_all(Dir);
    platform::rtl::ForceDirectories(Dir + "config");
    Table = testdb::UniqueName("orders");
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
    LogFile = Dir + "run.log";
  }
  void TearDown() override {
    Drop.reset();
    if (!Dir.empty()) fs::remove_all(Dir);
  }

  void Create(const std::string& Columns = OrdersColumns) {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Columns + ") DEFAULT CHARSET=utf8mb4");
  }
  Rows Content() {
    return Select(*Conn,
                  "select order_id, customer, order_date, amount from `" + Table + "` order by order_id");
  }

  // A session of the Orders sheet of book.xlsx into the table, with more lines at its end.
  std::string Session(const std::string& More = "", const std::string& Name = "run.xlf") {
    const std::string File = Dir + Name;
    std::ofstream(File) << "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile="
                        << DataFile("book.xlsx") << "\nSheet=Orders\nHeader=1\nDestTable=" << Table
                        << "\nLoadType=0\nDestFields=" << OrdersFields << "\nErrorsToAllow=0\n"
                        << More;
    return File;
  }
  std::string Log() const {
    return platform::rtl::FileExists(LogFile) ? platform::rtl::ReadFileText(LogFile) : "";
  }

  // The program on a session with the test logon; Env goes in front (variables or "env -i ...").
  TProgramResult Run(const std::string& SessionFile, const std::string& Env = "",
                     const std::string& More = "") {
    std::string E = Env.empty() ? "env XDG_CONFIG_HOME=" + Quote(Dir + "config") : Env;
    return RunProgram(E, "session=" + Quote(SessionFile) + " logfile=" + Quote(LogFile) + LogonArgs() + More,
                      Dir);
  }

  std::unique_ptr<TUniConnection> Conn;
  std::unique_ptr<testdb::DropTable> Drop;
  std::string Dir, Table, LogFile;
};

} // namespace

// A scheduled run as cron starts it: a bare environment whose home folder is missing, or cannot
// be written (/proc takes no new folder, not even from root). The rows arrive; the recent list
// and the bad-row file that the configuration folder cannot take are warnings in the log, and
// the rows that failed are kept in the temporary folder instead.
TEST_F(CmdLineRun, ScheduledRunWithoutAUsableHomeStillImports) {
  std::ofstream(Dir + "plain-file") << "not a folder";
  const Rows E = ExpectedOrders();
  struct TCase {
    const char* Name;
    std::string Home;
  } Cases[] = {{"missing home", Dir + "plain-file/home"}, {"read-only home", "/proc"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // "Bob Çelik" does not fit: its row fails and goes to a bad-row file.
    Create("order_id INT PRIMARY KEY, customer VARCHAR(3), order_date DATE, amount DOUBLE");
    fs::remove(LogFile);
    const std::string Tmp = Dir + "tmp-" + std::string(C.Name).substr(0, 4) + "/";
    fs::create_directories(Tmp);
    TProgramResult R =
        Run(Session(), "env -i PATH=/usr/bin:/bin LANG=C HOME=" + Quote(C.Home) + " TMPDIR=" + Quote(Tmp));
    EXPECT_EQ(R.Code, 1) << Log() << R.Err;
    EXPECT_EQ(Content(), (Rows{E[0], E[2], E[3]}));
    EXPECT_TRUE(Has(Log(), "[warn]\tThe recent list could not be saved")) << Log();
    EXPECT_TRUE(Has(Log(), "bad-row files go to " + Tmp)) << Log();
    EXPECT_TRUE(Has(Log(), "Please see the Bad File: " + Tmp)) << Log();
    bool BadRowKept = false;
    for (const auto& F : fs::directory_iterator(Tmp))
      BadRowKept = BadRowKept || Has(platform::rtl::ReadFileText(F.path().string()), "Bob");
    EXPECT_TRUE(BadRowKept);
  }
}
