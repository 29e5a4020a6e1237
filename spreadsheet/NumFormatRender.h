#pragma once
// Rendering numbers and date/time values through a parsed number format, and the builders of
// the built-in format strings of each TsNumberFormat kind.
#include <string>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/NumFormatParams.h"

// The text that a user of the sheet sees for the value. No params: the general text (15
// significant digits). NaN and +/-Inf give the empty text: no format can show them (a cell
// that holds one shows its spelling, TsWorksheet::ReadAsText).
std::string ConvertFloatToStr(double value, const TsNumFormatParams* params, const TFormatSettings& fs);
// The same text into Out (emptied first), whose buffer is reused. ExcelLeapDay: the value's date
// is Excel's 29 February 1900 (the value itself holds 28 February, the nearest real day), shown
// as Excel shows it.
void ConvertFloatToStrInto(double value, const TsNumFormatParams* params, const TFormatSettings& fs,
                           std::string& out, bool excelLeapDay = false);

// How many decimals the number that the format shows for the value has, when its section shows
// every value with the same count ("0.00", "#,##0.00", currency, accounting and percent formats
// with fixed decimals): a percentage's value has two more than it shows. -1 when the count
// varies or no plain number shows: general, optional decimals ("0.0#"), exponent, fraction,
// date, time, text and scaled ("0.00,,") formats, a format with conditions, or one that shows
// zero without a digit ("#"). A whole-number format such as "0" or "#,##0" gives 0.
int ShownFixedDecimals(double value, const TsNumFormatParams* params);

// General text of a value with the settings' decimal separator.
std::string FormatGeneral(double value, const TFormatSettings& fs);

// decimals -1: the settings' currency decimals. Raises ESpreadsheet for date/time kinds.
std::string BuildNumberFormatString(TsNumberFormat kind, const TFormatSettings& fs, int decimals = -1,
                                    int minIntDigits = 1);
// Negative codes and decimals take the settings' values; symbol "?" is the settings' currency string.
std::string BuildCurrencyFormatString(TsNumberFormat kind, const TFormatSettings& fs, int decimals,
                                      int posCurrFormat, int negCurrFormat, const std::string& currencySymbol,
                                      bool accounting = false);
std::string BuildDateTimeFormatString(TsNumberFormat kind, const TFormatSettings& fs,
                                      const std::string& mask = "");
std::string BuildFractionFormatString(bool mixed, int numeratorDigits, int denominatorDigits);

std::string AddAmPmMarker(const std::string& format);
std::string StripAmPmMarker(const std::string& format);
std::string AddIntervalBrackets(const std::string& format);
