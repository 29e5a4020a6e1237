#include "ui/SqlStatements.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Sqls(const std::string& text) {
  std::vector<std::string> out;
  for (const TSqlStatement& s : SplitSqlScript(text))
    out.push_back(s.Sql);
  return out;
}

TEST(SqlStatements, ScriptsSplitAtTheDelimiterOutsideQuotesAndComments) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;
  };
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

TEST(SqlStatements, EachStatementKnowsItsLine) {
  const auto s = SplitSqlScript("\n\nselect 1;\n-- note\nselect\n2;select 3");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Line, 3);
  EXPECT_EQ(s[1].Line, 4); // the comment in front belongs to it
  EXPECT_EQ(s[2].Line, 6);
}

TEST(SqlStatements, QueriesAndStatementsThatAnswerWithRows) {
  EXPECT_TRUE(IsQueryText("   SELECT * from t"));
  EXPECT_TRUE(IsQueryText("pragma table_info(t)"));
  EXPECT_FALSE(IsQueryText("with a as (select 1) select * from a"));
  EXPECT_FALSE(IsQueryText("-- hello\nselect 1"));
  for (const char* s : {"select 1", " /* c */ SHOW tables", "desc t", "with a as (select 1) select * from a",
                        "(select 1) union (select 2)", "explain select 1"})
    EXPECT_TRUE(ReturnsRows(s)) << s;
  for (const char* s : {"insert into t select 1", "update t set a=1", "create table t (a int)", "'select'"})
    EXPECT_FALSE(ReturnsRows(s)) << s;
  EXPECT_TRUE(RecordCountOffFor("select * from t pivot (x)"));
  EXPECT_TRUE(RecordCountOffFor(" PRAGMA x"));
  EXPECT_FALSE(RecordCountOffFor("select a_pivot from t"));
}

} // namespace
