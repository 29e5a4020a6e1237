// A database table as the source of a session: the options' keys, the select they build, and a
// whole run from a MariaDB table and from an SQLite file through the converter loop.
#include "database/TableSourceOptions.h"

#include "database/DBObjectFactory.h"
#include "database/DBReadSettings.h"
#include "database/UniDBReader.h"
#include "platform/db/Query.h"
#include "session/ConvertSession.h"
#include "session/SessionExecutor.h"
#include "tests/platform/db/TestDb.h"
#include "tests/session/support/MemoryBadFileCreator.h"
#include "tests/session/support/MemoryOptions.h"
#include "tests/session/support/MemoryStore.h"
#include "tests/session/support/TestSessionObjectFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
// The test edition with a table source: ".xlt" sessions read a database table into a memory table.
class TTableTestFactory : public TTestSessionObjectFactory {
public:
  // Adds ".xlt" as the extension of "TableToMemTable" sessions on top of the test factory's own
  // types.
  void RegisterSessionTypes() override {
    TTestSessionObjectFactory::RegisterSessionTypes();
    AddSessionType(".xlt", "TableToMemTable");
  }
  void RegisterFileSettings() override {
    TTestSessionObjectFactory::RegisterFileSettings();
    // Registers the file setting for that session type: a dialog filter text, the "xlt" extension
    // and "Load".
    AddFileSetting("TableToMemTable", {"Table Load Session (*.xlt)|*.xlt", "xlt", "Load"});
  }
  // Only "Table" gets table source options, built with EnsureObjects before they are returned;
  // every other kind goes to the base test factory.
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& SourceType) override {
    if (SourceType != "Table") return TTestSessionObjectFactory::NewSourceOptions(SourceType);
    auto Options = std::make_unique<TTableSourceOptions>();
    Options->EnsureObjects();
    return Options;
  }
};

// Makes a factory the application's source side for the life of the object.
class SourceSide {
public:
  // Swaps the global source factory for this object's lifetime; because the destructor restores
  // it, an ASSERT that leaves the test early still puts the saved factory back.
  explicit SourceSide(TDBObjectFactory& f) : FSaved(SourceDBObjectFactory) { SourceDBObjectFactory = &f; }
  ~SourceSide() { SourceDBObjectFactory = FSaved; }

private:
  TDBObjectFactory* FSaved;
};

// Copies the connection settings so the side factory opens its own connection to the same server;
// the fetch counter then counts only that connection's requests and not c's statements.
void CopySettings(const TUniConnection& from, TUniConnection& to) {
  to.SetServer(from.Server());
  to.SetPort(from.Port());
  to.SetUsername(from.Username());
  to.SetPassword(from.Password());
  to.SetDatabase(from.Database());
  to.SpecificOptions = from.SpecificOptions;
}

// Reads the Com_stmt_fetch session counter of this connection; taking it before and after a run
// brackets the fetches of that run.
int64_t ServerFetches(TUniConnection& c) {
  TUniQuery q(&c);
  q.SetSQL("show session status like 'Com_stmt_fetch'");
  q.Open();
  return q.Fields(1).AsInteger();
}

// Puts the process id in the name so test processes running side by side do not share a file.
std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
}

class TableSourceTest : public ::testing::Test {
protected:
  // Clears the shared memory tables so rows from an earlier test are not counted in this one.
  void SetUp() override {
    MemoryTables().clear();
    Factory = NewSessionObjectFactory<TTableTestFactory>();
  }

  // Builds a TableToMemTable session that writes into memory table "target"; the schema is set
  // both in TableOptions and in SchemaOptions, which the session keys test shows carry the same
  // value.
  std::unique_ptr<TConvertSession> NewSession(const std::string& table, const std::string& schema) {
    auto s = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("TableToMemTable"));
    auto& src = Source(*s);
    src.TableOptions->SourceTable = table;
    src.TableOptions->Schema = schema;
    src.SchemaOptions->SourceSchema = schema;
    auto& dest = static_cast<TMemoryDestOptions&>(*s->DestSetOptions->DestOptions);
    dest.TableName = "target";
    return s;
  }
  // The static_cast relies on the factory override returning TTableSourceOptions for the "Table"
  // source kind.
  static TTableSourceOptions& Source(TConvertSession& s) {
    return static_cast<TTableSourceOptions&>(*s.SourceSetOptions->SourceOptions);
  }
  // Keeps the messages of a run, shown when a check fails.
  class TRecordingOutputer : public TLogConvertOutputer {
  public:
    std::string Text;
    void WriteMessage(const std::string& Msg) override { Text += Msg + "\n"; }
  };
  // Runs the session in command-line mode and keeps its messages for failure output; the result is
  // the executor's.
  bool Run(TConvertSession& s) {
    TConvertSessionExecutor executor;
    TRecordingOutputer out;
    executor.SetSession(&s);
    executor.SetOutputer(&out);
    executor.SetCommandLineMode(true);
    const bool ok = executor.Execute();
    Messages = out.Text;
    return ok;
  }
  std::string Messages;

  std::unique_ptr<TTableTestFactory> Factory;
  TMemoryBadFileCreatorScope BadRows;
};
} // namespace

TEST_F(TableSourceTest, MariadbTableIntoAnotherTableInFetchBlocks) {
  TABULON_MYSQL_OR_SKIP(c);
  // The table name holds a space, so every generated statement must quote it.
  const std::string t = testdb::UniqueName("src table");
  testdb::DropTable drop(*c, t);
  c->ExecSQL("create table `" + t +
             "` (id int primary key, `the name` varchar(40), price decimal(10,2), "
             "made datetime)");
  // Inserts 1000 rows with accented text and an emoji, price i/4, and a date that is i days after
  // 2024-02-29.
  c->ExecSQL("insert into `" + t +
             "` with recursive s(i) as (select 1 union all select i + 1 from s where i < 1000) "
             "select i, concat('Čas ', i, ' 😀'), i / 4, '2024-02-29 13:14:15' + interval i day from s");
  TDBObjectFactory side("MySQL");
  CopySettings(*c, *side.GetConnection());
  side.GetConnection()->Connect();
  SourceSide scope(side);
  // The fetch size is taken up when the session is created, so 100 is set only around NewSession
  // and restored before the run.
  const int saved = DBReadFetchRows;
  DBReadFetchRows = 100;
  auto s = NewSession(t, c->Database());
  DBReadFetchRows = saved;
  static_cast<TMemoryDestOptions&>(*s->DestSetOptions->DestOptions).FieldNames = {"id", "the name", "price",
                                                                                  "made"};
  const int64_t before = ServerFetches(*side.GetConnection());
  ASSERT_TRUE(Run(*s));
  const int64_t fetches = ServerFetches(*side.GetConnection()) - before;
  const auto& rows = static_cast<TMemoryDestOptions&>(*s->DestSetOptions->DestOptions).MemoryWriter().Written;
  ASSERT_EQ(rows.size(), 1000u) << Messages;
  // For id 1: price 1/4 = 0.25, and 2024-02-29 plus one day is 2024-03-01.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Čas 1 😀", "0.25", "2024-03-01 13:14:15"}));
  // For id 1000: price 1000/4 = 250.00, and 2024-02-29 plus 1000 days is 2026-11-25.
  EXPECT_EQ(rows[999], (std::vector<std::string>{"1000", "Čas 1000 😀", "250.00", "2026-11-25 13:14:15"}));
  // 10 blocks of 100 rows, plus the sample read and at most one request to learn of the end.
  EXPECT_GE(fetches, 10);
  EXPECT_LE(fetches, 13);
  // Every field is backtick-quoted in the select, including the one whose name holds a space.
  EXPECT_EQ(Source(*s).GetSelectSql(),
            "select `id`,`the name`,`price`,`made` from `" + c->Database() + "`.`" + t + "`");
  // The table structure keeps each source column's declared type.
  EXPECT_EQ(Source(*s).TableStruct->ColumnTypes.Values("price"), "decimal(10,2)");
}

TEST_F(TableSourceTest, SqliteFileTableIntoAnotherTable) {
  const std::string path = TempFile("source.db");
  {
    TUniConnection c;
    c.SetProviderName("SQLite");
    c.SetDatabase(path);
    c.Connect();
    c.ExecSQL("create table [items] (id integer, name text, v real)");
    c.ExecSQL("with recursive s(i) as (select 1 union all select i + 1 from s where i < 500) "
              "insert into items select i, 'n' || i, i * 1.5 from s");
  }
  TDBObjectFactory side("SQLite");
  side.GetConnection()->SetDatabase(path);
  side.GetConnection()->Connect();
  SourceSide scope(side);
  auto s = NewSession("items", "");
  static_cast<TMemoryDestOptions&>(*s->DestSetOptions->DestOptions).FieldNames = {"id", "name", "v"};
  ASSERT_TRUE(Run(*s));
  const auto& rows = static_cast<TMemoryDestOptions&>(*s->DestSetOptions->DestOptions).MemoryWriter().Written;
  ASSERT_EQ(rows.size(), 500u) << Messages;
  // Row index 1 is id 2: name "n2" and v = 2 * 1.5 = 3.0.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "n2", "3.0"}));
  EXPECT_EQ(rows[499][0], "500");
  // With an empty schema the description has no "schema." part before the table name.
  EXPECT_EQ(Source(*s).GetSourceDesc(), "DB: " + path + ", Table: items") << "no schema part";
  // Disconnects before the database file is removed.
  side.GetConnection()->Disconnect();
  std::filesystem::remove(path);
}

TEST_F(TableSourceTest, SessionKeys) {
  const std::string file = TempFile("table-source.xlt");
  struct Case {
    const char* text;
    const char* section;
    const char* schema;
    const char* table;
    std::vector<std::string> fields;
  } cases[] = {
      {"[Load]\nSourceSchema=shop\nSourceTable=orders\nShowViews=1\n", "Load", "shop", "orders", {}},
      {"[Load]\nSchema=old\nTable=legacy\n", "Load", "old", "legacy", {}},
      {"[Unload]\nSourceTable=t\nSelectedFields=\"a\",\"b\"\n", "Unload", "", "t", {"a", "b"}},
      {"[unload]\nSourceTable=t\nUnloadFields=x,y\n", "unload", "", "t", {"x", "y"}},
      {"[Load]\nSourceTable=t\nSelectedFields=a,b\n", "Load", "", "t", {}},
  };
  // The cases cover today's keys, the older Schema and Table keys, a quoted SelectedFields list in
  // an Unload section, older UnloadFields in a lowercase section, and a Load section where
  // SelectedFields is not read.
  for (const auto& k : cases) {
    std::ofstream(file) << k.text;
    TTableSourceOptions o;
    o.LoadFromFile(file, k.section);
    EXPECT_EQ(o.SchemaOptions->SourceSchema, k.schema) << k.text;
    // One schema value from the file fills both the schema options and the table options.
    EXPECT_EQ(o.TableOptions->Schema, k.schema) << k.text;
    EXPECT_EQ(o.TableOptions->SourceTable, k.table) << k.text;
    EXPECT_EQ(o.SelectedFieldNames, k.fields) << k.text;
  }
  TTableSourceOptions a;
  a.SchemaOptions->SourceSchema = "s";
  a.TableOptions->SourceTable = "t";
  a.SchemaOptions->ShowViews = true;
  // Removes the file before saving so that text from the last case is not mixed into the saved
  // keys.
  std::filesystem::remove(file);
  a.SaveToFile(file, "Load");
  TTableSourceOptions b;
  b.LoadFromFile(file, "Load");
  EXPECT_TRUE(a.IsEqual(b));
  // ShowViews survives the save and load along with the schema and table.
  EXPECT_TRUE(b.SchemaOptions->ShowViews);
  b.TableOptions->SourceTable = "u";
  EXPECT_FALSE(a.IsEqual(b));
  std::filesystem::remove(file);
}

TEST_F(TableSourceTest, SelectOfTheChosenFields) {
  TDBObjectFactory side("MySQL");
  SourceSide scope(side);
  TTableSourceOptions o;
  o.TableOptions->Schema = "shop";
  o.TableOptions->SourceTable = "or`ders";
  o.SelectedFieldNames = {"a", "b`c"};
  // Backticks inside field, schema and table names are doubled in the select.
  EXPECT_EQ(o.GetSelectSql(), "select `a`,`b``c` from `shop`.`or``ders`");
  EXPECT_EQ(o.GetSourceName(), "or`ders");
  o.SetSourceName("next");
  EXPECT_EQ(o.TableOptions->SourceTable, "next");
  // The DB part is empty because this factory's connection was given no database.
  EXPECT_EQ(o.GetSourceDesc(), "DB: , Table: shop.next");
}
