// The table destination of an import session: its column map in session files (today's and
// older spellings), the table it reads, the writer it prepares, and whole ".xlf" sessions that
// are saved, loaded and saved again without a byte changing.
#include "database/TableDestOptions.h"

#include "database/DBObjectFactory.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/ConvertSession.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "source/ExcelSourceOptions.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/database/dest_side.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string TempName(const std::string& Stem) {
  return ::testing::TempDir() + "tabledest-" + std::to_string(::getpid()) + "-" + Stem;
}

void WriteText(const std::string& File, const std::string& Text) {
  std::ofstream(File, std::ios::binary) << Text;
}

struct TMapped {
  std::string Name, DateFormat, NullIf;
  bool operator==(const TMapped&) const = default;
};

std::vector<TMapped> FieldsOf(const TTableDestOptions& O) {
  std::vector<TMapped> Out;
  for (int I = 0; I < O.GetFieldCount(); ++I)
    Out.push_back({O.GetFieldName(I), O.GetDateFormat(I), O.GetNullIf(I)});
  return Out;
}

} // namespace

// The column map as the wizard writes it today and as older versions wrote it: "*" between the
// parts, else "," or "#"; three parts carry the NULLIF value, four the date format and the NULLIF
// value; the type part is not read back.
TEST(TableDestOptions, ReadsTheColumnMapOfEveryVersion) {
  const std::string File = TempName("fields.xlf");
  struct TCase {
    const char* Key;
    const char* Text;
    std::vector<TMapped> Expected;
  } Cases[] = {
      {"DestFields",
       "id*int(11)**|at*datetime*yyyy-mm-dd*|name*varchar(9)**N/A",
       {{"id", "", ""}, {"at", "yyyy-mm-dd", ""}, {"name", "", "N/A"}}},
      {"DestFields", "a,varchar(10),x", {{"a", "", "x"}}},
      {"DestFields", "a#int#-|b#date#dd.mm.yyyy#", {{"a", "", "-"}, {"b", "dd.mm.yyyy", ""}}},
      {"Fields", "a*int**|b*int**0", {{"a", "", ""}, {"b", "", "0"}}},
      {"DestFields", "", {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    WriteText(File, std::string("[Load]\n") + C.Key + "=" + C.Text + "\n");
    TTableDestOptions O;
    O.LoadFromFile(File, "Load");
    EXPECT_EQ(FieldsOf(O), C.Expected);
  }
  for (const char* Bad : {"a*int", "a*int**|b"}) {
    WriteText(File, std::string("[Load]\nDestFields=") + Bad + "\n");
    TTableDestOptions O;
    try {
      O.LoadFromFile(File, "Load");
      ADD_FAILURE() << Bad << " was accepted";
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "TTableDestOptions.LoadFromFile, Parse Fields Error.");
    }
  }
  platform::rtl::DeleteFile(File);
}

// The options compare their table settings and their column map.
TEST(TableDestOptions, EqualWhenTableAndColumnMapAreEqual) {
  TTableDestOptions A, B;
  for (auto* O : {&A, &B}) {
    O->TableOptions->DestTable = "t";
    O->LoadItemInfo({"id", "", "", false});
  }
  EXPECT_TRUE(A.IsEqual(B));
  B.TableOptions->LoadType = "Upsert";
  EXPECT_FALSE(A.IsEqual(B));
  B.TableOptions->LoadType = A.TableOptions->LoadType;
  B.SchemaOptions->DestSchema = "other";
  EXPECT_FALSE(A.IsEqual(B));
  B.SchemaOptions->DestSchema = A.SchemaOptions->DestSchema;
  B.LoadItemInfo({"name", "", "-", false});
  EXPECT_FALSE(A.IsEqual(B));
}

// Against a real table: the columns are read when the table is named, the column map narrows
// them, the saved map carries each field's column type, and the writer follows "Save To".
TEST(TableDestOptions, ReadsTheTableAndPreparesTheWriterOfItsTarget) {
  dest_side::TDestSide Side;
  if (!Side.Connect())
    GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
  const std::string Table = testdb::UniqueName("dest");
  testdb::DropTable Drop(Side.Conn(), Table);
  Side.Conn().ExecSQL("CREATE TABLE `" + Table + "` (id INT PRIMARY KEY, name VARCHAR(20), at DATETIME)");

  TTableDestOptions O;
  O.CreateDataWriter();
  EXPECT_EQ(O.DestSchema(), Side.Conn().Database()) << "the connected database by default";
  O.AfterLoad();
  EXPECT_TRUE(O.TableStruct->FieldNames.empty()) << "no table named, nothing read";

  O.TableOptions->LoadType = "Upsert";
  O.TableOptions->UpdateKey = "id";
  O.TableOptions->DestTable = Table + "_missing";
  EXPECT_THROW(O.AfterLoad(), Exception) << "a table that cannot be read fails the load";
  O.TableOptions->DestTable = Table;
  O.AfterLoad();
  EXPECT_EQ(O.NewFieldList(), (std::vector<std::string>{"id", "name", "at"}));
  EXPECT_EQ(O.TableStruct->LoadType, "Upsert");
  EXPECT_EQ(O.TableStruct->UpdateKey, "id");

  O.AddAllFieldsAutoDetect();
  EXPECT_EQ(FieldsOf(O), (std::vector<TMapped>{{"id", "", ""}, {"name", "", ""}, {"at", "auto detect", ""}}))
      << "only a date field keeps its date format";
  O.ClearItemInfos();
  O.AddItemInfo({"at", "yyyy-mm-dd hh24:mi:ss", "", false});
  O.AddItemInfo({"id", "", "0", false});
  O.AfterLoad();
  EXPECT_EQ(O.TableStruct->FieldNames, (std::vector<std::string>{"at", "id"}));
  EXPECT_EQ(O.TableStruct->NullIfs.Values("id"), "0");
  EXPECT_EQ(O.GetFieldsText(), "at*datetime*yyyy-mm-dd hh24:mi:ss*|id*int(11)**0");

  O.PrepareDataWriter();
  EXPECT_EQ(O.DataWriter, O.DBWriter.get());
  EXPECT_NE(dynamic_cast<TMysqlWriter*>(O.DataWriter), nullptr);
  EXPECT_EQ(O.GetOutputFileName(), "");
  EXPECT_NE(O.GetTargetDesc().find(", Table: " + Side.Conn().Database() + "." + Table), std::string::npos)
      << O.GetTargetDesc();
  EXPECT_EQ(O.GetTargetName(), Table);

  O.TableOptions->SaveTo = "SQL File";
  O.TableOptions->SaveToSqlFile = TempName("out-#yyyy#.sql");
  O.TableOptions->SqlToSqlEncoding = "UTF-8";
  O.PrepareDataWriter();
  EXPECT_EQ(O.DataWriter, O.SqlWriter.get());
  EXPECT_EQ(O.SqlWriter->Encoding, "UTF-8");
  EXPECT_EQ(O.SqlWriter->FileName.find("#yyyy#"), std::string::npos) << "the date placeholder is filled in";
  EXPECT_EQ(O.GetTargetDesc(), O.SaveToSqlFile());
  EXPECT_EQ(O.GetOutputFileName(), O.SaveToSqlFile()) << "a log file must not overwrite the script";
}

// A script target without its file name must not fall back to loading the database.
TEST(TableDestOptions, ScriptTargetWithoutFileNameIsRefused) {
  TTableDestOptions O;
  O.CreateDataWriter();
  O.TableOptions->SaveTo = "SQL File";
  for (const char* Name : {"", "  "}) {
    O.TableOptions->SaveToSqlFile = Name;
    O.DataWriter = nullptr;
    EXPECT_THROW(O.PrepareDataWriter(), Exception) << "'" << Name << "'";
    EXPECT_EQ(O.DataWriter, nullptr);
  }
}

// A session written by hand or by an older version (older keys, "," in the column map, a sheet
// name in apostrophes) is loaded, saved, loaded and saved again: the two saved files are the
// same bytes, in today's keys.
TEST(TableDestOptions, SessionsSurviveSaveLoadSaveByteForByte) {
  dest_side::TDestSide Side;
  if (!Side.Connect())
    GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
  RegisterAllSpreadFormats();
  RegisterExcelSourceOptions();
  RegisterTableDestOptions();
  auto Factory = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
  const std::string Table = testdb::UniqueName("roundtrip");
  testdb::DropTable Drop(Side.Conn(), Table);
  Side.Conn().ExecSQL("CREATE TABLE `" + Table + "` (id INT PRIMARY KEY, name VARCHAR(20), at DATE)");
  const std::string Workbook = std::string(TABULON_TEST_DATA_DIR) + "/source/quoted-sheets.xlsx";

  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Saved; // lines the first save must hold
  } Cases[] = {
      {"older keys",
       "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nDataFile=" + Workbook +
           "\nSheet=''Q1 2020''\nHeader=1\nSchema=" + Side.Conn().Database() + "\nTable=" + Table +
           "\nLoadType=2\nUpdateKey=id\nSaveToSql=1\nSaveToSqlFile=/tmp/x.sql\nFields=id,int,|name,text,-\n"
           "LoadRowsType=Part\nLoadRows=250\nSkipRows=120\n",
       {"SourceFile=" + Workbook, "Sheet=''Q1 2020''", "DestSchema=" + Side.Conn().Database(),
        "DestTable=" + Table, "LoadType=2", "UpdateKey=id", "SaveTo=SQL File",
        "DestFields=id*int(11)**|name*varchar(20)**-", "LoadRows=250", "SkipRows=120"}},
      {"quotes inside a sheet name",
       "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile=" + Workbook +
           "\nSheet=Bob's \"best\"\nHeader=1\nDestTable=" + Table +
           "\nLoadType=3\nUpdateKey=id\nDestFields=id*int**|name*varchar(20)**|at*date*auto detect*\n",
       {"Sheet=Bob's \"best\"", "LoadType=3",
        "DestFields=id*int(11)**|name*varchar(20)**|at*date*auto detect*"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string In = TempName("in.xlf"), First = TempName("first.xlf"), Second = TempName("second.xlf");
    for (const auto& F : {First, Second})
      platform::rtl::DeleteFile(F);
    WriteText(In, C.Text);
    auto S1 = Factory->NewConvertSession(In);
    S1->SaveModels(First);
    auto S2 = Factory->NewConvertSession(First);
    EXPECT_TRUE(S2->IsEqual(*S1));
    S2->SaveModels(Second);
    const std::string A = platform::rtl::ReadFileText(First), B = platform::rtl::ReadFileText(Second);
    EXPECT_EQ(A, B);
    for (const auto& Line : C.Saved)
      EXPECT_NE(A.find("\n" + Line + "\n"), std::string::npos) << Line << "\n" << A;
    for (const char* Old : {"\nDataFile=", "\nTable=", "\nSchema=", "\nSaveToSql=", "\nFields="})
      EXPECT_EQ(A.find(Old), std::string::npos) << Old;
    for (const auto& F : {In, First, Second})
      platform::rtl::DeleteFile(F);
  }
}
