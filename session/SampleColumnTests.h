#pragma once
// The value tests that decide a column's type from sample rows. Each returns false when there
// are no rows or the column is beyond the first row's values; the first four skip empty and
// "N/A" values and are true only when at least one value was looked at and all passed.
#include "session/SampleRows.h"

// Complete floating-point number with "." as decimal separator (optional exponent).
bool SampleColumnIsNumber(const TSampleRows& Rows, int Column);
// A 32-bit integer whose decimal text equals the value exactly.
bool SampleColumnIsInteger(const TSampleRows& Rows, int Column);
// The same for a 64-bit integer.
bool SampleColumnIsInt64(const TSampleRows& Rows, int Column);
// A floating-point number in the process's number settings, or a 64-bit integer.
bool SampleColumnIsFloat(const TSampleRows& Rows, int Column);
// Every value is a number shown with a fixed count of decimals, at least one (Decimals, parallel
// to Rows): an exact decimal type that holds them, Precision digits of which Scale after the
// point (the largest count), with room before the point for numbers a thousand times the largest
// and ten digits at least, within MySQL's limits (65, 30); false when they need more.
bool SampleColumnFixedDecimals(const TSampleRows& Rows, const TSampleDecimals& Decimals, int Column,
                               int& Precision, int& Scale);
// Some value (empty ones included) is longer than 255 bytes.
bool SampleColumnHasLongText(const TSampleRows& Rows, int Column);
