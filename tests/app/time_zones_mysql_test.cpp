// Date-times under the time zones servers run in, through the program itself: a fixed offset, a
// named zone with summer time (Europe/Berlin, America/New_York) and SYSTEM on a host whose zone
// has summer time (the server started with TZ=Europe/Berlin). The workbook comes from openpyxl
// (tools/make-time-zone-fixtures.sh); the built tabulon loads it on the command line into a
// private MariaDB of this test (whose zone it may set), directly and through a SQL script that the
// mariadb client runs, checked by the rows of the table against the server's own CONVERT_TZ, the
// run's log and the exit code.
#include "tests/app/support/PrivateMariaDB.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace program_run;

// A test with a MariaDB of its own, started with TZ=Europe/Berlin and stopped at its end: the
// logons of the program and of the mariadb client go there, and its server-wide zone may change,
// which the shared test server's must not.
class TimeZones : public TTableImportTest {
protected:
  TimeZones() : TTableImportTest("time-zones-", "tz") {}
  void SetUp() override {
    TTableImportTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Server = std::make_unique<TPrivateMariaDB>(Dir + "mariadb", "", "TZ=Europe/Berlin");
    ASSERT_GT(Server->Port, 0) << Server->Error;
    Server->BecomeTestServer();
    Drop.reset();
    Conn = testdb::MysqlOrSkip();
    ASSERT_TRUE(Conn);
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void TearDown() override {
    Drop.reset();
    Conn.reset();
    Server.reset();
    TTableImportTest::TearDown();
  }
  std::unique_ptr<TPrivateMariaDB> Server;
};

// A cell of time-zones.xlsx: its text (a date cell as the date-time it holds; null: empty), and,
// for a text that names its zone, its instant in UTC.
struct TCell {
  const char* Text = nullptr;
  const char* Utc = nullptr; // null: no zone
};
struct TRow {
  int Id;
  TCell Ts, Dt, Ts2;
};
TRow Same(int Id, const char* Text, const char* Utc) {
  return {Id, {Text, Utc}, {Text, Utc}, {}};
}
const TRow Sheet[] = {
    Same(1, "2023-06-15T10:20:30Z", "2023-06-15 10:20:30"),
    Same(2, "2023-06-15T10:20:30+02:00", "2023-06-15 08:20:30"),
    Same(3, "2023-12-15T10:20:30Z", "2023-12-15 10:20:30"),
    Same(4, "2023-12-15T10:20:30-05:00", "2023-12-15 15:20:30"),
    Same(5, "2023-03-26T00:30:00Z", "2023-03-26 00:30:00"),
    Same(6, "2023-03-26T01:30:00Z", "2023-03-26 01:30:00"),
    Same(7, "2023-10-29T00:30:00Z", "2023-10-29 00:30:00"),
    Same(8, "2023-10-29T01:30:00Z", "2023-10-29 01:30:00"),
    Same(9, "2023-03-12T06:30:00Z", "2023-03-12 06:30:00"),
    Same(10, "2023-03-12T07:30:00Z", "2023-03-12 07:30:00"),
    Same(11, "2023-11-05T05:30:00Z", "2023-11-05 05:30:00"),
    Same(12, "2023-11-05T06:30:00Z", "2023-11-05 06:30:00"),
    Same(13, "2023-06-15T10:20:30", nullptr),
    Same(14, "2023-12-15T10:20:30", nullptr),
    Same(15, "2023-03-26T01:30:00", nullptr),
    Same(16, "2023-10-29T03:30:00", nullptr),
    Same(17, "2023-06-15 10:20:30", nullptr),
    Same(18, "2023-12-15 10:20:30", nullptr),
    // A year the server converts no time of into a zone with rules (CONVERT_TZ leaves it as it
    // is under a fixed offset as well).
    {19, {}, {"1965-06-15T10:20:30Z", "1965-06-15 10:20:30"}, {}},
    // A pass of a repeated hour in ts beside other values: the other pass, a plain time of the
    // repeated hour, a plain June time, a date cell of New York's repeated hour, and a plain
    // time that Berlin's clock skips.
    {20,
     {"2023-10-29T01:30:00Z", "2023-10-29 01:30:00"},
     {"2023-10-29T01:30:00Z", "2023-10-29 01:30:00"},
     {"2023-10-29T00:30:00Z", "2023-10-29 00:30:00"}},
    {21,
     {"2023-11-05T06:30:00Z", "2023-11-05 06:30:00"},
     {"2023-11-05T06:30:00Z", "2023-11-05 06:30:00"},
     {"2023-11-05T05:30:00Z", "2023-11-05 05:30:00"}},
    {22,
     {"2023-10-29T01:30:00Z", "2023-10-29 01:30:00"},
     {"2023-10-29T00:30:00Z", "2023-10-29 00:30:00"},
     {"2023-10-29 02:30:00", nullptr}},
    {23, {"2023-10-29T00:30:00Z", "2023-10-29 00:30:00"}, {"2023-10-29T02:30:00"}, {"2023-06-15 10:20:30"}},
    {24, {"2023-11-05T06:30:00Z", "2023-11-05 06:30:00"}, {"2023-06-15T10:20:30"}, {"2023-11-05 01:30:00"}},
    {25,
     {"2023-10-29T02:30:00+01:00", "2023-10-29 01:30:00"},
     {"2023-10-29T02:30:00+01:00", "2023-10-29 01:30:00"},
     {"2023-03-26 02:30:00"}},
};

bool Among(const std::vector<int>& Ids, int Id) {
  return std::find(Ids.begin(), Ids.end(), Id) != Ids.end();
}

// The zones of the tests, and what the sheet's rows meet in each.
struct TZone {
  const char* Name;
  std::vector<int> InUtc;   // rows with a TIMESTAMP instant that the zone names by no time of its own
  int Unnamed;              // the first of them, whose value is shown twice as...
  const char* Repeated;     // ...that wall-clock time
  std::vector<int> Skipped; // rows with a plain TIMESTAMP time that the zone's clock skips
  bool Rules;
};
const TZone Zones[] = {{"+01:00", {}, 0, "", {}, false},
                       {"Europe/Berlin", {8, 20, 22, 25}, 8, "2023-10-29 02:30:00", {25}, true},
                       {"America/New_York", {12, 21, 24}, 12, "2023-11-05 01:30:00", {}, true},
                       {"SYSTEM", {7, 20, 23}, 7, "2023-10-29 02:30:00", {25}, true}};

// The server's reading of a cell under a zone: a TIMESTAMP's instant in UTC, a DATETIME's wall-clock
// time.
std::string Instant(const TZone& Z, const TCell& C) {
  if (!C.Text) return "null";
  if (C.Utc) return std::string("'") + C.Utc + "'";
  return "convert_tz('" + std::string(C.Text) + "', '" + Z.Name + "', '+00:00')";
}
std::string Wall(const TZone& Z, const TCell& C) {
  if (!C.Text) return "null";
  if (C.Utc) return "convert_tz('" + std::string(C.Utc) + "', '+00:00', '" + Z.Name + "')";
  return "'" + std::string(C.Text) + "'";
}

// A query for the rows id, ts, dt, ts2 a load gives under the zone: Failed rows are missing, or,
// with Kept, as the table held them before (id alone); Text, dt as the text of its cell.
std::string ExpectedRows(const TZone& Z, const std::vector<int>& Failed, bool Kept = false,
                         bool Text = false) {
  std::string Expected;
  for (const TRow& R : Sheet) {
    std::string Row;
    if (!Among(Failed, R.Id))
      Row = "cast(" + Instant(Z, R.Ts) + " as datetime), " +
            (Text ? (R.Dt.Text ? "'" + std::string(R.Dt.Text) + "'" : std::string("null"))
                  : "cast(" + Wall(Z, R.Dt) + " as datetime)") +
            ", cast(" + Instant(Z, R.Ts2) + " as datetime)";
    else if (Kept)
      Row = "null, null, null";
    if (!Row.empty())
      Expected += (Expected.empty() ? "select " : " union all select ") + std::to_string(R.Id) + ", " + Row;
  }
  return Expected;
}

const char* const Fields =
    "id*int(11)**|ts*timestamp*auto detect*|dt*datetime*auto detect*|ts2*timestamp*auto detect*";

} // namespace

// Each date-time that names its zone takes the offset the session's zone has at its own instant:
// a TIMESTAMP holds that instant, a DATETIME the session zone's wall-clock time of it, as the
// server's CONVERT_TZ gives them, in June and December and on both sides of each change of
// Berlin's and New York's clocks. Values without a zone (texts and date cells) are wall-clock
// times of the session's zone. The script gives the direct load's table, also when the client's
// session starts in another zone. In the hour a zone's clock repeats, the pass that no TIMESTAMP
// value of the session can name (the later under a named zone, the earlier under SYSTEM, as the
// server stores the other) is stored at its own instant by a statement in UTC, in the row's place,
// beside the row's other TIMESTAMP values, which keep what the session's zone makes of them (a
// plain time of the repeated hour the pass the server picks; a plain time that the clock skips
// fails its row as in the session's zone, by the server's word). A zoned value of a year the
// server converts no time of fails its row with a word naming it; a fixed offset stores them all.
TEST_F(TimeZones, ZonedValuesTakeTheOffsetOfTheirOwnInstantInTheDirectLoadAndTheScript) {
  for (const TZone& Z : Zones) {
    Conn->ExecSQL(std::string("set global time_zone = '") + Z.Name + "'");
    // The rows the program fails, and those the server fails (by the statement of the row in the
    // direct load, by the script's statement in the client).
    std::vector<int> ProgramFails, ServerFails = Z.Skipped;
    if (Z.Rules) ProgramFails.push_back(19);
    std::vector<int> Failed = ProgramFails;
    Failed.insert(Failed.end(), ServerFails.begin(), ServerFails.end());
    // The server converts no time of 1965 into a zone with rules; a fixed offset is one hour.
    if (!Z.Rules) Failed.push_back(19);
    std::string Expected = ExpectedRows(Z, Failed);
    if (!Z.Rules) Expected += " union all select 19, null, cast('1965-06-15 11:20:30' as datetime), null";
    const Rows Want = Query(Expected + " order by 1");
    for (const bool Script : {false, true}) {
      SCOPED_TRACE(std::string(Z.Name) + (Script ? " SQL script" : " direct load"));
      Create("id INT, ts TIMESTAMP NULL, dt DATETIME NULL, ts2 TIMESTAMP NULL");
      int Code = 0;
      const std::string ClientErr = Dir + "client.err";
      if (Script) {
        const std::string File = Dir + "run.sql";
        Code = Run("time-zones.xlsx", "values", Fields,
                   "SaveTo=SQL File\nSaveToSqlFile=" + File + "\nSqlToSqlEncoding=UTF-8\n");
        // A row the server refuses stops the client but for --force, as it fails its row alone
        // in the direct load.
        RunClient(File, ClientErr, "--force --init-command=\"set time_zone = '+05:00'\"");
        const std::string Said = platform::rtl::ReadFileText(ClientErr);
        EXPECT_EQ(Said.find("ERROR") != std::string::npos, !ServerFails.empty()) << Said;
      } else {
        Code = Run("time-zones.xlsx", "values", Fields);
      }
      EXPECT_EQ(Code, Z.Rules ? 1 : 0) << Log();
      Conn->ExecSQL("set session time_zone = '+00:00'");
      EXPECT_EQ(Query("select id, ts, dt, ts2 from `" + Table + "` order by id"), Want) << Log();
      EXPECT_FALSE(Logged("shows that time twice")) << Log();
      // A plain time that the clock skips, in a row that runs in UTC, fails as in the zone.
      if (Among(Z.Skipped, 25) && Among(Z.InUtc, 25)) {
        const std::string Skipped =
            std::string(" is no time of the time zone of the load (") + Z.Name + ") that a TIMESTAMP holds";
        EXPECT_TRUE(Script ? platform::rtl::ReadFileText(ClientErr).find(Skipped) != std::string::npos
                           : Logged(Skipped))
            << Log() << platform::rtl::ReadFileText(ClientErr);
      }
      EXPECT_EQ(
          Logged("'1965-06-15T10:20:30Z' lies outside the years in which the server converts times into "
                 "the time zone of the load (" +
                 std::string(Z.Name) + ")"),
          Z.Rules)
          << Log();
      const size_t Count = ProgramFails.size() + (Script ? 0 : ServerFails.size());
      EXPECT_TRUE(Logged("failed rows: " + std::to_string(Count))) << Log();
    }
  }
}

// A row that runs in UTC would have the server compute in UTC what it computes as the row is
// written: where the table computes something from the clock or the session's zone, such a row
// fails instead, with a word naming the value as the file holds it and what would be computed in
// UTC; where what it computes is the same in every zone, the row is stored. Under Europe/Berlin,
// the direct load of Append (Update for ON UPDATE).
TEST_F(TimeZones, RowsInUtcFailWhereTheTableWouldComputeSomethingInUtc) {
  const TZone& Z = Zones[1];
  Conn->ExecSQL(std::string("set global time_zone = '") + Z.Name + "'");
  const std::string View = Table + "_v";
  struct TCase {
    const char* Columns; // beside id, ts, dt, ts2
    const char* Then;    // a statement after the table is made, "T" for its name
    bool Update;
    bool ThroughView;
    const char* DtFormat;
    std::string Refusal; // empty: the rows are stored
  } Cases[] = {
      {", made DATETIME DEFAULT CURRENT_TIMESTAMP", "", false, false, "auto detect",
       "give column `made` its DEFAULT current_timestamp() in UTC"},
      {", made TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP", "", false, false, "auto detect", ""},
      {", made DATETIME DEFAULT '2023-01-01 00:00:00'", "", false, false, "auto detect", ""},
      {", day DATE AS (cast(ts AS date)) VIRTUAL", "", false, false, "auto detect",
       "compute the generated column `day` in UTC"},
      {", twice INT AS (id * 2) VIRTUAL", "", false, false, "auto detect", ""},
      {"", "CREATE TRIGGER tz_copy BEFORE INSERT ON T FOR EACH ROW SET NEW.id = NEW.id", false, false,
       "auto detect", "run the trigger tz_copy of the table in UTC"},
      {", changed DATETIME NULL ON UPDATE CURRENT_TIMESTAMP", "", true, false, "auto detect",
       "give column `changed` its ON UPDATE current_timestamp() in UTC"},
      {", changed TIMESTAMP NULL ON UPDATE CURRENT_TIMESTAMP", "", true, false, "auto detect", ""},
      {"", "", false, true, "auto detect",
       "write through the view " + View + " in UTC, whose table's defaults and triggers are not known"},
      {"", "", false, false, "timestamp(ParamName)", "read the date expression of column `dt` in UTC"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Columns) + C.Then + (C.Update ? " by an Update" : "") +
                 (C.ThroughView ? " through a view" : "") + " " + C.DtFormat);
    Create(std::string("id INT PRIMARY KEY, ts TIMESTAMP NULL, dt DATETIME NULL, ts2 TIMESTAMP NULL") +
           C.Columns);
    std::string Then = C.Then;
    if (const size_t At = Then.find(" T "); At != std::string::npos)
      Then.replace(At + 1, 1, "`" + Table + "`");
    if (!Then.empty()) Conn->ExecSQL(Then);
    Conn->ExecSQL("DROP VIEW IF EXISTS `" + View + "`");
    if (C.ThroughView) Conn->ExecSQL("CREATE VIEW `" + View + "` AS SELECT * FROM `" + Table + "`");
    if (C.Update) Conn->ExecSQL("INSERT INTO `" + Table + "` (id) SELECT seq FROM seq_1_to_25");
    std::vector<int> Failed = C.Refusal.empty() ? std::vector<int>{19, 25} : Z.InUtc;
    if (!C.Refusal.empty()) Failed.push_back(19);
    const Rows Want = Query(ExpectedRows(Z, Failed, C.Update) + " order by 1");
    std::ostringstream Session;
    Session << "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile="
            << DataFile("time-zones.xlsx")
            << "\nSheet=values\nHeader=1\nDestTable=" << (C.ThroughView ? View : Table)
            << "\nLoadType=" << (C.Update ? 2 : 0)
            << "\nUpdateKey=id\nDestFields=id*int(11)**|ts*timestamp*auto detect*|dt*datetime*" << C.DtFormat
            << "*|ts2*timestamp*auto detect*\nErrorsToAllow=0\n";
    EXPECT_EQ(RunSessionText(Session.str()), 1) << Log();
    Conn->ExecSQL("set session time_zone = '+00:00'");
    EXPECT_EQ(Query("select id, ts, dt, ts2 from `" + Table + "` order by id"), Want) << Log();
    if (C.Refusal.empty())
      EXPECT_FALSE(Logged("shows that time twice")) << Log();
    else
      EXPECT_TRUE(
          Logged("'" + std::string(Sheet[Z.Unnamed - 1].Ts.Text) + "' is " + Z.Repeated +
                 " in the time zone of the load (" + Z.Name +
                 "), which shows that time twice as its clock is turned back: the server would store it "
                 "as the other of the two instants, and a statement in UTC would " +
                 C.Refusal + ", so the value is not stored (column ts)"))
          << Log();
  }
}

// Under Europe/Berlin the rows that run in UTC are stored in their place by every load type, with
// the table's rows the file meets: an Upsert (its update sets the values its insert read), an
// Update, an Upsert whose binary column sends the rows one by one, the script of an Upsert, and an
// Append and an Upsert into a table without transactions (MyISAM: a failed batch is counted and
// the rest replayed). Their statements fail where the row's others do (a plain time the clock
// skips) and leave the table's row as it was.
TEST_F(TimeZones, RowsThatRunInUtcAreStoredByEveryLoadType) {
  const TZone& Z = Zones[1];
  Conn->ExecSQL(std::string("set global time_zone = '") + Z.Name + "'");
  struct TCase {
    const char* Load;
    bool Blob;
    bool Script;
    bool MyIsam;
  } Cases[] = {{"Upsert", false, false, false}, {"Update", false, false, false},
               {"Upsert", true, false, false},  {"Upsert", false, true, false},
               {"Append", false, false, true},  {"Upsert", false, false, true}};
  for (const TCase& C : Cases) {
    const std::string Load = C.Load;
    SCOPED_TRACE(Load + (C.Blob ? " with a binary column" : "") + (C.Script ? " by a SQL script" : "") +
                 (C.MyIsam ? " into MyISAM" : ""));
    Create(std::string("id INT PRIMARY KEY, ts TIMESTAMP NULL, dt ") + (C.Blob ? "LONGBLOB" : "DATETIME") +
           " NULL, ts2 TIMESTAMP NULL");
    if (C.MyIsam) Conn->ExecSQL("ALTER TABLE `" + Table + "` ENGINE=MyISAM");
    const bool Kept = Load != "Append";
    if (Kept) Conn->ExecSQL("INSERT INTO `" + Table + "` (id) SELECT seq FROM seq_1_to_25");
    // A binary column takes the 1965 date-time as its text.
    const std::vector<int> Failed = C.Blob ? std::vector<int>{25} : std::vector<int>{19, 25};
    const Rows Want = Query(ExpectedRows(Z, Failed, Kept, C.Blob) + " order by 1");
    const std::string File = Dir + "run.sql";
    std::ostringstream Session;
    Session << "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile="
            << DataFile("time-zones.xlsx") << "\nSheet=values\nHeader=1\nDestTable=" << Table << "\nLoadType="
            << (Load == "Append"   ? 0
                : Load == "Update" ? 2
                                   : 3)
            << "\nUpdateKey=id\nDestFields="
            << (C.Blob
                    ? std::string(
                          "id*int(11)**|ts*timestamp*auto detect*|dt*longblob**|ts2*timestamp*auto detect*")
                    : std::string(Fields))
            << "\nErrorsToAllow=0\n"
            << (C.Script ? "SaveTo=SQL File\nSaveToSqlFile=" + File + "\nSqlToSqlEncoding=UTF-8\n" : "");
    EXPECT_EQ(RunSessionText(Session.str()), 1) << Log();
    if (C.Script) RunClient(File, Dir + "client.err", "--force");
    Conn->ExecSQL("set session time_zone = '+00:00'");
    EXPECT_EQ(Query("select id, ts, dt, ts2 from `" + Table + "` order by id"), Want) << Log();
    EXPECT_FALSE(Logged("shows that time twice")) << Log();
    if (!C.Script) {
      EXPECT_TRUE(Logged(std::string(" is no time of the time zone of the load (") + Z.Name +
                         ") that a TIMESTAMP holds"))
          << Log();
    }
  }
}
