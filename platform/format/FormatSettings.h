#pragma once
// The locale record that every number and date conversion takes. Its defaults are the United
// States conventions, fixed here rather than taken from the machine's locale, so that a workbook
// renders the same text on every host.
#include <array>
#include <cstdint>
#include <string>

struct TFormatSettings {
  // Currency layout codes: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; negative codes 0..15, 0 = "($1)".
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  uint8_t CurrencyDecimals = 2;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string CurrencyString = "$";
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM d, yyyy";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // 24-hour clocks: the 12-hour forms are built from these by adding an AM/PM marker.
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // Two-digit years within this many years before the current year belong to the current
  // century, older ones to the next.
  uint16_t TwoDigitYearCenturyWindow = 50;

  bool operator==(const TFormatSettings&) const = default;
};

// The process-wide default settings (the defaults above). Callers that need other separators
// take a copy and change it.
const TFormatSettings& DefaultFormatSettings();
