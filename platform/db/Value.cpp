/*
 * Converts parameter values to text and converts date-times between three forms: a day count, its
 * calendar fields and its SQL text. A date-time is a double whose integer part counts days and
 * whose fraction is the time of day. Each day count is shifted by the 1970-based day number of its
 * day 0 before the civil-date conversion. DecodeDateTime and EncodeDateTime go between day counts
 * and DateTimeParts. DateTimeToSqlText and SqlTextToDateTime build on them to format and parse
 * text. ValueToText picks the text form of each value kind.
 */
#include "platform/db/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform::db {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's civil algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts February, and any leap day, at the end of the counted year, so
  // the day of the year needs no leap-year test.
  y -= m <= 2;
  // Subtracting 399 before dividing rounds a negative year down to its era, which keeps yoe in
  // 0..399 for dates before year 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // As in DaysFromCivil, subtracting before dividing makes negative day numbers fall into the era
  // below, so doe is never negative.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the March-based year before, so the calendar year is one higher for
  // them.
  y = static_cast<int>(yy + (m <= 2));
}

// Day count 0 is this date, so 1900-01-01 is day count 2.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30); // day 0 of our day counts
constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

} // namespace

DateTimeParts DecodeDateTime(double dayCount) {
  DateTimeParts p;
  // Non-finite counts and counts beyond about 8200 years either way return the default parts
  // (1899-12-30 00:00:00) instead of overflowing the microsecond conversion.
  if (!std::isfinite(dayCount) || std::fabs(dayCount) > 3.0e6) return p;
  // Rounding to whole microseconds before splitting keeps floating error from turning a whole
  // second into 59.999999.
  const auto micros = static_cast<int64_t>(std::llround(dayCount * static_cast<double>(kMicrosPerDay)));
  int64_t days = micros / kMicrosPerDay;
  int64_t rest = micros % kMicrosPerDay;
  // Example: -0.25 gives days 0 and rest -21600000000; after the shift it is day -1 at 18:00, that
  // is 1899-12-29 18:00.
  if (rest < 0) { // before day 0 the fraction still counts forward within the day
    rest += kMicrosPerDay;
    days -= 1;
  }
  CivilFromDays(days + kEpochOffset, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(rest / 3600000000LL);
  p.Minute = static_cast<int>(rest / 60000000LL % 60);
  p.Second = static_cast<int>(rest / 1000000LL % 60);
  p.Microsecond = static_cast<int>(rest % 1000000LL);
  return p;
}

double EncodeDateTime(const DateTimeParts& p) {
  const int64_t days =
      DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) - kEpochOffset;
  // The parts are not range-checked, so an hour of 25 gives a fraction above 1 and spills into the
  // next day.
  const double frac = (p.Hour * 3600.0 + p.Minute * 60.0 + p.Second + p.Microsecond / 1e6) / 86400.0;
  return static_cast<double>(days) + frac;
}

std::string DateTimeToSqlText(double dayCount) {
  const DateTimeParts p = DecodeDateTime(dayCount);
  char buf[48];
  if (p.Microsecond != 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.Microsecond);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
  return buf;
}

namespace {
// Reads exactly count digits; on failure neither i nor out changes, so a chain of calls stops at
// the first miss.
bool ReadDigits(const std::string& s, size_t& i, size_t count, int& out) {
  if (i + count > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < count; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  i += count;
  out = v;
  return true;
}
bool Expect(const std::string& s, size_t& i, char c) {
  if (i < s.size() && s[i] == c) {
    ++i;
    return true;
  }
  return false;
}
bool ReadTime(const std::string& s, size_t& i, DateTimeParts& p) {
  if (!ReadDigits(s, i, 2, p.Hour) || !Expect(s, i, ':') || !ReadDigits(s, i, 2, p.Minute) ||
      !Expect(s, i, ':') || !ReadDigits(s, i, 2, p.Second))
    return false;
  if (Expect(s, i, '.')) {
    int micro = 0, digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Digits past the sixth are consumed and dropped (truncated, not rounded); fewer digits are
      // scaled up, so ".5" becomes 500000.
      if (digits < 6) micro = micro * 10 + (s[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0) return false;
    for (int k = digits; k < 6; ++k)
      micro *= 10;
    p.Microsecond = micro;
  }
  // Only upper bounds need checking, since ReadDigits never produces negatives.
  return p.Hour < 24 && p.Minute < 60 && p.Second < 60;
}
} // namespace

bool SqlTextToDateTime(const std::string& text, double& dayCount) {
  DateTimeParts p;
  size_t i = 0;
  // A dash at index 4 tells a date from a bare time; shorter texts are parsed as a time.
  if (text.size() >= 10 && text[4] == '-') {
    if (!ReadDigits(text, i, 4, p.Year) || !Expect(text, i, '-') || !ReadDigits(text, i, 2, p.Month) ||
        !Expect(text, i, '-') || !ReadDigits(text, i, 2, p.Day))
      return false;
    // Days are checked only against 31, so 2023-02-30 is accepted and encodes as 2023-03-02.
    if (p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > 31) return false;
    if (i < text.size()) {
      if (!Expect(text, i, ' ') && !Expect(text, i, 'T')) return false;
      if (!ReadTime(text, i, p)) return false;
    } else {
      p.Hour = p.Minute = p.Second = 0;
    }
  } else {
    if (!ReadTime(text, i, p)) return false;
    // A bare time is a fraction of day 0, for example 06:00:00 gives 0.25; dayCount is set even
    // when trailing text then makes the call fail.
    dayCount = (p.Hour * 3600.0 + p.Minute * 60.0 + p.Second + p.Microsecond / 1e6) / 86400.0;
    return i == text.size();
  }
  if (i != text.size()) return false;
  dayCount = EncodeDateTime(p);
  return true;
}

std::string ValueToText(const Value& v) {
  switch (v.Kind) {
  case ValueKind::Null:
    return {};
  case ValueKind::Integer:
    return std::to_string(v.Int);
  case ValueKind::Float: {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v.Float);
    return std::string(buf, r.ptr);
  }
  case ValueKind::DateTime:
    // A DateTime value keeps its day count in Float.
    return DateTimeToSqlText(v.Float);
  case ValueKind::Text:
  case ValueKind::Blob:
    return v.Text;
  }
  return {};
}

} // namespace platform::db
