/*
 * Converts between calendar dates and times and TDateTime values (whole days counted from
 * 1899-12-30, plus the time of day as a fraction), formats them by pattern, and parses them from
 * text. Day numbers come from DaysFromCivil and go back through DayNumberToDate; the Encode and
 * Decode functions build on these two. FormatDateTime decodes a value once into DateParts, then
 * FormatInto walks the pattern, recursing into the settings' own formats. Parsing goes through
 * ScanDateTimeText, which uses a Scanner with ScanDate and ScanTime, while ScanDateTime matches
 * text against an explicit pattern. CurrentYear and FieldOrder keep per-thread caches between
 * calls.
 */
#include "platform/format/DateTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/rtl/Exception.h"

namespace {

// Days from 1970-01-01 (Unix day 0) to a civil date, for any year (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, so February and its leap day fall at the end of a year. Trace for
  // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
  // 719468 gives 0.
  y -= m <= 2;
  // Rounds the division toward minus infinity, so negative years fall in the right 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// 1899-12-30 as a Unix day number.
constexpr int64_t kZeroDayUnix = -25569;

// width is a minimum digit count, and the sign goes before the zeros: Pad(7, 2) gives "07" and
// Pad(-5, 2) gives "-05".
std::string Pad(int64_t v, int width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  if (v < 0) s.insert(0, 1, '-');
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (prefix.size() > s.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Asked for every date with a two-digit year, so the calendar is consulted once per thread and
// year rather than per date.
int CurrentYear() {
  // from = 1 and until = 0 start out as an empty window, so the first call on a thread always
  // reads the clock.
  thread_local std::time_t from = 1, until = 0;
  thread_local int year = 0;
  std::time_t t = std::time(nullptr);
  if (t >= from && t < until) return year;
  std::tm tmv{};
  gmtime_r(&t, &tmv);
  year = tmv.tm_year + 1900;
  // Seconds since the start of the current UTC year; from and until then bound that year, so later
  // calls in the same year return the cached value.
  const std::time_t intoYear = tmv.tm_yday * 86400 + tmv.tm_hour * 3600 + tmv.tm_min * 60 + tmv.tm_sec;
  from = t - intoYear;
  until = from + (IsLeapYear(year) ? 366 : 365) * 86400;
  return year;
}

} // namespace

// Gregorian rule: 1900 is not a leap year, but 2000 is.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A return of 0 makes every day fail TryEncodeDate's check, so a bad month fails the date there
  // too.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  // Shifts the epoch to 1899-12-30: 1970-01-01 gives 0 - (-25569) = 25569.
  value = static_cast<double>(DaysFromCivil(year, month, day) - kZeroDayUnix);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // The time is a fraction of a day: 06:00:00.000 gives 0.25.
  value = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& value) {
  double d = 0, t = 0;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t)) return false;
  // Before day 0 the time is taken away from the date instead of added: 1899-12-29 06:00 is -1 -
  // 0.25 = -1.25. DecodeDate truncates toward zero and DecodeTime uses the absolute value, so this
  // keeps both parts.
  value = d < 0 ? d - t : d + t;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  double v = 0;
  if (!TryEncodeDate(year, month, day, v)) throw EConvertError("Invalid argument to date encode");
  return v;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  double v = 0;
  if (!TryEncodeTime(hour, min, sec, msec, v)) throw EConvertError("Invalid argument to time encode");
  return v;
}

void DayNumberToDate(int64_t dayNumber, int64_t& year, int& month, int& day) {
  // Undoes the shift in DaysFromCivil: day number 25569 gives z = 719468, which is 1970-01-01.
  int64_t z = dayNumber + kZeroDayUnix + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  year = month = day = 0;
  // Out-of-range or NaN input leaves year, month and day at 0 rather than raising.
  if (std::isnan(value) || value <= -DateDelta) return;
  if (value > MaxDateTime) value = MaxDateTime;
  // The date of a value whose time rounds up to midnight is the next day.
  double shifted = value < 0 ? value - 0.5 / MSecsPerDay : value + 0.5 / MSecsPerDay;
  // trunc rounds toward zero, which matches the sign rule used in TryEncodeDateTime: -1.25 gives
  // day -1.
  int64_t dayNumber = static_cast<int64_t>(std::trunc(shifted));
  int64_t y = 0;
  DayNumberToDate(dayNumber, y, month, day);
  year = static_cast<int>(y);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  hour = min = sec = msec = 0;
  if (!std::isfinite(value)) return;
  // Rounds to the nearest millisecond of the absolute value; fmod folds a round-up to 86400000
  // back to 00:00, which matches DecodeDate moving to the next day.
  double ms = std::fmod(std::floor(std::fabs(value) * MSecsPerDay + 0.5), static_cast<double>(MSecsPerDay));
  if (!(ms >= 0)) return; // beyond any calendar: no time of day
  int64_t t = static_cast<int64_t>(ms);
  msec = static_cast<int>(t % 1000);
  t /= 1000;
  sec = static_cast<int>(t % 60);
  t /= 60;
  min = static_cast<int>(t % 60);
  hour = static_cast<int>(t / 60);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value) {
  // The range limit keeps the cast to int64_t from overflowing; such values get 1.
  if (!std::isfinite(value) || std::fabs(value) > 1e15) return 1;
  int64_t days = static_cast<int64_t>(std::trunc(value));
  // Day 0 (1899-12-30, a Saturday) gives (-1) % 7 = -1, which becomes 6, and the function returns
  // 7. So 1 is Sunday and 7 is Saturday, and the value indexes the day-name arrays from 1.
  int r = static_cast<int>((days - 1) % 7);
  if (r < 0) r += 7;
  return r + 1;
}

// ---------------------------------------------------------------------------------------------
namespace {

struct DateParts {
  // Holds every field decoded once, so nested format expansions do not decode again. dow defaults
  // to 1 so that the day-name indexes stay in range.
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0, dow = 1;
  bool hasTime = false;
};

void FormatInto(std::string& out, std::string_view f, const DateParts& p, TDateTime value,
                const TFormatSettings& fs, int depth);

// Tells whether an h field should print in 12-hour form. Quoted literals are skipped so that text
// inside them cannot count as a marker; an unclosed quote ends the search with false.
bool HasAmPmAhead(std::string_view f, size_t i) {
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      size_t e = f.find(c, i + 1);
      if (e == std::string_view::npos) return false;
      i = e;
      continue;
    }
    if (StartsWithNoCase(f.substr(i), "am/pm") || StartsWithNoCase(f.substr(i), "a/p") ||
        StartsWithNoCase(f.substr(i), "ampm"))
      return true;
  }
  return false;
}

void FormatInto(std::string& out, std::string_view f, const DateParts& p, TDateTime value,
                const TFormatSettings& fs, int depth) {
  // Formats that expand into settings formats (c, t, ddddd) could refer to each other without end;
  // past three levels nothing more is written.
  if (depth > 3) return;
  bool lastWasHour = false;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    // A token is a run of one letter in any case: "MMMM" and "mmmm" both have run 4.
    while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lc)
      ++run;
    switch (lc) {
    // An unclosed quote copies the rest of the pattern; i then goes past the end, which ends the
    // loop.
    case '"':
    case '\'': {
      size_t e = f.find(c, i + 1);
      if (e == std::string_view::npos) e = f.size();
      out.append(f.substr(i + 1, e - i - 1));
      i = e + 1;
      continue;
    }
    case 'y':
      // One or two y's print the year modulo 100; three or more print at least four digits.
      out += run <= 2 ? Pad(p.year % 100, 2) : Pad(p.year, 4);
      break;
    case 'm':
      // An m run right after an h field is minutes. Separators, spaces and quotes use continue and
      // skip the reset below, so "hh:mm" still prints minutes.
      if (lastWasHour && run <= 2) {
        out += Pad(p.min, static_cast<int>(run));
      } else if (run <= 2) {
        out += Pad(p.month, static_cast<int>(run));
      } else if (p.month >= 1) {
        out += run == 3 ? fs.ShortMonthNames[p.month - 1] : fs.LongMonthNames[p.month - 1];
      }
      break;
    case 'n':
      out += Pad(p.min, run >= 2 ? 2 : 1);
      break;
    case 'd':
      // d and dd print the number, ddd and dddd the day name, ddddd the short date format, and six
      // or more the long one.
      if (run <= 2)
        out += Pad(p.day, static_cast<int>(run));
      else if (run == 3)
        out += fs.ShortDayNames[p.dow - 1];
      else if (run == 4)
        out += fs.LongDayNames[p.dow - 1];
      else
        FormatInto(out, run == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, value, fs, depth + 1);
      break;
    case 'h': {
      int h = p.hour;
      // With a marker later in the pattern, 0 and 12 both print as 12 and 13 prints as 1.
      if (HasAmPmAhead(f, i + run)) {
        h %= 12;
        if (h == 0) h = 12;
      }
      out += Pad(h, run >= 2 ? 2 : 1);
      // Takes the run and sets lastWasHour after the shared reset below, so a following m run
      // reads as minutes.
      i += run;
      lastWasHour = true;
      continue;
    }
    case '/':
      out += fs.DateSeparator;
      ++i;
      continue;
    case ':':
      out += fs.TimeSeparator;
      ++i;
      continue;
    case ' ':
    case ',':
    case '.':
    case '-':
      out += c;
      ++i;
      continue;
    case 's':
      out += Pad(p.sec, run >= 2 ? 2 : 1);
      break;
    case 'z':
      out += Pad(p.msec, run >= 3 ? 3 : 1);
      break;
    case 'c':
      // Prints the short date, and the long time only when the value has a fractional part. run is
      // set to 1, so "cc" prints it twice.
      FormatInto(out, fs.ShortDateFormat, p, value, fs, depth + 1);
      if (p.hasTime) {
        out += ' ';
        FormatInto(out, fs.LongTimeFormat, p, value, fs, depth + 1);
      }
      run = 1;
      break;
    case 't':
      FormatInto(out, run >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, p, value, fs, depth + 1);
      // t prints the short time and tt the long time; a longer run is read as more tokens.
      run = run >= 2 ? 2 : 1;
      break;
    case 'a': {
      std::string_view rest = f.substr(i);
      bool pm = p.hour >= 12;
      if (StartsWithNoCase(rest, "am/pm")) {
        // Copies the case of the pattern itself: "AM/PM" prints "AM" or "PM", while "am/pm" prints
        // "am" or "pm".
        out += rest.substr(pm ? 3 : 0, 2);
        run = 5;
      } else if (StartsWithNoCase(rest, "a/p")) {
        out += rest[pm ? 2 : 0];
        run = 3;
      } else if (StartsWithNoCase(rest, "ampm")) {
        out += pm ? fs.TimePMString : fs.TimeAMString;
        run = 4;
      } else {
        out += c;
        run = 1;
      }
      break;
    }
    default:
      out += c;
      run = 1;
      break;
    }
    lastWasHour = false;
    i += run;
  }
}

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs) {
  DateParts p;
  DecodeDateTime(value, p.year, p.month, p.day, p.hour, p.min, p.sec, p.msec);
  p.dow = DayOfWeek(value);
  // A value at exact midnight counts as having no time, and then c omits it.
  p.hasTime = std::isfinite(value) && value != std::trunc(value);
  std::string out;
  FormatInto(out, format, p, value, fs, 0);
  return out;
}

// ---------------------------------------------------------------------------------------------
namespace {

struct Scanner {
  std::string_view s;
  size_t i = 0;
  bool AtEnd() const { return i >= s.size(); }
  char Peek() const { return AtEnd() ? '\0' : s[i]; }
  void SkipSpaces() {
    while (!AtEnd() && static_cast<unsigned char>(s[i]) <= ' ')
      ++i;
  }
  // Reads up to `maxDigits` digits; false when there is none.
  bool Number(int& v, int& count, int maxDigits = 9) {
    // In locals: stores through the references would be made again for every digit.
    const char* d = s.data();
    const size_t size = s.size();
    const size_t left = i < size ? size - i : 0;
    // Stops after maxDigits digits, or at the end of the text.
    const size_t stop = left > static_cast<size_t>(maxDigits) ? i + static_cast<size_t>(maxDigits) : i + left;
    size_t j = i;
    int value = 0;
    for (; j < stop; ++j) {
      const unsigned digit = static_cast<unsigned char>(d[j]) - unsigned('0');
      if (digit > 9) break;
      value = value * 10 + static_cast<int>(digit);
    }
    const int n = static_cast<int>(j - i);
    v = value;
    count = n;
    i = j;
    // A digit right after the limit fails the field. "123" with a limit of 2 stores 12 and moves
    // past it, but returns false.
    return n > 0 && (j >= size || d[j] < '0' || d[j] > '9');
  }
};

// The order of the day, month and year fields in a short date format; month, day, year when the
// format does not name all three.
void DateFieldOrder(std::string_view format, char order[3]) {
  // "yyyy-mm-dd" gives y, m, d and "dd.mm.yy" gives d, m, y. A format without all three letters,
  // such as "d.m", keeps the default.
  order[0] = 'm';
  order[1] = 'd';
  order[2] = 'y';
  char found[3];
  int n = 0;
  for (char c : format) {
    // ASCII case folding: only d, m and y count, and no locale folds another byte to them.
    const char lc = static_cast<char>(c | 0x20);
    if ((lc == 'd' || lc == 'm' || lc == 'y') && n < 3) {
      bool seen = false;
      for (int k = 0; k < n; ++k)
        seen = seen || found[k] == lc;
      if (!seen) found[n++] = lc;
    }
  }
  if (n == 3) std::copy(found, found + 3, order);
}

// The order of the fields follows the short date format, read again only when the format
// differs from the last one this thread read.
const char* FieldOrder(const TFormatSettings& fs) {
  // Plain bytes, not a string: a thread-local with a destructor is reached through a call that
  // checks its construction on every field. A longer format is read every time.
  constexpr size_t Kept = 32;
  // A size above Kept means nothing is cached, or the format was too long to keep, and then it is
  // read on every call.
  thread_local size_t lastSize = Kept + 1; // none yet
  thread_local char lastFormat[Kept];
  thread_local char lastOrder[3];
  const std::string& format = fs.ShortDateFormat;
  if (lastSize > Kept || format.size() != lastSize || std::memcmp(format.data(), lastFormat, lastSize) != 0) {
    DateFieldOrder(format, lastOrder);
    lastSize = format.size() <= Kept ? format.size() : Kept + 1;
    if (lastSize <= Kept) std::memcpy(lastFormat, format.data(), lastSize);
  }
  // Points into thread-local storage that the next call with a different format overwrites, so
  // callers read it at once.
  return lastOrder;
}

bool ScanDate(Scanner& sc, const TFormatSettings& fs, int& y, int& m, int& d) {
  const char* const order = FieldOrder(fs);
  int vals[3], counts[3];
  char sep = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      char c = sc.Peek();
      // The second separator must match the first: "1/2-2020" fails, while "1-2-2020" passes.
      if (c != fs.DateSeparator && c != '-' && c != '/') return false;
      if (sep != 0 && c != sep) return false;
      sep = c;
      ++sc.i;
    }
    // Each field can take up to nine digits; the field order from the settings decides which value
    // is the year.
    if (!sc.Number(vals[k], counts[k])) return false;
  }
  int yearDigits = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'y') {
      y = vals[k];
      yearDigits = counts[k];
    } else if (order[k] == 'm') {
      m = vals[k];
    } else {
      d = vals[k];
    }
  }
  // A month or a day that no date has fails the date whatever its century: the clock is not read.
  if (m < 1 || m > 12 || d < 1 || d > 31) {
    // Year 0 makes TryEncodeDate fail in the caller, so the whole text is rejected instead of
    // being read again as a time.
    y = 0;
    return true;
  }
  // With a current year of 2031 and a window of 50, low is 1981: 25 becomes 1925, which is below
  // 1981, so 2025, while 95 becomes 1995. A window of 0 puts the year in the current century.
  if (yearDigits <= 2) {
    int cur = CurrentYear();
    if (fs.TwoDigitYearCenturyWindow == 0) {
      y += cur / 100 * 100;
    } else {
      int low = cur - fs.TwoDigitYearCenturyWindow;
      y += low / 100 * 100;
      if (y < low) y += 100;
    }
  }
  return true;
}

bool ScanTime(Scanner& sc, const TFormatSettings& fs, double& t) {
  int h = 0, mi = 0, se = 0, ms = 0, cnt = 0;
  auto isSep = [&](char c) { return c == fs.TimeSeparator || c == ':'; };
  // Hours and minutes are required, with at most two digits each; seconds and a fraction of one to
  // three digits are optional.
  if (!sc.Number(h, cnt, 2)) return false;
  if (!isSep(sc.Peek())) return false;
  ++sc.i;
  if (!sc.Number(mi, cnt, 2)) return false;
  if (isSep(sc.Peek())) {
    ++sc.i;
    if (!sc.Number(se, cnt, 2)) return false;
    if (sc.Peek() == '.' || sc.Peek() == fs.DecimalSeparator) {
      ++sc.i;
      int frac = 0;
      if (!sc.Number(frac, cnt, 3)) return false;
      // Scales the fraction to milliseconds: ".5" gives 500 and ".05" gives 50.
      ms = cnt == 1 ? frac * 100 : cnt == 2 ? frac * 10 : frac;
    }
  }
  size_t save = sc.i;
  sc.SkipSpaces();
  std::string_view rest = sc.s.substr(sc.i);
  int ampm = 0; // 1 AM, 2 PM
  auto tryMarker = [&](std::string_view marker, int kind) {
    // A marker must be the whole rest of the text after the spaces, matched without regard to
    // case. The settings' strings are tried before "AM", "PM", "A" and "P".
    if (ampm == 0 && !marker.empty() && rest.size() == marker.size() && StartsWithNoCase(rest, marker)) {
      ampm = kind;
      sc.i = sc.s.size();
    }
  };
  tryMarker(fs.TimeAMString, 1);
  tryMarker(fs.TimePMString, 2);
  tryMarker("AM", 1);
  tryMarker("PM", 2);
  tryMarker("A", 1);
  tryMarker("P", 2);
  // Without a marker, the position goes back before the spaces, so the trailing text fails the
  // caller's end check.
  if (ampm == 0) sc.i = save;
  if (ampm != 0) {
    // With a marker only hours 1 to 12 are valid: 12 AM becomes 0, 12 PM stays 12, and 1 PM
    // becomes 13.
    if (h < 1 || h > 12) return false;
    h %= 12;
    if (ampm == 2) h += 12;
  }
  return TryEncodeTime(h, mi, se, ms, t);
}

enum class Want { DateTime, Date, Time };

// A text (without leading blanks) that starts with a year where the month or the day comes first
// is no date (that field would be out of range, or the date unreadable): stamps that start with
// their year are mostly ruled out here, before their fields are read.
bool StartsWithNoMonthOrDay(std::string_view text, const TFormatSettings& fs) {
  size_t run = 0;
  uint64_t first = 0;
  // Ten digits at most always fit in first.
  for (; run < text.size() && run < 10; ++run) {
    const unsigned digit = static_cast<unsigned char>(text[run]) - unsigned('0');
    if (digit > 9) break;
    first = first * 10 + digit;
  }
  return DigitsLeadNoMonthDayOrHour(run, first) && !YearComesFirst(fs);
}

bool ScanDateTimeText(std::string_view text, TDateTime& value, const TFormatSettings& fs, Want want) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.remove_suffix(1);
  // Texts over 256 bytes after trimming are rejected without scanning.
  if (text.empty() || text.size() > 256) return false;
  if (want != Want::Time && StartsWithNoMonthOrDay(text, fs)) return false;
  Scanner sc{text};
  double d = 0, t = 0;
  bool hasDate = false, hasTime = false;
  if (want != Want::Time) {
    // The date is tried on a copy, so a text such as "12:30" that fails as a date is read again
    // from its start as a time.
    Scanner probe = sc;
    int y = 0, m = 0, dd = 0;
    if (ScanDate(probe, fs, y, m, dd)) {
      // A date that scans but does not exist, such as 2/30, fails the whole text.
      if (!TryEncodeDate(y, m, dd, d)) return false;
      sc = probe;
      hasDate = true;
      if (!sc.AtEnd()) {
        // A time must be set apart from the date by blanks: "1/2/2020T10:00" fails.
        if (static_cast<unsigned char>(sc.Peek()) > ' ') return false;
        sc.SkipSpaces();
      }
    }
  }
  // When only a date is wanted, any text left after it is not read, so the end check fails it.
  if (!sc.AtEnd() && want != Want::Date) {
    if (!ScanTime(sc, fs, t)) return false;
    hasTime = true;
  }
  if (!sc.AtEnd() || (!hasDate && !hasTime)) return false;
  if (want == Want::Date && !hasDate) return false;
  // The same sign rule as TryEncodeDateTime; a time with no date gives a value between 0 and 1.
  value = d < 0 ? d - t : d + t;
  return true;
}

} // namespace

bool YearComesFirst(const TFormatSettings& fs) {
  // Reads the first field of the field order taken from the short date format.
  return FieldOrder(fs)[0] == 'y';
}

bool RuledOutAsDateTime(std::string_view text, const TFormatSettings& fs) {
  // Trims leading blanks only, then applies the same quick check that parsing starts with.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
    text.remove_prefix(1);
  return StartsWithNoMonthOrDay(text, fs);
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  return ScanDateTimeText(text, value, fs, Want::DateTime);
}

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  return ScanDateTimeText(text, value, fs, Want::Date);
}

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  return ScanDateTimeText(text, value, fs, Want::Time);
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToDateTime(text, v, fs))
    throw EConvertError("\"" + std::string(text) + "\" is not a valid date and time");
  return v;
}

// Matches text field by field against a format pattern and raises EConvertError, with 1-based
// positions, at the first mismatch.
TDateTime ScanDateTime(std::string_view pattern, std::string_view text, const TFormatSettings& fs) {
  auto fail = [&](size_t pp, size_t tp) -> EConvertError {
    return EConvertError("Mismatch at pattern position " + std::to_string(pp + 1) + ", text position " +
                         std::to_string(tp + 1) + " scanning \"" + std::string(text) + "\" with \"" +
                         std::string(pattern) + "\"");
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
  bool hasDate = false, lastWasHour = false;
  size_t ti = 0, pi = 0;
  // Stops as soon as either the pattern or the text ends; what is left in the other is not
  // checked.
  while (pi < pattern.size() && ti < text.size()) {
    char c = pattern[pi];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Quoted literals must match byte for byte, case included.
    if (c == '"' || c == '\'') {
      size_t e = pattern.find(c, pi + 1);
      if (e == std::string_view::npos) e = pattern.size();
      for (size_t k = pi + 1; k < e && ti < text.size(); ++k, ++ti)
        if (text[ti] != pattern[k]) throw fail(k, ti);
      pi = e + 1;
      continue;
    }
    if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'z') {
      size_t run = 1;
      while (pi + run < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[pi + run])) == lc)
        ++run;
      // A year takes up to four digits and z up to three; any other field takes at least two, so
      // "d" reads "12" whole. No century window applies: "yy" with "24" gives year 24.
      size_t maxDigits = lc == 'y' ? 4 : lc == 'z' ? 3 : std::max<size_t>(run, 2);
      int v = 0;
      size_t n = 0;
      while (ti < text.size() && n < maxDigits && text[ti] >= '0' && text[ti] <= '9') {
        v = v * 10 + (text[ti] - '0');
        ++ti;
        ++n;
      }
      if (n == 0) throw fail(pi, ti);
      // An m field right after an h field is minutes. Literals do not reset lastWasHour, so
      // "hh:mm" reads minutes.
      bool minute = lc == 'n' || (lc == 'm' && lastWasHour);
      lastWasHour = lc == 'h';
      switch (lc) {
      case 'y':
        y = v;
        hasDate = true;
        break;
      case 'd':
        d = v;
        hasDate = true;
        break;
      case 'h':
        h = v;
        break;
      case 's':
        se = v;
        break;
      case 'z':
        ms = n == 1 ? v * 100 : n == 2 ? v * 10 : v;
        break;
      default:
        if (minute) {
          mi = v;
        } else {
          mo = v;
          hasDate = true;
        }
        break;
      }
      pi += run;
      continue;
    }
    // Other pattern bytes match without regard to case, with '/' and ':' standing for the
    // settings' separators.
    char want = c == '/' ? fs.DateSeparator : c == ':' ? fs.TimeSeparator : c;
    if (std::tolower(static_cast<unsigned char>(text[ti])) != std::tolower(static_cast<unsigned char>(want)))
      throw fail(pi, ti);
    ++pi;
    ++ti;
  }
  double date = 0, time = 0;
  // Only a date field makes the date encode. A pattern with a day but no year leaves y at 0, which
  // raises an error.
  if (hasDate && !TryEncodeDate(y, mo, d, date))
    throw EConvertError("\"" + std::string(text) + "\" is not a valid date");
  if (!TryEncodeTime(h, mi, se, ms, time))
    throw EConvertError("\"" + std::string(text) + "\" is not a valid time");
  // Fields not in the pattern stay 0, so a pattern with only a date gives midnight.
  return date < 0 ? date - time : date + time;
}
