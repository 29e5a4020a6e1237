// LoadRowsType=Part through the program itself against the test MariaDB: the rows a run skips are
// never imported and LoadRows=0 reads to the end, on every source, whether its rows are counted
// before the import or only as it goes (a large text file, a workbook sheet read while it is
// imported, here one whose declared used range is far too short). The workbook comes from
// tools/make-dimension-fixtures.py (openpyxl reads its data row i as i, i + 0.5); the text files
// are written here, line i holding i.
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace program_run;

class RowRange : public TTableImportTest {
protected:
  RowRange() : TTableImportTest("row-range-", "range") {}

  // A CSV file of a header and Lines lines "i,n<i><pad>", i from 1.
  std::string WriteCsv(const std::string& Name, int Lines, size_t Pad) {
    const std::string File = Dir + Name;
    std::ofstream Out(File, std::ios::binary);
    const std::string P(Pad, 'x');
    Out << "id,name\r\n";
    for (int I = 1; I <= Lines; ++I)
      Out << I << ",n" << I << P << "\r\n";
    return File;
  }
  int RunRange(const std::string& File, const std::string& Sheet, const std::string& Fields, int Skip,
               int Load) {
    return RunSessionText("[Load]\nConvertType=ExcelToTable\nSourceFile=" + File + "\nSheet=" + Sheet +
                          "\nHeader=1\nDestTable=" + Table + "\nLoadType=1\nDestFields=" + Fields +
                          "\nErrorsToAllow=0\nLoadRowsType=Part\nSkipRows=" + std::to_string(Skip) +
                          "\nLoadRows=" + std::to_string(Load) + "\n");
  }
};

} // namespace

// The table holds exactly the rows SkipRows + 1 to the end (LoadRows=0) or to SkipRows + LoadRows,
// and the log says which: on a text file read whole and on one of 18 MB read as it is imported,
// on a sheet read whole and on the same sheet read as it is imported, whose first count (the 99
// rows its used range declares) lies below the skip or above it.
TEST_F(RowRange, RowsBeforeTheSkipAreNeverImportedAndLoadRowsZeroReadsToTheEnd) {
  const std::string Small = WriteCsv("small.csv", 10, 0);
  const std::string Big = WriteCsv("big.csv", 300000, 50);
  const std::string Sheet = DataFile("dim-short.xlsx");
  const char* CsvFields = "id*int(11)**|name*varchar(80)**";
  const char* SheetFields = "id*int(11)**|half*double**";
  struct TCase {
    const char* Name;
    std::string File, Sheet;
    bool Csv;
    int Skip, Load;
    const char* Said;
    const char* Want; // count, first id, last id, rows whose other value is not that of their id
  } Cases[] = {
      {"small text file to the end", Small, "", true, 3, 0, "Rows 4 to the end are imported", "7|4|10|0"},
      {"small text file, 4 rows", Small, "", true, 3, 4, "Rows 4 to 7 are imported", "4|4|7|0"},
      {"large text file to the end", Big, "", true, 290000, 0, "Rows 290001 to the end are imported",
       "10000|290001|300000|0"},
      {"large text file, 50 rows", Big, "", true, 100, 50, "Rows 101 to 150 are imported", "50|101|150|0"},
      {"sheet read as imported, skip past its declared rows", Sheet, "Data", false, 5000, 0,
       "Rows 5001 to the end are imported", "5000|5001|10000|0"},
      {"sheet read as imported, skip within its declared rows", Sheet, "Data", false, 50, 0,
       "Rows 51 to the end are imported", "9950|51|10000|0"},
      {"sheet read as imported, 10 rows", Sheet, "Data", false, 5000, 10, "Rows 5001 to 5010 are imported",
       "10|5001|5010|0"},
      {"sheet read whole", Sheet, "", false, 5000, 0, "Rows 5001 to the end are imported",
       "5000|5001|10000|0"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create(C.Csv ? "id INT, name VARCHAR(80)" : "id INT, half DOUBLE");
    ASSERT_EQ(RunRange(C.File, C.Sheet, C.Csv ? CsvFields : SheetFields, C.Skip, C.Load), 0) << Log();
    EXPECT_TRUE(Logged(C.Said)) << Log();
    const std::string Differ =
        C.Csv ? "sum(name not like concat('n', id, '%'))" : "sum(half * 2 <> id * 2 + 1)";
    EXPECT_EQ(Query("select count(*), min(id), max(id), coalesce(" + Differ + ", 0) from `" + Table + "`"),
              Rows{C.Want})
        << Log();
  }
}
