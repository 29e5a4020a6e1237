// Values that a table must never get changed without a word, through the program itself: date-
// times that name their own zone, numbers that are not finite and Excel's 29 February 1900.
// The files come from Python's csv module, openpyxl, xlwt and LibreOffice
// (tools/make-value-fault-fixtures.sh); the built tabulon runs them on the command line into the
// test MariaDB, directly and through a SQL script that the mariadb client runs, checked by the
// rows of the table, the run's log and the exit code.
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace program_run;

class ValueFaults : public TTableImportTest {
protected:
  ValueFaults() : TTableImportTest("value-faults-", "vfault") {}

  std::string One(const std::string& Sql) {
    Rows R = Query(Sql);
    return R.empty() ? "(none)" : R.front();
  }
  // The import into a SQL script (exit code Code), then the script through the mariadb client
  // with --force, which skips a statement the server refuses as the direct load skips its row.
  int ScriptRun(const std::string& File, const std::string& Sheet, const std::string& Fields, int& Client) {
    const std::string Script = Dir + "run.sql";
    const int Code =
        Run(File, Sheet, Fields, "SaveTo=SQL File\nSaveToSqlFile=" + Script + "\nSqlToSqlEncoding=UTF-8\n");
    Client = RunClient(Script, Dir + "client.err", "--force") ? 0 : 1;
    return Code;
  }
  std::string ClientErrors() const {
    return platform::rtl::FileExists(Dir + "client.err") ? platform::rtl::ReadFileText(Dir + "client.err")
                                                         : "";
  }
};

// The server's global time zone for one test, which runs alone (a logon's session takes it),
// put back at its end.
struct TGlobalZone {
  TUniConnection& C;
  std::string Before;
  TGlobalZone(TUniConnection& Conn, const std::string& Zone) : C(Conn) {
    Before = program_run::Select(C, "select @@global.time_zone").front();
    C.ExecSQL("set global time_zone = '" + Zone + "'");
    C.ExecSQL("set session time_zone = '" + Zone + "'"); // shows a TIMESTAMP in that zone
  }
  ~TGlobalZone() { C.ExecSQL("set global time_zone = '" + Before + "'"); }
};

} // namespace

// Date-times that name their zone arrive in the load session's zone (+01:00 here), with or
// without a fraction, beside each other and beside a plain one, which is taken as written:
// without DestFields, with an empty date format, with "auto detect" and with a format of the
// column's own, from a CSV file and from openpyxl's text cells. A TIMESTAMP and a DATETIME column
// hold what the server's own CONVERT_TZ makes of each text, in the table and through the SQL
// script alike; the log says nothing of formats that do not fit.
TEST_F(ValueFaults, ZonedDateTimesArriveInTheSessionsZoneWhateverTheColumnsFormat) {
  const std::string Zone = "+01:00";
  TGlobalZone Global(*Conn, Zone);
  auto At = [&](const char* Text, const char* From) {
    return "convert_tz('" + std::string(Text) + "', '" + From + "', '" + Zone + "')";
  };
  struct TFile {
    const char* Name;
    const char* Sheet;
    std::vector<std::string> Values; // SQL expressions of the expected values, by id
    const char* OwnFormats;          // the date formats of ts and dt when the session names them
    bool Mappings;                   // every mapping, or "auto detect" alone
  };
  const std::vector<std::string> Fractions = {
      At("2023-06-15 10:20:30", "+00:00"), At("2023-06-15 10:20:30", "+02:00"),
      At("2023-06-15 23:59:30", "-05:00"), At("2023-06-15 10:20:30.250", "+02:00")};
  const std::vector<std::string> Spaced = {"'2023-06-15 10:20:30'", At("2023-06-15 10:20:30", "+00:00"),
                                           At("2023-06-15 10:20:30", "+02:00")};
  const TFile Files[] = {
      {"zoned-fractions.csv", "", Fractions, "yyyy-mm-ddThh24:mi:ssTZR|%Y-%m-%dT%H:%i:%s", true},
      {"zoned-spaced.csv", "", Spaced, "yyyy-mm-dd hh24:mi:ss|%Y-%m-%d %H:%i:%s", true},
      {"zoned-texts.xlsx", "fractions", Fractions, "", false},
      {"zoned-texts.xlsx", "spaced", Spaced, "", false},
  };
  for (const auto& F : Files) {
    std::string Expected;
    for (size_t I = 0; I < F.Values.size(); ++I)
      Expected += (I ? " union all select " : "select ") + std::to_string(I + 1) + ", cast(" + F.Values[I] +
                  " as datetime(3)), cast(" + F.Values[I] + " as datetime(3))";
    const Rows Want = Query(Expected);
    const std::string Own = F.OwnFormats;
    const std::string TsFormat = Own.substr(0, Own.find('|')), DtFormat = Own.substr(Own.find('|') + 1);
    std::vector<std::string> Mappings = {"id*int(11)**|ts*timestamp*auto detect*|dt*datetime*auto detect*"};
    if (F.Mappings) {
      Mappings.push_back(""); // the table's columns in its order
      Mappings.push_back("id*int(11)**|ts*timestamp**|dt*datetime**");
      Mappings.push_back("id*int(11)**|ts*timestamp*" + TsFormat + "*|dt*datetime*" + DtFormat + "*");
    }
    for (const auto& Fields : Mappings)
      for (bool Script : {false, true}) {
        SCOPED_TRACE(std::string(F.Name) + " " + F.Sheet + " [" + Fields + "]" +
                     (Script ? " SQL script" : " direct load"));
        Create("id INT, ts TIMESTAMP(3) NULL, dt DATETIME(3) NULL");
        int Client = 0;
        const int Code = Script ? ScriptRun(F.Name, F.Sheet, Fields, Client) : Run(F.Name, F.Sheet, Fields);
        EXPECT_EQ(Code, 0) << Log();
        EXPECT_EQ(Client, 0) << ClientErrors();
        EXPECT_EQ(Query("select id, ts, dt from `" + Table + "` order by id"), Want) << Log();
        EXPECT_FALSE(Logged("[error]")) << Log();
        EXPECT_FALSE(Logged("does not fit")) << Log();
      }
  }
}

// A zoned value that cannot be read fails its row with a word, never stored at another hour: a
// zone in a layout that the column's own format names but the list of formats has not
// ("15/06/2023 10:20:30 +02:00" under "dd/mm/yyyy hh24:mi:ss TZR"), and a zoned day that never was
// (30 February). The readable ones arrive in the session's zone, in the table and through the SQL
// script alike.
TEST_F(ValueFaults, AZonedValueThatCannotBeReadFailsItsRowWithAWord) {
  const char* Fields =
      "id*int(11)**|ts*timestamp*dd/mm/yyyy hh24:mi:ss TZR*|dt*datetime*dd/mm/yyyy hh24:mi:ss TZR*";
  const Rows Want =
      Query("select 1, cast(convert_tz('2023-06-15 10:20:30', '+02:00', @@session.time_zone) as datetime), "
            "cast(convert_tz('2023-06-15 10:20:30', '+02:00', @@session.time_zone) as datetime) union all "
            "select 4, cast(convert_tz('2023-06-15 23:59:30', '-05:00', @@session.time_zone) as datetime), "
            "cast(convert_tz('2023-06-15 23:59:30', '-05:00', @@session.time_zone) as datetime)");
  for (bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "SQL script" : "direct load");
    Create("id INT, ts TIMESTAMP NULL, dt DATETIME NULL");
    int Client = 0;
    const int Code =
        Script ? ScriptRun("zoned-unread.csv", "", Fields, Client) : Run("zoned-unread.csv", "", Fields);
    EXPECT_EQ(Code, 1) << Log();
    EXPECT_EQ(Client, 0) << ClientErrors();
    EXPECT_EQ(Query("select id, ts, dt from `" + Table + "` order by id"), Want) << Log();
    EXPECT_TRUE(Logged("the time zone of '15/06/2023 10:20:30 +02:00' cannot be read by the date format "
                       "\"dd/mm/yyyy hh24:mi:ss TZR\""))
        << Log();
    EXPECT_TRUE(Logged("'2023-02-30T10:20:30+02:00' is not a valid date and time (column ts)")) << Log();
    EXPECT_TRUE(Logged("failed rows: 2")) << Log();
  }
}

// A number that is not finite (+INF, -INF, NaN in LibreOffice's .xls, .xlsx and .ods) fails its
// own row when a number or a date column would take it, and the log names its sheet and cell;
// the other rows are stored, and a text column gets the text the cell shows (INF, as LibreOffice
// shows it). A column whose NULLIF text is INF stores such a cell as NULL. The same texts in
// LibreOffice's CSV and HTML exports stay texts: a number or date column refuses INF with a word
// (NaN there is the number columns' NULL marker). The SQL script gives the same table.
TEST_F(ValueFaults, NumbersThatAreNotFiniteFailTheirRowNamingTheCell) {
  auto Cell = [](const char* Value, const char* Place) {
    return std::string(Value) +
           " is not a finite number, which no number or date column can store: sheet \"S\", cell " + Place;
  };
  const std::vector<std::string> Cells = {Cell("INF", "B2"), Cell("-INF", "B3"), Cell("NaN", "B4"),
                                          Cell("INF", "D5")};
  const std::vector<std::string> Texts = {"'INF' is not a number (column v)",
                                          "'-INF' is not a number (column v)"};
  const std::string Fields = "id*int(11)**|v*double**|t*varchar(20)**|d*date**";
  struct TCase {
    const char* File;
    std::string Fields;
    Rows Want;
    std::vector<std::string> Said;
  } Cases[] = {
      {"nonfinite.xls", Fields, {"5|2.5|2.5|NULL", "6|1|INF|NULL"}, Cells},
      {"nonfinite.xlsx", Fields, {"5|2.5|2.5|NULL", "6|1|INF|NULL"}, Cells},
      {"nonfinite.ods", Fields, {"5|2.5|2.5|NULL", "6|1|INF|NULL"}, Cells},
      {"nonfinite.xlsx",
       "id*int(11)**|v*double**INF|t*varchar(20)**|d*date**",
       {"1|NULL|INF|NULL", "5|2.5|2.5|NULL", "6|1|INF|NULL"},
       {Cell("-INF", "B3"), Cell("NaN", "B4"), Cell("INF", "D5")}},
      {"nonfinite.csv", Fields, {"3|NULL|NaN|NULL", "5|2.5|2.5|NULL", "6|1|INF|NULL"}, Texts},
      {"nonfinite.html", Fields, {"3|NULL|NaN|NULL", "5|2.5|2.5|NULL", "6|1|INF|NULL"}, Texts},
  };
  for (const auto& C : Cases)
    for (bool Script : {false, true}) {
      SCOPED_TRACE(std::string(C.File) + " [" + C.Fields + "]" + (Script ? " SQL script" : " direct load"));
      Create("id INT, v DOUBLE NULL, t VARCHAR(20), d DATE NULL");
      int Client = 0;
      const int Code = Script ? ScriptRun(C.File, "", C.Fields, Client) : Run(C.File, "", C.Fields);
      EXPECT_EQ(Code, 1) << Log();
      EXPECT_EQ(Query("select id, v, t, d from `" + Table + "` order by id"), C.Want)
          << Log() << ClientErrors();
      for (const auto& S : C.Said)
        EXPECT_TRUE(Logged(S)) << S << "\n" << Log();
    }
}

// Excel's serial 60 is 29 February 1900, a day that Excel counts and the calendar never had
// (xlwt's .xls and openpyxl's .xlsx, formatted yyyy-mm-dd). A DATE or DATETIME column refuses it:
// its row fails and the log names the cell; the serials 59 and 61 beside it arrive as openpyxl
// reads them (28 February and 1 March). A text column gets the day as Excel shows it,
// 1900-02-29, and 28 February stays 28 February. The SQL script gives the same table.
TEST_F(ValueFaults, ExcelsTwentyNinthOfFebruary1900FailsADateColumnAndKeepsItsText) {
  const std::string Said = "29 February 1900 (Excel's serial 60) is a day the calendar never had, which no "
                           "date column can store: sheet \"S\", cell B3";
  struct TCase {
    const char* Type;
    Rows Want;
  } Cases[] = {
      {"date", {"1|1900-02-28|1900-02-28", "3|1900-03-01|1900-03-01"}},
      {"datetime", {"1|1900-02-28 00:00:00|1900-02-28", "3|1900-03-01 00:00:00|1900-03-01"}},
      {"varchar(20)", {"1|1900-02-28|1900-02-28", "2|1900-02-29|1900-02-29", "3|1900-03-01|1900-03-01"}},
  };
  for (const char* File : {"leapday.xls", "leapday.xlsx"})
    for (const auto& C : Cases)
      for (bool Script : {false, true}) {
        SCOPED_TRACE(std::string(File) + " " + C.Type + (Script ? " SQL script" : " direct load"));
        Create(std::string("id INT, d ") + C.Type + " NULL, t VARCHAR(20)");
        const std::string Fields = std::string("id*int(11)**|d*") + C.Type + "**|t*varchar(20)**";
        const bool Refused = C.Want.size() == 2;
        int Client = 0;
        const int Code = Script ? ScriptRun(File, "S", Fields, Client) : Run(File, "S", Fields);
        EXPECT_EQ(Code, Refused ? 1 : 0) << Log();
        EXPECT_EQ(Client, 0) << ClientErrors();
        EXPECT_EQ(Query("select id, d, t from `" + Table + "` order by id"), C.Want) << Log();
        EXPECT_EQ(Logged(Said), Refused) << Log();
      }
}
