/*
 * Checks the SQL scanner against tables of cases. ParseParams turns named parameters into "?",
 * SplitScript and SplitScriptStatements cut scripts at delimiters, and FindInsertTemplate splits a
 * one-row insert around its values tuple. Quotes and comments, read under MysqlSyntax or
 * SqliteSyntax, decide whether a colon or delimiter counts. Each loop streams the input into the
 * failure message, so a failing row names itself.
 */
#include "platform/db/SqlScanner.h"

#include <gtest/gtest.h>

using namespace platform::db;

TEST(SqlScanner, NamedParametersOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> names;
    // For each "?" in order, the index of its name in names, so "select :a, :b, :a" gives names
    // {a, b} and placeholders {0, 1, 0}: a repeated name reuses its first slot.
    std::vector<size_t> placeholders;
  };
  // The ":P_x_0, :p_X_0" row expects one name and placeholders {0, 0}, so names match regardless
  // of case and the first spelling is kept; "a::int" and "@v:=1" yield no parameter. An unclosed
  // quote leaves the rest of the text untouched.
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
  // Under SQLite rules 'x\' ends at its second quote, so :c is outside any literal and is
  // replaced, while "5--:d" opens a comment and :d stays as written.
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
  // Control characters alone between delimiters (a fuzzer's find) are no statement either.
  const std::string controls("select 1;\0\x1a\0;\x01 select 2 \x02", 25);
  // The string on the line above is built with an explicit length of 25 so that its embedded NUL
  // bytes are kept; the pieces holding only control characters must yield no statement.
  EXPECT_EQ(SplitScript(controls, MysqlSyntax()), (std::vector<std::string>{"select 1", "select 2"}));
}

namespace {

// Reduces each statement record to its SQL, so the cases below compare plain strings.
std::vector<std::string> Sqls(const std::string& text) {
  std::vector<std::string> out;
  for (const ScriptStatement& s : SplitScriptStatements(text, MysqlSyntax()))
    out.push_back(s.Sql);
  return out;
}

} // namespace

// The SQL window and the command line's sql= cut scripts with these same rules.
TEST(SqlScanner, ScriptsSplitAtTheDelimiterOutsideQuotesAndComments) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;
  };
  // Leading comments stay with the statement that follows them, as "# three;" shows. A DELIMITER
  // line is a command only where a new statement would begin, never inside a statement or a
  // literal. Surrounding whitespace is trimmed from each piece.
  const Case cases[] = {
      {"plain", "select 1;select 2;", {"select 1", "select 2"}},
      {"trailing statement without delimiter",
       "insert into t values (1);\n  update t set a = 2  \n",
       {"insert into t values (1)", "update t set a = 2"}},
      {"quotes hold the delimiter",
       "insert into t values ('a;b', \"c;d\", 'it''s;');select `x;y` from t",
       {"insert into t values ('a;b', \"c;d\", 'it''s;')", "select `x;y` from t"}},
      {"backslash escapes", "select 'a\\';b';select 2", {"select 'a\\';b'", "select 2"}},
      {"comments hold the delimiter",
       "select 1 -- one; two\n;# three;\n/* four; */select 2;",
       {"select 1 -- one; two", "# three;\n/* four; */select 2"}},
      {"pieces of nothing but comments are dropped", ";; -- only a comment\n;", {}},
      {"DELIMITER blocks",
       "DELIMITER //\ncreate procedure p()\nbegin\n  select 1;\n  select 2;\nend//\nDELIMITER ;\ncall p();",
       {"create procedure p()\nbegin\n  select 1;\n  select 2;\nend", "call p()"}},
      {"delimiter in lower case and of two characters",
       "delimiter $$\nselect 1$$ select 2 $$\ndelimiter ;\nselect 3",
       {"select 1", "select 2", "select 3"}},
      {"DELIMITER inside a statement is not a command",
       "select 1,\ndelimiter\nfrom t;",
       {"select 1,\ndelimiter\nfrom t"}},
      {"DELIMITER in a literal is not a command",
       "select '\nDELIMITER //\n';select 2",
       {"select '\nDELIMITER //\n'", "select 2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sqls(c.text), c.want) << c.name;
}

TEST(SqlScanner, EachStatementKnowsItsLine) {
  // The text spans six lines: two blank lines, "select 1;", "-- note", "select", then "2;select
  // 3".
  const auto s = SplitScriptStatements("\n\nselect 1;\n-- note\nselect\n2;select 3", MysqlSyntax());
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Line, 3);
  // Line is 1-based and counts from the first character of the piece, a leading comment included,
  // so the second statement starts at "-- note".
  EXPECT_EQ(s[1].Line, 4); // the comment in front belongs to it
  EXPECT_EQ(s[2].Line, 6);
}

TEST(SqlScanner, FindsTheRowTupleOfSimpleInserts) {
  struct Case {
    const char* sql;
    bool ok;
    const char* prefix;
    const char* tuple;
    const char* suffix;
  };
  // Only an insert or replace whose VALUES holds exactly one tuple is accepted. The ")" inside
  // '%Y)' does not close the tuple, and the backquoted table name `values` is not mistaken for the
  // keyword. Whitespace before the tuple is dropped from Prefix but kept at the start of Suffix.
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
    // Prefix, Tuple and Suffix are checked only for accepted statements.
    if (!c.ok) continue;
    EXPECT_EQ(t.Prefix, c.prefix) << c.sql;
    EXPECT_EQ(t.Tuple, c.tuple) << c.sql;
    EXPECT_EQ(t.Suffix, c.suffix) << c.sql;
  }
}
