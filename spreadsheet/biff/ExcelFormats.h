#pragma once
// Pieces of the Excel file family shared by the binary and the XML readers: the date serial
// conversion and the list of Excel's built-in number formats, which files refer to by index
// without storing them.
#include <cstdint>

#include "platform/format/FormatSettings.h"
#include "platform/rtl/StringList.h"

class TsWorksheet;
struct TCell;

// Date system 0 is the 1900 system, 1 the 1904 system. A serial in [0, 1) is a time of day
// and is returned unchanged. Any other date system raises ESpreadsheet.
double ConvertExcelDateTimeToDateTime(double serial, int32_t dateMode);
// The same for a cell whose format shows a date: its serials in [0, 1) are days of the date
// system too (serial 0 of a 1904 workbook is 1 January 1904, not a time of 30 December 1899).
double ConvertExcelDateToDateTime(double serial, int32_t dateMode, bool showsDate);
// Whether a serial is Excel's 29 February 1900 (serial 60 of the 1900 system, at any time of
// that day): a day that Excel counts and the calendar never had. It converts to 28 February,
// the nearest real day, and the cell is marked (cfExcelLeapDay).
inline bool IsExcelLeapDay(double serial, int32_t dateMode) {
  return dateMode == 0 && serial >= 60 && serial < 61;
}
// Writes the date of a serial of a cell whose format shows a date or time into the cell
// (ConvertExcelDateToDateTime), marking Excel's 29 February 1900.
void WriteExcelDate(TsWorksheet& sheet, TCell* cell, double serial, int32_t dateMode, bool showsDate);

// Clears list and fills it with the built-in formats of ids 0 to lastIndex (empty text =
// General or unused id); the currency and date/time entries follow the format settings.
void AddBuiltinBiffFormats(platform::rtl::StringList& list, const TFormatSettings& fs, int lastIndex);

// Excel's fill-pattern code of each TsFillStyle, in the order of the enumeration. The XF readers
// take the first style whose code equals the file's pattern.
extern const uint8_t ExcelFillPatternCodes[19];

// Whether a serial number can be shown as a date: from the first day of the date system's
// range (serial 0 of the 1900 system; 1 January 1900 in the 1904 system, whose serials go
// below 0 there) to 1 January 10000. NaN, infinities and values beyond stay numbers.
inline bool IsExcelDateSerial(double serial, int32_t dateMode = 0) {
  if (dateMode == 1) return serial >= -1462.0 && serial < 2958466.0 - 1462.0;
  return serial >= 0 && serial < 2958466.0;
}
