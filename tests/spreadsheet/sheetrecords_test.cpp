/*
 * Tests the record helpers for cells, formats, images and fonts. It covers error values turned to
 * text and parsed back, and cells finding their worksheet through a numeric handle, from another
 * thread and after the sheet is gone. It also covers the initialisers that reset cell, format and
 * image records, and font comparison by name and size tolerance.
 */
#include <gtest/gtest.h>

#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

#include <string>
#include <thread>

namespace {

TEST(SheetRecords, ErrorValueTexts) {
  const std::pair<TsErrorValue, const char*> table[] = {{errOK, ""},
                                                        {errEmptyIntersection, "#NULL!"},
                                                        {errDivideByZero, "#DIV/0!"},
                                                        {errWrongType, "#VALUE!"},
                                                        {errIllegalRef, "#REF!"},
                                                        {errWrongName, "#NAME?"},
                                                        {errOverflow, "#NUM!"},
                                                        {errArgError, "#N/A"},
                                                        {errFormulaNotSupported, "<FMLA?>"}};
  // Each pair must round-trip. errOK maps to the empty string, which also parses back to errOK.
  for (auto [value, text] : table) {
    EXPECT_EQ(GetErrorValueStr(value), text);
    // back starts at a value other than most expected results, so a parse that writes nothing is
    // caught.
    TsErrorValue back = errFormulaNotSupported;
    ASSERT_TRUE(TryStrToErrorValue(text, back)) << text;
    EXPECT_EQ(back, value);
  }
  // A value outside the listed ones gets one fixed text instead of throwing.
  EXPECT_EQ(GetErrorValueStr(static_cast<TsErrorValue>(9)), "#UNKNWON!");
  TsErrorValue v = errWrongName;
  // Parsing is exact: the wrong case or a trailing space fails. On failure the output keeps its
  // old value, checked below.
  EXPECT_FALSE(TryStrToErrorValue("#n/a", v));
  EXPECT_FALSE(TryStrToErrorValue("#N/A ", v));
  EXPECT_EQ(v, errWrongName);
}

// A cell names its sheet by a handle: distinct for living sheets, good on any thread, and no
// sheet at all once the sheet is gone.
TEST(SheetRecords, CellsFindTheirSheetThroughItsHandle) {
  TsWorkbook book;
  TsWorksheet* a = book.AddWorksheet("A");
  TsWorksheet* b = book.AddWorksheet("B");
  EXPECT_NE(a->Handle(), 0u);
  EXPECT_NE(a->Handle(), b->Handle());
  TCell* inA = a->WriteTextAt(0, 0, "in a");
  TCell* inB = b->WriteTextAt(5, 7, "in b");
  EXPECT_EQ(inA->Worksheet(), a);
  EXPECT_EQ(inB->Worksheet(), b);
  std::string seen;
  // The cell reaches its sheet's text through the handle from a new thread. join() finishes before
  // the result is compared.
  std::thread([&] { seen = std::string(inB->TextValue()); }).join();
  EXPECT_EQ(seen, "in b");

  // The copy still holds the old handle after the sheets are removed. It then resolves to no sheet
  // and reads as empty text.
  const TCell copy = *inA;
  const uint32_t handle = a->Handle();
  book.RemoveAllWorksheets();
  EXPECT_EQ(TsWorksheet::FromHandle(handle), nullptr);
  EXPECT_EQ(copy.Worksheet(), nullptr);
  EXPECT_EQ(copy.TextValue(), "");
  // Neither 0 nor the all-ones value names a sheet.
  EXPECT_EQ(TsWorksheet::FromHandle(0), nullptr);
  EXPECT_EQ(TsWorksheet::FromHandle(0xFFFFFFFFu), nullptr);
}

TEST(SheetRecords, InitialisersAndFonts) {
  TCell cell;
  cell.Flags = cfHasFormula;
  cell.FormatIndex = 5;
  EXPECT_TRUE(HasFormula(&cell));
  TsWorkbook book;
  TsWorksheet* sheet = book.AddWorksheet("S");
  // InitCell sets sheet, row and column, and clears the formula flag and format index set just
  // above.
  InitCell(sheet, 3, 4, cell);
  EXPECT_EQ(cell.Worksheet(), sheet);
  EXPECT_EQ(cell.Row, 3u);
  EXPECT_EQ(cell.Col, 4u);
  EXPECT_EQ(cell.FormatIndex, 0);
  EXPECT_FALSE(HasFormula(&cell));
  EXPECT_FALSE(HasFormula(nullptr));

  TsCellFormat f;
  f.NumberFormatIndex = 3;
  f.BorderStyles[2].LineStyle = lsThick;
  f.Name = "x";
  // Resets the record: empty name, number format index -1, thin borders, transparent background,
  // and only the lock-cell protection bit.
  InitFormatRecord(f);
  EXPECT_EQ(f.Name, "");
  EXPECT_EQ(f.NumberFormatIndex, -1);
  EXPECT_EQ(f.BorderStyles[2].LineStyle, lsThin);
  EXPECT_EQ(f.Background.FgColor, scTransparent);
  EXPECT_EQ(f.Protection, Bit(cpLockCell));

  TsImage img;
  // Only some arguments are checked: row 1 lands in Row and the last argument, 3, in ScaleY. Index
  // starts at -1, meaning no image yet.
  InitImageRecord(img, 1, 2, 0.5, 0.25, 2, 3);
  EXPECT_EQ(img.Index, -1);
  EXPECT_EQ(img.Row, 1u);
  EXPECT_DOUBLE_EQ(img.ScaleY, 3);

  TsFont a("Arial", 10, fssBold, 0, fpNormal);
  TsFont b("ARIAL", 10.0005f, fssBold, 0, fpNormal);
  TsFont c("Arial", 10.01f, fssBold, 0, fpNormal);
  // Names compare without case, and sizes within a tolerance: 10 and 10.0005 match, 10 and 10.01
  // do not. A different position (subscript) also makes the fonts differ.
  EXPECT_TRUE(SameFont(&a, &b));
  EXPECT_FALSE(SameFont(&a, &c));
  EXPECT_FALSE(SameFont(&a, "Arial", 10, fssBold, 0, fpSubscript));
  // Two nulls are the same font; null against a real font is not.
  EXPECT_TRUE(SameFont(nullptr, nullptr));
  EXPECT_FALSE(SameFont(&a, nullptr));
  EXPECT_FALSE(SameFont(nullptr, &a));
}

} // namespace
