// What a load does to the table, and what the run's log and exit code say about it, where a
// value, a row or the whole table could otherwise change or go without a word: names that need
// quoting, columns the table lacks, load types and update keys the session cannot mean, the
// error limit, rows that match no key. Every run states its row accounting, checked here: rows
// read = rows stored + rows failed (into the bad-row file) + rows that matched no key.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

namespace {

using namespace program_run;

// The accounting line of the run's log, or all -1 when there is none.
struct TCounts {
  long Read = -1, Stored = -1, Failed = -1, Unmatched = -1;
};

std::vector<TCounts> CountsOf(const std::string& Log) {
  std::vector<TCounts> Out;
  static const std::regex Line(
      R"(Rows read: (\d+), stored: (\d+), failed rows: (\d+), matched no key: (\d+))");
  for (std::sregex_iterator I(Log.begin(), Log.end(), Line), E; I != E; ++I)
    Out.push_back({std::stol((*I)[1]), std::stol((*I)[2]), std::stol((*I)[3]), std::stol((*I)[4])});
  return Out;
}

struct TSession {
  TSession(std::string AFile, std::string ATable, std::string ALoadType, std::string AKey = "",
           std::string AFields = "")
      : File(std::move(AFile)), Table(std::move(ATable)), LoadType(std::move(ALoadType)),
        Key(std::move(AKey)), Fields(std::move(AFields)) {}
  std::string File, Table, LoadType, Key, Fields;
  int ErrorsToAllow = 0;
  std::string SqlFile; // set: the rows go to this script instead
  std::string Encoding = "UTF-8";
  std::string Extra;

  std::string Text() const {
    std::string T = "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n";
    T += "SourceFile=" + File + "\nHeader=1\nDestTable=" + Table + "\nLoadType=" + LoadType + "\n";
    if (!Key.empty()) T += "UpdateKey=" + Key + "\n";
    if (!SqlFile.empty()) {
      T += "SaveTo=SQL File\nSaveToSqlFile=" + SqlFile + "\n";
      if (Encoding != "-") T += "SqlToSqlEncoding=" + Encoding + "\n";
    }
    if (!Fields.empty()) T += "DestFields=" + Fields + "\n";
    return T + "ErrorsToAllow=" + std::to_string(ErrorsToAllow) + "\n" + Extra;
  }
};

class LoadTruth : public ::testing::Test {
protected:
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    if (!Conn) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    Dir = ::testing::TempDir() + "load-truth-" + std::to_string(::getpid()) + "/";
    platform::rtl::ForceDirectories(Dir + "config");
    Table = testdb::UniqueName("truth");
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void TearDown() override {
    Drop.reset();
    if (!Dir.empty()) std::system(("rm -rf " + Quote(Dir)).c_str());
  }

  void Create(const std::string& Columns, const std::vector<std::string>& Inserts = {}) {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Columns + ") DEFAULT CHARSET=utf8mb4");
    for (const auto& V : Inserts)
      Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES " + V);
  }

  // A semicolon-separated file with a header line.
  std::string Csv(const std::string& Name, const std::vector<std::string>& Lines) {
    return WriteLines(Dir + Name, Lines);
  }

  int Run(const TSession& Session, const std::string& Name = "run") {
    const std::string File = Dir + Name + ".xlf";
    std::ofstream(File) << Session.Text();
    LogFile = Dir + Name + ".log";
    std::remove(LogFile.c_str());
    return RunSession(File, LogFile, Dir + "config");
  }
  std::string Log() const {
    return platform::rtl::FileExists(LogFile) ? platform::rtl::ReadFileText(LogFile) : "";
  }
  // The run's accounting adds up; its figures.
  TCounts Counts() {
    const auto All = CountsOf(Log());
    EXPECT_EQ(All.size(), 1u) << Log();
    if (All.empty()) return {};
    const TCounts C = All.front();
    EXPECT_EQ(C.Read, C.Stored + C.Failed + C.Unmatched) << Log();
    return C;
  }

  // The client with its own defaults: the script must say how its texts are encoded.
  bool RunClient(const std::string& File) { return program_run::RunClient(File, Dir + "client.err"); }

  Rows Content(const std::string& Columns = "*", const std::string& Order = "1") {
    return Select(*Conn, "select " + Columns + " from `" + Table + "` order by " + Order);
  }
  long Scalar(const std::string& Sql) { return std::stol(Select(*Conn, Sql).at(0)); }

  std::unique_ptr<TUniConnection> Conn;
  std::unique_ptr<testdb::DropTable> Drop;
  std::string Dir, Table, LogFile;
};

} // namespace

// Column names may hold any character: the rows arrive by Append and by Replace alike.
TEST_F(LoadTruth, ColumnNamesWithPunctuationLoadEveryRow) {
  const std::string Columns =
      "id INT PRIMARY KEY, `a,b` VARCHAR(10), `c+d=e;f` VARCHAR(10), `{g}\th` VARCHAR(10), `a;b` INT";
  const std::string File = Csv("names.csv", {"id;x;y;z;w", "1;one;uno;eins;10", "2;two;dos;zwei;20"});
  for (const char* Load : {"0", "1"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    Create(Columns, {"(9,'old','old','old',9)"});
    TSession S{File, Table, Load};
    S.Fields = "id*int(11)**|a,b*varchar(10)**|c+d=e;f*varchar(10)**|{g}\th*varchar(10)**|a;b*int(11)**";
    EXPECT_EQ(Run(S), 0) << Log();
    Rows Expected = {"1|one|uno|eins|10", "2|two|dos|zwei|20"};
    if (std::string(Load) == "0") Expected.push_back("9|old|old|old|9");
    EXPECT_EQ(Content(), Expected) << Log();
    EXPECT_EQ(Counts().Stored, 2);
  }
}

// A mapped column that the table lacks, or an update key that names no column, ends the run
// before Replace empties anything: the table is as it was, the log names the column, exit 2.
TEST_F(LoadTruth, AStatementThatCannotRunLeavesTheTableAlone) {
  const std::string File = Csv("two.csv", {"id;name", "1;one", "2;two"});
  struct {
    const char* Load;
    const char* Key;
    const char* Fields;
    const char* Named;
  } Cases[] = {
      {"1", "", "id*int(11)**|nosuch*varchar(10)**", "nosuch"},
      {"0", "", "id*int(11)**|nosuch*varchar(10)**", "nosuch"},
      {"3", "nokey", "id*int(11)**|name*varchar(10)**", "nokey"},
      {"2", "nokey", "id*int(11)**|name*varchar(10)**", "nokey"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string("LoadType ") + C.Load + " " + C.Named);
    Create("id INT PRIMARY KEY, name VARCHAR(10)", {"(9,'kept')"});
    TSession S{File, Table, C.Load, C.Key, C.Fields};
    EXPECT_EQ(Run(S), 2) << Log();
    EXPECT_EQ(Content(), Rows{"9|kept"});
    EXPECT_NE(Log().find(C.Named), std::string::npos) << Log();
    EXPECT_NE(Log().find("left as it was"), std::string::npos) << Log();
  }
}

// "LoadType" is 0-3 or a load type's name in any case; anything else is refused by name.
TEST_F(LoadTruth, LoadTypeIsANumberOrANameAndNothingElse) {
  const std::string File = Csv("two.csv", {"id;name", "1;new", "2;two"});
  struct {
    const char* Value;
    int Exit;
    Rows Expected;
  } Cases[] = {
      {"4", 2, {"1|old", "9|kept"}},       {"-1", 2, {"1|old", "9|kept"}},
      {"Append!", 2, {"1|old", "9|kept"}}, {"Upsert", 0, {"1|new", "2|two", "9|kept"}},
      {"update", 0, {"1|new", "9|kept"}},  {"REPLACE", 0, {"1|new", "2|two"}},
      {"2", 0, {"1|new", "9|kept"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string("LoadType=") + C.Value);
    Create("id INT PRIMARY KEY, name VARCHAR(10)", {"(1,'old')", "(9,'kept')"});
    TSession S{File, Table, C.Value, "id", "id*int(11)**|name*varchar(10)**"};
    EXPECT_EQ(Run(S), C.Exit) << Log();
    EXPECT_EQ(Content(), C.Expected) << Log();
    if (C.Exit == 2) {
      EXPECT_NE(Log().find(std::string("LoadType \"") + C.Value + "\" is not a load type"), std::string::npos)
          << Log();
    }
  }
}

// Upsert into a table without a unique index on the key alone duplicates rows: the log says so.
// Update rows whose key matched no row are counted as such, not as stored.
TEST_F(LoadTruth, UpsertWithoutKeyIndexAndUnmatchedUpdatesReachTheLog) {
  const std::string File = Csv("three.csv", {"id;name", "1;new", "2;two", "3;three"});
  Create("id INT, name VARCHAR(10)", {"(1,'old')"});
  TSession S{File, Table, "3", "id", "id*int(11)**|name*varchar(10)**"};
  EXPECT_EQ(Run(S), 0) << Log();
  EXPECT_NE(Log().find("every row of the Upsert will be inserted"), std::string::npos) << Log();
  EXPECT_EQ(Content("*", "1, 2"), (Rows{"1|new", "1|old", "2|two", "3|three"}));
  EXPECT_EQ(Counts().Stored, 3);

  Create("id INT PRIMARY KEY, name VARCHAR(10)", {"(1,'old')", "(9,'kept')"});
  S.LoadType = "2";
  EXPECT_EQ(Run(S, "update"), 0) << Log();
  EXPECT_EQ(Content(), (Rows{"1|new", "9|kept"}));
  EXPECT_NE(Log().find("2 rows matched no key"), std::string::npos) << Log();
  const TCounts C = Counts();
  EXPECT_EQ(C.Read, 3);
  EXPECT_EQ(C.Stored, 1);
  EXPECT_EQ(C.Unmatched, 2);
}

// Rows the server rejects count against the error limit: the run stops within one batch of the
// row that passed the limit, says so, and every row read is accounted for.
TEST_F(LoadTruth, ServerRejectedRowsCountAgainstTheErrorLimit) {
  std::vector<std::string> Lines = {"id;code"};
  for (int I = 1; I <= 6000; ++I)
    Lines.push_back(std::to_string(I) + ";" + (I == 500 || I == 1200 ? "toolong" : "new"));
  const std::string File = Csv("six.csv", Lines);
  std::vector<std::string> Old;
  for (int I = 1; I <= 6000; I += 1000) {
    std::string V;
    for (int J = I; J < I + 1000; ++J)
      V += (J > I ? "," : "") + std::string("(") + std::to_string(J) + ",'old')";
    Old.push_back(V);
  }
  for (const char* Load : {"0", "2", "3"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    Create("id INT PRIMARY KEY, code VARCHAR(3)",
           std::string(Load) == "0" ? std::vector<std::string>{} : Old);
    TSession S{File, Table, Load, "id", "id*int(11)**|code*varchar(3)**"};
    S.ErrorsToAllow = 1;
    EXPECT_EQ(Run(S), 1) << Log();
    EXPECT_NE(Log().find("Maxinum error count (1) exceeded"), std::string::npos) << Log();
    const long Changed = Scalar("select count(*) from `" + Table + "` where code = 'new'");
    EXPECT_LE(Changed, 2998) << "stops within one batch of the limit";
    const TCounts C = Counts();
    EXPECT_EQ(C.Stored, Changed);
    EXPECT_EQ(C.Failed, 2);
    // Each rejected row is named by its row in the file (the header is row 1), not by its place
    // in a batch.
    EXPECT_NE(Log().find("six.csv Sheet six Row 501)"), std::string::npos) << Log();
    EXPECT_NE(Log().find("six.csv Sheet six Row 1201)"), std::string::npos) << Log();
  }

  // All rows rejected by the server, in the run's last batch.
  Lines.resize(101);
  for (size_t I = 1; I < Lines.size(); ++I)
    Lines[I] = std::to_string(I) + ";toolong";
  Create("id INT PRIMARY KEY, code VARCHAR(3)");
  TSession S{Csv("hundred.csv", Lines), Table, "0", "", "id*int(11)**|code*varchar(3)**"};
  S.ErrorsToAllow = 5;
  EXPECT_EQ(Run(S, "hundred"), 1) << Log();
  EXPECT_NE(Log().find("Maxinum error count (5) exceeded"), std::string::npos) << Log();
  EXPECT_EQ(Counts().Failed, 100);
}

// A number is read as it plainly spells: an exponent is no hexadecimal digit, parentheses and a
// minus around a currency sign make it negative, "25%" is 0.25. A value that the column's notation
// (fixed by its first value) would read as another number fails its row, naming value and column.
TEST_F(LoadTruth, NumbersArriveAsTheyAreSpelledOrFailTheirRow) {
  Create("id INT PRIMARY KEY, n DECIMAL(14,4), b INT");
  const std::string File =
      Csv("numbers.csv", {"id;n;b", "1;1E5;yes", "2;10;no", "3;12,5;yes", "4;-$20.00;no", "5;($5.00);yes",
                          "6;(1,234);no", "7;25%;yes", "8;$-3.50;no", "9;1,234.5;maybe", "10;1e-2;no"});
  TSession S{File, Table, "0", "", "id*int(11)**|n*decimal(14,4)**|b*int(11)**"};
  S.ErrorsToAllow = 10;
  EXPECT_EQ(Run(S), 1) << Log();
  EXPECT_EQ(Content(), (Rows{"1|100000.0000|1", "2|10.0000|0", "4|-20.0000|0", "5|-5.0000|1",
                             "6|-1234.0000|0", "7|0.2500|1", "8|-3.5000|0", "10|0.0100|0"}))
      << Log();
  EXPECT_NE(Log().find("'12,5' in column n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("'maybe' in column b"), std::string::npos) << Log();
  const TCounts C = Counts();
  EXPECT_EQ(C.Read, 10);
  EXPECT_EQ(C.Failed, 2);
}

// One workbook (openpyxl, tools/make-load-fixtures.py) with accounting negatives, percentages,
// currency texts, dates in the session's dd/mm/yyyy, zoned and unzoned date-times, null markers
// and texts that need escaping: for every load type the SQL script run by the mariadb client
// leaves exactly the table that the direct load leaves.
TEST_F(LoadTruth, TheScriptGivesTheTableOfTheDirectLoad) {
  const std::string Columns =
      "id INT PRIMARY KEY, amount DECIMAL(14,4), born DATE, seen DATETIME, note VARCHAR(100)";
  const std::string Fields = "id*int(11)**|amount*decimal(14,4)**|born*date*dd/mm/yyyy*|seen*datetime*auto "
                             "detect*|note*varchar(100)**";
  const std::vector<std::string> Start = {"(1,1,'2000-01-01',NULL,'old')", "(99,9,NULL,NULL,'kept')"};
  const std::string File = std::string(TABULON_TEST_DATA_DIR) + "/load/mixed.xlsx";
  Rows Direct;
  for (const char* Load : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    Create(Columns, std::string(Load) == "0" ? std::vector<std::string>{Start[1]} : Start);
    TSession S{File, Table, Load, "id", Fields};
    EXPECT_EQ(Run(S, std::string("direct") + Load), 0) << Log();
    Direct = Content();
    const TCounts C = Counts();
    EXPECT_EQ(C.Read, 10);

    Create(Columns, std::string(Load) == "0" ? std::vector<std::string>{Start[1]} : Start);
    S.SqlFile = Dir + "script" + Load + ".sql";
    EXPECT_EQ(Run(S, std::string("script") + Load), 0) << Log();
    ASSERT_TRUE(RunClient(S.SqlFile)) << platform::rtl::ReadFileText(Dir + "client.err");
    EXPECT_EQ(Content(), Direct);
  }
  // What arrives (Upsert, the last run): accounting negatives, percentages, the session's day
  // order, null markers, texts byte for byte.
  EXPECT_EQ(Direct.at(0).substr(0, 28), "1|-1234.5000|2023-02-01|2023") << Direct.at(0);
  EXPECT_EQ(Direct.at(1).substr(0, 24), "2|-5.0000|2024-02-28|202") << Direct.at(1);
  EXPECT_EQ(Direct.at(2).substr(0, 24), "3|0.2500|1999-12-31|2023") << Direct.at(2);
  EXPECT_EQ(Direct.at(3), "4|100000.0000|2023-06-15|2023-01-01 05:00:00|NULL");
  EXPECT_EQ(Direct.at(4), "5|-20.0000|2000-01-01|NULL|NULL");
  EXPECT_EQ(Direct.at(5), "6|-5.0000|NULL|NULL|x'&y; drop table t; --");
  EXPECT_EQ(Direct.at(6).substr(0, 18), "7|0.2500|NULL|2024") << Direct.at(6);
  EXPECT_EQ(Direct.at(8).substr(0, 20), "9|-7.2500|2024-03-01") << Direct.at(8);
  EXPECT_EQ(Direct.at(9).substr(0, 24), "10|-1234.5000|2024-03-02") << Direct.at(9);
  EXPECT_EQ(Direct.at(0).substr(Direct.at(0).rfind('|')), "|it's a \"quote\"");
  EXPECT_EQ(Direct.at(1).substr(Direct.at(1).rfind('|')), "|back\\slash");
  EXPECT_EQ(Direct.at(2).substr(Direct.at(2).rfind('|')), "|emoji \xF0\x9F\x98\x80");
}

// A script whose statement fails in the client (a 4-byte character into a utf8mb3 column) stops
// there and leaves the table as it was: its rows are one transaction, so a run again after the
// mend applies nothing twice. Run with --force, the client goes on past the failing statement as
// the direct load goes on past the failing row, and gives the direct load's table.
TEST_F(LoadTruth, AScriptThatStopsPartWayLeavesTheTableAsItWas) {
  const std::string Columns = "id INT PRIMARY KEY, name VARCHAR(20) CHARACTER SET utf8mb3";
  const std::string File =
      Csv("emoji.csv", {"id;name", "1;one", "2;two", "3;emoji \xF0\x9F\x98\x80", "4;four"});
  for (const char* Load : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    const std::vector<std::string> Start =
        std::string(Load) == "0" ? std::vector<std::string>{"(101,'kept')"}
                                 : std::vector<std::string>{"(1,'old'),(2,'older'),(3,'third'),(101,'kept')"};
    Create(Columns, Start);
    const Rows Before = Content();
    TSession S{File, Table, Load, "id", "id*int(11)**|name*varchar(20)**"};
    EXPECT_EQ(Run(S, std::string("direct") + Load), 1) << Log();
    const Rows Direct = Content();
    EXPECT_NE(Direct, Before);

    Create(Columns, Start);
    S.SqlFile = Dir + "emoji" + Load + ".sql";
    EXPECT_EQ(Run(S, std::string("script") + Load), 0) << Log();
    EXPECT_FALSE(RunClient(S.SqlFile));
    EXPECT_NE(platform::rtl::ReadFileText(Dir + "client.err").find("Incorrect string value"),
              std::string::npos)
        << platform::rtl::ReadFileText(Dir + "client.err");
    EXPECT_EQ(Content(), Before);
    program_run::RunClient(S.SqlFile, Dir + "client.err", "--force");
    EXPECT_EQ(Content(), Direct);
  }
}

// Encoding names are read without regard to case, "-" and "_"; an unknown one is refused by name;
// without one the script is written as the target page first shows it, which the client reads.
TEST_F(LoadTruth, ScriptEncodingNames) {
  const std::string File = Csv("two.csv", {"id;name", "1;\xC3\xA9t\xC3\xA9", "2;two"});
  struct {
    const char* Encoding;
    int Exit;
    const char* Head; // the script's first bytes
  } Cases[] = {
      {"-", 0, "set"},    {"utf8", 0, "set"},         {"UTF_8", 0, "set"},
      {"ansi", 0, "set"}, {"Unicode", 0, "\xFF\xFE"}, {"Klingon", 2, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Encoding);
    Create("id INT PRIMARY KEY, name VARCHAR(10)");
    TSession S{File, Table, "1", "", "id*int(11)**|name*varchar(10)**"};
    S.SqlFile = Dir + "enc.sql";
    std::remove(S.SqlFile.c_str());
    S.Encoding = C.Encoding;
    EXPECT_EQ(Run(S), C.Exit) << Log();
    if (C.Exit == 2) {
      EXPECT_NE(Log().find("Unknown encoding \"Klingon\""), std::string::npos) << Log();
      EXPECT_FALSE(platform::rtl::FileExists(S.SqlFile));
      continue;
    }
    const std::string Script = platform::rtl::ReadFileText(S.SqlFile);
    EXPECT_EQ(Script.substr(0, std::string(C.Head).size()), C.Head);
    if (std::string(C.Head) == "set") {
      ASSERT_TRUE(RunClient(S.SqlFile)) << platform::rtl::ReadFileText(Dir + "client.err");
      EXPECT_EQ(Content(), (Rows{"1|\xC3\xA9t\xC3\xA9", "2|two"}));
    }
  }
}

// A date column that more than one format fits, and samples that fit none, are warnings in the
// run's log, naming the column and the formats.
TEST_F(LoadTruth, DateDetectionWarningsReachTheLog) {
  Create("id INT PRIMARY KEY, d DATE");
  const std::string File = Csv("dates.csv", {"id;d", "1;01/02/2023", "2;03/04/2023", "3;05/06/2023"});
  TSession S{File, Table, "0", "", "id*int(11)**|d*date*auto detect*"};
  EXPECT_EQ(Run(S), 0) << Log();
  EXPECT_NE(Log().find("Date format of column \"d\": every sample fits"), std::string::npos) << Log();
  EXPECT_EQ(Counts().Stored, 3);

  Create("id INT PRIMARY KEY, d DATE");
  const std::string Mixed = Csv("mixed.csv", {"id;d", "1;not a date", "2;2023-02-01", "3;2023-04-03"});
  TSession M{Mixed, Table, "0", "", "id*int(11)**|d*date*auto detect*"};
  M.ErrorsToAllow = 5;
  EXPECT_EQ(Run(M, "mixed"), 1) << Log();
  EXPECT_NE(Log().find("Date format of column \"d\": the sample \"not a date\" does not fit"),
            std::string::npos)
      << Log();
}

// Upsert changes only the row its update key names: a file row that meets another row through a
// second unique index fails as its own row, naming the index and the value, as in Append; the
// other rows of the batch arrive. Both with the key as the primary key and as a second unique
// index of a table numbered by the server.
TEST_F(LoadTruth, UpsertChangesOnlyTheRowItsKeyNames) {
  const std::string File = Csv("upsert.csv", {"code;email;n", "B;a@x.org;2", "C;c2@x.org;30", "D;d@x.org;4"});
  struct {
    const char* Columns;
    std::vector<std::string> Start;
    const char* Select;
  } Cases[] = {
      {"code VARCHAR(10) PRIMARY KEY, email VARCHAR(50) UNIQUE, n INT",
       {"('A','a@x.org',1)", "('C','c@x.org',3)"},
       "code, email, n"},
      {"id INT AUTO_INCREMENT PRIMARY KEY, email VARCHAR(50) UNIQUE, code VARCHAR(10) UNIQUE, n INT",
       {"(1,'a@x.org','A',1)", "(2,'c@x.org','C',3)"},
       "code, email, n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Columns);
    Create(C.Columns, C.Start);
    TSession S{File, Table, "3", "code", "code*varchar(10)**|email*varchar(50)**|n*int(11)**"};
    EXPECT_EQ(Run(S), 1) << Log();
    EXPECT_EQ(Content(C.Select, "code"), (Rows{"A|a@x.org|1", "C|c2@x.org|30", "D|d@x.org|4"})) << Log();
    EXPECT_NE(Log().find("Duplicate entry 'a@x.org' for key 'email'"), std::string::npos) << Log();
    EXPECT_NE(Log().find("upsert.csv Sheet upsert Row 2)"), std::string::npos) << Log();
    const TCounts Counted = Counts();
    EXPECT_EQ(Counted.Stored, 2);
    EXPECT_EQ(Counted.Failed, 1);
  }
}

// Upsert into rows that are there and rows that are not: each value the server rounds is counted
// once in the run's log, for an updated row as for an inserted one; a trigger that changes rows
// before they are inserted changes the inserted rows alone, never the values an update sets.
TEST_F(LoadTruth, UpsertCountsEachRoundedValueOnceAndInsertTriggersChangeOnlyInsertedRows) {
  const std::string File = Csv(
      "upsert.csv", {"id;d;n;born", "1;1.234;1;2023-01-02", "2;2.346;2;2023-02-03", "3;3.456;3;2023-03-04"});
  struct {
    const char* Trigger; // before insert, when set
    Rows Expected;
  } Cases[] = {
      {"", {"1|1.23|1|2023-01-02", "2|2.35|2|2023-02-03", "3|3.46|3|2023-03-04", "9|9.00|9|NULL"}},
      {"set new.n = new.n * 10",
       {"1|1.23|1|2023-01-02", "2|2.35|2|2023-02-03", "3|3.46|30|2023-03-04", "9|9.00|9|NULL"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string("trigger: ") + C.Trigger);
    Create("id INT PRIMARY KEY, d DECIMAL(5,2), n INT, born DATE",
           {"(1,0,0,NULL)", "(2,0,0,NULL)", "(9,9,9,NULL)"});
    if (*C.Trigger)
      Conn->ExecSQL("CREATE TRIGGER `" + Table + "_bi` BEFORE INSERT ON `" + Table + "` FOR EACH ROW " +
                    C.Trigger);
    TSession S{File, Table, "3", "id", "id*int(11)**|d*decimal(5,2)**|n*int(11)**|born*date*yyyy-mm-dd*"};
    EXPECT_EQ(Run(S), 0) << Log();
    EXPECT_EQ(Content(), C.Expected) << Log();
    EXPECT_NE(Log().find("Warning: column d: 3 values rounded by the server"), std::string::npos) << Log();
    EXPECT_EQ(Counts().Stored, 3);
  }
}

// A session without DestFields fills the table's columns from the sheet's, in order; the
// columns past the sheet's last are left to the server, which gives them their defaults (NOT
// NULL ones among them), in the direct load and in the script alike.
TEST_F(LoadTruth, ColumnsTheSheetDoesNotFillGetTheirDefaults) {
  const std::string Columns =
      "id INT PRIMARY KEY, name VARCHAR(10), status VARCHAR(10) NOT NULL DEFAULT 'new', qty INT DEFAULT 7";
  const std::string File = Csv("short.csv", {"id;name", "1;one", "2;two"});
  for (bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "script" : "direct");
    Create(Columns);
    TSession S{File, Table, "0"};
    if (Script) S.SqlFile = Dir + "short.sql";
    EXPECT_EQ(Run(S), 0) << Log();
    if (Script) {
      ASSERT_TRUE(RunClient(S.SqlFile)) << platform::rtl::ReadFileText(Dir + "client.err");
    }
    EXPECT_EQ(Content(), (Rows{"1|one|new|7", "2|two|new|7"})) << Log();
  }
}

// Values that the server rounds are reported in the run's log, per column, with their count and
// the row of the first; the rows arrive as the server stored them and the run ends well. Rows
// come in several batches, so the count and the first row hold across batches.
TEST_F(LoadTruth, ValuesTheServerRoundsReachTheLog) {
  std::vector<std::string> Lines = {"id;dec5;name"};
  for (int I = 1; I <= 2500; ++I)
    Lines.push_back(std::to_string(I) + ";" + (I % 500 == 7 ? "1.005" : "2.5") + ";n" + std::to_string(I));
  const std::string File = Csv("round.csv", Lines);
  for (const char* Load : {"0", "3"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    Create("id INT PRIMARY KEY, dec5 DECIMAL(5,2), name VARCHAR(10)");
    TSession S{File, Table, Load, "id", "id*int(11)**|dec5*decimal(5,2)**|name*varchar(10)**"};
    EXPECT_EQ(Run(S), 0) << Log();
    EXPECT_EQ(Scalar("select count(*) from `" + Table + "` where dec5 = 1.01"), 5);
    EXPECT_EQ(Scalar("select count(*) from `" + Table + "`"), 2500);
    EXPECT_NE(Log().find("column dec5: 5 values rounded by the server, first at "), std::string::npos)
        << Log();
    EXPECT_NE(Log().find("round.csv Sheet round Row 8:"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("column name"), std::string::npos) << Log();
  }
}

// A server in NO_BACKSLASH_ESCAPES mode reads the script as its writer meant it: no cell
// becomes SQL (the victim table survives) and a backslash arrives once.
TEST_F(LoadTruth, TheScriptReadsTheSameUnderNoBackslashEscapes) {
  const std::string Victim = testdb::UniqueName("victim");
  testdb::DropTable DropVictim(*Conn, Victim);
  Conn->ExecSQL("CREATE TABLE `" + Victim + "` (x INT)");
  Create("id INT PRIMARY KEY, note VARCHAR(100)");
  const std::string Evil = "x\\'); drop table " + Victim + "; -- ";
  const std::string File = Csv("evil.csv", {"id;note", "1;\"" + Evil + "\"", "2;back\\slash", "3;it's"});
  for (const char* Load : {"0", "3"}) {
    SCOPED_TRACE(std::string("LoadType ") + Load);
    Create("id INT PRIMARY KEY, note VARCHAR(100)");
    TSession S{File, Table, Load, "id", "id*int(11)**|note*varchar(100)**"};
    S.SqlFile = Dir + "evil.sql";
    EXPECT_EQ(Run(S), 0) << Log();
    EXPECT_TRUE(program_run::RunClient(S.SqlFile, Dir + "client.err",
                                       "--init-command=\"set session sql_mode = 'NO_BACKSLASH_ESCAPES'\""))
        << platform::rtl::ReadFileText(Dir + "client.err");
    EXPECT_EQ(Scalar("select count(*) from information_schema.TABLES where TABLE_SCHEMA = database() and "
                     "TABLE_NAME = '" +
                     Victim + "'"),
              1);
    EXPECT_EQ(Content(), (Rows{"1|" + Evil, "2|back\\slash", "3|it's"}));
  }
}

// A column name is quoted the same way whatever it holds: "`Id`" in DestFields is the column
// named with its backquotes, not the column Id.
TEST_F(LoadTruth, NamesInBackquotesAreNamesLikeAnyOther) {
  Create("```Id``` INT, Id INT, name VARCHAR(10)");
  const std::string File = Csv("ticks.csv", {"x;name", "5;five"});
  TSession S{File, Table, "0", "", "`Id`*int(11)**|name*varchar(10)**"};
  EXPECT_EQ(Run(S), 0) << Log();
  EXPECT_EQ(Content("```Id```, Id, name"), (Rows{"5|NULL|five"})) << Log();
}

// The logon raises the server's packet limit when it is lower and says so in the run's log,
// once; a limit at least as high is left as it is, without a word. (The server is shared with
// tests that log on meanwhile and raise the limit themselves: a run that found it raised already
// is tried again.)
TEST_F(LoadTruth, ThePacketLimitIsRaisedAloudAndNeverLowered) {
  const long Original = Scalar("select @@global.max_allowed_packet");
  const std::string File = Csv("one.csv", {"id;name", "1;one"});
  static const std::regex Said(R"(global max_allowed_packet was raised from (\d+) to (\d+) bytes)");
  struct {
    long Start, End;
    bool Said;
  } Cases[] = {{67108864, 524288000, true}, {524288000, 524288000, false}, {1073741824, 1073741824, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Start);
    std::vector<std::smatch> Lines;
    std::string Text;
    for (int Try = 0; Try < 5; ++Try) {
      Conn->ExecSQL("set global max_allowed_packet = " + std::to_string(C.Start));
      Create("id INT PRIMARY KEY, name VARCHAR(10)");
      TSession S{File, Table, "0", "", "id*int(11)**|name*varchar(10)**"};
      EXPECT_EQ(Run(S), 0) << Log();
      Text = Log();
      Lines.assign(std::sregex_iterator(Text.begin(), Text.end(), Said), std::sregex_iterator());
      if (!Lines.empty() || !C.Said) break;
    }
    EXPECT_GE(Scalar("select @@global.max_allowed_packet"), C.End);
    ASSERT_EQ(Lines.size(), C.Said ? 1u : 0u) << Text;
    if (C.Said) {
      EXPECT_EQ(Lines[0][1].str(), "67108864");
      EXPECT_EQ(Lines[0][2].str(), "524288000");
    }
  }
  Conn->ExecSQL("set global max_allowed_packet = " + std::to_string(Original));
}
