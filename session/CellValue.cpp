#include "session/CellValue.h"

#include "platform/format/DateTime.h"

#include <cmath>
#include <cstdio>

namespace {
// The Width last decimal digits of V (0 <= V), zeros in front.
char* Digits(char* P, long long V, int Width) {
  for (int I = Width - 1; I >= 0; --I) {
    P[I] = static_cast<char>('0' + V % 10);
    V /= 10;
  }
  return P + Width;
}
} // namespace

bool CellDateText(const TCellValue& Date, bool TimeColumn, std::string& Out) {
  Out.clear();
  const double V = Date.Value;
  if (!std::isfinite(V)) return false;
  char Buf[48];
  const bool Elapsed = TimeColumn && (Date.Kind == TCellValue::Duration ||
                                      (Date.Kind == TCellValue::TimeOfDay && V >= 0 && V < 1));
  if (Elapsed) {
    // To the millisecond, so that 30:15:00 is not 30:14:59.999999.
    if (std::fabs(V) > 1.0e6) return false;
    const double Days = std::floor(std::fabs(V));
    long long Millis =
        static_cast<long long>(Days) * 86400000LL + std::llround((std::fabs(V) - Days) * 86400.0e3);
    const long long Seconds = Millis / 1000;
    Millis %= 1000;
    int N = std::snprintf(Buf, sizeof Buf, "%s%02lld:%02lld:%02lld", V < 0 ? "-" : "", Seconds / 3600,
                          Seconds / 60 % 60, Seconds % 60);
    if (Millis) std::snprintf(Buf + N, sizeof Buf - static_cast<size_t>(N), ".%03lld", Millis);
    Out.assign(Buf);
    return true;
  }
  // Years 1 to 9999: 0001-01-01 is day -693593, 9999-12-31 ends before day 2958466.
  if (V < -693593.0 || V >= 2958466.0) return false;
  // Whole microseconds of the day; before day 0 the fraction still counts forward in its day.
  // The day and its fraction apart, the time to the millisecond as spreadsheets keep it: a
  // serial's last digits would otherwise make 08:05:00 08:04:59.999999.
  const long long PerDay = 86400LL * 1000;
  const double Whole = std::floor(V);
  long long Day = static_cast<long long>(Whole);
  long long Rest = std::llround((V - Whole) * static_cast<double>(PerDay));
  if (Rest >= PerDay) {
    Rest -= PerDay;
    ++Day;
  }
  int64_t Year = 0;
  int Month = 0, DayOfMonth = 0;
  DayNumberToDate(Day, Year, Month, DayOfMonth);
  if (Year < 1 || Year > 9999) return false;
  // Every field has its fixed width here (the year 1 to 9999, the hour below 24): the digits are
  // written directly, as this runs for every date value of a load.
  const long long Seconds = Rest / 1000;
  char* P = Buf;
  P = Digits(P, Year, 4);
  *P++ = '-';
  P = Digits(P, Month, 2);
  *P++ = '-';
  P = Digits(P, DayOfMonth, 2);
  // A time column takes the time of such a value (the server cuts the day with a note, which the
  // log reports); a date alone it refuses as no time at all, so midnight is written out there.
  if (Rest || TimeColumn) {
    *P++ = ' ';
    P = Digits(P, Seconds / 3600, 2);
    *P++ = ':';
    P = Digits(P, Seconds / 60 % 60, 2);
    *P++ = ':';
    P = Digits(P, Seconds % 60, 2);
    if (Rest % 1000) {
      *P++ = '.';
      P = Digits(P, Rest % 1000, 3);
    }
  }
  Out.assign(Buf, P);
  return true;
}
