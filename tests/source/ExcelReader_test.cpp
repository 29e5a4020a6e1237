#include "source/ExcelReader.h"

#include "session/FilterDataReader.h"
#include "session/PartColumnDataReader.h"
#include "session/PartRowDataReader.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/CSVReader.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/source/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

using namespace textfile_test;
using Rows = std::vector<std::vector<std::string>>;

namespace {

const std::string DataDir = std::string(TABULON_TEST_DATA_DIR) + "/source/";

// LibreOffice's CSV export (UTF-8, comma, double quotes).
Rows ParseCsv(const std::string& Text) {
  Rows Result;
  std::vector<std::string> Row;
  std::string Field;
  bool Quoted = false, Any = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (Quoted) {
      if (C == '"' && I + 1 < Text.size() && Text[I + 1] == '"') {
        Field += '"';
        ++I;
      } else if (C == '"')
        Quoted = false;
      else
        Field += C;
    } else if (C == '"') {
      Quoted = Any = true;
    } else if (C == ',') {
      Row.push_back(Field);
      Field.clear();
      Any = true;
    } else if (C == '\n') {
      Row.push_back(Field);
      Result.push_back(Row);
      Row.clear();
      Field.clear();
      Any = false;
    } else if (C != '\r') {
      Field += C;
      Any = true;
    }
  }
  if (Any) {
    Row.push_back(Field);
    Result.push_back(Row);
  }
  // The export ends with empty lines for sheets without values.
  while (!Result.empty() && Result.back().size() == 1 && Result.back()[0].empty())
    Result.pop_back();
  return Result;
}

Rows Expected(const std::string& Sheet) {
  return ParseCsv(Read(DataDir + "expected-" + Sheet + ".csv"));
}

struct TRead {
  std::vector<std::string> Fields;
  Rows Values;
  std::vector<std::string> Positions;
};

// What the converter does with a reader: open, go to the first row, read while it has rows,
// each column into a text buffer kept from row to row (which must hold what FilteredValue gives,
// never a text of an earlier row).
TRead ReadAll(TDataReader& R) {
  TRead Out;
  R.Open();
  for (int I = 0; I < R.GetFieldCount(); ++I)
    Out.Fields.push_back(R.GetFieldName(I));
  int Count = R.GetRowCount();
  if (Count > 0) R.GotoIndex(0);
  std::vector<std::string> Buffers(static_cast<size_t>(R.GetFieldCount()), "a text from an earlier row");
  while (R.HasNext() && static_cast<int>(Out.Values.size()) < Count) {
    R.Next();
    std::vector<std::string> Row;
    for (int I = 0; I < R.GetFieldCount(); ++I) {
      R.ReadFilteredValue(I, Buffers[static_cast<size_t>(I)]);
      EXPECT_EQ(Buffers[static_cast<size_t>(I)], R.FilteredValue(I)) << "column " << I;
      Row.push_back(Buffers[static_cast<size_t>(I)]);
    }
    Out.Values.push_back(Row);
    Out.Positions.push_back(R.GetPositionText());
  }
  R.Close();
  return Out;
}

Rows Tail(const Rows& R, size_t From) {
  return Rows(R.begin() + static_cast<long>(std::min(From, R.size())), R.end());
}

Rows Padded(Rows R, size_t Width) {
  for (auto& Row : R)
    Row.resize(Width);
  return R;
}

} // namespace

// ---- fixture workbooks written by other programs ----

struct TFixture {
  const char* File;
  std::vector<std::string> Sheets; // the sheets with values, in order, as the reader names them
  bool TypographicMinus = false;   // the file shows negative numbers with U+2212 (Gnumeric's HTML)
};

// The texts with U+2212 shown as '-', for files whose writer put the typographic minus sign into
// the texts themselves.
TRead PlainMinus(TRead R) {
  for (auto& Row : R.Values)
    for (auto& V : Row) {
      size_t P = V.find("\xE2\x88\x92");
      if (P != std::string::npos) V.replace(P, 3, "-");
    }
  return R;
}

class ExcelReaderFixtures : public ::testing::TestWithParam<TFixture> {};

TEST_P(ExcelReaderFixtures, ReadsTheDisplayTextsOfEverySheet) {
  RegisterAllSpreadFormats();
  const TFixture& F = GetParam();
  const std::string Path = DataDir + F.File;
  const Rows Orders = Expected("Orders");
  const Rows More = Expected("More");
  ASSERT_EQ(Orders.size(), 5u);

  TExcelReader R;
  R.SetFileName(Path);
  R.LoadWorkbook(Path);
  // Sheets without values (no cells, or formatting only) are not offered.
  EXPECT_EQ(R.GetSheetNames(), F.Sheets);

  // One sheet with header: field names from the first row, data from the second.
  R.SetSheetName(F.Sheets[0]);
  R.SetHasHeader(true);
  auto Read = [&](TDataReader& Reader) {
    return F.TypographicMinus ? PlainMinus(ReadAll(Reader)) : ReadAll(Reader);
  };
  TRead Got = Read(R);
  EXPECT_EQ(Got.Fields, Orders[0]);
  EXPECT_EQ(Got.Values, Tail(Orders, 1));
  ASSERT_EQ(Got.Positions.size(), 4u);
  EXPECT_EQ(Got.Positions[0], " Sheet " + F.Sheets[0] + " Row 2");
  EXPECT_EQ(Got.Positions[3], " Sheet " + F.Sheets[0] + " Row 5");
  EXPECT_EQ(R.GetRowCount(), 4);

  // Without header the first row is data too.
  R.SetSheetName("");
  R.SetHasHeader(false);
  Got = Read(R);
  EXPECT_EQ(Got.Fields, Orders[0]);
  EXPECT_EQ(Got.Values, Orders);
  EXPECT_EQ(Got.Positions[0], " Sheet " + F.Sheets[0] + " Row 1");

  if (F.Sheets.size() < 3) return;
  // All sheets: the header-only sheet is passed over; the narrower sheet is read with '' for
  // the columns it lacks.
  R.SetSheetName("all");
  R.SetHasHeader(true);
  Got = Read(R);
  Rows Want = Tail(Orders, 1);
  for (auto& Row : Padded(Tail(More, 1), 4))
    Want.push_back(Row);
  EXPECT_EQ(Got.Values, Want);
  EXPECT_EQ(R.SheetName, F.Sheets[0]);
  ASSERT_EQ(Got.Positions.size(), 7u);
  EXPECT_EQ(Got.Positions[4], " Sheet " + F.Sheets[2] + " Row 2");
  EXPECT_EQ(Got.Positions[6], " Sheet " + F.Sheets[2] + " Row 4");

  // A row window over all sheets, and the file's name as an extra column.
  R.SetSheetName("ALL");
  R.FileNameAsColumn = true;
  R.WithoutFileExt = true;
  TPartRowDataReader Window(R, 4, 2);
  Got = Read(Window);
  ASSERT_EQ(Got.Values.size(), 2u);
  EXPECT_EQ(Got.Fields.back(), "FileName");
  std::vector<std::string> Fifth = Want[4];
  Fifth.push_back(std::string(F.File).substr(0, std::string(F.File).rfind('.')));
  EXPECT_EQ(Got.Values[1], Fifth);
  EXPECT_EQ(Got.Positions[1], " Sheet " + F.Sheets[2] + " Row 2");
  EXPECT_EQ(Window.GetRowCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, ExcelReaderFixtures,
                         ::testing::Values(TFixture{"book.xlsx", {"Orders", "Notes", "More"}},
                                           TFixture{"book-lo.xlsx", {"Orders", "Notes", "More"}},
                                           TFixture{"book-gnumeric.xlsx", {"Orders", "Notes", "More"}},
                                           TFixture{"book.ods", {"Orders", "Notes", "More"}},
                                           TFixture{"book.xml", {"Orders", "Notes", "More"}},
                                           TFixture{"book.html", {"Table #1", "Table #4", "Table #5"}, true},
                                           TFixture{"orders.csv", {"orders"}}),
                         [](const ::testing::TestParamInfo<TFixture>& Info) {
                           std::string Name = Info.param.File;
                           for (char& C : Name)
                             if (!isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

// ---- workbooks built in memory ----

namespace {

class TBuiltExcelObject : public TWorkbookExcelObject {
public:
  std::function<void(TsWorkbook&)> Build;
  int Reads = 0;

protected:
  void ReadWorkbook() override {
    ++Reads;
    Workbook = std::make_unique<TsWorkbook>();
    Build(*Workbook);
  }
};

void Fill(TsWorksheet& S, const Rows& R) {
  for (size_t Row = 0; Row < R.size(); ++Row)
    for (size_t Col = 0; Col < R[Row].size(); ++Col)
      if (!R[Row][Col].empty())
        S.WriteTextAt(static_cast<uint32_t>(Row), static_cast<uint32_t>(Col), R[Row][Col]);
}

struct TBuilt {
  std::string File;
  TExcelReader Reader;
  TBuiltExcelObject* Object = nullptr;

  explicit TBuilt(std::function<void(TsWorkbook&)> Build) {
    File = NewDir() + "book.xlsx";
    Write(File, "x");
    auto O = std::make_unique<TBuiltExcelObject>();
    O->Build = std::move(Build);
    Object = O.get();
    Reader.ExcelObject = std::move(O);
    Reader.SetFileName(File);
  }
};

} // namespace

TEST(ExcelReader, SheetChoiceIgnoresCaseAndRetriesWithDollar) {
  TBuilt B([](TsWorkbook& W) {
    Fill(*W.AddWorksheet("data"), {{"a"}, {"1"}});
    Fill(*W.AddWorksheet("Sales$"), {{"b"}, {"2"}});
  });
  struct Case {
    const char* Asked;
    const char* Chosen;
  } Cases[] = {{"Data", "data"}, {"DATA$", "data"}, {"Sales", "Sales$"}, {"sales$", "Sales$"}, {"", "data"}};
  for (const auto& C : Cases) {
    B.Reader.SetSheetName(C.Asked);
    B.Reader.Open();
    EXPECT_EQ(B.Reader.SheetName, C.Chosen) << C.Asked;
    EXPECT_FALSE(B.Reader.AllSheets);
  }
  B.Reader.SetSheetName("Sales");
  B.Reader.Open();
  B.Reader.GotoIndex(0);
  B.Reader.Next();
  EXPECT_EQ(B.Reader.GetPositionText(), " Sheet Sales Row 1");
  B.Reader.SetSheetName("Sheet9");
  try {
    B.Reader.Open();
    FAIL();
  } catch (const std::exception& E) {
    // The sheets the workbook has are listed, so that a slip is seen at once.
    EXPECT_EQ(std::string(E.what()),
              "No Sheet \"Sheet9\" in " + B.File + "; its sheets are \"data\", \"Sales$\"");
  }
  EXPECT_TRUE(B.Reader.HasSheet("SALES$"));
  EXPECT_FALSE(B.Reader.HasSheet("Sales"));
}

TEST(ExcelReader, SheetsWithoutValuesHaveNoRows) {
  TBuilt B([](TsWorkbook& W) {
    W.AddWorksheet("NoCells");
    TsWorksheet* Padded = W.AddWorksheet("Padded");
    Fill(*Padded, {{"id", "name"}, {"1", "x"}, {"", ""}, {"2", ""}});
    // Formatting without values after the data, as writers pad sheets.
    for (uint32_t Row = 0; Row < 12; ++Row)
      Padded->WriteBackgroundColorAt(Row, 6, 0x00FFFF);
    Padded->WriteBlankAt(20, 1);
    Padded->WriteRowHeight(30, 5, suMillimeters);
    Padded->WriteColWidth(9, 20, suMillimeters);
    TsWorksheet* Styled = W.AddWorksheet("Styled");
    Styled->WriteBackgroundColorAt(0, 0, 0x00FFFF);
    TsWorksheet* Link = W.AddWorksheet("Link");
    Link->WriteHyperlinkAt(2, 1, "https://example.com/a");
  });
  B.Reader.LoadWorkbook(B.File);
  EXPECT_EQ(B.Reader.GetSheetNames(), (std::vector<std::string>{"Padded", "Link"}));
  B.Reader.SetSheetName("Padded");
  B.Reader.SetHasHeader(false);
  TRead Got = ReadAll(B.Reader);
  // Blank rows inside the data stay rows; the padding after it is gone.
  EXPECT_EQ(Got.Values, (Rows{{"id", "name"}, {"1", "x"}, {"", ""}, {"2", ""}}));
  EXPECT_EQ(Got.Fields, (std::vector<std::string>{"id", "name"}));
  EXPECT_TRUE(B.Reader.HasHeaderRow());

  B.Reader.SetSheetName("Link");
  Got = ReadAll(B.Reader);
  EXPECT_EQ(Got.Values, (Rows{{"", ""}, {"", ""}, {"", "https://example.com/a"}}));

  // A workbook whose every sheet is empty is read as its first sheet: no fields, no rows, and a
  // message that says so (an empty month's workbook is not a fault).
  TBuilt None([](TsWorkbook& W) { W.AddWorksheet("Only")->WriteBackgroundColorAt(3, 3, 0xFF); });
  None.Reader.SetSheetName("");
  None.Reader.Open();
  EXPECT_EQ(None.Reader.GetFieldCount(), 0);
  EXPECT_EQ(None.Reader.GetRowCount(), 0);
  EXPECT_FALSE(None.Reader.HasNext());
  const std::vector<std::string> Said = None.Reader.TakeMessages();
  EXPECT_NE(std::find(Said.begin(), Said.end(),
                      "The sheet \"Only\" holds no values: no rows to import (" + None.File + ")"),
            Said.end());
  None.Reader.Close();
}

TEST(ExcelReader, AllSheetsPassesOverHeaderOnlySheetsAndCounts) {
  TBuilt B([](TsWorkbook& W) {
    Fill(*W.AddWorksheet("One"), {{"k", "v"}, {"1", "a"}, {"2", "b"}});
    Fill(*W.AddWorksheet("Head"), {{"k", "v"}});
    Fill(*W.AddWorksheet("Two"), {{"k", "v"}, {"3", "c"}, {"4", "d"}, {"5", "e"}});
  });
  B.Reader.SetSheetName("All");
  B.Reader.SetHasHeader(true);
  TRead Got = ReadAll(B.Reader);
  EXPECT_EQ(B.Reader.RowCount, 5);
  EXPECT_EQ(B.Reader.SheetRowTotal, 8);
  EXPECT_EQ(Got.Values, (Rows{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}}));
  EXPECT_EQ(Got.Positions,
            (std::vector<std::string>{" Sheet One Row 2", " Sheet One Row 3", " Sheet Two Row 2",
                                      " Sheet Two Row 3", " Sheet Two Row 4"}));
  // Going to a row of a later sheet.
  B.Reader.GotoIndex(3);
  B.Reader.Next();
  EXPECT_EQ(B.Reader.GetValue(0), "4");
  EXPECT_EQ(B.Reader.GetPositionText(), " Sheet Two Row 3");
  try {
    B.Reader.GotoIndex(5);
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()), "Index out range. Index: 5, Total: 5");
  }
  // Without header every row of every sheet is data.
  B.Reader.SetSheetName("ALL");
  B.Reader.SetHasHeader(false);
  Got = ReadAll(B.Reader);
  EXPECT_EQ(Got.Values.size(), 8u);
  EXPECT_EQ(Got.Positions[3], " Sheet Head Row 1");
  // The re-open without a new sheet name reads the one sheet that Open chose.
  Got = ReadAll(B.Reader);
  EXPECT_EQ(Got.Values.size(), 3u);
}

TEST(ExcelReader, ReopenKeepsTheCurrentSheetAndHeaderGuess) {
  TBuilt B([](TsWorkbook& W) {
    Fill(*W.AddWorksheet("A"), {{"Amount", "Customer"}});
    Fill(*W.AddWorksheet("B"), {{"x"}});
    Fill(*W.AddWorksheet("C"), {{"id", "Customer", "Order Date"}, {"", "", "", "", "e"}});
  });
  B.Reader.SetSheetName("C");
  B.Reader.Open();
  EXPECT_EQ(B.Reader.FieldNames, (std::vector<std::string>{"id", "Customer", "Order Date", "", ""}));
  EXPECT_TRUE(B.Reader.HasHeaderRow());
  B.Reader.LoadWorkbook(B.File);
  EXPECT_EQ(B.Reader.ExcelObject->GetCurrentSheetName(), "C");
  EXPECT_EQ(B.Reader.GetFieldCount(), 5);
  B.Reader.SelectSheet("A");
  EXPECT_FALSE(B.Reader.HasHeaderRow());
  struct Case {
    const char* Text;
    bool Header;
  } Cases[] = {{"User ID", true}, {"FirstName", true},   {"Birth date", true},        {"Update", true},
               {"Valid", true},   {"Identifier", false}, {"Name of customer", false}, {"12", false}};
  for (const auto& C : Cases) {
    TBuilt One([&](TsWorkbook& W) { Fill(*W.AddWorksheet("S"), {{"x", C.Text}}); });
    One.Reader.LoadWorkbook(One.File);
    One.Reader.SelectSheet("");
    EXPECT_EQ(One.Reader.HasHeaderRow(), C.Header) << C.Text;
  }
}

TEST(ExcelReader, AnUnchangedFileIsReadOnceAChangedOneAgain) {
  std::string Value = "1";
  TBuilt B([&](TsWorkbook& W) { Fill(*W.AddWorksheet("S"), {{"a"}, {Value}}); });
  B.Reader.SetHasHeader(true);
  // What a session does: look for the sheet, show the first rows, then convert.
  EXPECT_TRUE(B.Reader.HasSheet("S"));
  B.Reader.SetSheetName("S");
  B.Reader.OpenFirst(10);
  B.Reader.Close();
  EXPECT_EQ(ReadAll(B.Reader).Values, (Rows{{"1"}}));
  EXPECT_EQ(B.Object->Reads, 1);

  // Rewritten with the same size: only the time tells.
  Value = "2";
  Write(B.File, "y");
  auto Later = std::filesystem::last_write_time(B.File) + std::chrono::seconds(2);
  std::filesystem::last_write_time(B.File, Later);
  EXPECT_EQ(ReadAll(B.Reader).Values, (Rows{{"2"}}));
  EXPECT_EQ(B.Object->Reads, 2);
  // Another size, the same time.
  Value = "3";
  Write(B.File, "longer");
  std::filesystem::last_write_time(B.File, Later);
  EXPECT_EQ(ReadAll(B.Reader).Values, (Rows{{"3"}}));
  EXPECT_EQ(B.Object->Reads, 3);
  // Another file is always read.
  std::string Other = B.File + ".xlsx";
  std::filesystem::copy_file(B.File, Other);
  std::filesystem::last_write_time(Other, Later);
  B.Reader.SetFileName(Other);
  ReadAll(B.Reader);
  EXPECT_EQ(B.Object->Reads, 4);
}

// A run that names a sheet needs no other: the workbook lists every sheet but holds the cells of
// that one only (the others, not looked into, stay on the list of sheets with data). Listing the
// sheets, as the window does, and any other sheet read them again.
TEST(ExcelReader, ARunReadsTheCellsOfItsNamedSheetOnly) {
  RegisterAllSpreadFormats();
  const std::string Path = DataDir + "book.xlsx";
  const std::vector<std::string> Every{"Orders", "Empty", "Styled", "Notes", "More"};
  TExcelReader R;
  R.SetFileName(Path);
  R.SetHasHeader(true);
  R.SetSheetName("more");
  EXPECT_EQ(ReadAll(R).Values, Tail(Expected("More"), 1));
  EXPECT_EQ(R.ExcelObject->AllSheetNames, Every);
  EXPECT_EQ(R.GetSheetNames(), Every);
  const TsWorkbook& W = *R.ExcelObject->Workbook;
  ASSERT_EQ(W.GetWorksheetCount(), 5);
  for (int I = 0; I < W.GetWorksheetCount(); ++I) {
    const TsWorksheet& Sheet = *W.GetWorksheetByIndex(I);
    EXPECT_EQ(Sheet.Name, Every[static_cast<size_t>(I)]);
    EXPECT_EQ(Sheet.Cells.GetFirstCell() != nullptr, Sheet.Name == "More") << Sheet.Name;
  }

  R.LoadWorkbook(Path);
  EXPECT_EQ(R.GetSheetNames(), (std::vector<std::string>{"Orders", "Notes", "More"}));
  R.SetSheetName("Orders");
  EXPECT_EQ(ReadAll(R).Values, Tail(Expected("Orders"), 1));
  R.SetSheetName("Notes");
  EXPECT_EQ(ReadAll(R).Fields, Expected("Notes")[0]);
}

TEST(ExcelReader, CellTextsAsTheWorkbookShowsThem) {
  TBuilt B([](TsWorkbook& W) {
    TsWorksheet* S = W.AddWorksheet("S");
    S->WriteNumberAt(0, 0, 2.5);
    S->WriteDateTimeWithFormat(S->GetCell(0, 1), 44259, nfCustom, "yyyy-mm-dd");
    S->WriteBoolValueAt(0, 2, true);
    S->WriteErrorValueAt(0, 3, errDivideByZero);
  });
  B.Reader.SetSheetName("");
  TRead Got = ReadAll(B.Reader);
  EXPECT_EQ(Got.Values, (Rows{{"2.5", "2021-03-04", "TRUE", "#DIV/0!"}}));
}

TEST(ExcelReader, FileChecksNamesAndDescriptions) {
  std::string Dir = NewDir();
  TExcelReader R;
  try {
    R.SetFileName(Dir + "missing.xlsx");
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()), "Can not find file: " + Dir + "missing.xlsx");
  }
  Write(Dir + "empty.xlsx", "");
  try {
    R.SetFileName(Dir + "empty.xlsx");
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()), "The file is empty: " + Dir + "empty.xlsx");
  }
  struct Case {
    const char* Source;
    const char* Bad;
  } Cases[] = {{"/in/prices.xlsx", "/in/prices_bad.csv"}, {"/in/prices.xls", "/in/prices_bad.csv"},
               {"/in/prices.txt", "/in/prices_bad.csv"},  {"/in/prices.ods", "/in/prices_bad.csv"},
               {"/in/prices.XLSX", "/in/prices_bad.csv"}, {"/in/prices.csv", "/in/prices_bad.csv"},
               {"/in.d/prices", "/in.d/prices_bad.csv"}};
  for (const auto& C : Cases) {
    R.FileName = C.Source;
    EXPECT_EQ(R.GetBadFileName(), C.Bad) << C.Source;
  }
  R.FileName = "/x/sales.2020.xlsx";
  R.SheetName = "S1";
  EXPECT_EQ(R.GetSourceDesc(), "From File: /x/sales.2020.xlsx Sheet S1");
  R.FileNameAsColumn = true;
  R.WithoutFileExt = true;
  EXPECT_EQ(R.GetFieldCount(), 1);
  EXPECT_EQ(R.GetFieldName(0), "FileName");
  EXPECT_EQ(R.GetValue(0), "sales.2020");
  R.WithoutFileExt = false;
  EXPECT_EQ(R.GetValue(0), "sales.2020.xlsx");
}

TEST(ReaderDecorators, WindowsAndInnermostReader) {
  TBuilt B([](TsWorkbook& W) {
    Rows R{{"h1", "h2", "h3"}};
    for (int I = 1; I <= 12; ++I)
      R.push_back({std::to_string(I), "b" + std::to_string(I), "c"});
    Fill(*W.AddWorksheet("S"), R);
  });
  B.Reader.SetSheetName("S");
  B.Reader.SetHasHeader(true);
  TPartColumnDataReader Columns(B.Reader, {2, 0});
  TPartRowDataReader Window(Columns, 11, 5);
  EXPECT_EQ(&GetInnermostReader(Window), &B.Reader);
  EXPECT_EQ(&GetInnermostReader(B.Reader), &B.Reader);
  TRead Got = ReadAll(Window);
  EXPECT_EQ(Window.GetRowCount(), 2);
  EXPECT_EQ(Got.Fields, (std::vector<std::string>{"h3", "h1"}));
  EXPECT_EQ(Got.Values, (Rows{{"c", "11"}, {"c", "12"}}));
  EXPECT_EQ(Window.GetRowIndex(), 2);
  TPartRowDataReader Few(B.Reader, 1, 5);
  Few.Open();
  EXPECT_EQ(Few.GetRowCount(), 5);
  EXPECT_FALSE(Few.IsRowCountUnknown());
  EXPECT_NE(Few.GetDescription().find("FilterDataReader class TPartRowDataReader"), std::string::npos);
}

// ---- rows imported while the workbook is still being read ----

namespace {

// Stands between the reading thread and its observer and holds the thread, once a row at or
// after PauseAfter of sheet "Data" is read, until Release: the test then knows that the import
// reads rows while the rest of the sheet is unread.
class TPacedObserver : public TsReadObserver {
public:
  TsReadObserver* Inner = nullptr;
  uint32_t PauseAfter = 0xFFFFFFFFu;

  void Release() {
    std::lock_guard<std::mutex> L(M);
    Go = true;
    C.notify_all();
  }
  void WaitFinished() {
    std::unique_lock<std::mutex> L(M);
    if (!C.wait_for(L, kLongest, [&] { return Finished; })) ADD_FAILURE() << "the read did not finish";
  }
  void SetFinished() {
    std::lock_guard<std::mutex> L(M);
    Finished = true;
    C.notify_all();
  }

  void ReadStarting(TsWorkbook& B) override { Inner->ReadStarting(B); }
  void SheetsListed(TsWorkbook& B) override { Inner->SheetsListed(B); }
  void SheetParts(TsWorkbook& B, const std::vector<std::string>& Parts) override {
    Inner->SheetParts(B, Parts);
  }
  void RowsBegin(TsWorksheet& S, int64_t R, int64_t C, const std::string& Part) override {
    Inner->RowsBegin(S, R, C, Part);
  }
  void AcquireModel() override { Inner->AcquireModel(); }
  void ReleaseModel() override {
    Inner->ReleaseModel();
    if (!Hold) return;
    Hold = false;
    std::unique_lock<std::mutex> L(M);
    // A test that waits for rows the paused read was never meant to hand over fails instead of
    // hanging.
    if (!C.wait_for(L, kLongest, [&] { return Go; }))
      ADD_FAILURE() << "the read stayed paused after row " << PauseAfter << ": the test waited for more rows";
  }
  void RowRead(TsWorksheet& S, uint32_t First, uint32_t Last) override {
    Inner->RowRead(S, First, Last);
    if (S.Name == "Data" && First >= PauseAfter && !Paused) Hold = Paused = true;
  }
  void RowsChanging(TsWorksheet& S, uint32_t First, uint32_t Last) override {
    Inner->RowsChanging(S, First, Last);
  }

private:
  static constexpr std::chrono::seconds kLongest{60};
  std::mutex M;
  std::condition_variable C;
  bool Go = false;
  bool Finished = false;
  bool Hold = false;   // reading thread only
  bool Paused = false; // reading thread only
};

class TPacedExcelObject : public TWorkbookExcelObject {
public:
  TPacedObserver Pace;

  ~TPacedExcelObject() override {
    LetLookOverEnd();
    StopReading();
  }
  // Holds the look over the sheet's rows until LetLookOverEnd (ten seconds at most, so that a
  // fault shows as a failure rather than a hang).
  void HoldLookOver() {
    std::lock_guard<std::mutex> L(LookM);
    LookHeld = true;
  }
  void LetLookOverEnd() {
    std::lock_guard<std::mutex> L(LookM);
    LookHeld = false;
    LookC.notify_all();
  }
  bool LookOverEnded() {
    std::lock_guard<std::mutex> L(LookM);
    return LookEnded;
  }

protected:
  TsOOXMLRowScan LookOver(const std::string& Part, const std::atomic<bool>& Stop) override {
    {
      std::unique_lock<std::mutex> L(LookM);
      const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (LookHeld && !Stop && std::chrono::steady_clock::now() < Until)
        LookC.wait_for(L, std::chrono::milliseconds(10));
    }
    TsOOXMLRowScan Scan = TWorkbookExcelObject::LookOver(Part, Stop);
    std::lock_guard<std::mutex> L(LookM);
    LookEnded = true;
    return Scan;
  }

private:
  std::mutex LookM;
  std::condition_variable LookC;
  bool LookHeld = false;
  bool LookEnded = false;

protected:
  void ReadWorkbook() override {
    Pace.Inner = Workbook->ReadObserver;
    Workbook->ReadObserver = &Pace;
    try {
      TWorkbookExcelObject::ReadWorkbook();
    } catch (...) {
      Pace.SetFinished();
      throw;
    }
    Pace.SetFinished();
  }
};

struct TPaced {
  TExcelReader Reader;
  TPacedExcelObject* Object = nullptr;
  TPaced(const std::string& File, uint32_t PauseAfter) {
    RegisterAllSpreadFormats();
    auto O = std::make_unique<TPacedExcelObject>();
    O->Pace.PauseAfter = PauseAfter;
    Object = O.get();
    Reader.ExcelObject = std::move(O);
    Reader.SetFileName(File);
    Reader.SetSheetName("Data");
    Reader.SetHasHeader(true);
  }
  ~TPaced() {
    // The thread is ended before the observer it calls goes away.
    Object->Pace.Release();
    Object->StopReading();
  }
  std::vector<std::string> Row() {
    std::vector<std::string> Values;
    for (int I = 0; I < Reader.GetFieldCount(); ++I)
      Values.push_back(Reader.GetValue(I));
    return Values;
  }
  // Reads N rows (all when N < 0).
  Rows Take(int N) {
    Rows Got;
    while ((N < 0 || static_cast<int>(Got.size()) < N) && Reader.HasNext()) {
      Reader.Next();
      Got.push_back(Row());
    }
    return Got;
  } // Lets the paused read go on and adds every row left to Got.
  void TakeRest(Rows& Got) {
    Object->Pace.Release();
    for (auto& Row : Take(-1))
      Got.push_back(Row);
  }
};

// The rows of stream-rows.xlsx and its relatives as the file holds them (checked with openpyxl).
std::vector<std::string> StreamRow(int Id) {
  std::string Amount = std::to_string(Id * 25 / 10);
  if (Id % 2) Amount += ".5";
  return {std::to_string(Id), "name " + std::to_string(Id), Amount};
}

// The data rows of sheet "Data" as a whole read gives them.
Rows WholeRows(const std::string& File) {
  TExcelReader Whole;
  Whole.SetFileName(File);
  Whole.LoadWorkbook(File);
  Whole.SetSheetName("Data");
  Whole.SetHasHeader(true);
  return ReadAll(Whole).Values;
}

// An import's Open of File (sheet "Data", 39 data rows) and its rows: Fields fields, data row 4
// Row4, and every row as a whole read gives it; ReadWhole: the read ended before the first row.
void ImportsAsAWholeRead(TPaced& P, const std::string& File, int Fields, const std::vector<std::string>& Row4,
                         bool ReadWhole) {
  P.Reader.Open();
  if (ReadWhole) {
    EXPECT_FALSE(P.Reader.IsRowCountUnknown());
  }
  EXPECT_EQ(P.Reader.GetFieldCount(), Fields);
  P.Reader.GotoIndex(0);
  Rows Got = P.Take(-1);
  ASSERT_EQ(Got.size(), 39u);
  EXPECT_EQ(Got[3], Row4);
  EXPECT_EQ(WholeRows(DataDir + File), Got);
}

std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(no error)";
}

} // namespace

TEST(ExcelReaderStreaming, RowsArriveWhileTheSheetIsReadAndEqualTheWholeRead) {
  const std::string File = DataDir + "stream-rows.xlsx";
  TPaced P(File, 10);
  P.Reader.Open();
  // Only the chosen sheet is known yet, and its row count is the declared one.
  EXPECT_EQ(P.Reader.GetSheetNames(), (std::vector<std::string>{"Data"}));
  EXPECT_TRUE(P.Reader.IsRowCountUnknown());
  EXPECT_EQ(P.Reader.GetRowCount(), 39);
  EXPECT_EQ(P.Reader.GetFieldName(2), "amount");
  P.Reader.GotoIndex(0);
  Rows Got = P.Take(9); // sheet rows 2..10, all read before the thread goes on
  EXPECT_TRUE(P.Reader.IsRowCountUnknown());
  EXPECT_EQ(P.Reader.GetPositionText(), " Sheet Data Row 10");
  P.TakeRest(Got);
  EXPECT_FALSE(P.Reader.IsRowCountUnknown());
  EXPECT_EQ(P.Reader.GetRowCount(), 39);
  EXPECT_EQ(P.Reader.GetSheetNames(), (std::vector<std::string>{"Data", "After"}));
  P.Reader.Close();
  ASSERT_EQ(Got.size(), 39u);
  for (int Id = 1; Id <= 39; ++Id)
    EXPECT_EQ(Got[static_cast<size_t>(Id - 1)], StreamRow(Id)) << Id;

  // The same through the whole read.
  TExcelReader Whole;
  Whole.SetFileName(File);
  Whole.LoadWorkbook(File);
  Whole.SetSheetName("Data");
  Whole.SetHasHeader(true);
  TRead All = ReadAll(Whole);
  EXPECT_EQ(All.Values, Got);
}

// Sheets whose rows would change after an import took them (a row that comes again after later
// rows, a value right of the header's last column) are never streamed: the import finds out
// before its first row and reads them whole, with exactly the rows and width of a whole read.
TEST(ExcelReaderStreaming, SheetsThatAStreamCannotKeepAreReadWhole) {
  struct TCase {
    const char* File;
    int Fields;
    std::vector<std::string> Row4;
  } Cases[] = {
      {"stream-backwards.xlsx", 3, {"999", "changed", "0"}},
      {"stream-wide.xlsx", 5, {"4", "name 4", "10", "", ""}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    TPaced P(DataDir + C.File, 5);
    // Held after its fifth row, the read must still end before the import begins.
    P.Object->Pace.Release();
    ImportsAsAWholeRead(P, C.File, C.Fields, C.Row4, true);
    P.Reader.Close();
  }
}

// The first look at a big sheet's first rows (a session showing and sampling them) goes without
// the look over all its rows; the import's own Open waits for it, and a sheet it rules out (a
// row that comes again late, a value right of the header's last column that the declared range
// does not show) is then read whole, with exactly the fields and rows of a whole read. The same
// holds for OpenDocument tables, which declare no range (a group of rows the reader reads again
// from the start, a value beyond the header's width).
TEST(ExcelReaderStreaming, TheFirstRowsComeBeforeTheLookOverAndTheImportWaitsForIt) {
  struct TCase {
    const char* File;
    int Fields;
    std::vector<std::string> Row4;
    bool Verdict; // the import waits for the look-over (a read begun again goes whole at once)
  } Cases[] = {
      {"stream-rows.xlsx", 3, StreamRow(4), true},
      {"stream-backwards.xlsx", 3, {"999", "changed", "0"}, true},
      {"stream-wide.xlsx", 5, {"4", "name 4", "10", "", ""}, true},
      {"stream-rows.ods", 3, StreamRow(4), true},
      {"stream-grouped.ods", 3, StreamRow(4), false},
      {"stream-wide.ods", 5, {"4", "name 4", "10", "", ""}, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    TPaced P(DataDir + C.File, 10);
    P.Object->RowBatch = 4; // the 39 declared rows (a package of 64 bytes or more) make a big sheet
    P.Object->HoldLookOver();
    P.Reader.OpenFirst(3);
    EXPECT_EQ(P.Reader.GetFieldCount(), 3);
    P.Reader.GotoIndex(0);
    EXPECT_EQ(P.Take(3), (Rows{StreamRow(1), StreamRow(2), StreamRow(3)}));
    EXPECT_FALSE(P.Object->LookOverEnded());
    P.Reader.Close();
    P.Object->LetLookOverEnd();
    P.Object->Pace.Release();
    ImportsAsAWholeRead(P, C.File, C.Fields, C.Row4, false);
    if (C.Verdict) {
      EXPECT_TRUE(P.Object->LookOverEnded());
    }
    P.Reader.Close();
  }
}

// The first rows of a big sheet, streamed before the look-over has ended, tell the decimals
// their cells' formats fix (a session samples them to propose a table): 2 under 0.00, none
// under General.
TEST(ExcelReaderStreaming, TheFirstRowsTellTheDecimalsTheirFormatsFix) {
  TPaced P(DataDir + "decimals-stream.xlsx", 10);
  P.Object->RowBatch = 4;
  P.Object->HoldLookOver();
  P.Reader.OpenFirst(3);
  P.Reader.GotoIndex(0);
  std::vector<std::vector<int>> Got;
  for (int R = 0; R < 3 && P.Reader.HasNext(); ++R) {
    P.Reader.Next();
    EXPECT_EQ(P.Row()[1], std::to_string(R + 1) + ".50"); // the text first, as a sample reads it
    Got.push_back({P.Reader.GetCellDecimals(0), P.Reader.GetCellDecimals(1), P.Reader.GetCellDecimals(2)});
  }
  EXPECT_FALSE(P.Object->LookOverEnded()) << "the rows came from the stream";
  EXPECT_EQ(Got, (std::vector<std::vector<int>>(3, {-1, 2, -1})));
  P.Reader.Close();
  P.Object->LetLookOverEnd();
}

// A first look that reads on past its first run of rows waits there for the look-over. A sheet it
// rules out is read whole and goes on where it was when the texts shown so far are the whole
// read's; when they are not (the first row had fewer fields), it fails naming the sheet rather
// than go on from texts the file does not hold.
TEST(ExcelReaderStreaming, AFirstLookPastItsFirstRowsWaitsForTheLookOver) {
  {
    TPaced P(DataDir + "stream-backwards.xlsx", 10);
    P.Object->RowBatch = 3; // the first run ends before row 5, which comes again late
    P.Object->HoldLookOver();
    P.Reader.OpenFirst(3);
    P.Reader.GotoIndex(0);
    Rows Got = P.Take(3);
    EXPECT_FALSE(P.Object->LookOverEnded());
    P.Object->LetLookOverEnd();
    P.TakeRest(Got);
    EXPECT_TRUE(P.Object->LookOverEnded());
    ASSERT_EQ(Got.size(), 39u);
    EXPECT_EQ(Got[3], (std::vector<std::string>{"999", "changed", "0"}));
    EXPECT_EQ(Got[38], StreamRow(39));
  }
  TPaced P(DataDir + "stream-wide.xlsx", 10);
  P.Object->RowBatch = 4;
  P.Object->HoldLookOver();
  P.Reader.OpenFirst(3);
  P.Reader.GotoIndex(0);
  P.Take(3);
  P.Object->LetLookOverEnd();
  P.Object->Pace.Release();
  EXPECT_EQ(ErrorOf([&] { P.Take(-1); }),
            "The first rows of sheet \"Data\" in " + DataDir +
                "stream-wide.xlsx read otherwise once the whole sheet was read (later rows change them); "
                "open the sheet again to read it as it is.");
}

// An import asks for the read's messages right after it opens the sheet, and again after its last
// row: the first time the rows go on streaming (ending the stream there would read the whole sheet
// into memory before the first row); after an import that took only some rows the read ends, so
// that nothing the whole read finds is lost.
TEST(ExcelReaderStreaming, TheReadsMessagesEndAStreamOnlyOnceRowsWereTaken) {
  TPaced P(DataDir + "stream-rows.xlsx", 10);
  P.Reader.Open();
  P.Object->Pace.Release();
  EXPECT_TRUE(P.Reader.TakeMessages().empty());
  EXPECT_TRUE(P.Reader.IsRowCountUnknown());
  P.Reader.GotoIndex(0);
  EXPECT_EQ(P.Take(3).size(), 3u);
  P.Reader.TakeMessages();
  EXPECT_FALSE(P.Reader.IsRowCountUnknown());
  EXPECT_EQ(P.Reader.GetRowCount(), 39);
  P.Reader.Close();
}

TEST(ExcelReaderStreaming, ReadErrorsAndStopsReachTheImport) {
  // A damaged file fails with the model's own message, as a read on this thread gives it.
  RegisterAllSpreadFormats();
  std::string Bytes = Read(DataDir + "stream-rows.xlsx");
  std::string Cut = NewDir() + "cut.xlsx";
  Write(Cut, Bytes.substr(0, Bytes.size() / 2));
  TsWorkbook Direct;
  std::string Want = ErrorOf([&] { Direct.ReadFromFile(Cut); });
  ASSERT_NE(Want, "(no error)");
  TExcelReader R;
  R.SetFileName(Cut);
  R.SetSheetName("Data");
  EXPECT_EQ(ErrorOf([&] { R.Open(); }), Want);
  EXPECT_EQ(ErrorOf([&] { R.Open(); }), Want) << "a failed read is not kept";

  // An import closed mid-read ends the read; the next one reads the file again, whole.
  TPaced P(DataDir + "stream-rows.xlsx", 10);
  P.Reader.Open();
  P.Reader.GotoIndex(0);
  P.Take(3);
  P.Object->Pace.Release();
  P.Reader.Close();
  P.Reader.Open();
  P.Reader.GotoIndex(0);
  Rows Got = P.Take(-1);
  ASSERT_EQ(Got.size(), 39u);
  EXPECT_EQ(Got[38], StreamRow(39));

  // The first rows for a preview leave the read running for the import that follows.
  TPaced Q(DataDir + "stream-rows.xlsx", 10);
  Q.Reader.OpenFirst(3);
  Q.Reader.GotoIndex(0);
  EXPECT_EQ(Q.Take(3).size(), 3u);
  Q.Reader.Close();
  Q.Reader.Open();
  EXPECT_TRUE(Q.Reader.IsRowCountUnknown());
  Q.Object->Pace.Release();
  Q.Reader.GotoIndex(0);
  EXPECT_EQ(Q.Take(-1).size(), 39u);
  Q.Reader.Close();
}

// A streamed import lets go of the rows it has imported and reads only a few rows ahead of them,
// so that it holds a bounded part of a sheet of any size; its rows, its row count and the sheets
// it finds are still those of a whole read, a row let go is never read as empty, and the next
// import reads the file again.
TEST(ExcelReaderStreaming, RowsImportedAreLetGoWithTheRowsOfAWholeRead) {
  TPaced P(DataDir + "stream-rows.xlsx", 10);
  P.Object->RowBatch = 4;
  P.Object->ReadAhead = 8;
  // A session's first rows, then its import, from the same read.
  P.Reader.OpenFirst(3);
  P.Reader.GotoIndex(0);
  EXPECT_EQ(P.Take(3).size(), 3u);
  P.Reader.Close();
  P.Reader.Open();
  EXPECT_TRUE(P.Reader.IsRowCountUnknown());
  P.Reader.GotoIndex(0);
  Rows Got = P.Take(9);
  P.TakeRest(Got);
  ASSERT_EQ(Got.size(), 39u);
  for (int Id = 1; Id <= 39; ++Id)
    EXPECT_EQ(Got[static_cast<size_t>(Id - 1)], StreamRow(Id)) << Id;
  EXPECT_FALSE(P.Reader.IsRowCountUnknown());
  EXPECT_EQ(P.Reader.GetRowCount(), 39);
  EXPECT_EQ(P.Reader.GetSheetNames(), (std::vector<std::string>{"Data", "After"}));
  // The first run of rows stays for the next look at the first rows; later ones are gone.
  P.Reader.GotoIndex(0);
  P.Reader.Next();
  EXPECT_EQ(P.Row(), StreamRow(1));
  P.Reader.GotoIndex(9);
  P.Reader.Next();
  EXPECT_EQ(ErrorOf([&] { P.Row(); }),
            "Row 11 of sheet \"Data\" was imported already and is no longer held.");
  P.Reader.Close();

  P.Reader.Open();
  P.Reader.GotoIndex(0);
  EXPECT_EQ(P.Take(-1), Got);
  P.Reader.Close();
}

// OpenDocument tables stream like xlsx sheets where the reader goes through content.xml once
// (also past a comment between rows, which the parser reads on in place) and every row stays
// within the header's width; otherwise the import finds out before its first row and reads the
// sheet whole. Either way the rows are those of a whole read.
TEST(ExcelReaderStreaming, OpenDocumentTablesStreamWhereEveryRowIsFinalOnceRead) {
  struct TCase {
    const char* File;
    bool Streams;
    int Fields;
    std::vector<std::string> Row29;
  } Cases[] = {
      {"stream-rows.ods", true, 3, StreamRow(29)},
      {"stream-comment.ods", true, 3, StreamRow(29)},
      {"stream-grouped.ods", false, 3, StreamRow(29)},
      {"stream-wide.ods", false, 5, {"29", "name 29", "72.5", "", "beyond"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    TPaced P(DataDir + C.File, 10);
    if (!C.Streams) P.Object->Pace.Release(); // the import waits for the whole read
    P.Reader.Open();
    // An import asks for the read's messages as it begins: that lets the stream go on.
    EXPECT_TRUE(P.Reader.TakeMessages().empty());
    EXPECT_EQ(P.Reader.IsRowCountUnknown(), C.Streams);
    const std::vector<std::string> Listed =
        C.Streams ? std::vector<std::string>{"Data"} : std::vector<std::string>{"Data", "After"};
    EXPECT_EQ(P.Reader.GetSheetNames(), Listed);
    EXPECT_EQ(P.Reader.GetFieldCount(), C.Fields);
    P.Reader.GotoIndex(0);
    Rows Got = P.Take(9);
    P.TakeRest(Got);
    EXPECT_FALSE(P.Reader.IsRowCountUnknown());
    EXPECT_EQ(P.Reader.GetRowCount(), 39);
    EXPECT_EQ(P.Reader.GetSheetNames(), (std::vector<std::string>{"Data", "After"}));
    P.Reader.Close();
    ASSERT_EQ(Got.size(), 39u);
    EXPECT_EQ(Got[28], C.Row29);
    if (C.Fields == 3) {
      for (int Id = 1; Id <= 39; ++Id)
        EXPECT_EQ(Got[static_cast<size_t>(Id - 1)], StreamRow(Id)) << Id;
    }
    EXPECT_EQ(WholeRows(DataDir + C.File), Got);
  }
}

// A text file's one sheet streams as a workbook's sheet does, named or not: its rows are those the
// file holds (as Python's csv module wrote them), a line with more fields than the first fails as
// its own row with its extra fields also where the rows around it were let go, also while the
// texts of the rows let go leave the workbook's pool. A first line whose last field is empty does not tell
// the sheet's width: such a file is read whole, as wide as its widest row.
TEST(ExcelReaderStreaming, ATextFileStreamsWithItsFaultyLines) {
  TsCSVParams& Settings = CSVParams();
  const size_t Before = Settings.PoolTextsBeforeKeeping;
  Settings.PoolTextsBeforeKeeping = 16;
  for (const char* Sheet : {"Data", ""}) {
    SCOPED_TRACE(std::string("sheet \"") + Sheet + "\"");
    TPaced P(DataDir + "text-stream/Data.csv", 10);
    P.Reader.SetSheetName(Sheet);
    P.Object->RowBatch = 4;
    P.Object->ReadAhead = 8;
    P.Object->TextStreamBytes = 0; // a file this small is read whole otherwise
    P.Reader.Open();
    // Only the note of the sheet chosen where none is named: the read's own messages come at its end.
    EXPECT_EQ(P.Reader.TakeMessages().size(), *Sheet ? 0u : 1u);
    EXPECT_TRUE(P.Reader.IsRowCountUnknown());
    // Estimated from the line breaks of the first bytes, which here hold the whole file.
    EXPECT_EQ(P.Reader.GetRowCount(), 300);
    EXPECT_EQ(P.Reader.GetFieldCount(), 3);
    P.Reader.GotoIndex(0);
    Rows Got;
    std::map<size_t, std::pair<std::string, std::vector<std::string>>> Faults;
    for (;;) {
      // Nine rows are taken while the read waits after its tenth.
      if (Got.size() == 9) P.Object->Pace.Release();
      if (!P.Reader.HasNext()) break;
      P.Reader.Next();
      std::string Reason;
      std::vector<std::string> Extra;
      if (P.Reader.GetRowFault(Reason, Extra)) Faults[Got.size() + 1] = {Reason, Extra};
      Got.push_back(P.Row());
    }
    EXPECT_FALSE(P.Reader.IsRowCountUnknown());
    EXPECT_EQ(P.Reader.GetRowCount(), 300);
    ASSERT_EQ(Got.size(), 300u);
    for (int Id = 1; Id <= 300; ++Id) {
      std::vector<std::string> Want = {std::to_string(Id), "ñame " + std::to_string(Id % 7),
                                       "note " + std::to_string(Id) + ", \"quoted\""};
      if (Id == 120) Want[2].clear();
      EXPECT_EQ(Got[static_cast<size_t>(Id - 1)], Want) << Id;
    }
    using TFault = std::pair<std::string, std::vector<std::string>>;
    EXPECT_EQ(Faults,
              (std::map<size_t, TFault>{{50, {"line 51: 4 fields, the header has 3", {"extra 50"}}},
                                        {200, {"line 201: 5 fields, the header has 3", {"x", "y"}}}}));
    const std::vector<std::string> Messages = P.Reader.TakeMessages();
    EXPECT_NE(
        std::find(Messages.begin(), Messages.end(),
                  "Warning: 2 lines of this CSV file have more fields than its first line; each fails as "
                  "its own row (the first: line 51: 4 fields, the header has 3). (" +
                      DataDir + "text-stream/Data.csv)"),
        Messages.end());
    P.Reader.Close();
  }
  Settings.PoolTextsBeforeKeeping = Before;

  TPaced W(DataDir + "text-stream-wide/Data.csv", 5);
  W.Object->TextStreamBytes = 0;
  W.Object->Pace.Release();
  W.Reader.Open();
  EXPECT_FALSE(W.Reader.IsRowCountUnknown());
  EXPECT_EQ(W.Reader.GetFieldCount(), 4);
  W.Reader.GotoIndex(0);
  Rows Got = W.Take(-1);
  ASSERT_EQ(Got.size(), 39u);
  EXPECT_EQ(Got[0], (std::vector<std::string>{"1", "name 1", "2.5", ""}));
  EXPECT_EQ(Got[29], (std::vector<std::string>{"30", "name 30", "75.0", "beyond"}));
  W.Reader.Close();
}

// ---- a format the registry names a text format ----

namespace {

// Each line becomes a number cell, as a text reader that recognises numbers makes it. Keeping
// the base content check (TextContent) makes its format a text format; a content check of its
// own makes it a format of typed cells.
class TNumberLinesReader : public TsCustomSpreadReader {
public:
  using TsCustomSpreadReader::TsCustomSpreadReader;
  void ReadFromStrings(const platform::rtl::StringList& Lines, TsStreamParams) override {
    TsWorksheet* S = static_cast<TsWorkbook*>(FWorkbook)->AddWorksheet("Lines");
    for (int I = 0; I < Lines.Count(); ++I)
      S->WriteNumberAt(static_cast<uint32_t>(I), 0, std::stod(Lines[I]));
  }
};
class TTypedNumberLinesReader : public TNumberLinesReader {
public:
  using TNumberLinesReader::TNumberLinesReader;
  static bool CheckFileFormat(TStream&) { return true; }
};

} // namespace

// The import takes a text format's cells as the file's texts and its one sheet as not named by
// the author, for any format whose reader says it reads text: a new text reader needs no other
// place to be told about it.
TEST(ExcelReader, AFormatIsTextByItsReaderClassAlone) {
  struct Case {
    TsSpreadReaderClass Class;
    bool Text;
  } Cases[] = {{SpreadReaderClass<TNumberLinesReader>("TNumberLinesReader"), true},
               {SpreadReaderClass<TTypedNumberLinesReader>("TTypedNumberLinesReader"), false}};
  const std::string File = NewDir() + "values.num";
  Write(File, "7\n2.5\n");
  for (const Case& C : Cases) {
    TsSpreadFormatRegistry Registry;
    SetSpreadFormatRegistry(&Registry);
    RegisterSpreadFormat(sfUser, C.Class, nullptr, "Numbers", "Numbers", {".num"});
    TExcelReader R;
    R.SetFileName(File);
    R.SetHasHeader(false);
    R.SetSheetName("");
    R.Open();
    TCellValue V;
    EXPECT_EQ(R.ExcelObject->CellValue(2, 1, V), !C.Text) << C.Class->ClassName;
    EXPECT_EQ(R.ExcelObject->NamesItsOwnSheets(), C.Text) << C.Class->ClassName;
    R.Close();
    SetSpreadFormatRegistry(nullptr);
  }
}
