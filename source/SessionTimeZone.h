#pragma once
// The time zone of a database session, as the server reads and shows date-times in it: the zone
// that values naming their own zone ("...Z", "...+02:00") are moved to before they are stored.
//
// A zone of one fixed offset ("+01:00") has the same offset at every instant. A zone with rules
// (a named zone such as Europe/Berlin, or SYSTEM on a host with summer time) has the offset its
// rules give at each instant, and the rules are the server's own: what the program knows of them
// it asks the server (TZoneAnswers), one stretch of time at a time as values need it. A stretch
// (about a year, and a day beyond each end) is asked in one question of hourly offsets; each
// change found there is then narrowed to its second, and for each change that turns the clock
// back the server is asked which of the two instants it stores for a wall-clock time of the
// repeated hour. Offsets change at most once in an hour: the rules of every zone keep their
// changes months apart.
//
// Instants count seconds since 1970-01-01 00:00 UTC; wall-clock times count the same way on the
// zone's own clock.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What is asked of the server about a zone with rules; the database side answers. Each question
// raises when the server cannot be asked.
class TZoneAnswers {
public:
  virtual ~TZoneAnswers() = default;
  // Offsets (seconds east of UTC) at First, First + Step, ... (Count instants); nullopt where
  // the server converts no time (outside the years its conversions cover).
  virtual std::vector<std::optional<int64_t>> OffsetsAt(int64_t First, int64_t Step, int Count) = 0;
  // The same at each of a few instants.
  virtual std::vector<std::optional<int64_t>> OffsetsAt(const std::vector<int64_t>& Instants) = 0;
  // The instant the server stores in a TIMESTAMP column for each wall-clock time.
  virtual std::vector<std::optional<int64_t>> InstantsOf(const std::vector<int64_t>& Walls) = 0;
  // The questions of one stretch are asked: what was opened for them may close.
  virtual void Done() {}
};

class TSessionTimeZone {
public:
  // A zone of one offset, in minutes east of UTC; Name is how the session names it ("+01:00").
  TSessionTimeZone(std::string Name, int Minutes);
  // A zone with rules that the server knows ("Europe/Berlin", "SYSTEM").
  TSessionTimeZone(std::string Name, std::unique_ptr<TZoneAnswers> Answers);

  const std::string& Name() const { return FName; }
  bool Fixed() const { return !FAnswers; }
  int FixedMinutes() const { return FMinutes; }

  enum class TWall {
    Known,
    // The server converts no time at that instant (outside the years its conversions cover).
    Unknown,
    // The wall-clock time is one that the zone gives two instants (its clock turned back), and
    // the server stores the other instant for it: no TIMESTAMP value of the session names this
    // one.
    Unnamed,
  };
  // The wall-clock time of the instant Utc, into Wall (also when Unnamed). Unnamed is answered
  // only where Instant is set (a value for a TIMESTAMP column). Raises EConvertError when the
  // server could not be asked.
  TWall WallClock(int64_t Utc, bool Instant, int64_t& Wall);

  // "YYYY-MM-DD HH:MM:SS" of a count of seconds since 1970-01-01 00:00.
  static std::string SecondsText(int64_t Seconds);

  // The length of a stretch, and its margin on each side.
  static constexpr int64_t Stretch = 365 * 86400;
  static constexpr int64_t Margin = 86400;
  // Questions asked of the server so far.
  int Questions = 0;

private:
  struct TStretch {
    std::string Failure; // why the server could not be asked; empty when it was
    // From each instant on, the offset (nullopt: unknown), in ascending order of instants; the
    // first covers the start of the stretch's margin.
    std::map<int64_t, std::optional<int64_t>> Offsets;
    // Instants [first, last) that no wall-clock time of the session names.
    std::vector<std::pair<int64_t, int64_t>> Unnamed;
  };
  TStretch& StretchOf(int64_t Utc);
  void Learn(int64_t Start, TStretch& S);

  std::string FName;
  int FMinutes = 0;
  std::unique_ptr<TZoneAnswers> FAnswers;
  std::map<int64_t, TStretch> FStretches; // by the first instant of each
  // The first instant of the end of the server's range, once a stretch has shown it.
  int64_t FUnknownFrom = INT64_MAX;
};
