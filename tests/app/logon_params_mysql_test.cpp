// The logon parameters of the command line mean what the README says, through the program itself
// against the test MariaDB: each one given takes the place of the same key of the session's
// [TargetDB] section, whichever it is, and the log says where each part of the logon came from,
// never a password. The workbook is tests/data/source/book.xlsx, its expected rows LibreOffice's
// export (expected-Orders.csv).
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace program_run;

class LogonParams : public TTableImportTest {
protected:
  LogonParams() : TTableImportTest("logon-params-", "logon") {}
};

} // namespace

// [TargetDB] lacks the password (SavePassword=0), names a user or a database that is not there,
// or is missing: the parameters given fill in or put right what they name, the rest comes from
// the section, the import runs, and the log names the source of each setting.
TEST_F(LogonParams, EachLogonParameterGivenWinsOverTheSameKeyOfTheSessionsSection) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  const std::string Port = std::to_string(M.Port);
  auto Section = [&](const std::string& User, const std::string& Database, const std::string& Password) {
    return "[TargetDB]\nServer=" + M.Host + "\nPort=" + Port + "\nUsername=" + User +
           "\nDatabase=" + Database + "\nPasswordEncrypted=0\n" +
           (Password.empty() ? "SavePassword=0\n" : "SavePassword=1\nPassword=" + Password + "\n");
  };
  const std::string Wrong = "Wrong-Pass-41";
  struct TCase {
    const char* Name;
    std::string TargetDB; // empty: none
    std::string Params;
    std::string Said;
  } Cases[] = {
      {"the password alone", Section(M.User, M.Database, ""), " mysql_password=" + Quote(M.Password),
       "Logon: server, port, database and user from [TargetDB] of %s; password from the command line"},
      {"user and password over others", Section("nobody_here", M.Database, Wrong),
       " mysql_username=" + Quote(M.User) + " mysql_password=" + Quote(M.Password),
       "Logon: server, port and database from [TargetDB] of %s; user and password from the command line"},
      {"the database alone", Section(M.User, "no_such_db", M.Password),
       " mysql_database=" + Quote(M.Database),
       "Logon: server, port, user and password from [TargetDB] of %s; database from the command line"},
      {"short names", Section("nobody_here", M.Database, Wrong),
       " username=" + Quote(M.User) + " password=" + Quote(M.Password),
       "Logon: server, port and database from [TargetDB] of %s; user and password from the command line"},
      {"no section", "", LogonArgs(),
       "Logon: server, port, database, user and password from the command line"},
      {"no parameters", Section(M.User, M.Database, M.Password), "", "Logon: from [TargetDB] of %s"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(OrdersColumns);
    const std::string File = Dir + "logon.xlf";
    std::ofstream(File) << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << DataFile("book.xlsx")
                        << "\nSheet=Orders\nHeader=1\nDestTable=" << Table
                        << "\nLoadType=0\nDestFields=" << OrdersFields << "\nErrorsToAllow=0\n"
                        << C.TargetDB;
    std::filesystem::permissions(File, std::filesystem::perms(0600));
    LogFile = Dir + "logon.log";
    platform::rtl::DeleteFile(LogFile);
    TProgramResult R = RunProgram("env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
                                  "session=" + Quote(File) + C.Params + " logfile=" + Quote(LogFile), Dir);
    EXPECT_EQ(R.Code, 0) << Log() << R.Err;
    EXPECT_EQ(Query("select order_id, customer, order_date, amount from `" + Table + "` order by 1"),
              ExpectedOrders())
        << Log();
    std::string Said = C.Said;
    if (Said.find("%s") != std::string::npos) Said.replace(Said.find("%s"), 2, File);
    EXPECT_TRUE(Logged("[info]\t" + Said)) << Log();
    // (The test server's password may spell its database's name, which the log rightly names.)
    if (M.Password != M.Database && M.Password != M.User) {
      EXPECT_FALSE(Logged(M.Password)) << "no password reaches the log\n" << Log();
    }
    EXPECT_FALSE(Logged(Wrong)) << Log();
  }
}
