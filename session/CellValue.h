#pragma once
// The value that a workbook cell holds, handed over beside the text the cell shows: a column of
// the value's kind takes the value itself, whatever the display format made of it (a two-digit
// year, a date without a year, a duration past 24 hours; a number shown in thousands, rounded,
// as a fraction or with a unit).
#include <cmath>
#include <cstdint>
#include <string>

struct TCellValue {
  enum TKind : uint8_t {
    Moment,    // a date, or a date and time
    TimeOfDay, // shown as a time without a date
    Duration,  // shown as elapsed time ([h]:mm:ss)
    Number     // a number that is no date or time
  };
  TKind Kind = Moment;
  // Number: the number (infinite or NaN where the file holds such a number); Moment and
  // TimeOfDay: days since 30 December 1899, the fraction the time of day (the workbook's own date
  // system already applied); Duration: days elapsed.
  double Value = 0;
  // A Moment that is Excel's 29 February 1900, a day the calendar never had: Value holds 28
  // February, the nearest real day.
  bool ExcelLeapDay = false;
  // Set by the reader for a value that no number or date column can store (Unstorable): why,
  // and which cell holds it. A column that would store it fails its row with this message,
  // unless the cell's text is one of its null markers or its NULLIF text.
  std::string Refusal = {};
  bool IsNumber() const { return Kind == Number; }
  // Whether no number, date or time column can take the value as it is: a number that is not
  // finite, or Excel's 29 February 1900.
  bool Unstorable() const { return IsNumber() ? !std::isfinite(Value) : ExcelLeapDay && Kind == Moment; }
};

// The values a column takes from the cells that hold them, instead of the text they show: dates
// (a date or time column takes dates, times and durations) or numbers (a number column).
enum class TCellValueUse : uint8_t { None, Dates, Numbers };

// Whether a column that takes Use takes the value.
inline bool TakesCellValue(TCellValueUse Use, const TCellValue& Value) {
  return Use == (Value.IsNumber() ? TCellValueUse::Numbers : TCellValueUse::Dates);
}

// The date value as a column of the kind takes it, into Out (its buffer reused): for a time
// column, a duration or a time of day as "[-]HH:MM:SS[.fff]" (hours past 24 kept); otherwise
// "YYYY-MM-DD", with " HH:MM:SS[.fff]" when there is a time (always for a time column, which takes
// the time of the day and refuses a date alone). Times are kept to the millisecond,
// as spreadsheets keep them. False when the value lies outside the years 1 to 9999.
bool CellDateText(const TCellValue& Date, bool TimeColumn, std::string& Out);
