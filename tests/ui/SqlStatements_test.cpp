#include "ui/SqlStatements.h"

#include <gtest/gtest.h>

namespace {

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
  // "a_pivot" is a single identifier, so it does not count as the PIVOT word.
  EXPECT_FALSE(RecordCountOffFor("select a_pivot from t"));
}

} // namespace
