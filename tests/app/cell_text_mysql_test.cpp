// What a workbook's cells and sheets bring through the program itself: session files run by the
// built tabulon on the command line into the test MariaDB, checked by the table's rows, the run's
// log and the exit code. The workbooks come from openpyxl, odfpy and LibreOffice (some with a
// hand edit of their XML where no writer makes the case; tools/make-cell-text-fixtures.sh says
// which); the expected values from openpyxl or LibreOffice's export "as shown", as each test says.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace program_run;

class CellText : public TTableImportTest {
protected:
  CellText() : TTableImportTest("cell-text-", "cells") {}

  // Imports Sheet of the fixture File (Sheet= left empty when Sheet is) into the table.
  int Run(const std::string& File, const std::string& Sheet, const std::string& Fields) {
    std::ostringstream Text;
    Text << "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n"
         << "SourceFile=" << DataFile(File) << "\nSheet=" << Sheet << "\nHeader=1\n"
         << "DestTable=" << Table << "\nLoadType=0\nDestFields=" << Fields << "\nErrorsToAllow=0\n";
    return RunSessionText(Text.str());
  }
};

// The lines of an expected-*.csv file.
Rows Lines(const std::string& File) {
  std::ifstream In(DataFile(File));
  Rows Out;
  for (std::string Line; std::getline(In, Line);)
    Out.push_back(Line);
  return Out;
}

} // namespace

// "_xHHHH_" escapes in shared and inline strings arrive as the characters they stand for
// ("_x000D_" a carriage return), "_x005F_" as the underscore that keeps a literal escape, and
// anything that is not an escape as written (LibreOffice's export of the texts, compared byte for
// byte as hexadecimal).
TEST_F(CellText, EscapedCharactersOfXlsxTextsArriveDecoded) {
  for (const char* File : {"escapes-shared.xlsx", "escapes-inline.xlsx"}) {
    SCOPED_TRACE(File);
    Create("id INT, word VARCHAR(50)");
    EXPECT_EQ(Run(File, "Data", "id*int(11)**|word*varchar(50)**"), 0) << Log();
    EXPECT_EQ(Query("select id, hex(word) from `" + Table + "` order by id"), Lines("expected-escapes.csv"))
        << Log();
  }
}

// OpenDocument text cells of several paragraphs (odfpy's), empty ones among them, arrive as
// LibreOffice reads them (its .xlsx copy, read by openpyxl; compared byte for byte as
// hexadecimal): each paragraph after the first starts a line, an empty one too.
TEST_F(CellText, EmptyParagraphsOfOdsTextsAreEmptyLines) {
  Rows Want = Lines("expected-paragraphs.csv");
  ASSERT_GT(Want.size(), 1u);
  Want.erase(Want.begin()); // the header
  for (std::string& Line : Want)
    Line[Line.find(',')] = '|';
  Create("id INT, s VARCHAR(50)");
  EXPECT_EQ(Run("paragraphs.ods", "paragraphs", "id*int(11)**|s*varchar(50)**"), 0) << Log();
  EXPECT_EQ(Query("select id, hex(s) from `" + Table + "` order by id"), Want) << Log();
}

// Formulas stored without a value (openpyxl and odfpy write them so) arrive empty, and the log
// says so once for the sheet: how many, and the first cells.
TEST_F(CellText, FormulasWithoutAStoredValueAreCountedInTheLog) {
  struct TCase {
    const char* File;
    const char* Said;
    Rows Want;
  } Cases[] = {
      {"formulas-no-value.xlsx",
       "Sheet \"Calc\" has 3 formula cells without a stored value (B2, B4, B5)",
       {"1|NULL", "2|5", "3|NULL", "4|NULL", "5|text"}},
      {"formulas-no-value.ods",
       "Sheet \"Calc\" has 2 formula cells without a stored value (B2, B4)",
       {"1|NULL", "2|5", "3|NULL"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Create("id INT, result VARCHAR(20)");
    EXPECT_EQ(Run(C.File, "Calc", "id*int(11)**|result*varchar(20)**"), 0) << Log();
    EXPECT_TRUE(Logged(C.Said)) << Log();
    const std::string Text = Log();
    EXPECT_EQ(Text.find("without a stored value"), Text.rfind("without a stored value")) << Text;
    EXPECT_EQ(Query("select id, nullif(result, '') from `" + Table + "` order by id"), C.Want) << Log();
  }
}

// Sheet=ALL maps every sheet by its header names (openpyxl's reading of each sheet): columns in
// another order land in their own columns, a column the first sheet lacks is named in the log and
// left out, and a sheet without a mapped column leaves it empty and is named in the log.
TEST_F(CellText, AllSheetsAreMappedByTheirHeaderNames) {
  Create("id INT, name VARCHAR(20), amount DOUBLE");
  EXPECT_EQ(Run("all-sheets.xlsx", "ALL", "id*int(11)**|name*varchar(20)**|amount*double**"), 0) << Log();
  EXPECT_EQ(Query("select id, coalesce(nullif(name, ''), 'NULL'), amount from `" + Table + "` order by id"),
            Lines("expected-all-sheets.csv"))
      << Log();
  EXPECT_TRUE(Logged("Sheet \"Extra\" has the column \"note\", which is not mapped: it is not imported"))
      << Log();
  EXPECT_TRUE(Logged("Sheet \"Short\" lacks the column \"name\": it reads as empty")) << Log();
  EXPECT_FALSE(Logged("Sheet \"Swapped\" lacks")) << Log();
  EXPECT_FALSE(Logged("Sheet \"First\" lacks")) << Log();
}

// Sheet names Excel forbids no longer refuse the workbook (the file's own names; openpyxl's
// reading of the rows before the names were edited): each named sheet is found by its name, the
// empty name reads all sheets, and a sheet without a name reads under the name the log gives it.
// With Sheet= empty, the log names the sheet it read.
TEST_F(CellText, SheetsWithNamesExcelForbidsAreRead) {
  const char* Fields = "id*int(11)**|name*varchar(50)**";
  Rows All;
  for (const std::string& Line : Lines("expected-odd-names.csv")) {
    const std::string Sheet = Line.substr(0, Line.find('|')), Row = Line.substr(Line.find('|') + 1);
    All.push_back(Row);
    if (Sheet.empty()) continue;
    SCOPED_TRACE(Sheet);
    Create("id INT, name VARCHAR(50)");
    EXPECT_EQ(Run("odd-names.xlsx", Sheet, Fields), 0) << Log();
    EXPECT_EQ(Query("select id, name from `" + Table + "`"), Rows{Row}) << Log();
  }
  Create("id INT, name VARCHAR(50)");
  EXPECT_EQ(Run("odd-names.xlsx", "ALL", Fields), 0) << Log();
  EXPECT_EQ(Query("select id, name from `" + Table + "` order by id"), All) << Log();
  EXPECT_TRUE(Logged("has no name: it is read as \"")) << Log();

  Create("id INT, name VARCHAR(50)");
  EXPECT_EQ(Run("odd-names.xlsx", "", Fields), 0) << Log();
  EXPECT_EQ(Query("select id, name from `" + Table + "`"), Rows{All.front()}) << Log();
  EXPECT_TRUE(Logged("No sheet is named: the sheet \"Q?1\" is read")) << Log();
}

// Which sheet a run without Sheet= read is in its log (book.xlsx's first sheet is Orders; the
// rows are LibreOffice's export of it).
TEST_F(CellText, TheLogNamesTheSheetReadWhenNoneIsNamed) {
  Create(OrdersColumns);
  EXPECT_EQ(Run("book.xlsx", "", OrdersFields), 0) << Log();
  EXPECT_TRUE(Logged("No sheet is named: the sheet \"Orders\" is read")) << Log();
  EXPECT_EQ(Query("select * from `" + Table + "` order by order_id"), ExpectedOrders()) << Log();
  // A named sheet needs no such word.
  Create(OrdersColumns);
  EXPECT_EQ(Run("book.xlsx", "Orders", OrdersFields), 0) << Log();
  EXPECT_FALSE(Logged("No sheet is named")) << Log();
}

// A number format id past 65,535 reads (LibreOffice's export "as shown"); a shared string past
// the table's end still fails the run, naming the sheet and the cell (the fixture's maker puts
// index 999999 into B4001 of sheet Data).
TEST_F(CellText, LargeNumberFormatIdsReadAndABadSharedStringNamesItsCell) {
  Create("id INT, value VARCHAR(20)");
  EXPECT_EQ(Run("big-numfmt.xlsx", "Data", "id*int(11)**|value*varchar(20)**"), 0) << Log();
  EXPECT_EQ(Query("select id, value from `" + Table + "` order by id"), Lines("expected-big-numfmt.csv"))
      << Log();

  for (const char* File : {"sst-beyond.xlsx", "sst-beyond-far.xlsx"}) {
    SCOPED_TRACE(File);
    Create("id INT, word VARCHAR(20)");
    EXPECT_EQ(Run(File, "Data", "id*int(11)**|word*varchar(20)**"), 2) << Log();
    EXPECT_TRUE(Logged(std::string("sheet \"Data\", cell ") +
                       (std::string(File) == "sst-beyond.xlsx" ? "B4001" : "B19001")))
        << Log();
    EXPECT_EQ(Query("select count(*) from `" + Table + "`"), Rows{"0"}) << Log();
  }
}

// OpenDocument booleans and errors reach a text column as LibreOffice shows them.
TEST_F(CellText, OpenDocumentBooleansAndErrorsArriveAsShown) {
  Create("id INT, value VARCHAR(20)");
  EXPECT_EQ(Run("bool-err.ods", "Data", "id*int(11)**|value*varchar(20)**"), 0) << Log();
  EXPECT_EQ(Query("select id, value from `" + Table + "` order by id"), Lines("expected-bool-err.csv"))
      << Log();
}
