// The write strategies that no MySQL load chooses by itself (values array, simple upsert, bulk
// loader), and the row-by-row executor when the server ends its transaction.
#include "database/OneByOneExecutor.h"
#include "database/UniDBWriter.h"
#include "platform/db/Query.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A MySQL writer with a chosen write method.
class TMethodWriter : public TUniDBWriter {
public:
  explicit TMethodWriter(std::string M) : Method(std::move(M)) {}
  std::string Method;
  // Sets WriteMethod to the name given at construction instead of choosing one.
  void GetWriteMethod() override { WriteMethod = Method; }
};

std::vector<std::string> Content(TUniConnection& C, const std::string& Table) {
  // Rows come back joined with |; order by 1 sorts on id, so the results compare in key order.
  return testdb::SelectRows(C, "select * from `" + Table + "` order by 1");
}

class Executors : public ::testing::Test {
protected:
  void SetUp() override {
    Conn = testdb::MysqlOrSkip();
    // Skips every test of the fixture when no MySQL server is reachable.
    if (!Conn) GTEST_SKIP() << "no test MariaDB";
    Table = testdb::UniqueName("exec");
    Drop = std::make_unique<testdb::DropTable>(*Conn, Table);
  }
  void Make(const std::string& Cols, std::vector<std::string> Names, std::map<std::string, TFieldType> Types,
            const std::string& Load) {
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Cols + ")");
    S.SetDBType("MySQL");
    S.TableName = Table;
    S.FieldNames = std::move(Names);
    S.FieldTypes = std::move(Types);
    S.LoadType = Load;
    // Upserts always match rows on the id column.
    S.UpdateKey = "id";
  }
  // Runs the rows; answers the error messages.
  std::vector<std::string> Run(TUniDBWriter& W, const std::vector<std::vector<std::string>>& Rows) {
    std::vector<std::string> Errors;
    W.SetConnection(Conn.get());
    W.SetTableStruct(&S);
    // BeforeWork readies the writer; each row then takes BeginRow, one SetValue per field and
    // Write.
    W.BeforeWork();
    for (const auto& R : Rows) {
      W.BeginRow();
      // A failing row adds its message and the loop goes on with the next row.
      try {
        for (size_t I = 0; I < R.size(); ++I)
          W.SetValue(static_cast<int>(I), R[I]);
        W.Write();
      } catch (const std::exception& E) {
        Errors.push_back(E.what());
      }
    }
    try {
      // Rows still held in a batch are written here, and a failure is collected like a row's.
      if (W.IsBatchMode()) W.FlushBatch();
    } catch (const std::exception& E) {
      Errors.push_back(E.what());
    }
    W.AfterWork();
    return Errors;
  }
  std::unique_ptr<TUniConnection> Conn;
  std::string Table;
  std::unique_ptr<testdb::DropTable> Drop;
  TTableStruct S;
};

} // namespace

TEST_F(Executors, ValuesArraySkipsDuplicatesOnMysql) {
  Make("id INT PRIMARY KEY, name VARCHAR(10)", {"id", "name"}, {{"id", ftInteger}, {"name", ftString}},
       "Append");
  std::vector<std::vector<std::string>> Rows;
  for (int I = 0; I < 250; ++I)
    Rows.push_back({std::to_string(I == 120 ? 1 : I), "n'" + std::to_string(I)});
  TMethodWriter W("values_array");
  auto Errors = Run(W, Rows);
  EXPECT_TRUE(W.IsBatchMode());
  EXPECT_TRUE(Errors.empty()) << "insert ignore turns the duplicate into a warning";
  auto C = Content(*Conn, Table);
  ASSERT_EQ(C.size(), 249u);
  EXPECT_EQ(C[1], "1|n'1");
}

TEST_F(Executors, ValuesArrayReplaysAFailedStatement) {
  Make("id INT PRIMARY KEY, name VARCHAR(10)", {"id", "name"}, {{"id", ftInteger}, {"name", ftString}},
       "Append");
  // "insert ignore" downgrades most row errors; a signal is not downgraded.
  Conn->ExecSQL(
      "CREATE TRIGGER `" + Table + "_bad` BEFORE INSERT ON `" + Table +
      "` FOR EACH ROW BEGIN IF NEW.name = 'bad' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
      "END IF; END");
  TMethodWriter W("values_array");
  W.SetConnection(Conn.get());
  W.SetTableStruct(&S);
  W.BeforeWork();
  std::string Error;
  // All three rows wait in the batch until FlushBatch; the trigger refuses the middle one.
  for (const auto& R : std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "bad"}, {"3", "c"}}) {
    W.BeginRow();
    W.SetValue(0, R[0]);
    W.SetValue(1, R[1]);
    W.Write();
  }
  try {
    W.FlushBatch();
  } catch (const std::exception& E) {
    Error = E.what();
  }
  // The index counts from 0, so 1 is the second row, 'bad'; the rows around it are still written.
  EXPECT_EQ(Error, "Write error at index:  1");
  EXPECT_EQ(W.GetBatchErrorCount(), 1);
  // Each bad row follows a CRLF, its values comma-separated with text quoted.
  EXPECT_EQ(W.GetBatchBadRowsText(), "\r\n2,'bad'");
  EXPECT_EQ(W.GetBatchErrorText().rfind("At: 1, refused", 0), 0u) << W.GetBatchErrorText();
  W.AfterWork();
  EXPECT_EQ(Content(*Conn, Table), (std::vector<std::string>{"1|a", "3|c"}));
}

TEST_F(Executors, SimpleUpsertUpdatesOrInserts) {
  Make("id INT PRIMARY KEY, name VARCHAR(20)", {"id", "name"}, {{"id", ftInteger}, {"name", ftString}},
       "Upsert");
  Conn->ExecSQL("insert into `" + Table + "` values (1, 'old')");
  TMethodWriter W("simple_upsert");
  // :p_id_0 checks that text looking like a parameter is stored as given; x is no integer key.
  auto Errors = Run(W, {{"1", ":p_id_0"}, {"x", "bad"}, {"2", "new'"}});
  EXPECT_FALSE(W.IsBatchMode());
  ASSERT_EQ(Errors.size(), 1u) << "a key that is no number fails its row only";
  // Row 1 was updated from old and row 2 inserted; the failed row left nothing.
  EXPECT_EQ(Content(*Conn, Table), (std::vector<std::string>{"1|:p_id_0", "2|new'"}));
}

TEST_F(Executors, LoaderLoadsInBlocks) {
  Make("id INT PRIMARY KEY, amount DOUBLE, at DATETIME, name VARCHAR(20)", {"id", "amount", "at", "name"},
       {{"id", ftInteger}, {"amount", ftFloat}, {"at", ftDateTime}, {"name", ftString}}, "Append");
  std::vector<std::vector<std::string>> Rows;
  for (int I = 0; I < 4500; ++I)
    Rows.push_back(
        {std::to_string(I), std::to_string(I) + ".5", "2020-01-02 03:04:05", I == 7 ? "null" : "a\tb\\c"});
  // One row more with an empty number; it alone fails, and the 4500 rows before it load.
  Rows.push_back({"4500", "", "2020-01-02", "empty number"});
  TMethodWriter W("loader");
  auto Errors = Run(W, Rows);
  ASSERT_EQ(Errors.size(), 1u) << "an empty number is an error for the loader";
  auto C = Content(*Conn, Table);
  ASSERT_EQ(C.size(), 4500u);
  EXPECT_EQ(C[7], "7|7.5|2020-01-02 03:04:05|NULL");
  EXPECT_EQ(C[4499], "4499|4499.5|2020-01-02 03:04:05|a\tb\\c");
}

TEST_F(Executors, RowsOfATransactionEndedByADeadlockAreSentAgain) {
  Make("id INT PRIMARY KEY, b BLOB", {"id", "b"}, {{"id", ftInteger}, {"b", ftBlob}}, "Append");
  auto Other = testdb::MysqlOrSkip();
  TMysqlWriter W;
  W.SetConnection(Conn.get());
  W.SetTableStruct(&S);
  W.BeforeWork();
  ASSERT_FALSE(W.IsBatchMode());
  auto Row = [&](int Id) {
    W.BeginRow();
    W.SetValue(0, std::to_string(Id));
    W.SetValue(1, "x");
    W.Write();
  };
  // Row 1 is written in our open transaction, so we hold its lock when the other session asks for
  // it.
  Row(1);
  // The other session holds row 2 and many more, so the server picks our lighter transaction
  // as the deadlock victim; then it asks for our row 1.
  Other->StartTransaction();
  for (int I = 1000; I < 1100; ++I)
    Other->ExecSQL("insert into `" + Table + "` values (" + std::to_string(I) + ", 'o')");
  Other->ExecSQL("insert into `" + Table + "` values (2, 'o')");
  std::thread Waiter([&] {
    try {
      Other->ExecSQL("select * from `" + Table + "` where id = 1 for update");
    } catch (...) {
    }
    Other->Rollback();
  });
  // Gives the waiter time to block on row 1 before we ask for row 2, which closes the cycle.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Row(2); // deadlock: the server ends our transaction, row 1 is sent again
  Waiter.join();
  Row(3);
  // The row-by-row executor keeps the resend counters.
  auto* E = dynamic_cast<TOneByOneExecutor*>(W.Executor.get());
  ASSERT_NE(E, nullptr);
  // One row was sent again after the deadlock, and no resend failed.
  EXPECT_EQ(E->RerunRowCount, 1);
  EXPECT_EQ(E->RerunErrorCount, 0);
  W.AfterWork();
  EXPECT_EQ(Content(*Conn, Table), (std::vector<std::string>{"1|x", "2|x", "3|x"}));
}
