// What the run's log says is what happened, in words a user reads, through the program itself
// against the test MariaDB: rounded values named only in rows that were stored, an upsert into a
// view judged by nothing the program cannot see, a script's failing statement without its text,
// a table filled by column order said, and a sheet wider than its table said as the sheet is.
// The workbooks come from tools/make-column-fixtures.py (openpyxl writes them and reads them back);
// the text files are written here.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace program_run;

class RunMessages : public TTableImportTest {
protected:
  RunMessages() : TTableImportTest("run-messages-", "said") {}

  // A session of a sheet into the table; Fields empty: no DestFields.
  std::string Session(const std::string& File, const std::string& Sheet, const std::string& Fields,
                      const std::string& More = "") {
    return "[Load]\nConvertType=ExcelToTable\nSourceFile=" + File + "\nSheet=" + Sheet +
           "\nHeader=1\nDestTable=" + Table + "\nLoadType=0\nErrorsToAllow=0\n" +
           (Fields.empty() ? std::string() : "DestFields=" + Fields + "\n") + More;
  }
  // The program with these arguments (already quoted) and the logon of the test MariaDB, its own
  // configuration folder and a fresh log file.
  TProgramResult RunArgs(const std::string& Args) {
    LogFile = Dir + "args.log";
    platform::rtl::DeleteFile(LogFile);
    return RunProgram("env XDG_CONFIG_HOME=" + Quote(Dir + "config"),
                      Args + LogonArgs() + " logfile=" + Quote(LogFile), Dir);
  }
};

} // namespace

// A fraction rounded for a whole-number column is counted and named only in rows the server
// stored: 127.5 (sheet row 3) does not fit a TINYINT and fails its row, so the first value named
// is 1.5 of row 4, and three values are counted (1.5, 2.5, -0.4), in batches and row by row (a
// BLOB column sends every row on its own).
TEST_F(RunMessages, RoundedValuesAreNamedOnlyInRowsThatWereStored) {
  const std::string Book = DataFile("columns-rounded.xlsx");
  struct TCase {
    const char* Name;
    const char* Columns;
    const char* Fields;
  } Cases[] = {
      {"in batches", "id INT, n TINYINT", "id*int(11)**|n*tinyint(4)**"},
      {"row by row", "id BLOB, n TINYINT", "id*blob**|n*tinyint(4)**"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(C.Columns);
    EXPECT_EQ(RunSessionText(Session(Book, "Data", C.Fields)), 1) << Log();
    EXPECT_EQ(Query("select cast(id as char), n from `" + Table + "` order by 1"),
              (Rows{"1|3", "3|2", "4|3", "5|0"}))
        << Log();
    EXPECT_TRUE(Logged("Warning: column n: 3 values rounded to whole numbers, first at ")) << Log();
    EXPECT_TRUE(Logged(" Row 4: 1.5 stored as 2")) << Log();
    EXPECT_FALSE(Logged("127.5 stored as")) << Log();
    EXPECT_TRUE(Logged("Out of range value for column 'n'")) << Log();
  }
}

// The rows of a view meet the keys of the table under it, which the server does not tell: an
// Upsert or an Update through a view does what it does (the row of key 1 is updated, the new key
// inserted; an Update changes the row of its key) and the log says nothing of what the view's
// keys would do.
TEST_F(RunMessages, AnUpsertIntoAViewSaysNothingOfKeysItCannotSee) {
  const std::string View = Table + "_v";
  const std::string Csv = WriteLines(Dir + "keys.csv", {"id;v", "1;new", "2;two"});
  struct TCase {
    const char* Load;
    Rows Want;
  } Cases[] = {{"3", {"1|new", "2|two"}}, {"2", {"1|new"}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string("LoadType=") + C.Load);
    Create("id INT PRIMARY KEY, v VARCHAR(10)");
    Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES (1, 'old')");
    Conn->ExecSQL("CREATE OR REPLACE VIEW `" + View + "` AS SELECT id, v FROM `" + Table + "`");
    const std::string Text = "[Load]\nConvertType=ExcelToTable\nSourceFile=" + Csv +
                             "\nHeader=1\nDestTable=" + View + "\nLoadType=" + C.Load +
                             "\nUpdateKey=id\nDestFields=id*int(11)**|v*varchar(10)**\nErrorsToAllow=0\n";
    const int Code = RunSessionText(Text);
    Conn->ExecSQL("DROP VIEW IF EXISTS `" + View + "`");
    EXPECT_EQ(Code, 0) << Log();
    EXPECT_EQ(Query("select id, v from `" + Table + "` order by id"), C.Want) << Log();
    EXPECT_FALSE(Logged("will be inserted")) << Log();
    EXPECT_FALSE(Logged("no primary or unique index")) << Log();
  }
}

// sql= with a statement the server cannot parse: the log names the statement, its line and the
// server's message, never the piece of the script the server quotes (it holds the password).
TEST_F(RunMessages, AScriptsSyntaxErrorIsLoggedWithoutTheScriptsText) {
  const std::string Script = Dir + "user.sql";
  std::ofstream(Script) << "select 1;\ncreate user 'nobody_x'@'localhost' identifid by 'Secret123';\n";
  TProgramResult R = RunArgs("sql=" + Quote(Script));
  EXPECT_EQ(R.Code, 1) << Log();
  EXPECT_TRUE(Logged("You have an error in your SQL syntax")) << Log();
  EXPECT_TRUE(Logged(" at line 1")) << Log();
  EXPECT_TRUE(Logged("Statement 2 of 2 (line 2) failed, the last one; statement 1 ran")) << Log();
  EXPECT_FALSE(Logged("Secret123")) << Log();
  EXPECT_FALSE(Logged("identifid")) << Log();
  EXPECT_EQ(R.Err.find("Secret123"), std::string::npos) << R.Err;
}

// Without DestFields the sheet's columns fill the table's in table order, as before, and the log
// says so where that is unlikely to be meant: a column that goes into an AUTO_INCREMENT column
// (the quantities become ids and the prices quantities, rounded), and table columns left without a
// value; a sheet that fits its table exactly is not a word. Straight into the table and through
// the script alike.
TEST_F(RunMessages, ATableFilledByColumnOrderIsSaid) {
  const std::string Book = DataFile("columns-order.xlsx");
  struct TCase {
    const char* Columns;
    Rows Want;
    const char* Said; // empty: no such warning
  } Cases[] = {
      {"id INT AUTO_INCREMENT PRIMARY KEY, qty INT, price DECIMAL(10,2)",
       {"3|10|NULL", "5|20|NULL", "7|5|NULL"},
       "Warning: without DestFields the file's columns fill the table's columns in table order: \"qty\" -> "
       "id "
       "(AUTO_INCREMENT), \"price\" -> qty; price gets no value from the file (the table's default). Name "
       "the "
       "table's columns in DestFields to fill them by name."},
      {"qty INT, price DECIMAL(10,2), note VARCHAR(10)",
       {"3|9.99|NULL", "5|20.00|NULL", "7|4.50|NULL"},
       "Warning: without DestFields the file's columns fill the table's columns in table order: \"qty\" -> "
       "qty, "
       "\"price\" -> price; note gets no value from the file (the table's default)."},
      {"qty INT, price DECIMAL(10,2)", {"3|9.99", "5|20.00", "7|4.50"}, ""},
  };
  for (const auto& C : Cases)
    for (const bool Script : {false, true}) {
      SCOPED_TRACE(std::string(C.Columns) + (Script ? " through the script" : ""));
      Create(C.Columns);
      const std::string Sql = Dir + "order.sql";
      int Code = RunSessionText(
          Session(Book, "Items", "",
                  Script ? "SaveTo=SQL File\nSaveToSqlFile=" + Sql + "\nSqlToSqlEncoding=UTF-8\n" : ""));
      if (Script && Code == 0 && !RunClient(Sql)) Code = 100;
      EXPECT_EQ(Code, 0) << Log();
      EXPECT_EQ(Query("select * from `" + Table + "` order by 1"), C.Want) << Log();
      if (*C.Said)
        EXPECT_TRUE(Logged(C.Said)) << Log();
      else
        EXPECT_FALSE(Logged("without DestFields")) << Log();
    }
}

// A sheet wider than its table is said as the sheet is: how many columns it has and which, how
// many the table takes, and what to do; the old figures stay after it. A value far to the right
// (one cell at XFD1048576) or a used range that starts at C5 makes a sheet as wide as its columns
// reach. Following the advice (Columns=1|2|3) imports the first three columns.
TEST_F(RunMessages, ASheetWiderThanItsTableIsSaidInTheUsersWords) {
  const std::string Wide = DataFile("columns-wide.xlsx");
  struct TCase {
    const char* Name;
    std::string File;
    const char* Fields;
    std::string Said;
  } Cases[] = {
      {"five columns into three", Wide, "",
       "has 5 columns (A to E, as far as its values reach), and the table " + Table +
           " has 3: import into a table with 5 columns, or pick the sheet's columns to import with the "
           "session key Columns (Columns=1|2|3 takes A to C). (ReadColumnCount: 5 > WriteColumnCount: 3, "
           "SourceOptions.SelectedColumnCount: 5, SourceOptions.OriginColumnCount: 5.)"},
      {"a value at XFD1048576", DataFile("columns-corner.xlsx"), "",
       "has 16384 columns (A to XFD, as far as its values reach), and the table " + Table +
           " has 3: import into a table with 16384 columns, or pick the sheet's columns to import with the "
           "session key Columns (Columns=1|2|3 takes A to C); its first row names 0 of them: a value far "
           "right of the data, or data that begins below the first row, makes a sheet as wide as that."},
      {"a used range from C5", DataFile("columns-offset.xlsx"), "",
       "has 5 columns (A to E, as far as its values reach), and the table " + Table +
           " has 3: import into a table with 5 columns, or pick the sheet's columns to import with the "
           "session "
           "key Columns (Columns=1|2|3 takes A to C); its first row names 0 of them"},
      {"DestFields of three", Wide, "a*varchar(10)**|b*varchar(10)**|c*varchar(10)**",
       "has 5 columns (A to E, as far as its values reach), and DestFields names 3 columns of the table " +
           Table + ": name one for each of the 5 columns in DestFields, in the sheet's order, or pick"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create("a VARCHAR(10), b VARCHAR(10), c VARCHAR(10)");
    EXPECT_EQ(RunSessionText(Session(C.File, "Data", C.Fields)), 2) << Log();
    EXPECT_TRUE(Logged("The sheet \"Data\" of " + C.File + " " + C.Said)) << Log();
    EXPECT_EQ(Query("select count(*) from `" + Table + "`"), Rows{"0"});
  }
  Create("a VARCHAR(10), b VARCHAR(10), c VARCHAR(10)");
  EXPECT_EQ(RunSessionText(Session(Wide, "Data", "", "Columns=1|2|3\n")), 0) << Log();
  EXPECT_EQ(Query("select a, b, c from `" + Table + "` order by a + 0"), (Rows{"1|2|3", "6|7|8"})) << Log();
}
