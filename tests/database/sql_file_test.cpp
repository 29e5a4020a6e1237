// The SQL script of a table destination: the bytes of each load type, the same table as the
// direct load when the mariadb client runs it, and values that must stay data.
#include "database/SqlWriter.h"
#include "database/UniDBWriter.h"
#include "platform/db/Query.h"
#include "platform/rtl/FileUtils.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The table the client test creates has these five columns in the order and types that Struct
// declares. That way the script and the direct load write into the same shape.
const char* const Columns = "id INT PRIMARY KEY, name VARCHAR(50), amount DECIMAL(10,2), at DATETIME, d DATE";

// Sample rows whose values the golden files record. They include a quote in a text, the word null
// as text, an empty amount, a zero datetime with a fraction, a text ending in a backslash, a
// 4-byte UTF-8 character with CR LF inside a text, and amounts with a separator or parentheses.
// The d values follow the "%d'%m'%Y" format from Struct, so "29'02'2000" is a leap day.
Rows SampleRows() {
  return {{"1", "it's", "1,234.5", "2020-01-02 03:04:05", "01'02'2020"},
          {"2", "null", "", "0000-00-00 00:00:00.0", ""},
          {"3", "ends with \\", "(7)", "2021-12-31 23:59:59", "31'12'2021"},
          {"5", "emoji \xF0\x9F\x98\x80 line\r\nbreak", "-0.5", "1999-12-31 00:00:00", "29'02'2000"}};
}

// Drives a writer as a load does: BeforeWork, then for each row BeginRow, SetValue by column index
// and Write. If SetValue throws, the row is counted in Failed (when given) and skipped without
// Write. In batch mode the held rows are flushed before AfterWork.
void RunRows(TDataWriter& W, const Rows& R, int* Failed = nullptr) {
  W.BeforeWork();
  for (const auto& Row : R) {
    W.BeginRow();
    try {
      for (size_t I = 0; I < Row.size(); ++I)
        W.SetValue(static_cast<int>(I), Row[I]);
    } catch (const std::exception&) {
      if (Failed) ++*Failed;
      continue;
    }
    W.Write();
  }
  if (W.IsBatchMode()) W.FlushBatch();
  W.AfterWork();
}

std::string ReadAll(const std::string& Path) {
  return platform::rtl::ReadFileText(Path);
}

// Each test writes into its own directory, named with the process id under gtest's temp directory.
// TearDown removes that directory with everything in it.
class SqlFile : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = ::testing::TempDir() + "sqlfile-" + std::to_string(::getpid()) + "/";
    platform::rtl::ForceDirectories(Dir);
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }
  // Describes the table for MySQL with key id and one date format per date field. Write calls it
  // before each script, so LoadType and TableName are set anew every time.
  void Struct(const std::string& Load, const std::string& Table = "sqlfile_t") {
    S.SetDBType("MySQL");
    S.TableName = Table;
    S.LoadType = Load;
    S.UpdateKey = "id";
    S.FieldNames = {"id", "name", "amount", "at", "d"};
    S.FieldTypes = {
        {"id", ftInteger}, {"name", ftString}, {"amount", ftBCD}, {"at", ftDateTime}, {"d", ftDate}};
    S.DateFormats.Clear();
    S.DateFormats.AddLine("at=%Y-%m-%d %H:%i:%s");
    S.DateFormats.AddLine("d=%d'%m'%Y");
  }
  // Writes R as a UTF-8 script named after the load type and returns the file name the writer
  // used.
  std::string Write(const std::string& Load, const Rows& R, int* Failed = nullptr) {
    Struct(Load);
    TSqlWriter W;
    W.SetFileName(Dir + Load + ".sql");
    W.SetEncoding("UTF-8");
    W.SetTableStruct(S);
    RunRows(W, R, Failed);
    return W.FileName;
  }
  std::string Dir;
  TTableStruct S;
};

// The mariadb client on the test server; false when it fails.
bool RunClient(const std::string& File) {
  // Connects through the socket when no host is set, and through host and port otherwise. The
  // script is fed on standard input, and only an exit status of 0 counts as success.
  const test_env::MysqlServer M = test_env::ReadMysqlServer();
  std::string Cmd = "mariadb --default-character-set=utf8mb4 -u '" + M.User + "' -p'" + M.Password + "' ";
  Cmd += M.Host.empty() ? "--socket='" + M.Socket + "' "
                        : "-h '" + M.Host + "' -P " + std::to_string(M.Port) + " ";
  Cmd += "'" + M.Database + "' < '" + File + "'";
  return std::system(Cmd.c_str()) == 0;
}

// Names are read as hex so that their bytes compare exactly whatever the client charset is.
// Ordering by id lets two loads compare row by row.
std::vector<std::string> Content(TUniConnection& C, const std::string& Table) {
  return testdb::SelectRows(C, "select id, hex(name), amount, at, d from `" + Table + "` order by id");
}

} // namespace

// Every load type has its golden file: a new type fails here until it has one.
TEST_F(SqlFile, EachLoadTypeMatchesItsGoldenFile) {
  // Each load type's script is compared byte for byte with
  // TABULON_TEST_DATA_DIR/sqlfile/<type>.sql.
  for (const TLoadType Type : LoadTypes) {
    const std::string Load = LoadTypeName(Type);
    const std::string File = Write(Load, SampleRows());
    const std::string Golden = std::string(TABULON_TEST_DATA_DIR) + "/sqlfile/" + Load + ".sql";
    EXPECT_EQ(ReadAll(File), ReadAll(Golden)) << Load;
  }
}

// The same file name is written three times. First comes UTF-8 with BOM, whose bytes must begin
// with EF BB BF and "set names utf8mb4;". Then comes Unicode, which must move the previous file to
// ".bak" and start with FF FE and "s" as 73 00. The "é" (C3 A9 in UTF-8) becomes E9 00 between
// quotes. Last comes big endian, which starts with FE FF and 00 73.
TEST_F(SqlFile, EncodingsAndTheBackup) {
  Struct("Append");
  TSqlWriter W;
  W.SetFileName(Dir + "enc.sql");
  W.SetTableStruct(S);
  W.Encoding = "UTF-8 + BOM";
  RunRows(W, {{"1", "\xC3\xA9", "", "", ""}});
  const std::string First = ReadAll(W.FileName);
  EXPECT_EQ(First.rfind("\xEF\xBB\xBF"
                        "set names utf8mb4;",
                        0),
            0u);
  W.Encoding = "Unicode";
  RunRows(W, {{"1", "\xC3\xA9", "", "", ""}});
  EXPECT_EQ(ReadAll(W.FileName + ".bak"), First) << "the previous file is kept";
  const std::string U = ReadAll(W.FileName);
  EXPECT_EQ(U.substr(0, 4), std::string("\xFF\xFEs\0", 4));
  EXPECT_NE(U.find(std::string("'\0\xE9\0'\0", 6)), std::string::npos);
  W.Encoding = "Unicode Big Endian";
  RunRows(W, {{"1", "x", "", "", ""}});
  EXPECT_EQ(ReadAll(W.FileName).substr(0, 4), std::string("\xFE\xFF\0s", 4));
}

// Row 4's amount is no number, so SetValue throws. Failed becomes 1, and none of the row's text
// reaches the script. Row 6 still follows with CR LF line ends, and its empty datetime and date
// become null.
TEST_F(SqlFile, AValueThatIsNoNumberFailsItsRow) {
  int Failed = 0;
  const std::string File =
      Write("Append",
            {{"4", ":p_amount_0", "0); drop table victim; -- ", "2020-01-01 00:00:00", ""},
             {"6", "x", "1", "", ""}},
            &Failed);
  EXPECT_EQ(Failed, 1);
  const std::string Script = ReadAll(File);
  EXPECT_NE(Script.find("\r\ninsert into `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`) \r\n"
                        "  values (6,'x',1,null,null) ;\r\n"),
            std::string::npos)
      << Script;
  EXPECT_EQ(Script.find("victim"), std::string::npos) << Script;
}

// For each load type the table is reset twice: once before the client runs the script and once
// before a TMysqlWriter loads the same rows directly. Both results must be equal. Row 8 carries a
// quote, a drop statement for the Victim table and a trailing backslash, and at the end Victim
// must still hold its one row.
TEST_F(SqlFile, TheClientBuildsTheSameTableAsTheDirectLoad) {
  TABULON_MYSQL_OR_SKIP(Conn);
  const std::string Victim = testdb::UniqueName("victim");
  testdb::DropTable DropVictim(*Conn, Victim);
  Conn->ExecSQL("CREATE TABLE `" + Victim + "` (x INT)");
  Conn->ExecSQL("insert into `" + Victim + "` values (1)");
  const std::string Table = "sqlfile_t";
  testdb::DropTable DropT(*Conn, Table);
  Rows R = SampleRows();
  R.push_back({"7", ":p_name_0", "2", "2020-01-01 00:00:00", "01'01'2020"});
  R.push_back({"8", "x'); drop table `" + Victim + "`; -- \\", "3", "", ""});
  for (const TLoadType Type : LoadTypes) {
    const std::string Load = LoadTypeName(Type);
    // Row 9 is kept by every load. Row 2 'old' is added except for Append, so that update and
    // replace types meet an existing key.
    auto Reset = [&] {
      Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
      Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Columns + ") DEFAULT CHARSET=utf8mb4");
      Conn->ExecSQL("insert into `" + Table + "` values (9,'keep',9,NULL,NULL)" +
                    std::string(Type == TLoadType::Append ? "" : ",(2,'old',1,NULL,NULL)"));
    };
    Reset();
    ASSERT_TRUE(RunClient(Write(Load, R))) << Load;
    const auto ByClient = Content(*Conn, Table);
    Reset();
    Struct(Load, Table);
    TMysqlWriter W;
    W.SetConnection(Conn.get());
    W.SetTableStruct(&S);
    RunRows(W, R);
    EXPECT_EQ(Content(*Conn, Table), ByClient) << Load;
    // Two equally empty tables would also compare equal, so a minimum row count is required too.
    EXPECT_GE(ByClient.size(), 2u) << Load;
  }
  TUniQuery Q(Conn.get());
  Q.SetSQL("select count(*) from `" + Victim + "`");
  Q.Open();
  EXPECT_EQ(Q.Fields(0).AsString(), "1");
}
