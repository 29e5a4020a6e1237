// The table destination's option objects in session files, and the structure of an existing
// table as the mapping grid and the writers see it.
#include "database/DBObjectFactory.h"
#include "database/DBTableStruct.h"
#include "database/DestSchemaOptions.h"
#include "database/DestTableOptions.h"
#include "database/TableDateFormatMatcher.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "session/DataWriter.h"
#include "tests/database/dest_side.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

namespace {

class SessionFile : public ::testing::Test {
protected:
  void SetUp() override {
    Name = ::testing::TempDir() + "dest-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    platform::rtl::DeleteFile(Name);
  }
  void TearDown() override { platform::rtl::DeleteFile(Name); }
  void Put(const std::string& Key, const std::string& Value) {
    platform::rtl::IniFile Ini(Name);
    Ini.WriteString("Load", Key, Value);
  }
  std::string Get(const std::string& Key) {
    platform::rtl::IniFile Ini(Name);
    return Ini.ReadString("Load", Key, "<none>");
  }
  std::string Name;
};

} // namespace

TEST_F(SessionFile, TableOptionsRoundTrip) {
  TDestTableOptions O;
  O.DestTable = "t";
  O.SaveTo = "SQL File";
  O.SaveToSqlFile = "/tmp/x.sql";
  O.SqlToSqlEncoding = "UTF-8";
  O.UpdateKey = "id";
  O.SaveToFile(Name, "Load");
  EXPECT_EQ(O.LoadType, "Replace") << "a missing load type becomes Replace in the object too";
  // The load type is stored as a number: Replace as 1 and Upsert as 3.
  EXPECT_EQ(Get("LoadType"), "1");
  EXPECT_EQ(Get("UpdateKey"), "<none>") << "no key for Replace";
  TDestTableOptions R;
  R.LoadFromFile(Name, "Load");
  EXPECT_TRUE(R.IsEqual(O) == false) << "the key was not saved";
  R.UpdateKey = "id";
  EXPECT_TRUE(R.IsEqual(O));
  // The SQL-file encoding takes part in IsEqual.
  R.SqlToSqlEncoding = "Unicode";
  EXPECT_FALSE(R.IsEqual(O));

  O.LoadType = "Upsert";
  O.SaveToFile(Name, "Load");
  EXPECT_EQ(Get("LoadType"), "3");
  EXPECT_EQ(Get("UpdateKey"), "id");
  // Any other value is refused by name: taken as Append it would add rows where the session
  // meant to replace or update them.
  for (const char* Bad : {"7", "-1", "Insert"}) {
    Put("LoadType", Bad);
    TDestTableOptions K;
    try {
      K.LoadFromFile(Name, "Load");
      ADD_FAILURE() << Bad << " was taken";
    } catch (const ERunRefused& E) {
      // The message has to name the refused value in quotes right after "LoadType".
      EXPECT_NE(std::string(E.what()).find(std::string("LoadType \"") + Bad + "\""), std::string::npos);
    }
  }
  // A name is matched regardless of letter case.
  Put("LoadType", "upsert");
  TDestTableOptions N;
  N.LoadFromFile(Name, "Load");
  EXPECT_EQ(N.LoadType, "Upsert") << "a name is read as its number";
}

// Sessions written with older key names: Table, Schema and the SaveToSql flag.
TEST_F(SessionFile, OlderKeysStillLoad) {
  Put("Table", "old_table");
  Put("Schema", "old_schema");
  Put("SaveToSql", "1");
  TDestTableOptions T;
  T.LoadFromFile(Name, "Load");
  EXPECT_EQ(T.DestTable, "old_table");
  EXPECT_EQ(T.SaveTo, "SQL File");
  Put("SaveTo", "Database Table");
  T.LoadFromFile(Name, "Load");
  EXPECT_EQ(T.SaveTo, "SQL File") << "the old flag wins";
  Put("SaveToSql", "0");
  T.LoadFromFile(Name, "Load");
  EXPECT_EQ(T.SaveTo, "Database Table");
  // The schema is kept in a separate option object. It reads the older Schema key as well and
  // round-trips a new value through the same section.
  TDestSchemaOptions S;
  S.LoadFromFile(Name, "Load");
  EXPECT_EQ(S.DestSchema, "old_schema");
  S.DestSchema = "new";
  S.SaveToFile(Name, "Load");
  TDestSchemaOptions S2;
  S2.LoadFromFile(Name, "Load");
  EXPECT_TRUE(S2.IsEqual(S));
}

TEST(DBTableStruct, ReadsTheColumnsOfATable) {
  // The macro skips the test when no test server is configured and provides Probe, whose
  // connection settings the factory's connection copies.
  TABULON_MYSQL_OR_SKIP(Probe);
  TDBObjectFactory F("MySQL");
  TUniConnection* C = F.GetConnection();
  dest_side::ConnectLike(*C, *Probe);
  const std::string Table = testdb::UniqueName("struct");
  testdb::DropTable Drop(*C, Table);
  C->ExecSQL("CREATE TABLE `" + Table + "` (id INT, created DATETIME)");
  TDBTableStruct S;
  S.SetDBObjectFactory(&F);
  EXPECT_EQ(S.DBType, "MySQL");
  S.SchemaName = C->Database();
  S.TableName = Table;
  // FillStruct lists the columns in table order with the types as the server reports them, so INT
  // comes back as int(11).
  S.FillStruct();
  EXPECT_EQ(S.FieldNames, (std::vector<std::string>{"id", "created"}));
  EXPECT_EQ(S.ColumnTypes.Values("id"), "int(11)");
  EXPECT_EQ(S.ColumnTypes.Values("created"), "datetime");
  // The matcher answers from S's column types, and asking about a column that S does not have
  // throws.
  TTableDateFormatMatcher M(&S);
  EXPECT_FALSE(M.IsDateColumn("id"));
  EXPECT_TRUE(M.IsDateColumn("created"));
  EXPECT_TRUE(M.CanMatch());
  EXPECT_THROW(M.IsDateColumn("nothing"), Exception);
  // A table that does not exist makes FillStruct throw.
  S.TableName = Table + "_missing";
  EXPECT_THROW(S.FillStruct(), Exception);
}
