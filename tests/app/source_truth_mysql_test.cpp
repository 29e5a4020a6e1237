// What the source side of an import tells the user, through the program itself: session files
// run by the built tabulon on the command line into the test MariaDB, checked by the rows of the
// table, the run's log and the exit code. The workbooks come from programs nobody here wrote
// (tools/make-*-fixtures.*); the expected values from independent readers (openpyxl, xlrd,
// LibreOffice's export as shown), as each test says.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"
#include "tests/platform/http/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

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

class SourceTruth : public TTableImportTest {
protected:
  SourceTruth() : TTableImportTest("source-truth-", "src") {}

  TSourceSession Session(const std::string& File, const std::string& Fields, const std::string& Sheet = "") {
    TSourceSession S;
    S.File = File;
    S.Sheet = Sheet;
    S.Table = Table;
    S.Fields = Fields;
    return S;
  }
  int Run(const TSourceSession& S, const std::string& Name = "run") { return RunSessionText(S.Text(), Name); }
  std::string One(const std::string& Sql) {
    Rows R = Query(Sql);
    return R.empty() ? "(none)" : R.front();
  }
};

// The rows of a two-column CSV export of LibreOffice (after its header) as "a|b"; a quoted
// second field loses its quotes.
Rows ExpectedPairs(const std::string& File) {
  std::ifstream In(DataFile(File));
  std::string Line;
  std::getline(In, Line);
  Rows E;
  while (std::getline(In, Line)) {
    std::string Id = Line.substr(0, Line.find(',')), Value = Line.substr(Line.find(',') + 1);
    if (Value.size() > 1 && Value.front() == '"') Value = Value.substr(1, Value.size() - 2);
    E.push_back(Id + "|" + Value);
  }
  return E;
}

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

// A sheet that shows only late in its rows that it cannot be imported while it is read (a row that
// comes again after later rows; a value right of the header that its declared range does not
// show), or that declares a wider range than its cells, stores exactly the rows of a whole read,
// straight into the table and through a SQL script, with a clean log and exit code 0, however far
// the reading was when the look over its rows ended (openpyxl reads data row i as i, i + 0.5,
// late-again's row 9,000 as 9000, 0, and dim-narrow's row 7,000 with "far" in column D). The
// OpenDocument copies LibreOffice made of dim-short and dim-narrow (LibreOffice reads them back
// alike) store the same rows, the one streamed, the other read whole; so do dim-short's copy whose
// rows from 7,000 on lie in a group of rows the reader takes the slow way (read again from the
// start), and the one whose row 7,000 is merged over two rows and two columns (LibreOffice shows
// row 7,001's half as nothing).
TEST_F(SourceTruth, SheetsFoundUnfitLateStoreTheRowsOfAWholeReadInTheTableAndTheScript) {
  const char* Pairs = "id INT, half DOUBLE";
  const char* PairFields = "id*int(11)**|half*double**";
  const char* PairCheck = "count(*), count(distinct id), min(id), max(id), sum(half * 2 <> id * 2 + 1), "
                          "sum(id = 9000 and half = 0)";
  const char* CoveredCheck = "count(*), count(distinct id), min(id), max(id), sum(half * 2 <> id * 2 + 1), "
                             "sum(if(half is null, id, 0))";
  const char* Narrow = "id INT, half DOUBLE, c VARCHAR(10), d VARCHAR(10)";
  const char* NarrowFields = "id*int(11)**|half*double**|c*varchar(10)**|d*varchar(10)**";
  const char* NarrowCheck = "count(*), count(distinct id), min(id), max(id), sum(half * 2 <> id * 2 + 1), "
                            "sum((id = 7000) <> (coalesce(d, '') = 'far'))";
  struct TCase {
    const char* File;
    const char* Columns;
    const char* Fields;
    const char* Check;
    const char* Want;
  } Cases[] = {
      {"late-again.xlsx", Pairs, PairFields, PairCheck, "10000|10000|1|10000|1|1"},
      {"late-wide-dim.xlsx", Pairs, PairFields, PairCheck, "10000|10000|1|10000|0|0"},
      {"dim-narrow.xlsx", Narrow, NarrowFields, NarrowCheck, "10000|10000|1|10000|0|0"},
      {"dim-short.ods", Pairs, PairFields, PairCheck, "10000|10000|1|10000|0|0"},
      {"dim-narrow.ods", Narrow, NarrowFields, NarrowCheck, "10000|10000|1|10000|0|0"},
      {"late-grouped.ods", Pairs, PairFields, PairCheck, "10000|10000|1|10000|0|0"},
      {"late-covered.ods", Pairs, PairFields, CoveredCheck, "10000|10000|1|10000|0|7001"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Create(C.Columns);
    TSourceSession S = Session(DataFile(C.File), C.Fields, "Data");
    const std::string Select = std::string("select ") + C.Check + " from `" + Table + "`";
    for (int Round = 1; Round <= 5; ++Round) {
      SCOPED_TRACE("run " + std::to_string(Round));
      ASSERT_EQ(Run(S), 0) << Log();
      EXPECT_TRUE(Logged(C.File)) << Log();
      EXPECT_FALSE(Logged("[error]")) << Log();
      EXPECT_EQ(One(Select), C.Want) << Log();
    }
    Create(C.Columns);
    const std::string Script = Dir + C.File + ".sql";
    S.Extra = "SaveTo=SQL File\nSaveToSqlFile=" + Script + "\nSqlToSqlEncoding=UTF-8\n";
    ASSERT_EQ(Run(S, "script"), 0) << Log();
    EXPECT_FALSE(Logged("[error]")) << Log();
    ASSERT_TRUE(RunClient(Script, Dir + "client.err")) << platform::rtl::ReadFileText(Dir + "client.err");
    EXPECT_EQ(One(Select), C.Want) << Log();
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

// A web page saved under a workbook's name (LibreOffice's HTML export of book.xlsx named .xls and
// .xlsx) is read as the page it is; bytes that no reader recognises fail naming the file.
TEST_F(SourceTruth, AWebPageUnderAWorkbookNameIsReadAndUnknownContentFails) {
  for (const char* File : {"web-lo.xls", "web-lo.xlsx"}) {
    SCOPED_TRACE(File);
    Create(OrdersColumns);
    EXPECT_EQ(Run(Session(DataFile(File), OrdersFields)), 0) << Log();
    EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), ExpectedOrders()) << Log();
  }
  // Claimed by its name, the file fails with the xlsx reader's own error, never as an empty import.
  Create(OrdersColumns);
  EXPECT_NE(Run(Session(DataFile("not-a-book.xlsx"), OrdersFields)), 0) << Log();
  EXPECT_TRUE(Logged("[error]")) << Log();
  EXPECT_FALSE(Logged("0 records")) << Log();
  EXPECT_EQ(One("select count(*) from `" + Table + "`"), "0");
}

// LibreOffice's CSV export of the Orders sheet with ",", TAB and "|": each delimiter is found from
// the first lines and logged; the rows equal LibreOffice's own export.
TEST_F(SourceTruth, ACsvFileWithoutSemicolonsFindsItsDelimiter) {
  struct TCase {
    const char* File;
    const char* Said;
  } Cases[] = {{"orders-comma.csv", "delimiter of this file is \",\""},
               {"orders-tab.csv", "delimiter of this file is TAB"},
               {"orders-pipe.csv", "delimiter of this file is \"|\""}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Create(OrdersColumns);
    EXPECT_EQ(Run(Session(DataFile(C.File), OrdersFields)), 0) << Log();
    EXPECT_TRUE(Logged(C.Said)) << Log();
    EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), ExpectedOrders()) << Log();
  }
  // A semicolon file reads as before, with nothing said about its delimiter.
  Create(OrdersColumns);
  EXPECT_EQ(Run(Session(DataFile("orders.csv"), OrdersFields)), 0) << Log();
  EXPECT_FALSE(Logged("delimiter of this file")) << Log();
  EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), ExpectedOrders()) << Log();
}

// A byte-order mark before a quoted first field (Python's utf-8-sig CSV of the Orders rows) is no
// part of the field: the header names and the rows arrive as LibreOffice exports them.
TEST_F(SourceTruth, AByteOrderMarkIsNoPartOfTheFirstField) {
  Create(OrdersColumns);
  EXPECT_EQ(Run(Session(DataFile("orders-bom.csv"), OrdersFields)), 0) << Log();
  EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), ExpectedOrders()) << Log();
}

// The project's own bad-row file (a byte-order mark, a quoted header) reads back through the CSV
// reader to exactly the rows that failed.
TEST_F(SourceTruth, TheBadRowFileReadsBackToTheFailedRows) {
  // 1000 does not fit DECIMAL(5,2): that row fails and goes to the file.
  Create("order_id INT, customer VARCHAR(50), order_date DATE, amount DECIMAL(5,2)");
  TSourceSession S = Session(DataFile("book.xlsx"), OrdersFields, "Orders");
  S.Extra = "ErrorsToAllow=10\n";
  EXPECT_EQ(Run(S), 1) << Log();
  const std::string Text = Log();
  const std::string Mark = "Please see the Bad File: ";
  size_t At = Text.find(Mark);
  ASSERT_NE(At, std::string::npos) << Text;
  std::string BadFile = Text.substr(At + Mark.size());
  BadFile = BadFile.substr(0, BadFile.find(".\n"));
  ASSERT_TRUE(platform::rtl::FileExists(BadFile)) << BadFile;
  EXPECT_EQ(platform::rtl::ReadFileText(BadFile).substr(0, 4), "\xEF\xBB\xBF\"");

  Create("order_id INT, customer VARCHAR(50), order_date DATE, amount VARCHAR(20)");
  EXPECT_EQ(Run(Session(BadFile, OrdersFields), "again"), 0) << Log();
  EXPECT_EQ(Query("select order_id, customer, order_date, amount from `" + Table + "`"),
            Rows{ExpectedOrders()[2]})
      << Log();
}

// What the reader skipped reaches the run's log: a damaged record of an .xls (LibreOffice's
// book.xls with the record of Orders!B2 made too short) is skipped with a warning naming the
// record and the file; the other cells arrive as LibreOffice shows them.
TEST_F(SourceTruth, AReaderWarningReachesTheRunsLog) {
  Create(OrdersColumns);
  EXPECT_EQ(Run(Session(DataFile("damaged-record.xls"), OrdersFields, "Orders")), 0) << Log();
  EXPECT_TRUE(Logged("Warning: Record 0x0203 at position")) << Log();
  EXPECT_TRUE(Logged("of sheet \"Orders\" is damaged")) << Log();
  EXPECT_TRUE(Logged("damaged-record.xls")) << Log();
  // LibreOffice shows the damaged cell as 0; it is left empty here, and said so.
  Rows E = ExpectedOrders();
  E[0] = "1||2021-03-04|12.5";
  EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), E) << Log();
}

// A URL source is logged without its user, password, query and fragment.
TEST_F(SourceTruth, AUrlIsLoggedWithoutItsSecrets) {
  Create(OrdersColumns);
  TSourceSession S = Session(Dir + "download.xlsx", OrdersFields);
  // Nothing listens on port 9 of the loopback: the download fails after the URL was logged.
  S.Extra = "SourceUrl=http://someone:pa55word@127.0.0.1:9/book.xlsx?token=t0ken#part\n";
  EXPECT_NE(Run(S), 0) << Log();
  EXPECT_TRUE(Logged("http://127.0.0.1:9/book.xlsx")) << Log();
  for (const char* Secret : {"someone", "pa55word", "t0ken", "part"})
    EXPECT_FALSE(Logged(Secret)) << Secret << "\n" << Log();
}

// A server that sends a byte every 0.9 s never stalls, yet the download ends at its time limit
// (conf.ini's DownloadTimeLimitSec, here 2 s): the run fails naming the limit, leaves no file
// behind, and does not say the download ended.
TEST_F(SourceTruth, ATricklingDownloadEndsAtItsTimeLimit) {
  test_http::TLoopbackServer Server;
  Server.On("/book.xlsx", [](const test_http::TRequest& R, test_http::TConnection& C) {
    const std::string Head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n";
    if (!C.Send(Head) || R.Method == "HEAD") return;
    for (int I = 0; I < 1000; ++I)
      if (!C.Send("x") || !C.Pause(900)) return;
  });
  platform::rtl::ForceDirectories(Dir + "config/tabulon");
  std::ofstream(Dir + "config/tabulon/conf.ini") << "[App]\nDownloadTimeLimitSec=2\n";
  Create(OrdersColumns);
  TSourceSession S = Session(Dir + "download.xlsx", OrdersFields);
  S.Extra = "SourceUrl=" + Server.Url("/book.xlsx") + "\n";
  EXPECT_EQ(Run(S), 2) << Log();
  EXPECT_TRUE(Logged("Download exception: The download took longer than its time limit of 2 seconds "
                     "(DownloadTimeLimitSec in conf.ini)"))
      << Log();
  EXPECT_FALSE(Logged("End download")) << Log();
  EXPECT_FALSE(platform::rtl::FileExists(Dir + "download.xlsx"));
  EXPECT_FALSE(platform::rtl::FileExists(Dir + "download.xlsx.part"));
  EXPECT_EQ(One("select count(*) from `" + Table + "`"), "0");
}

// One sheet of a workbook of 300 (openpyxl's, tools/make-many-sheets-fixture.py) arrives with
// exactly its own rows, as openpyxl reads them.
TEST_F(SourceTruth, OneSheetOfAWorkbookOfHundredsOfSheets) {
  Create("id INT, label VARCHAR(20)");
  EXPECT_EQ(Run(Session(DataFile("many-sheets.xlsx"), "id*int(11)**|label*varchar(20)**", "s277")), 0)
      << Log();
  EXPECT_EQ(Query("select id, label from `" + Table + "` order by id"),
            ExpectedPairs("expected-many-sheets.csv"))
      << Log();
}

// A run that names one sheet of a workbook of 300 reads that sheet alone, and finds it by every
// name a run finds a sheet by (any letter case, with a '$' at its end); a name that is no sheet
// still lists every sheet of the workbook. Rows as openpyxl reads them.
TEST_F(SourceTruth, ANamedSheetOfManyIsFoundByEveryNameARunFindsItBy) {
  struct TCase {
    const char* Sheet;
    int Code;
  } Cases[] = {{"s277", 0}, {"S277", 0}, {"s277$", 0}, {"s301", 2}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Sheet);
    Create("id INT, label VARCHAR(20)");
    EXPECT_EQ(Run(Session(DataFile("many-sheets.xlsx"), "id*int(11)**|label*varchar(20)**", C.Sheet)), C.Code)
        << Log();
    if (C.Code == 0) {
      EXPECT_EQ(Query("select id, label from `" + Table + "` order by id"),
                ExpectedPairs("expected-many-sheets.csv"))
          << Log();
      continue;
    }
    std::string Names;
    for (int N = 1; N <= 300; ++N)
      Names += (N > 1 ? ", \"s" : "\"s") + std::to_string(N) + "\"";
    EXPECT_TRUE(Logged("No Sheet \"s301\" in " + DataFile("many-sheets.xlsx") + "; its sheets are " + Names))
        << Log();
    EXPECT_EQ(One("select count(*) from `" + Table + "`"), "0");
  }
}

// Dates before the epoch of a 1904 workbook (LibreOffice's .xls writes 1900-03-01 as -1401)
// arrive as LibreOffice shows them. (Into a text column: a DATE column takes 1900-01-01 for the
// empty date.)
TEST_F(SourceTruth, DatesOfA1904WorkbookBeforeItsEpoch) {
  Create("id INT, day VARCHAR(20)");
  EXPECT_EQ(Run(Session(DataFile("date1904.xls"), "id*int(11)**|day*varchar(20)**")), 0) << Log();
  EXPECT_EQ(Query("select id, day from `" + Table + "` order by id"), ExpectedPairs("expected-date1904.csv"))
      << Log();
}

// BIFF5 workbooks in double-byte and Macintosh code pages (Gnumeric's) arrive as LibreOffice
// reads them, sheet names included; an unknown code page reads as cp1252 and says so.
TEST_F(SourceTruth, CodePagesOfBiff5Workbooks) {
  std::map<std::string, std::pair<std::string, Rows>> Want; // file: sheet, rows
  std::ifstream In(DataFile("expected-codepages.csv"));
  std::string Line;
  while (std::getline(In, Line)) {
    std::vector<std::string> F;
    std::stringstream Parts(Line);
    for (std::string P; std::getline(Parts, P, '|');)
      F.push_back(P);
    ASSERT_EQ(F.size(), 4u) << Line;
    Want[F[0]].first = F[1];
    Want[F[0]].second.push_back(F[2] + "|" + F[3]);
  }
  ASSERT_EQ(Want.size(), 6u);
  for (const auto& [File, Expected] : Want) {
    SCOPED_TRACE(File);
    Create("id INT, name VARCHAR(50)");
    EXPECT_EQ(Run(Session(DataFile(File), "id*int(11)**|name*varchar(50)**", Expected.first)), 0) << Log();
    EXPECT_EQ(Query("select id, name from `" + Table + "` order by id"), Expected.second) << Log();
    EXPECT_EQ(Logged("Unknown code page 3"), File == "cp-unknown.xls") << Log();
  }
}

// Damaged or protected .xls files never read silently: globals without their EOF read their
// sheets and say so; a protected BIFF2 file and an XF index past its table fail, naming what is
// wrong.
TEST_F(SourceTruth, DamagedOrProtectedXlsFilesSayWhatIsWrong) {
  Create(OrdersColumns);
  EXPECT_EQ(Run(Session(DataFile("no-globals-eof.xls"), OrdersFields, "Orders")), 0) << Log();
  EXPECT_TRUE(Logged("Warning: The workbook globals end without their EOF record")) << Log();
  EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), ExpectedOrders()) << Log();

  Create("a VARCHAR(20)");
  EXPECT_NE(Run(Session(DataFile("biff2-filepass.xls"), "a*varchar(20)**"), "biff2"), 0) << Log();
  EXPECT_TRUE(Logged("encrypted workbook is not supported")) << Log();
  EXPECT_EQ(One("select count(*) from `" + Table + "`"), "0");

  Create(OrdersColumns);
  EXPECT_NE(Run(Session(DataFile("bad-xf.xls"), OrdersFields, "Orders"), "xf"), 0) << Log();
  EXPECT_TRUE(Logged("of sheet \"Orders\": XF index 4095 is past the end of the XF table")) << Log();
  EXPECT_EQ(One("select count(*) from `" + Table + "`"), "0");
}

// Numbers arrive as the sheet shows them (openpyxl's workbook, LibreOffice's export "as shown"):
// fixed decimals round the 15-digit decimal, whole numbers below 2^53 keep every digit.
TEST_F(SourceTruth, NumbersArriveAsASpreadsheetShowsThem) {
  Create("id INT, value VARCHAR(40)");
  EXPECT_EQ(Run(Session(DataFile("shown.xlsx"), "id*int(11)**|value*varchar(40)**")), 0) << Log();
  EXPECT_EQ(Query("select id, value from `" + Table + "` order by id"), ExpectedPairs("expected-shown.csv"))
      << Log();
}

// A row of an OpenDocument sheet repeated past the format's last row (odfpy's file) is cut
// there, and the log says so.
TEST_F(SourceTruth, ARowRepeatPastTheLastRowIsCutAndLogged) {
  Create("id INT");
  TSourceSession S = Session(DataFile("row-repeat.ods"), "id*int(11)**", "Data");
  S.Extra = "LoadRowsType=Part\nLoadRows=5\nSkipRows=0\n";
  EXPECT_EQ(Run(S), 0) << Log();
  EXPECT_TRUE(Logged("Warning: Cells beyond the format's row or column limit were skipped.")) << Log();
  EXPECT_EQ(Query("select id from `" + Table + "`"), (Rows{"1", "2", "3", "7", "7"})) << Log();
}

// The shared-string table is read beside the rows, and the run tells nothing of it: a table used
// out of order (the header names its last items) or holding formatted runs stores the words as
// openpyxl reads them (row i: i and "w" + i in five digits), with a clean log; a run whose font
// cannot be read fails the run with the font's error; a table cut short
// (of a small and of a larger sheet) fails the run with its own XML error, and an index past the
// table with that index's error, exit code 2 and no row stored, however far the rows were read
// (also where the index lies farther than the rows read ahead of the import)
// (tools/make-shared-string-fixtures.py; LibreOffice wrote the tables).
TEST_F(SourceTruth, SharedStringsUsedOutOfOrderInRunsCutShortOrPastTheirEnd) {
  struct TCase {
    const char* File;
    int Exit;
    const char* Want; // rows stored, words that differ from openpyxl's
    const char* Logged;
  } Cases[] = {
      {"sst-late.xlsx", 0, "4200|0", "4200 records"},
      {"sst-runs.xlsx", 0, "4200|0", "4200 records"},
      {"sst-badfont.xlsx", 2, "0|0", "\"x\" is an invalid float"},
      {"sst-cut.xlsx", 2, "0|0", "XML error at line "},
      {"sst-cut-big.xlsx", 2, "0|0", "XML error at line "},
      {"sst-beyond.xlsx", 2, "0|0", "List index (999999) out of bounds"},
      {"sst-beyond-far.xlsx", 2, "0|0", "List index (999999) out of bounds"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Create("id INT, word VARCHAR(20)");
    TSourceSession S = Session(DataFile(C.File), "id*int(11)**|word*varchar(20)**", "Data");
    S.LoadType = "0";
    for (int Round = 1; Round <= 3; ++Round) {
      SCOPED_TRACE("run " + std::to_string(Round));
      EXPECT_EQ(Run(S), C.Exit) << Log();
      EXPECT_TRUE(Logged(C.Logged)) << Log();
      EXPECT_EQ(Logged("[error]") || Logged("Failed"), C.Exit != 0) << Log();
      EXPECT_EQ(One("select count(*), coalesce(sum(word <> concat('w', lpad(id, 5, '0'))), 0) from `" +
                    Table + "`"),
                C.Want)
          << Log();
      Conn->ExecSQL("DELETE FROM `" + Table + "`");
    }
  }
}
