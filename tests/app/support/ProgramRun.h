#pragma once
// What the tests that run the built tabulon on session files share: the fixture paths, the
// shell quoting of their arguments, the expected Orders rows, the run itself and reading a table
// back.
#include "platform/db/Query.h"
#include "platform/rtl/FileUtils.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace program_run {

using Rows = std::vector<std::string>;

inline std::string DataFile(const std::string& Name) {
  return std::string(TABULON_TEST_DATA_DIR) + "/source/" + Name;
}

// The program the tests run: this build's, or the one TABULON_EXE_UNDER_TEST names (another
// build's, to see a new test fail on the program as it was).
inline std::string ProgramUnderTest() {
  const char* Other = std::getenv("TABULON_EXE_UNDER_TEST");
  return Other && *Other ? Other : TABULON_EXE;
}

// One argument for /bin/sh, whatever it holds.
inline std::string Quote(const std::string& S) {
  std::string Out = "'";
  for (char C : S)
    Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Out + "'";
}

// A table for the Orders sheet of the fixture workbooks, and the session's mapping onto it.
inline constexpr const char* OrdersColumns =
    "order_id INT PRIMARY KEY, customer VARCHAR(50), order_date DATE, amount DOUBLE";
inline constexpr const char* OrdersFields =
    "order_id*int(11)**|customer*varchar(50)**|order_date*date*auto detect*|amount*double**";

// The rows of LibreOffice's export of the Orders sheet as "a|b|c|d". An empty cell is NULL in the
// number and date columns; the text column keeps it as the empty text, as the writers store an
// empty text value.
inline Rows ExpectedOrders() {
  std::ifstream In(DataFile("expected-Orders.csv"));
  std::string Line;
  std::getline(In, Line); // header
  Rows Out;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    std::string Row, Cell;
    size_t Start = 0;
    for (int I = 0; I < 4; ++I) {
      size_t End = Line.find(',', Start);
      Cell = Line.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
      Start = End == std::string::npos ? Line.size() : End + 1;
      Row += (I ? "|" : "") + (Cell.empty() && I != 1 ? std::string("NULL") : Cell);
    }
    Out.push_back(Row);
  }
  return Out;
}

// A file of the lines, each ended with CR LF as spreadsheet programs write text files; its path.
inline std::string WriteLines(const std::string& File, const std::vector<std::string>& Lines) {
  std::ofstream Out(File, std::ios::binary);
  for (const auto& L : Lines)
    Out << L << "\r\n";
  return File;
}

// The shell command that runs the program on a session file against the test MariaDB, with its
// own configuration folder and log file. Prefix goes before it (shell words, such as
// MemoryLimit's).
inline std::string SessionCommand(const std::string& SessionFile, const std::string& LogFile,
                                  const std::string& ConfigDir, const std::string& Prefix = "") {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  return Prefix + "env XDG_CONFIG_HOME=" + Quote(ConfigDir) + " " + Quote(ProgramUnderTest()) +
         " session=" + Quote(SessionFile) + " logfile=" + Quote(LogFile) + " mysql_server=" + Quote(M.Host) +
         " mysql_port=" + std::to_string(M.Port) + " mysql_username=" + Quote(M.User) +
         " mysql_password=" + Quote(M.Password) + " mysql_database=" + Quote(M.Database);
}

// Runs that command, its output dropped; the exit code.
inline int RunSession(const std::string& SessionFile, const std::string& LogFile,
                      const std::string& ConfigDir, const std::string& Prefix = "") {
  const std::string Cmd = SessionCommand(SessionFile, LogFile, ConfigDir, Prefix) + " >/dev/null 2>&1";
  const int Status = std::system(Cmd.c_str());
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Shell words before a command that bound the resident memory of the program it runs to Mb
// megabytes: a sanitizer build reserves more address space than any "ulimit -v" allows, so there
// AddressSanitizer's own limit ends the run (exit code 86) once it holds more; elsewhere the
// shell's limit on its address space does.
inline std::string MemoryLimit(int Mb) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool Sanitized = true;
#elif defined(__has_feature)
  constexpr bool Sanitized = __has_feature(address_sanitizer);
#else
  constexpr bool Sanitized = false;
#endif
  if (Sanitized)
    return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=" + std::to_string(Mb) +
           ":exitcode=86\" ";
  return "ulimit -v " + std::to_string(Mb * 1024) + " && ";
}

// The logon parameters of the test MariaDB, each shell-quoted, with a leading space.
inline std::string LogonArgs() {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  return " mysql_server=" + Quote(M.Host) + " mysql_port=" + std::to_string(M.Port) +
         " mysql_username=" + Quote(M.User) + " mysql_password=" + Quote(M.Password) +
         " mysql_database=" + Quote(M.Database);
}

// What a run of the program shows: its exit code, standard output and standard error.
struct TProgramResult {
  int Code = -1;
  std::string Out, Err;
};

// Runs "<Env> tabulon <Args>" through /bin/sh (both already quoted as needed), standard input
// from /dev/null; Scratch is a folder for the captured output.
inline TProgramResult RunProgram(const std::string& Env, const std::string& Args,
                                 const std::string& Scratch) {
  const std::string Out = Scratch + "stdout.txt", Err = Scratch + "stderr.txt";
  const std::string Cmd =
      Env + " " + Quote(ProgramUnderTest()) + " " + Args + " </dev/null >" + Quote(Out) + " 2>" + Quote(Err);
  const int Status = std::system(Cmd.c_str());
  TProgramResult R;
  R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  auto Read = [](const std::string& F) {
    std::ifstream In(F, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  };
  R.Out = Read(Out);
  R.Err = Read(Err);
  return R;
}

// The mariadb client on a script against the test MariaDB, with its own defaults only (plus
// Options); its messages go to ErrFile. True when it succeeds.
inline bool RunClient(const std::string& File, const std::string& ErrFile = "/dev/null",
                      const std::string& Options = "") {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  std::string Cmd =
      "mariadb --no-defaults " + Options + " -u " + Quote(M.User) + " -p" + Quote(M.Password) + " ";
  Cmd += M.Host.empty() ? "--socket=" + Quote(M.Socket) + " "
                        : "-h " + Quote(M.Host) + " -P " + std::to_string(M.Port) + " ";
  Cmd += Quote(M.Database) + " < " + Quote(File) + " 2>" + Quote(ErrFile);
  return std::system(Cmd.c_str()) == 0;
}

// The rows of a query as "a|b|..." lines, NULL spelled out.
inline Rows Select(TUniConnection& Conn, const std::string& Sql) {
  return testdb::SelectRows(Conn, Sql);
}

// A test that imports into a table of its own under a scratch folder (with a "config" folder for
// the program's settings), both gone afterwards; skipped without the test MariaDB.
// A server account that a test makes for itself, on both hosts a loopback logon comes from:
// dropped when the test ends, however it ends.
struct TDropUserAtEnd {
  TUniConnection& C;
  std::string User;
  ~TDropUserAtEnd() {
    for (const char* Host : {"localhost", "127.0.0.1"})
      try {
        C.ExecSQL("DROP USER IF EXISTS '" + User + "'@'" + Host + "'");
      } catch (...) {
      }
  }
};

class TTableImportTest : public ::testing::Test {
protected:
  TTableImportTest(std::string DirPrefix, std::string TablePrefix)
      : DirPrefix(std::move(DirPrefix)), TablePrefix(std::move(TablePrefix)) {}
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    if (!Conn) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    Dir = ::testing::TempDir() + DirPrefix + std::to_string(::getpid()) + "/";
    platform::rtl::ForceDirectories(Dir + "config");
    Table = testdb::UniqueName(TablePrefix);
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void TearDown() override {
    Drop.reset();
    if (!Dir.empty()) std::system(("rm -rf " + Quote(Dir)).c_str());
  }
  // The table made anew with these column definitions.
  void Create(const std::string& Columns) {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Columns + ") DEFAULT CHARSET=utf8mb4");
  }

  // Runs the session text, saved as <Name>.xlf in the scratch folder, with a fresh log
  // <Name>.log; the exit code. Prefix as for RunSession.
  int RunSessionText(const std::string& Text, const std::string& Name = "run",
                     const std::string& Prefix = "") {
    const std::string Session = Dir + Name + ".xlf";
    std::ofstream(Session) << Text;
    LogFile = Dir + Name + ".log";
    platform::rtl::DeleteFile(LogFile); // the log of this run only
    return RunSession(Session, LogFile, Dir + "config", Prefix);
  }
  std::string Log() const {
    return platform::rtl::FileExists(LogFile) ? platform::rtl::ReadFileText(LogFile) : "";
  }
  bool Logged(const std::string& Text) const { return Log().find(Text) != std::string::npos; }
  // Runs an import of a sheet of a fixture into the table; Extra lines go to the session's [Load] section.
  int Run(const std::string& File, const std::string& Sheet, const std::string& Fields,
          const std::string& Extra = "", int ErrorsToAllow = 0) {
    std::ostringstream Text;
    Text << "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n"
         << "SourceFile=" << DataFile(File) << "\nSheet=" << Sheet << "\nHeader=1\n"
         << "DestTable=" << Table << "\nLoadType=1\nDestFields=" << Fields << "\n"
         << "ErrorsToAllow=" << ErrorsToAllow << "\n"
         << Extra;
    return RunSessionText(Text.str());
  }
  // The same import written to a SQL file, which the mariadb client then runs.
  int RunScript(const std::string& File, const std::string& Sheet, const std::string& Fields) {
    const std::string Script = Dir + "run.sql";
    const int Code =
        Run(File, Sheet, Fields, "SaveTo=SQL File\nSaveToSqlFile=" + Script + "\nSqlToSqlEncoding=UTF-8\n");
    if (Code != 0) return Code;
    return RunClient(Script, Dir + "client.err") ? 0 : 100;
  }
  Rows Query(const std::string& Sql) { return Select(*Conn, Sql); }

  std::unique_ptr<TUniConnection> Conn;
  std::unique_ptr<testdb::DropTable> Drop;
  std::string Dir, Table, LogFile;

private:
  std::string DirPrefix, TablePrefix;
};

} // namespace program_run
