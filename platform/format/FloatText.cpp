#include "platform/format/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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

// Scientific notation with `prec` decimals in the mantissa ("d.ddde+xx") written to out (at
// least kBufSize bytes); exact halfway cases go away from zero. Returns the length.
size_t SciDigits(double v, int prec, char* out) {
  auto r = std::to_chars(out, out + kBufSize - 1, v, std::chars_format::scientific, prec);
  *r.ptr = '\0';
  const size_t len = static_cast<size_t>(r.ptr - out);
  if (v == 0) return len;
  const char* ePos = static_cast<const char*>(std::memchr(out, 'e', len));
  int e = std::atoi(ePos + 1);
  int k = prec + 1 - e; // fractional decimals up to the digit after the last kept one
  bool candidate = k > 0 ? IsIntegral(std::ldexp(v, std::min(k, 1100))) : IsIntegral(v);
  if (!candidate) return len;
  char buf[kBufSize];
  auto t = std::to_chars(buf, buf + kBufSize, v, std::chars_format::scientific, prec + 1);
  std::string_view ts(buf, static_cast<size_t>(t.ptr - buf));
  if (ts[ts.find('e') - 1] != '5') return len;
  if (k <= 0) {
    // A large integer: the text with one more digit is exact only when every digit after it is 0.
    auto f = std::to_chars(buf, buf + kBufSize, v, std::chars_format::fixed, 0);
    std::string_view fs(buf, static_cast<size_t>(f.ptr - buf));
    size_t first = fs.find_first_not_of("-0");
    size_t cut = first + static_cast<size_t>(prec) + 2;
    if (cut < fs.size() && fs.find_first_not_of('0', cut) != std::string_view::npos) return len;
  }
  r = std::to_chars(out, out + kBufSize - 1, AwayFromZero(v), std::chars_format::scientific, prec);
  *r.ptr = '\0';
  return static_cast<size_t>(r.ptr - out);
}

struct SciParts {
  bool negative = false;
  char digits[24]; // significant digits, no point
  int count = 0;
  int exp = 0;
};

SciParts SplitSci(double v, int prec) {
  char buf[kBufSize];
  size_t len = SciDigits(v, prec, buf);
  SciParts p;
  size_t i = 0;
  if (buf[0] == '-') {
    p.negative = true;
    i = 1;
  }
  for (; i < len && buf[i] != 'e'; ++i)
    if (buf[i] != '.' && p.count < 24) p.digits[p.count++] = buf[i];
  p.exp = std::atoi(buf + i + 1);
  return p;
}

// The digits of v rounded to `precision` significant digits (precision <= 15, v normal), from
// the shortest text that reads back as v, when that is safe: v lies within a ninth of a step of
// the last kept digit from that text, so when the text has at most `precision` digits they are
// the rounded digits, and otherwise the text rounds as v does unless what it drops lies near
// half a step (there, and for subnormals, whose step is coarser, the caller rounds v itself).
// Most values a sheet holds take this path, which skips the rounding work of SplitSci.
bool ShortestSci(double v, int precision, SciParts& p) {
  if (precision > 15 || !std::isnormal(v)) return false;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
  if (r.ec != std::errc()) return false;
  *r.ptr = '\0';
  char digits[24];
  int count = 0;
  const char* c = buf;
  if (*c == '-') {
    p.negative = true;
    ++c;
  }
  for (; *c && *c != 'e'; ++c)
    if (*c != '.' && count < 24) digits[count++] = *c;
  if (*c != 'e') return false;
  // The exponent that to_chars wrote: a sign and at most three digits.
  const bool negExp = c[1] == '-';
  int exp = 0;
  for (const char* d = c + 2; *d; ++d)
    exp = exp * 10 + (*d - '0');
  p.exp = negExp ? -exp : exp;
  if (count > precision) {
    const int dropped =
        (digits[precision] - '0') * 10 + (precision + 1 < count ? digits[precision + 1] - '0' : 0);
    if (dropped >= 38 && dropped <= 61) return false;
    count = precision;
    if (dropped > 61) {
      int k = count - 1;
      while (k >= 0 && digits[k] == '9')
        digits[k--] = '0';
      if (k >= 0)
        ++digits[k];
      else {
        digits[0] = '1';
        count = 1;
        ++p.exp;
      }
    }
  }
  std::memcpy(p.digits, digits, static_cast<size_t>(count));
  p.count = count;
  return true;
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
  std::string s;
  AppendFloatGeneral(s, value, fs, precision);
  return s;
}

void AppendFloatGeneral(std::string& s, double value, const TFormatSettings& fs, int precision) {
  if (!std::isfinite(value)) {
    s += NonFiniteText(value);
    return;
  }
  precision = std::clamp(precision, 1, 17);
  if (value == 0) {
    s += '0';
    return;
  }
  SciParts p;
  if (!ShortestSci(value, precision, p)) p = SplitSci(value, precision - 1);
  while (p.count > 1 && p.digits[p.count - 1] == '0')
    --p.count;
  const int n = p.count;
  char out[64];
  int o = 0;
  if (p.negative) out[o++] = '-';
  if (p.exp >= -5 && p.exp < precision) {
    if (p.exp < 0) {
      out[o++] = '0';
      out[o++] = fs.DecimalSeparator;
      for (int k = 0; k < -p.exp - 1; ++k)
        out[o++] = '0';
      for (int k = 0; k < n; ++k)
        out[o++] = p.digits[k];
    } else if (p.exp + 1 >= n) {
      for (int k = 0; k < n; ++k)
        out[o++] = p.digits[k];
      for (int k = 0; k < p.exp + 1 - n; ++k)
        out[o++] = '0';
    } else {
      for (int k = 0; k <= p.exp; ++k)
        out[o++] = p.digits[k];
      out[o++] = fs.DecimalSeparator;
      for (int k = p.exp + 1; k < n; ++k)
        out[o++] = p.digits[k];
    }
    s.append(out, static_cast<size_t>(o));
    return;
  }
  s.append(out, static_cast<size_t>(o));
  s += p.digits[0];
  if (n > 1) {
    s += fs.DecimalSeparator;
    s.append(p.digits + 1, static_cast<size_t>(n - 1));
  }
  s += 'E';
  AppendExponent(s, p.exp, false, 0);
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
  SciParts p = SplitSci(value, precision - 1);
  std::string out;
  if (p.negative) out.push_back('-');
  out += p.digits[0];
  if (p.count > 1) {
    out += fs.DecimalSeparator;
    out.append(p.digits + 1, static_cast<size_t>(p.count - 1));
  }
  out += 'E';
  AppendExponent(out, p.exp, true, expDigits);
  return out;
}

std::string FormatFloatExponentPattern(double value, char expChar, bool plusSign, int expDigits) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  expDigits = std::clamp(expDigits, 0, 4);
  SciParts p = SplitSci(value, 0);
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
