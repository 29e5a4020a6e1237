#include "spreadsheet/biff/ExcelFormats.h"

#include <string>

#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/Worksheet.h"

double ConvertExcelDateTimeToDateTime(double serial, int32_t dateMode) {
  if (dateMode != 0 && dateMode != 1)
    throw ESpreadsheet("[ConvertExcelDateTimeToDateTime] Unknown datemode " + std::to_string(dateMode) +
                       ". Please correct spreadsheet source code. ");
  if (serial >= 0 && serial < 1) return serial;
  // The 1904 system counts from 1 January 1904, also backwards (xlwt and LibreOffice write
  // dates before 1904 as negative serials).
  if (dateMode == 1) return serial + 1462;
  // Excel counts a 29 February 1900 that never was as serial 60, so its serials 1 to 59 lie
  // one day before our day count of the same number; from 61 on both agree. Serial 60 stays
  // 60 (28 February), the nearest real day.
  if (serial >= 1 && serial < 60) return serial + 1;
  return serial;
}

double ConvertExcelDateToDateTime(double serial, int32_t dateMode, bool showsDate) {
  if (showsDate && dateMode == 1 && serial >= 0 && serial < 1) return serial + 1462;
  return ConvertExcelDateTimeToDateTime(serial, dateMode);
}

void WriteExcelDate(TsWorksheet& sheet, TCell* cell, double serial, int32_t dateMode, bool showsDate) {
  sheet.WriteDateTime(cell, ConvertExcelDateToDateTime(serial, dateMode, showsDate));
  if (cell && IsExcelLeapDay(serial, dateMode)) cell->Flags |= cfExcelLeapDay;
}

void AddBuiltinBiffFormats(platform::rtl::StringList& list, const TFormatSettings& fs, int lastIndex) {
  list.Clear();
  const std::string& cs = fs.CurrencyString;
  auto add = [&](std::string s) { list.Add(std::move(s)); };
  add("");
  add("0");
  add("0.00");
  add("#,##0");
  add("#,##0.00");
  add(BuildCurrencyFormatString(nfCurrency, fs, 0, fs.CurrencyFormat, fs.NegCurrFormat, cs));
  add(BuildCurrencyFormatString(nfCurrencyRed, fs, 0, fs.CurrencyFormat, fs.NegCurrFormat, cs));
  add(BuildCurrencyFormatString(nfCurrency, fs, 2, fs.CurrencyFormat, fs.NegCurrFormat, cs));
  add(BuildCurrencyFormatString(nfCurrencyRed, fs, 2, fs.CurrencyFormat, fs.NegCurrFormat, cs));
  add("0%");
  add("0.00%");
  add("0.00E+00");
  add("# ?/?");
  add("# ?"
      "?/?"
      "?");
  // Excel shows 15 to 21 the same way under every locale; only the short date (14, and the date
  // part of 22) follows the system's settings.
  add(fs.ShortDateFormat);
  add("d-mmm-yy");
  add("d-mmm");
  add("mmm-yy");
  add("h:mm AM/PM");
  add("h:mm:ss AM/PM");
  add("h:mm");
  add("h:mm:ss");
  add(fs.ShortDateFormat + " h:mm");
  for (int i = 23; i <= 36; ++i)
    add("");
  add("_(#,##0_);(#,##0)");
  add("_(#,##0_);[Red](#,##0)");
  add("_(#,##0.00_);(#,##0.00)");
  add("_(#,##0.00_);[Red](#,##0.00)");
  // 41 and 43 are the accounting formats without a currency symbol, 42 and 44 the ones with it.
  add("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
  add("_(\"" + cs + "\"* #,##0_);_(\"" + cs + "\"* (#,##0);_(\"" + cs + "\"* \"-\"_);_(@_)");
  add("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?"
      "?_);_(@_)");
  add("_(\"" + cs + "\"* #,##0.00_);_(\"" + cs + "\"* (#,##0.00);_(\"" + cs +
      "\"* \"-\"?"
      "?_);_(@_)");
  add("nn:ss");
  add("[h]:nn:ss");
  add("nn:ss.z");
  add("##0.0E+0");
  add("@");
  while (list.Count() <= lastIndex)
    add("");
}

const uint8_t ExcelFillPatternCodes[19] = {0, 1, 3, 2, 4, 17, 18, 5, 6, 8, 7, 11, 12, 14, 13, 9, 16, 10, 15};
