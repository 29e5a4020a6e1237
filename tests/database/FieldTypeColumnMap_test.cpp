/*
 * Checks TFieldTypeColumnMap, which gives a column type for a field type name once SetDBType has
 * chosen a database kind. The main test reads the expected types from a text table, with one row
 * per field type and one column per kind, and compares every cell. Other tests cover field types
 * without a row of their own, the DefaultFieldType override for strings, kinds that have no list,
 * and fixed-decimal types. DefaultFieldType is cleared first wherever the string row has to come
 * from the list itself.
 */
#include "database/FieldTypeColumnMap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
// The column types of every field type per kind, one row per key as the import documentation
// lists them; "-" marks a key that the kind does not list.
const char* const kKinds[] = {"Access", "SQL Server", "Oracle", "MySQL",
                              "DB2",    "PostgreSQL", "SQLite", "DBF"};
// Each row holds the key followed by one cell per kind in kKinds order, so cell k+1 belongs to
// kKinds[k]. The leading and trailing newlines produce blank lines, which Rows skips.
const char* const kTable = R"(
integer    | integer    | int              | number         | bigint       | integer         | integer      | integer         | integer
largeint   | number     | bigint           | number         | bigint       | bigint          | bigint       | bigint          | numeric
bytes      | longbinary | binary           | blob           | binary       | graphic(127)    | bit(127)     | string          | varchar(254)
boolean    | yesno      | bit              | number(1)      | boolean      | smallint        | boolean      | boolean         | logical
string     | text(255)  | varchar(255)     | varchar2(255)  | varchar(255) | varchar(255)    | varchar(255) | varchar(255)    | varchar(254)
datetime   | datetime   | datetime         | date           | datetime     | date            | timestamp    | datetime        | datetime
date       | date       | datetime         | date           | date         | date            | date         | date            | date
time       | time       | datetime         | date           | time         | time            | time         | time            | datetime
timestamp  | timestamp  | datetime         | timestamp      | timestamp    | timestamp       | timestamp    | timestamp       | datetime
float      | number     | float            | number         | double       | double          | numeric      | double          | numeric(15,4)
blob       | longbinary | varbinary(MAX)   | blob           | longblob     | blob            | bytea        | blob            | blob
widestring | text(255)  | nvarchar(255)    | nvarchar2(255) | varchar(255) | vargraphic(255) | varchar(255) | vargraphic(255) | varchar(254)
memo       | memo       | varchar(MAX)     | clob           | longtext     | blob            | text         | text            | memo
unknown    | text(255)  | varchar(255)     | varchar2(255)  | varchar(255) | varchar(255)    | varchar(255) | varchar(255)    | varchar(254)
guid       | -          | uniqueidentifier | -              | -            | -               | -            | -               | -
)";

// Splits kTable into rows of cells on "|" and returns them in text order.
std::vector<std::vector<std::string>> Rows() {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(kTable);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream cellsIn(line);
    std::string cell;
    while (std::getline(cellsIn, cell, '|')) {
      // Every cell in kTable holds some text, which the trimming depends on. For " bigint ", b is
      // 1 and e is 6, so substr(1, 6) yields "bigint".
      const size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cells.push_back(cell.substr(b, e - b + 1));
    }
    rows.push_back(cells);
  }
  return rows;
}

// Capitalised the way the field types are named: "ftWideString" and so on.
std::string FieldTypeName(const std::string& key) {
  static const std::pair<const char*, const char*> names[] = {
      {"integer", "ftInteger"}, {"largeint", "ftLargeint"}, {"bytes", "ftBytes"},
      {"boolean", "ftBoolean"}, {"string", "ftString"},     {"datetime", "ftDateTime"},
      {"date", "ftDate"},       {"time", "ftTime"},         {"timestamp", "ftTimeStamp"},
      {"float", "ftFloat"},     {"blob", "ftBlob"},         {"widestring", "ftWideString"},
      {"memo", "ftMemo"},       {"unknown", "ftUnknown"},   {"guid", "ftGuid"}};
  for (const auto& [k, n] : names)
    if (key == k) return n;
  // A key with no entry is returned unchanged.
  return key;
}
} // namespace

TEST(FieldTypeColumnMap, EveryKindAndFieldType) {
  TFieldTypeColumnMap map;
  // Cleared so that the string row is checked against the kind's list rather than the override.
  map.DefaultFieldType.clear();
  const auto rows = Rows();
  // Fifteen rows, one per key in kTable.
  ASSERT_EQ(rows.size(), 15u);
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    map.SetDBType(kKinds[k]);
    // Row 13 is the unknown row. A "-" cell expects that type, because a field type the kind does
    // not list falls back to it.
    const std::string unknown = rows[13][k + 1];
    for (const auto& row : rows) {
      const std::string expected = row[k + 1] == "-" ? unknown : row[k + 1];
      EXPECT_EQ(map.GetColumnType(FieldTypeName(row[0])), expected) << kKinds[k] << " " << row[0];
    }
  }
}

TEST(FieldTypeColumnMap, TypesWithoutTheirOwnKeyFallToUnknown) {
  TFieldTypeColumnMap map;
  map.DefaultFieldType.clear();
  map.SetDBType("MySQL");
  // Field types without a row of their own get MySQL's unknown type.
  for (const char* t : {"ftSmallint", "ftWord", "ftCurrency", "ftBCD", "ftAutoInc", "ftFixedChar",
                        "ftFmtMemo", "ftGraphic", "ftWideMemo"})
    EXPECT_EQ(map.GetColumnType(t), "varchar(255)") << t;
  // The key is the name lower-cased without its "ft".
  EXPECT_EQ(map.GetColumnType("FTINTEGER"), "bigint");
  // A key written without the prefix works too.
  EXPECT_EQ(map.GetColumnType("integer"), "bigint");
}

TEST(FieldTypeColumnMap, DefaultFieldTypeReplacesOnlyStrings) {
  TFieldTypeColumnMap map;
  // The override applies only to ftString, for both kinds. ftWideString and unlisted types still
  // come from the MySQL list.
  map.DefaultFieldType = "varchar(100)";
  for (const char* kind : {"MySQL", "Oracle"}) {
    map.SetDBType(kind);
    EXPECT_EQ(map.GetColumnType("ftString"), "varchar(100)") << kind;
  }
  map.SetDBType("MySQL");
  EXPECT_EQ(map.GetColumnType("ftWideString"), "varchar(255)");
  EXPECT_EQ(map.GetColumnType("ftSmallint"), "varchar(255)");
}

TEST(FieldTypeColumnMap, UnknownKindsKeepThePreviousList) {
  TFieldTypeColumnMap map;
  map.DefaultFieldType.clear();
  // Azure SQL has no list, and no earlier kind was set, so every lookup is empty.
  map.SetDBType("Azure SQL");
  EXPECT_EQ(map.GetColumnType("ftInteger"), "") << "no list yet";
  map.SetDBType("MySQL");
  map.SetDBType("Redshift");
  EXPECT_EQ(map.DBType, "Redshift");
  EXPECT_EQ(map.GetColumnType("ftInteger"), "bigint") << "the MySQL list stays current";
  // Kind names match exactly: "mysql" changes nothing, and SQL Server then loads its own list,
  // where integer is int.
  map.SetDBType("mysql");
  map.SetDBType("SQL Server");
  EXPECT_EQ(map.GetColumnType("ftInteger"), "int");
}

// Numbers shown with fixed decimals: an exact decimal on MySQL within its limits, the kind's
// floating-point type elsewhere and beyond them.
TEST(FieldTypeColumnMap, FixedDecimalsAreExactOnMySQL) {
  // Before any kind is set the decimal type is empty. On MySQL, precision up to 65 and scale up to
  // 30 give decimal, and going past either limit gives ftFloat's type. SQLite gives double for
  // 12,2.
  TFieldTypeColumnMap map;
  EXPECT_EQ(map.GetDecimalColumnType(12, 2), "") << "no list yet";
  map.SetDBType("MySQL");
  EXPECT_EQ(map.GetDecimalColumnType(12, 2), "decimal(12,2)");
  EXPECT_EQ(map.GetDecimalColumnType(65, 30), "decimal(65,30)");
  EXPECT_EQ(map.GetDecimalColumnType(66, 2), map.GetColumnType("ftFloat"));
  EXPECT_EQ(map.GetDecimalColumnType(40, 31), map.GetColumnType("ftFloat"));
  map.SetDBType("SQLite");
  EXPECT_EQ(map.GetDecimalColumnType(12, 2), "double");
}
