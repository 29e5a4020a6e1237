// The command-line run as its users meet it, through the program itself: a scheduled run
// without a usable home folder, the conventions of the command line, exit codes, stopping by
// signal, progress and the messages of a run. Expected rows come from LibreOffice's export of the
// fixture workbook (tests/data/source/expected-Orders.csv).
#include "core/AppSettings.h"
#include "core/DESCipher.h"
#include "core/ProductInfo.h"
#include "platform/db/DBError.h"
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/PrivateMariaDB.h"
#include "tests/app/support/ProgramRun.h"
#include "tests/app/support/StallingProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace program_run;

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

  // A session of the Orders sheet of book.xlsx into the table; each "Key=value" line of More
  // replaces the line of that key, or is added at the end.
  std::string Session(const std::string& More = "", const std::string& Name = "run.xlf") {
    std::vector<std::string> Lines = {"[Load]",
                                      "ConvertType=ExcelToTable",
                                      "SourceType=Excel",
                                      "DestType=Table",
                                      "SourceFile=" + DataFile("book.xlsx"),
                                      "Sheet=Orders",
                                      "Header=1",
                                      "DestTable=" + Table,
                                      "LoadType=0",
                                      std::string("DestFields=") + OrdersFields,
                                      "ErrorsToAllow=0"};
    std::istringstream In(More);
    for (std::string Line; std::getline(In, Line);) {
      const std::string Key = Line.substr(0, Line.find('=') + 1);
      auto It = std::find_if(Lines.begin(), Lines.end(),
                             [&](const std::string& L) { return L.rfind(Key, 0) == 0; });
      if (It == Lines.end())
        Lines.push_back(Line);
      else
        *It = Line;
    }
    const std::string File = Dir + Name;
    std::ofstream Out(File);
    for (const auto& L : Lines)
      Out << L << "\n";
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

// A bad-row file holds the rows' data: it is created for its owner only, whatever the umask lets
// others read. In the temporary folder, which every user may write, each run's file has a name
// nobody could take first (two runs, two names); the log names the file really written.
TEST_F(CmdLineRun, BadRowFilesAreForTheirOwnerOnly) {
  const std::string Tmp = Dir + "tmp/";
  fs::create_directories(Tmp);
  struct TCase {
    const char* Name;
    std::string Env, Folder;
  } Cases[] = {
      {"configuration folder", "umask 022; env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
       Dir + "config/tabulon/"},
      {"temporary folder", "umask 022; env -i PATH=/usr/bin:/bin LANG=C HOME=/proc TMPDIR=" + Quote(Tmp),
       Tmp},
  };
  const std::string Mark = "Please see the Bad File: ";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<std::string> Named;
    for (int Round = 0; Round < 2; ++Round) {
      // "Bob Çelik" does not fit: its row fails and goes to the bad-row file.
      Create("order_id INT PRIMARY KEY, customer VARCHAR(3), order_date DATE, amount DOUBLE");
      fs::remove(LogFile);
      TProgramResult R = Run(Session(), C.Env);
      EXPECT_EQ(R.Code, 1) << Log() << R.Err;
      const std::string L = Log();
      const size_t At = L.find(Mark);
      ASSERT_NE(At, std::string::npos) << L;
      std::string File = L.substr(At + Mark.size());
      File = File.substr(0, File.find(".\n"));
      EXPECT_EQ(File.rfind(C.Folder, 0), 0u) << File;
      ASSERT_TRUE(fs::is_regular_file(File)) << File;
      EXPECT_TRUE(Has(platform::rtl::ReadFileText(File), "Bob")) << File;
      EXPECT_EQ(fs::status(File).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << File;
      Named.push_back(File);
    }
    if (C.Folder == Tmp)
      EXPECT_NE(Named[0], Named[1]);
    else
      EXPECT_EQ(Named[0], Named[1]) << "the configuration folder keeps one file per source";
  }
}

// A session file that holds the logon's password, plain or stored (recoverable by anyone who
// reads the file), is named in a warning when other users may read it; a private one is not.
// Either way the run imports.
TEST_F(CmdLineRun, AReadableSessionFileWithAPasswordIsWarnedOf) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  struct TCase {
    const char* Name;
    bool Stored;
    fs::perms Mode;
    bool Warned;
  } Cases[] = {
      {"plain, readable by all", false, fs::perms(0644), true},
      {"stored, readable by the group", true, fs::perms(0640), true},
      {"plain, private", false, fs::perms(0600), false},
      {"stored, private", true, fs::perms(0600), false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create();
    fs::remove(LogFile);
    const std::string File = Session("", "logon.xlf");
    std::ofstream(File, std::ios::app)
        << "[TargetDB]\nServer=" << M.Host << "\nPort=" << M.Port << "\nUsername=" << M.User
        << "\nDatabase=" << M.Database << "\nSavePassword=1\nPasswordEncrypted=" << (C.Stored ? 1 : 0)
        << "\nPassword=" << (C.Stored ? EncryptPassword(M.Password) : M.Password) << "\n";
    fs::permissions(File, C.Mode);
    TProgramResult R = RunProgram("env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
                                  "session=" + Quote(File) + " logfile=" + Quote(LogFile), Dir);
    EXPECT_EQ(R.Code, 0) << Log() << R.Err;
    EXPECT_EQ(Content(), ExpectedOrders());
    const std::string Warning =
        "[warn]\tThe session file " + File + " holds a password and other users can read it";
    EXPECT_EQ(Has(Log(), Warning), C.Warned) << Log();
  }
}

// --help and -h print the usage, --version the name and version of the about box, both on
// standard output with exit code 0, before anything else (no log, no logon).
TEST_F(CmdLineRun, HelpAndVersionAnswerOnStandardOutput) {
  const std::string Version =
      std::string("Tabulon (") + GetPlatformName() + ") Version " + ProductShortVersion;
  struct TCase {
    const char* Arg;
    std::string Expected;
  } Cases[] = {
      {"--help", "usage: tabulon session="}, {"-h", "usage: tabulon session="}, {"--version", Version}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Arg);
    TProgramResult R = RunProgram("env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
                                  std::string(C.Arg) + " logfile=" + Quote(LogFile), Dir);
    EXPECT_EQ(R.Code, 0);
    EXPECT_EQ(R.Out.rfind(C.Expected, 0), 0u) << R.Out;
    EXPECT_EQ(R.Err, "");
    EXPECT_FALSE(platform::rtl::FileExists(LogFile));
  }
}

// A misspelt parameter and a misspelt key are named in the log (a parameter by its name only, as
// its value may be a password); the run goes on with the rest.
TEST_F(CmdLineRun, UnknownParametersAndSessionKeysAreNamed) {
  Create();
  TProgramResult R = Run(Session("LoadTyp=3\n"), "", " logfle=x mysql_pasword=secret stray");
  EXPECT_EQ(R.Code, 0) << Log();
  const std::string L = Log();
  EXPECT_TRUE(Has(L, "[warn]\tUnknown parameter ignored: logfle")) << L;
  EXPECT_TRUE(Has(L, "[warn]\tUnknown parameter ignored: mysql_pasword")) << L;
  EXPECT_TRUE(Has(L, "[warn]\tParameter ignored, it is not name=value: stray")) << L;
  EXPECT_TRUE(Has(L, "[warn]\tUnknown key in session file " + Dir + "run.xlf ignored: LoadTyp")) << L;
  EXPECT_FALSE(Has(L, "secret"));
  // Every key the session holds besides it is known: no other warning.
  size_t Warnings = 0;
  for (size_t P = L.find("[warn]"); P != std::string::npos; P = L.find("[warn]", P + 1))
    ++Warnings;
  EXPECT_EQ(Warnings, 4u) << L;
  EXPECT_EQ(Content(), ExpectedOrders());
}

// Boolean keys read 1/0, yes/no, true/false in any letter case: Header says whether the first row
// holds the names. A value that is none of these is named in the log.
TEST_F(CmdLineRun, BooleanKeysReadInAnySpelling) {
  struct TCase {
    const char* Header;
    bool First;
  } Cases[] = {{"1", true},  {"yes", true}, {"Yes", true}, {"TRUE", true},  {"true", true},
               {"0", false}, {"no", false}, {"NO", false}, {"False", false}};
  const std::string Columns =
      "order_id VARCHAR(20), customer VARCHAR(50), order_date VARCHAR(20), amount VARCHAR(20)";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Header);
    Create(Columns);
    std::string S = Session(std::string("Header=") + C.Header + "\nDestFields=\n");
    fs::remove(LogFile);
    EXPECT_EQ(Run(S).Code, 0) << Log();
    Rows Got = Select(*Conn, "select order_id from `" + Table + "` order by order_id");
    EXPECT_EQ(Got.size(), C.First ? 4u : 5u);
    EXPECT_EQ(std::count(Got.begin(), Got.end(), "Order ID"), C.First ? 0 : 1);
  }
  Create(Columns);
  std::string S = Session("MapColumns=maybe\n");
  Run(S);
  EXPECT_TRUE(Has(Log(), "[warn]\tSession key MapColumns=maybe is not a yes/no value")) << Log();
}

// Exit codes by what the run could do: 0 it all ran, 1 rows failed, 2 nothing could run (the
// source, the table, the workbook or the key of the session cannot be used, or the log cannot be
// written: then nothing is imported).
TEST_F(CmdLineRun, ExitCodesSayWhetherAnythingCouldRun) {
  std::ofstream(Dir + "corrupt.xlsx") << "PK\x03\x04 this is no zip archive";
  struct TCase {
    const char* Name;
    std::string More;
    std::string Columns;
    int Code;
    std::string Says;
  } Cases[] = {
      {"runs", "", OrdersColumns, 0, "4 records"},
      {"a row fails", "", "order_id INT, customer VARCHAR(3), order_date DATE, amount DOUBLE", 1,
       "1 rows can not convert"},
      {"missing source file", "SourceFile=" + Dir + "missing.xlsx\n", OrdersColumns, 2, Dir + "missing.xlsx"},
      {"corrupt workbook", "SourceFile=" + Dir + "corrupt.xlsx\n", OrdersColumns, 2, "corrupt.xlsx"},
      {"missing table", "DestTable=no_such_table\n", OrdersColumns, 2, "no_such_table"},
      {"bad update key", "LoadType=2\nUpdateKey=no_such_column\n", OrdersColumns, 2, "no_such_column"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(C.Columns);
    fs::remove(LogFile);
    TProgramResult R = Run(Session(C.More));
    EXPECT_EQ(R.Code, C.Code) << Log();
    EXPECT_TRUE(Has(Log(), C.Says)) << Log();
  }

  Create();
  LogFile = Dir + "no/such/folder/run.log";
  TProgramResult R = Run(Session());
  EXPECT_EQ(R.Code, 2);
  EXPECT_TRUE(Has(R.Err, "cannot open the log file " + LogFile)) << R.Err;
  EXPECT_EQ(Content(), Rows{});
}

namespace {

// A run of the program in the background: its pid (from the shell that execs it) and, once it
// has ended, its exit code.
struct TBackgroundRun {
  std::string Dir;
  int Pid = 0;

  // Cmd is what the program is started with, already quoted; Wrap, when not empty, runs the
  // whole as "Wrap <quoted command>" (a pseudo-terminal).
  TBackgroundRun(const std::string& ADir, const std::string& Cmd, const std::string& Wrap = "") : Dir(ADir) {
    std::remove((Dir + "pid").c_str());
    std::remove((Dir + "code").c_str());
    std::string Inner = "echo $$ > " + Quote(Dir + "pid") + "; exec " + Cmd;
    // A wrapper takes the command and then /dev/null (script's record of the session).
    std::string Shell =
        Wrap.empty() ? "sh -c " + Quote(Inner) : Wrap + " " + Quote("sh -c " + Quote(Inner)) + " /dev/null";
    std::system(("(" + Shell + " </dev/null >" + Quote(Dir + "bg-out") + " 2>&1; echo $? > " +
                 Quote(Dir + "code") + ") &")
                    .c_str());
    for (int I = 0; I < 600 && Pid == 0; ++I) {
      std::ifstream In(Dir + "pid");
      if (!(In >> Pid)) {
        Pid = 0;
        ::usleep(10000);
      }
    }
  }
  int Wait() {
    for (int I = 0; I < 12000; ++I) {
      std::ifstream In(Dir + "code");
      int Code;
      if (In >> Code) return Code;
      ::usleep(10000);
    }
    return -1;
  }
  // The exit code when the run ends within Limit; else it is killed and -1 returned.
  int WaitOrKill(std::chrono::steady_clock::duration Limit) {
    const auto Until = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Until) {
      std::ifstream In(Dir + "code");
      int Code;
      if (In >> Code) return Code;
      ::usleep(10000);
    }
    ::kill(Pid, SIGKILL);
    Wait();
    return -1;
  }
  std::string Output() const { return platform::rtl::ReadFileText(Dir + "bg-out"); }
};

} // namespace

// SIGCONT to a process and the two above it (read before any of them goes on).
void ContinueWithParents(int Pid) {
  std::vector<int> Chain;
  for (int Level = 0; Level < 3 && Pid > 1 && Pid != ::getpid(); ++Level) {
    Chain.push_back(Pid);
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    std::getline(Stat, Line);
    const size_t Close = Line.rfind(')');
    if (Close == std::string::npos) break;
    std::istringstream Fields(Line.substr(Close + 2));
    std::string State;
    Fields >> State >> Pid;
  }
  for (int P : Chain)
    ::kill(P, SIGCONT);
}

// A long import of a generated CSV (one row per id, ";" separated), and a table for it.
class LongRun : public CmdLineRun {
protected:
  static constexpr int RowCount = 200000;
  void SetUp() override {
    CmdLineRun::SetUp();
    if (!Conn) return;
    std::ofstream Out(Dir + "long.csv");
    Out << "id;name\n";
    for (int I = 1; I <= RowCount; ++I)
      Out << I << ";name " << I << "\n";
    Out.close();
    Create("id INT PRIMARY KEY, name VARCHAR(30)");
    WriteSession();
  }
  // The session of long.csv into the test's table by Append, with more keys when given.
  void WriteSession(const std::string& MoreKeys = "") const {
    std::ofstream(Dir + "long.xlf") << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Dir
                                    << "long.csv\nHeader=1\nDestTable=" << Table << "\nLoadType=0\n"
                                    << MoreKeys;
  }
  std::string Command() const {
    return "env XDG_CONFIG_HOME=" + Quote(Dir + "config") + " " + Quote(ProgramUnderTest()) +
           " session=" + Quote(Dir + "long.xlf") + " logfile=" + Quote(LogFile) + LogonArgs();
  }
  int Count() { return std::stoi(Select(*Conn, "select count(*) from `" + Table + "`").front()); }
  // Holds the run still once its first rows are in the table.
  void PauseOnceRowsArrive(int Pid) {
    for (int I = 0; I < 3000 && Count() == 0; ++I)
      ::usleep(10000);
    ::kill(Pid, SIGSTOP);
  }
};

// SIGINT and SIGTERM stop the run at its next row through the Stop path: the rows so far stay
// in the table, the log says "Stopped" and how far the run came, and the exit code is 128 + the
// signal.
TEST_F(LongRun, SignalsStopAtTheNextRow) {
  struct TCase {
    int Signal;
    const char* Name;
    int Code;
  } Cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Conn->ExecSQL("DELETE FROM `" + Table + "`");
    fs::remove(LogFile);
    TBackgroundRun R(Dir, Command());
    ASSERT_GT(R.Pid, 0);
    PauseOnceRowsArrive(R.Pid);
    ::kill(R.Pid, C.Signal);
    ::kill(R.Pid, SIGCONT);
    EXPECT_EQ(R.Wait(), C.Code) << Log();
    const std::string L = Log();
    const int Rows = Count();
    EXPECT_GT(Rows, 0);
    EXPECT_LT(Rows, RowCount);
    EXPECT_TRUE(Has(L, "] Stopped\n")) << L;
    EXPECT_TRUE(Has(L, std::string("Stopped by ") + C.Name + " after " + std::to_string(Rows) + " records"))
        << L;
    EXPECT_TRUE(Has(L, std::to_string(Rows) + " records    Elapsed")) << L;
  }
}

// Not on a terminal, a long run writes its progress to the log, at most every ten seconds: a run
// held for eleven seconds writes one line with its rows done, the total and the time.
TEST_F(LongRun, ProgressGoesToTheLogWhenNotOnATerminal) {
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  PauseOnceRowsArrive(R.Pid);
  ::sleep(11);
  ::kill(R.Pid, SIGCONT);
  EXPECT_EQ(R.Wait(), 0) << Log();
  const std::string L = Log();
  const std::string Total = " records / " + std::to_string(RowCount) + " records    Elapsed: 00:00:1";
  size_t Lines = 0;
  for (size_t P = L.find(Total); P != std::string::npos; P = L.find(Total, P + 1))
    ++Lines;
  EXPECT_EQ(Lines, 1u) << L;
  EXPECT_EQ(Count(), RowCount);
}

// On a terminal, standard error shows the progress on one line that is overwritten (carriage
// return, the text, erase to the end of the line), and the line is cleared at the end.
TEST_F(LongRun, ProgressIsOneOverwrittenLineOnATerminal) {
  TBackgroundRun R(Dir, Command(), "script -qec");
  ASSERT_GT(R.Pid, 0);
  PauseOnceRowsArrive(R.Pid);
  ::sleep(2);
  // script stops itself when its child stops; it goes on when told so.
  ContinueWithParents(R.Pid);
  EXPECT_EQ(R.Wait(), 0) << Log();
  const std::string Out = R.Output();
  const std::string Line = " records / " + std::to_string(RowCount) + " records    Elapsed: 00:00:0";
  EXPECT_TRUE(Has(Out, "\r")) << Out;
  EXPECT_TRUE(Has(Out, Line)) << Out;
  EXPECT_TRUE(Has(Out, "\033[K")) << Out;
  EXPECT_EQ(Out.substr(Out.size() - 4), "\r\033[K") << Out;
  EXPECT_FALSE(Has(Log(), Line)) << "the log keeps only the summary";
  EXPECT_EQ(Count(), RowCount);
}

// Messages for people: a wrong sheet lists the sheets there are; in a folder run a corrupt
// workbook is named, an Office lock file is skipped with a line (not a failed file), and the
// files moved away are logged with their new names.
TEST_F(CmdLineRun, MessagesNameWhatTheUserMustFind) {
  Create();
  Run(Session("Sheet=Oders\n"));
  EXPECT_TRUE(Has(Log(), "No Sheet \"Oders\" in " + DataFile("book.xlsx") + "; its sheets are \"Orders\""))
      << Log();

  const std::string Data = Dir + "data/", Moved = Dir + "moved/";
  fs::create_directories(Data);
  fs::create_directories(Moved);
  fs::copy_file(DataFile("book.xlsx"), Data + "a.xlsx");
  fs::copy_file(DataFile("book.xlsx"), Moved + "a.xlsx"); // the name is taken there
  std::ofstream(Data + "b.xlsx") << "PK\x03\x04 no zip archive";
  std::ofstream(Data + "~$a.xlsx") << "lock";
  Create();
  const std::string Folder = Dir + "folder.xln";
  std::ofstream(Folder) << "[Load]\nConvertType=ExcelSetToTable\nDataFolder=" << Data
                        << "\nFilter=*.xlsx\nMoveFiles=1\nMoveToFolder=" << Moved
                        << "\nSheet=Orders\nHeader=1\nMapColumns=0\nDestTable=" << Table
                        << "\nLoadType=0\nDestFields=" << OrdersFields << "\n";
  fs::remove(LogFile);
  TProgramResult R = Run(Folder);
  const std::string L = Log();
  EXPECT_EQ(R.Code, 1) << L;
  EXPECT_TRUE(Has(L, "Skipped the Office lock file " + Data + "~$a.xlsx")) << L;
  EXPECT_TRUE(Has(L, "Failed item: " + Data + "b.xlsx")) << L;
  EXPECT_TRUE(Has(L, "Total 2 files")) << L;
  EXPECT_TRUE(Has(L, "Failed (partly) 1 files")) << L;
  EXPECT_FALSE(Has(L, "Item on index")) << L;
  EXPECT_TRUE(Has(L, "Moved " + Data + "a.xlsx to " + Moved + "a (1).xlsx")) << L;
  EXPECT_TRUE(fs::exists(Moved + "a (1).xlsx"));
  EXPECT_EQ(Content(), ExpectedOrders());
}

// A folder run none of whose workbooks can be read fails as the session loads (its columns come
// from the first file that can be read): the error names the first file, not only what was wrong
// with it.
TEST_F(CmdLineRun, AFolderRunWhoseFirstWorkbookIsCorruptNamesIt) {
  const std::string Data = Dir + "data/";
  fs::create_directories(Data);
  std::ofstream(Data + "a.xlsx") << "PK\x03\x04 no zip archive";
  std::ofstream(Data + "b.xlsx") << "PK\x03\x04 no zip archive either";
  Create();
  const std::string Folder = Dir + "folder.xln";
  std::ofstream(Folder) << "[Load]\nConvertType=ExcelSetToTable\nDataFolder=" << Data
                        << "\nFilter=*.xlsx\nSheet=Orders\nHeader=1\nMapColumns=0\nDestTable=" << Table
                        << "\nLoadType=0\nDestFields=" << OrdersFields << "\n";
  TProgramResult R = Run(Folder);
  const std::string L = Log();
  EXPECT_EQ(R.Code, 2) << L;
  EXPECT_TRUE(Has(L, "[error]\tCannot read " + Data + "a.xlsx")) << L;
  EXPECT_TRUE(Has(L, "Corrupt zip archive")) << L;
  EXPECT_TRUE(Has(R.Err, "Cannot read " + Data + "a.xlsx")) << R.Err;
  EXPECT_EQ(Content(), Rows{});
}

namespace {

// The text of the first fenced block of this language after Marker in the README.
std::string ReadmeBlock(const std::string& Readme, const std::string& Marker, const std::string& Language) {
  size_t At = Readme.find(Marker);
  if (At == std::string::npos) return "";
  At = Readme.find("```" + Language + "\n", At);
  if (At == std::string::npos) return "";
  At += 4 + Language.size();
  return Readme.substr(At, Readme.find("```", At) - At);
}

} // namespace

// The README's session, copied as printed, imports into the README's table, with its dates as
// openpyxl reads them from samples/sample.xlsx; the exit codes it lists are those of the program's
// usage.
TEST_F(CmdLineRun, TheReadmeExampleRunsAsPrinted) {
  const std::string Root = std::string(TABULON_TEST_DATA_DIR) + "/../../";
  const std::string Readme = platform::rtl::ReadFileText(Root + "README.md");
  const std::string Ini = ReadmeBlock(Readme, "### Writing a session file by hand", "ini");
  const std::string Sql = ReadmeBlock(Readme, "### Writing a session file by hand", "sql");
  ASSERT_NE(Ini.find("[Load]"), std::string::npos) << Readme;
  ASSERT_NE(Sql.find("CREATE TABLE orders"), std::string::npos) << Readme;
  testdb::DropTable DropOrders(*Conn, "orders");
  Conn->ExecSQL("DROP TABLE IF EXISTS orders");
  Conn->ExecSQL(Sql.substr(0, Sql.rfind(';')));
  std::ofstream(Dir + "orders.xlf") << Ini;
  // As the README says: run from the repository's folder.
  TProgramResult R =
      RunProgram("cd " + Quote(Root) + " && env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
                 "session=" + Quote(Dir + "orders.xlf") + " logfile=" + Quote(LogFile) + LogonArgs(), Dir);
  EXPECT_EQ(R.Code, 0) << Log() << R.Err;
  EXPECT_FALSE(Has(Log(), "[warn]")) << Log();
  // openpyxl: OrderId 1001 to 1020, OrderDate 2026-01-04 and every third day after it, the
  // customers in a cycle of five, UnitPrice 11.24 rising by 1.25.
  const char* const Customers[] = {"Grace Hopper", "Alan Turing", "Edsger Dijkstra", "Barbara Liskov",
                                   "Ada Lovelace"};
  const char* const Dates[] = {"2026-01-04", "2026-01-07", "2026-01-10", "2026-01-13", "2026-01-16",
                               "2026-01-19", "2026-01-22", "2026-01-25", "2026-01-28", "2026-01-31",
                               "2026-02-03", "2026-02-06", "2026-02-09", "2026-02-12", "2026-02-15",
                               "2026-02-18", "2026-02-21", "2026-02-24", "2026-02-27", "2026-03-02"};
  Rows Expected;
  for (int I = 0; I < 20; ++I) {
    char Price[16];
    std::snprintf(Price, sizeof Price, "%.2f", 11.24 + 1.25 * I);
    Expected.push_back(std::to_string(1001 + I) + "|" + Customers[I % 5] + "|" + Dates[I] + "|" +
                       std::to_string(2 * (I + 1)) + "|" + Price);
  }
  EXPECT_EQ(
      Select(*Conn, "select OrderId, Customer, OrderDate, Quantity, UnitPrice from orders order by OrderId"),
      Expected);

  // Every exit code of the program's usage is in the README's table, and no other.
  TProgramResult Help = RunProgram("env", "--help", Dir);
  for (const char* Code : {"0", "1", "2", "3", "130", "143"}) {
    EXPECT_TRUE(Has(Readme, std::string("\n| ") + Code + " | ")) << Code;
    EXPECT_TRUE(Has(Help.Out, std::string(Code) + " ")) << Code;
  }
}

namespace {

// How often Part occurs in Text.
size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t P = Text.find(Part); P != std::string::npos; P = Text.find(Part, P + Part.size()))
    ++N;
  return N;
}

// The accounting line of a run's log: read, stored, failed; all -1 when there is none.
std::vector<long> CountsOf(const std::string& Log) {
  static const std::regex Line(R"(Rows read: (\d+), stored: (\d+), failed rows: (\d+))");
  std::smatch M;
  if (!std::regex_search(Log, M, Line)) return {-1, -1, -1};
  return {std::stol(M[1]), std::stol(M[2]), std::stol(M[3])};
}

// The whole accounting line of a run's log: read, stored, failed, matched no key and in doubt (0
// when the line does not name it); all -1 when there is none.
std::vector<long> AccountOf(const std::string& Log) {
  static const std::regex Line(
      R"(Rows read: (\d+), (?:stored|written): (\d+), failed rows: (\d+), matched no key: (\d+)(?:, in doubt: (\d+))?)");
  std::smatch M;
  if (!std::regex_search(Log, M, Line)) return {-1, -1, -1, -1, -1};
  return {std::stol(M[1]), std::stol(M[2]), std::stol(M[3]), std::stol(M[4]),
          M[5].matched ? std::stol(M[5]) : 0};
}

// The server's ids of the connections that process Pid holds to the test MariaDB: its sockets'
// local ports, as the server lists them in the host column.
std::vector<std::string> ConnectionsOf(TUniConnection& Conn, int Pid) {
  std::set<std::string> Inodes;
  for (const auto& F : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd")) {
    std::error_code Ec;
    const std::string Target = fs::read_symlink(F.path(), Ec).string();
    if (!Ec && Target.rfind("socket:[", 0) == 0) Inodes.insert(Target.substr(8, Target.size() - 9));
  }
  std::set<std::string> Hosts;
  for (const char* Table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream In(Table);
    std::string Line;
    std::getline(In, Line);
    while (std::getline(In, Line)) {
      std::istringstream Fields(Line);
      std::string Slot, Local, Remote, State, Queues, Timer, Retr, Uid, Timeout, Inode;
      Fields >> Slot >> Local >> Remote >> State >> Queues >> Timer >> Retr >> Uid >> Timeout >> Inode;
      if (!Inodes.count(Inode)) continue;
      const int Port = std::stoi(Local.substr(Local.find(':') + 1), nullptr, 16);
      Hosts.insert(":" + std::to_string(Port));
    }
  }
  std::vector<std::string> Ids;
  // Not the test's own connection, which the program may have inherited.
  for (const auto& Row :
       Select(Conn, "select id, host from information_schema.processlist where id <> connection_id()")) {
    const std::string Id = Row.substr(0, Row.find('|')), Host = Row.substr(Row.find('|') + 1);
    const size_t Colon = Host.rfind(':');
    if (Colon != std::string::npos && Hosts.count(Host.substr(Colon))) Ids.push_back(Id);
  }
  return Ids;
}

// A run's command whose connection goes through a proxy on ProxyPort to the server on ServerPort.
std::string ViaProxy(std::string Cmd, int ServerPort, int ProxyPort) {
  const std::string Port = " mysql_port=" + std::to_string(ServerPort);
  Cmd.replace(Cmd.find(Port), Port.size(), " mysql_port=" + std::to_string(ProxyPort));
  return Cmd;
}

// Whether the server's process list holds a statement that meets Where.
bool ProcessListHolds(TUniConnection& Conn, const std::string& Where) {
  return !Select(Conn, "select id from information_schema.processlist where " + Where).empty();
}

// Waits up to 30 s until the server's process list holds a statement that meets Where.
bool ProcessListComesToHold(TUniConnection& Conn, const std::string& Where) {
  for (int I = 0; I < 3000; ++I) {
    if (ProcessListHolds(Conn, Where)) return true;
    ::usleep(10000);
  }
  return false;
}

// A statement on Table that waits for its lock (other tests lock tables of their own meanwhile).
std::string WaitsOnTable(const std::string& Table) {
  return "state like '%metadata lock%' and info like '%" + Table + "%'";
}

// Whether a statement on Table waits for its lock.
bool SomeoneWaitsForALock(TUniConnection& Conn, const std::string& Table) {
  return ProcessListHolds(Conn, WaitsOnTable(Table));
}

// Waits up to 30 s until a statement on Table waits for its lock.
bool WaitsForALock(TUniConnection& Conn, const std::string& Table) {
  return ProcessListComesToHold(Conn, WaitsOnTable(Table));
}

} // namespace

// A Replace that is stopped before its first row is stored leaves the table as it was: the
// signal comes while the run waits for the table (locked by another connection), before any
// row is read.
TEST_F(LongRun, ReplaceStoppedBeforeItsFirstRowLeavesTheTable) {
  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old one'), (900002, 'old two')");
  std::ofstream(Dir + "long.xlf", std::ios::app) << "LoadType=1\n";
  std::string S = platform::rtl::ReadFileText(Dir + "long.xlf");
  S.replace(S.find("LoadType=0\n"), 11, "");
  std::ofstream(Dir + "long.xlf") << S;
  struct TCase {
    int Signal;
    const char* Name;
    int Code;
  } Cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove(LogFile);
    Conn->ExecSQL("LOCK TABLES `" + Table + "` WRITE");
    TBackgroundRun R(Dir, Command());
    ASSERT_GT(R.Pid, 0);
    EXPECT_TRUE(WaitsForALock(*Conn, Table)) << "the run never waited for the table";
    ::kill(R.Pid, C.Signal);
    ::usleep(300000);
    Conn->ExecSQL("UNLOCK TABLES");
    EXPECT_EQ(R.Wait(), C.Code) << Log();
    EXPECT_EQ(Select(*Conn, "select id, name from `" + Table + "` order by id"),
              (Rows{"900001|old one", "900002|old two"}))
        << Log();
    EXPECT_TRUE(Has(Log(), std::string("Stopped by ") + C.Name + " after 0 records")) << Log();
  }
}

// A Replace whose every row fails before it can go (text for an integer column), stopped while it
// reads them (SIGTERM once the first failed row is in the bad-row file), leaves the table as it
// was and says so.
TEST_F(LongRun, AReplaceStoppedBeforeAnyRowWentSaysItLeftTheTable) {
  Create("id INT PRIMARY KEY, name INT");
  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 1), (900002, 2)");
  WriteSession("ErrorsToAllow=0\n");
  std::string S = platform::rtl::ReadFileText(Dir + "long.xlf");
  S.replace(S.find("LoadType=0\n"), 11, "LoadType=1\n");
  std::ofstream(Dir + "long.xlf") << S;
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  // The bad-row file appears with the first failed row.
  auto BadFileThere = [&] {
    std::error_code Ec;
    for (const auto& F : fs::recursive_directory_iterator(Dir + "config", Ec))
      if (F.path().filename().string().rfind("long_bad_", 0) == 0) return true;
    return false;
  };
  for (int I = 0; I < 3000 && !BadFileThere(); ++I)
    ::usleep(10000);
  ::kill(R.Pid, SIGSTOP);
  ::kill(R.Pid, SIGTERM);
  ::kill(R.Pid, SIGCONT);
  EXPECT_EQ(R.Wait(), 143) << Log();
  EXPECT_EQ(Select(*Conn, "select id, name from `" + Table + "` order by id"),
            (Rows{"900001|1", "900002|2"}));
  EXPECT_TRUE(Has(
      Log(), "The Replace did not empty the table `" + test_env::ReadMysqlServer().Database + "`.`" + Table +
                 "`: the run stopped before any row was stored, and the table is left as it was\n"))
      << Log();
}

// A Replace whose connection is killed while the statement that empties the table waits (another
// session reads the table in an open transaction) cannot know whether the table was emptied: the
// log says it may have been, and to look before loading again (exit 1). Here it was not: the
// table keeps its rows.
TEST_F(LongRun, AReplaceLostWhileItEmptiesTheTableSaysTheTableMayBeEmpty) {
  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old one'), (900002, 'old two')");
  std::string S = platform::rtl::ReadFileText(Dir + "long.xlf");
  S.replace(S.find("LoadType=0\n"), 11, "LoadType=1\n");
  std::ofstream(Dir + "long.xlf") << S;
  std::unique_ptr<TUniConnection> Reader = testdb::MysqlOrSkip();
  ASSERT_TRUE(Reader);
  Reader->ExecSQL("START TRANSACTION");
  Select(*Reader, "select count(*) from `" + Table + "`");
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  EXPECT_TRUE(ProcessListComesToHold(*Conn, WaitsOnTable(Table) + " and info like 'truncate%'"));
  // The program may have inherited the reading session's socket: that one stays.
  const std::string ReaderId = Select(*Reader, "select connection_id()").front();
  for (const auto& Id : ConnectionsOf(*Conn, R.Pid))
    if (Id != ReaderId) Conn->ExecSQL("KILL CONNECTION " + Id);
  EXPECT_EQ(R.Wait(), 1) << Log();
  Reader->ExecSQL("COMMIT");
  EXPECT_EQ(Select(*Conn, "select id, name from `" + Table + "` order by id"),
            (Rows{"900001|old one", "900002|old two"}));
  EXPECT_TRUE(Has(Log(), "The Replace may have emptied the table `" + test_env::ReadMysqlServer().Database +
                             "`.`" + Table +
                             "`: the connection was lost while the statement that empties it was on its way, "
                             "and no row was stored. Look at the table before loading again\n"))
      << Log();
}

// Replace empties the table only when its first rows go, yet a source of no rows still leaves
// the table empty.
TEST_F(LongRun, ReplaceOfNoRowsEmptiesTheTable) {
  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old one')");
  std::ofstream(Dir + "empty.csv") << "id;name\n";
  std::ofstream(Dir + "empty.xlf") << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Dir
                                   << "empty.csv\nHeader=1\nDestTable=" << Table << "\nLoadType=1\n";
  TProgramResult R = Run(Dir + "empty.xlf");
  EXPECT_EQ(R.Code, 0) << Log();
  EXPECT_EQ(Count(), 0) << Log();
}

// A Replace whose rows fail says at its end what became of the table. Rows the server refuses (a
// value too long) went to it after the table was emptied: the log says that the Replace emptied
// the table and how many rows it holds now. Rows that all fail before any is ready to go (text for
// an integer column) leave the table as it was, and the log says that instead, whether the run
// read every row (without an error limit, or within it) or the error limit ended it.
TEST_F(CmdLineRun, AReplaceWhoseRowsFailSaysWhatBecameOfTheTable) {
  const std::string Qualified = "`" + test_env::ReadMysqlServer().Database + "`.`" + Table + "`";
  const std::string Emptied = "The Replace emptied the table " + Qualified + ": it holds ";
  const std::string NotEmptied = "The Replace did not empty the table " + Qualified + ": ";
  const std::string Kept =
      NotEmptied + "none of the rows read could be stored, and the table is left as it was";
  std::vector<std::string> Failing = {"id;name"};
  for (int I = 1; I <= 2000; ++I)
    Failing.push_back("id " + std::to_string(I) + ";a");
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    int ErrorsToAllow;
    Rows Holds;
    std::string Says;
  } Cases[] = {
      {"values too long", {"id;name", "1;far too long", "2;far too long"}, 0, {}, Emptied + "0 rows now\n"},
      {"some of each",
       {"id;name", "1;a", "two;b", "3;far too long", "4;d"},
       0,
       {"1|a", "4|d"},
       Emptied + "2 rows now\n"},
      {"text for an integer column",
       {"id;name", "one;a", "two;b", "three;c"},
       0,
       {"900001|old", "900002|old"},
       Kept + "\n"},
      {"text for an integer column, within the error limit",
       {"id;name", "one;a", "two;b", "three;c"},
       10,
       {"900001|old", "900002|old"},
       Kept + "\n"},
      {"text for an integer column past the error limit",
       Failing,
       10,
       {"900001|old", "900002|old"},
       NotEmptied + "the error limit stopped the run before any row could be stored, and the table is left "
                    "as it was\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create("id INT PRIMARY KEY, name VARCHAR(5)");
    Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old'), (900002, 'old')");
    WriteLines(Dir + "replace.csv", C.Lines);
    std::ofstream(Dir + "replace.xlf") << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Dir
                                       << "replace.csv\nHeader=1\nDestTable=" << Table
                                       << "\nLoadType=1\nErrorsToAllow=" << C.ErrorsToAllow << "\n";
    fs::remove(LogFile);
    EXPECT_EQ(Run(Dir + "replace.xlf").Code, 1) << Log();
    EXPECT_EQ(Select(*Conn, "select id, name from `" + Table + "` order by id"), C.Holds);
    EXPECT_EQ(Occurrences(Log(), C.Says), 1u) << Log();
  }
}

// Replace on a table that another table references: a foreign key that would delete or change
// the other table's rows refuses the run before anything is touched, naming that table; a key
// that only restricts makes TRUNCATE fail, and the rows are deleted instead, as the log says.
TEST_F(CmdLineRun, ReplaceRefusesToEmptyATableOthersFollow) {
  const std::string Child = Table + "_child";
  struct TCase {
    const char* Rule;
    bool ChildRows;
    int Code;
    std::string Says;
  } Cases[] = {
      {"CASCADE", true, 2, "the foreign keys of " + Child + " (ON DELETE CASCADE) would delete or change"},
      {"SET NULL", true, 2, "the foreign keys of " + Child + " (ON DELETE SET NULL) would delete or change"},
      {"RESTRICT", true, 2, "could not be emptied: nothing was loaded and the table is left as it was"},
      {"RESTRICT", false, 0, "could not be truncated"},
  };
  const Rows Old = {"1|Old Customer|2020-01-01|1", "2|Other Customer|2020-01-02|2"};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Rule) + (C.ChildRows ? " with rows" : " without rows"));
    testdb::DropTable DropChild(*Conn, Child);
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Child + "`");
    Create();
    Conn->ExecSQL("INSERT INTO `" + Table +
                  "` VALUES (1, 'Old Customer', '2020-01-01', 1), (2, 'Other Customer', '2020-01-02', 2)");
    Conn->ExecSQL("CREATE TABLE `" + Child +
                  "` (id INT PRIMARY KEY, order_id INT, FOREIGN KEY (order_id) "
                  "REFERENCES `" +
                  Table + "` (order_id) ON DELETE " + C.Rule + ")");
    if (C.ChildRows) Conn->ExecSQL("INSERT INTO `" + Child + "` VALUES (10, 1), (20, 2)");
    fs::remove(LogFile);
    TProgramResult R = Run(Session("LoadType=1\n"));
    EXPECT_EQ(R.Code, C.Code) << Log();
    EXPECT_TRUE(Has(Log(), C.Says)) << Log();
    EXPECT_EQ(Content(), C.Code == 0 ? ExpectedOrders() : Old) << Log();
    EXPECT_EQ(Select(*Conn, "select id, order_id from `" + Child + "` order by id"),
              C.ChildRows ? (Rows{"10|1", "20|2"}) : Rows{});
    Conn->ExecSQL("DROP TABLE `" + Child + "`");
  }
}

// A Replace written to a SQL file is refused as the direct load is when another table follows the
// target with ON DELETE CASCADE or SET NULL (the script's delete would empty or change that
// table): no script is written and the previous one stays. A key that only restricts gives a
// script whose delete fails in the client, which then leaves both tables as they were; without
// child rows the script gives the direct load's table.
TEST_F(CmdLineRun, SqlFileReplaceRefusesToEmptyATableOthersFollow) {
  const std::string Child = Table + "_child", Script = Dir + "replace.sql";
  struct TCase {
    const char* Rule;
    bool ChildRows;
    int Code;
    std::string Says;
    bool ClientRuns;
  } Cases[] = {
      {"CASCADE", true, 2, "the foreign keys of " + Child + " (ON DELETE CASCADE) would delete or change",
       false},
      {"CASCADE", false, 2, "the foreign keys of " + Child + " (ON DELETE CASCADE) would delete or change",
       false},
      {"SET NULL", true, 2, "the foreign keys of " + Child + " (ON DELETE SET NULL) would delete or change",
       false},
      {"RESTRICT", true, 0, "written: " + std::to_string(ExpectedOrders().size()) + ", failed rows: 0",
       false},
      {"RESTRICT", false, 0, "written: " + std::to_string(ExpectedOrders().size()) + ", failed rows: 0",
       true},
  };
  const Rows Old = {"1|Old Customer|2020-01-01|1", "2|Other Customer|2020-01-02|2"};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Rule) + (C.ChildRows ? " with rows" : " without rows"));
    testdb::DropTable DropChild(*Conn, Child);
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Child + "`");
    Create();
    Conn->ExecSQL("INSERT INTO `" + Table +
                  "` VALUES (1, 'Old Customer', '2020-01-01', 1), (2, 'Other Customer', '2020-01-02', 2)");
    Conn->ExecSQL("CREATE TABLE `" + Child +
                  "` (id INT PRIMARY KEY, order_id INT, FOREIGN KEY (order_id) REFERENCES `" + Table +
                  "` (order_id) ON DELETE " + C.Rule + ")");
    if (C.ChildRows) Conn->ExecSQL("INSERT INTO `" + Child + "` VALUES (10, 1), (20, 2)");
    fs::remove(LogFile);
    fs::remove(Script + ".bak");
    std::ofstream(Script) << "previous script\n";
    TProgramResult R =
        Run(Session("LoadType=1\nSaveTo=SQL File\nSaveToSqlFile=" + Script + "\nSqlToSqlEncoding=UTF-8\n"));
    EXPECT_EQ(R.Code, C.Code) << Log();
    EXPECT_TRUE(Has(Log(), C.Says)) << Log();
    if (C.Code == 2) {
      EXPECT_TRUE(Has(Log(), "no SQL file was written")) << Log();
      EXPECT_EQ(platform::rtl::ReadFileText(Script), "previous script\n");
      EXPECT_FALSE(fs::exists(Script + ".bak"));
    } else {
      EXPECT_EQ(platform::rtl::ReadFileText(Script + ".bak"), "previous script\n");
      EXPECT_EQ(RunClient(Script, Dir + "client.err"), C.ClientRuns)
          << platform::rtl::ReadFileText(Dir + "client.err");
    }
    EXPECT_EQ(Content(), C.ClientRuns ? ExpectedOrders() : Old) << Log();
    EXPECT_EQ(Select(*Conn, "select id, order_id from `" + Child + "` order by id"),
              C.ChildRows ? (Rows{"10|1", "20|2"}) : Rows{});
    Conn->ExecSQL("DROP TABLE `" + Child + "`");
  }
}

// A connection killed mid-Append stops the run at once: the log says the connection was lost and
// which row was the first not stored, counts as stored exactly the rows the table holds (but for a
// batch whose COMMIT the kill met, which is counted in doubt), and the run ends with exit code 1.
TEST_F(LongRun, LostConnectionStopsTheRunAndCountsWhatWasCommitted) {
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  PauseOnceRowsArrive(R.Pid);
  const std::vector<std::string> Ids = ConnectionsOf(*Conn, R.Pid);
  EXPECT_FALSE(Ids.empty());
  for (const auto& Id : Ids)
    Conn->ExecSQL("KILL CONNECTION " + Id);
  ::kill(R.Pid, SIGCONT);
  EXPECT_EQ(R.Wait(), 1) << Log();
  const std::string L = Log();
  const int Stored = Count();
  EXPECT_GT(Stored, 0);
  EXPECT_LT(Stored, RowCount);
  // A connection killed while its COMMIT was out leaves that batch in doubt: the table holds it
  // or not, all of it or nothing.
  const std::vector<long> A = AccountOf(L);
  EXPECT_TRUE(A[1] == Stored || (A[4] > 0 && A[1] + A[4] == Stored))
      << A[1] << " counted, " << A[4] << " in doubt, " << Stored << " in the table\n"
      << L;
  EXPECT_GE(A[0], A[1]) << L;
  EXPECT_LT(A[0], RowCount) << L;
  EXPECT_EQ(A[2], 0) << L;
  EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
  EXPECT_TRUE(Has(L, "Lost the connection to the server")) << L;
  // The file's rows are its header and one row per id: the rows before the first not stored (or
  // in doubt) are all stored; that row is not (or the server may have it).
  std::smatch First;
  const std::regex FirstRow("The first row (not stored|in doubt): From File: " + Dir +
                            "long\\.csv Sheet long Row (\\d+)");
  ASSERT_TRUE(std::regex_search(L, First, FirstRow)) << L;
  const int FirstId = std::stoi(First[2]) - 1;
  EXPECT_EQ(FirstId - 1, A[1]) << L;
  EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id < " + std::to_string(FirstId)),
            Rows{std::to_string(FirstId - 1)});
  if (First[1] == "not stored") {
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id = " + std::to_string(FirstId)),
              Rows{"0"});
  }
  EXPECT_TRUE(Has(L, "Total Convert Records: " + std::to_string(A[1]) + "\n")) << L;
  EXPECT_LE(Occurrences(L, "[error]"), 3u) << L;
}

// Every connection of a load on several connections killed one after the other, while the run
// goes on: no batch commits after one that the loss took, so the rows stored are exactly those
// before the first row not stored, and a run resumed there completes the table. The log names
// every range of rows not stored (or in doubt, for a batch whose COMMIT a kill met) and the first
// row not read; the rows lost do not count as read, so that read = stored + failed + in doubt.
TEST_F(LongRun, LostConnectionsOfASideBySideLoadLeaveNoRowUnnamed) {
  // Without an error limit the batches run on several connections.
  std::ofstream(Dir + "long.xlf", std::ios::app) << "ErrorsToAllow=0\n";
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  for (int I = 0; I < 3000 && Count() < 20000; ++I)
    ::usleep(10000);
  std::vector<std::string> Ids = ConnectionsOf(*Conn, R.Pid);
  EXPECT_GE(Ids.size(), 2u) << "the load runs on several connections";
  for (const auto& Id : Ids) {
    try {
      Conn->ExecSQL("KILL CONNECTION " + Id);
    } catch (const EDatabaseError&) {
      // the run ended and closed it
    }
    ::usleep(30000);
  }
  EXPECT_EQ(R.Wait(), 1) << Log();
  const std::string L = Log();
  const int Stored = Count();
  const std::vector<long> A = AccountOf(L);
  EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
  EXPECT_LT(Stored, RowCount);
  // The ranges named, as ids (the file's row N holds id N - 1): not stored, or, for a batch whose
  // COMMIT a kill met, in doubt (the table holds all of it or none).
  const std::string Desc = "From File: " + Dir + "long\\.csv Sheet long Row ";
  const std::regex Range(
      "(Not stored, lost with the connection|In doubt \\(the server may have stored them; look "
      "before loading them again\\)): " +
      Desc + "(\\d+)(?: to Row (\\d+))? \\((\\d+) rows?\\)");
  long Named = 0, Doubt = 0, DoubtHeld = 0, FirstNamed = 0;
  for (std::sregex_iterator I(L.begin(), L.end(), Range), E; I != E; ++I) {
    const bool InDoubt = (*I)[1].str().rfind("In doubt", 0) == 0;
    const long From = std::stol((*I)[2]) - 1;
    const long To = (*I)[3].matched ? std::stol((*I)[3]) - 1 : From;
    const long N = std::stol((*I)[4]);
    EXPECT_EQ(To - From + 1, N) << L;
    if (!FirstNamed) FirstNamed = From;
    const long Held = std::stol(Select(*Conn, "select count(*) from `" + Table + "` where id between " +
                                                  std::to_string(From) + " and " + std::to_string(To))
                                    .front());
    if (InDoubt) {
      Doubt += N;
      DoubtHeld += Held;
      EXPECT_TRUE(Held == 0 || Held == N) << L;
    } else {
      Named += N;
      EXPECT_EQ(Held, 0) << L;
    }
  }
  EXPECT_EQ(Doubt, A[4]) << L;
  EXPECT_EQ(A[1] + DoubtHeld, Stored) << L;
  ASSERT_GT(Named + Doubt, 0) << L;
  std::smatch Unread;
  ASSERT_TRUE(std::regex_search(L, Unread, std::regex("The first row not read: " + Desc + "(\\d+)"))) << L;
  const long FirstUnread = std::stol(Unread[1]) - 1;
  // Every row before the first not read is stored or named; none after it is stored.
  EXPECT_EQ(A[1] + Named + Doubt, FirstUnread - 1) << L;
  EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id >= " + std::to_string(FirstUnread)),
            Rows{"0"});
  // The rows counted as stored are those before the first row not stored (or in doubt), which the
  // log names first.
  std::smatch First;
  ASSERT_TRUE(
      std::regex_search(L, First, std::regex("The first row (?:not stored|in doubt): " + Desc + "(\\d+)\\s")))
      << L;
  EXPECT_EQ(std::stol(First[1]) - 1, FirstNamed) << L;
  EXPECT_EQ(A[1], FirstNamed - 1) << L;
}

namespace {

// A source row of the packet-limit tests: its text is 200 characters, or Size.
std::string PacketRowText(long Id, size_t Size = 200) {
  std::string T = "row " + std::to_string(Id) + " ";
  T.resize(Size, Size > 200 ? 'y' : 'x');
  return T;
}
// The same in SQL, for the column id.
const char* const PacketRowTextSql = "rpad(concat('row ', id, ' '), 200, 'x')";

// What a run's log names of the rows it did not store, by id (the file's row N holds id N - 1):
// rows refused as too big for the server, ranges not stored or in doubt (first and last id), and
// the first row not read (0: none).
struct TNamedRows {
  std::set<long> Refused;
  std::vector<std::pair<long, long>> NotStored, InDoubt;
  long FirstUnread = 0;
};

TNamedRows NamedRows(const std::string& Log) {
  TNamedRows N;
  static const std::regex Refused(
      R"(Row (\d+) is [\d,]+ bytes, more than the server's max_allowed_packet \(\d+\): it is not (stored|written to the script))");
  for (std::sregex_iterator I(Log.begin(), Log.end(), Refused), E; I != E; ++I)
    N.Refused.insert(std::stol((*I)[1]) - 1);
  static const std::regex Range(
      R"((Not stored, [^:\n]*|In doubt \(the server may have stored them; look before loading them again\)): From File: [^\n]*? Row (\d+)(?: to Row (\d+))? \((\d+) rows?\))");
  for (std::sregex_iterator I(Log.begin(), Log.end(), Range), E; I != E; ++I) {
    const long From = std::stol((*I)[2]) - 1;
    const long To = (*I)[3].matched ? std::stol((*I)[3]) - 1 : From;
    EXPECT_EQ(To - From + 1, std::stol((*I)[4])) << (*I)[0];
    ((*I)[1].str().rfind("In doubt", 0) == 0 ? N.InDoubt : N.NotStored).emplace_back(From, To);
  }
  std::smatch M;
  if (std::regex_search(Log, M, std::regex(R"(The first row not read: From File: [^\n]*? Row (\d+))")))
    N.FirstUnread = std::stol(M[1]) - 1;
  return N;
}

// The log names every row from First (a row's id) up to the first row not read as not stored,
// in ranges one after the other.
void ExpectNotStoredFromFirstToUnread(const std::string& Log, long First) {
  const TNamedRows N = NamedRows(Log);
  ASSERT_FALSE(N.NotStored.empty()) << Log;
  long Next = First;
  for (const auto& [From, To] : N.NotStored) {
    EXPECT_EQ(From, Next) << Log;
    Next = To + 1;
  }
  EXPECT_EQ(Next, N.FirstUnread) << Log;
}

} // namespace

// A server whose max_allowed_packet is 64 KB (a managed server, on an account that may not raise
// it) and a row of 100,000 characters among rows of 200: that row fails on its own before it is
// sent, named in the log with its size and the server's limit and kept in the bad-row file, and
// the load goes on, on one connection or four, by Append or Upsert, wherever the row lies (the
// first batch, a middle one, the last), and also where rows go one by one (a binary column). A load whose
// connections the server drops (KILL CONNECTION) keeps the rules of a lost connection: every source row is in
// the table or named by the log (not stored, in doubt, from the first row not read on), and a run resumed as
// the README says from the first row named completes the table, which then holds the source but for the big
// row. A SQL script leaves the big row out as the direct load does, so that the mariadb client
// gives the same table.
TEST_F(CmdLineRun, ARowBiggerThanTheServersPacketFailsAloneAndNoOtherRowGoesUnnamed) {
  const std::string ServerDir = ::testing::TempDir() + "small-packet-" + std::to_string(::getpid());
  // Batches of an Upsert on several connections may wait for one another's locks (InnoDB locks
  // the gaps at page ends): the first gives up after the server's lock wait, and is replayed.
  // A short wait keeps the test's time down.
  TPrivateMariaDB Server(ServerDir, "--max-allowed-packet=64K --innodb-lock-wait-timeout=2");
  ASSERT_GT(Server.Port, 0) << Server.Error;
  auto Admin = Server.Connect();
  // An account that may load the tables and not raise the server's limit.
  for (const char* Host : {"localhost", "127.0.0.1"}) {
    Admin->ExecSQL(std::string("CREATE USER 'packet'@'") + Host + "' IDENTIFIED BY 'packet_test'");
    Admin->ExecSQL(std::string("GRANT ALL ON tabulon_test.* TO 'packet'@'") + Host + "'");
  }
  const std::string Logon = Server.LogonArgs("packet", "packet_test");
  const std::string T = "big_rows";
  struct TCase {
    int Lanes;
    long BigId;
    bool Upsert;
    bool Kill = false;   // the server drops the load's connections while it runs
    bool Script = false; // into a SQL file, which the mariadb client runs
    bool Blob = false;   // a binary column: the rows go one by one
  };
  // The big row in the first batch of 1000 rows, a middle one, the last.
  std::vector<TCase> Cases;
  for (const bool Upsert : {false, true})
    for (const int Lanes : {1, 4})
      for (const long BigId : {501L, 3501L, 5501L})
        Cases.push_back({Lanes, BigId, Upsert});
  Cases.push_back({4, 29501, false, true});
  Cases.push_back({1, 3501, false, false, true});
  Cases.push_back({1, 3501, true, false, false, true});
  int RunNo = 0;
  for (const TCase& C : Cases) {
    const long RowCount = C.Kill ? 30000 : 6000;
    SCOPED_TRACE(std::to_string(C.Lanes) + " connections, " + (C.Upsert ? "Upsert" : "Append") +
                 ", the big row at id " + std::to_string(C.BigId) + (C.Kill ? ", connections killed" : "") +
                 (C.Script ? ", by a SQL script" : "") + (C.Blob ? ", into a binary column" : ""));
    const std::string Csv = Dir + "big" + std::to_string(C.BigId) + ".csv";
    if (!fs::exists(Csv)) {
      std::ofstream Out(Csv);
      Out << "id;txt\n";
      for (long I = 1; I <= RowCount; ++I)
        Out << I << ";" << PacketRowText(I, I == C.BigId ? 100000 : 200) << "\n";
    }
    Admin->ExecSQL("DROP TABLE IF EXISTS " + T);
    Admin->ExecSQL("CREATE TABLE " + T + " (id INT PRIMARY KEY, txt " + (C.Blob ? "LONGBLOB" : "MEDIUMTEXT") +
                   ") DEFAULT CHARSET=utf8mb4");
    // An Upsert meets the even ids and inserts the others.
    if (C.Upsert)
      Admin->ExecSQL("INSERT INTO " + T + " SELECT seq, 'old' FROM seq_2_to_" + std::to_string(RowCount) +
                     "_step_2");
    platform::rtl::ForceDirectories(Dir + "config/tabulon");
    std::ofstream(Dir + "config/tabulon/config.ini") << "[DBImport]\nLoadConnections=" << C.Lanes << "\n";
    const std::string Script = Dir + "big.sql";
    const std::string Env = "env XDG_CONFIG_HOME=" + Quote(Dir + "config");
    // The program's arguments for the session with More keys, and a log of its own.
    auto Args = [&](const std::string& More) {
      const std::string Session = Dir + "big.xlf";
      std::ofstream(Session) << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Csv
                             << "\nHeader=1\nDestTable=" << T
                             << "\nLoadType=" << (C.Upsert ? "3\nUpdateKey=id" : "0") << "\nErrorsToAllow=0\n"
                             << (C.Script ? "SaveTo=SQL File\nSaveToSqlFile=" + Script + "\n" : "") << More;
      LogFile = Dir + "big-" + std::to_string(++RunNo) + ".log";
      return "session=" + Quote(Session) + " logfile=" + Quote(LogFile) + Logon;
    };
    auto Held = [&](const std::string& Where) {
      return std::stol(
          Select(*Admin, "select count(*) from " + T + " where txt = " + PacketRowTextSql + " and " + Where)
              .front());
    };
    std::string Logs;
    if (C.Kill) {
      TBackgroundRun R(Dir, Env + " " + Quote(ProgramUnderTest()) + " " + Args(""));
      ASSERT_GT(R.Pid, 0);
      for (int I = 0; I < 3000 && Select(*Admin, "select count(*) from " + T) == Rows{"0"}; ++I)
        ::usleep(10000);
      ::kill(R.Pid, SIGSTOP);
      for (const auto& Id : ConnectionsOf(*Admin, R.Pid))
        Admin->ExecSQL("KILL CONNECTION " + Id);
      ::kill(R.Pid, SIGCONT);
      EXPECT_EQ(R.Wait(), 1) << Log();
      EXPECT_TRUE(Has(Log(), "Lost the connection to the server")) << Log();
    } else {
      EXPECT_EQ(RunProgram(Env, Args(""), Dir).Code, 1) << Log();
    }
    Logs += Log();
    if (C.Script) {
      // As the README runs a script.
      const std::string Client = "mariadb --no-defaults --force -h 127.0.0.1 -P " +
                                 std::to_string(Server.Port) + " -u packet -ppacket_test tabulon_test < " +
                                 Quote(Script) + " 2>" + Quote(Dir + "client.err");
      EXPECT_EQ(std::system(Client.c_str()), 0) << platform::rtl::ReadFileText(Dir + "client.err");
    }
    const std::vector<long> A = AccountOf(Log());
    EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << Log();
    EXPECT_FALSE(Has(Log(), "reached neither the target nor the bad-row file")) << Log();
    // Every source row is in the table, or the log names it.
    const TNamedRows N = NamedRows(Log());
    std::vector<bool> Accounted(static_cast<size_t>(RowCount) + 1, false);
    for (const auto& Row : Select(*Admin, "select id from " + T + " where txt = " + PacketRowTextSql))
      Accounted[std::stoul(Row)] = true;
    for (long Id : N.Refused)
      Accounted[static_cast<size_t>(Id)] = true;
    long Resume = N.FirstUnread;
    auto ResumeAt = [&](long Id) { Resume = Resume == 0 ? Id : std::min(Resume, Id); };
    for (const auto& [From, To] : N.NotStored) {
      EXPECT_EQ(Held("id between " + std::to_string(From) + " and " + std::to_string(To)), 0) << Log();
      for (long Id = From; Id <= To; ++Id)
        Accounted[static_cast<size_t>(Id)] = true;
      ResumeAt(From);
    }
    for (const auto& [From, To] : N.InDoubt) {
      // Look at the table first, as the README says: all of them are there, or none.
      const long There = Held("id between " + std::to_string(From) + " and " + std::to_string(To));
      EXPECT_TRUE(There == 0 || There == To - From + 1) << There << "\n" << Log();
      for (long Id = From; Id <= To; ++Id)
        Accounted[static_cast<size_t>(Id)] = true;
      if (There == 0) ResumeAt(From);
    }
    if (N.FirstUnread > 0) {
      EXPECT_EQ(Held("id >= " + std::to_string(N.FirstUnread)), 0) << Log();
      for (long Id = N.FirstUnread; Id <= RowCount; ++Id)
        Accounted[static_cast<size_t>(Id)] = true;
    }
    std::string Unnamed;
    for (long Id = 1; Id <= RowCount; ++Id)
      if (!Accounted[static_cast<size_t>(Id)] && Unnamed.size() < 200) Unnamed += " " + std::to_string(Id);
    EXPECT_EQ(Unnamed, "") << "ids neither in the table nor named by the log\n" << Log();
    // A run resumed from the first row named: LoadRowsType=Part, SkipRows = N - 2 for "Row N".
    if (Resume > 0) {
      const int Code =
          RunProgram(
              Env, Args("LoadRowsType=Part\nSkipRows=" + std::to_string(Resume - 1) + "\nLoadRows=0\n"), Dir)
              .Code;
      EXPECT_EQ(Code, Resume <= C.BigId ? 1 : 0) << Log();
      Logs += Log();
    }
    // The table holds the source, but for the big row, which the log names with its size and
    // which the bad-row file keeps.
    EXPECT_EQ(Select(*Admin, "select count(*), sum(txt = " + std::string(PacketRowTextSql) + ") from " + T),
              Rows{std::to_string(RowCount - 1) + "|" + std::to_string(RowCount - 1)})
        << Logs;
    EXPECT_EQ(Select(*Admin, "select count(*) from " + T + " where id = " + std::to_string(C.BigId)),
              Rows{"0"});
    std::smatch Said;
    const bool Refused = std::regex_search(
        Logs, Said,
        std::regex(
            R"(Row (\d+) is ([\d,]+) bytes, more than the server's max_allowed_packet \(65536\): it is not )" +
            std::string(C.Script ? "written to the script" : "stored")));
    EXPECT_TRUE(Refused) << Logs;
    if (Refused) {
      EXPECT_EQ(std::stol(Said[1]) - 1, C.BigId);
      EXPECT_GT(std::stol(std::regex_replace(Said[2].str(), std::regex(","), "")), 100000);
    }
    std::smatch Bad;
    EXPECT_TRUE(std::regex_search(Logs, Bad, std::regex(R"(Please see the Bad File: ([^\n]*)\.\n)"))) << Logs;
    if (!Bad.empty()) {
      EXPECT_TRUE(Has(platform::rtl::ReadFileText(Bad[1]), PacketRowText(C.BigId, 100000))) << Bad[1];
    }
  }
  // The account could not raise the server's limit: every run met 64 KB.
  EXPECT_EQ(Select(*Admin, "select @@global.max_allowed_packet"), Rows{"65536"});
  // What the load keeps such a row from: the server answers it with its reason (or none) and
  // drops the connection, which the next request finds out.
  auto Loader = Server.Connect("packet", "packet_test");
  TUniQuery Q(Loader.get());
  Q.SetSQL("insert into " + T + " (id, txt) values (:id, :txt)");
  Q.ParamByName("id").SetAsInteger(1);
  Q.ParamByName("txt").SetAsString(PacketRowText(1, 100000));
  Loader->StartTransaction();
  try {
    Q.Execute(1);
    ADD_FAILURE() << "the server took a request bigger than its max_allowed_packet";
  } catch (const EDatabaseError& E) {
    // Its reason arrives unless it closed the connection while the request was still coming.
    if (!IsConnectionLost(E)) {
      EXPECT_TRUE(Has(E.what(), "max_allowed_packet")) << E.what();
    }
  }
  EXPECT_FALSE(Loader->Alive());
}

// A Replace that is stopped, or loses its server, after it emptied the table says so in the log,
// with the rows the table holds now.
TEST_F(LongRun, AReplaceThatEndsEarlySaysItEmptiedTheTable) {
  std::string S = platform::rtl::ReadFileText(Dir + "long.xlf");
  S.replace(S.find("LoadType=0\n"), 11, "LoadType=1\n");
  std::ofstream(Dir + "long.xlf") << S;
  const std::string Emptied = "The Replace emptied the table `" + test_env::ReadMysqlServer().Database +
                              "`.`" + Table + "` before the run stopped: it holds ";
  for (const char* How : {"SIGTERM", "KILL CONNECTION"}) {
    SCOPED_TRACE(How);
    Conn->ExecSQL("DELETE FROM `" + Table + "`");
    Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old one'), (900002, 'old two')");
    fs::remove(LogFile);
    TBackgroundRun R(Dir, Command());
    ASSERT_GT(R.Pid, 0);
    for (int I = 0;
         I < 3000 && Select(*Conn, "select count(*) from `" + Table + "` where id < 900000") == Rows{"0"};
         ++I)
      ::usleep(10000);
    ::kill(R.Pid, SIGSTOP);
    if (std::string(How) == "SIGTERM") {
      ::kill(R.Pid, SIGTERM);
    } else {
      for (const auto& Id : ConnectionsOf(*Conn, R.Pid))
        Conn->ExecSQL("KILL CONNECTION " + Id);
    }
    ::kill(R.Pid, SIGCONT);
    EXPECT_EQ(R.Wait(), std::string(How) == "SIGTERM" ? 143 : 1) << Log();
    const int Held = Count();
    EXPECT_GT(Held, 0);
    EXPECT_LT(Held, RowCount);
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id > 900000"), Rows{"0"});
    // A connection killed while its COMMIT was out leaves that batch in doubt: the table may hold
    // it or not, and the log says so.
    const std::vector<long> A = AccountOf(Log());
    if (std::string(How) == "SIGTERM") {
      // The table's count, or, when the server did not answer it, the rows this run stored.
      EXPECT_TRUE(Has(Log(), Emptied + std::to_string(Held) + " rows now") ||
                  Has(Log(), Emptied + "the " + std::to_string(Held) + " rows that this run stored,"))
          << Log();
    } else if (A[4] == 0) {
      EXPECT_TRUE(Has(Log(), Emptied + "the " + std::to_string(Held) + " rows that this run stored,"))
          << Log();
    } else {
      EXPECT_TRUE((Held == A[1] || Held == A[1] + A[4]) &&
                  Has(Log(), Emptied + "the " + std::to_string(A[1]) +
                                 " rows that this run stored and perhaps the " + std::to_string(A[4]) +
                                 " rows in doubt,"))
          << Log();
    }
  }
}

// The usage names every exit code of the README's table, and how to stop a run and resume it.
// Done as it says, a Replace that SIGTERM stopped mid-way and that is resumed leaves the table
// holding every row of the file once, and none of the rows it held before.
TEST_F(LongRun, TheUsageSaysHowToResumeAStoppedRun) {
  const std::string Readme =
      platform::rtl::ReadFileText(std::string(TABULON_TEST_DATA_DIR) + "/../../README.md");
  const TProgramResult Help = RunProgram("env", "--help", Dir);
  ASSERT_EQ(Help.Code, 0);
  int Codes = 0;
  const std::regex CodeRow(R"(\n\| (\d+) \| )");
  for (std::sregex_iterator I(Readme.begin(), Readme.end(), CodeRow), E; I != E; ++I, ++Codes)
    EXPECT_TRUE(std::regex_search(Help.Out, std::regex("[ \n]" + (*I)[1].str() + " [a-z]")))
        << (*I)[1] << "\n"
        << Help.Out;
  EXPECT_EQ(Codes, 7) << "0 to 3, 129, 130, 143";
  for (const char* Says : {"LoadRowsType=Part", "SkipRows=N-2", "LoadType=0"})
    ASSERT_TRUE(Has(Help.Out, Says)) << Says << "\n" << Help.Out;

  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old one')");
  WriteSession();
  std::string S = platform::rtl::ReadFileText(Dir + "long.xlf");
  S.replace(S.find("LoadType=0\n"), 11, "LoadType=1\n");
  std::ofstream(Dir + "long.xlf") << S << "ErrorsToAllow=0\n";
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  for (int I = 0;
       I < 3000 && Select(*Conn, "select count(*) from `" + Table + "` where id < 900000") == Rows{"0"}; ++I)
    ::usleep(10000);
  ::kill(R.Pid, SIGSTOP);
  ::kill(R.Pid, SIGTERM);
  ::kill(R.Pid, SIGCONT);
  ASSERT_EQ(R.Wait(), 143) << Log();
  const std::string L = Log();
  ASSERT_LT(Count(), RowCount) << L;
  // N: the first row that the log names as not stored or not read.
  long N = -1;
  const std::regex Named(R"((?:Not stored, [^:]*|The first row not read): [^\n]*? Row (\d+))");
  for (std::sregex_iterator I(L.begin(), L.end(), Named), E; I != E; ++I)
    if (N < 0 || std::stol((*I)[1]) < N) N = std::stol((*I)[1]);
  ASSERT_GT(N, 1) << L;

  S.replace(S.find("LoadType=1\n"), 11, "LoadType=0\n");
  std::ofstream(Dir + "long.xlf") << S << "ErrorsToAllow=0\nLoadRowsType=Part\nSkipRows=" << N - 2
                                  << "\nLoadRows=0\n";
  fs::remove(LogFile);
  const TProgramResult Resumed = Run(Dir + "long.xlf");
  EXPECT_EQ(Resumed.Code, 0) << Log();
  EXPECT_EQ(Select(*Conn, "select count(*), min(id), max(id) from `" + Table + "`"), Rows{"200000|1|200000"})
      << Log();
}

// A SQL file that cannot be written whole (the file size limit stands in for a full disk) fails
// the run with one message and leaves the previous script under its name, with nothing else
// left beside it.
TEST_F(LongRun, SqlFileThatCannotBeWrittenLeavesThePreviousOne) {
  const std::string Script = Dir + "out.sql";
  std::ofstream(Script) << "previous script\n";
  std::ofstream(Dir + "long.xlf", std::ios::app)
      << "SaveTo=SQL File\nSaveToSqlFile=" << Script << "\nSqlToSqlEncoding=UTF-8\n";
  TProgramResult R =
      RunProgram("prlimit --fsize=200000 env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
                 "session=" + Quote(Dir + "long.xlf") + " logfile=" + Quote(LogFile) + LogonArgs(), Dir);
  const std::string L = Log();
  EXPECT_NE(R.Code, 0) << L;
  EXPECT_EQ(platform::rtl::ReadFileText(Script), "previous script\n");
  EXPECT_EQ(Occurrences(L, "Cannot write file \"" + Script + "\". File too large"), 1u) << L;
  EXPECT_FALSE(Has(L, "Write Data Error")) << L;
  for (const auto& F : fs::directory_iterator(Dir))
    EXPECT_EQ(F.path().filename().string().find(".tabulon-"), std::string::npos) << F.path();
  EXPECT_EQ(Count(), 0);
  // The run still gives its accounting, which adds up: no row is in a script, and the rows taken
  // from the source are said to be in none.
  EXPECT_EQ(AccountOf(L), (std::vector<long>{0, 0, 0, 0, 0})) << L;
  static const std::regex NotWritten(
      R"(Not written: [1-9]\d* rows taken from the source reached neither the )"
      R"(target nor the bad-row file \(nothing reached the target\), and do not )"
      R"(count as read)");
  EXPECT_TRUE(std::regex_search(L, NotWritten)) << L;
  EXPECT_TRUE(Has(L, "Total Convert Records: 0\n")) << L;
}

// A direct load whose bad-row file cannot be written to its end (the file size limit stands in for
// a full disk) goes on to its last row, and ends with its accounting: the rows the table holds as
// stored, the rows that failed (those the file lacks named as such), adding up to the rows read,
// and the run's total.
TEST_F(CmdLineRun, ALoadEndingOnAFullDiskStillGivesItsAccounting) {
  Create("id INT PRIMARY KEY, name VARCHAR(5)");
  {
    std::ofstream Out(Dir + "half-bad.csv");
    Out << "id;name\n";
    for (int I = 1; I <= 20000; ++I)
      Out << I << ";" << (I % 2 ? std::string("ok") : std::string(100, 'x')) << "\n";
  }
  std::ofstream(Dir + "half-bad.xlf")
      << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Dir
      << "half-bad.csv\nHeader=1\nDestTable=" << Table << "\nLoadType=0\nErrorsToAllow=0\n";
  TProgramResult R =
      Run(Dir + "half-bad.xlf", "prlimit --fsize=300000 env XDG_CONFIG_HOME=" + Quote(Dir + "config"));
  const std::string L = Log();
  EXPECT_EQ(R.Code, 1) << L;
  EXPECT_TRUE(Has(L, "File too large")) << L;
  const int Stored = std::stoi(Select(*Conn, "select count(*) from `" + Table + "`").front());
  const std::vector<long> Counts = CountsOf(L);
  EXPECT_EQ(Counts[0], 20000) << L;
  EXPECT_TRUE(Has(L, "Warning: the bad-row file could not be written (Cannot write file")) << L;
  EXPECT_EQ(Counts[1], Stored) << L;
  EXPECT_EQ(Counts[0], Counts[1] + Counts[2]) << L;
  EXPECT_TRUE(Has(L, "Total Convert Records: " + std::to_string(Stored) + "\n")) << L;
}

// A Replace into a SQL file that is stopped (SIGINT, SIGTERM) or killed (SIGKILL) mid-run never
// puts a part of a script under the target's name: the previous script stays there untouched (no
// ".bak" is made), a stop removes its temporary file and says that the script was not written,
// and the next run removes a killed run's temporary file (only when its process is gone).
TEST_F(LongRun, SqlFileStoppedOrKilledNeverTakesTheTargetsName) {
  const std::string Script = Dir + "out.sql";
  std::ofstream(Dir + "long.xlf") << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Dir
                                  << "long.csv\nHeader=1\nDestTable=" << Table
                                  << "\nLoadType=1\nSaveTo=SQL File\nSaveToSqlFile=" << Script
                                  << "\nSqlToSqlEncoding=UTF-8\n";
  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old one')");
  auto Temps = [&] {
    std::vector<std::string> Out;
    for (const auto& F : fs::directory_iterator(Dir)) {
      const std::string Name = F.path().filename().string();
      if (Name.rfind(".tabulon-", 0) == 0) Out.push_back(Name);
    }
    return Out;
  };
  struct TCase {
    int Signal;
    const char* Name;
    int Code;
  } Cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGKILL, "SIGKILL", 128 + SIGKILL}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::ofstream(Script) << "previous script\n";
    fs::remove(Script + ".bak");
    fs::remove(LogFile);
    TBackgroundRun R(Dir, Command());
    ASSERT_GT(R.Pid, 0);
    // Held once a good part of the script is on its way.
    bool Writing = false;
    for (int I = 0; I < 3000 && !Writing; ++I) {
      for (const auto& T : Temps()) {
        std::error_code Ec;
        const auto Size = fs::file_size(Dir + T, Ec);
        Writing = Writing || (!Ec && Size > 200000);
      }
      if (!Writing) ::usleep(10000);
    }
    ::kill(R.Pid, SIGSTOP);
    ::kill(R.Pid, C.Signal);
    ::kill(R.Pid, SIGCONT);
    EXPECT_TRUE(Writing) << Log();
    EXPECT_EQ(R.Wait(), C.Code) << Log();
    const std::string L = Log();
    EXPECT_EQ(platform::rtl::ReadFileText(Script), "previous script\n");
    EXPECT_FALSE(fs::exists(Script + ".bak"));
    EXPECT_EQ(Count(), 1);
    if (C.Signal == SIGKILL) {
      EXPECT_EQ(Temps().size(), 1u);
      continue;
    }
    EXPECT_EQ(Temps(), std::vector<std::string>{}) << L;
    EXPECT_TRUE(Has(L, "] Stopped\n")) << L;
    EXPECT_TRUE(Has(L, "The SQL file \"" + Script + "\" is not written")) << L;
    EXPECT_TRUE(Has(L, std::string("Stopped by ") + C.Name + " after 0 records")) << L;
    EXPECT_EQ(AccountOf(L), (std::vector<long>{0, 0, 0, 0, 0})) << L;
    static const std::regex NotWritten(
        R"(Not written: [1-9]\d* rows taken from the source reached neither the )"
        R"(target nor the bad-row file \(nothing reached the target\), and do not )"
        R"(count as read)");
    EXPECT_TRUE(std::regex_search(L, NotWritten)) << L;
  }
  // The killed run's file is removed by the next run, which says so; a file of a process that
  // lives is not.
  const std::vector<std::string> Killed = Temps();
  ASSERT_EQ(Killed.size(), 1u);
  const std::string Alive = ".tabulon-" + std::to_string(::getpid()) + "-0.tmp";
  std::ofstream(Dir + Alive) << "a run that goes on";
  fs::remove(LogFile);
  TBackgroundRun R(Dir, Command());
  EXPECT_EQ(R.Wait(), 0) << Log();
  EXPECT_EQ(Temps(), std::vector<std::string>{Alive}) << Log();
  EXPECT_TRUE(Has(Log(), Dir + Killed[0])) << Log();
  EXPECT_EQ(platform::rtl::ReadFileText(Script + ".bak"), "previous script\n");
  ASSERT_TRUE(RunClient(Script, Dir + "client.err")) << platform::rtl::ReadFileText(Dir + "client.err");
  EXPECT_EQ(Count(), RowCount);
}

// A device or a pipe named as the SQL file is written as it is, never replaced by a file: writes
// that fail stop the run with one message.
TEST_F(CmdLineRun, SqlFileTargetThatIsADeviceOrAPipeIsWrittenAsItIs) {
  Create();
  const std::string Link = Dir + "full.sql", Fifo = Dir + "pipe.sql", Got = Dir + "from-pipe.sql";
  fs::create_symlink("/dev/full", Link);
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  struct TCase {
    std::string Target;
    int Code;
    std::string Says;
  };
  // A link to /dev/full stands for the device itself, which a failing run as root would take
  // away from the whole machine.
  const TCase Cases[] = {{Link, 1, "No space left on device"}, {Fifo, 0, "4 records"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Target);
    fs::remove(LogFile);
    fs::remove(Got);
    if (C.Target == Fifo) std::system(("cat " + Quote(Fifo) + " > " + Quote(Got) + " &").c_str());
    TProgramResult R =
        Run(Session("SaveTo=SQL File\nSaveToSqlFile=" + C.Target + "\nSqlToSqlEncoding=UTF-8\n"));
    EXPECT_EQ(R.Code, C.Code) << Log();
    EXPECT_TRUE(Has(Log(), C.Says)) << Log();
    EXPECT_LE(Occurrences(Log(), "No space left on device"), 1u) << Log();
    EXPECT_FALSE(fs::exists(C.Target + ".bak"));
    if (C.Target == Fifo) {
      EXPECT_TRUE(fs::is_fifo(Fifo));
      auto Received = [&] { return fs::exists(Got) ? platform::rtl::ReadFileText(Got) : std::string(); };
      for (int I = 0; I < 500 && Occurrences(Received(), "insert into") < 4; ++I)
        ::usleep(10000);
      EXPECT_EQ(Occurrences(Received(), "insert into"), 4u) << Received();
    } else {
      EXPECT_TRUE(fs::is_character_file(C.Target));
    }
  }
  EXPECT_TRUE(fs::is_symlink(Link));
  EXPECT_EQ(Content(), Rows{});
}

// A log that cannot be written to its end (its file size limit is reached) is no success: the
// rows arrive, the exit code is 1, and standard error says so once.
TEST_F(CmdLineRun, LogThatCannotBeWrittenIsNoSuccess) {
  Create();
  TProgramResult R = Run(Session(), "prlimit --fsize=700 env XDG_CONFIG_HOME=" + Quote(Dir + "config"));
  EXPECT_EQ(R.Code, 1) << R.Err << Log();
  EXPECT_EQ(Occurrences(R.Err, "cannot write log file \"" + LogFile + "\""), 1u) << R.Err;
  EXPECT_LE(platform::rtl::ReadFileText(LogFile).size(), 700u);
  EXPECT_EQ(Content(), ExpectedOrders());
}

// A Replace into a table with a large-object column goes one row at a time in transactions: a
// row that fails after the table was emptied fails alone, and no row is stored or reported twice.
TEST_F(LongRun, ReplaceRowByRowFailsOnlyTheFailedRow) {
  Create("id INT PRIMARY KEY, name BLOB");
  Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (900001, 'old one')");
  std::ofstream(Dir + "dup.csv") << "id;name\n1;a\n2;b\n3;c\n2;again\n5;e\n";
  std::ofstream(Dir + "dup.xlf") << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Dir
                                 << "dup.csv\nHeader=1\nDestTable=" << Table << "\nLoadType=1\n";
  TProgramResult R = Run(Dir + "dup.xlf");
  EXPECT_EQ(R.Code, 1) << Log();
  EXPECT_EQ(Select(*Conn, "select id, name from `" + Table + "` order by id"),
            (Rows{"1|a", "2|b", "3|c", "5|e"}));
  EXPECT_EQ(CountsOf(Log()), (std::vector<long>{5, 4, 1})) << Log();
  EXPECT_FALSE(Has(Log(), "sent again")) << Log();
}

namespace {

// The last line of a log, without its time stamp and level.
std::string LastLine(const std::string& Log) {
  std::string L = Log;
  while (!L.empty() && L.back() == '\n')
    L.pop_back();
  L = L.substr(L.rfind('\n') == std::string::npos ? 0 : L.rfind('\n') + 1);
  L = L.substr(L.find("] ") == std::string::npos ? 0 : L.find("] ") + 2);
  return L.rfind("[info]\t", 0) == 0 ? L.substr(7) : L;
}

using Clock = std::chrono::steady_clock;

} // namespace

// A stop signal while the run's statement waits on a table that another session holds locked
// (here the first: reading the table's columns) ends the run at once, the lock still held: the
// waiting statement is ended, the log ends with "Stopped" and the counts and nothing else (no
// failure, no error), and the exit code is that of the signal. SIGHUP (the terminal closed)
// stops the run as SIGTERM does.
TEST_F(LongRun, StopSignalsEndAStatementThatWaitsOnALockedTable) {
  struct TCase {
    int Signal;
    const char* Name;
    int Code;
  } Cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}, {SIGHUP, "SIGHUP", 129}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove(LogFile);
    Conn->ExecSQL("LOCK TABLES `" + Table + "` WRITE");
    // As from a terminal: SIGHUP not ignored, whatever the test itself was started with (a run
    // that inherits an ignored SIGHUP, as under nohup, keeps ignoring it).
    std::string Cmd = Command();
    Cmd.replace(0, 4, "env --default-signal=HUP ");
    TBackgroundRun R(Dir, Cmd);
    ASSERT_GT(R.Pid, 0);
    EXPECT_TRUE(WaitsForALock(*Conn, Table)) << "the run never waited for the table";
    const auto Start = Clock::now();
    ::kill(R.Pid, C.Signal);
    const int Code = R.Wait();
    const auto Took = Clock::now() - Start;
    const bool StillWaiting = SomeoneWaitsForALock(*Conn, Table);
    Conn->ExecSQL("UNLOCK TABLES");
    const std::string L = Log();
    EXPECT_EQ(Code, C.Code) << L;
    EXPECT_LT(Took, std::chrono::seconds(10)) << "only the stop could end the wait: the lock was held";
    EXPECT_FALSE(StillWaiting);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(LastLine(L), std::string("Stopped by ") + C.Name + ".") << L;
    EXPECT_TRUE(Has(L, std::string("Stopped by ") + C.Name + " after 0 records, 0 rows can not convert."))
        << L;
    for (const char* Never : {"interrupted", "Convert Failed", "Exception", "[error]"})
      EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
  }
}

// The table is locked while the run is under way: its batches wait, on every connection of the
// load. SIGTERM ends them at once; the rows stored before stay, the rows of the batches it ended
// (and those not sent yet) are named as not stored, range by range, and do not count as read:
// the accounting line adds up, and every row before the first not read is stored or named.
TEST_F(LongRun, SigtermEndsBatchesWaitingOnATableLockedMidRun) {
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  for (int I = 0; I < 3000 && Count() == 0; ++I)
    ::usleep(10000);
  // Taken between two batches, held from then on.
  Conn->ExecSQL("LOCK TABLES `" + Table + "` WRITE");
  const int Before = Count();
  ASSERT_LT(Before, RowCount) << "the run ended before the table was locked";
  EXPECT_TRUE(WaitsForALock(*Conn, Table));
  const auto Start = Clock::now();
  ::kill(R.Pid, SIGTERM);
  const int Code = R.Wait();
  const auto Took = Clock::now() - Start;
  Conn->ExecSQL("UNLOCK TABLES");
  const std::string L = Log();
  EXPECT_EQ(Code, 143) << L;
  EXPECT_LT(Took, std::chrono::seconds(10)) << L;
  const int Stored = Count();
  EXPECT_EQ(Stored, Before) << "nothing arrived after the stop";
  const std::vector<long> A = AccountOf(L);
  EXPECT_EQ(A[1], Stored) << L;
  EXPECT_EQ(A[2], 0) << L;
  EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
  EXPECT_FALSE(Has(L, "rows read were not stored")) << L;
  const std::string Desc = "From File: " + Dir + "long\\.csv Sheet long Row ";
  const std::regex Range("Not stored, the run stopped before the server stored them: " + Desc +
                         "(\\d+)(?: to Row (\\d+))? \\((\\d+) rows?\\)");
  long Named = 0;
  for (std::sregex_iterator I(L.begin(), L.end(), Range), E; I != E; ++I) {
    const long From = std::stol((*I)[1]) - 1;
    const long To = (*I)[2].matched ? std::stol((*I)[2]) - 1 : From;
    EXPECT_EQ(To - From + 1, std::stol((*I)[3])) << L;
    Named += To - From + 1;
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id between " + std::to_string(From) +
                                " and " + std::to_string(To)),
              Rows{"0"})
        << L;
  }
  EXPECT_GT(Named, 0) << "the rows of the batches that waited were named" << L;
  std::smatch Unread;
  ASSERT_TRUE(std::regex_search(L, Unread, std::regex("The first row not read: " + Desc + "(\\d+)"))) << L;
  EXPECT_EQ(Stored + Named, std::stol(Unread[1]) - 2) << L;
  EXPECT_TRUE(
      Has(L, "Stopped by SIGTERM after " + std::to_string(Stored) + " records, 0 rows can not convert."))
      << L;
  for (const char* Never : {"interrupted", "Convert Failed", "Exception", "[error]"})
    EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
}

// A network that drops everything mid-load (a proxy in front of the server stops forwarding):
// every connection has read and write timeouts, so the run ends when the setting's time has
// passed, naming the setting, with the rows the server committed counted; exit code 1. And a
// SIGTERM while the run waits on the silent server ends it promptly (the server cannot be asked
// to end the statement: the connections are shut on this side).
TEST_F(LongRun, AServerThatStopsAnsweringEndsTheRunAtItsTimeoutOrAtSigterm) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  if (M.Host.empty()) GTEST_SKIP() << "the test MariaDB is reached through a socket, not TCP";
  struct TCase {
    const char* Name;
    int Timeout; // conf.ini [App] ServerTimeout; 0: not set (the default, 600 s)
    int Signal;
    int Code;
  } Cases[] = {{"timeout", 3, 0, 1}, {"SIGTERM", 0, SIGTERM, 143}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Conn->ExecSQL("DELETE FROM `" + Table + "`");
    fs::remove(LogFile);
    fs::create_directories(Dir + "config/tabulon");
    std::ofstream(Dir + "config/tabulon/conf.ini")
        << (C.Timeout ? "[App]\nServerTimeout=" + std::to_string(C.Timeout) + "\n" : std::string());
    program_run::TStallingProxy Proxy(M.Host, M.Port);
    TBackgroundRun R(Dir, ViaProxy(Command(), M.Port, Proxy.Port()));
    ASSERT_GT(R.Pid, 0);
    for (int I = 0; I < 3000 && Count() == 0; ++I)
      ::usleep(10000);
    Proxy.Stall();
    const auto Start = Clock::now();
    if (C.Signal) {
      ::usleep(500000);
      ::kill(R.Pid, C.Signal);
    }
    const int Code = R.Wait();
    const auto Took = Clock::now() - Start;
    const std::string L = Log();
    EXPECT_EQ(Code, C.Code) << L;
    EXPECT_LT(Took, std::chrono::seconds(C.Signal ? 15 : 30)) << L;
    if (!C.Signal) {
      EXPECT_GE(Took, std::chrono::seconds(C.Timeout)) << L;
    }
    const int Stored = Count();
    EXPECT_GT(Stored, 0);
    EXPECT_LT(Stored, RowCount);
    EXPECT_TRUE(Has(L, "Lost the connection to the server")) << L;
    if (!C.Signal) {
      EXPECT_TRUE(Has(L, "the server did not answer within 3 seconds, the limit set by ServerTimeout in "
                         "conf.ini [App]"))
          << L;
    }
    // The rows counted as stored are those whose commit the server answered. A commit that was
    // on its way when the network fell silent may have reached the server unanswered: its rows
    // are counted in doubt, and the table holds them or not, all of them or none.
    const std::vector<long> A = AccountOf(L);
    const long Counted = A[1];
    EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
    EXPECT_TRUE(Counted == Stored || (A[4] > 0 && Counted + A[4] == Stored))
        << Counted << " counted, " << A[4] << " in doubt, " << Stored << " in the table\n"
        << L;
    if (C.Signal) {
      EXPECT_TRUE(Has(L, "Stopped by SIGTERM after " + std::to_string(Counted) + " records")) << L;
    }
  }
}

// The network falls silent right after a batch's COMMIT reached the server: the server stores the
// batch, and its answer never arrives. The run ends at its timeout naming those rows as in doubt,
// apart from the rows not stored, and counts them apart in its accounting line, which adds up;
// the table holds the rows counted as stored and, all of them, the rows in doubt: a user who
// resumed from the first row in doubt without looking would load them twice.
TEST_F(LongRun, ABatchWhoseCommitAnswerIsLostIsNamedInDoubt) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  if (M.Host.empty()) GTEST_SKIP() << "the test MariaDB is reached through a socket, not TCP";
  fs::create_directories(Dir + "config/tabulon");
  std::ofstream(Dir + "config/tabulon/conf.ini") << "[App]\nServerTimeout=2\n";
  const std::string Desc = "From File: " + Dir + "long\\.csv Sheet long Row ";
  struct TCase {
    const char* Name;
    const char* Columns;
    int ErrorsToAllow;
  } Cases[] = {
      // Under an error limit the batches go one after the other on one connection; without one,
      // side by side on several.
      {"batches on one connection", "id INT PRIMARY KEY, name VARCHAR(30)", 50},
      {"batches side by side", "id INT PRIMARY KEY, name VARCHAR(30)", 0},
      // A large object goes one row at a time, committed every so many rows.
      {"one row at a time", "id INT PRIMARY KEY, name BLOB", 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(C.Columns);
    fs::remove(LogFile);
    WriteSession("ErrorsToAllow=" + std::to_string(C.ErrorsToAllow) + "\n");
    program_run::TStallingProxy Proxy(M.Host, M.Port);
    TBackgroundRun R(Dir, ViaProxy(Command(), M.Port, Proxy.Port()));
    ASSERT_GT(R.Pid, 0);
    for (int I = 0; I < 3000 && Count() == 0; ++I)
      ::usleep(10000);
    Proxy.StallAfterCommit();
    const int Code = R.Wait();
    const std::string L = Log();
    ASSERT_TRUE(Proxy.CommitSwallowed()) << L;
    EXPECT_EQ(Code, 1) << L;
    EXPECT_TRUE(Has(L, "Lost the connection to the server")) << L;
    const std::regex Doubt(
        "In doubt \\(the server may have stored them; look before loading them again\\): " + Desc +
        "(\\d+)(?: to Row (\\d+))? \\((\\d+) rows?\\)");
    std::smatch D;
    ASSERT_TRUE(std::regex_search(L, D, Doubt)) << L;
    // As ids: the file's row N holds id N - 1.
    const long From = std::stol(D[1]) - 1, To = D[2].matched ? std::stol(D[2]) - 1 : From,
               InDoubt = std::stol(D[3]);
    EXPECT_EQ(To - From + 1, InDoubt) << L;
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id between " + std::to_string(From) +
                                " and " + std::to_string(To)),
              Rows{std::to_string(InDoubt)})
        << "the server stored the batch whose answer was lost\n"
        << L;
    const std::vector<long> A = AccountOf(L);
    EXPECT_EQ(A[4], InDoubt) << L;
    EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
    EXPECT_EQ(A[1] + InDoubt, Count()) << "the table holds the rows counted as stored and those in doubt\n"
                                       << L;
    // Every row before the range is stored, and none after it: the rows counted as stored are
    // those before it.
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id < " + std::to_string(From)),
              Rows{std::to_string(From - 1)});
    EXPECT_EQ(A[1], From - 1) << L;
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id > " + std::to_string(To)),
              Rows{"0"});
    EXPECT_TRUE(Has(L, "Total Convert Records: " + std::to_string(A[1]) + "\n")) << L;
    // The rows after the range are named as not stored, up to the first row not read.
    const std::regex NotStored("Not stored, lost with the connection: " + Desc +
                               "(\\d+)(?: to Row (\\d+))? \\((\\d+) rows?\\)");
    long Named = 0;
    for (std::sregex_iterator I(L.begin(), L.end(), NotStored), E; I != E; ++I) {
      EXPECT_GT(std::stol((*I)[1]) - 1, To) << L;
      Named += std::stol((*I)[3]);
    }
    std::smatch Unread;
    ASSERT_TRUE(std::regex_search(L, Unread, std::regex("The first row not read: " + Desc + "(\\d+)"))) << L;
    EXPECT_EQ(A[1] + InDoubt + Named, std::stol(Unread[1]) - 2) << L;
  }
}

// An error that no row can escape, from a second connection while the run is under way (the table
// dropped, a column of the load dropped, the right to insert taken away), ends the run at once as
// a lost connection does: one message names the cause, nothing goes to the bad-row file, the rows
// not stored are named range by range and do not count as read, the rows stored are those before
// the first row not stored, and the exit code is 1. Each later row failing on its own would take
// minutes and fill the bad-row file with the rest of the source.
TEST_F(LongRun, AnErrorOfTheWholeTableEndsTheRunAtOnce) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  const std::string User = "loader_" + std::to_string(::getpid());
  const TDropUserAtEnd DropUser{*Conn, User};
  const std::string Qualified = "`" + M.Database + "`.`" + Table + "`";
  struct TCase {
    const char* Name;
    std::vector<std::string> Sql; // from the second connection, mid-run
    const char* Says;             // the server's message
    bool TableStays;
    bool OwnAccount;   // the run logs on as an account with rights on the table alone
    int ErrorsToAllow; // 0: no limit, the batches run side by side; else on one connection
    const char* Columns = "id INT PRIMARY KEY, name VARCHAR(30)";
  } Cases[] = {
      {"DROP TABLE", {"DROP TABLE " + Qualified}, "doesn't exist", false, false, 0},
      {"DROP COLUMN",
       {"ALTER TABLE " + Qualified + " DROP COLUMN name"},
       "Unknown column 'name'",
       true,
       false,
       0},
      {"REVOKE INSERT",
       {"REVOKE INSERT ON " + Qualified + " FROM '" + User + "'@'localhost'",
        "REVOKE INSERT ON " + Qualified + " FROM '" + User + "'@'127.0.0.1'"},
       "INSERT command denied",
       true,
       true,
       50},
      // A large object goes one row at a time.
      {"DROP COLUMN, one row at a time",
       {"ALTER TABLE " + Qualified + " DROP COLUMN name"},
       "Unknown column 'name'",
       true,
       false,
       0,
       "id INT PRIMARY KEY, name BLOB"},
  };
  const std::string Desc = "From File: " + Dir + "long\\.csv Sheet long Row ";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(C.Columns);
    fs::remove(LogFile);
    WriteSession("ErrorsToAllow=" + std::to_string(C.ErrorsToAllow) + "\n");
    std::string Cmd = Command();
    if (C.OwnAccount) {
      for (const char* Host : {"localhost", "127.0.0.1"}) {
        Conn->ExecSQL("DROP USER IF EXISTS '" + User + "'@'" + Host + "'");
        Conn->ExecSQL("CREATE USER '" + User + "'@'" + Host + "' IDENTIFIED BY 'loads'");
        Conn->ExecSQL("GRANT SELECT, INSERT ON " + Qualified + " TO '" + User + "'@'" + Host + "'");
      }
      Cmd = Cmd.substr(0, Cmd.find(LogonArgs())) + " mysql_server=" + Quote(M.Host) +
            " mysql_port=" + std::to_string(M.Port) + " mysql_username=" + Quote(User) +
            " mysql_password=loads mysql_database=" + Quote(M.Database);
    }
    TBackgroundRun R(Dir, Cmd);
    ASSERT_GT(R.Pid, 0);
    for (int I = 0; I < 3000 && Count() < 5000; ++I)
      ::usleep(10000);
    for (const auto& Sql : C.Sql)
      Conn->ExecSQL(Sql);
    EXPECT_EQ(R.Wait(), 1) << Log();
    const std::string L = Log();
    EXPECT_EQ(Occurrences(L, C.Says), 1u) << L;
    EXPECT_TRUE(Has(L, "The target takes no more rows: ")) << L;
    EXPECT_TRUE(Has(L, "The run stops: no row can be stored in the target.")) << L;
    for (const char* Never : {"Bad File", "Write error", "Write Data Error"})
      EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
    const std::vector<long> A = AccountOf(L);
    EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
    EXPECT_EQ(A[2], 0) << L;
    EXPECT_GE(A[1], 5000) << L;
    EXPECT_LT(A[0], RowCount) << L;
    if (C.TableStays) {
      EXPECT_EQ(A[1], Count()) << L;
    }
    const std::regex Range("Not stored, the target took no more rows: " + Desc +
                           "(\\d+)(?: to Row (\\d+))? \\((\\d+) rows?\\)");
    long Named = 0, FirstNamed = 0;
    for (std::sregex_iterator I(L.begin(), L.end(), Range), E; I != E; ++I) {
      const long From = std::stol((*I)[1]) - 1;
      const long To = (*I)[2].matched ? std::stol((*I)[2]) - 1 : From;
      EXPECT_EQ(To - From + 1, std::stol((*I)[3])) << L;
      if (!FirstNamed) FirstNamed = From;
      Named += To - From + 1;
      if (C.TableStays) {
        EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id between " +
                                    std::to_string(From) + " and " + std::to_string(To)),
                  Rows{"0"})
            << L;
      }
    }
    ASSERT_GT(Named, 0) << L;
    // The rows stored are those before the first row not stored, which the message names.
    std::smatch First;
    ASSERT_TRUE(std::regex_search(L, First, std::regex("The first row not stored: " + Desc + "(\\d+)\\s")))
        << L;
    EXPECT_EQ(std::stol(First[1]) - 1, FirstNamed) << L;
    EXPECT_EQ(A[1], FirstNamed - 1) << L;
    std::smatch Unread;
    ASSERT_TRUE(std::regex_search(L, Unread, std::regex("The first row not read: " + Desc + "(\\d+)"))) << L;
    EXPECT_EQ(A[1] + Named, std::stol(Unread[1]) - 2) << L;
  }
}

namespace {

// The numbers in Ids joined by commas, for an IN list.
template <class T> std::string IdList(const std::vector<T>& Ids) {
  std::string S;
  for (const auto& Id : Ids) {
    std::ostringstream O;
    O << Id;
    S += (S.empty() ? "" : ",") + O.str();
  }
  return S;
}

// How many of the server's connections Ids (an IN list) hold an open transaction that changed
// rows while they run no statement: batches of a run that wait for their turn to commit.
int WaitingBatches(TUniConnection& Conn, const std::string& Ids) {
  if (Ids.empty()) return 0;
  return std::stoi(
      Select(Conn, "select count(*) from information_schema.innodb_trx where trx_mysql_thread_id in (" + Ids +
                       ") and trx_query is null and trx_rows_modified > 0")
          .front());
}

// Waits up to 10 s until Count batches wait for their turn. They may not come to wait, or wait
// for a while only (a run lets a batch go that waits long for one before it): what the caller
// does next, it does either way. The server refreshes what it shows of its transactions only
// when nobody asked for 0.1 s: the questions are 0.2 s apart.
void AwaitWaitingBatches(TUniConnection& Conn, const std::string& Ids, int Count) {
  for (int I = 0; I < 50 && WaitingBatches(Conn, Ids) < Count; ++I)
    ::usleep(200000);
}

// Waits up to 30 s until a statement waits for a row lock that the server's connection Holder
// holds; says whether one came to.
bool AwaitWaitFor(TUniConnection& Conn, const std::string& Holder) {
  const std::string Waits =
      "select count(*) from information_schema.innodb_lock_waits w join information_schema.innodb_trx t on "
      "t.trx_id = w.blocking_trx_id where t.trx_mysql_thread_id = " +
      Holder;
  for (int I = 0; I < 150; ++I) {
    if (Select(Conn, Waits) != Rows{"0"}) return true;
    ::usleep(200000); // as AwaitWaitingBatches asks
  }
  return false;
}

} // namespace

// Another session changes the table (DROP TABLE, DROP COLUMN) while one batch of the run is late:
// its connection is slow (the proxy holds back what it sends, from its START TRANSACTION on), so
// the batches after it run their statements and wait for its turn to commit, and their open
// transactions hold the table's metadata lock. The DDL waits for them, and the late batch's
// statement, which reaches the server after the DDL, waits behind the DDL: a wait that the server
// cannot see as a deadlock, since the later batches wait for the earlier one in the program. The
// run ends at once, as for an error of the whole table: exit 1, one message with the server's
// words, the rows before the late batch stored and counted, every other row up to the first row
// not read named as not stored. The server timeout is short, so that a run that waited until it
// ran out ends with a lost connection instead.
TEST_F(LongRun, ADdlThatALateBatchWaitsBehindEndsTheRunAtOnce) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  if (M.Host.empty()) GTEST_SKIP() << "the test MariaDB is reached through a socket, not TCP";
  fs::create_directories(Dir + "config/tabulon");
  std::ofstream(Dir + "config/tabulon/conf.ini") << "[App]\nServerTimeout=20\n";
  const std::string Qualified = "`" + M.Database + "`.`" + Table + "`";
  struct TCase {
    const char* Name;
    std::string Sql;
    const char* Says;
    bool TableStays;
  } Cases[] = {
      {"DROP TABLE", "DROP TABLE " + Qualified, "doesn't exist", false},
      {"DROP COLUMN", "ALTER TABLE " + Qualified + " DROP COLUMN name", "Unknown column 'name'", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create("id INT PRIMARY KEY, name VARCHAR(30)");
    fs::remove(LogFile);
    WriteSession("ErrorsToAllow=0\n");
    TStallingProxy Proxy(M.Host, M.Port);
    TBackgroundRun R(Dir, ViaProxy(Command(), M.Port, Proxy.Port()));
    ASSERT_GT(R.Pid, 0);
    for (int I = 0; I < 3000 && Count() == 0; ++I)
      ::usleep(10000);
    Proxy.HoldNextTransaction();
    for (int I = 0; I < 3000 && !Proxy.Holding(); ++I)
      ::usleep(10000);
    ASSERT_TRUE(Proxy.Holding()) << Log();
    // The three batches after the late one (four connections).
    AwaitWaitingBatches(*Conn, IdList(Proxy.ServerIds()), 3);
    auto Other = testdb::MysqlOrSkip();
    ASSERT_TRUE(Other);
    std::atomic<bool> DdlDone{false};
    std::string DdlError;
    std::thread Ddl([&] {
      try {
        Other->ExecSQL(C.Sql);
      } catch (const std::exception& E) {
        DdlError = E.what();
      }
      DdlDone = true;
    });
    for (int I = 0; I < 1000 && !DdlDone && !SomeoneWaitsForALock(*Conn, Table); ++I)
      ::usleep(10000);
    Proxy.Release();
    const int Code = R.Wait();
    Ddl.join();
    EXPECT_EQ(DdlError, "");
    const std::string L = Log();
    EXPECT_EQ(Code, 1) << L;
    EXPECT_FALSE(Has(L, "Lost the connection")) << L;
    EXPECT_EQ(Occurrences(L, C.Says), 1u) << L;
    EXPECT_TRUE(Has(L, "The target takes no more rows: ")) << L;
    EXPECT_TRUE(Has(L, "The run stops: no row can be stored in the target.")) << L;
    const std::vector<long> A = AccountOf(L);
    EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
    EXPECT_EQ(A[2], 0) << L;
    EXPECT_EQ(A[4], 0) << L;
    EXPECT_GT(A[1], 0) << L;
    if (C.TableStays) {
      // The rows stored are the first ones, those counted.
      EXPECT_EQ(Select(*Conn, "select count(*), coalesce(max(id), 0) from `" + Table + "`"),
                Rows{std::to_string(A[1]) + "|" + std::to_string(A[1])})
          << L;
    }
    // From the late batch on, every row up to the first row not read is named as not stored.
    ExpectNotStoredFromFirstToUnread(L, A[1] + 1);
    EXPECT_TRUE(Has(L, "Not stored, the target took no more rows: ")) << L;
  }
}

// An Upsert whose batches run side by side, into a table that holds every other id, its rows of
// 200 characters: a batch that updates the first row of a page holds, in InnoDB, a lock on the gap
// at the end of the page before, and the batch before it, which inserts its last row there, waits
// for that lock while the later batch waits for the earlier one's turn to commit. Another session
// holds the first row of the first batch until the second has run, so that it comes to that every
// time. Every row arrives, and the run ends with exit 0. The server timeout is below the server's
// lock wait (50 s), so that a run that waited for the lock until the server gave up loses its
// connection instead.
TEST_F(CmdLineRun, UpsertBatchesThatMeetInAGapLockAllArrive) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  if (M.Host.empty()) GTEST_SKIP() << "the test MariaDB is reached through a socket, not TCP";
  constexpr long RowCount = 8000;
  {
    std::ofstream Out(Dir + "upsert.csv");
    Out << "id;name\n";
    for (long I = 1; I <= RowCount; ++I)
      Out << I << ";" << PacketRowText(I) << "\n";
  }
  Create("id INT PRIMARY KEY, name VARCHAR(300)");
  Conn->ExecSQL("INSERT INTO `" + Table + "` SELECT seq, rpad('old', 200, 'o') FROM seq_1_to_" +
                std::to_string(RowCount) + "_step_2");
  std::ofstream(Dir + "upsert.xlf") << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Dir
                                    << "upsert.csv\nHeader=1\nDestTable=" << Table
                                    << "\nLoadType=3\nUpdateKey=id\nErrorsToAllow=0\n";
  fs::create_directories(Dir + "config/tabulon");
  std::ofstream(Dir + "config/tabulon/conf.ini") << "[App]\nServerTimeout=20\n";
  std::ofstream(Dir + "config/tabulon/config.ini") << "[DBImport]\nLoadConnections=4\n";
  auto Holder = testdb::MysqlOrSkip();
  ASSERT_TRUE(Holder);
  Holder->StartTransaction();
  ASSERT_EQ(Select(*Holder, "select id from `" + Table + "` where id = 1 for update"), Rows{"1"});
  const std::string HolderId = Select(*Holder, "select connection_id()").front();
  TBackgroundRun R(Dir, "env XDG_CONFIG_HOME=" + Quote(Dir + "config") + " " + Quote(ProgramUnderTest()) +
                            " session=" + Quote(Dir + "upsert.xlf") + " logfile=" + Quote(LogFile) +
                            LogonArgs());
  ASSERT_GT(R.Pid, 0);
  // The first batch waits for the held row.
  EXPECT_TRUE(AwaitWaitFor(*Conn, HolderId)) << Log();
  AwaitWaitingBatches(*Conn, IdList(ConnectionsOf(*Conn, R.Pid)), 3);
  Holder->Commit();
  const int Code = R.Wait();
  const std::string L = Log();
  EXPECT_EQ(Code, 0) << L;
  EXPECT_FALSE(Has(L, "Lost the connection")) << L;
  const std::vector<long> A = AccountOf(L);
  EXPECT_EQ(A[0], RowCount) << L;
  EXPECT_EQ(A[1], RowCount) << L;
  EXPECT_EQ(Select(*Conn,
                   "select count(*), sum(name = " + std::string(PacketRowTextSql) + ") from `" + Table + "`"),
            Rows{std::to_string(RowCount) + "|" + std::to_string(RowCount)});
}
// Another session holds a row of the sixth batch (its insert of id 5500 not committed yet): that
// batch waits for it, the three batches after it have run and wait for its turn to commit, and,
// since it does not come, roll back. SIGTERM then ends the waiting statement; the batches after it
// are not sent again. The table holds the rows before the held batch, those counted as stored, and
// every row from it on up to the first row not read is named as not stored: a run resumed from the
// first row named completes the table.
TEST_F(LongRun, AStopWhileLaterBatchesWaitForAHeldOneStoresNoneAfterIt) {
  WriteSession("ErrorsToAllow=0\n");
  auto Holder = testdb::MysqlOrSkip();
  ASSERT_TRUE(Holder);
  Holder->StartTransaction();
  Holder->ExecSQL("INSERT INTO `" + Table + "` VALUES (5500, 'held')");
  const std::string HolderId = Select(*Holder, "select connection_id()").front();
  TBackgroundRun R(Dir, Command());
  ASSERT_GT(R.Pid, 0);
  EXPECT_TRUE(AwaitWaitFor(*Conn, HolderId)) << Log();
  // The run's connections, but for the holder's, which the run inherited.
  std::vector<std::string> Run = ConnectionsOf(*Conn, R.Pid);
  Run.erase(std::remove(Run.begin(), Run.end(), HolderId), Run.end());
  const std::string Ids = IdList(Run);
  AwaitWaitingBatches(*Conn, Ids, 3);
  // The batches after the held one give up their transactions.
  for (int I = 0; I < 50 && WaitingBatches(*Conn, Ids) > 0; ++I)
    ::usleep(200000);
  ::kill(R.Pid, SIGTERM);
  const int Code = R.Wait();
  Holder->Rollback();
  const std::string L = Log();
  EXPECT_EQ(Code, 143) << L;
  // The rows before the held batch (of a thousand rows), no row after it.
  const std::vector<long> A = AccountOf(L);
  EXPECT_EQ(A[1], 5000) << L;
  const std::string Stored = std::to_string(A[1]);
  EXPECT_EQ(Select(*Conn, "select count(*), coalesce(max(id), 0) from `" + Table + "`"),
            Rows{Stored + "|" + Stored})
      << L;
  EXPECT_EQ(A[0], A[1] + A[2] + A[3] + A[4]) << L;
  EXPECT_TRUE(Has(L, "Stopped by SIGTERM after " + Stored + " records, 0 rows can not convert.")) << L;
  ExpectNotStoredFromFirstToUnread(L, A[1] + 1);
  EXPECT_TRUE(Has(L, "Not stored, the run stopped before the server stored them: ")) << L;
  for (const char* Never : {"interrupted", "Convert Failed", "Exception", "[error]"})
    EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
}

// A script run (sql=) stopped by SIGTERM while its statement waits on a locked table: the
// statement is ended, no later statement runs, and the run ends as stopped.
TEST_F(LongRun, SigtermEndsASqlScriptWaitingOnALockedTable) {
  std::ofstream(Dir + "script.sql") << "insert into `" << Table << "` values (1, 'one');\n"
                                    << "insert into `" << Table << "` values (2, 'two');\n";
  fs::remove(LogFile);
  Conn->ExecSQL("LOCK TABLES `" + Table + "` WRITE");
  TBackgroundRun R(Dir, "env XDG_CONFIG_HOME=" + Quote(Dir + "config") + " " + Quote(TABULON_EXE) +
                            " sql=" + Quote(Dir + "script.sql") + " logfile=" + Quote(LogFile) + LogonArgs());
  ASSERT_GT(R.Pid, 0);
  EXPECT_TRUE(WaitsForALock(*Conn, Table));
  const auto Start = Clock::now();
  ::kill(R.Pid, SIGTERM);
  const int Code = R.Wait();
  const auto Took = Clock::now() - Start;
  Conn->ExecSQL("UNLOCK TABLES");
  const std::string L = Log();
  EXPECT_EQ(Code, 143) << L;
  EXPECT_LT(Took, std::chrono::seconds(10)) << L;
  EXPECT_EQ(Count(), 0) << "neither statement stored its row" << L;
  EXPECT_EQ(LastLine(L), "Stopped by SIGTERM.") << L;
  for (const char* Never : {"interrupted", "[error]"})
    EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
}

// A script run (sql=) stopped by SIGTERM while its statement runs (an UPDATE that takes its time
// over every row): the statement is ended at once, the next one is not run, and the log says
// that the statement was stopped while it ran and what that leaves behind: a MyISAM table keeps
// the rows the statement had changed, an InnoDB table none of them.
TEST_F(CmdLineRun, SigtermEndsARunningScriptStatementAndSaysWhatItMayHaveDone) {
  constexpr int RowCount = 20000;
  struct TCase {
    const char* Engine;
    bool KeepsSome;
  } Cases[] = {{"MyISAM", true}, {"InnoDB", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Engine);
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (id INT PRIMARY KEY, v INT NOT NULL) ENGINE=" + C.Engine);
    Conn->ExecSQL("INSERT INTO `" + Table + "` SELECT seq, 0 FROM seq_1_to_" + std::to_string(RowCount));
    // A millisecond a row: the UPDATE runs for 20 s unless it is ended.
    std::ofstream(Dir + "script.sql") << "update `" << Table << "` set v = v + 1 where sleep(0.001) = 0;\n\n"
                                      << "insert into `" << Table << "` values (0, 99);\n";
    fs::remove(LogFile);
    TBackgroundRun R(Dir, "env XDG_CONFIG_HOME=" + Quote(Dir + "config") + " " + Quote(ProgramUnderTest()) +
                              " sql=" + Quote(Dir + "script.sql") + " logfile=" + Quote(LogFile) +
                              LogonArgs());
    ASSERT_GT(R.Pid, 0);
    // Under way for a second (MyISAM locks the table for the UPDATE: the process list tells).
    ASSERT_TRUE(ProcessListComesToHold(*Conn, "time >= 1 and info like 'update `" + Table + "`%'"))
        << "the UPDATE never ran";
    const auto Start = Clock::now();
    ::kill(R.Pid, SIGTERM);
    const int Code = R.Wait();
    const auto Took = Clock::now() - Start;
    const std::string L = Log();
    EXPECT_EQ(Code, 143) << L;
    EXPECT_LT(Took, std::chrono::seconds(10)) << L;
    const int Changed = std::stoi(Select(*Conn, "select count(*) from `" + Table + "` where v = 1").front());
    if (C.KeepsSome) {
      EXPECT_GT(Changed, 0);
      EXPECT_LT(Changed, RowCount);
    } else {
      EXPECT_EQ(Changed, 0);
    }
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "` where id = 0"), Rows{"0"})
        << "the second statement ran";
    EXPECT_TRUE(Has(L, "Statement 1 of 2 (line 1) was stopped while it ran: a transactional table keeps none "
                       "of its changes, another kind may keep some; statement 2 (line 3) was not run\n"))
        << L;
    EXPECT_FALSE(Has(L, "Stopped before statement")) << L;
    EXPECT_EQ(LastLine(L), "Stopped by SIGTERM.") << L;
    for (const char* Never : {"interrupted", "[error]"})
      EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
  }
}

// A bad-row file that cannot be written loses no failed row: each is named in the log with its
// position and message as usual, the log says in words that the file could not be written and
// which rows it lacks, and the run goes on to its end under its error limit. Two ways for it: no
// folder can take the file (the configuration and the temporary folder lie under a plain file,
// which stops root too), and a file size limit (ulimit -f, a full disk) that the file reaches
// part way, after which it keeps the whole rows written before.
TEST_F(CmdLineRun, ABadRowFileThatCannotBeWrittenLosesNoFailedRow) {
  std::ofstream(Dir + "plain-file") << "not a folder";
  // Rows 2 to 41 fail in the converter (an id that is no number) and carry a long third value,
  // so that the bad-row file outgrows the size limit long before the log does.
  constexpr int Failing = 40;
  const std::string Filler(4000, 'f');
  std::vector<std::string> Lines = {"id;name;filler", "1;a;" + Filler};
  for (int I = 2; I <= Failing + 1; ++I)
    Lines.push_back("x" + std::to_string(I) + ";b;" + Filler);
  Lines.push_back(std::to_string(Failing + 2) + ";c;" + Filler);
  const std::string Csv = WriteLines(Dir + "rows.csv", Lines);
  const std::string Session = Dir + "rows.xlf";
  std::ofstream(Session) << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Csv
                         << "\nHeader=1\nDestTable=" << Table << "\nLoadType=0\nErrorsToAllow=0\n";
  const std::string Desc = "From File: " + Csv + " Sheet rows";
  struct TCase {
    const char* Name;
    std::string Env;
    bool PartWay; // the file takes the first rows
  } Cases[] = {
      {"no folder to create it in",
       "env -i PATH=/usr/bin:/bin LANG=C HOME=" + Quote(Dir + "plain-file/home") + " XDG_CONFIG_HOME=" +
           Quote(Dir + "plain-file/config") + " TMPDIR=" + Quote(Dir + "plain-file/tmp"),
       false},
      {"a size limit reached part way", "ulimit -f 64; env XDG_CONFIG_HOME=" + Quote(Dir + "config"), true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create("id INT PRIMARY KEY, name VARCHAR(10), filler TEXT");
    fs::remove(LogFile);
    TProgramResult R =
        RunProgram(C.Env, "session=" + Quote(Session) + " logfile=" + Quote(LogFile) + LogonArgs(), Dir);
    const std::string L = Log();
    EXPECT_EQ(R.Code, 1) << L << R.Err;
    EXPECT_EQ(Select(*Conn, "select id, name from `" + Table + "` order by id"),
              (Rows{"1|a", std::to_string(Failing + 2) + "|c"}));
    EXPECT_EQ(CountsOf(L), (std::vector<long>{Failing + 2, 2, Failing})) << L;
    // Every failed row by its position (sheet rows 3 to 42) with the value that failed it.
    for (int I = 2; I <= Failing + 1; ++I)
      EXPECT_TRUE(Has(L, "Row " + std::to_string(I + 1) + ", Col: 0 [id], Value: x" + std::to_string(I)))
          << I;
    for (const char* Never : {"Convert Failed", "Exception", "TBadFileCreator", "EInOutError"})
      EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
    // The rows the file holds: whole lines of three fields, the first failed rows in order.
    int Kept = 0;
    const std::string Mark = "Please see the Bad File: ";
    if (const size_t At = L.find(Mark); At != std::string::npos) {
      std::string File = L.substr(At + Mark.size());
      File = File.substr(0, File.find(".\n"));
      std::ifstream In(File, std::ios::binary);
      std::string Line;
      std::getline(In, Line); // the header
      while (std::getline(In, Line)) {
        ++Kept;
        EXPECT_EQ(Line.rfind("\"x" + std::to_string(Kept + 1) + "\",\"b\",\"" + Filler + "\"\r", 0), 0u)
            << "line " << Kept + 1 << " is not whole: " << Line.substr(0, 40) << "... (" << Line.size()
            << " bytes)";
      }
    }
    if (C.PartWay) {
      EXPECT_GT(Kept, 0) << L;
      EXPECT_LT(Kept, Failing) << L;
    } else {
      EXPECT_EQ(Kept, 0) << L;
    }
    // Said at the first row the file lacks, and counted at the end.
    const std::string First = Desc + " Row " + std::to_string(Kept + 3);
    EXPECT_TRUE(Has(L, "Warning: the bad-row file could not be written (")) << L;
    EXPECT_TRUE(Has(L, "). It lacks the failed rows from here on (the first: " + First +
                           "); this log names each of them with its message\n"))
        << L;
    EXPECT_TRUE(Has(L, " lacks " + std::to_string(Failing - Kept) + " failed rows (the first: " + First +
                           "): it could not be written ("))
        << L;
  }
}

namespace {

// A CSV file of about Megabytes MB, written in large pieces: its header "id;name", a good row,
// two rows whose id is no number (they fail), then rows "123456;name" to its end.
void WriteHugeCsv(const std::string& File, int Megabytes) {
  std::ofstream Out(File, std::ios::binary);
  Out << "id;name\n1;first\nx;second\nx;third\n";
  std::string Piece;
  while (Piece.size() < (1u << 20))
    Piece += "123456;name\n";
  for (int I = 0; I < Megabytes; ++I)
    Out.write(Piece.data(), static_cast<std::streamsize>(Piece.size()));
}

} // namespace

// A stop ends the reading of the source at once, whatever the file's size: SIGTERM while the rows
// go in, SIGTERM while the error limit's end counts the rows not read, and the connection killed
// on the server (KILL CONNECTION) each end the run within a few seconds of it on a file of a few
// hundred megabytes, where the reading used to go through the rest of the file first (a minute
// and more). The log ends as for any such end.
TEST_F(CmdLineRun, AStopEndsTheReadingOfAHugeFileAtOnce) {
  const std::string Csv = Dir + "huge.csv";
  WriteHugeCsv(Csv, 256);
  struct TCase {
    const char* Name;
    int ErrorsToAllow;
    bool Kill; // KILL CONNECTION instead of SIGTERM
    int Code;
    std::vector<std::string> Says;
  } Cases[] = {
      {"SIGTERM while the rows go in", 0, false, 143, {"] Stopped\n", "Stopped by SIGTERM after "}},
      {"SIGTERM while the rows not read are counted",
       1,
       false,
       143,
       {"Maxinum error count (1) exceeded.", "The error limit stopped the run there",
        "Stopped by SIGTERM after "}},
      {"the connection killed",
       0,
       true,
       1,
       {"Lost the connection to the server", "The first row not read: "}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create("id INT, name VARCHAR(30)");
    fs::remove(LogFile);
    const std::string Session = Dir + "huge.xlf";
    std::ofstream(Session) << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << Csv
                           << "\nHeader=1\nDestTable=" << Table
                           << "\nLoadType=0\nErrorsToAllow=" << C.ErrorsToAllow << "\n";
    TBackgroundRun R(Dir, "env XDG_CONFIG_HOME=" + Quote(Dir + "config") + " " + Quote(ProgramUnderTest()) +
                              " session=" + Quote(Session) + " logfile=" + Quote(LogFile) + LogonArgs());
    ASSERT_GT(R.Pid, 0);
    // Under way: rows in the table, or the error limit's end begun.
    bool Begun = false;
    for (int I = 0; I < 6000 && !Begun; ++I) {
      Begun = C.ErrorsToAllow ? Has(Log(), "Maxinum error count")
                              : !Select(*Conn, "select 1 from `" + Table + "` limit 1").empty();
      if (!Begun) ::usleep(10000);
    }
    ASSERT_TRUE(Begun) << Log();
    ::usleep(300000);
    const auto Start = Clock::now();
    if (C.Kill) {
      const std::vector<std::string> Ids = ConnectionsOf(*Conn, R.Pid);
      EXPECT_FALSE(Ids.empty());
      for (const auto& Id : Ids)
        Conn->ExecSQL("KILL CONNECTION " + Id);
    } else {
      ::kill(R.Pid, SIGTERM);
    }
    // A hang, not a speed: the end used to come once the whole file had been read.
    const int Code = R.WaitOrKill(std::chrono::seconds(5));
    const auto Took = Clock::now() - Start;
    const std::string L = Log();
    EXPECT_LT(Took, std::chrono::seconds(5)) << L;
    EXPECT_EQ(Code, C.Code) << L;
    for (const auto& Text : C.Says)
      EXPECT_TRUE(Has(L, Text)) << Text << "\n" << L;
    EXPECT_NE(CountsOf(L)[0], -1) << L;
    for (const char* Never : {"Convert Failed", "Exception", "was stopped."})
      EXPECT_FALSE(Has(L, Never)) << Never << "\n" << L;
  }
  fs::remove(Csv);
}

// A workbook that is read whole before its first row is imported (an HTML page, an Excel 2003
// XML file), read already while the session is loaded: a stop ends that reading at once as well,
// whatever the file's size (it used to end once the whole file had been read, minutes on a file of
// a hundred megabytes), and nothing is imported.
TEST_F(CmdLineRun, AStopEndsTheWholeReadOfAWorkbookAtOnce) {
  struct TCase {
    const char* Name;
    std::string Head, Row, Tail;
  } Cases[] = {
      {"huge.html", "<html><body><table>\n<tr><td>id</td><td>name</td></tr>\n",
       "<tr><td>123456</td><td>name</td></tr>\n", "</table></body></html>\n"},
      {"huge.xml",
       "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
       "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet ss:Name=\"Data\"><Table>\n"
       "<Row><Cell><Data ss:Type=\"String\">id</Data></Cell><Cell><Data ss:Type=\"String\">name</Data></Cell>"
       "</Row>\n",
       "<Row><Cell><Data ss:Type=\"Number\">123456</Data></Cell><Cell><Data ss:Type=\"String\">name</Data>"
       "</Cell></Row>\n",
       "</Table></Worksheet></Workbook>\n"},
  };
  Create("id INT, name VARCHAR(30)");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir + C.Name;
    {
      std::ofstream Out(File, std::ios::binary);
      Out << C.Head;
      std::string Piece;
      while (Piece.size() < (1u << 20))
        Piece += C.Row;
      for (int I = 0; I < 100; ++I)
        Out.write(Piece.data(), static_cast<std::streamsize>(Piece.size()));
      Out << C.Tail;
    }
    fs::remove(LogFile);
    const std::string Session = Dir + "whole.xlf";
    std::ofstream(Session) << "[Load]\nConvertType=ExcelToTable\nSourceFile=" << File
                           << "\nHeader=1\nDestTable=" << Table << "\nLoadType=0\n";
    TBackgroundRun R(Dir, "env XDG_CONFIG_HOME=" + Quote(Dir + "config") + " " + Quote(ProgramUnderTest()) +
                              " session=" + Quote(Session) + " logfile=" + Quote(LogFile) + LogonArgs());
    ASSERT_GT(R.Pid, 0);
    // The session is being loaded, its workbook read.
    for (int I = 0; I < 3000 && !Has(Log(), Session); ++I)
      ::usleep(10000);
    ::usleep(1000000);
    const auto Start = Clock::now();
    ::kill(R.Pid, SIGTERM);
    const int Code = R.WaitOrKill(std::chrono::seconds(5));
    const auto Took = Clock::now() - Start;
    const std::string L = Log();
    EXPECT_LT(Took, std::chrono::seconds(5)) << L;
    EXPECT_EQ(Code, 143) << L;
    EXPECT_TRUE(Has(L, "Stopped while the session was loaded: nothing was imported")) << L;
    EXPECT_EQ(LastLine(L), "Stopped by SIGTERM.") << L;
    EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "`"), Rows{"0"});
    fs::remove(File);
  }
}
