/*
 * Checks helpers for connections and result sets. It covers the short text that names a
 * connection, the ISO texts and numeric display formats that a MySQL query's fields get, and how
 * FormatDisplayValue applies such a format to a value's text. Only the second test uses the test
 * server, through TABULON_MYSQL_OR_SKIP. The other two build connections or strings in memory.
 */
#include "TestDb.h"
#include "platform/db/DataSetUtils.h"

#include <gtest/gtest.h>

// From the cases: a set user is followed by "@" even when nothing else is set, and server, port
// and database are joined by colons. A part that is empty, or a port of 0, is left out together
// with its separator, so "u", "h", 0, "d" gives "u@h:d".
TEST(DataSetUtils, ConnectionTextNamesOnlyWhatIsSet) {
  struct Case {
    const char* user;
    const char* server;
    int port;
    const char* database;
    const char* text;
  };
  const Case cases[] = {
      {"root", "db.local", 3306, "shop", "root@db.local:3306:shop"},
      {"", "db.local", 0, "", "db.local"},
      {"", "", 3307, "", "3307"},
      {"u", "", 0, "", "u@"},
      {"", "", 0, "", ""},
      {"u", "h", 0, "d", "u@h:d"},
  };
  for (const auto& c : cases) {
    TUniConnection conn;
    conn.SetUsername(c.user);
    conn.SetServer(c.server);
    conn.SetPort(c.port);
    conn.SetDatabase(c.database);
    EXPECT_EQ(GetConnectionText(conn), c.text);
  }
}

// One row with a value of each kind. SetNumericDisplayFormats is called after Open because it sets
// formats from the field types of the opened result. The decimal(10,3) gets three optional places,
// the double gets fifteen, and the small integer gets "#0". A null date gives an empty ISO text.
TEST(DataSetUtils, IsoTextsAndNumericDisplayFormatsOfResultFields) {
  TABULON_MYSQL_OR_SKIP(c);
  TUniQuery q(c.get());
  q.SetSQL("select cast('2024-03-05' as date) d, cast('07:08:09' as time) t, cast('2024-03-05 07:08:09' as "
           "datetime) "
           "dt, cast(5000000000 as signed) i, cast(1.5 as decimal(10,3)) m, cast(2 as double) f, 'x' s, "
           "cast(null as date) nd, 3 small");
  q.Open();
  SetNumericDisplayFormats(q);
  EXPECT_EQ(FieldToISOText(q.FieldByName("d")), "2024-03-05");
  EXPECT_EQ(FieldToISOText(q.FieldByName("t")), "07:08:09");
  EXPECT_EQ(FieldToISOText(q.FieldByName("dt")), "2024-03-05 07:08:09");
  EXPECT_EQ(FieldToISOText(q.FieldByName("s")), "x");
  EXPECT_EQ(FieldToISOText(q.FieldByName("nd")), "");
  EXPECT_EQ(q.FieldByName("i").DataType, ftLargeint);
  EXPECT_EQ(q.FieldByName("i").DisplayFormat, ""); // 64-bit integers keep their format
  EXPECT_EQ(q.FieldByName("small").DisplayFormat, "#0");
  EXPECT_EQ(q.FieldByName("m").DisplayFormat, "#0.###");
  EXPECT_EQ(q.FieldByName("f").DisplayFormat, "#0.###############");
  EXPECT_EQ(q.FieldByName("s").DisplayFormat, "");

  // Comparing the connection's Generation shows that ReopenDBFConnection did not reconnect a MySQL
  // connection.
  const uint64_t generation = c->Generation();
  ReopenDBFConnection(*c); // not a DBF connection: left alone
  EXPECT_EQ(c->Generation(), generation);
  EXPECT_TRUE(c->Connected());
}

// From the cases, a "#0" or "#0.#…" format rounds half away from zero to as many places as it has
// "#", then drops trailing zeros and a bare point. For example, 9.999 at two places rounds to
// 10.00 and shows as "10", and -0.001 shows as "0". It accepts exponents and digits beyond a
// double's precision. Text that is no number passes through unchanged, and so does a value under
// any other format.
TEST(DataSetUtils, DisplayFormatsRoundAndDropTrailingZeros) {
  struct Case {
    const char* format;
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"#0", "42", "42"},
      {"#0", "-7", "-7"},
      {"#0.###", "1.500", "1.5"},
      {"#0.###", "2.000", "2"},
      {"#0.###", "-2.000", "-2"},
      {"#0.##", "0.125", "0.13"},   // half away from zero
      {"#0.##", "-0.125", "-0.13"}, // on both sides
      {"#0.##", "9.999", "10"},
      {"#0.##", "-0.001", "0"}, // never "-0"
      {"#0.##", ".5", "0.5"},
      {"#0.###############", "0.30000000000000004", "0.3"},
      {"#0.###############", "1e20", "100000000000000000000"},
      {"#0.###############", "1.5e-7", "0.00000015"},
      {"#0.###############", "-2.5E+3", "-2500"},
      {"#0.####", "12345678901234567890.12345", "12345678901234567890.1235"}, // wider than a double
      {"#0.###", "abc", "abc"},
      {"#0.###", "", ""},
      {"#0.###", "inf", "inf"},
      {"0.00", "1.5", "1.5"}, // other formats: as it is
      {"", "1.500", "1.500"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDisplayValue(c.format, c.text), c.shown) << c.format << " " << c.text;
}
