/*
 * Checks how worksheet cells turn stored content into display text, and how written or typed
 * values set a cell's content type, number format and shared cell formats. The fixture builds one
 * workbook holding a single sheet "S". Each test writes through the sheet's Write* methods, then
 * checks the result with ReadAsText, the cell's own fields, or the format resolved through the
 * workbook. Fmt and FormatText resolve a cell's format index the way the sheet stores it. The last
 * test copies a cell into a second workbook that has its own string pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "tests/spreadsheet/ErrorOf.h"

namespace {

class CellValues : public ::testing::Test {
protected:
  TsWorkbook wb;
  // Declared after wb, so this initializer runs once wb exists; the sheet belongs to wb and lives
  // as long as the fixture.
  TsWorksheet* ws = wb.AddWorksheet("S");
  // Dereferences without a check, so the cell's FormatIndex must name an existing cell format.
  const TsCellFormat& Fmt(const TCell* c) { return *wb.GetPointerToCellFormat(c->FormatIndex); }
  std::string FormatText(const TCell* c) {
    const TsNumFormatParams* p = wb.GetNumberFormat(Fmt(c).NumberFormatIndex);
    // An empty string when the workbook has no number format for the index, as for a cell in the
    // general format.
    return p ? p->GetNumFormatStr() : "";
  }
};

// One cell per content type and edge value; the table below gives row, column and the expected
// text.
TEST_F(CellValues, ReadAsTextOfEveryContentType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ws->WriteNumberAt(0, 0, 1234.5);
  ws->WriteNumberWithFormatString(ws->GetCell(0, 1), 1234.5, nfFixed, "0.00");
  // A whole serial shows only the date, 0.5 (no day part) shows only the time, noon, and 44000.5
  // shows both.
  ws->WriteDateTimeAt(1, 0, 44000);
  ws->WriteDateTimeAt(1, 1, 0.5);
  ws->WriteDateTimeAt(1, 2, 44000.5);
  // NaN reads as "NaN" whether it is written as a date or as a number.
  ws->WriteDateTimeAt(1, 3, nan);
  ws->WriteNumberAt(1, 4, nan);
  ws->WriteBoolValueAt(2, 0, true);
  ws->WriteBoolValueAt(2, 1, false);
  ws->WriteErrorValueAt(2, 2, errDivideByZero);
  ws->WriteErrorValueAt(2, 3, errFormulaNotSupported);
  // An error code outside the named values still reads as text, the one listed in the table.
  ws->WriteErrorValueAt(2, 4, static_cast<TsErrorValue>(99));
  ws->WriteErrorValueAt(2, 5, errOK);
  ws->WriteTextAt(3, 0, "Grüße");
  // A formula that has not been calculated reads as empty. So do the blank cell from AddCell and
  // the never-written cell at 9,9.
  ws->WriteFormulaAt(3, 1, "=A1+1");
  ws->AddCell(3, 2);
  // Numbers that are not finite show their spelling, as LibreOffice shows them, whatever the format.
  ws->WriteNumberAt(3, 3, std::numeric_limits<double>::infinity());
  ws->WriteNumberWithFormatString(ws->GetCell(3, 4), -std::numeric_limits<double>::infinity(), nfFixed,
                                  "0.00");
  struct Case {
    uint32_t r, c;
    const char* want;
  } cases[] = {
      {0, 0, "1234.5"},
      {0, 1, "1234.50"},
      {1, 0, "6/18/2020"},
      {1, 1, "12:00:00"},
      {1, 2, "6/18/2020 12:00"},
      {1, 3, "NaN"},
      {1, 4, "NaN"},
      {2, 0, "TRUE"},
      {2, 1, "FALSE"},
      {2, 2, "#DIV/0!"},
      {2, 3, "<FMLA?>"},
      {2, 4, "#UNKNWON!"},
      {2, 5, ""},
      {3, 0, "Grüße"},
      {3, 1, ""},
      {3, 2, ""},
      {3, 3, "INF"},
      {3, 4, "-INF"},
      {9, 9, ""},
  };
  // The streamed row and column name the failing cell on a mismatch.
  for (const Case& c : cases)
    EXPECT_EQ(ws->ReadAsTextAt(c.r, c.c), c.want) << c.r << "," << c.c;
  // A null cell reads as empty text.
  EXPECT_EQ(ws->ReadAsText(nullptr), "");
}

TEST_F(CellValues, ReadAsTextNeverFailsForAValidCell) {
  // A value far beyond what a fraction format can approximate still reads.
  TCell* c = ws->WriteNumberAt(0, 0, 1e30);
  // The test only requires that reading neither throws nor returns empty text.
  ws->WriteFractionFormat(c, false, 1, 1);
  EXPECT_NO_THROW(ws->ReadAsText(c));
  EXPECT_FALSE(ws->ReadAsText(c).empty());
  // A format index outside the list renders with the default format.
  TCell* d = ws->WriteNumberAt(0, 1, 2.5);
  // An index past the end and a negative index both fall back to the default format.
  d->FormatIndex = 12345;
  EXPECT_EQ(ws->ReadAsText(d), "2.5");
  d->FormatIndex = -7;
  EXPECT_EQ(ws->ReadAsText(d), "2.5");
}

TEST_F(CellValues, SettingsOfTheCallerRenderTheValue) {
  // Settings passed by the caller replace the workbook's own. The general format shows no
  // grouping, so only the decimal comma appears.
  TFormatSettings fs = DefaultFormatSettings();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  TCell* c = ws->WriteNumberAt(0, 0, 1234.5);
  EXPECT_EQ(ws->ReadAsTextWithSettings(c, fs), "1234,5");
}

TEST_F(CellValues, HyperlinkShowsItsTargetWhenTheCellHasNoText) {
  // A target starting with '#' is a bookmark inside the document and is shown without the '#'.
  TCell* c = ws->WriteHyperlinkAt(0, 0, "#Sheet2!A1");
  EXPECT_EQ(ws->ReadAsText(c), "Sheet2!A1"); // display text of a bookmark
  // Once the cell holds empty text, the target reads in full, '#' included. Blanking the cell
  // keeps the link.
  ws->WriteText(c, "");
  EXPECT_EQ(c->ContentType, cctText);
  EXPECT_EQ(ws->ReadAsText(c), "#Sheet2!A1");
  ws->WriteBlank(c);
  EXPECT_EQ(ws->ReadAsText(c), "#Sheet2!A1");
  TCell* e = ws->GetCell(1, 0);
  ws->WriteHyperlink(e, "http://example.com/x");
  // Even with the type forced to empty, the link target is shown.
  e->ContentType = cctEmpty;
  EXPECT_EQ(ws->ReadAsText(e), "http://example.com/x");
}

// A text written by its pool handle leaves the cell as WriteText of the text leaves it: runs,
// a formula given up, the empty text taking a hyperlink's target.
TEST_F(CellValues, PooledTextWritesAsTheTextItself) {
  // A single run; below, only the number of runs is compared between the two cells.
  const TsRichTextParams runs = {TsRichTextParam{2, 0, -1}};
  struct Case {
    std::string text;
    TsRichTextParams runs;
    bool link;
  } cases[] = {{"plain", {}, false}, {"bold tail", runs, false}, {"", {}, true}, {"", runs, false}};
  uint32_t row = 0;
  for (const Case& c : cases) {
    TCell* byText = ws->GetCell(row, 0);
    TCell* byId = ws->GetCell(row, 1);
    for (TCell* cell : {byText, byId}) {
      // Both cells start with a formula, so the test shows that both writes treat the formula
      // alike.
      ws->WriteFormula(cell, "=1+1");
      if (c.link) ws->WriteHyperlink(cell, "http://example.com/" + std::to_string(row));
    }
    ws->WriteText(byText, c.text, c.runs);
    ws->WritePooledText(byId, wb.Strings().Intern(c.text), c.runs);
    EXPECT_EQ(byId->ContentType, byText->ContentType) << row;
    // For empty text over a hyperlink the text value becomes the link target, so it is compared
    // with the other cell rather than with the empty literal.
    EXPECT_EQ(byId->TextValue(), c.text.empty() && c.link ? byText->TextValue() : c.text) << row;
    EXPECT_EQ(ws->ReadAsText(byId), ws->ReadAsText(byText)) << row;
    EXPECT_EQ(byId->RichTextParams().size(), byText->RichTextParams().size()) << row;
    EXPECT_EQ(HasFormula(byId), HasFormula(byText)) << row;
    ++row;
  }
}

TEST_F(CellValues, TypedTextBecomesTypedValues) {
  struct Case {
    const char* text;
    TCellContentType type;
    const char* shown;
    TsNumberFormat nf; // kind stored in the cell format
  } cases[] = {
      {"'123", cctText, "123", nfGeneral},
      {"50%", cctNumber, "50.00%", nfPercentage},
      {"3/4", cctNumber, "3/4", nfGeneral},
      {"1 3/16", cctNumber, "1  3/16", nfGeneral},
      {"12:30", cctDateTime, "12:30", nfShortTime},
      {"12:30:15 PM", cctDateTime, "12:30:15 PM", nfLongTimeAM},
      {"2/3/2021", cctDateTime, "2/3/2021", nfShortDate}, // two slashes: not a fraction
      {"-12.5", cctNumber, "-12.5", nfGeneral},
      {"hello world", cctText, "hello world", nfGeneral},
      {"", cctEmpty, "", nfGeneral},
  };
  uint32_t row = 0;
  for (const Case& c : cases) {
    TCell* cell = ws->GetCell(row++, 0);
    ws->WriteCellValueAsString(cell, c.text);
    EXPECT_EQ(cell->ContentType, c.type) << c.text;
    EXPECT_EQ(ws->ReadAsText(cell), c.shown) << c.text;
    EXPECT_EQ(Fmt(cell).NumberFormat, c.nf) << c.text;
  }
  // "50%" is stored as 0.5 and "3/4" as 0.75.
  EXPECT_DOUBLE_EQ(ws->FindCell(1, 0)->NumberValue, 0.5);
  EXPECT_DOUBLE_EQ(ws->FindCell(2, 0)->NumberValue, 0.75);
}

TEST_F(CellValues, UnrecognisedTypedTextKeepsItsMarkupAsRuns) {
  TCell* c = ws->GetCell(0, 0);
  // Markup not taken as a value becomes text with runs. FirstIndex 1 is the first character of
  // "bold".
  ws->WriteCellValueAsString(c, "<b>bold</b> rest");
  EXPECT_EQ(c->ContentType, cctText);
  EXPECT_EQ(ws->ReadAsText(c), "bold rest");
  ASSERT_FALSE(c->RichTextParams().empty());
  EXPECT_EQ(c->RichTextParams()[0].FirstIndex, 1);
  EXPECT_TRUE(wb.GetFont(c->RichTextParams()[0].FontIndex)->Style & fssBold);
  ws->WriteText(c, "plain"); // a later text without runs drops them
  EXPECT_TRUE(c->RichTextParams().empty());
  EXPECT_NE(ws->PageLayout, nullptr);
}

TEST_F(CellValues, TypedTextWithCurrencyAndWithoutAutoDetect) {
  TCell* money = ws->GetCell(0, 0);
  // The currency symbol is recognised: the number is 1234.5 and the cell gets a number format.
  ws->WriteCellValueAsString(money, "$ 1234.50");
  EXPECT_EQ(money->ContentType, cctNumber);
  EXPECT_DOUBLE_EQ(money->NumberValue, 1234.5);
  EXPECT_TRUE(Fmt(money).Uses(uffNumberFormat));

  // With detection off, "50%" still becomes a number, but 50 rather than 0.5, and the cell keeps
  // format 0.
  ws->Options &= ~soAutoDetectCellType;
  TCell* pct = ws->GetCell(1, 0);
  ws->WriteCellValueAsString(pct, "50%");
  EXPECT_EQ(pct->ContentType, cctNumber);
  EXPECT_DOUBLE_EQ(pct->NumberValue, 50);
  EXPECT_EQ(pct->FormatIndex, 0);
}

TEST_F(CellValues, TextFormatKeepsTypedTextAsText) {
  TsCellFormat f;
  f.Include(uffNumberFormat);
  f.NumberFormatIndex = wb.AddNumberFormat("@");
  f.NumberFormat = nfText;
  TCell* c = ws->GetCell(0, 0);
  c->FormatIndex = wb.AddCellFormat(f);
  // The cell already has the "@" text format, so typed digits stay text with their leading zeros.
  ws->WriteCellValueAsString(c, "0042");
  EXPECT_EQ(c->ContentType, cctText);
  EXPECT_EQ(ws->ReadAsText(c), "0042");
}

TEST_F(CellValues, NumberFormatWriters) {
  TCell* c = ws->WriteNumberAt(0, 0, 0.5);
  // Zero decimals and one digit give "# ?/?"; 0.5 then shows " 1/2".
  ws->WriteNumberWithDecimals(c, 0.5, nfFraction, 0, 1);
  EXPECT_EQ(FormatText(c), "# ?/?");
  EXPECT_EQ(ws->ReadAsText(c), " 1/2"); // the integer part keeps its place, blank
  // Writing the general kind clears the number format flag.
  ws->WriteNumberWithDecimals(c, 0.5, nfGeneral, 0, 1);
  EXPECT_FALSE(Fmt(c).Uses(uffNumberFormat));
  // The format check throws for a null cell too, so no cell is needed to get this error.
  EXPECT_EQ(ErrorOf([&] { ws->WriteNumberWithDecimals(nullptr, 1, nfShortDate, 2, 1); }),
            "Trying to use an incompatible number format.");
  EXPECT_EQ(ErrorOf([&] { ws->WriteCurrency(nullptr, 1, nfFixed, "0.00"); }),
            "[TsWorksheet.WriteCurrency] ANumFormat can only be nfCurrency or nfCurrencyRed");
  EXPECT_EQ(ErrorOf([&] { ws->WriteNumberWithFormatString(c, 2, nfCustom, "yyyy-mm-dd"); }),
            "Trying to use an incompatible number format.");
  // The rejected format leaves the value written and the previous format in place.
  EXPECT_EQ(c->NumberValue, 2); // the value is in, the format unchanged
  EXPECT_EQ(ErrorOf([&] { ws->WriteDateTimeWithFormat(c, 2, nfCustom, "0.00"); }),
            "Trying to use an incompatible date/time format (0.00).");
  // A custom date format goes through the date writer and is kept as the format string.
  ws->WriteDateTimeWithFormat(c, 45000, nfCustom, "yyyy-mm-dd");
  EXPECT_EQ(ws->ReadAsText(c), "2023-03-15");
  EXPECT_EQ(Fmt(c).NumberFormatStr, "yyyy-mm-dd");
}

TEST_F(CellValues, TextNumberFormatTurnsTheShownValueIntoText) {
  TCell* c = ws->WriteNumberAt(0, 0, 0.25);
  // Percentage with one decimal shows "25.0%". Switching to the text format stores that shown
  // string as the cell's text.
  ws->WriteNumberWithDecimals(c, 0.25, nfPercentage, 1, 1);
  ws->WriteNumberFormat(c, nfText, "@");
  EXPECT_EQ(c->ContentType, cctText);
  EXPECT_EQ(c->TextValue(), "25.0%");
}

TEST_F(CellValues, BlankKeepsOrDeletesTheFormula) {
  TCell* c = ws->WriteFormulaAt(0, 0, "=B1");
  EXPECT_TRUE(c->Flags & cfHasFormula);
  // With true, blanking keeps the formula.
  ws->WriteBlank(c, true);
  EXPECT_TRUE(c->Flags & cfHasFormula);
  ws->WriteHyperlink(c, "http://x.org");
  ws->WriteBlank(c, true); // a hyperlink cell is written as text, which drops the formula
  EXPECT_FALSE(c->Flags & cfHasFormula);
  EXPECT_EQ(ws->Formulas.Count(), 0u);
}

TEST_F(CellValues, FormatsAreSharedAndIndexesChecked) {
  TCell* a = ws->WriteTextAt(0, 0, "a");
  TCell* b = ws->WriteTextAt(0, 1, "b");
  // The same style on two cells yields one font index and one shared cell format. Bold is built-in
  // font 2, so the font count stays 4.
  int fa = ws->WriteFontStyle(a, fssBold);
  int fb = ws->WriteFontStyle(b, fssBold);
  EXPECT_EQ(fa, fb);
  EXPECT_EQ(a->FormatIndex, b->FormatIndex);
  EXPECT_EQ(fa, 2); // the built-in bold font
  EXPECT_EQ(wb.GetFontCount(), 4);
  // An index equal to the count is out of range and throws; a negative index resets the cell to
  // format 0.
  EXPECT_EQ(ErrorOf([&] { ws->WriteCellFormat(a, wb.GetNumCellFormats()); }),
            "[Worksheet.WriteCellFormat] Invalid cell format index.");
  ws->WriteCellFormat(a, -5);
  EXPECT_EQ(a->FormatIndex, 0);
  EXPECT_EQ(ErrorOf([&] { ws->WriteFontIndex(a, wb.GetFontCount()); }), "Invalid font index");

  TCell* c = ws->GetCell(1, 0);
  ws->WriteBackgroundColor(c, 0x00FF00);
  EXPECT_TRUE(Fmt(c).Uses(uffBackground));
  // A transparent background removes the fill flag.
  ws->WriteBackgroundColor(c, scTransparent);
  EXPECT_FALSE(Fmt(c).Uses(uffBackground));
  EXPECT_EQ(c->FormatIndex, 0); // the fill no longer counts, so it is the default format again
  // The last color given lands in FgColor.
  ws->WriteBackground(c, fsSolidFill, scTransparent, 0x00FF00);
  EXPECT_EQ(Fmt(c).Background.FgColor, 0x00FF00u);
}

TEST_F(CellValues, CopyCellAcrossWorkbooksCarriesTextAndFormats) {
  TCell* src = ws->WriteTextAt(0, 0, "copied");
  ws->WriteFont(src, "Courier", 9, fssItalic, 0x0000FF);
  ws->WriteComment(src, "note");
  TsWorkbook other;
  TsWorksheet* dst = other.AddWorksheet("D");
  // The destination pool already holds another string, so a source pool handle taken over
  // unchanged would name different text. The read-back checks the text itself.
  other.Strings().Intern("something else first");
  // Copies cell 0,0 of ws to row 5, column 5 of dst, along with its font and comment.
  TCell* d = dst->CopyCell(0, 0, 5, 5, ws);
  EXPECT_EQ(dst->ReadAsText(d), "copied");
  EXPECT_EQ(dst->ReadCellFont(d)->FontName, "Courier");
  EXPECT_EQ(dst->ReadComment(d), "note");
  EXPECT_EQ(d->Row, 5u);
  // Without a source sheet the copy stays within ws and shares the source's format index.
  TCell* same = ws->CopyCell(0, 0, 1, 1);
  EXPECT_EQ(same->FormatIndex, src->FormatIndex);
  EXPECT_EQ(ws->ReadAsText(same), "copied");
}

} // namespace
