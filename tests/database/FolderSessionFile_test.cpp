// ".xln" session files through the family's real option objects: an older file (extension key
// "Ext" instead of a filter) loads, saves with the current keys, and saving what was loaded
// again gives the same bytes.
#include "database/DBObjectFactory.h"
#include "database/TableDestOptions.h"
#include "platform/db/Query.h"
#include "platform/rtl/FileUtils.h"
#include "session/ConvertSession.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "source/ExcelSourceOptions.h"
#include "source/FolderChoiceOptions.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/database/dest_side.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(FolderSessionFile, OlderExtKeyLoadsAndSavesAgainByteForByte) {
  dest_side::TDestSide Side;
  if (!Side.Connect())
    GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
  // These registrations let the factory build the ExcelSet source and the Table destination named
  // in the session file.
  RegisterAllSpreadFormats();
  RegisterExcelSourceOptions();
  RegisterFolderChoiceOptions();
  RegisterTableDestOptions();
  auto Factory = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
  const std::string Table = testdb::UniqueName("folder_roundtrip");
  testdb::DropTable Drop(Side.Conn(), Table);
  Side.Conn().ExecSQL("CREATE TABLE `" + Table +
                      "` (order_id INT, customer VARCHAR(50), order_date DATE, amount DOUBLE, file_name "
                      "VARCHAR(200))");

  // A per-process temp folder, removed first so files left by an earlier run cannot change the
  // item list.
  const std::string Dir = ::testing::TempDir() + "folder-session-" + std::to_string(::getpid()) + "/";
  fs::remove_all(Dir);
  fs::create_directories(Dir + "data/sub");
  const std::string Book = std::string(TABULON_TEST_DATA_DIR) + "/source/book.xlsx";
  // Two matching workbooks, one of them in a subfolder, and a third file ending in .bak that the
  // xlsx filter has to leave out.
  fs::copy_file(Book, Dir + "data/a.xlsx");
  fs::copy_file(Book, Dir + "data/sub/b.xlsx");
  fs::copy_file(Book, Dir + "data/c.xls.xlsx.bak");

  const std::string In = Dir + "in.xln", First = Dir + "first.xln", Second = Dir + "second.xln";
  // The session uses the older Ext=xlsx key instead of a filter, and also sets recursion, moving
  // and the file-name column.
  std::ofstream(In) << "[Load]\nConvertType=ExcelSetToTable\nSourceType=ExcelSet\nDestType=Table\n"
                       "DataFolder="
                    << Dir << "data\nRecursive=1\nExt=xlsx\nMoveFiles=1\nMoveToFolder=" << Dir
                    << "done\nFileNameAsColumn=1\nSheet=Orders\nHeader=1\nMapColumns=0\nDestTable=" << Table
                    << "\nLoadType=1\nDestFields=order_id*int**|customer*varchar(50)**|order_date*date*auto "
                       "detect*|amount*double**|file_name*varchar(200)**\n";

  auto S1 = Factory->NewConvertSession(In);
  auto& Choice = dynamic_cast<TFolderChoiceOptions&>(
      *dynamic_cast<TNItemSourceSetOptions&>(*S1->SourceSetOptions).ChoiceOptions);
  // Ext=xlsx is read as the filter "*.xlsx". Recursion lists the subfolder file with a path
  // relative to the data folder.
  EXPECT_EQ(Choice.Filter, "*.xlsx");
  EXPECT_EQ(Choice.GetItemList(), (std::vector<std::string>{"a.xlsx", "sub/b.xlsx"}));
  EXPECT_EQ(S1->GetItemCount(), 2);
  auto& Source = dynamic_cast<TExcelSourceOptions&>(*S1->SourceSetOptions->SourceOptions);
  // Before any item is run, the source points at the first item's file.
  EXPECT_EQ(Source.SourceFile, Dir + "data/a.xlsx");
  EXPECT_EQ(Source.Sheet, "Orders");
  S1->SaveModels(First);
  auto S2 = Factory->NewConvertSession(First);
  // The reloaded session must equal the one loaded from the older file, and saving it again must
  // produce identical bytes.
  EXPECT_TRUE(S2->IsEqual(*S1));
  S2->SaveModels(Second);
  const std::string A = platform::rtl::ReadFileText(First);
  EXPECT_EQ(A, platform::rtl::ReadFileText(Second));
  // The saved file keeps the folder keys in their order, with Filter in the place of Ext.
  EXPECT_NE(A.find("\nDataFolder=" + Dir + "data\nRecursive=1\nFilter=*.xlsx\nMoveFiles=1\nMoveToFolder=" +
                   Dir + "done\nFileNameAsColumn=1\n"),
            std::string::npos)
      << A;
  EXPECT_EQ(A.find("\nExt="), std::string::npos) << A;
  EXPECT_EQ(A.find("WithoutFileExt"), std::string::npos) << A;
  // Running an item points the source at its file and adds the file-name column.
  S1->ConfigOne(1);
  EXPECT_EQ(Source.SourceFile, Dir + "data/sub/b.xlsx");
  EXPECT_TRUE(Source.FileNameAsColumn);
  EXPECT_EQ(Source.ColumnNames.back(), "FileName");

  // Removes the folder with its copied workbooks and saved sessions.
  fs::remove_all(Dir);
}
