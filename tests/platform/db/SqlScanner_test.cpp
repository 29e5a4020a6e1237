#include "platform/db/SqlScanner.h"

#include <gtest/gtest.h>

using namespace platform::db;

TEST(SqlScanner, NamedParametersOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> names;
    std::vector<size_t> placeholders;
  };
  const Case cases[] = {
      {"select :a, :b, :a", "select ?, ?, ?", {"a", "b"}, {0, 1, 0}},
      {"select ':a', \":b\", `:c`, :d", "select ':a', \":b\", `:c`, ?", {"d"}, {0}},
      {"select 'it''s :x', :y", "select 'it''s :x', ?", {"y"}, {0}},
      {"select 'a\\' :x', :y", "select 'a\\' :x', ?", {"y"}, {0}},
      {"select 1 -- :x\n, :y", "select 1 -- :x\n, ?", {"y"}, {0}},
      {"select 1 # :x\n, :y", "select 1 # :x\n, ?", {"y"}, {0}},
      {"select /* :x */ :y", "select /* :x */ ?", {"y"}, {0}},
      {"select 5--:x", "select 5--?", {"x"}, {0}}, // "--" without a blank is not a comment in MySQL
      {"select a::int, @v:=1, :P_x_0, :p_X_0", "select a::int, @v:=1, ?, ?", {"P_x_0"}, {0, 0}},
      {"insert into t values (:p_é_0)", "insert into t values (?)", {"p_é_0"}, {0}},
      {"select '12:30'", "select '12:30'", {}, {}},
      {"select 'unclosed :x", "select 'unclosed :x", {}, {}},
  };
  for (const auto& c : cases) {
    const ParsedSql p = ParseParams(c.sql, MysqlSyntax());
    EXPECT_EQ(p.Text, c.text) << c.sql;
    EXPECT_EQ(p.Names, c.names) << c.sql;
    EXPECT_EQ(p.Placeholders, c.placeholders) << c.sql;
  }
  // SQLite: brackets quote names, backslashes do not escape, "--" needs no blank.
  const ParsedSql s = ParseParams("select [a:b], 'x\\', :c, 5--:d", SqliteSyntax());
  EXPECT_EQ(s.Text, "select [a:b], 'x\\', ?, 5--:d");
  EXPECT_EQ(s.Names, std::vector<std::string>{"c"});
}

TEST(SqlScanner, SplitsScriptsOutsideQuotesAndDropsEmptyPieces) {
  struct Case {
    const char* script;
    std::vector<std::string> statements;
  };
  const Case cases[] = {
      {"a; b ;c", {"a", "b", "c"}},
      {"insert into t values (';'); select `x;y`; select \"q;\"",
       {"insert into t values (';')", "select `x;y`", "select \"q;\""}},
      {"select 1; -- done; really\n", {"select 1"}},
      {"/* a; b */ select 1;;  ;\n", {"/* a; b */ select 1"}},
      {"select 'a\\';b'; select 2", {"select 'a\\';b'", "select 2"}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitScript(c.script, MysqlSyntax()), c.statements) << c.script;
}

TEST(SqlScanner, FindsTheRowTupleOfSimpleInserts) {
  struct Case {
    const char* sql;
    bool ok;
    const char* prefix;
    const char* tuple;
    const char* suffix;
  };
  const Case cases[] = {
      {"insert into t (a,b) values (?, str_to_date(?, '%Y)'))", true, "insert into t (a,b) values",
       "(?, str_to_date(?, '%Y)'))", ""},
      {"INSERT INTO `values` (a)\r\nVALUES (?)\r\nON DUPLICATE KEY UPDATE a=?", true,
       "INSERT INTO `values` (a)\r\nVALUES", "(?)", "\r\nON DUPLICATE KEY UPDATE a=?"},
      {"replace into t values(?)", true, "replace into t values", "(?)", ""},
      {"insert into t select ?", false, "", "", ""},
      {"insert into t values (?), (?)", false, "", "", ""},
      {"update t set a = ?", false, "", "", ""},
      {"insert into t values (?", false, "", "", ""},
  };
  for (const auto& c : cases) {
    const InsertTemplate t = FindInsertTemplate(c.sql, MysqlSyntax());
    EXPECT_EQ(t.Ok, c.ok) << c.sql;
    if (!c.ok) continue;
    EXPECT_EQ(t.Prefix, c.prefix) << c.sql;
    EXPECT_EQ(t.Tuple, c.tuple) << c.sql;
    EXPECT_EQ(t.Suffix, c.suffix) << c.sql;
  }
}
