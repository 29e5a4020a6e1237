#pragma once
// Date/time values of the runtime: a double counting days since 30 December 1899 (proleptic
// Gregorian calendar); the integer part is the date, the fraction the time of day. Before that
// day the integer part counts backwards and the fraction still adds time of day (-1.25 is
// 29 December 1899, 06:00).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format/FormatSettings.h"

using TDateTime = double;

inline constexpr int64_t MSecsPerDay = 86400000;
// Days from 0001-01-01 to the zero day 1899-12-30, plus one: 0001-01-01 is day 1 - DateDelta.
inline constexpr int32_t DateDelta = 693594;
// The last day that the calendar functions handle, 9999-12-31.
inline constexpr double MaxDateTime = 2958465.99999999;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1..9999; false (value untouched) for an invalid date or time.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& value);
// As above, raising EConvertError on an invalid argument.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);

// Splits a value into its parts; the time is rounded to the nearest millisecond first. Values
// outside 0001-01-01 .. 9999-12-31 (and NaN) give year, month and day 0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// Civil date of a day number (0 = 1899-12-30); valid for the whole range of int64 day counts
// that a double can hold, without the 1..9999 limit of DecodeDate.
void DayNumberToDate(int64_t dayNumber, int64_t& year, int& month, int& day);

// Formats by a pattern: y yy (two-digit year), yyy yyyy (full year); m mm mmm mmmm (month, or
// minute right after an hour); n nn (minute); d dd ddd dddd (day, short and long day name),
// ddddd (short date), dddddd (long date); h hh; s ss; z zzz (milliseconds); c (short date and,
// when there is a time, long time); t tt (short, long time); am/pm, a/p, ampm (12-hour clock);
// "/" and ":" (the settings' separators); text in double or single quotes as written.
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs);

// Text to date/time with the settings: an optional date (three numbers in the order of the
// short date format, separated by the date separator, "-" or "/"), white space, an optional
// time (hours and minutes, optional seconds and milliseconds, separated by the time separator
// or ":", an optional AM/PM marker). Two-digit years follow the century window.
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs);
// True only where TryStrToDateTime is sure to fail, judged from the first digits: cheaper than
// the attempt for texts that start with a long number (a year where it cannot come first).
bool RuledOutAsDateTime(std::string_view text, const TFormatSettings& fs);
// Whether the short date format puts the year first.
bool YearComesFirst(const TFormatSettings& fs);
// Three or more digits above 31, or ten of them, at the start of a text (after its blanks) are
// no month, day or hour: such a text reads as a date only where the year comes first. Value is
// what the first ten digits read.
inline bool DigitsLeadNoMonthDayOrHour(size_t run, uint64_t value) {
  return run >= 3 && (run >= 10 || value > 31);
}
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs);
// Raises EConvertError "\"<text>\" is not a valid date and time".
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs);

// Reads a text by a pattern such as "yyyy-mm-dd" or "hh:nn:ss.zzz": y, m, d, h, n (m right after
// an hour), s and z runs read up to as many digits as the run is long (at least two, four for
// years); "/" and ":" match the settings' separators, quoted and other characters match
// themselves, letter case ignored. A text that ends early leaves the remaining parts 0; text
// after the pattern is ignored. The value is the date (when the pattern has a date part) plus
// the time. Raises EConvertError on a mismatch or an invalid date or time.
TDateTime ScanDateTime(std::string_view pattern, std::string_view text,
                       const TFormatSettings& fs = DefaultFormatSettings());
