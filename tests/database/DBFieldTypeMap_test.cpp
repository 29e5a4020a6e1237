/*
 * Checks TDBFieldTypeMap, which translates column types between database kinds through a generic
 * vocabulary: GenericName maps a kind's type name to a generic name, KindTypeName maps a generic
 * name back to a kind's type, and ConvertType and ConvertTypes combine the two with size rules.
 * The expected vocabularies are written as compact text tables that Cells splits, so each table
 * entry becomes one assertion. The map keeps the kinds it was given, so most cases use a fresh
 * map.
 */
#include "database/DBFieldTypeMap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
// Splits on sep and trims blanks at both ends of each cell; an all-blank cell becomes empty, and a
// trailing separator gives no extra cell because getline stops at the end.
std::vector<std::string> Cells(const std::string& line, char sep) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  std::string cell;
  while (std::getline(in, cell, sep)) {
    const size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
    cells.push_back(b == std::string::npos ? std::string() : cell.substr(b, e - b + 1));
  }
  return cells;
}

// Source type names of every kind and their generic names ("from>to" pairs separated by ";").
// The blanks inside "float " and "decimal " of SQLite and DBF are part of the keys and are
// written with "~".
const std::pair<const char*, const char*> kToGeneric[] = {
    {"Access",
     "varchar>nvarchar;longchar>nclob;byte>int;integer>bigint;counter>bigint;real>real;double>double;"
     "numeric>numeric;currency>money;guid>varchar;datetime>datetime;date>date;time>time;"
     "timestamp>timestamp;bit>bit;longbinary>blob;binary>raw"},
    {"SQL Server", "bigint>bigint;binary>raw;bit>bit;char>char;date>date;datetime>datetime;decimal>decimal;"
                   "float>float;image>blob;int>int;money>money;nchar>nchar;ntext>nclob;numeric>numeric;"
                   "nvarchar>nvarchar;nvarchar(MAX)>nclob;real>real;smalldatetime>datetime;smallint>int;"
                   "smallmoney>money;sql_variant>other;text>clob;timestamp>varchar;tinyint>int;"
                   "uniqueidentifier>varchar;varbinary>blob;varbinary(MAX)>blob;varchar>varchar;"
                   "varchar(MAX)>clob;xml>xml"},
    {"Oracle",
     "binary_double>double;binary_float>float;long>blob;long raw>clob;blob>blob;clob>clob;nclob>nclob;"
     "char>char;nchar>nchar;varchar2>varchar;nvarchar2>nvarchar;date>datetime;timestamp>timestamp;"
     "number>decimal;raw>raw"},
    {"MySQL",
     "bigint>bigint;binary>raw;bit>bit;blob>blob;bool>bit;boolean>bit;char>nchar;date>date;"
     "datetime>datetime;decimal>decimal;double>double;enum>nvarchar;float>float;int>int;longblob>blob;"
     "longtext>nclob;mediumblob>blob;mediumint>int;mediumtext>nclob;numeric>numeric;real>real;set>int;"
     "smallint>int;text>nclob;time>time;timestamp>timestamp;tinyblob>blob;tinyint>int;tinytext>nclob;"
     "varbinary>raw;varchar>nvarchar;year>int"},
    {"DB2", "smallint>int;integer>int;bigint>bigint;decimal>decimal;real>real;double>double;character>char;"
            "varchar>varchar;graphic>nvarchar;vargraphic>nvarchar;date>date;time>time;timestamp>timestamp;"
            "blob>blob;clob>clob;dbclob>nclob;long varchar>nclob;long vargraphic>nclob"},
    {"PostgreSQL", "smallint>int;integer>int;bigint>bigint;serial>int;bigserial>bigint;decimal>decimal;"
                   "numeric>numeric;real>real;double>double;char>nchar;varchar>nvarchar;"
                   "character varying>nvarchar;interval>varchar;date>date;time>time;timestamp>timestamp;"
                   "timestamp without time zone>timestamp;timestamp with time zone>timestamp;boolean>bit;"
                   "bit>raw;bit varying>raw;xml>xml;text>clob;bytea>blob;cidr>varchar;inet>varchar;"
                   "macaddr>varchar"},
    {"SQLite",
     "integer>bigint;int>bigint;tinyint>int;numeric>numeric;real>real;float~>float;decimal~>decimal;"
     "nvarchar>nvarchar;nchar>nchar;varchar>varchar;char>char;date>date;datetime>datetime;text>clob;"
     "ntext>nclob;clob>clob;blob>blob;boolean>bit;bit>bit"},
    {"DBF", "integer>bigint;int>bigint;tinyint>int;numeric>numeric;real>real;float~>float;decimal~>decimal;"
            "nvarchar>nvarchar;nchar>nchar;varchar>varchar;char>char;date>date;datetime>datetime;text>clob;"
            "ntext>nclob;clob>clob;blob>blob;boolean>bit;bit>bit"},
};

// The column order of kFromGeneric after its first, generic column.
const char* const kKinds[] = {"Access", "SQL Server", "Oracle", "MySQL",
                              "DB2",    "PostgreSQL", "SQLite", "DBF"};
// One row per generic name, then that name's type for each kind in kKinds order; the leading line
// break makes an empty first line, which the reader skips.
const char* const kFromGeneric = R"(
char      | varchar    | char           | char      | char      | character  | char      | char        | char
nchar     | varchar    | nchar          | nchar     | char      | character  | char      | nchar       | char
varchar   | varchar    | varchar        | varchar2  | varchar   | varchar    | varchar   | varchar     | varchar
nvarchar  | varchar    | nvarchar       | nvarchar2 | nvarchar  | vargraphic | varchar   | nvarchar    | varchar
blob      | longbinary | varbinary(MAX) | blob      | longblob  | blob       | bytea     | blob        | blob
clob      | longchar   | varchar(MAX)   | clob      | longtext  | clob       | text      | clob        | varchar
nclob     | longchar   | nvarchar(MAX)  | nclob     | longtext  | dbclob     | text      | ntext       | varchar
raw       | binary     | binary         | raw       | binary    | blob       | bytea     | bit varying | blob
bigint    | numeric    | bigint         | number    | bigint    | bigint     | bigint    | integer     | integer
int       | integer    | int            | number    | int       | integer    | bigint    | integer     | integer
bit       | bit        | bit            | number(1) | boolean   | smallint   | boolean   | boolean     | logical
xml       | longchar   | xml            | nclob     | longtext  | clob       | xml       | xml         | varchar
date      | date       | datetime       | date      | date      | date       | date      | date        | date
time      | time       | datetime       | date      | time      | time       | time      | datetime    | datetime
datetime  | datetime   | datetime       | date      | datetime  | timestamp  | timestamp | datetime    | datetime
timestamp | timestamp  | datetime       | timestamp | timestamp | timestamp  | timestamp | datetime    | datetime
real      | real       | real           | number    | real      | real       | real      | real        | double
double    | double     | real           | number    | double    | double     | decimal   | real        | double
decimal   | numeric    | decimal        | number    | decimal   | decimal    | decimal   | numeric     | numeric
float     | numeric    | float          | number    | float     | real       | real      | real        | float
numeric   | numeric    | numeric        | number    | numeric   | decimal    | numeric   | numeric     | numeric
money     | currency   | money          | number    | decimal   | decimal    | decimal   | numeric     | currency
other     | varchar    | varchar        | varchar2  | varchar   | varchar    | varchar   | varchar     | varchar
)";

// A fresh map per call, so no kind from an earlier case carries over.
std::string Convert(const std::string& from, const std::string& to, const std::string& type) {
  TDBFieldTypeMap map;
  map.SetSourceDBType(from);
  map.SetTargetDBType(to);
  return map.ConvertType(type);
}
} // namespace

TEST(DBFieldTypeMap, TheVocabularyOfEveryKind) {
  TDBFieldTypeMap map;
  for (const auto& [kind, pairs] : kToGeneric) {
    for (const std::string& pair : Cells(pairs, ';')) {
      const auto fromTo = Cells(pair, '>');
      ASSERT_EQ(fromTo.size(), 2u) << pair;
      std::string from = fromTo[0];
      // Turns "float~" into the key "float " with its trailing blank.
      for (char& c : from)
        if (c == '~') c = ' ';
      // Every listed source name must give its generic name.
      EXPECT_EQ(map.GenericName(kind, from), fromTo[1]) << kind << " " << from;
    }
  }
  EXPECT_EQ(map.GenericName("SQLite", "float"), "") << "only \"float \" with its blank is listed";
  std::istringstream in(kFromGeneric);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto cells = Cells(line, '|');
    // Nine cells: the generic name plus one per kind.
    ASSERT_EQ(cells.size(), 9u) << line;
    ++rows;
    for (size_t k = 0; k < std::size(kKinds); ++k)
      EXPECT_EQ(map.KindTypeName(kKinds[k], cells[0]), cells[k + 1]) << kKinds[k] << " " << cells[0];
  }
  // Guards against a row dropped from the table passing silently.
  EXPECT_EQ(rows, 23);
}

// Each case names the source kind, the target kind, the source type and the expected target type.
// Integer-like types with scale 0 or empty sizes become bigint; an unknown type, a size of 0 or a
// size that is not a number falls back to a 255-wide text type; very long varchars become a large
// text type of the target.
TEST(DBFieldTypeMap, ConvertTypeCases) {
  struct Case {
    const char* from;
    const char* to;
    const char* type;
    const char* expected;
  } cases[] = {
      // Sizes travel; the generic name picks the target's type.
      {"SQL Server", "MySQL", "decimal(18,0)", "bigint"},
      {"SQL Server", "MySQL", "decimal(10,2)", "decimal(10,2)"},
      {"SQL Server", "MySQL", "nvarchar(50)", "nvarchar(50)"},
      {"SQL Server", "MySQL", "nvarchar(5000)", "nvarchar(5000)"},
      {"SQL Server", "MySQL", "varchar(30000)", "text"},
      {"SQL Server", "MySQL", "nvarchar(MAX)", "longtext"},
      {"SQL Server", "MySQL", "uniqueidentifier", "varchar(255)"},
      {"SQL Server", "MySQL", "geography", "varchar(255)"},
      {"Oracle", "MySQL", "number(10,0)", "bigint"},
      {"Oracle", "MySQL", "number(,)", "bigint"},
      {"Oracle", "MySQL", "number(10,2)", "decimal(10,2)"},
      {"Oracle", "MySQL", "VARCHAR2(20)", "varchar(255)"},
      {"Oracle", "MySQL", "timestamp(6)", "timestamp"},
      {"Oracle", "MySQL", "date", "datetime"},
      {"PostgreSQL", "MySQL", "numeric(,)", "numeric"},
      {"PostgreSQL", "MySQL", "character varying(40)", "nvarchar(40)"},
      {"PostgreSQL", "MySQL", "bytea", "longblob"},
      {"PostgreSQL", "MySQL", "integer", "int"},
      {"SQLite", "MySQL", "varchar(300)", "longtext"},
      {"SQLite", "MySQL", "varchar(100)", "varchar(100)"},
      {"SQLite", "MySQL", "float (10)", "float(10)"},
      {"SQLite", "MySQL", "float", "varchar(255)"},
      {"SQLite", "MySQL", "integer", "bigint"},
      {"MySQL", "PostgreSQL", "varchar(0)", "varchar(255)"},
      {"MySQL", "PostgreSQL", "longblob", "bytea"},
      {"MySQL", "SQL Server", "varchar(8000)", "nvarchar(MAX)"},
      {"MySQL", "SQL Server", "varchar(abc)", "nvarchar(255)"},
      {"MySQL", "Oracle", "varchar(3000)", "nclob"},
      {"MySQL", "Oracle", "char(10)", "nchar(10)"},
      {"SQL Server", "DB2", "varchar(5000)", "clob"},
      {"MySQL", "DB2", "varchar(5000)", "vargraphic(5000)"}, // no "varchar" in the name: no size rule
      {"MySQL", "Access", "varchar(300)", "longchar"},
      {"MySQL", "Access", "decimal(10,2)", "numeric"},
      {"MySQL", "SQLite", "char", "nchar(255)"},
      // Kinds without lists give no type.
      {"Redshift", "MySQL", "int", ""},
      {"MySQL", "Azure SQL", "int", ""},
  };
  // The failure message names the kinds and the type, so a bad case can be found in the list.
  for (const auto& c : cases)
    EXPECT_EQ(Convert(c.from, c.to, c.type), c.expected) << c.from << " -> " << c.to << " " << c.type;
}

// In a list, varchar(15000) and varchar(6000) both become text, while varchar(100) and int stay;
// the result keeps the input order, and Text ends each entry, the last included, with "\r\n".
TEST(DBFieldTypeMap, ConvertTypesBetweenKindsWidensLongVarcharsForMysql) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("SQL Server");
  map.SetTargetDBType("MySQL");
  TNameValueList types;
  types.Add("id", "int");
  types.Add("a", "varchar(15000)");
  types.Add("b", "varchar(6000)");
  types.Add("c", "varchar(100)");
  const TNameValueList out = map.ConvertTypes(types);
  EXPECT_EQ(out.Text(), "id=int\r\na=text\r\nb=text\r\nc=varchar(100)\r\n");
}

// With the same kind on both sides types are only corrected: enum becomes varchar with its size
// part kept, empty sizes are dropped or filled with 255, and long varchars are not widened.
TEST(DBFieldTypeMap, SameKindOnlyCorrects) {
  struct Case {
    const char* kind;
    const char* type;
    const char* expected;
  } cases[] = {
      {"MySQL", "enum('a','b')", "varchar('a','b')"},
      {"MySQL", "enum(2)", "varchar(2)"}, // as the MySQL dictionary describes an enum column
      {"MySQL", "varchar(30000)", "varchar(30000)"},
      {"MySQL", "int(11) unsigned", "int(11) unsigned"},
      {"Oracle", "number(,)", "number"},
      {"PostgreSQL", "numeric(,)", "numeric"},
      {"PostgreSQL", "character varying()", "character varying(255)"},
      {"PostgreSQL", "character", "character(255)"},
      {"SQL Server", "varchar(MAX)", "varchar(MAX)"}, // no old server: no target factory
  };
  for (const auto& c : cases) {
    TDBFieldTypeMap map;
    map.SetSourceDBType(c.kind);
    map.SetTargetDBType(c.kind);
    TNameValueList types;
    types.Add("x", c.type);
    EXPECT_EQ(map.ConvertTypes(types).Values("x"), c.expected) << c.kind << " " << c.type;
  }
}

// "oracle" in lower case and "Redshift" are not known kind names, so the map still converts Oracle
// to MySQL and varchar2(20) keeps its size.
TEST(DBFieldTypeMap, UnknownKindNamesKeepThePreviousLists) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("Oracle");
  map.SetTargetDBType("MySQL");
  map.SetSourceDBType("oracle");
  map.SetTargetDBType("Redshift");
  EXPECT_EQ(map.ConvertType("varchar2(20)"), "varchar(20)");
  EXPECT_EQ(map.GetSqlServerMajorVersion(), 12);
}
