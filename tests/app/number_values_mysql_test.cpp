// Cells that hold a number, through the program itself: workbooks that openpyxl wrote and
// LibreOffice and Gnumeric copied (tools/make-number-fixtures.sh), each row one value under one
// format, run by the built tabulon on the command line into the test MariaDB, straight into the
// table and through a SQL script that the mariadb client runs. A DOUBLE, a DECIMAL and a BIGINT
// column get the number the cell holds (openpyxl's reading, which xlrd and odfpy confirm for
// the copies), whatever its format shows; a VARCHAR column gets the text LibreOffice shows (its
// CSV export "as shown" of the same file).
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

using namespace program_run;

class NumberValues : public TTableImportTest {
protected:
  NumberValues() : TTableImportTest("number-values-", "num") {}
};

// The fields of a CSV line, quotes removed.
std::vector<std::string> CsvFields(const std::string& Line) {
  std::vector<std::string> Out(1);
  bool Quoted = false;
  for (size_t I = 0; I < Line.size(); ++I) {
    const char C = Line[I];
    if (C == '"' && Quoted && I + 1 < Line.size() && Line[I + 1] == '"')
      Out.back() += C, ++I;
    else if (C == '"')
      Quoted = !Quoted;
    else if (C == ',' && !Quoted)
      Out.emplace_back();
    else
      Out.back() += C;
  }
  return Out;
}

// The lines of a fixture CSV after its header, split into fields.
std::vector<std::vector<std::string>> CsvLines(const std::string& File) {
  std::ifstream In(DataFile(File));
  EXPECT_TRUE(In) << File;
  std::string Line;
  std::getline(In, Line);
  std::vector<std::vector<std::string>> Out;
  while (std::getline(In, Line))
    if (!Line.empty()) Out.push_back(CsvFields(Line));
  return Out;
}

// The text of each id's value in the shown export of File.
std::map<std::string, std::string> ShownById(const std::string& File) {
  std::map<std::string, std::string> Out;
  for (const auto& F : CsvLines(File))
    Out[F.at(0)] = F.at(1);
  return Out;
}

// A DOUBLE read back as the expected text when both spell the same double (the server writes
// 1234567 where Python writes 1234567.0).
std::string SameDouble(const std::string& Got, const std::string& Want) {
  if (Got == "NULL" || Want.empty()) return Got;
  return std::strtod(Got.c_str(), nullptr) == std::strtod(Want.c_str(), nullptr) ? Want : Got;
}

constexpr const char* NumberColumns =
    "id INT, f VARCHAR(60), d DOUBLE, m DECIMAL(20,4), i BIGINT, s VARCHAR(60)";
constexpr const char* NumberFields =
    "id*int(11)**|f*varchar(60)**|d*double**|m*decimal(20,4)**|i*bigint(20)**|s*varchar(60)**";
constexpr const char* WholeColumns = "id INT, u INT UNSIGNED, s VARCHAR(40)";
constexpr const char* WholeFields = "id*int(11)**|u*int(10) unsigned**|s*varchar(40)**";

// What the numbers sheet of Book must give: "id|d|m|i|s".
Rows ExpectedNumbers(const std::string& Book) {
  const auto Shown = ShownById("expected-numbers-shown-" + Book + ".csv");
  Rows Out;
  for (const auto& F : CsvLines("expected-numbers-values.csv"))
    Out.push_back(F.at(0) + "|" + F.at(1) + "|" + F.at(2) + "|" + F.at(3) + "|" + Shown.at(F.at(0)));
  return Out;
}

Rows ExpectedWhole(const std::string& Book) {
  const auto Shown = ShownById("expected-whole-shown-" + Book + ".csv");
  Rows Out;
  for (const auto& F : CsvLines("expected-whole-values.csv"))
    Out.push_back(F.at(0) + "|" + F.at(1) + "|" + Shown.at(F.at(0)));
  return Out;
}

// The fractions of the whole sheet: 1.5, 254.6, -0.4, 2.5 and 3.5 (7.00 and 12 are whole).
constexpr const char* WholeNote = "Warning: column u: 5 values rounded to whole numbers, first at ";

} // namespace

// Each book of a reader, straight into the table and through the script: every number column
// holds the number of the cell, the text column what LibreOffice shows; a whole-number column
// gets the fraction rounded half away from zero (-0.4 as 0 in an UNSIGNED column, both ways),
// and the log says how many values of the column were rounded and where the first was.
class NumberBooks : public NumberValues {
protected:
  void CheckBook(const std::string& Book) {
    for (const bool Script : {false, true}) {
      SCOPED_TRACE(Book + (Script ? " through the script" : " into the table"));
      Create(NumberColumns);
      EXPECT_EQ(Script ? RunScript(Book, "numbers", NumberFields) : Run(Book, "numbers", NumberFields), 0)
          << Log();
      const Rows Want = ExpectedNumbers(Book);
      Rows Got = Query("select id, d, m, i, s from `" + Table + "` order by id");
      for (size_t R = 0; R < Got.size() && R < Want.size(); ++R) {
        // The DOUBLE compared as the double it spells.
        const size_t A = Got[R].find('|'), B = Got[R].find('|', A + 1);
        const size_t WA = Want[R].find('|'), WB = Want[R].find('|', WA + 1);
        Got[R] = Got[R].substr(0, A + 1) +
                 SameDouble(Got[R].substr(A + 1, B - A - 1), Want[R].substr(WA + 1, WB - WA - 1)) +
                 Got[R].substr(B);
      }
      EXPECT_EQ(Got, Want) << Log();

      Create(WholeColumns);
      EXPECT_EQ(Script ? RunScript(Book, "whole", WholeFields) : Run(Book, "whole", WholeFields), 0) << Log();
      EXPECT_EQ(Query("select id, u, s from `" + Table + "` order by id"), ExpectedWhole(Book)) << Log();
      EXPECT_TRUE(Logged(WholeNote)) << Log();
      EXPECT_TRUE(Logged(" Row 2: 1.5 stored as 2")) << Log();
    }
  }
};

TEST_F(NumberBooks, XlsxNumbersArriveAsTheCellHoldsThemAndTextsAsShown) {
  CheckBook("numbers.xlsx");
}

TEST_F(NumberBooks, XlsNumbersArriveAsTheCellHoldsThemAndTextsAsShown) {
  for (const char* Book : {"numbers.xls", "numbers-gnumeric.xls"})
    CheckBook(Book);
}

TEST_F(NumberBooks, OdsNumbersArriveAsTheCellHoldsThemAndTextsAsShown) {
  for (const char* Book : {"numbers.ods", "numbers-gnumeric.ods"})
    CheckBook(Book);
}

// OpenDocument time values without a style (odfpy's cells): a time of 24 hours or more is a
// duration, in a TIME column and as the text the file shows for it (odfpy's reading), straight
// into the table and through the script.
TEST_F(NumberValues, OdsTimeValuesPastADayWithoutAStyleAreDurations) {
  Rows Want;
  for (const auto& F : CsvLines("expected-durations.csv"))
    Want.push_back(F.at(0) + "|" + F.at(1) + "|" + F.at(2));
  const std::string Fields = "id*int(11)**|t*time**|s*varchar(20)**";
  for (const bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "through the script" : "into the table");
    Create("id INT, t TIME, s VARCHAR(20)");
    EXPECT_EQ(Script ? RunScript("durations.ods", "durations", Fields)
                     : Run("durations.ods", "durations", Fields),
              0)
        << Log();
    EXPECT_EQ(Query("select id, t, s from `" + Table + "` order by id"), Want) << Log();
  }
}

// OpenDocument durations as XML Schema spells them, with a sign and days ("-PT2H", "P1DT2H",
// "-P1DT2H30M15S"; odfpy's cells): a TIME column holds what LibreOffice reads of each (its .xlsx
// copy, read by openpyxl): the duration of a cell without a style or under a duration style
// (-02:00:00, 26:00:00), the time of day that a time style shows (22:00:00, 02:00:00), straight
// into the table and through the script.
TEST_F(NumberValues, OdsDurationsKeepTheirSignAndDays) {
  Rows Want;
  for (const auto& F : CsvLines("expected-durations-signed.csv"))
    Want.push_back(F.at(0) + "|" + F.at(1) + "|" + F.at(2) + "|" + F.at(3));
  ASSERT_EQ(Want.size(), 9u);
  const std::string Fields = "id*int(11)**|v*varchar(20)**|t0*time**|t1*time**|t2*time**";
  for (const bool Script : {false, true}) {
    SCOPED_TRACE(Script ? "through the script" : "into the table");
    Create("id INT, v VARCHAR(20), t0 TIME, t1 TIME, t2 TIME");
    EXPECT_EQ(Script ? RunScript("durations-signed.ods", "durations", Fields)
                     : Run("durations-signed.ods", "durations", Fields),
              0)
        << Log();
    EXPECT_EQ(Query("select id, t0, t1, t2 from `" + Table + "` order by id"), Want) << Log();
  }
}
