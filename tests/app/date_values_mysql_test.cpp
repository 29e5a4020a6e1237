// Cells that hold a date, a time or a duration, through the program itself: workbooks that
// openpyxl, LibreOffice, Gnumeric and xlwt wrote (tools/make-date-value-fixtures.sh), run by the
// built tabulon on the command line into the test MariaDB. A DATE, DATETIME, TIMESTAMP or TIME
// column gets the value the cell holds, as openpyxl reads it (and xlrd the .xls copies),
// whatever the format shows; a text column gets the text LibreOffice shows.
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace program_run;

class DateValues : public TTableImportTest {
protected:
  DateValues() : TTableImportTest("date-values-", "dv") {}
};

// The lines of a fixture CSV after its header, "," as "|", quotes removed; with Prefix, only the
// lines that start with it, without it.
Rows CsvRows(const std::string& File, const std::string& Prefix = "") {
  std::ifstream In(DataFile(File));
  std::string Line;
  if (Prefix.empty()) std::getline(In, Line);
  Rows Out;
  while (std::getline(In, Line)) {
    if (Line.compare(0, Prefix.size(), Prefix) != 0) continue;
    std::string Row;
    bool Quoted = false;
    for (char C : Line.substr(Prefix.size()))
      if (C == '"')
        Quoted = !Quoted;
      else
        Row += C == ',' && !Quoted ? '|' : C;
    Out.push_back(Row);
  }
  return Out;
}

struct TKind {
  const char* Sheet;
  const char* Type;
};
constexpr TKind Kinds[] = {
    {"date", "date"}, {"datetime", "datetime"}, {"timestamp", "timestamp"}, {"time", "time"}};

std::string FieldsOf(const TKind& K) {
  return std::string("id*int(11)**|v*") + K.Type + "*auto detect*|s*varchar(60)**";
}

} // namespace

// Every reader's copy of the workbook: each kind of column gets the values openpyxl reads from
// the cells, whatever their format shows (two-digit years, no year, no day, a long date with a
// locale code, a 12-hour clock, durations beyond a day), and the text column what LibreOffice
// shows. A 1904 workbook gives the same values.
TEST_F(DateValues, DateAndTimeColumnsGetTheValueTheCellHolds) {
  for (const char* File : {"datevalues.xlsx", "datevalues1904.xlsx", "datevalues.xls", "datevalues-biff5.xls",
                           "datevalues-xlwt.xls", "datevalues.ods"}) {
    for (const TKind& K : Kinds) {
      SCOPED_TRACE(std::string(File) + " " + K.Sheet);
      Create(std::string("id INT, v ") + K.Type + " NULL, s VARCHAR(60)");
      EXPECT_EQ(Run(File, K.Sheet, FieldsOf(K)), 0) << Log();
      EXPECT_EQ(Query("select id, v from `" + Table + "` order by id"),
                CsvRows(std::string("expected-datevalues-") + K.Sheet + ".csv"))
          << Log();
      const std::string Book =
          std::string(File).find("1904") != std::string::npos ? "datevalues1904" : "datevalues";
      if (std::string(File).find(".xlsx") != std::string::npos) {
        Rows Got = Query("select id, s from `" + Table + "` order by id");
        Rows Want;
        for (const std::string& Row : CsvRows("expected-" + Book + "-shown.csv", std::string(K.Sheet) + ","))
          Want.push_back(Row.substr(0, Row.rfind('|')));
        EXPECT_EQ(Got, Want) << Log();
      }
    }
  }
}

// The SQL-file target writes the same values: the script, run by the mariadb client, fills the
// table as the direct load does.
TEST_F(DateValues, TheSqlFileCarriesTheValueTheCellHolds) {
  for (const TKind& K : Kinds) {
    SCOPED_TRACE(K.Sheet);
    Create(std::string("id INT, v ") + K.Type + " NULL, s VARCHAR(60)");
    EXPECT_EQ(RunScript("datevalues.xlsx", K.Sheet, FieldsOf(K)), 0) << Log();
    EXPECT_EQ(Query("select id, v from `" + Table + "` order by id"),
              CsvRows(std::string("expected-datevalues-") + K.Sheet + ".csv"))
        << Log();
  }
}

// A column whose session names its date format reads its text cells by that format, and a date
// cell among them by its value, row by row, in the direct load and in the SQL file. A text file
// holds texts only: its dates are read by the column's format even where the file's reading took
// them for dates of another order (5/8/1945 is the 5th of August under dd/mm/yyyy, as Python reads
// it).
TEST_F(DateValues, TextCellsFollowTheSessionsDateFormatBesideDateCells) {
  for (bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "SQL file" : "direct");
    Create("id INT, v DATE NULL");
    const std::string Fields = "id*int(11)**|v*date*dd.mm.yyyy*";
    EXPECT_EQ(Script ? RunScript("datevalues.xlsx", "text", Fields) : Run("datevalues.xlsx", "text", Fields),
              0)
        << Log();
    EXPECT_EQ(Query("select id, v from `" + Table + "` order by id"), CsvRows("expected-datevalues-text.csv"))
        << Log();
    Create("id INT, v DATE NULL");
    const std::string DayFirst = "id*int(11)**|v*date*dd/mm/yyyy*";
    EXPECT_EQ(Script ? RunScript("datetexts.csv", "", DayFirst) : Run("datetexts.csv", "", DayFirst), 0)
        << Log();
    EXPECT_EQ(Query("select id, v from `" + Table + "` order by id"), CsvRows("expected-datetexts.csv"))
        << Log();
  }
}

// Empty date cells are null, also as the first row of a batch and among rows sent again after a
// row failed: the dates after them arrive (the row the TINYINT column refuses fails alone).
TEST_F(DateValues, EmptyCellsAmongDatesAreNullAndTheDatesAfterThemArrive) {
  Create("id TINYINT, v DATE NULL");
  EXPECT_EQ(Run("datevalues.xlsx", "gaps", "id*tinyint(4)**|v*date*auto detect*"), 1) << Log();
  EXPECT_EQ(Query("select id, v from `" + Table + "` order by id"), CsvRows("expected-datevalues-gaps.csv"))
      << Log();
}
