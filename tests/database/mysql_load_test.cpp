// Loads into the test MariaDB through the MySQL writer, driven as the converter drives it: the
// four load types, failed rows inside batches, the weights of batches, an N-to-1 Replace, tables
// without transactions, strict mode, and values that try to become SQL.
#include "core/AppSettings.h"
#include "database/BatchOperateExecutor.h"
#include "database/DBImportSettings.h"
#include "database/DBObjectFactory.h"
#include "database/DBTableStruct.h"
#include "database/OneByOneExecutor.h"
#include "database/StructDateFormatParser.h"
#include "database/UniDBWriter.h"
#include "platform/db/DBError.h"
#include "platform/db/Query.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "source/BadFileCreator.h"
#include "tests/core/TempConfig.h"
#include "tests/platform/db/TestDb.h"
#include "tests/session/support/CsvRecords.h"
#include "tests/session/support/MemoryDataReader.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// What the converter does with a writer for one item (or several items sharing one load).
struct TRun {
  int Errors = 0;
  std::vector<std::string> Messages;
  std::string BadText;

  void Handle(TDataWriter& W, const std::exception& E) {
    if (W.IsBatchMode()) {
      Errors += W.GetBatchErrorCount();
      Messages.push_back(W.GetBatchErrorText());
      BadText += W.GetBatchBadRowsText();
    } else {
      ++Errors;
      Messages.push_back(E.what());
    }
  }
  void Item(TDataWriter& W, const Rows& R) {
    for (const auto& Row : R) {
      W.BeginRow();
      try {
        for (size_t I = 0; I < Row.size(); ++I)
          W.SetValue(static_cast<int>(I), Row[I]);
      } catch (const std::exception& E) {
        ++Errors;
        Messages.push_back(E.what());
        continue;
      }
      try {
        W.Write();
      } catch (const std::exception& E) {
        Handle(W, E);
      }
    }
    if (W.IsBatchMode()) try {
        W.FlushBatch();
      } catch (const std::exception& E) {
        Handle(W, E);
      }
  }
  void Load(TDataWriter& W, const Rows& R) {
    W.BeforeWork();
    Item(W, R);
    W.AfterWork();
  }
  // The converter's loop over a reader: a value the writer refuses sends the reader's row to the
  // bad-row file, a failed batch its rows' text.
  void LoadFromReader(TDataWriter& W, TDataReader& R, IBadFileCreator& Bad) {
    R.Open();
    Bad.SetDataReader(R);
    Bad.StartCreate();
    W.BeforeWork();
    auto Failed = [&](const std::exception& E) {
      Handle(W, E);
      if (W.IsBatchMode())
        Bad.WriteBadText(W.GetBatchBadRowsText());
      else
        Bad.WriteBadRow();
    };
    while (R.HasNext()) {
      R.Next();
      W.BeginRow();
      try {
        for (int I = 0; I < R.GetFieldCount(); ++I)
          W.SetValue(I, R.GetValue(I));
      } catch (const std::exception& E) {
        ++Errors;
        Messages.push_back(E.what());
        Bad.WriteBadRow();
        continue;
      }
      try {
        W.Write();
      } catch (const std::exception& E) {
        Failed(E);
      }
    }
    if (W.IsBatchMode()) try {
        W.FlushBatch();
      } catch (const std::exception& E) {
        Failed(E);
      }
    W.AfterWork();
    Bad.EndCreate();
  }
};

std::vector<std::string> Select(TUniConnection& C, const std::string& Sql) {
  TUniQuery Q(&C);
  Q.SetSQL(Sql);
  Q.Open();
  std::vector<std::string> Out;
  while (!Q.Eof()) {
    std::string Line;
    for (size_t I = 0; I < Q.FieldCount(); ++I) {
      if (I) Line += "|";
      Line += Q.Fields(I).IsNull() ? "NULL" : Q.Fields(I).AsString();
    }
    Out.push_back(Line);
    Q.Next();
  }
  return Out;
}

class MysqlLoad : public ::testing::Test {
protected:
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    if (!Conn) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    Table = testdb::UniqueName("load");
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void Create(const std::string& Columns, const std::string& Engine = "InnoDB") {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Columns + ") ENGINE=" + Engine +
                  " DEFAULT CHARSET=utf8mb4");
  }
  // The structure of the table as the table destination reads it.
  void Fill(const std::string& Load, const std::string& Key = "") {
    S.SetDBType("MySQL");
    S.SchemaName = Conn->Database();
    S.TableName = Table;
    S.LoadType = Load;
    S.UpdateKey = Key;
    TUniQuery Q(Conn.get());
    Q.SetSQL("select * from `" + Table + "` where 1=0");
    Q.Open();
    S.FieldNames.clear();
    S.FieldTypes.clear();
    for (size_t I = 0; I < Q.FieldCount(); ++I) {
      S.FieldNames.push_back(Q.Fields(I).FieldName);
      S.FieldTypes[Q.Fields(I).FieldName] = Q.Fields(I).DataType;
    }
    Q.Close();
  }
  std::unique_ptr<TMysqlWriter> Writer() {
    auto W = std::make_unique<TMysqlWriter>();
    W->SetConnection(Conn.get());
    W->SetTableStruct(&S);
    return W;
  }
  std::vector<std::string> Content(const std::string& Cols = "*") {
    return Select(*Conn, "select " + Cols + " from `" + Table + "` order by 1");
  }
  // Runs an update of In over the rows 0 to Seeded - 1 (n = 0) while another connection holds
  // row Held, through a writer on more than one connection. The holder lets go half a second
  // after it sees a statement that Waiting names (a condition on information_schema.PROCESSLIST,
  // given the writer's connection id), calling Meanwhile first.
  void UpdateWhileARowIsHeld(int Seeded, int Held,
                             const std::function<std::string(const std::string&)>& Waiting, const Rows& In,
                             TRun& R, const std::function<void(TUniConnection&)>& Meanwhile = {}) {
    Create("id INT PRIMARY KEY, n INT");
    Conn->ExecSQL("insert into `" + Table + "` (id, n) select seq, 0 from seq_0_to_" +
                  std::to_string(Seeded - 1));
    Fill("Update", "id");
    auto Other = testdb::MysqlOrSkip();
    ASSERT_TRUE(Other);
    const std::string Seen = "select count(*) from information_schema.PROCESSLIST where " +
                             Waiting(Select(*Conn, "select connection_id()")[0]);
    Other->StartTransaction();
    Other->ExecSQL("update `" + Table + "` set n = -1 where id = " + std::to_string(Held));
    auto W = Writer();
    W->BeforeWork();
    auto* E = dynamic_cast<TBatchOperateExecutor*>(W->Executor.get());
    ASSERT_NE(E, nullptr);
    ASSERT_GT(E->Lanes(), 1);
    ASSERT_EQ(E->BatchSize, 1000);
    std::thread Release([&] {
      for (int Try = 0; Try < 1000 && Select(*Other, Seen)[0] != "1"; ++Try)
        usleep(10000);
      usleep(500000); // time enough for what should wait to have gone on
      if (Meanwhile) Meanwhile(*Other);
      Other->Rollback();
    });
    R.Item(*W, In);
    W->AfterWork();
    Release.join();
  }

  std::unique_ptr<TUniConnection> Conn;
  std::string Table;
  std::unique_ptr<testdb::DropTable> Drop;
  TTableStruct S;
};

const char* const MixedColumns = "id BIGINT PRIMARY KEY, i INT, big BIGINT, d DECIMAL(20,4), f DOUBLE, dt "
                                 "DATETIME, dd DATE, txt VARCHAR(100), "
                                 "flag TINYINT(1)";

Rows MixedRows() {
  return {
      {"1", "1,234", "9223372036854775807", "1234.5678", "1.5e3", "2020-01-02 03:04:05", "31/12/1999", "it's",
       "yes"},
      {"2", "(42)", "-9223372036854775808", "1,234.5", "-0.25", "", "01/02/2003", "back\\slash\\", "no"},
      {"3", "n/a", "9007199254740993", "-0.0001", "null", "null", "", std::string("nul\0x", 5), "true"},
      {"4", "1e3", "NULL", "12345678901234.5678", "7", "1999-12-31 23:59:59", "29/02/2000",
       "emoji \xF0\x9F\x98\x80", "0"},
      {"5", "-7", "0", "0", "(3)", "2000-01-01 00:00:00", "-", "line\r\nbreak", ""},
      {"6", "", "12", "5", "5", "2001-02-03 04:05:06", "10/10/2010", ":p_i_0", "1"},
  };
}

const std::vector<std::string> MixedExpected = {
    "1|1234|9223372036854775807|1234.5678|1500|2020-01-02 03:04:05|1999-12-31|69742773|1",
    "2|-42|-9223372036854775808|1234.5000|-0.25|NULL|2003-02-01|6261636B5C736C6173685C|0",
    "3|NULL|9007199254740993|-0.0001|NULL|NULL|NULL|6E756C0078|1",
    "4|1000|NULL|12345678901234.5678|7|1999-12-31 23:59:59|2000-02-29|656D6F6A6920F09F9880|0",
    "5|-7|0|0.0000|-3|2000-01-01 00:00:00|NULL|6C696E650D0A627265616B|NULL",
    "6|NULL|12|5.0000|5|2001-02-03 04:05:06|2010-10-10|3A705F695F30|1",
};
const char* const MixedSelect = "id,i,big,d,f,dt,dd,hex(txt),flag";

void MixedFormats(TTableStruct& S) {
  S.DateFormats.Clear();
  S.DateFormats.AddLine("dt=%Y-%m-%d %H:%i:%s");
  S.DateFormats.AddLine("dd=%d/%m/%Y");
}

} // namespace

TEST_F(MysqlLoad, FourLoadTypesGiveTheExpectedTable) {
  Create(MixedColumns);
  Conn->ExecSQL("insert into `" + Table + "` (id, txt) values (99, 'old')");
  Fill("Replace");
  MixedFormats(S);
  auto W = Writer();
  TRun R;
  R.Load(*W, MixedRows());
  EXPECT_EQ(R.Errors, 0) << (R.Messages.empty() ? "" : R.Messages[0]);
  EXPECT_EQ(Content(MixedSelect), MixedExpected)
      << "Replace empties the table, then every value arrives exactly";

  Conn->ExecSQL("delete from `" + Table + "`");
  S.LoadType = "Append";
  TRun A;
  A.Load(*W, MixedRows());
  EXPECT_EQ(Content(MixedSelect), MixedExpected);

  // Update by key: only the named rows change; a key that is not there changes nothing.
  S.LoadType = "Update";
  S.UpdateKey = "ID";
  TRun U;
  U.Load(*W, {{"2", "5", "6", "7", "8", "2021-01-01 00:00:00", "02/01/2021", "upd'ated", "1"},
              {"42", "1", "1", "1", "1", "", "", "none", "0"}});
  EXPECT_EQ(U.Errors, 0);
  auto Rows2 = Content(MixedSelect);
  ASSERT_EQ(Rows2.size(), 6u);
  EXPECT_EQ(Rows2[1], "2|5|6|7.0000|8|2021-01-01 00:00:00|2021-01-02|7570642761746564|1");

  // Upsert: an existing key is updated, a new one inserted.
  S.LoadType = "Upsert";
  TRun P;
  P.Load(*W, {{"3", "33", "", "", "", "", "", "three", ""}, {"7", "77", "", "", "", "", "", "seven", ""}});
  EXPECT_EQ(P.Errors, 0) << (P.Messages.empty() ? "" : P.Messages[0]);
  EXPECT_EQ(
      Content("id,i,txt"),
      (std::vector<std::string>{"1|1234|it's", "2|5|upd'ated", "3|33|three", "4|1000|emoji \xF0\x9F\x98\x80",
                                "5|-7|line\r\nbreak", "6|NULL|:p_i_0", "7|77|seven"}));
  EXPECT_FALSE(W->UpsertKeyWarning) << "the primary key covers the update key";
}

TEST_F(MysqlLoad, FailedRowsOfABatchAreReportedAndTheOthersStored) {
  Create("id INT PRIMARY KEY, name VARCHAR(20)");
  Fill("Append");
  // On one connection each batch's report arrives with the next batch.
  Conn->SpecificOptions["LoadConnections"] = "1";
  Rows R;
  for (int I = 0; I < 2000; ++I) {
    // Places 3 and 7 of each batch repeat the key of place 0.
    const int Key = (I % 1000 == 3 || I % 1000 == 7) ? I - I % 1000 : I;
    R.push_back({std::to_string(Key), "n\"" + std::to_string(I)});
  }
  auto W = Writer();
  TRun Run;
  W->BeforeWork();
  auto* E = dynamic_cast<TBatchOperateExecutor*>(W->Executor.get());
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->BatchSize, 1000);
  Run.Item(*W, R);
  EXPECT_LE(E->ReplayExecutions, 2 * 2 * 2 * 10)
      << "two batches, two failed rows each: a handful of round trips";
  W->AfterWork();
  EXPECT_EQ(Run.Errors, 4);
  ASSERT_EQ(Run.Messages.size(), 2u);
  EXPECT_EQ(Run.Messages[0].rfind("At: 3, insert into ", 0), 0u) << Run.Messages[0];
  EXPECT_NE(Run.Messages[0].find("\nAt: 7, "), std::string::npos);
  EXPECT_NE(Run.Messages[0].find("Duplicate entry '0'"), std::string::npos);
  EXPECT_EQ(Run.Messages[1].rfind("At: 1003, ", 0), 0u) << Run.Messages[1];
  EXPECT_NE(Run.Messages[1].find("\nAt: 1007, "), std::string::npos);
  EXPECT_EQ(Run.BadText,
            "\"0\",\"n\"\"3\"\r\n\"0\",\"n\"\"7\"\r\n\"1000\",\"n\"\"1003\"\r\n\"1000\",\"n\"\"1007\"\r\n");
  EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "`")[0], "1996");
  EXPECT_EQ(Select(*Conn, "select name from `" + Table + "` where id = 1000")[0], "n\"1000");
}

TEST_F(MysqlLoad, TheBadRowFileHoldsTheFailedRowsAsTheyWereRead) {
  // Places 3 and 7 repeat the key of place 0; their texts hold everything a CSV field can hold.
  Create("id INT PRIMARY KEY, name VARCHAR(60), note VARCHAR(60)");
  Fill("Append");
  const std::vector<std::string> Header{"id", "name", "note"};
  Rows Source;
  for (int I = 0; I < 12; ++I)
    Source.push_back({std::to_string(I), "n" + std::to_string(I), ""});
  Source[3] = {"0", "say \"hi\", and more", "back\\slash\\"};
  Source[7] = {"0", " emoji \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87 ", "\"\"\",'; drop table x; --"};
  Source[10] = {"0", "", ":p_b_0 \\N NULL"};
  Source[11] = {"0", "line\r\nbreak\n", "tab\there\r"};
  MemoryTables().clear();
  AddMemoryTable("bad_src", Header, Source);
  TMemoryDataReader Reader;
  Reader.TableName = "bad_src";
  Reader.BadFileName = GetAppDataDir() + "bad_src_bad.csv";
  Reader.SetHasHeader(true);
  TBadFileCreator Bad;
  auto W = Writer();
  TRun Run;
  Run.LoadFromReader(*W, Reader, Bad);
  EXPECT_EQ(Run.Errors, 4);
  EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "`")[0], "8");

  // The file read by a CSV reader of its own: the header, then the failed rows, every field as
  // the source held it.
  const std::string Text = ReadAll(Bad.GetFileName());
  ASSERT_EQ(Text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(ReadCsv(Text.substr(3)), (Rows{Header, Source[3], Source[7], Source[10], Source[11]})) << Text;
}

TEST_F(MysqlLoad, TheExceptionNamesThePositions) {
  Create("id INT PRIMARY KEY");
  Fill("Append");
  auto W = Writer();
  W->BeforeWork();
  for (int I = 0; I < 10; ++I) {
    W->BeginRow();
    W->SetValue(0, std::to_string(I == 3 || I == 7 ? 0 : I));
    W->Write();
  }
  try {
    W->FlushBatch();
    FAIL() << "the batch had failed rows";
  } catch (const std::exception& E) {
    EXPECT_STREQ(E.what(), "Write error at index:  3 7");
  }
  auto* E = static_cast<TBatchOperateExecutor*>(W->Executor.get());
  EXPECT_EQ(E->BatchErrorCount, 2);
  EXPECT_LE(E->ReplayExecutions, 16) << "halves, not every row alone";
  W->AfterWork();
  EXPECT_EQ(Select(*Conn, "select count(*) from `" + Table + "`")[0], "8");
}

TEST_F(MysqlLoad, UpdateAndUpsertReplayFailedBatchesToo) {
  Create("id INT PRIMARY KEY, name VARCHAR(5)");
  Conn->ExecSQL("insert into `" + Table + "` values (1,'a'),(2,'b'),(3,'c')");
  Fill("Upsert", "id");
  auto W = Writer();
  TRun R;
  R.Load(*W, {{"1", "A"}, {"2", "too long for five"}, {"4", "D"}});
  EXPECT_EQ(R.Errors, 1) << "strict mode: a value that does not fit fails its row";
  ASSERT_EQ(R.Messages.size(), 1u);
  EXPECT_EQ(R.Messages[0].rfind("At: 1, INSERT INTO ", 0), 0u) << R.Messages[0];
  EXPECT_EQ(Content(), (std::vector<std::string>{"1|A", "2|b", "3|c", "4|D"}));
  EXPECT_TRUE(W->IsBatchMode());
}

TEST_F(MysqlLoad, BatchSizesFollowTheWeightOfARow) {
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeForWeight(19), 1000);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeForWeight(20), 800);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeForWeight(49), 200);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeForWeight(50), 100);
  std::string Cols = "id INT";
  for (int I = 0; I < 11; ++I)
    Cols += ", t" + std::to_string(I) + " VARCHAR(10)";
  for (int I = 0; I < 4; ++I)
    Cols += ", d" + std::to_string(I) + " DATETIME";
  Create(Cols); // 12 plain columns and 4 dates weigh 20
  Fill("Append");
  auto W = Writer();
  W->BeforeWork();
  EXPECT_EQ(W->Executor->BatchSize, 800);
  W->AfterWork();
  Create("id INT, t TEXT"); // a large object weighs 5
  Fill("Append");
  W->BeforeWork();
  EXPECT_EQ(W->Executor->BatchSize, 1000);
  W->AfterWork();
}

TEST_F(MysqlLoad, NTo1ReplaceEmptiesTheTableOnce) {
  Create("id INT PRIMARY KEY");
  Conn->ExecSQL("insert into `" + Table + "` values (100),(101)");
  Fill("REPLACE");
  auto W = Writer();
  TRun R;
  W->BeforeWork();
  R.Item(*W, {{"1"}, {"2"}});
  R.Item(*W, {{"3"}});
  R.Item(*W, {{"4"}, {"5"}});
  W->AfterWork();
  EXPECT_EQ(R.Errors, 0);
  EXPECT_EQ(Content(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(MysqlLoad, ATableWithoutTransactionsStoresNoRowTwice) {
  Create("id INT PRIMARY KEY, v INT", "MyISAM");
  Fill("Append");
  Rows R;
  for (int I = 0; I < 50; ++I)
    R.push_back({std::to_string(I == 20 || I == 35 ? 1 : I), std::to_string(I)});
  auto W = Writer();
  TRun Run;
  W->BeforeWork();
  EXPECT_FALSE(static_cast<TBatchOperateExecutor*>(W->Executor.get())->Transactional);
  Run.Item(*W, R);
  W->AfterWork();
  EXPECT_EQ(Run.Errors, 2);
  ASSERT_EQ(Run.Messages.size(), 1u);
  EXPECT_EQ(Run.Messages[0].rfind("At: 20, ", 0), 0u) << Run.Messages[0];
  EXPECT_NE(Run.Messages[0].find("\nAt: 35, "), std::string::npos);
  EXPECT_EQ(Select(*Conn, "select count(*), sum(v) from `" + Table + "`")[0],
            "48|" + std::to_string(1225 - 55));
}

TEST_F(MysqlLoad, StrictModeOnlyWhileLoading) {
  Create("id INT PRIMARY KEY, n INT, s VARCHAR(3)");
  Fill("Append");
  Conn->ExecSQL("set session sql_mode = ''");
  auto W = Writer();
  TRun R;
  R.Load(*W, {{"1", "5", "abcdef"}, {"2", "99999999999", "ok"}, {"3", "1", "x"}});
  EXPECT_EQ(R.Errors, 2);
  EXPECT_EQ(Content(), (std::vector<std::string>{"3|1|x"})) << "nothing cut, nothing clipped";
  EXPECT_EQ(Select(*Conn, "select @@session.sql_mode")[0], "");
}

TEST_F(MysqlLoad, UpsertWithoutAUniqueKeyWarns) {
  Create("id INT, name VARCHAR(10), UNIQUE KEY two (id, name)");
  Fill("Upsert", "id");
  auto W = Writer();
  TRun R;
  R.Load(*W, {{"1", "a"}});
  EXPECT_TRUE(W->UpsertKeyWarning);
}

TEST_F(MysqlLoad, ABlobColumnLoadsOneRowAtATime) {
  Create("id INT PRIMARY KEY, b BLOB, t TEXT");
  Fill("Append");
  auto W = Writer();
  TRun R;
  R.Load(*W,
         {{"1", std::string("\0\1\xFF", 3), ""}, {"2", "null", "null"}, {"1", "dup", "x"}, {"3", "c", "z"}});
  EXPECT_FALSE(W->IsBatchMode());
  EXPECT_EQ(R.Errors, 1);
  EXPECT_EQ(Content("id,hex(b),t"), (std::vector<std::string>{"1|0001FF|", "2|NULL|NULL", "3|63|z"}));
}

TEST_F(MysqlLoad, InjectionFixturesLeaveOtherTablesAlone) {
  const std::string Victim = testdb::UniqueName("victim");
  testdb::DropTable DropVictim(*Conn, Victim);
  Conn->ExecSQL("CREATE TABLE `" + Victim + "` (x INT)");
  Conn->ExecSQL("insert into `" + Victim + "` values (1)");
  Create("id INT PRIMARY KEY, a VARCHAR(50), b VARCHAR(50), n INT, d DATE");
  Fill("Append");
  S.DateFormats.AddLine("d=%d'%m'%Y");
  auto W = Writer();
  TRun R;
  R.Load(*W, {{"1", ":p_b_0", "b", "0); drop table " + Victim + "; -- ", "01'02'2020"},
              {"2", "ends with \\", "'); drop table " + Victim + "; -- ", "2", "03'04'2021"}});
  // Row 1's SQL text in the number column is no number: the row fails, nothing runs.
  EXPECT_EQ(R.Errors, 1);
  EXPECT_EQ(Content(),
            (std::vector<std::string>{"2|ends with \\|'); drop table " + Victim + "; -- |2|2021-04-03"}));
  EXPECT_EQ(Select(*Conn, "select count(*) from `" + Victim + "`")[0], "1");
}

TEST_F(MysqlLoad, DatesOfAutoDetectColumnsAreFoundFromTheSample) {
  SetDateFormatParserCreator([](const std::string& Kind) -> std::unique_ptr<IDateFormatParser> {
    return std::make_unique<TStructDateFormatParser>(NewKindDateFormatParser(Kind).release());
  });
  Create("id INT PRIMARY KEY, dt DATETIME, d DATE");
  Fill("Append");
  S.DBType.clear();
  S.SetDBType("MySQL"); // a parser from the creator just installed
  S.DateFormats.AddLine("dt=auto detect");
  S.DateFormats.AddLine("d=dd.mm.yyyy");
  Rows R = {{"1", "12/31/1999 11:30:00 PM", "31.12.1999"}, {"2", "01/02/2003 01:02:03 AM", "01.02.2003"}};
  auto W = Writer();
  ASSERT_TRUE(W->NeedReadSourceSample());
  W->ReadSourceSample(R);
  EXPECT_EQ(S.DateFormats.Values("dt"), "%m/%d/%Y %h:%i:%s %p");
  TRun Run;
  Run.Load(*W, R);
  SetDateFormatParserCreator(nullptr);
  EXPECT_EQ(Run.Errors, 0) << (Run.Messages.empty() ? "" : Run.Messages[0]);
  EXPECT_EQ(Content(), (std::vector<std::string>{"1|1999-12-31 23:30:00|1999-12-31",
                                                 "2|2003-01-02 01:02:03|2003-02-01"}));
}

// Numbers and dates as the cells of a sheet give them, plain or not: blanks around them go, a
// fraction beyond the six digits the server keeps is cut, numbers in a column's own notation
// keep it, on every row, also after the first rows that decided the column's notation.
TEST_F(MysqlLoad, PlainAndDressedNumbersAndDatesArriveAsTheyRead) {
  Create("id INT PRIMARY KEY, i INT, f DOUBLE, dt DATETIME, dt6 DATETIME(6)");
  Fill("Append");
  S.DateFormats.Clear();
  S.DateFormats.AddLine("dt=%Y-%m-%d %H:%i:%s");
  S.DateFormats.AddLine("dt6=%Y-%m-%d %H:%i:%s.%f");
  const Rows In = {
      {"1", "7", "2.50", "2020-01-02 03:04:05", "2020-01-02 03:04:05.123456"},
      {"2", " 42 ", " -0.125", " 2021-03-04 05:06:07 ", "2021-03-04 05:06:07.1234567"},
      {"3", "1,234", "1.5e3", "2022-05-06 07:08:09", "2022-05-06 07:08:09.5"},
      {"4", "(8)", "(0.5)", "2023-07-08 09:10:11\t", "\t2023-07-08 09:10:11.000001"},
      {"5", "-9", "1e-3", "2024-09-10 11:12:13", "2024-09-10 11:12:13.9999999"},
  };
  auto W = Writer();
  TRun R;
  R.Load(*W, In);
  EXPECT_EQ(R.Errors, 0) << (R.Messages.empty() ? "" : R.Messages[0]);
  EXPECT_EQ(Content(), (std::vector<std::string>{
                           "1|7|2.5|2020-01-02 03:04:05|2020-01-02 03:04:05.123456",
                           "2|42|-0.125|2021-03-04 05:06:07|2021-03-04 05:06:07.123456",
                           "3|1234|1500|2022-05-06 07:08:09|2022-05-06 07:08:09.500000",
                           "4|-8|-0.5|2023-07-08 09:10:11|2023-07-08 09:10:11.000001",
                           "5|-9|0.001|2024-09-10 11:12:13|2024-09-10 11:12:13.999999",
                       }));
}

// A cell that is no number in a number column must not disappear as NULL: its row fails and is
// counted, on the batch path and on the row-by-row path (a BLOB column forces that one), and
// every other row arrives.
TEST_F(MysqlLoad, ATextThatIsNoNumberFailsItsRowInsteadOfBecomingNull) {
  struct Case {
    const char* Columns;
    Rows Input;
    std::vector<std::string> Expected;
  };
  const std::vector<Case> Cases = {
      {"id INT PRIMARY KEY, n DOUBLE, t VARCHAR(9)",
       {{"1", "1.5", "a"},
        {"2", "abc", "b"},
        {"3",
         "\xE2\x88\x92"
         "0.75",
         "c"},
        {"4", "", "d"},
        {"5", "NULL", "e"},
        {"6", "NaN", "f"}},
       {"1|1.5|a", "4|NULL|d", "5|NULL|e", "6|NULL|f"}},
      {"id INT PRIMARY KEY, n INT, b BLOB",
       {{"1", "7", "a"}, {"2", "seven", "b"}, {"3", "-8", "c"}},
       {"1|7|a", "3|-8|c"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Columns);
    Create(C.Columns);
    Fill("Append");
    auto W = Writer();
    TRun R;
    R.Load(*W, C.Input);
    EXPECT_EQ(R.Errors, static_cast<int>(C.Input.size() - C.Expected.size()));
    EXPECT_EQ(Content(), C.Expected);
  }
}

namespace {

// What a writer raised, and at which call: the row index of Write, or -1 for FlushBatch.
struct TRaised {
  int At;
  std::string Message;
  bool operator==(const TRaised& O) const { return At == O.At && Message == O.Message; }
};
std::ostream& operator<<(std::ostream& Out, const TRaised& R) {
  return Out << "{" << R.At << ", " << R.Message << "}";
}

} // namespace

// While a batch runs on the server the next one fills; a failed batch is replayed before any
// later one is sent, so the table's rows arrive in the order read, and every failed row is
// reported once, with its position, by the call that waited for its batch.
TEST_F(MysqlLoad, BatchesRunWhileTheNextFillsAndFailuresKeepTheirPlaces) {
  struct Case {
    bool Overlap;
    std::vector<TRaised> Raised;
  };
  const std::vector<Case> Cases = {
      // A batch is waited for when the next one is full, and at the flush.
      {true, {{2999, "Write error at index:  1003 1007"}, {-1, "Write error at index:  3500 4100"}}},
      // One batch at a time: each one's failures come with its own last row.
      {false,
       {{1999, "Write error at index:  1003 1007"},
        {3999, "Write error at index:  3500"},
        {-1, "Write error at index:  4100"}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Overlap ? "overlapped" : "one batch at a time");
    // seq numbers the rows in the order the server stored them.
    Create("seq BIGINT AUTO_INCREMENT PRIMARY KEY, id INT UNIQUE, name VARCHAR(20)");
    Fill("Append");
    S.FieldNames.erase(S.FieldNames.begin());
    S.FieldTypes.erase("seq");
    auto W = Writer();
    W->BeforeWork();
    auto* E = dynamic_cast<TBatchOperateExecutor*>(W->Executor.get());
    ASSERT_NE(E, nullptr);
    ASSERT_EQ(E->BatchSize, 1000);
    E->Overlap = C.Overlap;
    std::vector<TRaised> Raised;
    int Errors = 0;
    std::string Bad;
    std::vector<std::string> Stored;
    auto Failed = [&](int At, const std::exception& X) {
      Raised.push_back({At, X.what()});
      Errors += W->GetBatchErrorCount();
      Bad += W->GetBatchBadRowsText();
    };
    // Rows 1003, 1007 and 3500 repeat a key of their own batch, 4100 one of the last, partial batch.
    for (int I = 0; I < 4500; ++I) {
      const bool Dup = I == 1003 || I == 1007 || I == 3500 || I == 4100;
      const int Key = Dup ? I - 1 : I;
      if (!Dup) Stored.push_back(std::to_string(Key));
      W->BeginRow();
      W->SetValue(0, std::to_string(Key));
      W->SetValue(1, "r" + std::to_string(I));
      try {
        W->Write();
      } catch (const std::exception& X) {
        Failed(I, X);
      }
    }
    try {
      W->FlushBatch();
    } catch (const std::exception& X) {
      Failed(-1, X);
    }
    W->AfterWork();
    EXPECT_EQ(Raised, C.Raised);
    EXPECT_EQ(Errors, 4);
    EXPECT_EQ(Bad,
              "\"1002\",\"r1003\"\r\n\"1006\",\"r1007\"\r\n\"3499\",\"r3500\"\r\n\"4099\",\"r4100\"\r\n");
    EXPECT_EQ(Select(*Conn, "select id from `" + Table + "` order by seq"), Stored)
        << "every good row, in the order read";
  }
}

// The caller's thread converts and binds the next batch while the server is still busy with
// the last one; an error that is no failure of the rows (here the connection is gone) reaches
// the caller as the provider raised it.
TEST_F(MysqlLoad, TheNextBatchFillsWhileTheServerWaitsAndServerErrorsArriveUnchanged) {
  Create("id INT PRIMARY KEY, name VARCHAR(20)");
  Fill("Append");
  Conn->SpecificOptions["LoadConnections"] = "1"; // both batches on the connection that is killed
  auto Other = testdb::MysqlOrSkip();
  ASSERT_TRUE(Other);
  const std::string Id = Select(*Conn, "select connection_id()")[0];
  auto W = Writer();
  W->BeforeWork();
  ASSERT_EQ(W->Executor->BatchSize, 1000);
  // The first batch waits for this lock on the server.
  Other->ExecSQL("lock tables `" + Table + "` write");
  auto Row = [&](int I) {
    W->BeginRow();
    W->SetValue(0, std::to_string(I));
    W->SetValue(1, "r" + std::to_string(I));
    W->Write();
  };
  for (int I = 0; I < 1999; ++I)
    Row(I); // returns while the first batch waits: the second one fills meanwhile
  const std::string Waiting =
      "select count(*) from information_schema.PROCESSLIST where ID = " + Id + " and STATE like '%lock%'";
  for (int Try = 0; Try < 500 && Select(*Other, Waiting)[0] != "1"; ++Try)
    usleep(10000);
  EXPECT_EQ(Select(*Other, Waiting)[0], "1") << "the first batch waits on the server all along";
  Other->ExecSQL("kill connection " + Id);
  Other->ExecSQL("unlock tables");
  try {
    Row(1999);
    FAIL() << "the first batch's connection is gone";
  } catch (const EDatabaseError& X) {
    EXPECT_TRUE(X.ErrorCode == 2006 || X.ErrorCode == 2013) << X.ErrorCode << " " << X.what();
  }
  EXPECT_THROW(W->FlushBatch(), EDatabaseError) << "so is the second's";
  EXPECT_EQ(Select(*Other, "select count(*) from `" + Table + "`")[0], "0");
  W.reset();
  Conn->Disconnect();
  Conn->Connect();
}

// A table copied within one database: the rows are read through a server-side cursor on the
// very connection the batches run on, from the caller's thread while a batch runs.
TEST_F(MysqlLoad, ReadingAndWritingShareOneConnection) {
  const std::string Source = testdb::UniqueName("src");
  testdb::DropTable DropSource(*Conn, Source);
  Conn->ExecSQL("create table `" + Source + "` (id INT PRIMARY KEY, name VARCHAR(20))");
  Conn->ExecSQL("insert into `" + Source + "` select seq, concat('n', seq) from seq_1_to_5500");
  Create("id INT PRIMARY KEY, name VARCHAR(20)");
  Fill("Append");
  auto W = Writer();
  W->BeforeWork();
  TUniQuery Q(Conn.get());
  Q.UniDirectional = true;
  Q.FetchRows = 50;
  Q.SetSQL("select id, name from `" + Source + "` order by id");
  Q.Open();
  int Read = 0;
  for (; !Q.Eof(); Q.Next(), ++Read) {
    W->BeginRow();
    W->SetValue(0, Q.Fields(0).AsString());
    W->SetValue(1, Q.Fields(1).AsString());
    W->Write();
  }
  Q.Close();
  W->FlushBatch();
  W->AfterWork();
  EXPECT_EQ(Read, 5500);
  EXPECT_EQ(Select(*Conn, "select count(*), sum(id), sum(name = concat('n', id)) from `" + Table + "`")[0],
            "5500|15127750|5500");
}

// The arrays are filled in place and serve every other batch again: a value that a row does not
// set, or a row abandoned after a value failed, leaves nothing of an earlier row behind.
TEST_F(MysqlLoad, ArrayElementsCarryNothingOverFromEarlierBatches) {
  Create("id INT PRIMARY KEY, t VARCHAR(60), n INT");
  Fill("Append");
  auto W = Writer();
  W->BeforeWork();
  ASSERT_EQ(W->Executor->BatchSize, 1000);
  for (int I = 0; I < 2500; ++I) {
    if (I == 2000) {
      // Abandoned: its number cannot be read, so the converter never writes it.
      W->BeginRow();
      W->SetValue(0, "99999");
      W->SetValue(1, "abandoned");
      EXPECT_ANY_THROW(W->SetValue(2, "abc"));
    }
    W->BeginRow();
    W->SetValue(0, std::to_string(I));
    if (I < 2000) {
      W->SetValue(1, "text " + std::to_string(I) + " long enough for the heap");
      W->SetValue(2, std::to_string(I));
    }
    W->Write();
  }
  W->FlushBatch();
  W->AfterWork();
  EXPECT_EQ(Select(*Conn, "select count(*), count(t), count(n), max(id) from `" + Table + "`")[0],
            "2500|2000|2000|2499");
  EXPECT_EQ(Select(*Conn, "select t from `" + Table + "` where id = 1999")[0],
            "text 1999 long enough for the heap");
}

namespace {
// Rows of an update or upsert whose keys come back in the next batch or the one after (row r
// has key 2 * (r % 1500), and the table starts with keys 0 to 1999, so an upsert inserts the
// rest), with rows that fail (a number beyond INT) among them; what the table ends with is
// worked out here, row by row in the order read.
struct TUpdateRun {
  Rows In;
  std::map<int, std::string> Expected; // key -> "n|ts"
  std::string Bad;
  int Failed = 0;
};
// The row as the bad-row text holds it.
std::string BadLine(const std::vector<std::string>& Row) {
  return "\"" + Row[0] + "\",\"" + Row[1] + "\",\"" + Row[2] + "\"\r\n";
}
TUpdateRun SharedKeyRows(bool Upsert) {
  TUpdateRun U;
  for (int K = 0; K < 2000; ++K)
    U.Expected[K] = "0|NULL";
  for (int R = 0; R < 9000; ++R) {
    const int K = 2 * (R % 1500);
    const bool Fails = R == 999 || R == 4500 || R == 4501 || R == 8499; // keys that exist
    const std::string N = Fails ? "99999999999" : std::to_string(R);
    const std::string Ts = "2021-06-01 12:" + std::to_string(10 + R % 50) + ":00";
    U.In.push_back({std::to_string(K), N, Ts});
    if (Fails) {
      U.Bad += BadLine(U.In.back());
      ++U.Failed;
    } else if (Upsert || U.Expected.count(K)) // the writer's session is at +05:00, this test reads at +00:00
      U.Expected[K] = N + "|2021-06-01 07:" + std::to_string(10 + R % 50) + ":00";
  }
  return U;
}
// Rows of an append into an empty table, batches of 1000: row r has key r, but rows 1000-1009
// repeat keys 500-509 of the batch before and rows 3000-3009 keys 1600-1609 of the batch before
// that one. Rows 990 (in the batch that holds keys 500-509, after them), 1605 (so that row 3005
// stores its key) and 4999 (the last batch) fail with a number beyond INT; a key already stored
// fails as a duplicate. What the table ends with is worked out here, in the order read.
TUpdateRun RepeatedKeyAppendRows() {
  TUpdateRun U;
  for (int R = 0; R < 5000; ++R) {
    const int K = R >= 1000 && R < 1010 ? R - 500 : R >= 3000 && R < 3010 ? R - 1400 : R;
    const bool TooBig = R == 990 || R == 1605 || R == 4999;
    const std::string N = TooBig ? "99999999999" : std::to_string(R);
    const std::string Ts = "2021-06-01 12:" + std::to_string(10 + R % 50) + ":00";
    U.In.push_back({std::to_string(K), N, Ts});
    if (TooBig || U.Expected.count(K)) {
      U.Bad += BadLine(U.In.back());
      ++U.Failed;
    } else { // the writer's session is at +05:00, this test reads at +00:00
      U.Expected[K] = N + "|2021-06-01 07:" + std::to_string(10 + R % 50) + ":00";
    }
  }
  return U;
}
} // namespace

// An append by an integer primary key, or an update or upsert by one, runs its batches on several connections
// side by side; batches that share a key wait for each other, failed rows are found and reported as on one
// connection, and the second connection reads values as the writer's does (here: its time zone).
TEST_F(MysqlLoad, AnUpdateByAnIntegerKeyRunsBatchesSideBySideWithTheSameOutcome) {
  for (const char* Load : {"Update", "Upsert", "Append"})
    for (const char* Connections : {"3", "2", "1"}) {
      SCOPED_TRACE(std::string(Load) + " on connections: " + Connections);
      const bool Append = std::string(Load) == "Append";
      const TUpdateRun U = Append ? RepeatedKeyAppendRows() : SharedKeyRows(std::string(Load) == "Upsert");
      Create("id BIGINT PRIMARY KEY, n INT, ts TIMESTAMP NULL");
      if (!Append) Conn->ExecSQL("insert into `" + Table + "` (id, n) select seq, 0 from seq_0_to_1999");
      Fill(Load, Append ? "" : "id");
      S.DateFormats.Clear();
      S.DateFormats.AddLine("ts=%Y-%m-%d %H:%i:%s");
      Conn->SpecificOptions["LoadConnections"] = Connections;
      Conn->ExecSQL("set time_zone = '+05:00'");
      auto W = Writer();
      TRun R;
      W->BeforeWork();
      auto* E = dynamic_cast<TBatchOperateExecutor*>(W->Executor.get());
      ASSERT_NE(E, nullptr);
      EXPECT_EQ(E->Lanes(), std::atoi(Connections));
      ASSERT_EQ(E->BatchSize, 1000);
      R.Item(*W, U.In);
      W->AfterWork();
      Conn->ExecSQL("set time_zone = '+00:00'");
      EXPECT_EQ(R.Errors, U.Failed);
      EXPECT_EQ(U.Failed, Append ? 22 : 4);
      EXPECT_EQ(R.BadText, U.Bad);
      std::vector<std::string> Want;
      for (const auto& [K, V] : U.Expected)
        Want.push_back(std::to_string(K) + "|" + V);
      EXPECT_EQ(Content("id, n, ts"), Want);
    }
  Conn->SpecificOptions.erase("LoadConnections");
}

// Batches run side by side only where their order cannot change what the table ends with; an
// update that cannot have a second connection runs whole on the first.
TEST_F(MysqlLoad, BatchesRunSideBySideOnlyWhereTheirOrderCannotMatter) {
  struct Case {
    const char* Why;
    std::string Columns, Load, Key, Engine, Extra;
    bool SideBySide;
  };
  const std::string Other = testdb::UniqueName("child");
  testdb::DropTable DropOther(*Conn, Other);
  const std::vector<Case> Cases = {
      {"an integer primary key", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Update", "id", "InnoDB", "",
       true},
      {"a text key", "id VARCHAR(10) PRIMARY KEY, n INT, t VARCHAR(20)", "Update", "id", "InnoDB", "", false},
      {"a unique index on a column the update sets", "id INT PRIMARY KEY, n INT, t VARCHAR(20) UNIQUE",
       "Update", "id", "InnoDB", "", false},
      {"a key that is unique but not the primary key", "id INT UNIQUE, n INT, t VARCHAR(20)", "Update", "id",
       "InnoDB", "", false},
      {"a table without transactions", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Update", "id", "MyISAM",
       "", false},
      {"an upsert by an integer primary key", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Upsert", "id",
       "InnoDB", "", true},
      {"an upsert into a table with another unique index, on a column it does not set",
       "id INT PRIMARY KEY, n INT, t VARCHAR(20), u INT UNIQUE", "Upsert", "id", "InnoDB", "u", false},
      {"an upsert into a table that numbers its rows",
       "id INT PRIMARY KEY, n INT, t VARCHAR(20), seq INT AUTO_INCREMENT, KEY (seq)", "Upsert", "id",
       "InnoDB", "seq", false},
      {"an append", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Append", "", "InnoDB", "", true},
      {"an append into a table that numbers its rows",
       "id INT PRIMARY KEY, n INT, t VARCHAR(20), seq INT AUTO_INCREMENT, KEY (seq)", "Append", "", "InnoDB",
       "seq", false},
      {"an append into a table with another unique index, on a column it does not set",
       "id INT PRIMARY KEY, n INT, t VARCHAR(20), u INT UNIQUE", "Append", "", "InnoDB", "u", false},
      {"an append into a table without a primary key", "id INT, n INT, t VARCHAR(20)", "Append", "", "InnoDB",
       "", false},
      {"an append into a table whose key is unique but not the primary key",
       "id INT UNIQUE, n INT, t VARCHAR(20)", "Append", "", "InnoDB", "", false},
      {"a replace", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Replace", "", "InnoDB", "", false},
      {"a trigger", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Update", "id", "InnoDB", "trigger", false},
      {"a foreign key to the table", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Update", "id", "InnoDB",
       "child", false},
      {"a temporary table of the same name", "id INT PRIMARY KEY, n INT, t VARCHAR(20)", "Update", "id",
       "InnoDB", "temporary", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Why);
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Other + "`");
    Create(C.Columns, C.Engine);
    Conn->ExecSQL("insert into `" + Table + "` (id, n) values (1, 0), (2, 0)");
    if (C.Extra == "trigger")
      Conn->ExecSQL("create trigger `" + Table + "_t` before update on `" + Table +
                    "` for each row set new.n = new.n + 1");
    if (C.Extra == "child")
      Conn->ExecSQL("create table `" + Other + "` (x INT, foreign key (x) references `" + Table + "` (id))");
    Fill(C.Load, C.Key);
    if (C.Extra == "u" || C.Extra == "seq") { // a column the load leaves alone
      S.FieldNames.pop_back();
      S.FieldTypes.erase(C.Extra);
    }
    if (C.Extra == "temporary")
      Conn->ExecSQL("create temporary table `" + Table + "` as select * from `" + Table + "`");
    auto W = Writer();
    W->BeforeWork();
    auto* E = dynamic_cast<TBatchOperateExecutor*>(W->Executor.get());
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Lanes() > 1, C.SideBySide) << E->Lanes();
    TRun R;
    R.Item(*W, {{C.Load == "Append" ? "3" : "2", "7", "two"}});
    W->AfterWork();
    EXPECT_EQ(R.Errors, 0);
    if (C.Extra == "temporary") {
      EXPECT_EQ(Content("id, n, t"), (std::vector<std::string>{"1|0|NULL", "2|7|two"}));
      Conn->ExecSQL("drop temporary table `" + Table + "`");
      EXPECT_EQ(Content("id, n, t"), (std::vector<std::string>{"1|0|NULL", "2|0|NULL"}))
          << "the table the temporary one hides is untouched";
    } else if (C.Load == "Update") {
      EXPECT_EQ(Content("id, n, t"),
                (std::vector<std::string>{"1|0|NULL", C.Extra == "trigger" ? "2|8|two" : "2|7|two"}));
    } else if (C.Load == "Append") {
      EXPECT_EQ(Content("id, n, t"), (std::vector<std::string>{"1|0|NULL", "2|0|NULL", "3|7|two"}));
    }
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Other + "`");
  }

  // A second connection that cannot be had (here its password no longer holds).
  auto One = testdb::MysqlOrSkip();
  ASSERT_TRUE(One);
  One->SetPassword("no longer the password");
  Create("id INT PRIMARY KEY, n INT, t VARCHAR(20)");
  Conn->ExecSQL("insert into `" + Table + "` (id, n) select seq, 0 from seq_1_to_3000");
  Fill("Update", "id");
  TMysqlWriter W;
  W.SetConnection(One.get());
  W.SetTableStruct(&S);
  W.BeforeWork();
  EXPECT_EQ(dynamic_cast<TBatchOperateExecutor*>(W.Executor.get())->Lanes(), 1);
  Rows In;
  for (int I = 1; I <= 3000; ++I)
    In.push_back({std::to_string(I), std::to_string(I), "t"});
  TRun R;
  R.Item(W, In);
  W.AfterWork();
  EXPECT_EQ(R.Errors, 0);
  EXPECT_EQ(Select(*Conn, "select count(*), sum(n = id) from `" + Table + "`")[0], "3000|3000");
}

// A batch that shares keys with one still on the server waits for it. Here the first batch is
// held by a row lock on its first row while the second, which updates its other keys, is ready:
// run at once, the second would be overwritten by the first when the lock goes.
TEST_F(MysqlLoad, ABatchWaitsForTheBatchesItSharesKeysWith) {
  // The held first batch has the highest key of both, or the second one has: the second waits
  // either way.
  for (const auto& [First, Second] : {std::pair{5000, 6000}, std::pair{6000, 5000}}) {
    SCOPED_TRACE(First);
    Rows In;
    for (int R = 0; R < 2000; ++R)
      In.push_back({std::to_string(R == 0 ? First : R == 1000 ? Second : R % 1000), std::to_string(R)});
    TRun R;
    UpdateWhileARowIsHeld(
        6001, First, [](const std::string& Id) { return "ID = " + Id + " and INFO like 'update%'"; }, In, R);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(R.Errors, 0);
    EXPECT_EQ(Select(*Conn, "select count(*), sum(n = id + 1000) from `" + Table +
                                "` where id between 1 and 999")[0],
              "999|999")
        << "the second batch's values, written last";
    EXPECT_EQ(
        Select(*Conn, "select n from `" + Table + "` where id in (5000, 6000) order by id"),
        (First == 5000 ? std::vector<std::string>{"0", "1000"} : std::vector<std::string>{"1000", "0"}));
  }
}

// A failed batch is replayed alone: here the second batch waits on a row lock when the first
// one's failure is handled, and the first one's rows arrive only once the second has ended.
TEST_F(MysqlLoad, AFailedBatchIsReplayedOnceTheOtherConnectionsAreDone) {
  Rows In;
  for (int R = 0; R < 3000; ++R)
    In.push_back({std::to_string(R), R == 500 ? "99999999999" : "1"});
  TRun R;
  std::string StoredWhileWaiting;
  // The second batch, on another connection, waits for the lock.
  UpdateWhileARowIsHeld(
      3000, 1000,
      [&](const std::string& Id) { return "ID <> " + Id + " and INFO like 'update `%" + Table + "`%'"; }, In,
      R,
      [&](TUniConnection& Other) {
        StoredWhileWaiting =
            Select(Other, "select count(*) from `" + Table + "` where id < 1000 and n = 1")[0];
      });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(StoredWhileWaiting, "0") << "the first batch's replay waited for the second batch";
  EXPECT_EQ(R.Errors, 1);
  EXPECT_EQ(Select(*Conn, "select count(*), sum(n = 1), sum(id = 500 and n = 0) from `" + Table + "`")[0],
            "3000|2999|1");
}

// A date-time with a zone arrives in the zone of the load connection's session: the TIMESTAMP
// holds the instant, the DATETIME the wall-clock time there. A trailing "Z" is UTC, with an
// explicit format as with a detected one; a value without a zone is taken as written.
TEST_F(MysqlLoad, ZonedDateTimesArriveInTheSessionsZone) {
  SetDateFormatParserCreator([](const std::string& Kind) -> std::unique_ptr<IDateFormatParser> {
    return std::make_unique<TStructDateFormatParser>(NewKindDateFormatParser(Kind).release());
  });
  const Rows All = {{"1", "2023-06-15T10:20:30+02:00", "2023-06-15T10:20:30+02:00"},
                    {"2", "2023-06-15T10:20:30Z", "2023-06-15T10:20:30Z"},
                    {"3", "2023-06-15T23:30:00-01:00", "2023-06-15T23:30:00-01:00"},
                    {"4", "2023-06-15T10:20:30", "2023-06-15T10:20:30"}};
  const std::vector<std::string> Expected = {
      "1|1686817230|2023-06-15 13:20:30", "2|1686824430|2023-06-15 15:20:30",
      "3|1686875400|2023-06-16 05:30:00", "4|1686806430|2023-06-15 10:20:30"};
  for (const char* Format : {"auto detect", "%Y-%m-%dT%H:%i:%s"}) {
    SCOPED_TRACE(std::string("format '") + Format + "'");
    const bool Explicit = std::string(Format) != "auto detect";
    // A column of offsets is detected as one; a format without a zone takes "Z" and zone-less values.
    const Rows In = Explicit ? Rows{All[1], All[3]} : Rows{All[0], All[2]};
    Create("id INT PRIMARY KEY, ts TIMESTAMP NULL, dt DATETIME NULL");
    Fill("Append");
    S.DBType.clear();
    S.SetDBType("MySQL");
    S.DateFormats.Clear();
    S.DateFormats.AddLine(std::string("ts=") + Format);
    S.DateFormats.AddLine(std::string("dt=") + Format);
    Conn->ExecSQL("set time_zone = '+05:00'");
    auto W = Writer();
    W->ReadSourceSample(In);
    TRun R;
    R.Load(*W, In);
    Conn->ExecSQL("set time_zone = '+00:00'");
    EXPECT_EQ(R.Errors, 0) << (R.Messages.empty() ? "" : R.Messages[0]);
    const std::vector<std::string> Want = Explicit ? std::vector<std::string>{Expected[1], Expected[3]}
                                                   : std::vector<std::string>{Expected[0], Expected[2]};
    EXPECT_EQ(Content("id, unix_timestamp(ts), dt"), Want);
  }
  SetDateFormatParserCreator(nullptr);
}

// The connections of side-by-side batches come from config.ini [DBImport] LoadConnections; under
// an error limit one connection runs them, so that the run stops within one batch of the limit.
TEST_F(MysqlLoad, LoadConnectionsComeFromTheSettingsAndAnErrorLimitKeepsOne) {
  TempConfig Config;
  platform::rtl::ForceDirectories(GetAppDataDir());
  struct {
    const char* Setting;
    int ErrorsToAllow;
    int Lanes;
  } Cases[] = {{"", 0, 4}, {"2", 0, 2}, {"1", 0, 1}, {"3", 5, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string("LoadConnections=") + C.Setting +
                 " ErrorsToAllow=" + std::to_string(C.ErrorsToAllow));
    {
      platform::rtl::IniFile Ini(GetAppDataDir() + "config.ini");
      Ini.WriteString("DBImport", "LoadConnections", C.Setting);
      Ini.UpdateFile();
    }
    TDBImportSettings::Load();
    Create("id INT PRIMARY KEY, n INT");
    Fill("Update", "id");
    auto W = Writer();
    W->ErrorsToAllow = C.ErrorsToAllow;
    W->BeforeWork();
    auto* E = dynamic_cast<TBatchOperateExecutor*>(W->Executor.get());
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Lanes(), C.Lanes);
    W->AfterWork();
  }
  TDBImportSettings::LoadConnections() = 4;
}
