/*
 * Tests workbook-level sheet handling (name checks, look-ups, events), the built-in fonts, cell
 * and number formats, unit conversion, and the worksheet's cell index. ErrorOf catches each error
 * so its exact message can be compared. The extent tests compare the first and last row and column
 * figures kept by the sheet with those of a rescan, requested by passing true. A seeded random
 * test checks AddCell against a std::map model through appends, out-of-order and repeated adds, a
 * row and a column format, and DropRows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "tests/spreadsheet/ErrorOf.h"

namespace {

TEST(WorkbookSheets, NamesAreCheckedAndMadeUnique) {
  TsWorkbook wb;
  EXPECT_EQ(wb.AddWorksheet("Data")->Name, "Data");
  // Names are compared without case, so "data" also clashes with "Data".
  EXPECT_EQ(ErrorOf([&] { wb.AddWorksheet("Data"); }), "Duplicate worksheet \"Data\".");
  EXPECT_EQ(ErrorOf([&] { wb.AddWorksheet("data"); }), "Duplicate worksheet \"data\".");
  // With the second argument true, a clash gets a number appended: Data1, then Data2.
  EXPECT_EQ(wb.AddWorksheet("Data", true)->Name, "Data1");
  EXPECT_EQ(wb.AddWorksheet("Data", true)->Name, "Data2");
  // A slash, an empty name, brackets, a question mark, a colon, an asterisk and a backslash are
  // each rejected even when renaming is allowed, and the message quotes the name.
  for (const char* bad : {"a/b", "", "x[1]", "q?", "c:d", "s*", "back\\slash"}) {
    EXPECT_EQ(ErrorOf([&] { wb.AddWorksheet(bad, true); }),
              std::string(1, '"').append(bad).append("\" is not a valid worksheet name."));
  }
  // Only Data, Data1 and Data2 were added.
  EXPECT_EQ(wb.GetWorksheetCount(), 3);
  EXPECT_EQ(wb.GetWorksheetByIndex(0), wb.GetActiveWorksheet()); // the first sheet is selected
  EXPECT_EQ(wb.GetWorksheetByIndex(0)->ActiveCellRow, 0u);
}

TEST(WorkbookSheets, LookupsByNameAndIndex) {
  TsWorkbook wb;
  TsWorksheet* data = wb.AddWorksheet("Data");
  TsWorksheet* umlaut = wb.AddWorksheet("Ärger");
  EXPECT_EQ(wb.GetWorksheetByName("data"), data);
  EXPECT_EQ(wb.GetWorksheetByName("ärger"), umlaut); // case beyond ASCII
  EXPECT_EQ(wb.GetWorksheetIndex("äRGER"), -1);      // formula look-up: ASCII case only
  EXPECT_EQ(wb.GetWorksheetIndex("DATA"), 0);
  EXPECT_EQ(wb.GetWorksheetByName("none"), nullptr);
  // Indices outside 0..count-1 give nullptr.
  EXPECT_EQ(wb.GetWorksheetByIndex(-1), nullptr);
  EXPECT_EQ(wb.GetWorksheetByIndex(2), nullptr);
  EXPECT_EQ(wb.GetWorksheetIndex(umlaut), 1);

  TsWorkbook other;
  TsWorksheet* foreign = other.AddWorksheet("X");
  // Selecting a sheet of another workbook fails and leaves the active sheet as it was.
  EXPECT_EQ(ErrorOf([&] { wb.SelectSheet(foreign); }),
            "[TsWorkbook.SelectSheet] Worksheet does not belong to the workbook");
  EXPECT_EQ(wb.GetActiveWorksheet(), data);
  // nullptr is accepted and clears the active sheet.
  wb.SelectSheet(nullptr);
  EXPECT_EQ(wb.GetActiveWorksheet(), nullptr);
}

TEST(WorkbookSheets, EventsFireOnlyWithNotificationsOnAndOutsideReading) {
  TsWorkbook wb;
  std::vector<std::string> seen;
  wb.OnAddWorksheet = [&](TsWorkbook*, TsWorksheet* s) { seen.push_back("add " + s->Name); };
  wb.OnRemoveWorksheet = [&](TsWorkbook*, int i) { seen.push_back("remove " + std::to_string(i)); };
  TsWorksheet* ws = wb.AddWorksheet("A");
  ws->OnChangeCell = [&](TsWorksheet*, uint32_t r, uint32_t c) {
    seen.push_back("cell " + std::to_string(r) + "," + std::to_string(c));
  };
  ws->WriteNumberAt(1, 2, 5);
  // A nonzero ReadingFlag suppresses the cell event for (3,3).
  wb.ReadingFlag = 1;
  ws->WriteNumberAt(3, 3, 5);
  wb.ReadingFlag = 0;
  // Turning notifications off suppresses the event for (4,4). Once they are back on, removing
  // every sheet reports index -1.
  wb.DisableNotifications();
  ws->WriteNumberAt(4, 4, 5);
  EXPECT_FALSE(wb.NotificationsEnabled());
  wb.EnableNotifications();
  wb.RemoveAllWorksheets();
  EXPECT_EQ(seen, (std::vector<std::string>{"add A", "cell 1,2", "remove -1"}));
}

TEST(WorkbookFonts, BuiltinFontsAndDefaultFont) {
  TsWorkbook wb;
  // A new workbook starts with four built-in fonts: default, underlined, bold and italic.
  ASSERT_EQ(wb.GetFontCount(), 4);
  EXPECT_EQ(wb.BuiltinFontCount, 4);
  EXPECT_EQ(wb.GetDefaultFont()->FontName, "Arial");
  EXPECT_EQ(wb.GetDefaultFont()->Size, 10.0f);
  EXPECT_EQ(wb.GetFont(1)->Style, fssUnderline);
  EXPECT_EQ(wb.GetFont(1)->Color, 0xFF0000u);
  EXPECT_EQ(wb.GetFont(2)->Style, fssBold);
  EXPECT_EQ(wb.GetFont(3)->Style, fssItalic);
  EXPECT_EQ(wb.GetFont(4), nullptr);
  EXPECT_EQ(wb.GetFont(-1), nullptr);
  // SetDefaultFont changes name and size in all four built-ins, but font 1 keeps its colour.
  wb.SetDefaultFont("Calibri", 11);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wb.GetFont(i)->FontName, "Calibri");
    EXPECT_EQ(wb.GetFont(i)->Size, 11.0f);
  }
  EXPECT_EQ(wb.GetFont(1)->Color, 0xFF0000u);
  // AddFont appends after the built-ins, and FindFont matches the name without case.
  int added = wb.AddFont("Courier", 8, fssBold, 0x00FF00);
  EXPECT_EQ(added, 4);
  EXPECT_EQ(wb.FindFont("courier", 8, fssBold, 0x00FF00), 4);
  wb.ReplaceFont(4, "X", 1, 0, 0); // not a built-in font: nothing
  EXPECT_EQ(wb.GetFont(4)->FontName, "Courier");
  wb.InitFonts(); // back to four, keeping name and size of font 0
  EXPECT_EQ(wb.GetFontCount(), 4);
  EXPECT_EQ(wb.GetFont(3)->FontName, "Calibri");
}

TEST(WorkbookFormats, DefaultFormatAndCheckedLookups) {
  TsWorkbook wb;
  // A new workbook has only the default format, index 0.
  EXPECT_EQ(wb.GetNumCellFormats(), 1);
  const TsCellFormat* def = wb.GetPointerToCellFormat(0);
  // Indices outside the list fall back to the default format, here -1 and 1.
  EXPECT_EQ(wb.GetPointerToCellFormat(-1), def);
  EXPECT_EQ(wb.GetPointerToCellFormat(1), def);
  EXPECT_EQ(def->NumberFormatIndex, -1);
  EXPECT_EQ(def->Protection, Bit(cpLockCell));
  EXPECT_EQ(def->Background.FgColor, scTransparent);
  // A copy by an out-of-range index is also the default format.
  EXPECT_EQ(wb.GetCellFormat(99).NumberFormatIndex, -1);

  // An empty format string is not added (-1), and index -1 gives nullptr.
  EXPECT_EQ(wb.AddNumberFormat(""), -1);
  EXPECT_EQ(wb.GetNumberFormat(-1), nullptr);
  int a = wb.AddNumberFormat("0.00");
  // The same string gives back the same index, and a different one gives a new index.
  EXPECT_EQ(wb.AddNumberFormat("0.00"), a);
  EXPECT_NE(wb.AddNumberFormat("0.000"), a);
  EXPECT_EQ(wb.AddNumberFormat("[RED]0.00"), wb.AddNumberFormat("[red]0.00")); // same sections
  // An index equal to the count is already out of range.
  EXPECT_EQ(wb.GetNumberFormat(wb.GetNumberFormatCount()), nullptr);
  wb.RemoveAllNumberFormats();
  // After removing every number format, indices start again at 0.
  EXPECT_EQ(wb.AddNumberFormat("0.000"), 0);
}

TEST(WorkbookUnits, ConvertUnits) {
  TsWorkbook wb;
  struct Case {
    double v;
    TsSizeUnits from, to;
    double want;
  } cases[] = {
      {1, suInches, suMillimeters, 25.4},
      {10, suCentimeters, suMillimeters, 100},
      {15, suPoints, suMillimeters, 5.2917},
      {1, suChars, suPoints, 5.484375},
      {1, suLines, suPoints, 13},
      {72, suPoints, suInches, 1},
      {7, suLines, suLines, 7},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(wb.ConvertUnits(c.v, c.from, c.to), c.want, 1e-4);
  // A value the converter does not handle gives "Unit not supported."
  EXPECT_EQ(ErrorOf([&] { wb.ConvertUnits(1, static_cast<TsSizeUnits>(9), suPoints); }),
            "Unit not supported.");
}

// ---- extent ----

TEST(WorksheetExtent, EmptySheetAndSingleCell) {
  TsWorkbook wb;
  TsWorksheet* ws = wb.AddWorksheet("S");
  // An empty sheet reports last indices of 0 and first indices of all ones, so first is greater
  // than last.
  EXPECT_EQ(ws->GetLastRowIndex(), 0u);
  EXPECT_EQ(ws->GetLastColIndex(), 0u);
  EXPECT_EQ(ws->GetFirstRowIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(ws->GetFirstColIndex(), 0xFFFFFFFFu);
  ws->WriteNumberAt(9, 3, 1);
  ws->UpdateCaches();
  EXPECT_EQ(ws->GetLastRowIndex(), 9u);
  EXPECT_EQ(ws->GetLastColIndex(), 3u);
  EXPECT_EQ(ws->GetFirstRowIndex(), 9u);
  EXPECT_EQ(ws->GetFirstColIndex(), 3u);
  // AddCell updates the figures without UpdateCaches: (4,5) lowers the first row to 4 and raises
  // the last column to 5.
  ws->AddCell(4, 5);
  EXPECT_EQ(ws->GetLastRowIndex(), 9u);
  EXPECT_EQ(ws->GetFirstRowIndex(), 4u);
  EXPECT_EQ(ws->GetLastColIndex(), 5u);
  // (12,0) raises the last row to 12 and lowers the first column to 0.
  ws->AddCell(12, 0);
  EXPECT_EQ(ws->GetLastRowIndex(), 12u);
  EXPECT_EQ(ws->GetFirstColIndex(), 0u);
}

TEST(WorksheetExtent, RowAndColumnRecordsWidenTheSheet) {
  TsWorkbook wb;
  TsWorksheet* ws = wb.AddWorksheet("S");
  ws->WriteTextAt(5, 1, "x");
  // The page break's row record and the width's column record count in the extent, as well as the
  // cells.
  ws->AddPageBreakToRow(40);
  ws->WriteColWidth(7, 20, suChars);
  ws->UpdateCaches();
  EXPECT_EQ(ws->GetLastRowIndex(), 40u);
  EXPECT_EQ(ws->GetLastColIndex(), 7u);
  // Once the row 40 record is gone, a rescan finds row 5, the last row with a cell.
  ws->RemoveRow(40);
  EXPECT_EQ(ws->GetLastRowIndex(true), 5u);
}

// A cell format that differs from the default by its font.
int AddFontFormat(TsWorkbook& wb, int font) {
  TsCellFormat format;
  format.FontIndex = font;
  // Include(uffFont) makes the font field count, so the format differs from the default one.
  format.Include(uffFont);
  return wb.AddCellFormat(format);
}

TEST(WorksheetExtent, NewCellsInheritRowThenColumnFormat) {
  TsWorkbook wb;
  TsWorksheet* ws = wb.AddWorksheet("S");
  const int f = AddFontFormat(wb, 2), g = AddFontFormat(wb, 3);
  ws->WriteRowFormatIndex(3, f);
  ws->WriteColFormatIndex(2, g);
  // (3,2) lies in row 3 and in column 2, and the row format wins. (4,2) lies only in column 2, and
  // (4,1) in neither, so it gets 0.
  EXPECT_EQ(ws->AddCell(3, 2)->FormatIndex, f);
  EXPECT_EQ(ws->AddCell(4, 2)->FormatIndex, g);
  EXPECT_EQ(ws->AddCell(4, 1)->FormatIndex, 0);
}

TEST(WorksheetCells, AddCellTwiceGivesTheSameCellAndLastWriteWins) {
  TsWorkbook wb;
  TsWorksheet* ws = wb.AddWorksheet("S");
  TCell* a = ws->AddCell(2, 2);
  ws->WriteNumber(a, 1);
  // The second AddCell gives back the cell already there, and the text written last replaces the
  // number.
  TCell* b = ws->AddCell(2, 2);
  EXPECT_EQ(a, b);
  ws->WriteText(b, "last");
  EXPECT_EQ(ws->Cells.Count(), 1u);
  EXPECT_EQ(ws->ReadAsTextAt(2, 2), "last");
}

// Readers add most cells in row order, past the last one; some come out of order, again, or
// after dropped rows. Against a model, at every step: a new cell takes its row's, else its
// column's format, belongs to its sheet, a second add gives the same cell, and the extent and
// the order of the cells follow the model.
TEST(WorksheetCells, CellsAddedInAndOutOfOrderKeepFormatExtentAndOrder) {
  TsWorkbook wb;
  TsWorksheet* ws = wb.AddWorksheet("S");
  const int rowFormat = AddFontFormat(wb, 2), colFormat = AddFontFormat(wb, 3);
  using Pos = std::pair<uint32_t, uint32_t>;
  // The map orders positions by row, then column, which is the order the sheet's enumeration must
  // follow.
  std::map<Pos, TCell*> model;
  std::map<uint32_t, int> rowFormats, colFormats;
  // A fixed seed makes every run repeat the same positions.
  std::mt19937 rng(11);
  // Checks one add against the model: the position and owner always, then for a repeat the same
  // pointer, and for a new cell the row format, else the column format, else 0. The value r × 100
  // + c lets the end of the test spot a cell that was reused with the wrong position.
  auto add = [&](uint32_t r, uint32_t c) {
    TCell* cell = ws->AddCell(r, c);
    ASSERT_EQ(cell->Row, r);
    ASSERT_EQ(cell->Col, c);
    ASSERT_EQ(cell->Worksheet(), ws);
    auto [it, fresh] = model.emplace(Pos{r, c}, cell);
    if (!fresh) {
      ASSERT_EQ(cell, it->second) << r << "," << c;
      return;
    }
    const int want = rowFormats.count(r) ? rowFormats[r] : colFormats.count(c) ? colFormats[c] : 0;
    ASSERT_EQ(cell->FormatIndex, want) << r << "," << c;
    ws->WriteNumber(cell, r * 100.0 + c);
  };
  // Works out the expected extent from the model cells and also from the row and column format
  // records.
  auto checkExtent = [&] {
    uint32_t r1 = 0xFFFFFFFFu, r2 = 0, c1 = 0xFFFFFFFFu, c2 = 0;
    for (const auto& [p, cell] : model) {
      r1 = std::min(r1, p.first), r2 = std::max(r2, p.first);
      c1 = std::min(c1, p.second), c2 = std::max(c2, p.second);
    }
    for (const auto& [r, f] : rowFormats)
      r1 = std::min(r1, r), r2 = std::max(r2, r);
    for (const auto& [c, f] : colFormats)
      c1 = std::min(c1, c), c2 = std::max(c2, c);
    ASSERT_EQ(ws->GetFirstRowIndex(), r1);
    ASSERT_EQ(ws->GetLastRowIndex(), r2);
    ASSERT_EQ(ws->GetFirstColIndex(), c1);
    ASSERT_EQ(ws->GetLastColIndex(), c2);
  };
  for (uint32_t r = 2; r < 400; ++r) {
    // Row 151 gets its format one step before it is filled, so its new cells must take it. Column
    // 12 gets its format from row 200 on, so only later cells in that column take it.
    if (r == 150) rowFormats[151] = rowFormat, ws->WriteRowFormatIndex(151, rowFormat);
    if (r == 200) colFormats[12] = colFormat, ws->WriteColFormatIndex(12, colFormat);
    if (r == 300) {
      // Dropping rows 20..90 at row 300 also drops them from the model, so later adds into those
      // rows count as new cells.
      ws->DropRows(20, 90); // freed cells are used again by the next ones
      std::erase_if(model, [](const auto& e) { return e.first.first >= 20 && e.first.first <= 90; });
    }
    // Columns start at 1..3 and step by 1..4 while below 16, so each row gets a different set of
    // columns.
    for (uint32_t c = 1 + rng() % 3; c < 16; c += 1 + rng() % 4)
      ASSERT_NO_FATAL_FAILURE(add(r, c));
    if (r % 7 == 0) {
      // Every 7th row adds a random earlier position, which may land on an existing cell.
      ASSERT_NO_FATAL_FAILURE(add(rng() % r, rng() % 20));
    } // out of order, or again
    if (r % 11 == 0) {
      // Every 11th row adds column 0, before the first column already in that row.
      ASSERT_NO_FATAL_FAILURE(add(r, 0));
    } // before the row's first
    ASSERT_NO_FATAL_FAILURE(checkExtent());
  }
  std::vector<Pos> order;
  for (TCell* c : ws->Cells.GetEnumerator()) {
    order.emplace_back(c->Row, c->Col);
    // Every enumerated cell must still hold the value written when it was added.
    ASSERT_EQ(c->NumberValue, c->Row * 100.0 + c->Col);
  }
  std::vector<Pos> want;
  for (const auto& [p, cell] : model)
    want.push_back(p);
  EXPECT_EQ(order, want);
}

// The all-ones index is a real position, not the "not computed" marker of the caches.
TEST(WorksheetCells, HighestRowAndColumnAreOrdinaryPositions) {
  TsWorkbook wb;
  TsWorksheet* ws = wb.AddWorksheet("S");
  // The all-ones row and column hold a real cell and must be counted as such.
  ws->WriteNumberAt(0xFFFFFFFFu, 0xFFFFFFFFu, 7);
  ws->WriteNumberAt(0x80000000u, 1, 8);
  ws->WriteNumberAt(1, 1, 9);
  EXPECT_EQ(ws->GetLastRowIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(ws->GetLastColIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(ws->GetFirstRowIndex(), 1u);
  EXPECT_EQ(ws->GetFirstColIndex(), 1u);
  ws->UpdateCaches();
  EXPECT_EQ(ws->GetLastRowIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(ws->ReadAsTextAt(0xFFFFFFFFu, 0xFFFFFFFFu), "7");
  std::vector<uint32_t> rows;
  for (TCell* c : ws->Cells.GetEnumerator())
    rows.push_back(c->Row);
  // Enumeration orders rows as unsigned numbers, so 0x80000000 comes between 1 and 0xFFFFFFFF.
  EXPECT_EQ(rows, (std::vector<uint32_t>{1, 0x80000000u, 0xFFFFFFFFu}));
  EXPECT_EQ(ws->FindNextCellInCol(1, 1)->Row, 0x80000000u);
  // There is no cell after the highest column.
  EXPECT_EQ(ws->FindNextCellInRow(0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
}

// A read ends with UpdateCaches, which may keep the extent figures that the cells added since
// they were computed kept current. After each kind of change to a sheet filled as readers fill
// one (in order, both forms of AddCell), the figures must be those of a rescan of the whole
// sheet, whether or not they had been brought up to date before the change.
TEST(WorksheetExtent, UpdateCachesGivesTheFiguresOfAFullRescan) {
  struct Case {
    const char* name;
    std::function<void(TsWorksheet&)> change;
  };
  // The sheet is rows 2..9 by columns 1..7 plus (9,20), the farthest cell. The cases move the
  // extent in each direction, through the worksheet and directly through Cells, or add and remove
  // row and column records.
  const Case cases[] = {
      {"cells added in order only", [](TsWorksheet&) {}},
      {"a cell added before the others", [](TsWorksheet& ws) { ws.AddCell(0, 0); }},
      {"a cell added past the others", [](TsWorksheet& ws) { ws.AddCell(30, 40); }},
      {"a cell of its own format added", [](TsWorksheet& ws) { ws.AddCell(31, 41, 1); }},
      {"the farthest cell deleted", [](TsWorksheet& ws) { ws.Cells.Delete(9, 20); }},
      {"the last row dropped", [](TsWorksheet& ws) { ws.DropRows(9, 9); }},
      {"every cell cleared", [](TsWorksheet& ws) { ws.Cells.Clear(); }},
      {"a cell added around the sheet", [](TsWorksheet& ws) { ws.Cells.AddCell(50, 45); }},
      {"the farthest column deleted", [](TsWorksheet& ws) { ws.Cells.DeleteRowOrColumn(20, false); }},
      {"the farthest cell moved", [](TsWorksheet& ws) { ws.Cells.ExchangePositions(9, 20, 70, 0); }},
      {"a row record", [](TsWorksheet& ws) { ws.AddPageBreakToRow(60); }},
      {"a column record", [](TsWorksheet& ws) { ws.WriteColWidth(45, 20, suChars); }},
      {"a row record added and removed",
       [](TsWorksheet& ws) {
         ws.AddPageBreakToRow(60);
         ws.RemoveRow(60);
       }},
      {"a column record added and removed",
       [](TsWorksheet& ws) {
         ws.WriteColWidth(45, 20, suChars);
         ws.RemoveAllCols();
       }},
  };
  for (const Case& c : cases) {
    for (const bool updatedBefore : {false, true}) {
      TsWorkbook wb;
      TsWorksheet* ws = wb.AddWorksheet("S");
      AddFontFormat(wb, 2);
      for (uint32_t r = 2; r < 10; ++r)
        for (uint32_t col = 1; col < 8; ++col)
          ws->WriteNumber(r % 2 ? ws->AddCell(r, col, 0) : ws->AddCell(r, col), r * 100.0 + col);
      ws->WriteNumberAt(9, 20, 1);
      // Each case runs twice: once with figures not yet computed, and once with figures brought up
      // to date before the change.
      if (updatedBefore) ws->UpdateCaches();
      c.change(*ws);
      ws->UpdateCaches();
      // Without true the getters give the kept figures. With true they rescan the sheet.
      const std::vector<uint32_t> kept = {ws->GetFirstRowIndex(), ws->GetLastRowIndex(),
                                          ws->GetFirstColIndex(), ws->GetLastColIndex()};
      const std::vector<uint32_t> rescanned = {ws->GetFirstRowIndex(true), ws->GetLastRowIndex(true),
                                               ws->GetFirstColIndex(true), ws->GetLastColIndex(true)};
      EXPECT_EQ(kept, rescanned) << c.name << (updatedBefore ? ", brought up to date before" : "");
    }
  }
}

// Cells appended past the others count in the extent at once, also where the extent was not
// worked out yet (a new sheet, rows a streamed read let go): without a forced rescan the figures
// are those of one.
TEST(WorksheetExtent, CellsAppendedPastTheOthersCountWithoutARescan) {
  struct Case {
    const char* name;
    std::function<void(TsWorksheet&)> before;
  };
  // Each case leaves the extent figures in a different state before the appends: never computed,
  // computed after one cell, or left by DropRows of the first rows or of every row.
  const Case cases[] = {
      {"a new sheet", [](TsWorksheet&) {}},
      {"figures asked for first",
       [](TsWorksheet& ws) {
         ws.WriteNumberAt(2, 3, 1);
         ws.GetLastColIndex();
       }},
      {"the first rows dropped",
       [](TsWorksheet& ws) {
         for (uint32_t r = 0; r < 4; ++r)
           ws.WriteNumberAt(r, r + 2, 1);
         ws.DropRows(0, 2);
       }},
      {"every row dropped",
       [](TsWorksheet& ws) {
         ws.WriteNumberAt(3, 9, 1);
         ws.DropRows(0, 0xFFFFFFFFu);
       }},
  };
  for (const Case& c : cases) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("S");
    c.before(*ws);
    // Rows of several leaves of the index, narrower and wider than the first.
    for (uint32_t r = 5; r < 400; ++r)
      for (uint32_t col = (r % 3); col < 4 + (r % 7); ++col)
        ws->WriteNumber(ws->AddCell(r, col), r);
    const std::vector<uint32_t> kept = {ws->GetFirstRowIndex(), ws->GetLastRowIndex(), ws->GetFirstColIndex(),
                                        ws->GetLastColIndex()};
    const std::vector<uint32_t> rescanned = {ws->GetFirstRowIndex(true), ws->GetLastRowIndex(true),
                                             ws->GetFirstColIndex(true), ws->GetLastColIndex(true)};
    EXPECT_EQ(kept, rescanned) << c.name;
  }
}

TEST(WorksheetCells, NextCellInRowAndColumn) {
  TsWorkbook wb;
  TsWorksheet* ws = wb.AddWorksheet("S");
  ws->WriteNumberAt(0, 0, 1);
  ws->WriteNumberAt(0, 4, 1);
  ws->WriteNumberAt(6, 0, 1);
  // From (0,0) the next cell in row 0 is column 4, and past column 4 there is none.
  EXPECT_EQ(ws->FindNextCellInRow(0, 0)->Col, 4u);
  EXPECT_EQ(ws->FindNextCellInRow(0, 4), nullptr);
  // From (0,0) the next cell in column 0 is row 6. Column 4 has nothing below row 0.
  EXPECT_EQ(ws->FindNextCellInCol(0, 0)->Row, 6u);
  EXPECT_EQ(ws->FindNextCellInCol(0, 4), nullptr);
}

} // namespace
