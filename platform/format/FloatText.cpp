#include "platform/format/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/rtl/Exception.h"

namespace {

// A double printed in fixed notation needs at most 309 integer digits, a sign, a point and the
// requested decimals (at most 19 here).
constexpr int kBufSize = 400;

const char* NonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Inf" : "Inf";
}

double AwayFromZero(double v) {
  return std::nextafter(v, std::copysign(std::numeric_limits<double>::infinity(), v));
}

bool IsIntegral(double x) {
  return std::floor(x) == x;
}

// Fixed notation with `prec` decimals; exact halfway cases go away from zero.
std::string FixedDigits(double v, int prec) {
  char buf[kBufSize];
  // A halfway case at decimal prec+1 needs at most prec+1 binary fraction digits.
  if (v != 0 && std::fabs(v) < 0x1p53 && IsIntegral(std::ldexp(v, prec + 1))) {
    auto r = std::to_chars(buf, buf + kBufSize, v, std::chars_format::fixed, prec + 1);
    if (r.ptr[-1] == '5') v = AwayFromZero(v); // that text is exact: a true tie
  }
  auto r = std::to_chars(buf, buf + kBufSize, v, std::chars_format::fixed, prec);
  return std::string(buf, r.ptr);
}

// Scientific notation with `prec` decimals in the mantissa ("d.ddde+xx"); exact halfway cases
// go away from zero.
std::string SciDigits(double v, int prec) {
  char buf[kBufSize];
  auto r = std::to_chars(buf, buf + kBufSize, v, std::chars_format::scientific, prec);
  if (v == 0) return std::string(buf, r.ptr);
  std::string s(buf, r.ptr);
  int e = std::atoi(s.c_str() + s.find('e') + 1);
  int k = prec + 1 - e; // fractional decimals up to the digit after the last kept one
  bool candidate = k > 0 ? IsIntegral(std::ldexp(v, std::min(k, 1100))) : IsIntegral(v);
  if (!candidate) return s;
  auto t = std::to_chars(buf, buf + kBufSize, v, std::chars_format::scientific, prec + 1);
  std::string_view ts(buf, t.ptr);
  size_t ePos = ts.find('e');
  if (ts[ePos - 1] != '5') return s;
  if (k <= 0) {
    // A large integer: the text with one more digit is exact only when every digit after it is 0.
    auto f = std::to_chars(buf, buf + kBufSize, v, std::chars_format::fixed, 0);
    std::string_view fs(buf, f.ptr);
    size_t first = fs.find_first_not_of("-0");
    size_t cut = first + static_cast<size_t>(prec) + 2;
    if (cut < fs.size() && fs.find_first_not_of('0', cut) != std::string_view::npos) return s;
  }
  r = std::to_chars(buf, buf + kBufSize, AwayFromZero(v), std::chars_format::scientific, prec);
  return std::string(buf, r.ptr);
}

struct SciParts {
  bool negative = false;
  std::string digits; // significant digits, no point
  int exp = 0;
};

SciParts SplitSci(const std::string& s) {
  SciParts p;
  size_t i = 0;
  if (s[0] == '-') {
    p.negative = true;
    i = 1;
  }
  size_t e = s.find('e');
  for (; i < e; ++i)
    if (s[i] != '.') p.digits.push_back(s[i]);
  p.exp = std::atoi(s.c_str() + e + 1);
  return p;
}

void AppendExponent(std::string& out, int exp, bool plusSign, int minDigits) {
  if (exp < 0)
    out.push_back('-');
  else if (plusSign)
    out.push_back('+');
  std::string d = std::to_string(exp < 0 ? -exp : exp);
  if (static_cast<int>(d.size()) < minDigits) out.append(minDigits - d.size(), '0');
  out += d;
}

} // namespace

std::string FloatToStrGeneral(double value, const TFormatSettings& fs, int precision) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  precision = std::clamp(precision, 1, 17);
  if (value == 0) return "0";
  SciParts p = SplitSci(SciDigits(value, precision - 1));
  while (p.digits.size() > 1 && p.digits.back() == '0')
    p.digits.pop_back();
  std::string out;
  if (p.negative) out.push_back('-');
  int n = static_cast<int>(p.digits.size());
  if (p.exp >= -5 && p.exp < precision) {
    if (p.exp < 0) {
      out += '0';
      out += fs.DecimalSeparator;
      out.append(-p.exp - 1, '0');
      out += p.digits;
    } else if (p.exp + 1 >= n) {
      out += p.digits;
      out.append(p.exp + 1 - n, '0');
    } else {
      out.append(p.digits, 0, p.exp + 1);
      out += fs.DecimalSeparator;
      out.append(p.digits, p.exp + 1, std::string::npos);
    }
  } else {
    out += p.digits[0];
    if (n > 1) {
      out += fs.DecimalSeparator;
      out.append(p.digits, 1, std::string::npos);
    }
    out += 'E';
    AppendExponent(out, p.exp, false, 0);
  }
  return out;
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  return FloatToStrGeneral(value, fs, 15);
}

std::string FloatToStrFixed(double value, int decimals, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  decimals = std::clamp(decimals, 0, 18);
  std::string s = FixedDigits(value, decimals);
  size_t dot = s.find('.');
  if (dot != std::string::npos) s[dot] = fs.DecimalSeparator;
  return s;
}

std::string FloatToStrExponent(double value, int precision, int expDigits, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  precision = std::clamp(precision, 1, 17);
  expDigits = std::clamp(expDigits, 0, 4);
  SciParts p = SplitSci(SciDigits(value, precision - 1));
  std::string out;
  if (p.negative) out.push_back('-');
  out += p.digits[0];
  if (p.digits.size() > 1) {
    out += fs.DecimalSeparator;
    out.append(p.digits, 1, std::string::npos);
  }
  out += 'E';
  AppendExponent(out, p.exp, true, expDigits);
  return out;
}

std::string FormatFloatExponentPattern(double value, char expChar, bool plusSign, int expDigits) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  expDigits = std::clamp(expDigits, 0, 4);
  SciParts p = SplitSci(SciDigits(value, 0));
  std::string out;
  if (p.negative && value != 0) out.push_back('-');
  out += p.digits[0];
  out += expChar;
  AppendExponent(out, p.exp, plusSign, expDigits);
  return out;
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs) {
  const char dec = fs.DecimalSeparator;
  if (fs.ThousandSeparator != dec && text.find(fs.ThousandSeparator) != std::string_view::npos) return false;
  if (dec != '.' && text.find('.') != std::string_view::npos) return false;
  while (!text.empty() && static_cast<unsigned char>(text.front()) < 33)
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
    text.remove_suffix(1);
  if (text.empty() || text.size() > 4096) return false;

  // Check the grammar and build the plain form that from_chars reads.
  std::string plain;
  plain.reserve(text.size());
  size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    if (negative) plain.push_back('-');
    ++i;
  }
  int digits = 0;
  long long firstNonZero = 0; // decimal exponent of the first non-zero digit, +1
  bool seenNonZero = false;
  long long intDigits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, ++intDigits) {
    plain.push_back(text[i]);
    if (!seenNonZero && text[i] != '0') {
      seenNonZero = true;
      firstNonZero = -1; // fixed below from intDigits
    }
  }
  long long leadingIntZeros = 0;
  if (seenNonZero) {
    for (size_t j = plain[0] == '-' ? 1 : 0; plain[j] == '0'; ++j)
      ++leadingIntZeros;
    firstNonZero = intDigits - leadingIntZeros;
  }
  if (i < text.size() && text[i] == dec) {
    plain.push_back('.');
    ++i;
    long long pos = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      plain.push_back(text[i]);
      --pos;
      if (!seenNonZero && text[i] != '0') {
        seenNonZero = true;
        firstNonZero = pos + 1;
      }
    }
  }
  if (digits == 0) return false;
  long long exp = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain.push_back('e');
    ++i;
    bool expNeg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      expNeg = text[i] == '-';
      if (expNeg) plain.push_back('-');
      ++i;
    }
    size_t start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      plain.push_back(text[i]);
      if (exp < 1000000) exp = exp * 10 + (text[i] - '0');
    }
    if (i == start) return false;
    if (expNeg) exp = -exp;
  }
  if (i != text.size()) return false;

  double v = 0;
  auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::general);
  if (r.ptr != plain.data() + plain.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    if (!seenNonZero || firstNonZero + exp < 0) {
      v = negative ? -0.0 : 0.0; // too small for a double
    } else {
      return false;
    }
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloat(std::string_view text, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToFloat(text, v, fs)) throw EConvertError("\"" + std::string(text) + "\" is an invalid float");
  return v;
}
