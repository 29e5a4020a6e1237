#pragma once
// The date, time of day or duration that a workbook cell holds, handed over beside the text the
// cell shows: a date or time column takes the value itself, whatever the display format made of
// it (a two-digit year, a date without a year, a duration past 24 hours).
#include <cstdint>
#include <string>

struct TCellDate {
  enum TKind : uint8_t {
    Moment,    // a date, or a date and time
    TimeOfDay, // shown as a time without a date
    Duration   // shown as elapsed time ([h]:mm:ss)
  };
  TKind Kind = Moment;
  // Moment and TimeOfDay: days since 30 December 1899, the fraction the time of day (the
  // workbook's own date system already applied); Duration: days elapsed.
  double Days = 0;
};

// The value as a column of the kind takes it, into Out (its buffer reused): for a time column,
// a duration or a time of day as "[-]HH:MM:SS[.fff]" (hours past 24 kept); otherwise
// "YYYY-MM-DD", with " HH:MM:SS[.fff]" when there is a time. Times are kept to the millisecond,
// as spreadsheets keep them. False when the value lies outside the years 1 to 9999.
bool CellDateText(const TCellDate& Date, bool TimeColumn, std::string& Out);
