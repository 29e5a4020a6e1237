/*
 * Exercises the database layer against a SQLite database in a temporary file from
 * testdb::SqliteFile. It covers array-bound parameters, field types of results, scripts that fail
 * partway, metadata queries and the bulk loader. Each test creates its own tables in a fresh file,
 * so the tests do not depend on one another.
 */
#include "TestDb.h"
#include "platform/db/DBError.h"
#include "platform/db/Loader.h"
#include "platform/db/MetaData.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"

#include <gtest/gtest.h>

namespace {
// Returns the first field of the opened query as an integer, for queries such as count(*) that
// yield one row.
int64_t Count(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Fields(0).AsInteger();
}
} // namespace

TEST(SqliteConnection, ParametersArraysAndResults) {
  testdb::SqliteFile db;
  TUniConnection& c = db.Connection;
  c.ExecSQL("create table t (id integer primary key, a varchar(20), note text, f real, d datetime, b blob)");
  TUniQuery q(&c);
  q.SetSQL("insert into t (id, a, note, f, d, b) values (:id, :a, ':a [x]' || :a, :f, :d, :b)");
  // ':a [x]' is a string literal, and :a counts once though it appears twice, which leaves id, a,
  // f, d and b.
  ASSERT_EQ(q.Params().Count(), 5u);
  // Each parameter now holds three values, and Execute(3) runs the insert once per element.
  q.Params().SetValueCount(3);
  for (int i = 0; i < 3; ++i) {
    q.ParamByName("id").SetValue(i, platform::db::Value::FromInt(i + 1));
    q.ParamByName("a").SetValue(i, platform::db::Value::FromText("ü" + std::to_string(i)));
    q.ParamByName("f").SetValue(i, platform::db::Value::FromFloat(i + 0.5));
    q.ParamByName("d").SetValue(i, platform::db::Value::FromDateTime(45000.5));
    // Element 1, which is id 2, gets a null blob. The others get a two-byte blob that starts with
    // a NUL, so the read back below shows binary data is not cut short.
    q.ParamByName("b").SetValue(i, i == 1 ? platform::db::Value{}
                                          : platform::db::Value::FromBlob(std::string("\0z", 2)));
  }
  q.Execute(3);
  EXPECT_EQ(q.RowsAffected(), 3);

  TUniQuery r(&c);
  r.SetSQL("select id, a, note, f, d, b from t where id >= :lo order by id");
  r.ParamByName("lo").SetAsInteger(2);
  r.Open();
  // With lo = 2 the rows are ids 2 and 3. The first has a = "ü1", f = 1.5 and a null blob.
  EXPECT_EQ(r.RecordCount(), 2);
  EXPECT_EQ(r.FieldByName("a").DataType, ftString);
  EXPECT_EQ(r.FieldByName("d").DataType, ftDateTime);
  EXPECT_EQ(r.FieldByName("note").AsString(), ":a [x]ü1");
  EXPECT_EQ(r.FieldByName("f").AsFloat(), 1.5);
  EXPECT_EQ(r.FieldByName("d").AsString(), "2023-03-15 12:00:00");
  EXPECT_TRUE(r.FieldByName("b").IsNull());
  r.Next();
  EXPECT_EQ(r.FieldByName("b").AsString(), std::string("\0z", 2));
  r.Next();
  EXPECT_TRUE(r.Eof());
  r.Close();

  // A failing element undoes its whole block.
  q.ParamByName("id").SetValue(1, platform::db::Value::FromInt(1));
  // Element 0 now inserts the new id 10, but element 1 repeats the existing id 1. The unchanged
  // count of 3 shows that the row with id 10 was undone along with the failure.
  q.ParamByName("id").SetValue(0, platform::db::Value::FromInt(10));
  EXPECT_THROW(q.Execute(2), EDatabaseError);
  EXPECT_EQ(Count(c, "select count(*) from t"), 3);
  // ExecSQL refuses text that holds more than one statement.
  EXPECT_THROW(c.ExecSQL("select 1; select 2"), EDatabaseError);
}

TEST(SqliteConnection, ScriptMetadataAndLoader) {
  testdb::SqliteFile db;
  TUniConnection& c = db.Connection;
  TUniScript s(&c);
  s.SQL = "create table [o'dd t] (a integer not null, b varchar(12) default 'x;y', c decimal(10,2), primary "
          "key (a));"
          "create unique index ub on [o'dd t] (b); create index bc on [o'dd t] (b, c);"
          "insert into [o'dd t] (a) values (1); insert into nowhere values (1); insert into [o'dd t] (a) "
          "values (2)";
  // The script stops at the insert into the missing table. The earlier statements stay, so one row
  // exists, and the insert of a = 2 never runs.
  EXPECT_THROW(s.Execute(), EDatabaseError);
  EXPECT_EQ(Count(c, "select count(*) from [o'dd t]"), 1);

  TUniMetaData md(&c);
  md.MetaDataKind = "Columns";
  md.Restrictions["TABLE_NAME"] = "o'dd t";
  md.Open();
  std::vector<std::string> cols;
  for (; !md.Eof(); md.Next())
    cols.push_back(md.FieldByName("COLUMN_NAME").AsString() + "|" + md.FieldByName("DATA_TYPE").AsString() +
                   "|" + md.FieldByName("DATA_LENGTH").AsString() + "|" +
                   md.FieldByName("DATA_SCALE").AsString() + "|" + md.FieldByName("NULLABLE").AsString() +
                   "|" + md.FieldByName("DEFAULT_VALUE").AsString());
  // Fields that do not apply are empty, NOT NULL gives NULLABLE 0, and the default comes back
  // quoted as written, its semicolon intact.
  EXPECT_EQ(cols, (std::vector<std::string>{"a|integer|||0|", "b|varchar|12||1|'x;y'", "c|decimal|10|2|1|"}));
  md.MetaDataKind = "IndexColumns";
  md.Restrictions["INDEX_NAME"] = "bc";
  md.Open();
  std::vector<std::string> idx;
  for (; !md.Eof(); md.Next())
    idx.push_back(md.FieldByName("COLUMN_NAME").AsString());
  EXPECT_EQ(idx, (std::vector<std::string>{"b", "c"}));
  md.MetaDataKind = "Tables";
  md.Restrictions.clear();
  md.Restrictions["TABLE_TYPE"] = "TABLE";
  md.Open();
  ASSERT_FALSE(md.Eof());
  EXPECT_EQ(md.FieldByName("TABLE_NAME").AsString(), "o'dd t");

  TMemTable m;
  m.FieldNames = {"a", "b"};
  m.Append({std::string("5"), std::string("tab\tnew\nline")});
  m.Append({std::string("6"), std::nullopt});
  TUniLoader loader(&c);
  loader.TableName = "o'dd t";
  // The loader reports two rows. The tab and newline arrive unchanged, and the nullopt cell
  // becomes NULL, hence 1 + 1 matches.
  EXPECT_EQ(loader.LoadFromDataSet(m), 2);
  EXPECT_EQ(Count(c, "select count(*) from [o'dd t] where b = 'tab\tnew\nline' or b is null"), 1 + 1);
}

TEST(SqliteConnection, ParameterReferencesStayValidWhenTheStatementIsPrepared) {
  testdb::SqliteFile db;
  db.Connection.ExecSQL("create table t (a text, b integer)");
  TUniQuery q;
  q.SetSQL("insert into t (a, b) values (:a, :b)");
  TParam& a = q.ParamByName("a");
  // Looking up "B" finds the parameter declared as :b.
  TParam& b = q.ParamByName("B");
  a.SetAsString("kept");
  q.SetConnection(&db.Connection); // the text is read again with this connection's rules
  b.SetAsInteger(4);
  q.ExecSQL();
  a.SetAsString("second");
  // The second run changes only a and reuses b = 4, so both rows must match.
  q.ExecSQL();
  EXPECT_EQ(Count(db.Connection, "select count(*) from t where b = 4 and a in ('kept', 'second')"), 2);
}
