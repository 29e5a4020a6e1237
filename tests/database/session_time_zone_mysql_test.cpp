// What the program learns of a session's time zone from the test MariaDB, against what the server
// itself does with the same instants in a session of that zone: the wall-clock time it shows for
// each (FROM_UNIXTIME), and whether a TIMESTAMP written as that time holds the instant again
// (UNIX_TIMESTAMP of it). Zones with summer time of either hemisphere, one whose clock moves by
// half an hour (Australia/Lord_Howe), one whose rules call winter its summer time (Europe/Dublin),
// the server's SYSTEM and a fixed offset; only this test's own session is set to them.
#include "database/MysqlDBHelper.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(TUniConnection& C, const std::string& Sql) {
  const auto Rows = testdb::SelectRows(C, Sql);
  return Rows.empty() ? std::string() : Rows.front();
}

} // namespace

// Every ten minutes of 2023, and the first and last instants the server converts: the zone
// learned gives each instant the server's own wall-clock time, calls an instant unnamed exactly
// where a TIMESTAMP of that time would hold another one, and knows none outside the server's
// range.
TEST(SessionTimeZoneOfMysql, EachInstantGetsTheServersOwnWallClockTime) {
  TABULON_MYSQL_OR_SKIP(C);
  for (const char* Name : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Europe/Dublin",
                           "America/Santiago", "SYSTEM", "+05:30"}) {
    SCOPED_TRACE(Name);
    C->ExecSQL(std::string("set session time_zone = '") + Name + "'");
    const auto Zone = TMysqlDBHelper::SessionTimeZone(*C);
    EXPECT_EQ(Zone->Name(), Name);
    EXPECT_EQ(Zone->Fixed(), Name[0] == '+');
    const int64_t Year = 1672531200; // 2023-01-01 00:00:00 UTC
    int Unnamed = 0;
    for (int64_t From = Year; From < Year + 365 * 86400; From += 600 * 500) {
      // The server's answers for 500 instants at once: wall-clock time, and the instant that
      // wall-clock time is stored as.
      std::string Sql;
      for (int64_t U = From; U < From + 600 * 500; U += 600)
        Sql += std::string(Sql.empty() ? "select " : " union all select ") + std::to_string(U) +
               ", from_unixtime(" + std::to_string(U) + "), unix_timestamp(from_unixtime(" +
               std::to_string(U) + "))";
      for (const std::string& Row : testdb::SelectRows(*C, Sql)) {
        const size_t A = Row.find('|'), B = Row.rfind('|');
        const int64_t U = std::stoll(Row.substr(0, A));
        const std::string Wall = Row.substr(A + 1, B - A - 1);
        const bool Named = std::stoll(Row.substr(B + 1)) == U;
        int64_t Got = 0;
        const auto Kind = Zone->WallClock(U, true, Got);
        ASSERT_NE(Kind, TSessionTimeZone::TWall::Unknown) << U;
        EXPECT_EQ(TSessionTimeZone::SecondsText(Got), Wall) << U;
        EXPECT_EQ(Kind == TSessionTimeZone::TWall::Known, Named) << U << " " << Wall;
        Unnamed += !Named;
      }
    }
    // The clocks of the named zones turn back once a year, by an hour (half an hour on Lord Howe
    // Island): the instants of that hour's other pass, every ten minutes. (SYSTEM is the host's.)
    const std::string N = Name;
    if (N == "+05:30") {
      EXPECT_EQ(Unnamed, 0);
    }
    if (N.find('/') != std::string::npos) {
      EXPECT_EQ(Unnamed, N == "Australia/Lord_Howe" ? 3 : 6);
    }
    int64_t Wall = 0;
    if (!Zone->Fixed()) {
      EXPECT_EQ(Zone->WallClock(-1, false, Wall), TSessionTimeZone::TWall::Unknown);
      EXPECT_EQ(Zone->WallClock(0, false, Wall), TSessionTimeZone::TWall::Known);
      EXPECT_EQ(TSessionTimeZone::SecondsText(Wall), Text(*C, "select from_unixtime(0)"));
      EXPECT_EQ(Zone->WallClock(2147483647, false, Wall), TSessionTimeZone::TWall::Known);
      EXPECT_EQ(TSessionTimeZone::SecondsText(Wall), Text(*C, "select from_unixtime(2147483647)"));
    }
  }
  C->ExecSQL("set session time_zone = default");
}
