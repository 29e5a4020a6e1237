#pragma once
// Number <-> text conversions of the runtime layer. Every conversion takes a format-settings
// record for its separators; none depends on the C locale of the process.
//
// Rounding: the true binary value of the double is rounded; a value that lies exactly halfway
// between two results (2.5, 0.125) is rounded away from zero. Non-finite values give "Inf",
// "-Inf" and "NaN" here; the spreadsheet renderer maps them to its own text.
#include <string>
#include <string_view>

#include "platform/format/FormatSettings.h"

// General text with `precision` (1..17) significant digits: plain notation for decimal exponents
// -5..precision-1, otherwise mantissa "E" exponent (1E20, 1.5E-7); no trailing zeros, never "-0".
std::string FloatToStrGeneral(double value, const TFormatSettings& fs, int precision = 15);
// The same text appended to out (no text of its own for the common fixed notation).
void AppendFloatGeneral(std::string& out, double value, const TFormatSettings& fs, int precision = 15);

// The general text with 15 significant digits.
std::string FloatToStr(double value, const TFormatSettings& fs = DefaultFormatSettings());

// Fixed-point text with `decimals` digits after the separator (clamped to 0..18), no thousands.
std::string FloatToStrFixed(double value, int decimals, const TFormatSettings& fs);

// Exponent text "-d.dddE+dd": `precision` significant digits (clamped to 1..17), an upper-case
// "E", always a sign, and at least `expDigits` exponent digits (clamped to 0..4).
std::string FloatToStrExponent(double value, int precision, int expDigits, const TFormatSettings& fs);

// The value formatted like the pattern "0E+00": one mantissa digit, then `expChar`, then the
// exponent's sign ("-" always for negative exponents, "+" for the others only when `plusSign`),
// then at least `expDigits` exponent digits (clamped to 0..4).
std::string FormatFloatExponentPattern(double value, char expChar, bool plusSign, int expDigits);

// Text to number with the settings: fails when the text holds the thousand separator (when it
// differs from the decimal separator) or a "." while the decimal separator is another character;
// characters below 33 are trimmed at both ends and the rest must be a whole decimal number
// (optional sign, digits with an optional fraction, optional exponent). A result beyond the
// range of a double fails; one too small for it is zero.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs = DefaultFormatSettings());

// As TryStrToFloat, raising EConvertError "\"<text>\" is an invalid float" on failure.
double StrToFloat(std::string_view text, const TFormatSettings& fs = DefaultFormatSettings());
