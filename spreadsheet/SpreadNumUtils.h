#pragma once
// Number helpers of the spreadsheet model: rounding, fractions, and number texts with guessed
// separators or in fraction form.
#include <cstdint>
#include <string>
#include <string_view>

// Nearest integer, halves away from zero, computed on the true value (0.49999999999999994 is 0).
// Values beyond the 64-bit range saturate; NaN gives 0.
int64_t RoundHalfAwayFromZero(double x);

// Best fraction numerator/denominator for x with a denominator below maxDenominator
// (continued fractions). Raises ESpreadsheet "Range error" when |x| > 2^63.
void FloatToFraction(double x, int64_t maxDenominator, int64_t& numerator, int64_t& denominator);

// Number text whose decimal and thousand separators ("." or ",") are guessed from the text;
// a trailing "%" divides by 100. The separators found are returned (0 when none); warning gets
// a text when a single separator followed by three digits was taken as decimal separator.
bool TryStrToFloatAuto(const std::string& text, double& value, char& decimalSep, char& thousandSep,
                       std::string& warning);

// "3/4", "1 3/16": digits only, one "/", an optional whole part before a space.
bool TryFractionStrToFloat(const std::string& text, double& value, bool& isMixed, int& denominatorDigits);

// The spellings of a number that is not finite in a file's number field, as spreadsheet
// programs write them: "INF", "+INF", "-INF", "NaN" (LibreOffice) and "1.#INF", "-1.#INF",
// "1.#QNAN" (older Windows runtimes), in any letter case. Such a cell holds the value: it shows
// its spelling and fails a row that would store it in a number or date column.
bool TryNonFiniteNumber(std::string_view text, double& value);
