/*
 * Pins the naming helpers for database kinds, field types and bind parameters. Short aliases
 * expand to type codes, codes map to display names, and display names map back to codes. Field
 * types are sorted into groups over the whole enum range, and text markers for empty and null
 * values are recognised. Column names become parameter names of at most 30 bytes, which
 * MakeParamNames keeps distinct within one list.
 */
#include "core/DBNaming.h"

#include <gtest/gtest.h>
#include <set>

TEST(DBNaming, KindNames) {
  struct Case {
    const char* in;
    const char* expanded;
    const char* name;
  } cases[] = {{"My", "Mysql", "My"},
               {"Ora", "Oracle", "Ora"},
               {"PG", "Postgres", "PG"},
               {"Sql", "MsSql", "Sql"},
               {"Mdb", "Access", "Mdb"},
               {"my", "my", "my"},
               {"Mysql", "Mysql", "MySQL"},
               {"Postgres", "Postgres", "PostgreSQL"},
               {"MsSql", "MsSql", "SQL Server"},
               {"Sqlite", "Sqlite", "SQLite"},
               {"Dbf", "Dbf", "DBF"},
               {"mysql", "mysql", "mysql"}};
  // Both lookups are case-sensitive: "my" and "mysql" pass through unchanged, and an alias such as
  // "My" is its own display name until it has been expanded.
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandDBTypeAlias(c.in), c.expanded) << c.in;
    EXPECT_EQ(DBTypeCodeToName(c.in), c.name) << c.in;
  }
  EXPECT_EQ(DBTypeCodeToName(ExpandDBTypeAlias("My")), "MySQL");
  struct Code {
    const char* in;
    const char* code;
  } codes[] = {{"MySQL", "Mysql"},
               {"microsoft SQL SERVER", "MsSql"},
               {"PostgreSQL or mysql", "Postgres"},
               {"SQLite", "Sqlite"},
               {"DBF", "DBF"},
               {"Oracle", "Oracle"}};
  // Name matching ignores case and finds a kind inside longer text. When two kinds are named, as
  // in the third case, a single code is returned, and "DBF" comes back in capitals rather than as
  // the code "Dbf".
  for (const auto& c : codes)
    EXPECT_EQ(DBTypeNameToCode(c.in), c.code) << c.in;
}

TEST(DBNaming, FieldTypeGroups) {
  std::set<TFieldType> blob{ftVarBytes, ftBlob, ftGraphic, ftOraBlob};
  std::set<TFieldType> clob{ftMemo, ftFmtMemo, ftOraClob, ftWideMemo};
  std::set<TFieldType> dateTime{ftDate, ftTime, ftDateTime, ftTimeStamp};
  std::set<TFieldType> numeric{ftSmallint, ftInteger, ftWord,    ftFloat,
                               ftCurrency, ftBCD,     ftAutoInc, ftLargeint};
  std::set<TFieldType> str{ftString, ftFixedChar, ftWideString};
  // Walking every value from ftUnknown to ftWideMemo shows that no group claims a type outside its
  // set. LOB is the union of BLOB and CLOB, and date-or-time is date-time without ftTimeStamp.
  for (int i = ftUnknown; i <= ftWideMemo; ++i) {
    auto t = static_cast<TFieldType>(i);
    EXPECT_EQ(IsBlobFieldType(t), blob.count(t) > 0) << i;
    EXPECT_EQ(IsClobFieldType(t), clob.count(t) > 0) << i;
    EXPECT_EQ(IsLobFieldType(t), blob.count(t) + clob.count(t) > 0) << i;
    EXPECT_EQ(IsDateTimeFieldType(t), dateTime.count(t) > 0) << i;
    EXPECT_EQ(IsDateOrTimeFieldType(t), dateTime.count(t) > 0 && t != ftTimeStamp) << i;
    EXPECT_EQ(IsNumericFieldType(t), numeric.count(t) > 0) << i;
    EXPECT_EQ(IsStringFieldType(t), str.count(t) > 0) << i;
  }
}

TEST(DBNaming, Markers) {
  struct Case {
    const char* s;
    bool empty;
    bool null;
  } cases[] = {{"", true, false},       {"-", true, false},     {"--", true, false},    {"---", false, false},
               {"n/a", true, false},    {"Na", true, false},    {"N/A ", false, false}, {"null", false, true},
               {"(null)", false, true}, {"NULL", false, false}, {"0", false, false}};
  // Empty markers are the empty string, one or two dashes, and "n/a" in any case, all without
  // surrounding space. Null text is only lower-case "null" and "(null)", so "NULL" is neither.
  for (const auto& c : cases) {
    EXPECT_EQ(IsEmptyValueMarker(c.s), c.empty) << c.s;
    EXPECT_EQ(IsEmptyDateValueMarker(c.s), c.empty) << c.s;
    EXPECT_EQ(IsNullText(c.s), c.null) << c.s;
  }
  // The varchar check is case-sensitive and needs a size in parentheses.
  EXPECT_TRUE(IsSizedVarcharType("varchar(20)"));
  EXPECT_FALSE(IsSizedVarcharType("VARCHAR(20)"));
  EXPECT_FALSE(IsSizedVarcharType("varchar"));
}

TEST(DBNaming, MakeParamName) {
  struct Case {
    std::string column;
    std::string expected;
  } cases[] = {
      {"", "p__0"},
      {"Order Date", "p_Order_Date_0"},
      {"a.b-c:d\"e\\f?g|h`i~j!k@l#m$n%o^p&q*r(s)t[u]v<w>x'y", "p_a_b_c_d_e_f_g_h_i_j_k_l_m__0"},
      {"ab/cd/ef", "p_ab_0"},
      {"Price ($)", "p_Price_____0"},
      {"line\r\nbreak", "p_linebreak_0"},
      {std::string(40, 'x'), "p_" + std::string(26, 'x') + "_0"},
      {"\xC3\xA9" + std::string(26, 'x'), "p_\xC3\xA9" + std::string(24, 'x') + "_0"},
      {std::string(25, 'x') + "\xC3\xA9", "p_" + std::string(25, 'x') + "_0"}, // no half character
  };
  // Each name is "p_", the cleaned column, "_" and an index. Punctuation becomes "_", CR and LF
  // are dropped, and text from the first "/" on is cut off. The cleaned part is cut to 26 bytes
  // without splitting a UTF-8 character: for 40 x's, 2 + 26 + 2 = 30 bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(MakeParamName(c.column), c.expected) << c.column;
    EXPECT_LE(MakeParamName(c.column).size(), 30u);
  }
}

TEST(DBNaming, MakeParamNamesAreDistinct) {
  std::vector<std::string> cols{"Price ($)", "Price (%)",          "PRICE [$]",
                                "Qty",       std::string(30, 'a'), std::string(31, 'a')};
  // Cleaned names are compared ignoring case, and a repeat takes the next index. So "PRICE [$]"
  // becomes _2, and the 30- and 31-character columns both cut to 26 a's and collide.
  auto names = MakeParamNames(cols);
  EXPECT_EQ(names[0], "p_Price_____0") << "the first keeps the plain form";
  EXPECT_EQ(names[1], "p_Price_____1");
  EXPECT_EQ(names[2], "p_PRICE_____2") << "letter case does not make a name distinct";
  EXPECT_EQ(names[3], "p_Qty_0");
  EXPECT_EQ(names[4], "p_" + std::string(26, 'a') + "_0");
  EXPECT_EQ(names[5], "p_" + std::string(26, 'a') + "_1");
  std::vector<std::string> many(12, "same");
  auto m = MakeParamNames(many);
  std::set<std::string> unique(m.begin(), m.end());
  EXPECT_EQ(unique.size(), 12u);
  EXPECT_EQ(m[11], "p_same_11");
  // Twelve identical long columns reach index 11, and the two-digit suffix must still fit within
  // 30 bytes.
  std::vector<std::string> longs(12, std::string(40, 'z'));
  for (const auto& n : MakeParamNames(longs))
    EXPECT_LE(n.size(), 30u) << n;
}
