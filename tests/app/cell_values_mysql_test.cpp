// Values as the cells hold them, through the program itself: workbooks that openpyxl and
// LibreOffice wrote (tools/make-cell-value-fixtures.sh), run by the built tabulon on the command
// line into the test MariaDB, checked by the rows of the table, the run's log and the exit code.
// The expected values come from independent readers: LibreOffice's export "as shown", openpyxl
// and xlrd, as each test says.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace program_run;

class CellValues : public TTableImportTest {
protected:
  CellValues() : TTableImportTest("cell-values-", "val") {}
};

// The rows of a CSV file of the fixtures (after its header) as "a|b|...", quotes removed.
Rows ExpectedRows(const std::string& File) {
  std::ifstream In(DataFile(File));
  std::string Line;
  std::getline(In, Line);
  Rows E;
  while (std::getline(In, Line)) {
    std::string Row, Field;
    bool Quoted = false;
    for (char C : Line) {
      if (C == '"')
        Quoted = !Quoted;
      else if (C == ',' && !Quoted)
        Row += Field + "|", Field.clear();
      else
        Field += C;
    }
    E.push_back(Row + Field);
  }
  return E;
}

} // namespace

// Exponent formats round the value's 15-digit decimal half away from zero, as LibreOffice shows
// it (its CSV export "as shown" of openpyxl's workbook): 2.675 under 0.00E+00 is 2.68E+00, 1.45
// under 0.0E+0 is 1.5E+0, though their binary values lie just below.
TEST_F(CellValues, ExponentFormatsRoundTheShownDecimal) {
  Create("id INT, value VARCHAR(40)");
  EXPECT_EQ(Run("exponent.xlsx", "", "id*int(11)**|value*varchar(40)**"), 0) << Log();
  EXPECT_EQ(Query("select id, value from `" + Table + "` order by id"), ExpectedRows("expected-exponent.csv"))
      << Log();
}

// The first day of a 1904 workbook (serial 0, and times of that day under a date format) is
// 1 January 1904 in every format that writes the date system: openpyxl's xlsx, LibreOffice's
// .xls and .ods copies of it show as LibreOffice shows the xlsx.
TEST_F(CellValues, TheFirstDayOfA1904WorkbookIsItsEpoch) {
  for (const char* File : {"epoch1904.xlsx", "epoch1904.xls", "epoch1904.ods"}) {
    SCOPED_TRACE(File);
    Create("id INT, at VARCHAR(40)");
    EXPECT_EQ(Run(File, "", "id*int(11)**|at*varchar(40)**"), 0) << Log();
    EXPECT_EQ(Query("select id, at from `" + Table + "` order by id"),
              ExpectedRows("expected-epoch1904-shown.csv"))
        << Log();
  }
}

// Number texts that the column's notation would read as another number: a decimal comma before
// an exponent as the first value is read with the decimal comma (LibreOffice with a decimal
// comma reads 1,5E3 as 1500, not 15000); a doubled sign fails its row, which the log names, and
// the other rows arrive; a column read as hexadecimal numbers from its first value ("E5" is 229,
// "ABC" 2748) says so in the log once, naming the column and that value.
TEST_F(CellValues, NumberTextsAreReadInTheColumnsNotationOrFailTheirRow) {
  struct TCase {
    const char* Sheet;
    int Exit;
    const char* Want;
    const char* Said; // in the log, "" for nothing to check
    const char* Once; // said once only
  } Cases[] = {
      {"comma", 0, "1|1500,2|2.5", "", ""},
      {"twice", 1, "2|7", "'--5'", ""},
      {"hex", 0, "1|229,2|2748", "column v", "\"E5\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Sheet);
    Create("id INT, v DOUBLE");
    EXPECT_EQ(Run("notation.xlsx", C.Sheet, "id*int(11)**|v*double**", "", 5), C.Exit) << Log();
    Rows Got = Query("select id, v from `" + Table + "` order by id");
    std::string Joined;
    for (const auto& R : Got)
      Joined += (Joined.empty() ? "" : ",") + R;
    EXPECT_EQ(Joined, C.Want) << Log();
    EXPECT_TRUE(Logged(C.Said)) << Log();
    if (*C.Once) {
      const std::string Text = Log();
      const size_t First = Text.find(C.Once);
      EXPECT_NE(First, std::string::npos) << Text;
      EXPECT_EQ(Text.find(C.Once, First + 1), std::string::npos) << Text;
    }
  }
}
