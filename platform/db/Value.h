#pragma once
// One typed value of a statement parameter. Texts are UTF-8; blobs are raw bytes; date-times are
// day counts from 1899-12-30 with the time of day as the fraction.
#include <cstdint>
#include <string>

namespace platform::db {

enum class ValueKind { Null, Integer, Float, Text, Blob, DateTime };

struct Value {
  ValueKind Kind = ValueKind::Null;
  int64_t Int = 0;
  double Float = 0;
  std::string Text; // Text and Blob

  static Value FromInt(int64_t v) { return Value{ValueKind::Integer, v, 0, {}}; }
  static Value FromFloat(double v) { return Value{ValueKind::Float, 0, v, {}}; }
  static Value FromText(std::string v) { return Value{ValueKind::Text, 0, 0, std::move(v)}; }
  static Value FromBlob(std::string v) { return Value{ValueKind::Blob, 0, 0, std::move(v)}; }
  static Value FromDateTime(double v) { return Value{ValueKind::DateTime, 0, v, {}}; }
  bool IsNull() const { return Kind == ValueKind::Null; }
};

// Broken-down date and time of a day count; microseconds are rounded.
struct DateTimeParts {
  int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, Microsecond = 0;
};
DateTimeParts DecodeDateTime(double dayCount);
double EncodeDateTime(const DateTimeParts& parts);
// "yyyy-mm-dd hh:nn:ss", with ".ffffff" when there are microseconds.
std::string DateTimeToSqlText(double dayCount);
// Reads "yyyy-mm-dd", "hh:nn:ss[.f]" or "yyyy-mm-dd hh:nn:ss[.f]" (as MySQL and SQLite deliver them);
// false when the text is none of these.
bool SqlTextToDateTime(const std::string& text, double& dayCount);
// The text of a value as a parameter would carry it (numbers shortest round-trip form).
std::string ValueToText(const Value& v);

} // namespace platform::db
