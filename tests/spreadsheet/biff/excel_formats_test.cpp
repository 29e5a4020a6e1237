/*
 * Checks three BIFF helpers against fixed values: turning Excel date serials into date-times in
 * the 1900 and 1904 systems, filling the table of built-in number formats (some entries follow the
 * locale settings), and the colour palette's lookup and editing. Each test builds its own inputs,
 * so none depends on another.
 */
#include <gtest/gtest.h>

#include "platform/format/DateTime.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/biff/ExcelFormats.h"
#include "spreadsheet/biff/Palette.h"

TEST(ExcelDateSerial, BothDateSystems) {
  struct Case {
    double serial;
    int mode;
    double expected;
  } cases[] = {
      {0.5, 0, 0.5},                      // time of day, 1900
      {0.5, 1, 0.5},                      // time of day, 1904
      {43831, 0, EncodeDate(2020, 1, 1)}, // 1 January 2020
      {43831, 1, EncodeDate(2024, 1, 2)}, // 1462 days later
      {61, 0, EncodeDate(1900, 3, 1)},    // first day after the phantom 29 Feb
      {1, 0, EncodeDate(1900, 1, 1)},     // Excel's day 1
      {59, 0, EncodeDate(1900, 2, 28)},
      {45000.25, 0, EncodeDate(2023, 3, 15) + 0.25},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ConvertExcelDateTimeToDateTime(c.serial, c.mode), c.expected)
        << c.serial << " mode " << c.mode;
  // A date mode of 2 must raise ESpreadsheet; FAIL is reached only if the call returns, and the
  // message is compared whole, trailing space included.
  try {
    ConvertExcelDateTimeToDateTime(100, 2);
    FAIL() << "date mode 2 accepted";
  } catch (const ESpreadsheet& e) {
    EXPECT_STREQ(
        e.what(),
        "[ConvertExcelDateTimeToDateTime] Unknown datemode 2. Please correct spreadsheet source code. ");
  }
}

TEST(ExcelBuiltinFormats, FixedEntriesAndLocaleEntries) {
  TFormatSettings fs;
  platform::rtl::StringList list;
  list.Add("left over");
  AddBuiltinBiffFormats(list, fs, 163);
  // 164 entries for a last index of 163 shows the list was cleared first: "left over" is gone and
  // entry 0 is empty.
  ASSERT_EQ(list.Count(), 164);
  EXPECT_EQ(list[0], "");
  EXPECT_EQ(list[1], "0");
  EXPECT_EQ(list[4], "#,##0.00");
  EXPECT_EQ(list[13], "# ?\?/?\?");
  EXPECT_EQ(list[43], "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)");
  EXPECT_EQ(list[46], "[h]:nn:ss");
  EXPECT_EQ(list[49], "@");
  // Indices without a built-in format, the last one 163 among them, hold empty strings.
  for (int i : {23, 36, 50, 163})
    EXPECT_EQ(list[i], "") << i;
  EXPECT_EQ(list[41], "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
  EXPECT_EQ(list[42], "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)");
  EXPECT_EQ(list[43].find('$'), std::string::npos);
  EXPECT_EQ(list[15], "d-mmm-yy");
  EXPECT_EQ(list[18], "h:mm AM/PM");
  EXPECT_NE(list[14].find('y'), std::string::npos); // a short date
  // The locale entries follow the settings.
  TFormatSettings euro;
  euro.CurrencyString = "EUR";
  platform::rtl::StringList other;
  AddBuiltinBiffFormats(other, euro, 163);
  EXPECT_NE(other[5].find("EUR"), std::string::npos);
  EXPECT_NE(other[44].find("\"EUR\""), std::string::npos);
  EXPECT_EQ(other[3], list[3]);
}

TEST(ExcelPalette, BuiltinExcelAndEditing) {
  TsPalette p;
  EXPECT_EQ(p.GetColor(0), scNotDefined);
  p.AddBuiltinColors(false);
  p.AddExcelColors();
  ASSERT_EQ(p.GetCount(), 64);
  EXPECT_EQ(p.GetColor(2), 0x0000FFu);  // red, red in the low byte
  EXPECT_EQ(p.GetColor(10), 0x0000FFu); // red again in Excel's part
  EXPECT_EQ(p.GetColor(22), 0xC0C0C0u);
  EXPECT_EQ(p.GetColor(63), 0x333333u);
  EXPECT_EQ(p.GetColor(24), 0xFF9999u); // 9999FF as RGB
  // Both ends are out of range for a 64-entry palette and give scNotDefined instead of failing.
  EXPECT_EQ(p.GetColor(-1), scNotDefined);
  EXPECT_EQ(p.GetColor(64), scNotDefined);
  p.SetColor(64, 1); // ignored
  p.SetColor(0, 0x123456);
  EXPECT_EQ(p.GetColor(0), 0x123456u);
  // With true the value is stored byte-swapped, 0x112233 as 0x332211, and appended at index 64;
  // FindOrAddColor then finds it instead of adding again.
  EXPECT_EQ(p.AddColor(0x112233, true), 64);
  EXPECT_EQ(p.GetColor(64), 0x332211u);
  EXPECT_EQ(p.FindOrAddColor(0x332211), 64);
  p.Clear();
  EXPECT_EQ(p.GetCount(), 0);
  // The flag alone gives 16 colours; with false plus AddExcelColors the count was 64.
  p.AddBuiltinColors(true);
  EXPECT_EQ(p.GetCount(), 16);
}
