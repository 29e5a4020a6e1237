// Edges of the source side that a user meets, through the program itself: which sheet a session
// takes, texts of cells that are read as numbers, dates and durations, blank rows inside a sheet
// and damaged shared-string tables of .xls files. The workbooks come from openpyxl, odfpy and
// LibreOffice (tools/make-edge-value-fixtures.sh, tools/make-xls-damage-fixtures.sh); the built
// tabulon runs them on the command line into the test MariaDB, checked by the rows of the table,
// the run's log and the exit code.
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace program_run;

class SourceEdges : public TTableImportTest {
protected:
  SourceEdges() : TTableImportTest("source-edges-", "edge") {}

  std::string One(const std::string& Sql) {
    Rows R = Query(Sql);
    return R.empty() ? "(none)" : R.front();
  }
  // How often Text stands in the run's log.
  int TimesLogged(const std::string& Text) const {
    const std::string All = Log();
    int N = 0;
    for (size_t At = All.find(Text); At != std::string::npos; At = All.find(Text, At + Text.size()))
      ++N;
    return N;
  }
};

} // namespace

// A session names its sheet as written: Sheet='Q1' takes the sheet whose name holds those
// apostrophes where the workbook has one beside Q1, and Q1 where it has no such sheet (older
// session files wrote plain names in apostrophes); the wizard's form ''Q1'' and the plain Q1 take
// the sheet of exactly that name, in any letter case. The rows tell the sheets apart (openpyxl's
// and odfpy's workbooks of the sheets Q1, 'Q1' and Solo).
TEST_F(SourceEdges, ASheetNameInApostrophesTakesTheSheetNamedExactlySo) {
  struct TCase {
    const char* Sheet;
    const char* Want;
  } Cases[] = {{"'Q1'", "2|quoted"}, {"''Q1''", "2|quoted"}, {"'q1'", "2|quoted"},
               {"Q1", "1|plain"},    {"q1", "1|plain"},      {"'Solo'", "3|solo"}};
  for (const char* File : {"sheet-quotes.xlsx", "sheet-quotes.ods"})
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(File) + " Sheet=" + C.Sheet);
      Create("id INT, name VARCHAR(20)");
      EXPECT_EQ(Run(File, C.Sheet, "id*int(11)**|name*varchar(20)**"), 0) << Log();
      EXPECT_EQ(Query("select id, name from `" + Table + "`"), Rows{C.Want}) << Log();
    }
}

// A text of hexadecimal digits alone in a number column (openpyxl's text cell "E5") is read as
// hexadecimal, 229, as a column of several such texts is, and the log says so once, naming the
// column and the value; the SQL script gives the same table and the same note.
TEST_F(SourceEdges, AHexadecimalTextAloneInItsColumnIsSaidInTheLog) {
  const std::string Note =
      "Warning: column v is read as hexadecimal numbers, as its first value \"E5\" is one: it becomes 229";
  for (bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "SQL script" : "direct load");
    Create("id INT, v DOUBLE");
    const int Code = Script ? RunScript("hex-alone.xlsx", "alone", "id*int(11)**|v*double**")
                            : Run("hex-alone.xlsx", "alone", "id*int(11)**|v*double**");
    EXPECT_EQ(Code, 0) << Log();
    EXPECT_EQ(Query("select id, v from `" + Table + "`"), Rows{"1|229"}) << Log();
    EXPECT_EQ(TimesLogged(Note), 1) << Log();
  }
}

// A duration that LibreOffice wrote but cannot read back itself (office:time-value
// "PT840H0-1M59.999999999S" in Data!B3 of its .ods) fails the run naming the sheet and the cell,
// with nothing stored.
TEST_F(SourceEdges, AnUnreadableDurationFailsNamingItsSheetAndCell) {
  Create("id INT, span TIME");
  EXPECT_EQ(Run("duration-text.ods", "Data", "id*int(11)**|span*time**"), 2) << Log();
  EXPECT_TRUE(Logged("\"0-1\" is an invalid integer: sheet \"Data\", cell B3")) << Log();
  EXPECT_EQ(One("select count(*) from `" + Table + "`"), "0");
}

// "auto detect" takes a date column's format from its dates, never from a NULL marker: a column
// of ISO dates whose last sampled value is the zero date 00-00-0000, or the column's NULLIF text,
// stores the dates as openpyxl reads the texts and NULL for the marker, in the table and through
// the SQL script alike.
TEST_F(SourceEdges, AutoDetectTakesNoFormatFromANullMarker) {
  struct TCase {
    const char* Sheet;
    const char* Fields;
  } Cases[] = {{"lastnull", "id*int(11)**|day*date*auto detect*"},
               {"nullif", "id*int(11)**|day*date*auto detect*unknown"}};
  const Rows Want = {"1|2023-06-15", "2|2023-07-01", "3|NULL"};
  for (const auto& C : Cases)
    for (bool Script : {false, true}) {
      SCOPED_TRACE(std::string(C.Sheet) + (Script ? " SQL script" : " direct load"));
      Create("id INT, day DATE NULL");
      EXPECT_EQ(Script ? RunScript("date-markers.xlsx", C.Sheet, C.Fields)
                       : Run("date-markers.xlsx", C.Sheet, C.Fields),
                0)
          << Log();
      EXPECT_EQ(Query("select id, day from `" + Table + "` order by id"), Want) << Log();
    }
}

// Date-times with a zone are converted to the load session's time zone (the server's, set to
// +05:30 for this test, which runs alone) whichever spelling comes first ("...Z" and "...+02:00" in
// either order), and beside plain ones, which are taken as written: a TIMESTAMP and a DATETIME
// column hold what the server's own CONVERT_TZ makes of each text, in the table and through the
// SQL script alike, with a clean log.
TEST_F(SourceEdges, ZonedDateTimesMixedWithEachOtherOrWithPlainOnesAreConverted) {
  const std::string Zone = "+05:30";
  const std::string Before = One("select @@global.time_zone");
  Conn->ExecSQL("set global time_zone = '" + Zone + "'");
  struct TRestore {
    TUniConnection& C;
    std::string Zone;
    ~TRestore() { C.ExecSQL("set global time_zone = '" + Zone + "'"); }
  } Restore{*Conn, Before};
  Conn->ExecSQL("set session time_zone = '" + Zone + "'"); // shows the TIMESTAMP in that zone
  auto At = [&](const char* Text, const char* From) {
    return "cast(convert_tz('" + std::string(Text) + "', '" + From + "', '" + Zone + "') as datetime)";
  };
  const std::string Z = At("2023-06-15 10:20:30", "+00:00"), Plus2 = At("2023-06-15 10:20:30", "+02:00");
  const std::string Minus1 = At("2023-06-15 23:30:00", "-01:00"),
                    Plain = "cast('2023-06-15 10:20:30' as datetime)";
  struct TCase {
    const char* Sheet;
    std::vector<std::string> Values; // SQL expressions of the expected values, by id
  } Cases[] = {{"zfirst", {Z, Plus2}}, {"ofirst", {Plus2, Z}}, {"mixed", {Plus2, Plain, Minus1, Z}}};
  for (const auto& C : Cases) {
    std::string Expected;
    for (size_t I = 0; I < C.Values.size(); ++I)
      Expected += (I ? " union all select " : "select ") + std::to_string(I + 1) + ", " + C.Values[I] + ", " +
                  C.Values[I];
    const Rows Want = Query(Expected);
    for (bool Script : {false, true}) {
      SCOPED_TRACE(std::string(C.Sheet) + (Script ? " SQL script" : " direct load"));
      Create("id INT, ts TIMESTAMP NULL, dt DATETIME NULL");
      const char* Fields = "id*int(11)**|ts*timestamp*auto detect*|dt*datetime*auto detect*";
      EXPECT_EQ(Script ? RunScript("zoned.xlsx", C.Sheet, Fields) : Run("zoned.xlsx", C.Sheet, Fields), 0)
          << Log();
      EXPECT_EQ(Query("select id, ts, dt from `" + Table + "` order by id"), Want) << Log();
      EXPECT_FALSE(Logged("[error]")) << Log();
    }
  }
}

// Blank rows inside a sheet's data are rows: a sheet with rows 1-3 and one value at its last
// row (1,048,576 in xlsx and ods, 65,536 in xls) stores every row between, and the log says
// once for that sheet how many of them were empty; a sheet without empty rows says nothing.
// Reading every sheet says it per sheet.
TEST_F(SourceEdges, EmptyRowsStoredAreCountedInTheLogOncePerSheet) {
  struct TCase {
    const char* File;
    const char* Sheet;
    const char* Want; // rows, rows without a value, the last id
    const char* Said; // "" for nothing
  } Cases[] = {
      {"blank-rows.xlsx", "Gap", "1048575|1048572|9", "1048572 empty rows of sheet \"Gap\" were stored"},
      {"blank-rows.ods", "Gap", "1048575|1048572|9", "1048572 empty rows of sheet \"Gap\" were stored"},
      {"blank-rows.xls", "Gap", "65535|65532|9", "65532 empty rows of sheet \"Gap\" were stored"},
      {"blank-rows.xls", "Tight", "2|0|6", ""},
      {"blank-rows.xls", "ALL", "65537|65532|6", "65532 empty rows of sheet \"Gap\" were stored"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.File) + " " + C.Sheet);
    Create("seq INT AUTO_INCREMENT PRIMARY KEY, id INT, v VARCHAR(10)");
    EXPECT_EQ(Run(C.File, C.Sheet, "id*int(11)**|v*varchar(10)**"), 0) << Log();
    EXPECT_EQ(One("select count(*), sum(id is null and v = ''), (select id from `" + Table +
                  "` order by seq desc limit 1) from `" + Table + "`"),
              C.Want)
        << Log();
    EXPECT_EQ(TimesLogged("empty rows of sheet"), *C.Said ? 1 : 0) << Log();
    if (*C.Said) {
      EXPECT_EQ(TimesLogged(C.Said), 1) << Log();
    }
  }
}

// The shared-string table of an .xls file (LibreOffice's book.xls, damaged in place): a table that
// declares more strings than it holds is read with the reader's message as a warning, and the
// cells that name a string it does not hold fail their rows, named; a string cut short with no
// CONTINUE record after it, in the table or in an RSTRING cell, fails the run with the reader's
// message, nothing stored. The rows that arrive are those LibreOffice shows.
TEST_F(SourceEdges, DamagedSharedStringsOfXlsFilesAreSaidOrFail) {
  const Rows Orders = ExpectedOrders();
  struct TCase {
    const char* File;
    int Exit;
    Rows Want;
    std::vector<std::string> Said;
  } Cases[] = {
      {"sst-count-high.xls",
       0,
       Orders,
       {"Warning: [TsSpreadBIFF8Reader.ReadSST] Expected CONTINUE record not found.", "declares 16 strings"}},
      {"sst-short.xls",
       1,
       {Orders[0], Orders[2], Orders[3]},
       {"Warning: [TsSpreadBIFF8Reader.ReadSST] Expected CONTINUE record not found.",
        "sheet \"Orders\", cell B3 names shared string 14", "failed rows: 1"}},
      {"sst-cut.xls",
       2,
       {},
       {"[TsSpreadBIFF8Reader.ReadWideString] CONTINUE record expected, but not found."}},
      {"rstring-cut.xls",
       2,
       {},
       {"[TsSpreadBIFF8Reader.ReadWideString] Expected CONTINUE record not found.",
        "sheet \"Orders\", cell B2"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Create(OrdersColumns);
    EXPECT_EQ(Run(C.File, "Orders", OrdersFields, "", 10), C.Exit) << Log();
    EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), C.Want) << Log();
    for (const std::string& Text : C.Said)
      EXPECT_TRUE(Logged(Text)) << Text << "\n" << Log();
  }
}
