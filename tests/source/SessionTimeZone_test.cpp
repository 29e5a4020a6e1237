// The offsets of a session's time zone with rules, learned from what the server answers: here a
// server whose answers follow a list of changes (Berlin's of 2022 to 2024, or changes made up to
// fall on the edge of a stretch), FakeZoneAnswers.h.
#include "platform/rtl/Exception.h"
#include "source/SessionTimeZone.h"
#include "tests/source/FakeZoneAnswers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace fake_zone;

TSessionTimeZone Zone(const TRules& R) {
  return TSessionTimeZone("Europe/Berlin", std::make_unique<TFakeAnswers>(R));
}

// 2023-10-29 00:30:00Z and 01:30:00Z, both 02:30:00 on Berlin's clock.
constexpr int64_t SummerPass = 1698539400, WinterPass = 1698543000;

} // namespace

// Each instant gets the offset of its own date and time: summer and winter, the hours around both
// changes to the second, the repeated hour's two passes alike (a DATETIME takes either as the
// wall-clock time), the first and last second the server converts.
TEST(SessionTimeZone, EachInstantTakesTheOffsetOfItsOwnTime) {
  TSessionTimeZone Z = Zone({Berlin});
  struct TCase {
    int64_t Utc;
    const char* Wall;
  } Cases[] = {
      {1686824430, "2023-06-15 12:20:30"},
      {1702635630, "2023-12-15 11:20:30"},
      {1679792399, "2023-03-26 01:59:59"},
      {1679792400, "2023-03-26 03:00:00"},
      {1679794200, "2023-03-26 03:30:00"},
      {SummerPass, "2023-10-29 02:30:00"},
      {WinterPass, "2023-10-29 02:30:00"},
      {1698541199, "2023-10-29 02:59:59"},
      {1698541200, "2023-10-29 02:00:00"},
      {1698544800, "2023-10-29 03:00:00"},
      {0, "1970-01-01 01:00:00"},
      {2147483647, "2038-01-19 04:14:07"},
      {1648342800 - 1, "2022-03-27 01:59:59"},
      {1729990800, "2024-10-27 02:00:00"},
  };
  for (const TCase& C : Cases) {
    int64_t Wall = 0;
    EXPECT_EQ(Z.WallClock(C.Utc, false, Wall), TSessionTimeZone::TWall::Known) << C.Utc;
    EXPECT_EQ(TSessionTimeZone::SecondsText(Wall), C.Wall) << C.Utc;
  }
  int64_t Wall = 0;
  EXPECT_EQ(Z.WallClock(-1, false, Wall), TSessionTimeZone::TWall::Unknown);
  EXPECT_EQ(Z.WallClock(2147483648LL, false, Wall), TSessionTimeZone::TWall::Unknown);
  EXPECT_EQ(Z.WallClock(-3000000000LL, false, Wall), TSessionTimeZone::TWall::Unknown);
}

// A TIMESTAMP is written as a wall-clock time of the session's zone: in the hour the clock
// repeats, the server stores one pass for it, the earlier under a named zone and the later under
// SYSTEM, and the other pass has no time of its own. Every other instant is named.
TEST(SessionTimeZone, TheRepeatedHoursOtherPassHasNoWallClockTimeOfItsOwn) {
  for (bool Earlier : {true, false}) {
    SCOPED_TRACE(Earlier ? "stores the earlier pass" : "stores the later pass");
    TSessionTimeZone Z = Zone({Berlin, Earlier});
    const int64_t Unnamed = Earlier ? WinterPass : SummerPass, Named = Earlier ? SummerPass : WinterPass;
    int64_t Wall = 0;
    EXPECT_EQ(Z.WallClock(Unnamed, true, Wall), TSessionTimeZone::TWall::Unnamed);
    EXPECT_EQ(TSessionTimeZone::SecondsText(Wall), "2023-10-29 02:30:00");
    EXPECT_EQ(Z.WallClock(Named, true, Wall), TSessionTimeZone::TWall::Known);
    // The first and last second of each pass.
    const int64_t First = Earlier ? 1698541200 : 1698537600;
    EXPECT_EQ(Z.WallClock(First, true, Wall), TSessionTimeZone::TWall::Unnamed);
    EXPECT_EQ(Z.WallClock(First + 3599, true, Wall), TSessionTimeZone::TWall::Unnamed);
    EXPECT_EQ(Z.WallClock(First - 1, true, Wall), TSessionTimeZone::TWall::Known);
    EXPECT_EQ(Z.WallClock(First + 3600, true, Wall), TSessionTimeZone::TWall::Known);
    for (int64_t U : {1686824430LL, 1702635630LL, 1679792400LL, 1679794200LL})
      EXPECT_EQ(Z.WallClock(U, true, Wall), TSessionTimeZone::TWall::Known) << U;
  }
}

// A change within a day of a stretch's edge is known on both sides of it: an instant of the
// stretch before, in the pass that the clock repeats, is unnamed too.
TEST(SessionTimeZone, AChangeAtTheEdgeOfAStretchIsKnownOnBothSides) {
  const int64_t Edge = 54 * TSessionTimeZone::Stretch; // the first instant of a stretch
  for (int64_t At : {Edge - 1800, Edge + 1800}) {
    SCOPED_TRACE(At);
    TSessionTimeZone Z = Zone({{{0, 7200}, {At, 3600}}});
    int64_t Wall = 0;
    // The first pass of the repeated hour is stored; the second is unnamed, wherever it lies.
    EXPECT_EQ(Z.WallClock(At - 1, true, Wall), TSessionTimeZone::TWall::Known);
    EXPECT_EQ(Z.WallClock(At, true, Wall), TSessionTimeZone::TWall::Unnamed);
    EXPECT_EQ(Z.WallClock(At + 3599, true, Wall), TSessionTimeZone::TWall::Unnamed);
    EXPECT_EQ(Z.WallClock(Edge - 3600, false, Wall), TSessionTimeZone::TWall::Known);
    EXPECT_EQ(Wall, Edge - 3600 + (Edge - 3600 < At ? 7200 : 3600));
    EXPECT_EQ(Z.WallClock(Edge + 3600, false, Wall), TSessionTimeZone::TWall::Known);
    EXPECT_EQ(Wall, Edge + 3600 + (Edge + 3600 < At ? 7200 : 3600));
  }
}

// The server is asked a handful of questions per stretch, once: the values of a year after the
// first ask nothing more, and a value of another year asks for that one; values of years the
// server converts no time of ask nothing.
TEST(SessionTimeZone, AStretchIsAskedOnce) {
  TSessionTimeZone Z = Zone({Berlin});
  int64_t Wall = 0;
  Z.WallClock(1686824430, true, Wall);
  const int First = Z.Questions;
  EXPECT_GT(First, 1);
  EXPECT_LE(First, 16); // hourly offsets, the changes narrowed to the second, the repeated hours
  for (int64_t U = 1672000000; U < 1700000000; U += 86400)
    Z.WallClock(U, true, Wall);
  EXPECT_EQ(Z.Questions, First);
  Z.WallClock(1729990800, true, Wall);
  EXPECT_GT(Z.Questions, First);
  // Before 1970 nothing is asked; once the end of the server's range is seen, nothing after it.
  const int Known = Z.Questions;
  EXPECT_EQ(Z.WallClock(-147622770, false, Wall), TSessionTimeZone::TWall::Unknown); // 1965
  EXPECT_EQ(Z.Questions, Known);
  EXPECT_EQ(Z.WallClock(2147483000, false, Wall), TSessionTimeZone::TWall::Known);
  const int End = Z.Questions;
  for (int64_t U = 2200000000LL; U < 4000000000LL; U += 40000000)
    EXPECT_EQ(Z.WallClock(U, false, Wall), TSessionTimeZone::TWall::Unknown) << U;
  EXPECT_EQ(Z.Questions, End);
}

// A server that cannot be asked fails each value of the stretch with a word that names the zone
// and the reason, and is not asked again for each of them; a fixed offset asks nothing.
TEST(SessionTimeZone, AServerThatCannotBeAskedFailsTheValuesWithAWord) {
  TRules R{Berlin};
  R.Fails = true;
  TSessionTimeZone Z = Zone(R);
  int64_t Wall = 0;
  try {
    Z.WallClock(1686824430, false, Wall);
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(std::string(E.what()),
              "the rules of the time zone of the load (Europe/Berlin) could not be read "
              "from the server: Lost connection to server");
  }
  const int Asked = Z.Questions;
  EXPECT_THROW(Z.WallClock(1686824431, false, Wall), EConvertError);
  EXPECT_EQ(Z.Questions, Asked);

  TSessionTimeZone Fixed("+05:30", 330);
  EXPECT_TRUE(Fixed.Fixed());
  EXPECT_EQ(Fixed.WallClock(-3000000000LL, true, Wall), TSessionTimeZone::TWall::Known);
  EXPECT_EQ(Wall, -3000000000LL + 330 * 60);
}
