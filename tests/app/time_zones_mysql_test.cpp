// Date-times under the time zones servers run in, through the program itself: a fixed offset, a
// named zone with summer time (Europe/Berlin, America/New_York) and SYSTEM on a host whose zone
// has summer time (the server started with TZ=Europe/Berlin). The workbook comes from openpyxl
// (tools/make-time-zone-fixtures.sh); the built tabulon loads it on the command line into a
// private MariaDB of this test (whose zone it may set), directly and through a SQL script that the
// mariadb client runs, checked by the rows of the table against the server's own CONVERT_TZ, the
// run's log and the exit code.
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace program_run;

std::string ServerScript() {
  return std::string(TABULON_TEST_DATA_DIR) + "/../../tools/mariadb-test-server.sh";
}

// A test with a MariaDB of its own, started with TZ=Europe/Berlin and stopped at its end: the
// logons of the program and of the mariadb client go there (the test's environment names it), and
// its server-wide zone may change, which the shared test server's must not.
class TimeZones : public TTableImportTest {
protected:
  TimeZones() : TTableImportTest("time-zones-", "tz") {}
  void SetUp() override {
    TTableImportTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ServerDir = Dir + "mariadb";
    const std::string Env = Dir + "server.env", Err = Dir + "server.err";
    const std::string Cmd = "TZ=Europe/Berlin bash " + Quote(ServerScript()) + " start " + Quote(ServerDir) +
                            " >" + Quote(Env) + " 2>" + Quote(Err);
    Started = true;
    ASSERT_EQ(std::system(Cmd.c_str()), 0) << platform::rtl::ReadFileText(Err);
    std::ifstream In(Env);
    std::string Line;
    while (std::getline(In, Line)) {
      const std::string Export = "export ";
      const size_t Eq = Line.find('=');
      if (Line.compare(0, Export.size(), Export) != 0 || Eq == std::string::npos) continue;
      const std::string Name = Line.substr(Export.size(), Eq - Export.size());
      const char* Before = std::getenv(Name.c_str());
      Saved.emplace_back(Name, Before ? std::optional<std::string>(Before) : std::nullopt);
      ::setenv(Name.c_str(), Line.substr(Eq + 1).c_str(), 1);
    }
    Drop.reset();
    Conn = testdb::MysqlOrSkip();
    ASSERT_TRUE(Conn);
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void TearDown() override {
    Drop.reset();
    Conn.reset();
    if (Started) std::system(("bash " + Quote(ServerScript()) + " stop " + Quote(ServerDir)).c_str());
    // The tests after this one in the same process use the shared server again.
    for (const auto& [Name, Value] : Saved)
      if (Value)
        ::setenv(Name.c_str(), Value->c_str(), 1);
      else
        ::unsetenv(Name.c_str());
    TTableImportTest::TearDown();
  }
  std::string ServerDir;
  bool Started = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

// The rows of time-zones.xlsx: the text of ts and dt (the date cells as the date-time they hold),
// and, for a text that names its zone, its instant in UTC.
struct TValue {
  int Id;
  const char* Text;
  const char* Utc; // null: no zone
};
const TValue Values[] = {
    {1, "2023-06-15T10:20:30Z", "2023-06-15 10:20:30"},
    {2, "2023-06-15T10:20:30+02:00", "2023-06-15 08:20:30"},
    {3, "2023-12-15T10:20:30Z", "2023-12-15 10:20:30"},
    {4, "2023-12-15T10:20:30-05:00", "2023-12-15 15:20:30"},
    {5, "2023-03-26T00:30:00Z", "2023-03-26 00:30:00"},
    {6, "2023-03-26T01:30:00Z", "2023-03-26 01:30:00"},
    {7, "2023-10-29T00:30:00Z", "2023-10-29 00:30:00"},
    {8, "2023-10-29T01:30:00Z", "2023-10-29 01:30:00"},
    {9, "2023-03-12T06:30:00Z", "2023-03-12 06:30:00"},
    {10, "2023-03-12T07:30:00Z", "2023-03-12 07:30:00"},
    {11, "2023-11-05T05:30:00Z", "2023-11-05 05:30:00"},
    {12, "2023-11-05T06:30:00Z", "2023-11-05 06:30:00"},
    {13, "2023-06-15T10:20:30", nullptr},
    {14, "2023-12-15T10:20:30", nullptr},
    {15, "2023-03-26T01:30:00", nullptr},
    {16, "2023-10-29T03:30:00", nullptr},
    {17, "2023-06-15 10:20:30", nullptr},
    {18, "2023-12-15 10:20:30", nullptr},
};
// Row 19 holds "1965-06-15T10:20:30Z" in dt alone.

} // namespace

// Each date-time that names its zone takes the offset the session's zone has at its own instant:
// a TIMESTAMP holds that instant, a DATETIME the session zone's wall-clock time of it, as the
// server's CONVERT_TZ gives them, in June and December and on both sides of each change of
// Berlin's and New York's clocks. Values without a zone (texts and date cells) are wall-clock
// times of the session's zone. The script gives the direct load's table, also when the client's
// session starts in another zone. In the hour a zone's clock repeats, the pass that no TIMESTAMP
// value of the session can name (the later under a named zone, the earlier under SYSTEM, as the
// server stores the other) fails its row with a word naming the value as the file holds it, as
// does a zoned value of a year the server converts no time of; a fixed offset stores them all.
TEST_F(TimeZones, ZonedValuesTakeTheOffsetOfTheirOwnInstantInTheDirectLoadAndTheScript) {
  struct TZone {
    const char* Name;
    std::vector<int> Unnamed; // rows whose TIMESTAMP instant the zone names by no time of its own
    const char* Repeated;     // that wall-clock time
    bool Rules;
  } Zones[] = {{"+01:00", {}, "", false},
               {"Europe/Berlin", {8}, "2023-10-29 02:30:00", true},
               {"America/New_York", {12}, "2023-11-05 01:30:00", true},
               {"SYSTEM", {7}, "2023-10-29 02:30:00", true}};
  const char* Fields = "id*int(11)**|ts*timestamp*auto detect*|dt*datetime*auto detect*";
  for (const TZone& Z : Zones) {
    Conn->ExecSQL(std::string("set global time_zone = '") + Z.Name + "'");
    auto Fails = [&](int Id) {
      for (int U : Z.Unnamed)
        if (U == Id) return true;
      return false;
    };
    const std::string Zone = std::string("'") + Z.Name + "'";
    std::string Expected;
    for (const TValue& V : Values) {
      if (Fails(V.Id)) continue;
      const std::string T = std::string("'") + V.Text + "'";
      // The TIMESTAMP is read back as UTC.
      const std::string Ts =
          V.Utc ? std::string("'") + V.Utc + "'" : "convert_tz(" + T + ", " + Zone + ", '+00:00')";
      const std::string Dt = V.Utc ? "convert_tz('" + std::string(V.Utc) + "', '+00:00', " + Zone + ")" : T;
      Expected += (Expected.empty() ? "select " : " union all select ") + std::to_string(V.Id) + ", cast(" +
                  Ts + " as datetime), cast(" + Dt + " as datetime)";
    }
    // The server converts no time of 1965 into a zone with rules; a fixed offset is one hour.
    if (!Z.Rules) Expected += " union all select 19, null, cast('1965-06-15 11:20:30' as datetime)";
    const Rows Want = Query(Expected);
    for (bool Script : {false, true}) {
      SCOPED_TRACE(std::string(Z.Name) + (Script ? " SQL script" : " direct load"));
      Create("id INT, ts TIMESTAMP NULL, dt DATETIME NULL");
      int Code = 0;
      if (Script) {
        const std::string File = Dir + "run.sql";
        Code = Run("time-zones.xlsx", "values", Fields,
                   "SaveTo=SQL File\nSaveToSqlFile=" + File + "\nSqlToSqlEncoding=UTF-8\n");
        EXPECT_TRUE(RunClient(File, Dir + "client.err", "--init-command=\"set time_zone = '+05:00'\""))
            << platform::rtl::ReadFileText(Dir + "client.err");
      } else {
        Code = Run("time-zones.xlsx", "values", Fields);
      }
      EXPECT_EQ(Code, Z.Rules ? 1 : 0) << Log();
      Conn->ExecSQL("set session time_zone = '+00:00'");
      EXPECT_EQ(Query("select id, ts, dt from `" + Table + "` order by id"), Want) << Log();
      for (const TValue& V : Values) {
        if (Fails(V.Id)) {
          EXPECT_TRUE(Logged(std::string("'") + V.Text + "' is " + Z.Repeated +
                             " in the time zone of the load (" + Z.Name +
                             "), which shows that time twice as its clock is turned back"))
              << Log();
        }
      }
      EXPECT_EQ(
          Logged("'1965-06-15T10:20:30Z' lies outside the years in which the server converts times into "
                 "the time zone of the load (" +
                 std::string(Z.Name) + ")"),
          Z.Rules)
          << Log();
      EXPECT_TRUE(Logged(Z.Rules ? "failed rows: 2" : "failed rows: 0")) << Log();
    }
  }
}
