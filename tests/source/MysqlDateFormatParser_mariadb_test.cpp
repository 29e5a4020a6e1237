// What MariaDB stores for prepared values: every value goes through PrepareValue and
// str_to_date with the column's format, in strict sql_mode, and the stored value is compared
// exactly.
#include "source/MysqlDateFormatParser.h"

#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

using testdb::DropTable;
using testdb::UniqueName;

namespace {

// The Expected text has the server's fixed six-digit fraction. In the misfit cases Expected is
// empty, because only the throw is checked there.
struct Case {
  const char* Value;
  const char* Format;   // the column's format: generic, from the pick list, or typed
  const char* Expected; // the stored DATETIME(6), or TIME(6) for time-only formats
};

// Settings with German month abbreviations and AM/PM words. They are passed to the parser's
// constructor, so values such as "31 Mrz 2020" or "nachm." can be read.
TFormatSettings German() {
  TFormatSettings fs;
  fs.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  fs.TimeAMString = "vorm.";
  fs.TimePMString = "nachm.";
  return fs;
}

class MariaDBDates : public ::testing::Test {
protected:
  // Skips the test when no server is configured. Strict sql_mode makes the server reject a value
  // it cannot convert, instead of storing a substitute with a warning. MisfitsFailTheirRow relies
  // on this.
  void SetUp() override {
    conn_ = testdb::MysqlOrSkip();
    if (!conn_) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    conn_->ExecSQL("set session sql_mode = 'STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
                   "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'");
    // A unique table name keeps runs apart. drop_ is declared after conn_, so it is destroyed
    // first, while the connection still exists.
    table_ = UniqueName("dates");
    drop_ = std::make_unique<DropTable>(*conn_, table_);
    // Two columns, a datetime(6) and a time(6), so each value goes to the column that fits its
    // format, with microsecond precision.
    conn_->ExecSQL("create table `" + table_ + "` (id int primary key, d datetime(6), t time(6))");
  }

  // Stores one value and reads back the stored text; throws what the server reports.
  std::string Store(TMysqlDateFormatParser& p, const Case& c) {
    // A format whose database form holds neither "%d" nor "%Y" counts as time-only; for example,
    // "hh24:mi:ss AM" goes to column t.
    const bool timeOnly = std::string(p.GetDBFormat(c.Format)).find("%d") == std::string::npos &&
                          std::string(p.GetDBFormat(c.Format)).find("%Y") == std::string::npos;
    const char* column = timeOnly ? "t" : "d";
    TUniQuery q(conn_.get());
    // The value travels as the bound parameter :v. DateExpression wraps that parameter with the
    // column's format in SQL.
    q.SetSQL("insert into `" + table_ + "` (id, " + column + ") values (:id, " +
             p.DateExpression(":v", c.Format) + ")");
    // Each insert takes a new id, and the read-back uses the same id, so rows never clash.
    q.ParamByName("id").SetAsInteger(++id_);
    q.ParamByName("v").SetAsString(p.PrepareValue(c.Value, c.Format));
    q.ExecSQL();
    TUniQuery r(conn_.get());
    r.SetSQL(std::string("select ") + column + " from `" + table_ + "` where id = :id");
    r.ParamByName("id").SetAsInteger(id_);
    r.Open();
    // A NULL is returned as the text "NULL", so a stored null fails the comparison visibly.
    return r.Fields(0).IsNull() ? "NULL" : r.Fields(0).AsString();
  }

  std::unique_ptr<TUniConnection> conn_;
  std::string table_;
  std::unique_ptr<DropTable> drop_;
  int id_ = 0;
};

} // namespace

// The cases include examples of the zone arithmetic. "2020-12-31T23:30:00-01:00" moves forward one
// hour into 2021-01-01 00:30:00. "10:20:30+0530" becomes 04:50:30.
TEST_F(MariaDBDates, StoredValuesAreExact) {
  const Case cases[] = {
      {"2020-01-31", "yyyy-mm-dd", "2020-01-31 00:00:00.000000"},
      {"01/02/2020", "mm/dd/yyyy", "2020-01-02 00:00:00.000000"},
      {"01/02/2020", "%d/%m/%Y", "2020-02-01 00:00:00.000000"},
      {"31.12.2020", "%d.%m.%Y", "2020-12-31 00:00:00.000000"},
      {"31 Jan 2020", "dd mon yyyy", "2020-01-31 00:00:00.000000"},
      {"Jan 31, 20", "mon dd, yy", "2020-01-31 00:00:00.000000"},
      {"31-Jan-20", "dd-mon-yy", "2020-01-31 00:00:00.000000"},
      {"Fri, 31 Jan 2020", "dy, dd mon yyyy", "2020-01-31 00:00:00.000000"},
      {"20200131", "yyyymmdd", "2020-01-31 00:00:00.000000"},
      {"20200131102030", "yyyymmddhh24miss", "2020-01-31 10:20:30.000000"},
      {"2020-01-31 10:20:30", "%Y-%m-%d %H:%i:%s", "2020-01-31 10:20:30.000000"},
      {"31/01/2020 10.20", "dd/mm/yyyy hh24.mi", "2020-01-31 10:20:00.000000"},
      {"2020_01_31_10:20:30", "yyyy_mm_dd_hh24:mi:ss", "2020-01-31 10:20:30.000000"},
      {"2020-01-31-10.20.30.246801", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-31 10:20:30.246801"},
      {"31 Jan 2020 10:20:30:123", "dd mon yyyy hh24:mi:ss:fff", "2020-01-31 10:20:30.123000"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30.000000"},
      // Fractions: seven and nine digits are cut to six by the value's shape.
      {"2020-01-01 10:11:12.2468013", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-01 10:11:12.246801"},
      {"2020-01-01 10:11:12.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-01 10:11:12.123456"},
      {"2020-01-01 10:11:12.123456789", "%Y-%m-%d %H:%i:%s.%f", "2020-01-01 10:11:12.123456"},
      {"2020-01-01 10:11:12.2468013 +00:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2020-01-01 10:11:12.246801"},
      // 12-hour markers.
      {"2020/01/31 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss", "2020-01-31 22:20:30.000000"},
      {"2020-01-31 AM 10:20:30", "yyyy-mm-dd AM hh:mi:ss", "2020-01-31 10:20:30.000000"},
      {"01/31/20 10:20:30 PM", "mm/dd/yy hh:mi:ss AM", "2020-01-31 22:20:30.000000"},
      {"31/01/2020 12:20:30 AM", "dd/mm/yyyy hh:mi:ss AM", "2020-01-31 00:20:30.000000"},
      {"Jan 31 2020 10:20AM", "mon dd yyyy hh:miAM", "2020-01-31 10:20:00.000000"},
      {"Jan 31 2020 10:20:30:123PM", "mon dd yyyy hh:mi:ss:fffAM", "2020-01-31 22:20:30.123000"},
      {"10:20:30 PM", "hh24:mi:ss AM", "22:20:30.000000"},
      {"10:20:30 AM", "%H:%i:%s %p", "10:20:30.000000"},
      // ISO letters in either case; zones taken to UTC.
      {"2020-01-31T10:20:30", "yyyy-mm-ddThh24:mi:ss", "2020-01-31 10:20:30.000000"},
      {"2020-01-31t10:20:30", "yyyy-mm-ddThh24:mi:ss", "2020-01-31 10:20:30.000000"},
      {"2020-01-31T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31 10:20:30.000000"},
      {"2020-01-31t10:20:30z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31 10:20:30.000000"},
      {"2020-01-31T10:20:30.123z", "yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-31 10:20:30.123000"},
      {"2020-01-31 10:20:30z", "yyyy-mm-dd hh24:mi:ssZ", "2020-01-31 10:20:30.000000"},
      {"2020-01-31T10:20:30.123+01:00", "yyyy-mm-ddThh24:mi:ss.fffTZR", "2020-01-31 09:20:30.123000"},
      {"2020-01-31T00:20:30-05:00", "yyyy-mm-ddThh24:mi:ssTZR", "2020-01-31 05:20:30.000000"},
      {"2020-12-31T23:30:00-01:00", "yyyy-mm-ddThh24:mi:ssTZR", "2021-01-01 00:30:00.000000"},
      {"2020-01-31 10:20:30+0530", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-31 04:50:30.000000"},
      {"2020-01-01 10:11:12.2468013 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2020-01-01 09:11:12.246801"},
      {"2020-01-01 10:11:12.246801+01:00", "yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2020-01-01 09:11:12.246801"},
      {"2020:01:31 10:20:30+01:00", "yyyy:mm:dd hh24:mi:ssTZR", "2020-01-31 09:20:30.000000"},
      {"Tue, 31 Jan 2020 10:20:30 +0100", "%w, %d %M %Y %H:%i:%s TZR", "2020-01-31 09:20:30.000000"},
      {"Tue Mar 10 10:11:12 +0100 2020", "dy mon dd hh24:mi:ss TZR yyyy", "2020-03-10 09:11:12.000000"},
      {"Fri Jan 31 2020 23:20:30 GMT-0300", "dy mon dd yyyy hh24:mi:ss GMTTZR", "2020-02-01 02:20:30.000000"},
      {"31/Jan/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR", "2020-01-31 09:20:30.000000"},
      {"ISODate(\"2020-01-31T10:20:30.123Z\")", "ISODate", "2020-01-31 10:20:30.123000"},
      {"isodate(\"2020-01-31t23:20:30.5+02:00\")", "ISODate", "2020-01-31 21:20:30.500000"},
      // Spreadsheet serial numbers.
      {"45000", "Excel Date", "2023-03-15 00:00:00.000000"},
      {"45000.5", "Excel DateTime", "2023-03-15 12:00:00.000000"},
      {"0.75", "Excel Time", "18:00:00.000000"},
      // A format that holds a quote reaches the server as data.
      {"31'12'2020", "%d'%m'%Y", "2020-12-31 00:00:00.000000"},
      {"31\\12\\2020", "%d\\%m\\%Y", "2020-12-31 00:00:00.000000"},
  };
  // One parser serves every case, so no state from one case may leak into the next.
  TMysqlDateFormatParser p;
  for (const Case& c : cases) {
    // A server error is recorded as a failure for that case alone, and the loop goes on. The
    // message shows both the prepared value and the database format.
    try {
      EXPECT_EQ(Store(p, c), c.Expected)
          << c.Value << " | " << c.Format << " -> " << p.PrepareValue(c.Value, c.Format) << " / "
          << p.GetDBFormat(c.Format);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Value << " | " << c.Format << ": " << e.what();
    }
  }
}

// Uses the same storing path as above, but with a parser built on German names. The last case
// crosses a year: 23:20:30 at -0100 is stored as 00:20:30 on the next day.
TEST_F(MariaDBDates, LocalNamesAreTranslated) {
  const Case cases[] = {
      {"31 Mrz 2020", "dd mon yyyy", "2020-03-31 00:00:00.000000"},
      {"Okt 5, 2020", "mon dd, yyyy", "2020-10-05 00:00:00.000000"},
      {"10:20:30 nachm.", "hh24:mi:ss AM", "22:20:30.000000"},
      {"01/31/20 10:20:30 vorm.", "mm/dd/yy hh:mi:ss AM", "2020-01-31 10:20:30.000000"},
      {"Tue, 31 Dez 2019 23:20:30 -0100", "dy, dd mon yyyy hh24:mi:ss TZR", "2020-01-01 00:20:30.000000"},
  };
  TMysqlDateFormatParser p(German());
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(Store(p, c), c.Expected)
          << c.Value << " | " << c.Format << " -> " << p.PrepareValue(c.Value, c.Format);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Value << " | " << c.Format << ": " << e.what();
    }
  }
}

// A value that does not fit its column's format fails its row: it is never stored as
// something else.
TEST_F(MariaDBDates, MisfitsFailTheirRow) {
  // Each value conflicts with its format: the wrong order, day 31 read as a month, extra time
  // digits, or hour 13 with PM.
  const Case cases[] = {
      {"2020-01-31", "%m/%d/%Y", ""},
      {"31/12/2020", "mm/dd/yyyy", ""},
      {"2020-01-31 10:20:30", "yyyy-mm-dd", ""},
      {"13:20:30 PM", "hh24:mi:ss AM", ""},
  };
  TMysqlDateFormatParser p;
  for (const Case& c : cases)
    EXPECT_ANY_THROW(Store(p, c)) << c.Value << " | " << c.Format;
}

// A value that names its own zone is moved to the target zone (+05:30 here) by its own layout:
// the server's CONVERT_TZ of its date, time and offset gives the same DATETIME(6), for ISO and
// SQL spellings with any fraction, ISODate wrappers and the mail and log layouts. One that names
// no real date, time or zone is refused, never stored at another hour; one without a zone is no
// zoned value.
TEST_F(MariaDBDates, ZonedValuesMoveToTheTargetZoneByTheirOwnLayout) {
  // Each expected value is a SQL expression that the server evaluates itself, so the comparison
  // does not rest on arithmetic in the test. The entries include a value already at +05:30, which
  // needs no shift, and "24:00:00", which rolls over into the next day.
  const std::pair<const char*, const char*> moved[] = {
      {"2023-06-15T10:20:30Z", "convert_tz('2023-06-15 10:20:30', '+00:00', '+05:30')"},
      {"2023-06-15t10:20:30z", "convert_tz('2023-06-15 10:20:30', '+00:00', '+05:30')"},
      {"2023-06-15 10:20:30 UTC", "convert_tz('2023-06-15 10:20:30', '+00:00', '+05:30')"},
      {"2023-06-15T10:20:30+02:00", "convert_tz('2023-06-15 10:20:30', '+02:00', '+05:30')"},
      {"2023-06-15 10:20:30-0500", "convert_tz('2023-06-15 10:20:30', '-05:00', '+05:30')"},
      {"2023-06-15T23:59:30-05", "convert_tz('2023-06-15 23:59:30', '-05:00', '+05:30')"},
      {"2023-06-15T10:20:30.250+02:00", "convert_tz('2023-06-15 10:20:30.250', '+02:00', '+05:30')"},
      {"2023-06-15T10:20:30.1234567Z", "convert_tz('2023-06-15 10:20:30.123456', '+00:00', '+05:30')"},
      {"2023-06-15 10:20:30.123456 +05:30", "'2023-06-15 10:20:30.123456'"},
      {"2023-06-15T10:20Z", "convert_tz('2023-06-15 10:20:00', '+00:00', '+05:30')"},
      {"2023-12-31T24:00:00-01:00", "convert_tz('2024-01-01 00:00:00', '-01:00', '+05:30')"},
      {"ISODate(\"2023-06-15T10:20:30.5-03:00\")", "convert_tz('2023-06-15 10:20:30.5', '-03:00', '+05:30')"},
      {"Tue, 31 Jan 2020 10:20:30 +0100", "convert_tz('2020-01-31 10:20:30', '+01:00', '+05:30')"},
      {"31/Jan/2020:10:20:30 -0700", "convert_tz('2020-01-31 10:20:30', '-07:00', '+05:30')"},
      {"Fri Jan 31 2020 23:20:30 GMT-0300", "convert_tz('2020-01-31 23:20:30', '-03:00', '+05:30')"},
      {"Tue Mar 10 10:11:12 +0100 2020", "convert_tz('2020-03-10 10:11:12', '+01:00', '+05:30')"},
  };
  TMysqlDateFormatParser p;
  // 330 minutes is the +05:30 zone used in every expected expression.
  p.TargetZoneMinutes = 330;
  for (const auto& [value, expected] : moved) {
    std::string out;
    // True means the value named a zone and out holds its time moved to the target zone.
    ASSERT_TRUE(p.ZonedToTarget(value, out)) << value;
    TUniQuery q(conn_.get());
    // Both sides are cast to datetime(6), and the server returns "1" when they are the same
    // instant.
    q.SetSQL(std::string("select cast(:v as datetime(6)) = cast(") + expected + " as datetime(6))");
    q.ParamByName("v").SetAsString(out);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1") << value << " -> " << out;
  }
  // These name no real moment: 30 February, hour 25, offset +15:00, an unknown month, or a year-1
  // time that the offset would push before year 1.
  for (const char* bad : {"2023-02-30T10:20:30+02:00", "2023-06-15T25:20:30Z", "2023-06-15T10:20:30+15:00",
                          "Tue, 31 Foo 2020 10:20:30 +0100", "0001-01-01T00:20:30+14:00"}) {
    std::string out;
    EXPECT_THROW(p.ZonedToTarget(bad, out), EConvertError) << bad;
  }
  // Values with no zone return false without throwing; out is not checked.
  for (const char* plain : {"2023-06-15T10:20:30", "2023-06-15 10:20:30.250", "2023-06-15",
                            "15/06/2023 10:20", "31 Jan 2020", "45000.5"}) {
    std::string out;
    EXPECT_FALSE(p.ZonedToTarget(plain, out)) << plain;
  }
}
