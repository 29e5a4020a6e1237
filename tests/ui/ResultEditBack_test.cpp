/*
 * Exercises TResultEditBack, which decides from a query's text and result fields whether the
 * result can be written back to one table, and builds and runs keyed UPDATE statements. The
 * fixture creates four tables per process: one with a primary key, one with no key and duplicate
 * rows, one with a unique NOT NULL column, and one whose unique column allows NULL. Look opens a
 * query, copies its fields and optionally its first row, closes it, and passes the fields to
 * TResultEditBack::For. Names reads a table's names back to show what an edit changed. The tests
 * cover the reasons for refusal, the SQL text built, single-row updates, and multi-row
 * ApplyUpdates that write all changes or none.
 */
#include "ui/ResultEditBack.h"

#include "platform/db/Query.h"
#include "tests/ui/UiDbSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class ResultEditBackDb : public ::testing::Test {
protected:
  void SetUp() override {
    if (!ui_test::MysqlConfigured()) return;
    ui_test::ConnectTestServer(conn_);
    // The database name is part of the qualified table names that the expected reasons and UPDATE
    // texts contain.
    db_ = conn_.Database();
    const std::string n = std::to_string(::getpid());
    keyed_ = "eb_keyed_" + n;
    keyless_ = "eb_keyless_" + n;
    unique_ = "eb_unique_" + n;
    nullable_ = "eb_nullable_" + n;
    for (const std::string& t : {keyed_, keyless_, unique_, nullable_})
      conn_.ExecSQL("drop table if exists " + t);
    conn_.ExecSQL("create table " + keyed_ + " (id int primary key, name varchar(20), d date)");
    conn_.ExecSQL("insert into " + keyed_ +
                  " values (1, 'one', '2024-01-01'), (2, 'two', null), (3, 'three', null)");
    conn_.ExecSQL("create table " + keyless_ + " (id int, name varchar(20))");
    // Two identical rows that no column tells apart, which is why this table must not be editable.
    conn_.ExecSQL("insert into " + keyless_ + " values (1, 'one'), (1, 'one')");
    conn_.ExecSQL("create table " + unique_ +
                  " (code varchar(5) not null, name varchar(20), unique key (code))");
    conn_.ExecSQL("insert into " + unique_ + " values ('a', 'x'), ('b', 'y')");
    // A unique key on a nullable column does not single out a row, since NULLs can repeat. No rows
    // are needed to test that.
    conn_.ExecSQL("create table " + nullable_ + " (code varchar(5), name varchar(20), unique key (code))");
  }
  void TearDown() override {
    if (!conn_.Connected()) return;
    for (const std::string& t : {keyed_, keyless_, unique_, nullable_})
      conn_.ExecSQL("drop table if exists " + t);
    conn_.Disconnect();
  }
  // The result's columns and first row.
  TResultEditBack Look(const std::string& sql, std::vector<TResultEditBack::TCell>* row = nullptr) {
    TUniQuery q(&conn_);
    // Forward-only with a small fetch; only the field descriptions and the first row are used.
    q.UniDirectional = true;
    q.FetchRows = 10;
    q.SetSQL(sql);
    q.Open();
    std::vector<TField> fields;
    for (size_t i = 0; i < q.FieldCount(); ++i) {
      fields.push_back(q.Fields(i));
      // NULL cells become nullopt, and the other cells become their text.
      if (row) row->push_back(q.Fields(i).IsNull() ? std::nullopt : std::optional(q.Fields(i).AsString()));
    }
    q.Close();
    return TResultEditBack::For(conn_, sql, fields);
  }
  std::string Names(const std::string& table) {
    TUniQuery q(&conn_);
    // Joins every name into one comma-separated string, with NULL written out as a word, so the
    // tests compare the whole table at once.
    q.SetSQL("select group_concat(coalesce(name, 'NULL') order by 1) from " + table);
    q.Open();
    return q.Fields(0).AsString();
  }

  TUniConnection conn_;
  std::string db_, keyed_, keyless_, unique_, nullable_;
};

TEST_F(ResultEditBackDb, OnlyOneTableResultsWithAKeyAreEditable) {
  NEED_MYSQL_UI();
  struct Case {
    std::string sql;
    std::string reasonHolds; // '' = editable
  };
  // The first three cases are editable: all columns, a reordered subset with a filter, and the
  // unique-key table. Each of the others hits one refusal: key column left out, no key, nullable
  // unique key, self-join, two-table join, no table, and union.
  const Case cases[] = {
      {"select * from " + keyed_, ""},
      {"select name, id from " + keyed_ + " where id > 1", ""},
      {"select code, name from " + unique_, ""},
      {"select name from " + keyed_,
       "does not hold the key columns of the table " + db_ + "." + keyed_ + " (id)"},
      {"select * from " + keyless_, "has no primary or unique key"},
      {"select * from " + nullable_, "allow NULL values"},
      {"select a.id, b.name from " + keyed_ + " a join " + keyed_ + " b on b.id = a.id + 1",
       "more than one table"},
      {"select k.id, u.name from " + keyed_ + " k join " + unique_ + " u", "more than one table"},
      {"select 1 + 1 as two", "do not come from a table"},
      {"select id, name from " + keyed_ + " union select id, name from " + keyed_, "read-only"},
  };
  for (const Case& c : cases) {
    const TResultEditBack e = Look(c.sql);
    if (c.reasonHolds.empty()) {
      EXPECT_TRUE(e.Editable()) << c.sql << ": " << e.Reason();
    } else {
      EXPECT_FALSE(e.Editable()) << c.sql;
      // Only part of each reason is matched, so the full message can carry more detail.
      EXPECT_NE(e.Reason().find(c.reasonHolds), std::string::npos) << c.sql << ": " << e.Reason();
    }
  }
}

TEST_F(ResultEditBackDb, TheStatementChangesOneColumnByTheKeyWithBoundValues) {
  NEED_MYSQL_UI();
  // The computed column big comes from no table column, so only name and id can be written.
  const TResultEditBack keyed = Look("select upper(name) as big, name, id from " + keyed_);
  ASSERT_TRUE(keyed.Editable()) << keyed.Reason();
  // UpdateSql takes result column indexes, so {1} is name. The key goes in the where clause,
  // values are bound as :v0 and :k0 rather than written into the text, and names are backquoted
  // and qualified by database.
  EXPECT_EQ(keyed.UpdateSql({1}), "update `" + db_ + "`.`" + keyed_ + "` set `name` = :v0 where `id` = :k0");
  EXPECT_FALSE(keyed.ColumnEditable(0)) << "computed";
  // The key column itself counts as editable.
  EXPECT_TRUE(keyed.ColumnEditable(2));
  const TResultEditBack unique = Look("select name, code from " + unique_);
  // Without a primary key, the unique code column serves as the key.
  EXPECT_EQ(unique.UpdateSql({0}),
            "update `" + db_ + "`.`" + unique_ + "` set `name` = :v0 where `code` = :k0");
}

TEST_F(ResultEditBackDb, AnEditChangesExactlyOneRowOrNothing) {
  NEED_MYSQL_UI();
  std::vector<TResultEditBack::TCell> row;
  // row receives the result's first row, id 2, which Update uses to find the row to change.
  const TResultEditBack e = Look("select id, name from " + keyed_ + " where id = 2", &row);
  ASSERT_TRUE(e.Editable()) << e.Reason();
  // A value that would break out of a literal is just a value.
  e.Update(conn_, row, 1, std::string("it's; drop table x"));
  EXPECT_EQ(Names(keyed_), "it's; drop table x,one,three");
  // nullopt writes SQL NULL, which Names shows as NULL.
  e.Update(conn_, row, 1, std::nullopt);
  EXPECT_EQ(Names(keyed_), "NULL,one,three");

  // The row is gone meanwhile: nothing changes and the user is told.
  conn_.ExecSQL("delete from " + keyed_ + " where id = 2");
  try {
    // The old row still holds id 2, now deleted, so the update matches nothing and must be refused
    // with EEditRefused.
    e.Update(conn_, row, 1, std::string("late"));
    FAIL() << "no refusal";
  } catch (const EEditRefused& x) {
    EXPECT_NE(std::string(x.what()).find("No row was changed"), std::string::npos) << x.what();
  }
  EXPECT_EQ(Names(keyed_), "one,three");
  // The refusal leaves no transaction open on the connection.
  EXPECT_FALSE(conn_.InTransaction());

  // A keyless result refuses every edit.
  std::vector<TResultEditBack::TCell> kr;
  const TResultEditBack keyless = Look("select * from " + keyless_, &kr);
  // Refused before anything is written: both duplicate rows keep their name.
  EXPECT_THROW(keyless.Update(conn_, kr, 1, std::string("x")), EEditRefused);
  EXPECT_EQ(Names(keyless_), "one,one");
}

TEST_F(ResultEditBackDb, InsideTheUsersTransactionOnlyTheEditIsUndone) {
  NEED_MYSQL_UI();
  std::vector<TResultEditBack::TCell> row;
  const TResultEditBack e = Look("select id, name from " + keyed_ + " where id = 3", &row);
  // The user's own transaction, with its own changes, is open when the edit fails.
  conn_.ExecSQL("start transaction");
  conn_.ExecSQL("update " + keyed_ + " set name = 'mine' where id = 1");
  conn_.ExecSQL("delete from " + keyed_ + " where id = 3");
  // Row 3 was deleted inside that transaction, so the edit changes nothing and is refused.
  EXPECT_THROW(e.Update(conn_, row, 1, std::string("late")), EEditRefused);
  // The server still reports the user's transaction as open, so the refusal neither committed nor
  // rolled it back.
  EXPECT_EQ(conn_.ServerInTransaction(), 1);
  EXPECT_EQ(Names(keyed_), "mine,two");
  conn_.ExecSQL("rollback");
  // Rolling back restores all three original names, so nothing the edit did was committed.
  EXPECT_EQ(Names(keyed_), "one,three,two");
}

// Posting cached changes: each row by one UPDATE of its changed columns, all rows or none.
TEST_F(ResultEditBackDb, TheChangesOfSeveralRowsAreWrittenTogetherOrNotAtAll) {
  NEED_MYSQL_UI();
  const TResultEditBack twice = Look("select id, name, d, name as again from " + keyed_);
  ASSERT_TRUE(twice.Editable()) << twice.Reason();
  // Columns 1 and 3 both map to name, so name is set once and d becomes :v1.
  EXPECT_EQ(twice.UpdateSql({1, 2, 3}),
            "update `" + db_ + "`.`" + keyed_ + "` set `name` = :v0, `d` = :v1 where `id` = :k0")
      << "a column shown twice is set once";

  using TCell = TResultEditBack::TCell;
  // Old rows as the result shows them, four columns: id, name, d, and name again.
  const std::vector<TCell> one = {"1", "one", "2024-01-01", "one"};
  const std::vector<TCell> two = {"2", "two", std::nullopt, "two"};
  const std::vector<TCell> three = {"3", "three", std::nullopt, "three"};
  auto rows = [&] {
    TUniQuery q(&conn_);
    q.SetSQL(
        "select group_concat(concat(id, ':', ifnull(name, 'NULL'), ':', ifnull(d, '-')) order by id) from " +
        keyed_);
    q.Open();
    return q.Fields(0).AsString();
  };
  // Every refused case must leave the table exactly like this.
  const std::string before = "1:one:2024-01-01,2:two:-,3:three:-";
  struct Case {
    const char* what;
    std::vector<TResultEditBack::TRowChange> changes;
    size_t failed;           // the change refused
    std::string reasonHolds; // part of the reason
  };
  // 30 characters, more than the 20 that name holds, so the server rejects the second row's value.
  const std::string tooLong(30, 'x');
  // In each case the first change alone would succeed. The failure in the second change must undo
  // the first too, and failed must report index 1.
  const Case cases[] = {
      {"a value the column refuses in the second row",
       {{one, {{1, "uno"}, {2, "2025-05-05"}}}, {two, {{1, tooLong}}}},
       1,
       "name"},
      {"the key of an earlier row taken by a later one",
       {{three, {{1, "drei"}}}, {two, {{0, "1"}}}},
       1,
       "Duplicate"},
      {"a row that is no longer there",
       {{one, {{1, "uno"}}}, {{"9", "nine", std::nullopt, "nine"}, {{1, "neun"}}}},
       1,
       "No row was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 99 means not set, so a failure index that is never written shows up.
    size_t failed = 99;
    try {
      twice.ApplyUpdates(conn_, c.changes, &failed);
      ADD_FAILURE() << "not refused";
    } catch (const std::exception& e) {
      // Any std::exception counts: both the server's error and EEditRefused carry the reason.
      EXPECT_NE(std::string(e.what()).find(c.reasonHolds), std::string::npos) << e.what();
    }
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(rows(), before) << "no row changed";
    // No transaction may stay open after a refused batch.
    EXPECT_FALSE(conn_.InTransaction());
  }
  const TResultEditBack computed = Look("select id, upper(name) as big from " + keyed_);
  // Column 1 is computed, so a change to it is refused.
  EXPECT_THROW(computed.ApplyUpdates(conn_, {{{"1", "ONE"}, {{1, "UNO"}}}}), EEditRefused);

  // Mended, every row is written, the key too; the twin column's value is the same one.
  twice.ApplyUpdates(conn_, {{one, {{1, "uno"}, {2, "2025-05-05"}, {3, "uno"}}},
                             {two, {{0, "20"}, {1, "zwei"}}},
                             {three, {{2, std::nullopt}, {1, std::nullopt}}}});
  // Row two's key moved to 20 and row three's name became NULL. Rows are ordered by id, so 20
  // comes last, and column 3 carries the same uno as column 1.
  EXPECT_EQ(rows(), "1:uno:2025-05-05,3:NULL:-,20:zwei:-");
}

} // namespace
