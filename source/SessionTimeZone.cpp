#include "source/SessionTimeZone.h"

#include "platform/format/DateTime.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdio>

namespace {

// Days from 1899-12-30 (day 0 of the calendar functions) to 1970-01-01.
constexpr int64_t UnixDay = 25569;

int64_t FloorDiv(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

TSessionTimeZone::TSessionTimeZone(std::string Name, int Minutes)
    : FName(std::move(Name)), FMinutes(Minutes) {}

TSessionTimeZone::TSessionTimeZone(std::string Name, std::unique_ptr<TZoneAnswers> Answers)
    : FName(std::move(Name)), FAnswers(std::move(Answers)) {}

std::string TSessionTimeZone::SecondsText(int64_t Seconds) {
  const int64_t Days = FloorDiv(Seconds, 86400);
  const int64_t Rest = Seconds - Days * 86400;
  int64_t Year = 0;
  int Month = 0, Day = 0;
  DayNumberToDate(Days + UnixDay, Year, Month, Day);
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(Year), Month, Day,
                static_cast<int>(Rest / 3600), static_cast<int>(Rest / 60 % 60), static_cast<int>(Rest % 60));
  return Buf;
}

TSessionTimeZone::TWall TSessionTimeZone::WallClock(int64_t Utc, bool Instant, int64_t& Wall) {
  if (!FAnswers) {
    Wall = Utc + static_cast<int64_t>(FMinutes) * 60;
    return TWall::Known;
  }
  // No server converts an instant before 1970, nor one after the end of its range once seen: a
  // file of such values asks nothing for them.
  if (Utc < 0 || Utc >= FUnknownFrom) return TWall::Unknown;
  const TStretch& S = StretchOf(Utc);
  auto It = S.Offsets.upper_bound(Utc);
  if (It == S.Offsets.begin()) return TWall::Unknown; // never: the first starts before the stretch
  --It;
  if (!It->second) return TWall::Unknown;
  Wall = Utc + *It->second;
  if (Instant)
    for (const auto& [From, To] : S.Unnamed)
      if (Utc >= From && Utc < To) return TWall::Unnamed;
  return TWall::Known;
}

TSessionTimeZone::TStretch& TSessionTimeZone::StretchOf(int64_t Utc) {
  const int64_t Start = FloorDiv(Utc, Stretch) * Stretch;
  auto It = FStretches.find(Start);
  if (It == FStretches.end()) {
    It = FStretches.emplace(Start, TStretch{}).first;
    try {
      Learn(Start, It->second);
    } catch (const std::exception& E) {
      // Every value of the stretch fails with this word; asking again for each would make each
      // wait for the server that did not answer.
      It->second.Failure = E.what();
    }
    try {
      FAnswers->Done();
    } catch (...) {
    }
  }
  if (!It->second.Failure.empty())
    throw EConvertError("the rules of the time zone of the load (" + FName +
                        ") could not be read from the server: " + It->second.Failure);
  return It->second;
}

void TSessionTimeZone::Learn(int64_t Start, TStretch& S) {
  constexpr int64_t Hour = 3600;
  const int64_t First = Start - Margin;
  const int Count = static_cast<int>((Stretch + 2 * Margin) / Hour) + 1;
  ++Questions;
  const std::vector<std::optional<int64_t>> Hourly = FAnswers->OffsetsAt(First, Hour, Count);
  if (Hourly.size() != static_cast<size_t>(Count)) throw EConvertError("the server gave too few answers");
  // The hours in which the offset changes (or the server's conversions begin or end), each
  // narrowed to the first second of its new offset.
  struct TChange {
    int64_t Lo, Hi; // the offset at Lo is Before, at Hi After
    std::optional<int64_t> Before, After;
  };
  std::vector<TChange> Changes;
  for (int I = 0; I + 1 < Count; ++I)
    if (Hourly[static_cast<size_t>(I)] != Hourly[static_cast<size_t>(I) + 1])
      Changes.push_back({First + I * Hour, First + (I + 1) * Hour, Hourly[static_cast<size_t>(I)],
                         Hourly[static_cast<size_t>(I) + 1]});
  for (;;) {
    std::vector<int64_t> Middles;
    std::vector<TChange*> Open;
    for (TChange& C : Changes)
      if (C.Hi - C.Lo > 1) {
        Middles.push_back(C.Lo + (C.Hi - C.Lo) / 2);
        Open.push_back(&C);
      }
    if (Open.empty()) break;
    ++Questions;
    const std::vector<std::optional<int64_t>> At = FAnswers->OffsetsAt(Middles);
    if (At.size() != Middles.size()) throw EConvertError("the server gave too few answers");
    for (size_t I = 0; I < Open.size(); ++I)
      (At[I] == Open[I]->Before ? Open[I]->Lo : Open[I]->Hi) = Middles[I];
  }
  S.Offsets[First] = Hourly.front();
  for (const TChange& C : Changes)
    S.Offsets[C.Hi] = C.After;
  // Where the instants the server converts end, none after it is converted.
  if (!S.Offsets.rbegin()->second) {
    const int64_t From = S.Offsets.size() > 1 ? S.Offsets.rbegin()->first : First;
    if (From > 0) FUnknownFrom = std::min(FUnknownFrom, From);
  }
  // Where the clock turns back by D at T, the instants [T - D, T) and [T, T + D) show the same
  // wall-clock times; the server stores one of them for such a time, and which one it is asked
  // at both ends of the repeated stretch. Where its answer is neither, both are unnamed.
  std::vector<int64_t> Walls;
  std::vector<const TChange*> Back;
  for (const TChange& C : Changes)
    if (C.Before && C.After && *C.Before > *C.After) {
      Back.push_back(&C);
      Walls.push_back(C.Hi + *C.After);
      Walls.push_back(C.Hi + *C.Before - 1);
    }
  if (Back.empty()) return;
  ++Questions;
  const std::vector<std::optional<int64_t>> Stored = FAnswers->InstantsOf(Walls);
  if (Stored.size() != Walls.size()) throw EConvertError("the server gave too few answers");
  for (size_t I = 0; I < Back.size(); ++I) {
    const TChange& C = *Back[I];
    const int64_t T = C.Hi, D = *C.Before - *C.After;
    auto Picks = [&](int64_t Offset) {
      return Stored[2 * I] == Walls[2 * I] - Offset && Stored[2 * I + 1] == Walls[2 * I + 1] - Offset;
    };
    if (Picks(*C.Before))
      S.Unnamed.emplace_back(T, T + D); // the earlier instant is stored: the later has no name
    else if (Picks(*C.After))
      S.Unnamed.emplace_back(T - D, T);
    else
      S.Unnamed.emplace_back(T - D, T + D);
  }
}
