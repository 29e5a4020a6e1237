/*
 * Converts between doubles and the spreadsheet's number forms: saturating rounding to int64, best
 * fraction by continued fractions, and parsing of number texts with guessed separators, of
 * fraction texts and of non-finite spellings. The parsers return false on any text they cannot
 * take and write value only on success. TryStrToFloatAuto may still have set its separator and
 * warning outputs before it fails. TryStrToFloatAuto and TryFractionStrToFloat hand the final
 * conversion to TryStrToFloat with a TFormatSettings built from what they found.
 */
#include "spreadsheet/SpreadNumUtils.h"

#include <cmath>
#include <limits>

#include "platform/format/FloatText.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/SpreadsheetError.h"

int64_t RoundHalfAwayFromZero(double x) {
  if (std::isnan(x)) return 0;
  double r = std::round(x); // exact: halves away from zero, no x + 0.5 rounding error
  // 2^63 is exactly representable, and any r at or above it would overflow the cast, so it
  // saturates; r equal to -2^63 still fits, hence the strict test below.
  if (r >= 0x1p63) return INT64_MAX;
  if (r < -0x1p63) return INT64_MIN;
  return static_cast<int64_t>(r);
}

void FloatToFraction(double x, int64_t maxDenominator, int64_t& numerator, int64_t& denominator) {
  constexpr double kLimit = 0x1p63;
  // Only values beyond ±2^63 raise; exactly ±2^63 passes.
  if (std::isnan(x) || x > kLimit || x < -kLimit) throw ESpreadsheet("Range error");
  if (maxDenominator < 1) maxDenominator = 1;
  const double d = static_cast<double>(maxDenominator);
  // Values closer to zero than half a step of the largest denominator become zero over
  // maxDenominator: with maxDenominator 8, |x| < 0.0625 gives 0/8.
  if (std::fabs(x) < 0.5 / d) {
    numerator = 0;
    denominator = maxDenominator;
    return;
  }
  // Convergent recurrence: h1/k1 is the latest convergent and h0/k0 the one before, seeded with
  // 1/0 and 0/1.
  int64_t h1 = 1, h0 = 0, k1 = 0, k0 = 1;
  double y = x;
  double a = std::trunc(x);
  double prevError = 1e308;
  while (true) {
    // h and k stay below 2^63: the overflow test of the previous round bounds them.
    int64_t ai = static_cast<int64_t>(a);
    int64_t h = h1 * ai + h0;
    h0 = h1;
    int64_t k = k1 * ai + k0;
    k0 = k1;
    double error = static_cast<double>(h) / static_cast<double>(k) - x;
    // The loop ends before accepting a convergent whose denominator reaches maxDenominator or
    // whose error grows, so h1/k1 still hold the previous one. With x = 0.75 and maxDenominator
    // 10, the convergents are 0/1, 1/1 and 3/4; the next denominator passes 10, so the result is
    // 3/4.
    if (std::fabs(static_cast<double>(k)) >= d || std::fabs(error) > std::fabs(prevError)) break;
    // A remainder near zero means x equals the convergent; 1e30 makes the next term huge, so the
    // following round ends on the denominator or overflow test.
    y = std::fabs(y - a) >= 1e-30 ? 1 / (y - a) : 1e30;
    // Tests in double whether the next convergent would pass 2^63 before it is computed in int64.
    // The current convergent is kept (h1 and k1 are set first) and then the loop ends.
    bool overflow = std::fabs(static_cast<double>(h1) + static_cast<double>(h) * y) >= kLimit ||
                    std::fabs(static_cast<double>(k1) + static_cast<double>(k) * y) >= kLimit ||
                    std::fabs(y) >= kLimit;
    h1 = h;
    k1 = k;
    if (overflow) break;
    a = std::trunc(y);
    prevError = error;
  }
  numerator = h1;
  denominator = k1;
}

// Scans backwards, so the last '.' or ',' decides. If another separator lies four places before
// it, the pair fixes both roles; otherwise the lone separator is taken as decimal. For "1.234,5",
// ',' is at index 5 and '.' at index 1, so ',' is decimal and '.' thousands, giving 1234.5.
bool TryStrToFloatAuto(const std::string& text, double& value, char& decimalSep, char& thousandSep,
                       std::string& warning) {
  warning.clear();
  decimalSep = thousandSep = 0;
  if (text.empty()) return false;
  TFormatSettings fs = DefaultFormatSettings();
  bool percent = false;
  int sepPos = -1;
  char sep = 0;
  int digitPos = -1;
  bool done = false;
  const int n = static_cast<int>(text.size());
  for (int i = n - 1; i >= 0 && !done; --i) {
    char c = text[i];
    // Any byte below '%' (controls, space, '!' to '$') rejects the text; spaces pass only when
    // they stand before a '%'.
    if (static_cast<unsigned char>(c) < '%') return false;
    if (c == '%') {
      percent = true;
      while (i > 0 && text[i - 1] == ' ')
        --i;
    } else if (c == '+' || c == '-' || c == 'E' || c == 'e') {
      // part of the number
    } else if (c >= '0' && c <= '9') {
      if (digitPos < 0) digitPos = i;
    } else if (c == ',' || c == '.') {
      if (sep == 0) {
        sep = c;
        sepPos = i;
        for (int j = i - 1; j >= 0; --j) {
          char o = text[j];
          if (o >= '0' && o <= '9') continue;
          if (o == '+' || o == '-') continue;
          if (o != ',' && o != '.') return false;
          // The next separator must sit exactly four places before the last one (three digits
          // between), else the text is rejected: "1,23.5" fails.
          if (sepPos - j != 4) return false;
          // The same separator twice ("1,234,567") makes it the thousand separator, and decimalSep
          // stays 0.
          if (o == sep) {
            fs.ThousandSeparator = sep;
            fs.DecimalSeparator = sep == '.' ? ',' : '.';
            thousandSep = sep;
          } else {
            fs.DecimalSeparator = sep;
            fs.ThousandSeparator = o;
            decimalSep = sep;
            thousandSep = o;
          }
          sep = 0; // settled
          break;
        }
        done = true;
        if (sep != 0) {
          // Only one separator: taken as the decimal separator.
          fs.DecimalSeparator = sep;
          fs.ThousandSeparator = sep == '.' ? ',' : '.';
          decimalSep = sep;
          // A lone separator followed by exactly three digits ("1,234") is still read as decimal
          // (1.234), with a warning unless a '%' is present.
          if (digitPos - sepPos == 3 && !percent)
            warning = "Assuming usage of decimal separator in \"" + text + "\".";
        }
      }
    } else {
      return false;
    }
  }
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != fs.ThousandSeparator) s += c;
  // Strips the trailing spaces and '%' so that TryStrToFloat sees only the number; the value is
  // then scaled by 0.01.
  if (percent) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '%'))
      s.pop_back();
  }
  double v = 0;
  if (!TryStrToFloat(s, v, fs)) return false;
  value = percent ? v * 0.01 : v;
  return true;
}

// Digits collect in buffer; a space moves them to the whole part, the slash to the numerator, and
// what is left at the end is the denominator. "1 3/16" gives 1 + 3/16 = 1.1875, isMixed true and
// denominatorDigits 2. A later space overwrites the whole part.
bool TryFractionStrToFloat(const std::string& text, double& value, bool& isMixed, int& denominatorDigits) {
  std::string intPart, numerator, buffer;
  bool hasSlash = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      buffer += c;
    } else if (c == ' ') {
      intPart = buffer;
      buffer.clear();
    } else if (c == '/') {
      if (hasSlash) return false;
      hasSlash = true;
      numerator = buffer;
      buffer.clear();
    } else {
      return false;
    }
  }
  const std::string& denominator = buffer;
  if (numerator.empty() || denominator.empty()) return false;
  double i = 0, num = 0, den = 0;
  const TFormatSettings& fs = DefaultFormatSettings();
  if (!intPart.empty() && !TryStrToFloat(intPart, i, fs)) return false;
  // A zero denominator ("1/0") rejects the text rather than giving infinity.
  if (!TryStrToFloat(numerator, num, fs) || !TryStrToFloat(denominator, den, fs) || den == 0) return false;
  value = num / den + i;
  isMixed = !intPart.empty();
  denominatorDigits = static_cast<int>(denominator.size());
  return true;
}

// The optional sign is stripped before matching and applies to infinity only; "-NaN" gives a quiet
// NaN. SameText makes the spellings match in any letter case.
bool TryNonFiniteNumber(std::string_view text, double& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto Is = [&](std::string_view word) { return platform::rtl::SameText(text, word); };
  if (Is("INF") || Is("1.#INF") || Is("Infinity")) {
    value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (Is("NaN") || Is("1.#QNAN") || Is("1.#IND")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}
