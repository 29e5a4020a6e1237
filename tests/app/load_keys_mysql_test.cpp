// What a load does where its update key, its columns or its account cannot mean what a user may
// think, and where a run ends early: an update key that is not unique, a row without a key, a key
// that is only part of a composite key, generated columns, an account that may not write, the end
// that the error limit makes. Checked through the program itself: the table, the run's log, the
// exit code, and for the SQL-file target the table that the script gives in the mariadb client.
// Every run's accounting line adds up: rows read = stored + failed + matched no key.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using namespace program_run;

struct TCounts {
  long Read = -1, Stored = -1, Failed = -1, Unmatched = -1;
};

class LoadKeys : public TTableImportTest {
protected:
  LoadKeys() : TTableImportTest("load-keys-", "keys") {}

  void Create(const std::string& Columns, const std::vector<std::string>& Inserts = {}) {
    TTableImportTest::Create(Columns);
    for (const auto& V : Inserts)
      Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES " + V);
  }
  // A semicolon-separated file with a header line.
  std::string Csv(const std::string& Name, const std::vector<std::string>& Lines) {
    return WriteLines(Dir + Name, Lines);
  }
  // A session of the file into the table; Script set: into that SQL file instead.
  std::string Session(const std::string& File, const std::string& Load, const std::string& Key,
                      const std::string& Fields, const std::string& Script = "", int ErrorsToAllow = 0) {
    std::string T = "[Load]\nConvertType=ExcelToTable\nSourceFile=" + File +
                    "\nHeader=1\nDestTable=" + Table + "\nLoadType=" + Load +
                    "\nErrorsToAllow=" + std::to_string(ErrorsToAllow) + "\n";
    if (!Key.empty()) T += "UpdateKey=" + Key + "\n";
    if (!Fields.empty()) T += "DestFields=" + Fields + "\n";
    if (!Script.empty()) T += "SaveTo=SQL File\nSaveToSqlFile=" + Script + "\nSqlToSqlEncoding=UTF-8\n";
    return T;
  }
  // The session run directly, or written to a script that the mariadb client runs; the exit code
  // of the program (100 when the client fails).
  int Load(const std::string& Text, bool Script, const std::string& Name = "run") {
    const int Code = RunSessionText(Text, Name);
    if (!Script || Code != 0) return Code;
    return RunClient(Dir + Name + ".sql", Dir + "client.err") ? 0 : 100;
  }
  // The run's accounting adds up; its figures.
  TCounts Counts() {
    static const std::regex Line(
        R"(Rows read: (\d+), stored: (\d+), failed rows: (\d+), matched no key: (\d+))");
    const std::string L = Log();
    std::vector<TCounts> All;
    for (std::sregex_iterator I(L.begin(), L.end(), Line), E; I != E; ++I)
      All.push_back({std::stol((*I)[1]), std::stol((*I)[2]), std::stol((*I)[3]), std::stol((*I)[4])});
    EXPECT_EQ(All.size(), 1u) << L;
    if (All.empty()) return {};
    EXPECT_EQ(All[0].Read, All[0].Stored + All[0].Failed + All[0].Unmatched) << L;
    return All[0];
  }
  Rows Content(const std::string& Columns = "*", const std::string& Order = "1") {
    return Query("select " + Columns + " from `" + Table + "` order by " + Order);
  }
  long Scalar(const std::string& Sql) { return std::stol(Query(Sql).at(0)); }
  std::string ClientErrors() const {
    const std::string F = Dir + "client.err";
    return platform::rtl::FileExists(F) ? platform::rtl::ReadFileText(F) : "";
  }
  size_t Occurrences(const std::string& Part) const {
    const std::string L = Log();
    size_t N = 0;
    for (size_t P = L.find(Part); P != std::string::npos; P = L.find(Part, P + Part.size()))
      ++N;
    return N;
  }
};

} // namespace

// Update by a column that is no unique key: each file row is counted once, as a row that changed
// table rows or as one that matched none, so that a row matching two table rows and a row matching
// none do not cancel out. The log warns that the key is not unique and names the file rows that
// changed more than one table row. Rows of a table with a large object go one at a time, and are
// counted the same way.
TEST_F(LoadKeys, UpdateByAKeyThatIsNotUniqueCountsEachFileRow) {
  const std::string File = Csv("groups.csv", {"grp;name", "1;x", "3;y", "2;z", "1;w"});
  for (const char* Type : {"VARCHAR(10)", "BLOB"}) {
    SCOPED_TRACE(Type);
    Create(std::string("grp INT, name ") + Type + ", KEY (grp)", {"(1,'a')", "(1,'b')", "(2,'c')"});
    EXPECT_EQ(Load(Session(File, "2", "grp", ""), false), 0) << Log();
    EXPECT_EQ(Content("grp, name", "1, 2"), (Rows{"1|w", "1|w", "2|z"})) << Log();
    const TCounts C = Counts();
    EXPECT_EQ(C.Read, 4);
    EXPECT_EQ(C.Stored, 3);
    EXPECT_EQ(C.Unmatched, 1);
    EXPECT_TRUE(Logged("no primary or unique index of `tabulon_test`.`" + Table +
                       "` is the update key grp alone: a file row changes every table row of its key"))
        << Log();
    EXPECT_TRUE(Logged("2 file rows changed more than one table row (4 table rows), first at From File: " +
                       File + " Sheet groups Row 2"))
        << Log();
  }
  // A unique key: nothing to warn of.
  Create("grp INT PRIMARY KEY, name VARCHAR(10)", {"(1,'a')", "(2,'c')"});
  EXPECT_EQ(Load(Session(File, "2", "grp", ""), false), 0) << Log();
  EXPECT_FALSE(Logged("update key grp alone")) << Log();
  EXPECT_FALSE(Logged("more than one table row")) << Log();
  EXPECT_EQ(Counts().Unmatched, 1);
}

// Upsert rows whose key is NULL (a null marker or an empty cell of a number key) never match a
// row: each run inserts them anew. They are inserted, and the log says how many there were and
// where the first was, in the direct load and when the script is written.
TEST_F(LoadKeys, UpsertRowsWithoutAKeyAreSaid) {
  const std::string File = Csv("nokey.csv", {"id;name", "1;new", ";empty", "null;marked", "2;two"});
  for (bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "script" : "direct");
    Create("id INT UNIQUE, name VARCHAR(10)", {"(1,'old')"});
    const std::string Text =
        Session(File, "3", "id", "id*int(11)**|name*varchar(10)**", Script ? Dir + "run.sql" : "");
    EXPECT_EQ(Load(Text, Script), 0) << Log();
    EXPECT_EQ(Content("id, name", "2"), (Rows{"NULL|empty", "NULL|marked", "1|new", "2|two"})) << Log();
    EXPECT_EQ(
        Occurrences(
            "Warning: 2 rows of the Upsert have no update key (NULL in id), first at From File: " + File +
            " Sheet nokey Row 3: a row without a key matches no row of the table and is "
            "inserted as a new row by every run"),
        1u)
        << Log();
  }
  // Update: such a row matches nothing, and is counted so.
  Create("id INT UNIQUE, name VARCHAR(10)", {"(1,'old')", "(2,'old')"});
  EXPECT_EQ(Load(Session(File, "2", "id", "id*int(11)**|name*varchar(10)**"), false), 0) << Log();
  EXPECT_TRUE(Logged("Warning: 2 rows of the Update have no update key (NULL in id)")) << Log();
  EXPECT_EQ(Counts().Unmatched, 2);
}

// The warning that every row of an Upsert will be inserted comes only when that is so: an update
// key that is part of a composite key updates the rows that match the whole key, which the log
// says instead.
TEST_F(LoadKeys, UpsertWarnsOfInsertsOnlyWhenEveryRowIsInserted) {
  const std::string File = Csv("parts.csv", {"a;b;n", "1;1;new", "2;1;two", "1;2;other"});
  struct {
    const char* Columns;
    Rows Expected;
    const char* Says; // empty: no warning at all
  } Cases[] = {
      {"a INT, b INT, n VARCHAR(10), PRIMARY KEY (a, b)",
       {"1|1|new", "1|2|other", "2|1|two"},
       "a row of the Upsert updates only a row with its values in every column of PRIMARY (a, b), and is "
       "inserted otherwise"},
      {"a INT, b INT, n VARCHAR(10), UNIQUE KEY ab (b, a)",
       {"1|1|new", "1|2|other", "2|1|two"},
       "a row of the Upsert updates only a row with its values in every column of ab (a, b), and is "
       "inserted otherwise"},
      {"a INT, b INT, n VARCHAR(10)",
       {"1|1|new", "1|1|old", "1|2|other", "2|1|two"},
       "every row of the Upsert will be inserted"},
      {"a INT PRIMARY KEY, b INT, n VARCHAR(10)", {"1|2|other", "2|1|two"}, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Columns);
    Create(C.Columns, {"(1,1,'old')"});
    EXPECT_EQ(Load(Session(File, "3", "a", "a*int(11)**|b*int(11)**|n*varchar(10)**"), false), 0) << Log();
    EXPECT_EQ(Content("a, b, n", "1, 2, 3"), C.Expected) << Log();
    if (*C.Says)
      EXPECT_TRUE(Logged(C.Says)) << Log();
    else
      EXPECT_FALSE(Logged("is the update key a alone")) << Log();
    if (std::string(C.Says) != "every row of the Upsert will be inserted") {
      EXPECT_FALSE(Logged("every row of the Upsert will be inserted")) << Log();
    }
  }
}

// Without DestFields the sheet's columns fill the table's columns in table order, passing over
// the generated columns, which the server computes: directly and through the script alike. A
// generated column named in DestFields is refused before anything is loaded.
TEST_F(LoadKeys, GeneratedColumnsTakeNoPlaceInTableOrder) {
  const std::string Columns = "id INT PRIMARY KEY, twice INT AS (id * 2) VIRTUAL, name VARCHAR(10), "
                              "shout VARCHAR(20) AS (concat(name, '!')) STORED, qty INT";
  const std::string File = Csv("gen.csv", {"id;name;qty", "1;one;5", "2;two;6"});
  for (bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "script" : "direct");
    Create(Columns);
    EXPECT_EQ(Load(Session(File, "0", "", "", Script ? Dir + "run.sql" : ""), Script), 0)
        << Log() << ClientErrors();
    EXPECT_EQ(Content(), (Rows{"1|2|one|one!|5", "2|4|two|two!|6"})) << Log();
  }
  Create(Columns, {"(9, DEFAULT, 'kept', DEFAULT, 1)"});
  EXPECT_EQ(Load(Session(File, "1", "", "id*int(11)**|twice*int(11)**|qty*int(11)**"), false), 2) << Log();
  EXPECT_TRUE(Logged("Column twice is a generated column of the table `tabulon_test`.`" + Table +
                     "`: the server computes its values, so it cannot be loaded; nothing was loaded and the "
                     "table is left as it was"))
      << Log();
  EXPECT_EQ(Content(), (Rows{"9|18|kept|kept!|1"}));
}

// When the error limit stops a run, the rows after the stop are neither in the table nor in the
// bad-row file: the log names the first of them and says how many there are, for a source whose
// rows are known and for a text file read as it goes.
TEST_F(LoadKeys, TheErrorLimitsEndNamesTheFirstRowNotStored) {
  std::vector<std::string> Lines = {"id;code"};
  for (int I = 1; I <= 6000; ++I)
    Lines.push_back(std::to_string(I) + ";" + (I == 500 || I == 1200 ? "toolong" : "new"));
  const std::string File = Csv("six.csv", Lines);
  static const std::regex First(
      R"(The first row not stored: From File: .*six\.csv Sheet six Row (\d+)\. The error )"
      R"(limit stopped the run there: (\d+) rows from it on were not read)");
  for (const char* Load : {"0", "2"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    Create("id INT PRIMARY KEY, code VARCHAR(3)");
    if (std::string(Load) == "2")
      Conn->ExecSQL("INSERT INTO `" + Table + "` SELECT seq, 'old' FROM seq_1_to_6000");
    EXPECT_EQ(this->Load(Session(File, Load, "id", "id*int(11)**|code*varchar(3)**", "", 1), false), 1)
        << Log();
    const TCounts C = Counts();
    EXPECT_EQ(C.Failed, 2);
    std::smatch M;
    const std::string L = Log();
    ASSERT_TRUE(std::regex_search(L, M, First)) << L;
    const long FirstId = std::stol(M[1]) - 1; // the header is row 1
    EXPECT_EQ(FirstId, C.Read + 1) << L;
    EXPECT_EQ(std::stol(M[2]), 6000 - C.Read) << L;
    EXPECT_EQ(Scalar("select count(*) from `" + Table +
                     "` where code = 'new' and id >= " + std::to_string(FirstId)),
              0);
    EXPECT_EQ(Scalar("select count(*) from `" + Table + "` where code = 'new'"), C.Stored);
    EXPECT_EQ(C.Stored, FirstId - 1 - 2);
  }
  // Every row read: nothing is said of rows not read.
  Create("id INT PRIMARY KEY, code VARCHAR(3)");
  EXPECT_EQ(this->Load(Session(File, "0", "", "id*int(11)**|code*varchar(3)**", "", 2), false), 1) << Log();
  EXPECT_FALSE(Logged("The first row not stored")) << Log();
  EXPECT_EQ(Counts().Read, 6000);
}

// An account that may read the table but not change it is refused before anything is loaded, with
// one message, for every load type: a Replace leaves the table as it was, and no row goes to the
// bad-row file.
TEST_F(LoadKeys, AnAccountThatMayNotWriteIsRefusedBeforeLoading) {
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  const std::string User = "reader_" + std::to_string(::getpid());
  const TDropUserAtEnd DropUser{*Conn, User};
  Create("id INT PRIMARY KEY, name VARCHAR(10)", {"(1,'old')", "(9,'kept')"});
  for (const char* Host : {"localhost", "127.0.0.1"}) {
    Conn->ExecSQL("CREATE USER '" + User + "'@'" + Host + "' IDENTIFIED BY 'reads'");
    try {
      Conn->ExecSQL("GRANT SELECT ON `" + M.Database + "`.`" + Table + "` TO '" + User + "'@'" + Host + "'");
    } catch (const std::exception& E) {
      FAIL() << "the test account cannot grant (tools/mariadb-test-server.sh start gives it GRANT OPTION): "
             << E.what();
    }
  }
  const std::string File = Csv("two.csv", {"id;name", "1;new", "2;two"});
  for (const char* Load : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    const std::string Session = Dir + "ro.xlf";
    std::ofstream(Session) << this->Session(File, Load, "id", "id*int(11)**|name*varchar(10)**");
    LogFile = Dir + "ro.log";
    platform::rtl::DeleteFile(LogFile);
    const TProgramResult R = RunProgram(
        "env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
        "session=" + Quote(Session) + " logfile=" + Quote(LogFile) + " mysql_server=" + Quote(M.Host) +
            " mysql_port=" + std::to_string(M.Port) + " mysql_username=" + Quote(User) +
            " mysql_password=reads mysql_database=" + Quote(M.Database),
        Dir);
    EXPECT_EQ(R.Code, 2) << Log();
    EXPECT_EQ(Content(), (Rows{"1|old", "9|kept"})) << Log();
    EXPECT_EQ(Occurrences("command denied to user"), 1u) << Log();
    EXPECT_TRUE(Logged("nothing was loaded and the table is left as it was")) << Log();
    EXPECT_FALSE(Logged("Bad File")) << Log();
  }
}
