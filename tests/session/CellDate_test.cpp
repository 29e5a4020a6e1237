/*
 * Checks CellDateText against a table of day counts, value kinds and column types, and checks
 * which values give no text.
 */
#include "session/CellDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The text a date or time column takes for a cell's value, as Python's datetime gives the same
// serial day counted from 30 December 1899 (times to the millisecond); "" where the value has
// none (outside the years 1 to 9999, not a number, a duration past a million days).
TEST(CellDateText, TheValueAsTheColumnTakesIt) {
  // Days count from 1899-12-30: 45000 is 2023-03-15 and 45000.5 adds 12:00. Durations are written
  // in hours, so 1.2604166666666667 days times 24 is 30.25 hours, giving "30:15:00".
  const struct {
    const char* Name;
    TCellDate::TKind Kind;
    double Days;
    bool TimeColumn;
    const char* Want;
  } Cases[] = {
      {"a date", TCellDate::Moment, 45000, false, "2023-03-15"},
      {"a date and time", TCellDate::Moment, 45000.5, false, "2023-03-15 12:00:00"},
      {"milliseconds", TCellDate::Moment, 45000.250001423614, false, "2023-03-15 06:00:00.123"},
      {"a time that rounds into the next day", TCellDate::Moment, 45000.99999999999, false, "2023-03-16"},
      {"before the epoch, the time counted forward in its day", TCellDate::Moment, -1.25, false,
       "1899-12-28 18:00:00"},
      {"the first day", TCellDate::Moment, -693593, false, "0001-01-01"},
      {"the last millisecond kept", TCellDate::Moment, 2958465.9999999, false, "9999-12-31 23:59:59.991"},
      {"a time of day in a date column", TCellDate::TimeOfDay, 0.6666666666666666, false,
       "1899-12-30 16:00:00"},
      {"a time of day in a time column", TCellDate::TimeOfDay, 0.5, true, "12:00:00"},
      {"a time of day past a day in a time column", TCellDate::TimeOfDay, 1.5, true, "1899-12-31 12:00:00"},
      {"a moment in a time column", TCellDate::Moment, 0.5, true, "1899-12-30 12:00:00"},
      {"a duration past a day", TCellDate::Duration, 1.2604166666666667, true, "30:15:00"},
      {"a negative duration", TCellDate::Duration, -0.75, true, "-18:00:00"},
      {"a long duration to the second", TCellDate::Duration, 1000.000011574074, true, "24000:00:01"},
      {"a duration with milliseconds", TCellDate::Duration, 0.5 + 0.007 / 86400, true, "12:00:00.007"},
      {"a duration in a date column", TCellDate::Duration, 1.25, false, "1899-12-31 06:00:00"},
      {"after the year 9999", TCellDate::Moment, 2958466, false, ""},
      {"before the year 1", TCellDate::Moment, -693594, false, ""},
      {"not a number", TCellDate::Moment, std::numeric_limits<double>::quiet_NaN(), false, ""},
      {"a duration past a million days", TCellDate::Duration, 1.5e6, true, ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The prefilled text shows, for values that do have text, that the result replaces what Out
    // held instead of appending to it.
    std::string Out = "left from before";
    const bool Has = CellDateText(TCellDate{Case.Kind, Case.Days}, Case.TimeColumn, Out);
    // Text exists exactly when the expected text is non-empty.
    EXPECT_EQ(Has, *Case.Want != '\0');
    if (Has) EXPECT_EQ(Out, Case.Want);
  }
}

} // namespace
