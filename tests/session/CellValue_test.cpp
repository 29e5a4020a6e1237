// The text a cell's date value reaches a column as; the expected texts are Python's datetime
// (1899-12-30 plus the days, the time of day to the millisecond).
#include "session/CellValue.h"

#include <gtest/gtest.h>

#include <limits>

TEST(CellValue, TextOfEachKindOfValue) {
  struct {
    double Days;
    TCellValue::TKind Kind;
    bool TimeColumn;
    const char* Expected; // nullptr: no text (outside the years 1 to 9999, or not a number)
  } Cases[] = {
      {1.0, TCellValue::Moment, false, "1899-12-31"},
      {36526.0, TCellValue::Moment, false, "2000-01-01"},
      {45000.5, TCellValue::Moment, false, "2023-03-15 12:00:00"},
      {45000.54524305555, TCellValue::Moment, false, "2023-03-15 13:05:09"},
      {45000.25000008102, TCellValue::Moment, false, "2023-03-15 06:00:00.007"},
      {45290.999999, TCellValue::Moment, false, "2023-12-30 23:59:59.914"},
      {-1.5, TCellValue::Moment, false, "1899-12-28 12:00:00"},
      {-693593.0, TCellValue::Moment, false, "0001-01-01"},
      {2958465.999988426, TCellValue::Moment, false, "9999-12-31 23:59:59"},
      {-693594.0, TCellValue::Moment, false, nullptr},
      {2958466.0, TCellValue::Moment, false, nullptr},
      {1.5, TCellValue::Duration, true, "36:00:00"},
      {0.75, TCellValue::TimeOfDay, true, "18:00:00"},
      // A time that rounds into the next day; the kinds a column does not take as a time.
      {45000.99999999999, TCellValue::Moment, false, "2023-03-16"},
      {1.5, TCellValue::TimeOfDay, true, "1899-12-31 12:00:00"},
      {0.5, TCellValue::Moment, true, "1899-12-30 12:00:00"},
      // Whole days into a time column: the midnight written out, which a time column takes.
      {2.0, TCellValue::TimeOfDay, true, "1900-01-01 00:00:00"},
      {45000.0, TCellValue::Moment, true, "2023-03-15 00:00:00"},
      {1.25, TCellValue::Duration, false, "1899-12-31 06:00:00"},
      // Durations: negative, of many hours, with milliseconds, and past a million days (none).
      {-0.75, TCellValue::Duration, true, "-18:00:00"},
      {1000.000011574074, TCellValue::Duration, true, "24000:00:01"},
      {0.5 + 0.007 / 86400, TCellValue::Duration, true, "12:00:00.007"},
      {1.5e6, TCellValue::Duration, true, nullptr},
      {std::numeric_limits<double>::quiet_NaN(), TCellValue::Moment, false, nullptr},
  };
  std::string Out = "left over";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Days);
    const bool Ok = CellDateText(TCellValue{C.Kind, C.Days}, C.TimeColumn, Out);
    EXPECT_EQ(Ok, C.Expected != nullptr);
    if (C.Expected) {
      EXPECT_EQ(Out, C.Expected);
    }
  }
}
