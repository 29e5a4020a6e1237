#include "session/CellDate.h"

#include "platform/format/DateTime.h"

#include <cmath>

namespace {

// V in decimal, at least Width digits (zeros in front), at P; P moves past them. These texts are
// written for every date cell an import stores: by hand rather than through a formatted print.
void PutNumber(char*& P, unsigned long long V, int Width) {
  char Digits[24];
  int N = 0;
  do {
    Digits[N++] = static_cast<char>('0' + V % 10);
    V /= 10;
  } while (V);
  for (int I = N; I < Width; ++I)
    *P++ = '0';
  while (N)
    *P++ = Digits[--N];
}

// "HH:MM:SS" (the hours at least two digits), then ".fff" for a part of a second.
void PutTime(char*& P, long long Seconds, long long Millis) {
  PutNumber(P, static_cast<unsigned long long>(Seconds / 3600), 2);
  *P++ = ':';
  PutNumber(P, static_cast<unsigned long long>(Seconds / 60 % 60), 2);
  *P++ = ':';
  PutNumber(P, static_cast<unsigned long long>(Seconds % 60), 2);
  if (Millis) {
    *P++ = '.';
    PutNumber(P, static_cast<unsigned long long>(Millis), 3);
  }
}

} // namespace

bool CellDateText(const TCellDate& Date, bool TimeColumn, std::string& Out) {
  Out.clear();
  const double V = Date.Days;
  if (!std::isfinite(V)) return false;
  char Buf[48];
  const bool Elapsed = TimeColumn && (Date.Kind == TCellDate::Duration ||
                                      (Date.Kind == TCellDate::TimeOfDay && V >= 0 && V < 1));
  if (Elapsed) {
    // To the millisecond, so that 30:15:00 is not 30:14:59.999999.
    if (std::fabs(V) > 1.0e6) return false;
    const double Days = std::floor(std::fabs(V));
    long long Millis =
        static_cast<long long>(Days) * 86400000LL + std::llround((std::fabs(V) - Days) * 86400.0e3);
    const long long Seconds = Millis / 1000;
    Millis %= 1000;
    char* P = Buf;
    if (V < 0) *P++ = '-';
    PutTime(P, Seconds, Millis);
    Out.assign(Buf, static_cast<size_t>(P - Buf));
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
  char* P = Buf;
  PutNumber(P, static_cast<unsigned long long>(Year), 4);
  *P++ = '-';
  PutNumber(P, static_cast<unsigned long long>(Month), 2);
  *P++ = '-';
  PutNumber(P, static_cast<unsigned long long>(DayOfMonth), 2);
  if (Rest) {
    *P++ = ' ';
    PutTime(P, Rest / 1000, Rest % 1000);
  }
  Out.assign(Buf, static_cast<size_t>(P - Buf));
  return true;
}
