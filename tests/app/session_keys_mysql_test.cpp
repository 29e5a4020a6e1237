// What a session file and the command line's parameters mean, tried through the program itself
// against the test MariaDB: every key read one way (SaveTo, ConvertType, the yes/no keys of the
// logon section, date formats), scripts run by sql= as the SQL window runs them, the files a run
// is given that are not there, workspaces with blank lines, empty sheets, a folder whose first
// workbook is corrupt, and no core file holding the password. Expected rows come from
// LibreOffice's export of the fixture workbook (tests/data/source/expected-Orders.csv).
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace program_run;

bool Has(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

class SessionKeys : public TTableImportTest {
protected:
  SessionKeys() : TTableImportTest("session-keys-", "keys") {}

  // The Orders sheet of book.xlsx into the table; More goes to the end of the [Load] section.
  std::string OrdersSession(const std::string& More = "", const std::string& Fields = OrdersFields) {
    return "[Load]\nConvertType=ExcelToTable\nSourceFile=" + DataFile("book.xlsx") +
           "\nSheet=Orders\nHeader=1\nDestTable=" + Table + "\nLoadType=0\n" +
           (Fields.empty() ? std::string() : "DestFields=" + Fields + "\n") + "ErrorsToAllow=0\n" + More;
  }
  // The program with these arguments (already quoted), its own configuration folder and the log
  // file LogFile (made anew).
  TProgramResult RunArgs(const std::string& Args, const std::string& Name = "run") {
    LogFile = Dir + Name + ".log";
    platform::rtl::DeleteFile(LogFile);
    return RunProgram("env XDG_CONFIG_HOME=" + Quote(Dir + "config"), Args + " logfile=" + Quote(LogFile),
                      Dir);
  }
  std::string SaveText(const std::string& Name, const std::string& Text) {
    const std::string File = Dir + Name;
    std::ofstream(File) << Text;
    return File;
  }
  Rows Orders() {
    return Query("select order_id, customer, order_date, amount from `" + Table + "` order by 1");
  }
  // The [TargetDB] section of the test MariaDB, with a plain password; Extra lines go after it.
  static std::string TargetDB(const std::string& SavePassword, const std::string& Extra = "") {
    const test_env::MysqlServer M = test_env::ReadMysqlServer();
    return "[TargetDB]\nServer=" + M.Host + "\nPort=" + std::to_string(M.Port) + "\nUsername=" + M.User +
           "\nDatabase=" + M.Database + "\nSavePassword=" + SavePassword +
           "\nPasswordEncrypted=false\nPassword=" + M.Password + "\n" + Extra;
  }
};

// A loopback port that nothing listens on.
int ClosedPort() {
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof A;
  int Port = 0;
  if (::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 &&
      ::getsockname(Fd, reinterpret_cast<sockaddr*>(&A), &Len) == 0)
    Port = ntohs(A.sin_port);
  ::close(Fd);
  return Port;
}

} // namespace

// SaveTo in any letter case sends the rows where it says; a place it does not know, and a kind of
// session that does not exist, are refused before anything is loaded (exit 2, the table as it
// was), as an unknown load type is.
TEST_F(SessionKeys, SaveToAndConvertTypeAreReadInAnyCaseAndUnknownOnesRefused) {
  const std::string Script = Dir + "orders.sql";
  struct TCase {
    const char* Name;
    std::string More;
    int Code;
    bool Script, Loaded;
    std::string Says;
  } Cases[] = {
      {"SaveTo in lower case", "SaveTo=sql file\nSaveToSqlFile=" + Script + "\n", 0, true, false,
       "End Convert"},
      {"SaveTo spelt without blank", "SaveTo=SQLFile\nSaveToSqlFile=" + Script + "\n", 0, true, false,
       "End Convert"},
      {"SaveTo the database", "SaveTo=database table\n", 0, false, true, "End Convert"},
      {"SaveTo unknown", "SaveTo=Printer\nSaveToSqlFile=" + Script + "\n", 2, false, false,
       "SaveTo \"Printer\" is not a place for the rows: use Database Table or SQL File"},
      {"ConvertType unknown", "ConvertType=Nonsense\n", 2, false, false,
       "ConvertType \"Nonsense\" in " + Dir + "run.xlf is not a kind of session: use ExcelToTable (.xlf)"},
      {"ConvertType in another case", "ConvertType=exceltotable\n", 0, false, true, "End Convert"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(OrdersColumns);
    fs::remove(Script);
    // The later of two lines of one key is not read: the case's line replaces the default.
    std::string Text = OrdersSession(C.More);
    if (Has(C.More, "ConvertType=")) Text.erase(Text.find("ConvertType=ExcelToTable\n"), 25);
    EXPECT_EQ(RunSessionText(Text), C.Code) << Log();
    EXPECT_TRUE(Logged(C.Says)) << Log();
    EXPECT_EQ(fs::exists(Script), C.Script) << Log();
    EXPECT_EQ(Orders(), C.Loaded ? ExpectedOrders() : Rows{});
  }
}

// The yes/no keys of the logon section read as every yes/no key: SavePassword=true keeps the
// password, UseSSH=true goes through the tunnel (here to a port where no SSH server listens, so
// the logon fails naming the SSH connection instead of connecting directly), and a value that is
// no yes/no text is named in the log.
TEST_F(SessionKeys, TheLogonSectionsYesNoKeysReadAsTheReadmeSays) {
  const int NoSsh = ClosedPort();
  ASSERT_GT(NoSsh, 0);
  const std::string Tunnel = "UseSSH=true\nSSHHost=127.0.0.1\nSSHPort=" + std::to_string(NoSsh) +
                             "\nSSHUserName=nobody\nSSHSavePassword=yes\nSSHPassword=x\n";
  struct TCase {
    const char* Name;
    std::string Section;
    int Code;
    bool Loaded;
    std::string Says;
  } Cases[] = {
      {"SavePassword=true", TargetDB("true"), 0, true, "End Convert"},
      {"SavePassword=Yes", TargetDB("Yes"), 0, true, "End Convert"},
      {"SavePassword=no", TargetDB("no"), 2, false, "Access denied"},
      {"UseSSH=true", TargetDB("1", Tunnel), 2, false, "At SSH connect"},
      {"UseSSH=maybe", TargetDB("1", "UseSSH=maybe\n"), 0, true,
       "[warn]\tSession key UseSSH=maybe is not a yes/no value (1/0, yes/no, true/false); taken as no."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(OrdersColumns);
    const std::string File = SaveText("logon.xlf", OrdersSession() + C.Section);
    fs::permissions(File, fs::perms(0600));
    TProgramResult R = RunArgs("session=" + Quote(File));
    EXPECT_EQ(R.Code, C.Code) << Log() << R.Err;
    EXPECT_TRUE(Logged(C.Says)) << Log();
    EXPECT_EQ(Orders(), C.Loaded ? ExpectedOrders() : Rows{});
  }
}

// Through a real SSH server (the test sshd) the tunnel carries the logon: a host key accepted on
// a host without a window, as the README says, by writing the key that ssh-keyscan reads into
// the program's known-hosts file.
TEST_F(SessionKeys, UseSshTrueLogsOnThroughTheTunnelWithAKeyAcceptedHeadless) {
  const std::string Host = test_env::Env("TABULON_TEST_SSH_HOST");
  if (Host.empty()) GTEST_SKIP() << "no test sshd: set TABULON_TEST_SSH_* (tools/sshd-test-server.sh)";
  const std::string Port = test_env::Env("TABULON_TEST_SSH_PORT");
  fs::create_directories(Dir + "config/tabulon");
  const std::string Known = Dir + "config/tabulon/ssh_known_hosts";
  ASSERT_EQ(
      std::system(
          ("ssh-keyscan -p " + Port + " " + Quote(Host) + " >" + Quote(Known) + " 2>/dev/null").c_str()),
      0);
  Create(OrdersColumns);
  const std::string Tunnel =
      "UseSSH=True\nSSHHost=" + Host + "\nSSHPort=" + Port +
      "\nSSHUserName=" + test_env::Env("TABULON_TEST_SSH_USER") +
      "\nSSHSavePassword=true\nSSHPassword=" + test_env::Env("TABULON_TEST_SSH_PASSWORD") + "\n";
  const std::string File = SaveText("ssh.xlf", OrdersSession() + TargetDB("1", Tunnel));
  fs::permissions(File, fs::perms(0600));
  TProgramResult R = RunArgs("session=" + Quote(File));
  EXPECT_EQ(R.Code, 0) << Log() << R.Err;
  EXPECT_EQ(Orders(), ExpectedOrders());
}

// sql= runs a script as the SQL window does: a DELIMITER block goes to the server whole. When a
// statement fails the log names it and the statements that were not run; the ones before it
// stay done. A script that is not there is named before anything else (exit 2).
TEST_F(SessionKeys, SqlScriptsRunAsTheSqlWindowRunsThem) {
  Create("id INT PRIMARY KEY, name VARCHAR(20)");
  const std::string Proc = testdb::UniqueName("fill");
  const std::string Script =
      SaveText("fill.sql", "-- fills the table\ninsert into `" + Table + "` values (1, 'one');\n" +
                               "DELIMITER //\ncreate procedure `" + Proc + "`()\nbegin\n  insert into `" +
                               Table + "` values (2, 'two');\n  insert into `" + Table +
                               "` values (3, 'three');\nend//\nDELIMITER ;\ncall `" + Proc +
                               "`();\ndrop procedure `" + Proc + "`;\n");
  TProgramResult R = RunArgs("sql=" + Quote(Script) + LogonArgs());
  EXPECT_EQ(R.Code, 0) << Log();
  EXPECT_TRUE(Logged("statements: 4")) << Log();
  EXPECT_EQ(Query("select id, name from `" + Table + "` order by id"), (Rows{"1|one", "2|two", "3|three"}));

  Create("id INT PRIMARY KEY, name VARCHAR(20)");
  const std::string Failing = SaveText(
      "failing.sql", "insert into `" + Table + "` values (1, 'one');\ninsert into `" + Table +
                         "` values (1, 'again');\n\ninsert into `" + Table + "` values (2, 'two');\n" +
                         "insert into `" + Table + "` values (3, 'three');\n");
  R = RunArgs("sql=" + Quote(Failing) + LogonArgs());
  EXPECT_EQ(R.Code, 1) << Log();
  EXPECT_TRUE(Logged("[error]\texception: Duplicate entry '1'")) << Log();
  EXPECT_TRUE(
      Logged("[error]\tStatement 2 of 4 (line 2) failed: statements 3 to 4 (lines 4 to 5) were not run; "
             "statement 1 ran"))
      << Log();
  EXPECT_EQ(Query("select id, name from `" + Table + "` order by id"), Rows{"1|one"});

  R = RunArgs("sql=" + Quote(Dir + "missing.sql") + LogonArgs());
  EXPECT_EQ(R.Code, 2) << Log();
  EXPECT_TRUE(Logged("[error]\tsql file: " + Dir + "missing.sql not exists.")) << Log();
}

// A session or workspace file that is not there is named first, with or without logon
// parameters (exit 2); a blank line in a workspace names no session and fails nothing.
TEST_F(SessionKeys, MissingFilesAreNamedFirstAndBlankWorkspaceLinesAreNoSessions) {
  for (const std::string& Logon : {std::string(), LogonArgs()}) {
    SCOPED_TRACE(Logon.empty() ? "without logon parameters" : "with logon parameters");
    TProgramResult R = RunArgs("session=" + Quote(Dir + "missing.xlf") + Logon);
    EXPECT_EQ(R.Code, 2) << Log();
    const std::string First = Log().substr(0, Log().find('\n'));
    EXPECT_TRUE(Has(First, "[error]\tsession file: " + Dir + "missing.xlf not exists.")) << Log();
    EXPECT_TRUE(Has(R.Err, "session file: " + Dir + "missing.xlf not exists.")) << R.Err;
  }

  Create(OrdersColumns);
  // Two sessions between blank lines: an Append, then a Replace of the same rows.
  const std::string A = SaveText("a.xlf", OrdersSession());
  std::string Replace = OrdersSession();
  Replace.replace(Replace.find("LoadType=0"), 10, "LoadType=1");
  const std::string B = SaveText("b.xlf", Replace);
  const std::string Workspace = SaveText("list.txt", "\n" + A + "\n\n   \n" + B + "\n\n");
  TProgramResult R = RunArgs("workspace=" + Quote(Workspace) + LogonArgs());
  EXPECT_EQ(R.Code, 0) << Log();
  EXPECT_FALSE(Logged("not exists")) << Log();
  EXPECT_TRUE(Logged("[info]\t" + A)) << Log();
  EXPECT_TRUE(Logged("[info]\t" + B)) << Log();
  EXPECT_EQ(Orders(), ExpectedOrders());
}

// A sheet that exists and holds no values imports no rows, says so and exits 0, with and
// without a column map, by Append and by Replace (which empties the table, as any source of no
// rows does); an empty text file alike.
TEST_F(SessionKeys, AnEmptySheetImportsNoRowsAndSaysSo) {
  const std::string EmptyCsv = SaveText("empty.csv", "\n\n");
  struct TCase {
    const char* Name;
    std::string Source, Sheet, Fields, LoadType;
    Rows Left;
    std::string Says;
  } Cases[] = {
      {"Append, no map",
       DataFile("book.xlsx"),
       "Empty",
       "",
       "0",
       {"9|old|NULL|NULL"},
       "The sheet \"Empty\" holds no values: no rows to import (" + DataFile("book.xlsx") + ")"},
      {"Append, mapped",
       DataFile("book.xlsx"),
       "Empty",
       OrdersFields,
       "0",
       {"9|old|NULL|NULL"},
       "The sheet \"Empty\" holds no values"},
      {"Replace, no map", DataFile("book.xlsx"), "Empty", "", "1", {}, "The sheet \"Empty\" holds no values"},
      {"formatting only",
       DataFile("book.xlsx"),
       "Styled",
       "",
       "0",
       {"9|old|NULL|NULL"},
       "The sheet \"Styled\" holds no values"},
      {"a text file of blank lines",
       EmptyCsv,
       "",
       "",
       "0",
       {"9|old|NULL|NULL"},
       "holds no values: no rows to import (" + EmptyCsv + ")"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(OrdersColumns);
    Conn->ExecSQL("insert into `" + Table + "` values (9, 'old', null, null)");
    const std::string Text = "[Load]\nConvertType=ExcelToTable\nSourceFile=" + C.Source +
                             "\nSheet=" + C.Sheet + "\nHeader=1\nDestTable=" + Table +
                             "\nLoadType=" + C.LoadType + "\n" +
                             (C.Fields.empty() ? "" : "DestFields=" + C.Fields + "\n");
    EXPECT_EQ(RunSessionText(Text), 0) << Log();
    EXPECT_TRUE(Logged(C.Says)) << Log();
    EXPECT_TRUE(Logged("Rows read: 0, stored: 0, failed rows: 0")) << Log();
    EXPECT_EQ(Orders(), C.Left);
  }
}

// Date formats are written yyyy-mm-dd hh24:mi:ss or %Y-%m-%d %H:%i:%s; a format in another
// spelling (YYYY-MM-DD, hh:nn:ss), which would be taken as text and fail every row, is refused
// before anything is loaded with a message that says how to write it.
TEST_F(SessionKeys, DateFormatsInAnotherSpellingAreRefusedWithHowToWriteThem) {
  struct TCase {
    const char* Format;
    int Code;
    std::string Says;
  } Cases[] = {
      {"yyyy-mm-dd", 0, "End Convert"},
      {"%Y-%m-%d", 0, "End Convert"},
      {"auto detect", 0, "End Convert"},
      {"YYYY-MM-DD", 2,
       "Column order_date: the date format \"YYYY-MM-DD\" holds \"YYYY\", \"MM\", \"DD\", which would be "
       "taken as text"},
      {"yyyy-mm-dd hh:nn:ss", 2,
       "holds \"nn\", which would be taken as text and fail every row: write the format with yyyy"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Format);
    Create(OrdersColumns);
    const std::string Fields = std::string("order_id*int(11)**|customer*varchar(50)**|order_date*date*") +
                               C.Format + "*|amount*double**";
    EXPECT_EQ(RunSessionText(OrdersSession("", Fields)), C.Code) << Log();
    EXPECT_TRUE(Logged(C.Says)) << Log();
    EXPECT_EQ(Orders(), C.Code == 0 ? ExpectedOrders() : Rows{});
  }
}

// A folder whose first workbook is corrupt takes its columns from the first one that can be
// read: the corrupt one is named and counted as failed, the others are imported (exit 1). When
// none can be read, nothing runs (exit 2) and the first is named.
TEST_F(SessionKeys, AFolderWhoseFirstWorkbookIsCorruptImportsTheOthers) {
  const std::string Data = Dir + "data/";
  fs::create_directories(Data);
  std::ofstream(Data + "a.xlsx") << "PK\x03\x04 no zip archive";
  fs::copy_file(DataFile("book.xlsx"), Data + "b.xlsx");
  fs::copy_file(DataFile("book-lo.xlsx"), Data + "c.xlsx");
  // Every file holds the same orders: no key to collide on.
  Create("order_id INT, customer VARCHAR(50), order_date DATE, amount DOUBLE, file_name VARCHAR(50)");
  const std::string Folder = SaveText(
      "folder.xln",
      "[Load]\nConvertType=ExcelSetToTable\nDataFolder=" + Data +
          "\nFilter=*.xlsx\nFileNameAsColumn=1\nSheet=Orders\nHeader=1\nMapColumns=0\nDestTable=" + Table +
          "\nLoadType=0\nDestFields=" + OrdersFields + "|file_name*varchar(50)**\n");
  TProgramResult R = RunArgs("session=" + Quote(Folder) + LogonArgs());
  EXPECT_EQ(R.Code, 1) << Log();
  EXPECT_TRUE(Logged("Failed item: " + Data + "a.xlsx")) << Log();
  EXPECT_TRUE(Logged("Corrupt zip archive")) << Log();
  EXPECT_TRUE(Logged("Total 3 files")) << Log();
  EXPECT_TRUE(Logged("Failed (partly) 1 files")) << Log();
  Rows Expected;
  for (const char* File : {"b.xlsx", "c.xlsx"})
    for (const auto& Row : ExpectedOrders())
      Expected.push_back(Row + "|" + File);
  EXPECT_EQ(Query("select order_id, customer, order_date, amount, file_name from `" + Table +
                  "` order by file_name, order_id"),
            Expected);

  fs::remove(Data + "b.xlsx");
  fs::remove(Data + "c.xlsx");
  std::ofstream(Data + "b.xlsx") << "PK\x03\x04 no zip either";
  Conn->ExecSQL("delete from `" + Table + "`");
  R = RunArgs("session=" + Quote(Folder) + LogonArgs());
  EXPECT_EQ(R.Code, 2) << Log();
  EXPECT_TRUE(Logged("Cannot read " + Data + "a.xlsx")) << Log();
  EXPECT_EQ(Query("select count(*) from `" + Table + "`"), Rows{"0"});
}

// While the run holds a password it leaves no core file: a run killed by SIGABRT in the middle
// of a statement (core dumps allowed by the shell, and by the sanitizers) dumps nothing.
TEST_F(SessionKeys, ARunThatCrashesLeavesNoCoreFileWithThePassword) {
  const std::string Cwd = Dir + "cwd/";
  fs::create_directories(Cwd);
  const std::string Script = SaveText("sleep.sql", "select sleep(30);\n");
  LogFile = Dir + "core.log";
  const std::string Cmd =
      "cd " + Quote(Cwd) + " && ulimit -c 1000000 && exec env " +
      "ASAN_OPTIONS=disable_coredump=0:${ASAN_OPTIONS:-} XDG_CONFIG_HOME=" + Quote(Dir + "config") + " " +
      Quote(ProgramUnderTest()) + " sql=" + Quote(Script) + " logfile=" + Quote(LogFile) + LogonArgs();
  const pid_t Pid = ::fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    ::execl("/bin/sh", "sh", "-c", Cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int I = 0; I < 3000 && !Logged("statements: 1"); ++I)
    ::usleep(10000);
  ::usleep(200000); // into the statement
  ::kill(Pid, SIGABRT);
  int Status = 0;
  ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFSIGNALED(Status)) << Log();
  EXPECT_EQ(WTERMSIG(Status), SIGABRT);
  EXPECT_FALSE(WCOREDUMP(Status));
  std::vector<std::string> Left;
  for (const auto& E : fs::directory_iterator(Cwd))
    Left.push_back(E.path().filename().string());
  EXPECT_EQ(Left, std::vector<std::string>{});
}

// The bad-row file is what the README says: named <source>_bad_<tag>.csv whatever the source's
// kind, the previous one kept as .bak, and the failed rows as they were read, so that the same
// session imports it again once the cause is mended.
TEST_F(SessionKeys, TheBadRowFileImportsAgainByTheSameSession) {
  for (const char* Source : {"book.xlsx", "book.ods", "orders.csv"}) {
    SCOPED_TRACE(Source);
    // "Bob Çelik" does not fit: its row fails.
    Create("order_id INT PRIMARY KEY, customer VARCHAR(3), order_date DATE, amount DOUBLE");
    const std::string Sheet = std::string(Source) == "orders.csv" ? "" : "Orders";
    auto SessionOf = [&](const std::string& File, const std::string& SheetName) {
      return "[Load]\nConvertType=ExcelToTable\nSourceFile=" + File + "\nSheet=" + SheetName +
             "\nHeader=1\nDestTable=" + Table + "\nLoadType=0\nDestFields=" + OrdersFields + "\n";
    };
    for (int Round = 0; Round < 2; ++Round) {
      Conn->ExecSQL("delete from `" + Table + "`");
      EXPECT_EQ(RunSessionText(SessionOf(DataFile(Source), Sheet)), 1) << Log();
    }
    const std::string Mark = "Please see the Bad File: ";
    const std::string L = Log();
    ASSERT_NE(L.find(Mark), std::string::npos) << L;
    std::string Bad = L.substr(L.find(Mark) + Mark.size());
    Bad = Bad.substr(0, Bad.find(".\n"));
    const std::string Stem = platform::rtl::ExtractFileName(Source);
    EXPECT_EQ(platform::rtl::ExtractFileName(Bad).rfind(Stem.substr(0, Stem.find('.')) + "_bad_", 0), 0u)
        << Bad;
    EXPECT_EQ(platform::rtl::ExtractFileExt(Bad), ".csv") << Bad;
    EXPECT_TRUE(fs::exists(Bad + ".bak")) << "the previous run's file";

    Conn->ExecSQL("alter table `" + Table + "` modify customer VARCHAR(50)");
    EXPECT_EQ(RunSessionText(SessionOf(Bad, ""), "again"), 0) << Log();
    EXPECT_EQ(Orders(), ExpectedOrders()) << platform::rtl::ReadFileText(Bad);
  }
}

// The log file is appended to, as the README says: a second run into the same log keeps the
// first run's lines and adds its own after them.
TEST_F(SessionKeys, TheLogFileIsAppendedToByEveryRun) {
  Create(OrdersColumns);
  const std::string File = SaveText("twice.xlf", OrdersSession());
  const std::string Shared = Dir + "shared.log";
  platform::rtl::DeleteFile(Shared);
  for (int Round = 0; Round < 2; ++Round) {
    Conn->ExecSQL("delete from `" + Table + "`");
    TProgramResult R = RunProgram("env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
                                  "session=" + Quote(File) + " logfile=" + Quote(Shared) + LogonArgs(), Dir);
    EXPECT_EQ(R.Code, 0) << R.Err;
  }
  const std::string Text = platform::rtl::ReadFileText(Shared);
  const std::string Summary = "Rows read: 4, stored: 4, failed rows: 0, matched no key: 0";
  const size_t First = Text.find(Summary);
  ASSERT_NE(First, std::string::npos) << Text;
  EXPECT_NE(Text.find(Summary, First + 1), std::string::npos) << Text;
  size_t Ends = 0;
  for (size_t At = Text.find("End Convert"); At != std::string::npos; At = Text.find("End Convert", At + 1))
    ++Ends;
  EXPECT_EQ(Ends, 2u) << Text;
  EXPECT_EQ(Orders(), ExpectedOrders());
}
