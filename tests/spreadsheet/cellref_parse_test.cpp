/*
 * Tests the cell-reference parsers and formatters in A1 and R1C1 notation against tables of
 * accepted and rejected texts. Rows and columns are zero-based. A part written without $ sets its
 * relative flag, and a part that is absent comes back as all ones. The R1C1 parsers resolve
 * bracketed offsets against a base row and column and refuse results outside 32 bits. Formatted
 * references are checked to parse back to the same position and flags.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "spreadsheet/CellReference.h"

namespace {

// All ones is the value for a missing part: "12" has no column. It is also what row number 0
// gives, since 0 minus one wraps around.
constexpr uint32_t None = 0xFFFFFFFF;

TEST(CellRefA1, ParsesAndRejects) {
  struct Case {
    const char* Text;
    bool Ok;
    uint32_t Row, Col;
    TsRelFlags Flags;
  } cases[] = {
      {"A1", true, 0, 0, rfRelRow | rfRelCol},
      {"$B$3", true, 2, 1, 0},
      {"b3", true, 2, 1, rfRelRow | rfRelCol},
      {"A$1", true, 0, 0, rfRelCol},
      {"$A1", true, 0, 0, rfRelRow},
      {"12", true, 11, None, rfRelRow | rfRelCol},
      {"A0", true, None, 0, rfRelRow | rfRelCol},
      {"CRXN1", true, 0, 65533, rfRelRow | rfRelCol},
      {"XFD1048576", true, 1048575, 16383, rfRelRow | rfRelCol},
      {"A4294967295", true, 4294967294u, 0, rfRelRow | rfRelCol},
      {"CRXO1", false, 0, 0, 0},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1", false, 0, 0, 0},
      {"A4294967296", false, 0, 0, 0},
      {"A99999999999999999999999", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"A", false, 0, 0, 0},
      {"A$", false, 0, 0, 0},
      {"A1B", false, 0, 0, 0},
      {"A-1", false, 0, 0, 0},
      {"A 1", false, 0, 0, 0},
      {"\xC3\x84"
       "1",
       false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting values that no case expects, so that a field the parser failed to write would show
    // up.
    uint32_t row = 7, col = 7;
    TsRelFlags flags = 99;
    // For "$B$3", B gives column 1 and 3 gives row 2; both parts are fixed, so the flags are 0.
    // "A$1" keeps only rfRelCol.
    bool ok = ParseCellString(c.Text, row, col, flags);
    EXPECT_EQ(ok, c.Ok) << c.Text;
    if (ok && c.Ok) {
      EXPECT_EQ(row, c.Row) << c.Text;
      EXPECT_EQ(col, c.Col) << c.Text;
      EXPECT_EQ(flags, c.Flags) << c.Text;
    }
  }
}

TEST(CellRefA1, FormatsAndRoundTrips) {
  EXPECT_EQ(GetCellString(0, 0, rfRelRow | rfRelCol), "A1");
  EXPECT_EQ(GetCellString(0, 0, 0), "$A$1");
  EXPECT_EQ(GetCellString(0, 0, rfRelCol), "A$1");
  // The row is printed as index plus one without wrapping, so all ones comes out as 4294967296,
  // which ParseCellString rejects.
  EXPECT_EQ(GetCellString(None, 0, rfRelRow | rfRelCol), "A4294967296");
  // The letters count in bijective base 26: AA is 26 and AAA is 702. CRXN is
  // ((3*26+18)*26+24)*26+14 - 1 = 65533, the largest column the parser takes, since CRXO is
  // rejected.
  const std::pair<uint32_t, const char*> cols[] = {{0, "A"},     {25, "Z"},      {26, "AA"},
                                                   {51, "AZ"},   {52, "BA"},     {701, "ZZ"},
                                                   {702, "AAA"}, {16383, "XFD"}, {65533, "CRXN"}};
  for (auto [col, letters] : cols) {
    EXPECT_EQ(GetColString(col), letters);
    uint32_t back;
    ASSERT_TRUE(ParseCellColString(letters, back)) << letters;
    EXPECT_EQ(back, col);
    // Every formatted reference parses back to its position and flags.
    for (TsRelFlags f :
         {TsRelFlags(0), TsRelFlags(rfRelRow), TsRelFlags(rfRelCol), TsRelFlags(rfRelRow | rfRelCol)}) {
      uint32_t r, c;
      TsRelFlags pf;
      // Row 1048575 is the last row, the one written XFD1048576.
      std::string text = GetCellString(1048575, col, f);
      ASSERT_TRUE(ParseCellString(text, r, c, pf)) << text;
      EXPECT_EQ(r, 1048575u);
      EXPECT_EQ(c, col);
      EXPECT_EQ(pf, f) << text;
    }
  }
}

TEST(CellRefA1, RowAndColumnParts) {
  uint32_t v = 5;
  // A lone "$" with no letters is accepted and yields the missing-part value.
  EXPECT_TRUE(ParseCellColString("$", v));
  EXPECT_EQ(v, None);
  EXPECT_TRUE(ParseCellColString("$b", v));
  EXPECT_EQ(v, 1u);
  EXPECT_FALSE(ParseCellColString("", v));
  EXPECT_FALSE(ParseCellColString("A1", v));
  EXPECT_FALSE(ParseCellColString(std::string(40, 'Z'), v));
  EXPECT_TRUE(ParseCellRowString("$10", v));
  EXPECT_EQ(v, 9u);
  // A leading + is taken, and one is subtracted from the number: "+3" gives 2.
  EXPECT_TRUE(ParseCellRowString("+3", v));
  EXPECT_EQ(v, 2u);
  EXPECT_FALSE(ParseCellRowString("", v));
  EXPECT_FALSE(ParseCellRowString("1x", v));
  // A number too large for 32 bits makes the row parse return false here, unlike the R1C1 parser,
  // which throws.
  EXPECT_FALSE(ParseCellRowString("99999999999", v));
}

TEST(CellRefA1, RangesAndSheets) {
  uint32_t r1, c1, r2, c2;
  TsRelFlags f = 0;
  // The corners are not put in order: "B2:A1" keeps B2 as the first corner. The second corner's
  // flags are rfRelRow2 and rfRelCol2.
  ASSERT_TRUE(ParseCellRangeString("B2:A1", r1, c1, r2, c2, f));
  EXPECT_EQ(r1, 1u);
  EXPECT_EQ(c1, 1u);
  EXPECT_EQ(r2, 0u);
  EXPECT_EQ(c2, 0u);
  EXPECT_EQ(f, rfRelRow | rfRelCol | rfRelRow2 | rfRelCol2);
  // $A$1 clears both first-corner flags, and B$2 fixes row 2, which leaves only rfRelCol2.
  ASSERT_TRUE(ParseCellRangeString("$A$1:B$2", r1, c1, r2, c2, f));
  EXPECT_EQ(f, rfRelCol2);
  EXPECT_FALSE(ParseCellRangeString("A1", r1, c1, r2, c2, f));
  EXPECT_FALSE(ParseCellRangeString("A1:1B", r1, c1, r2, c2, f));

  std::string sheet;
  uint32_t r, c;
  // The sheet part keeps its quotes, and the separator is passed in. Without a separator the sheet
  // comes back empty.
  ASSERT_TRUE(ParseSheetCellString("'My Sheet'!C5", sheet, r, c, '!'));
  EXPECT_EQ(sheet, "'My Sheet'");
  EXPECT_EQ(r, 4u);
  EXPECT_EQ(c, 2u);
  ASSERT_TRUE(ParseSheetCellString("Table1.B2", sheet, r, c, '.'));
  EXPECT_EQ(sheet, "Table1");
  ASSERT_TRUE(ParseSheetCellString("D4", sheet, r, c, '!'));
  EXPECT_EQ(sheet, "");
  EXPECT_EQ(r, 3u);
}

TEST(CellRefR1C1, ParsesRelativeToBase) {
  struct Case {
    const char* Text;
    bool Ok;
    uint32_t Row, Col;
    TsRelFlags Flags;
  } cases[] = {
      {"R1C1", true, 0, 0, 0},
      {"RC", true, 10, 4, rfRelRow | rfRelCol},
      {"R[2]C[-1]", true, 12, 3, rfRelRow | rfRelCol},
      {"r3c[4]", true, 2, 8, rfRelCol},
      {"R[-10]C[-4]", true, 0, 0, rfRelRow | rfRelCol},
      {"R[-11]C", false, 0, 0, 0},
      {"RC[-5]", false, 0, 0, 0},
      {"C1", false, 0, 0, 0},
      {"R1R1", false, 0, 0, 0},
      {"R[1C1", false, 0, 0, 0},
      {"R1]C1", false, 0, 0, 0},
      {"R1C[1", false, 0, 0, 0},
      {"R1C1x", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    uint32_t row = 77, col = 77;
    TsRelFlags flags = 99;
    // The base is row 10, column 4. R[2]C[-1] gives 12,3. In r3c[4] the row is absolute (row 2)
    // and the column is 4+4 = 8, so only rfRelCol is set. R[-11] would fall below row 0.
    bool ok = ParseCellString_R1C1(c.Text, 10, 4, row, col, flags);
    EXPECT_EQ(ok, c.Ok) << c.Text;
    if (ok && c.Ok) {
      EXPECT_EQ(row, c.Row) << c.Text;
      EXPECT_EQ(col, c.Col) << c.Text;
      EXPECT_EQ(flags, c.Flags) << c.Text;
    }
  }
  // A row part alone, or nothing, succeeds and leaves the position alone.
  uint32_t row = 77, col = 88;
  TsRelFlags flags;
  EXPECT_TRUE(ParseCellString_R1C1("R5", 0, 0, row, col, flags));
  EXPECT_TRUE(ParseCellString_R1C1("", 0, 0, row, col, flags));
  EXPECT_EQ(row, 77u);
  EXPECT_EQ(col, 88u);
  // Positions outside 32 bits fail instead of wrapping around.
  EXPECT_FALSE(ParseCellString_R1C1("R[100]C", 0xFFFFFFF0u, 0, row, col, flags));
  EXPECT_FALSE(ParseCellString_R1C1("R-5C1", 0, 0, row, col, flags));
  // Malformed numbers raise the conversion error, as the runtime's integer conversion does.
  EXPECT_THROW(ParseCellString_R1C1("R-C1", 0, 0, row, col, flags), EConvertError);
  EXPECT_THROW(ParseCellString_R1C1("R99999999999C1", 0, 0, row, col, flags), EConvertError);
}

TEST(CellRefR1C1, SheetRanges) {
  std::string s1 = "x", s2 = "y";
  uint32_t r1, c1, r2, c2;
  TsRelFlags f;
  // A single cell leaves the second sheet empty and both second-corner positions at the
  // missing-part value.
  ASSERT_TRUE(ParseSheetCellRangeString_R1C1("Sheet1!R2C3", 0, 0, s1, s2, r1, c1, r2, c2, f));
  EXPECT_EQ(s1, "Sheet1");
  EXPECT_EQ(s2, "");
  EXPECT_EQ(r1, 1u);
  EXPECT_EQ(c1, 2u);
  EXPECT_EQ(r2, None);
  EXPECT_EQ(c2, None);
  // The sheet names may be quoted with single or double quotes, and the quotes are removed. R1C1
  // is absolute, so only the second-corner flags are set; R[1]C from base 5,6 gives 6,6.
  ASSERT_TRUE(ParseSheetCellRangeString_R1C1("'A b':\"C\"!R1C1:R[1]C", 5, 6, s1, s2, r1, c1, r2, c2, f));
  EXPECT_EQ(s1, "A b");
  EXPECT_EQ(s2, "C");
  EXPECT_EQ(r2, 6u);
  EXPECT_EQ(c2, 6u);
  EXPECT_EQ(f, rfRelRow2 | rfRelCol2);
  // Matching single quotes are removed and a doubled quote inside becomes one; mismatched quotes
  // are left as they are.
  EXPECT_EQ(SheetNameOfReference("'x'"), "x");
  EXPECT_EQ(SheetNameOfReference("\"x'"), "\"x'");
  EXPECT_EQ(SheetNameOfReference("x"), "x");
  EXPECT_EQ(SheetNameOfReference("'It''s'"), "It's");
}

} // namespace
