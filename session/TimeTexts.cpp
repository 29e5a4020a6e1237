/*
 * Turns day counts since 1899-12-30 into calendar parts and fixed-width texts, and formats
 * millisecond durations. A day count is whole days plus a fraction for the time of day. Decode is
 * the single conversion that every date text goes through, and Stamp joins its parts with the
 * separators it is given. NowDateTime produces such a day count for local time. TickMs gives a
 * monotonic millisecond count, meant for measuring durations.
 */
#include "session/TimeTexts.h"

#include "platform/rtl/StrUtils.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

struct TParts {
  int Year, Month, Day, Hour, Minute, Second;
};

// Days since 1899-12-30 into calendar parts (proleptic Gregorian, times of day rounded to the
// nearest millisecond first so that 0.9999999 of a second does not show as the second before).
TParts Decode(double T) {
  long long TotalMs = std::llround(T * 86400000.0);
  long long Days = TotalMs / 86400000;
  // Division truncates toward zero. For T = -0.25, TotalMs is -21600000, Days is 0 and MsOfDay is
  // negative; the correction below gives MsOfDay 64800000 and Days -1, which is 18:00 of the day
  // before.
  long long MsOfDay = TotalMs % 86400000;
  if (MsOfDay < 0) {
    MsOfDay += 86400000;
    --Days;
  }
  // Days from 1970-01-01, then the civil-from-days conversion.
  long long Z = Days - 25569 + 719468;
  // Z counts days in 400-year eras of 146097 days, from a year that starts in March, so each leap
  // day is the last day of its year. Subtracting 146096 first makes the division round down for
  // negative Z.
  long long Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  long long Doe = Z - Era * 146097;
  long long Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  long long Y = Yoe + Era * 400;
  long long Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  long long Mp = (5 * Doy + 2) / 153;
  long long D = Doy - (153 * Mp + 2) / 5 + 1;
  long long M = Mp < 10 ? Mp + 3 : Mp - 9;
  // Months 1 and 2 sit at the end of the March-based year, so they belong to the next calendar
  // year.
  if (M <= 2) ++Y;
  long long Secs = MsOfDay / 1000;
  return {static_cast<int>(Y),
          static_cast<int>(M),
          static_cast<int>(D),
          static_cast<int>(Secs / 3600),
          static_cast<int>(Secs / 60 % 60),
          static_cast<int>(Secs % 60)};
}

std::string Two(int V) {
  char B[16];
  std::snprintf(B, sizeof B, "%.2d", V);
  return B;
}

std::string Four(int V) {
  char B[16];
  std::snprintf(B, sizeof B, "%.4d", V);
  return B;
}

std::string Stamp(double T, const char* DateSep, const char* Mid, const char* TimeSep, bool Date, bool Time) {
  TParts P = Decode(T);
  std::string S;
  if (Date) S = Four(P.Year) + DateSep + Two(P.Month) + DateSep + Two(P.Day);
  if (Date && Time) S += Mid;
  if (Time) S += Two(P.Hour) + TimeSep + Two(P.Minute) + TimeSep + Two(P.Second);
  return S;
}

} // namespace

// The value is rounded to the unit shown before it is split, so that 59.9996 s reads
// "00:01:00" and never "00:00:60".
std::string FormatElapsedTime(double Ms, bool WithMs) {
  double Units = WithMs ? std::nearbyint(Ms) : std::nearbyint(Ms / 1000.0); // halves to even
  double PerSecond = WithMs ? 1000.0 : 1.0;
  // With WithMs set and Ms = 3723456.7, Units is 3723457, H is 1, Rest is 123457, M is 2, Rest
  // becomes 3457, S is 3 and the remainder is 457 ms, giving "01:02:03.457".
  double H = std::trunc(Units / (3600.0 * PerSecond));
  double Rest = Units - H * 3600.0 * PerSecond;
  double M = std::trunc(Rest / (60.0 * PerSecond));
  Rest -= M * 60.0 * PerSecond;
  double S = std::trunc(Rest / PerSecond);
  char B[96];
  if (WithMs)
    std::snprintf(B, sizeof B, "%.2d:%.2d:%.2d.%.3d", static_cast<int>(H), static_cast<int>(M),
                  static_cast<int>(S), static_cast<int>(Rest - S * 1000.0));
  else
    std::snprintf(B, sizeof B, "%.2d:%.2d:%.2d", static_cast<int>(H), static_cast<int>(M),
                  static_cast<int>(S));
  return B;
}

double EstimateRemainingTime(double Elapsed, double Done, double Total) {
  if (Done == 0 || Total == 0) return 0;
  // Elapsed / (Done / Total) is the projected whole time: 30 elapsed with 25 of 100 done projects
  // 120, so 90 remain.
  return Elapsed / (Done / Total) - Elapsed;
}

void ExpandDateTimePlaceholdersAt(std::string& Text, double T) {
  if (Text.find('#') == std::string::npos) return;
  // The time is decoded once, so every mark in one text shows the same instant.
  TParts P = Decode(T);
  const std::pair<const char*, std::string> Marks[] = {{"#yyyy#", Four(P.Year)}, {"#mm#", Two(P.Month)},
                                                       {"#dd#", Two(P.Day)},     {"#hh#", Two(P.Hour)},
                                                       {"#mi#", Two(P.Minute)},  {"#ss#", Two(P.Second)}};
  for (const auto& M : Marks)
    Text = platform::rtl::ReplaceAll(Text, M.first, M.second, true);
}

void ExpandDateTimePlaceholders(std::string& Text) {
  ExpandDateTimePlaceholdersAt(Text, NowDateTime());
}

std::string DateTimeToFileStamp(double T) {
  return Stamp(T, "_", "_", "_", true, true);
}
std::string DateTimeToDateText(double T) {
  return Stamp(T, "-", "", "", true, false);
}
std::string DateTimeToTimeText(double T) {
  return Stamp(T, "", "", ":", false, true);
}
std::string DateTimeToStdText(double T) {
  return Stamp(T, "-", " ", ":", true, true);
}

double NowDateTime() {
  using namespace std::chrono;
  auto Now = system_clock::now();
  std::time_t Secs = system_clock::to_time_t(Now);
  std::tm Local{};
  localtime_r(&Secs, &Local);
  double Ms = static_cast<double>(duration_cast<milliseconds>(Now.time_since_epoch()).count() % 1000);
  // tm_gmtoff is the local offset east of UTC in seconds; adding it gives local wall-clock
  // seconds. 25569 is the number of days from 1899-12-30 to the Unix epoch.
  double LocalSecs = static_cast<double>(Secs) + static_cast<double>(Local.tm_gmtoff);
  return 25569.0 + (LocalSecs + Ms / 1000.0) / 86400.0;
}

double TickMs() {
  using namespace std::chrono;
  // The steady clock has an arbitrary start, so only the difference between two calls means
  // anything.
  return static_cast<double>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
