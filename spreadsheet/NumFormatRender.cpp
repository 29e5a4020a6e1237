#include "spreadsheet/NumFormatRender.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/SpreadsheetError.h"

// ---------------------------------------------------------------------------------------------
// The render plan. Which parts (fixed, exponent, fraction) a section holds and where their digit
// runs lie depend only on the elements, so they are found once per format; rendering a cell then
// runs the plan's steps.

namespace {

struct Run {
  int begin = 0, end = 0; // element indexes [begin, end)
  bool Empty() const { return begin >= end; }
};

enum class Op : uint8_t {
  Literal,
  ThousandSep,
  DecimalSep,
  DateSep,
  TimeSep,
  General,
  Fixed,
  Exponent,
  Fraction,
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second,
  Millisecond,
  AmPm
};

struct Step {
  Op op = Op::Literal;
  int32_t n = 0;    // element IntValue (date/time), decimals (fixed), z (exponent), d (fraction)
  std::string text; // literal text; AM/PM marker text
  bool twelveHour = false;
  // Number parts.
  Run intRun, decRun, numRun, denRun;
  Run sep1, sep2, sep3;
  bool thousands = false;
  bool hasDecimalSep = false; // fixed: the text carries a separator; exponent: ".0" part present
  // Fixed with only "0" before the point and only "0" after it ("0.00"): the zeros the integer
  // part is padded to; -1 for any other fixed part.
  int32_t intZeros = -1;
  char expChar = 'E';
  bool expPlus = false;
  int32_t expDigits = 0;
};

} // namespace

struct TsCompiledNumFormat {
  struct Section {
    std::vector<Step> steps;
    bool needsDate = false, needsTime = false;
    int64_t msStep = 1; // time is rounded to this many milliseconds before it is split
  };
  std::vector<Section> sections;
};

namespace {

bool InGroup(TsNumFormatTokenKind t, std::initializer_list<TsNumFormatTokenKind> g) {
  return std::find(g.begin(), g.end(), t) != g.end();
}

const std::initializer_list<TsNumFormatTokenKind> kInt = {ntkIntOptDigit, ntkIntZeroDigit, ntkIntSpaceDigit,
                                                          ntkIntThousands};
const std::initializer_list<TsNumFormatTokenKind> kIntNoTh = {ntkIntOptDigit, ntkIntZeroDigit,
                                                              ntkIntSpaceDigit};
const std::initializer_list<TsNumFormatTokenKind> kDec = {ntkZeroDecimals, ntkOptDecimals, ntkSpaceDecimals};
const std::initializer_list<TsNumFormatTokenKind> kNum = {ntkFracNumOptDigit, ntkFracNumSpaceDigit,
                                                          ntkFracNumZeroDigit};
const std::initializer_list<TsNumFormatTokenKind> kDen = {ntkFracDenomOptDigit, ntkFracDenomSpaceDigit,
                                                          ntkFracDenomZeroDigit, ntkFracDenomFixed};
const std::initializer_list<TsNumFormatTokenKind> kSepText = {
    ntkText, ntkSign, ntkSignBracket, ntkPercent, ntkSpace, ntkEscaped, ntkCurrencySymbol};

bool IsZeroPlaceholder(TsNumFormatTokenKind t) {
  return InGroup(
      t, {ntkIntZeroDigit, ntkIntThousands, ntkZeroDecimals, ntkFracNumZeroDigit, ntkFracDenomZeroDigit});
}
bool IsSpacePlaceholder(TsNumFormatTokenKind t) {
  return InGroup(t, {ntkIntSpaceDigit, ntkSpaceDecimals, ntkFracNumSpaceDigit, ntkFracDenomSpaceDigit});
}
bool IsOptionalPlaceholder(TsNumFormatTokenKind t) {
  return IsSpacePlaceholder(t) ||
         InGroup(t, {ntkIntOptDigit, ntkOptDecimals, ntkFracNumOptDigit, ntkFracDenomOptDigit});
}

int RunEnd(const TsNumFormatElements& els, int i, std::initializer_list<TsNumFormatTokenKind> kinds) {
  const int n = static_cast<int>(els.size());
  while (i < n && InGroup(els[i].Token, kinds))
    ++i;
  return i;
}

int64_t SumInt(const TsNumFormatElements& els, Run r, std::initializer_list<TsNumFormatTokenKind> kinds) {
  int64_t s = 0;
  for (int i = r.begin; i < r.end; ++i)
    if (InGroup(els[i].Token, kinds)) s += els[i].IntValue;
  return s;
}

// Exponent pattern at i: an integer run, then "E+0" directly or after ".", decimals.
bool MatchExponent(const TsNumFormatElements& els, int i, Step& st) {
  const int n = static_cast<int>(els.size());
  if (i >= n || !InGroup(els[i].Token, kIntNoTh)) return false;
  int j = RunEnd(els, i, kIntNoTh);
  Run dec{j, j};
  bool hasDec = false;
  if (j < n && els[j].Token == ntkDecimalSep) {
    hasDec = true;
    dec = {j + 1, RunEnd(els, j + 1, kDec)};
    j = dec.end;
  }
  if (j + 2 >= n) return false;
  if (els[j].Token != ntkExpChar || els[j + 1].Token != ntkExpSign || els[j + 2].Token != ntkExpDigits)
    return false;
  st.op = Op::Exponent;
  st.intRun = {i, RunEnd(els, i, kIntNoTh)};
  st.decRun = dec;
  st.hasDecimalSep = hasDec;
  st.n = static_cast<int32_t>(std::min<int64_t>(SumInt(els, dec, {ntkZeroDecimals, ntkSpaceDecimals}), 16));
  st.expChar = els[j].TextValue.empty() ? 'E' : els[j].TextValue[0];
  st.expPlus = els[j + 1].TextValue == "+";
  st.expDigits = std::clamp(els[j + 2].IntValue, 0, 4);
  st.denRun = {j + 3, j + 3}; // end of the part
  return true;
}

int SkipSepTexts(const TsNumFormatElements& els, int i) {
  const int n = static_cast<int>(els.size());
  while (i < n && InGroup(els[i].Token, kSepText))
    ++i;
  return i;
}

// Fraction pattern at i: [integer run, separator texts,] numerator run, texts, "/", texts, denominator run.
bool MatchFraction(const TsNumFormatElements& els, int i, Step& st) {
  const int n = static_cast<int>(els.size());
  if (i >= n) return false;
  Run intRun{i, i}, sep1{i, i};
  int j = i;
  if (InGroup(els[j].Token, kInt)) {
    intRun = {j, RunEnd(els, j, kInt)};
    j = intRun.end;
    sep1 = {j, SkipSepTexts(els, j)};
    j = sep1.end;
  }
  if (j >= n || !InGroup(els[j].Token, kNum)) return false;
  Run num{j, RunEnd(els, j, kNum)};
  j = num.end;
  Run sep2{j, SkipSepTexts(els, j)};
  j = sep2.end;
  if (j >= n || els[j].Token != ntkFracSymbol) return false;
  ++j;
  Run sep3{j, SkipSepTexts(els, j)};
  j = sep3.end;
  if (j >= n || !InGroup(els[j].Token, kDen)) return false;
  Run den{j, RunEnd(els, j, kDen)};
  st.op = Op::Fraction;
  st.intRun = intRun;
  st.sep1 = sep1;
  st.numRun = num;
  st.sep2 = sep2;
  st.sep3 = sep3;
  st.denRun = den;
  st.thousands = !intRun.Empty() && els[intRun.begin].Token == ntkIntThousands;
  int64_t d = 0;
  bool fixed = false;
  for (int k = den.begin; k < den.end; ++k) {
    if (els[k].Token == ntkFracDenomFixed) {
      d = -static_cast<int64_t>(std::max(els[k].IntValue, 1));
      fixed = true;
      break;
    }
  }
  if (!fixed) d = SumInt(els, den, kDen);
  st.n = static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN + 1, 18));
  return true;
}

// Literal texts that stand between integer placeholders ("000-00-0000", "(###) ###-####") are
// part of the integer: the number's digits fill the placeholders on both sides of them.
const std::initializer_list<TsNumFormatTokenKind> kIntText = {ntkText, ntkSign, ntkSignBracket, ntkSpace,
                                                              ntkEscaped};

// The end of the integer run that starts at i, over the texts between its placeholders.
int IntRunEnd(const TsNumFormatElements& els, int i) {
  const int n = static_cast<int>(els.size());
  int end = RunEnd(els, i, kInt);
  if (els[i].Token == ntkIntThousands) return end; // grouped digits take no texts among them
  for (;;) {
    const int j = RunEnd(els, end, kIntText);
    if (j == end || j >= n || !InGroup(els[j].Token, kIntNoTh)) return end;
    end = RunEnd(els, j, kIntNoTh);
  }
}

void MatchFixed(const TsNumFormatElements& els, int i, Step& st, int& next) {
  const int n = static_cast<int>(els.size());
  st.op = Op::Fixed;
  st.thousands = els[i].Token == ntkIntThousands;
  st.intRun = {i, IntRunEnd(els, i)};
  int sep = -1;
  for (int k = i; k < n && sep < 0; ++k)
    if (els[k].Token == ntkDecimalSep) sep = k;
  if (sep < 0) {
    st.n = 0;
    st.hasDecimalSep = false;
    next = st.intRun.end;
    return;
  }
  st.decRun = {sep + 1, RunEnd(els, sep + 1, kDec)};
  int64_t d = SumInt(els, st.decRun, kDec);
  st.n = static_cast<int32_t>(std::min<int64_t>(d, 18));
  st.hasDecimalSep = st.n > 0;
  next = st.hasDecimalSep ? st.decRun.end : st.intRun.end;
  bool plain = st.hasDecimalSep && !st.thousands && d == st.n;
  int64_t zeros = 0;
  for (int k = st.intRun.begin; plain && k < st.intRun.end; ++k) {
    plain = els[k].Token == ntkIntZeroDigit;
    zeros += std::max(els[k].IntValue, 0);
  }
  for (int k = st.decRun.begin; plain && k < st.decRun.end; ++k)
    plain = els[k].Token == ntkZeroDecimals;
  if (plain) st.intZeros = static_cast<int32_t>(std::min<int64_t>(zeros, 4096));
}

TsCompiledNumFormat::Section CompileSection(const TsNumFormatSection& sec) {
  TsCompiledNumFormat::Section out;
  const auto& els = sec.Elements;
  const int n = static_cast<int>(els.size());
  out.needsDate = HasKind(sec.Kind, nkDate);
  out.needsTime = HasKind(sec.Kind, nkTime);
  int i = 0;
  while (i < n) {
    const auto& e = els[i];
    Step st;
    int next = i + 1;
    switch (e.Token) {
    case ntkGeneral:
      st.op = Op::General;
      break;
    case ntkIntOptDigit:
    case ntkIntZeroDigit:
    case ntkIntSpaceDigit:
    case ntkIntThousands:
      if (MatchExponent(els, i, st))
        next = st.denRun.end;
      else if (MatchFraction(els, i, st))
        next = st.denRun.end;
      else
        MatchFixed(els, i, st, next);
      break;
    case ntkFracNumOptDigit:
    case ntkFracNumSpaceDigit:
    case ntkFracNumZeroDigit:
      if (MatchFraction(els, i, st)) {
        next = st.denRun.end;
      } else {
        ++i;
        continue;
      }
      break;
    case ntkText:
    case ntkSign:
    case ntkSignBracket:
    case ntkPercent:
    case ntkCurrencySymbol:
    case ntkSpace:
    case ntkEscaped:
      st.op = Op::Literal;
      st.text = e.TextValue;
      break;
    case ntkEmptyCharWidth:
      st.op = Op::Literal;
      st.text = " ";
      break;
    case ntkThousandSep:
      st.op = Op::ThousandSep;
      break;
    case ntkDecimalSep:
      st.op = Op::DecimalSep;
      break;
    case ntkDateTimeSep:
      if (e.TextValue == "/") {
        st.op = Op::DateSep;
      } else if (e.TextValue == ":") {
        st.op = Op::TimeSep;
      } else {
        st.op = Op::Literal;
        st.text = e.TextValue;
      }
      break;
    case ntkYear:
    case ntkMonth:
    case ntkDay:
    case ntkHour:
    case ntkMinute:
    case ntkSecond:
    case ntkMillisecond:
      st.op = e.Token == ntkYear     ? Op::Year
              : e.Token == ntkMonth  ? Op::Month
              : e.Token == ntkDay    ? Op::Day
              : e.Token == ntkHour   ? Op::Hour
              : e.Token == ntkMinute ? Op::Minute
              : e.Token == ntkSecond ? Op::Second
                                     : Op::Millisecond;
      st.n = e.IntValue;
      st.twelveHour = e.Token == ntkHour && e.TextValue == "AM";
      if (e.Token == ntkYear || e.Token == ntkMonth || e.Token == ntkDay) out.needsDate = true;
      if (e.Token == ntkDay && e.IntValue >= 3) out.needsDate = true;
      if (e.Token != ntkYear && e.Token != ntkMonth && e.Token != ntkDay) out.needsTime = true;
      if (e.Token == ntkMillisecond) {
        // Round the time to the shown precision so that carries reach the seconds.
        int64_t step = e.IntValue == 1 ? 100 : e.IntValue == 2 ? 10 : 1;
        out.msStep = std::max(out.msStep, step);
      }
      break;
    case ntkAmPm:
      st.op = Op::AmPm;
      st.text = e.TextValue;
      out.needsTime = true;
      break;
    default:
      ++i;
      continue; // renders nothing
    }
    out.steps.push_back(std::move(st));
    i = std::max(next, i + 1);
  }
  // Literal runs merge into one step.
  std::vector<Step> merged;
  for (auto& s : out.steps) {
    if (s.op == Op::Literal && !merged.empty() && merged.back().op == Op::Literal)
      merged.back().text += s.text;
    else
      merged.push_back(std::move(s));
  }
  out.steps = std::move(merged);
  return out;
}

// ---------------------------------------------------------------------------------------------

bool HasNonZeroDigit(const std::string& s) {
  for (char c : s) {
    if (c == 'e' || c == 'E') return false;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// Integer digits right to left over a run of placeholders with texts among them: each
// placeholder takes its digits from the right, a "0" pads with zeros and a "?" with blanks where
// the number has no more digits, each text stands where it is written ("-123" of 123 under
// "###-####"), and the digits left over go before the first placeholder.
void FormatIntRunWithTexts(std::string& digits, const TsNumFormatElements& els, Run run) {
  bool showsZero = false;
  for (int k = run.begin; k < run.end; ++k)
    showsZero = showsZero || IsZeroPlaceholder(els[k].Token) || IsSpacePlaceholder(els[k].Token);
  if (digits == "0" && !showsZero) digits.clear();
  std::string out;
  size_t left = digits.size();
  for (int k = run.end - 1; k >= run.begin; --k) {
    const TsNumFormatTokenKind tk = els[k].Token;
    if (InGroup(tk, kIntText)) {
      out.insert(0, els[k].TextValue);
      continue;
    }
    const size_t want = static_cast<size_t>(std::clamp<int32_t>(els[k].IntValue, 0, 4096));
    const size_t take = std::min(want, left);
    out.insert(0, digits, left - take, take);
    left -= take;
    if (take < want && (IsZeroPlaceholder(tk) || IsSpacePlaceholder(tk)))
      out.insert(0, want - take, IsZeroPlaceholder(tk) ? '0' : ' ');
  }
  out.insert(0, digits, 0, left);
  digits = std::move(out);
}

// Integer digits right to left over a run of placeholders.
void FormatIntRun(std::string& digits, const TsNumFormatElements& els, Run run, bool thousands,
                  const TFormatSettings& fs) {
  if (run.Empty()) return;
  for (int k = run.begin; k < run.end; ++k)
    if (InGroup(els[k].Token, kIntText)) return FormatIntRunWithTexts(digits, els, run);
  if (digits == "0" && run.end - run.begin == 1 && IsOptionalPlaceholder(els[run.begin].Token))
    digits.clear();
  int64_t t = 0;
  for (int k = run.end - 1; k >= run.begin; --k) {
    TsNumFormatTokenKind tk = els[k].Token;
    bool zero = IsZeroPlaceholder(tk), space = IsSpacePlaceholder(tk);
    if (!zero && !space) continue;
    t += std::max(els[k].IntValue, 0);
    size_t want = static_cast<size_t>(std::min<int64_t>(t, 4096));
    if (digits.size() < want) digits.insert(0, want - digits.size(), zero ? '0' : ' ');
  }
  if (thousands) {
    for (int64_t q = static_cast<int64_t>(digits.size()) - 3;
         q > 0 && digits[q - 1] != ' ' && digits[q] != ' '; q -= 3)
      digits.insert(static_cast<size_t>(q), 1, fs.ThousandSeparator);
  }
}

// Decimal digits left to right over a run of placeholders.
void FormatDecRun(std::string& digits, const TsNumFormatElements& els, Run run) {
  if (digits == "0" && !run.Empty() && IsOptionalPlaceholder(els[run.begin].Token)) digits.clear();
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  int64_t t = 0;
  for (int k = run.begin; k < run.end; ++k) {
    TsNumFormatTokenKind tk = els[k].Token;
    bool zero = IsZeroPlaceholder(tk), space = IsSpacePlaceholder(tk);
    if (!zero && !space) continue;
    t += std::max(els[k].IntValue, 0);
    size_t want = static_cast<size_t>(std::min<int64_t>(t, 4096));
    if (digits.size() < want) digits.append(want - digits.size(), zero ? '0' : ' ');
  }
}

// Spreadsheets show at most 15 significant digits of a double and zeros after them: the digits
// beyond are noise of the binary value ("0.0000000000" of 1234567.1 is 1234567.1000000000, not
// ...1000000001). Text from FloatToStrFixed with more significant digits is made again from the
// value's 15 leading digits, rounded half away from zero at the requested decimals.
constexpr int kShownDigits = 15;

// The value's 15 leading digits (what a spreadsheet takes the number to be) rounded half away
// from zero at the requested decimals: "0.00" of 2.675 is 2.68, though the binary value lies
// just below 2.675.
std::string ShownFixed(double v, int decimals, char decimalSep);

std::string LimitSignificant(const std::string& text, double v, int decimals, char decimalSep) {
  int significant = 0;
  bool started = false;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    if (started) ++significant;
  }
  if (significant <= kShownDigits || !std::isfinite(v) || v == 0) return text;
  return ShownFixed(v, decimals, decimalSep);
}

// The digits of ShownFixed without sign or separator into buf (kShownBuf bytes; the last
// `decimals` of them are the decimals); returns their count. Works in place, without a string
// per step, since the import renders every fixed-decimal cell through it.
constexpr size_t kShownBuf = 400; // a double has at most 309 integer digits; decimals <= 18
size_t ShownFixedDigits(double v, int decimals, char* buf) {
  char sci[64];
  // The shortest text that reads back as a normal v, when it has at most 15 digits, holds the
  // 15 leading digits of v (v lies well within half a step of the 15th digit from it), and
  // costs far less than asking for 15 digits.
  auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific);
  const char* e = static_cast<const char*>(std::memchr(sci, 'e', static_cast<size_t>(r.ptr - sci)));
  if (!std::isnormal(v) || e - sci > kShownDigits + 1) {
    r = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific, kShownDigits - 1);
    e = static_cast<const char*>(std::memchr(sci, 'e', static_cast<size_t>(r.ptr - sci)));
  }
  char digits[kShownDigits];
  int count = 0;
  for (const char* c = sci; c < e && count < kShownDigits; ++c)
    if (*c != '.') digits[count++] = *c;
  int exp = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exp);
  // All digits of the number are `lead` zeros, the significant digits, then zeros; the point
  // lies after `point` of them.
  const int point = exp + 1;
  const int lead = point <= 0 ? 1 - point : 0;
  const int total = point <= 0 ? lead + count : std::max(count, point);
  auto digitAt = [&](int i) { return i < lead || i - lead >= count ? '0' : digits[i - lead]; };
  const int intLen = std::max(point, 1);
  const int keep = intLen + decimals;
  size_t n = 0;
  for (int i = 0; i < keep; ++i)
    buf[n++] = i < total ? digitAt(i) : '0';
  if (total > keep && digitAt(keep) >= '5') {
    size_t i = n;
    while (i > 0 && buf[i - 1] == '9')
      buf[--i] = '0';
    if (i > 0) {
      ++buf[i - 1];
    } else {
      std::memmove(buf + 1, buf, n);
      buf[0] = '1';
      ++n;
    }
  }
  return n;
}

std::string ShownFixed(double v, int decimals, char decimalSep) {
  char buf[kShownBuf];
  const size_t n = ShownFixedDigits(v, decimals, buf);
  const size_t ints = n - static_cast<size_t>(decimals);
  std::string out = v < 0 ? "-" : "";
  out.append(buf, ints);
  if (decimals > 0) {
    out += decimalSep;
    out.append(buf + ints, static_cast<size_t>(decimals));
  }
  return out;
}

// Integer text of a non-negative whole double, however large.
std::string WholeText(double v) {
  static const TFormatSettings plain;
  return LimitSignificant(FloatToStrFixed(v, 0, plain), v, 0, plain.DecimalSeparator);
}

// The fraction closest to x (0 <= x) whose denominator is at most maxDen: the last convergent of
// x's continued fraction within the limit, or the semiconvergent after it when that is closer.
void ClosestFraction(double x, int64_t maxDen, int64_t& num, int64_t& den) {
  int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double rest = x;
  for (int i = 0; i < 64; ++i) {
    const double a = std::floor(rest);
    if (a > 0x1p62) break;
    const int64_t ai = static_cast<int64_t>(a);
    if (q1 != 0 && ai > (maxDen - q0) / q1) break;
    // A large value with a large denominator limit: the numerator would not fit.
    if (p1 != 0 && ai > (std::numeric_limits<int64_t>::max() - p0) / p1) break;
    const int64_t q2 = q0 + ai * q1;
    if (q2 > maxDen) break;
    const int64_t p2 = p0 + ai * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const double frac = rest - a;
    if (frac <= 1e-15 * std::max(1.0, rest)) break;
    rest = 1 / frac;
  }
  if (q1 == 0) {
    num = static_cast<int64_t>(std::round(x));
    den = 1;
    return;
  }
  int64_t k = (maxDen - q0) / q1;
  if (p1 != 0) k = std::min(k, (std::numeric_limits<int64_t>::max() - p0) / p1);
  const int64_t sp = p0 + k * p1, sq = q0 + k * q1;
  const double semi = static_cast<double>(sp) / static_cast<double>(sq);
  const double conv = static_cast<double>(p1) / static_cast<double>(q1);
  if (k > 0 && std::fabs(semi - x) < std::fabs(conv - x)) {
    num = sp;
    den = sq;
  } else {
    num = p1;
    den = q1;
  }
}

std::string SepTexts(const TsNumFormatElements& els, Run r) {
  std::string s;
  for (int k = r.begin; k < r.end; ++k)
    s += els[k].TextValue;
  return s;
}

std::string RenderFixed(double v, const Step& st, const TsNumFormatElements& els, const TFormatSettings& fs) {
  if (!st.hasDecimalSep) {
    // Whole-number formats round the value itself, as LibreOffice does ("0" of the double just
    // below 0.5 is 0).
    std::string digits = WholeText(std::round(v));
    FormatIntRun(digits, els, st.intRun, st.thousands, fs);
    return digits;
  }
  const bool shown = std::isfinite(v) && v != 0;
  std::string text =
      shown ? ShownFixed(v, std::clamp(st.n, 0, 18), fs.DecimalSeparator) : FloatToStrFixed(v, st.n, fs);
  size_t p = text.find(fs.DecimalSeparator);
  std::string ip = p == std::string::npos ? text : text.substr(0, p);
  FormatIntRun(ip, els, st.intRun, st.thousands, fs);
  if (p == std::string::npos) return ip;
  std::string dp = text.substr(p + 1);
  FormatDecRun(dp, els, st.decRun);
  if (dp.empty()) return ip;
  return ip + fs.DecimalSeparator + dp;
}

// The value's 15 leading digits rounded half away from zero to `digits` significant digits, as
// the nearest double: "0.00E+00" of 2.675 shows 2.68E+00 though the binary value lies just below
// 2.675. The exponent text made of the result then has nothing left to round but binary noise.
double ShownSignificant(double v, int digits) {
  if (!std::isfinite(v) || v == 0 || digits >= kShownDigits) return v;
  digits = std::max(digits, 1);
  char sci[64];
  auto r =
      std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific, kShownDigits - 1);
  const char* e = static_cast<const char*>(std::memchr(sci, 'e', static_cast<size_t>(r.ptr - sci)));
  char lead[kShownDigits];
  int count = 0;
  for (const char* c = sci; c < e && count < kShownDigits; ++c)
    if (*c != '.') lead[count++] = *c;
  int exp = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exp);
  if (count <= digits || lead[digits] < '5') {
    // Cut, not rounded: the digits kept are those of the 15-digit decimal.
  } else {
    int i = digits;
    while (i > 0 && lead[i - 1] == '9')
      lead[--i] = '0';
    if (i > 0) {
      ++lead[i - 1];
    } else {
      lead[0] = '1';
      ++exp;
    }
  }
  std::string text(lead, lead + std::min(count, digits));
  text += 'e' + std::to_string(exp - static_cast<int>(text.size()) + 1);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  if (!std::isfinite(out)) return v;
  return v < 0 ? -out : out;
}

// Engineering notation: integer places that begin with "#" ("##0.0E+0") make the exponent a
// multiple of their count, with one to that many digits before the point: 12345.678 is 12.3E+3.
std::string RenderEngineering(double v, const Step& st, const TsNumFormatElements& els,
                              const TFormatSettings& fs, int places) {
  const int decimals = st.hasDecimalSep ? std::clamp(st.n, 0, 18) : 0;
  int exp = 0;
  std::string mant = ShownFixed(0, decimals, fs.DecimalSeparator);
  if (v != 0) {
    auto groupOf = [places](int e) { return (e >= 0 ? e / places : -((-e + places - 1) / places)) * places; };
    exp = groupOf(static_cast<int>(std::floor(std::log10(v))));
    for (int pass = 0; pass < 2; ++pass) {
      mant = ShownFixed(v / std::pow(10.0, exp), decimals, fs.DecimalSeparator);
      // Rounding may carry the mantissa to the next group ("999.96" under "##0.0E+0").
      const size_t ints = mant.find(fs.DecimalSeparator);
      if ((ints == std::string::npos ? mant.size() : ints) <= static_cast<size_t>(places)) break;
      exp += places;
    }
  }
  const size_t p = mant.find(fs.DecimalSeparator);
  std::string ip = p == std::string::npos ? mant : mant.substr(0, p);
  std::string dp = p == std::string::npos ? std::string() : mant.substr(p + 1);
  FormatIntRun(ip, els, st.intRun, false, fs);
  std::string out = ip;
  if (st.hasDecimalSep) {
    FormatDecRun(dp, els, st.decRun);
    out += fs.DecimalSeparator;
    out += dp;
  }
  std::string digits = std::to_string(exp < 0 ? -exp : exp);
  if (digits.size() < static_cast<size_t>(st.expDigits))
    digits.insert(0, static_cast<size_t>(st.expDigits) - digits.size(), '0');
  out += st.expChar;
  if (exp < 0)
    out += '-';
  else if (st.expPlus)
    out += '+';
  return out + digits;
}

std::string RenderExponent(double v, const Step& st, const TsNumFormatElements& els,
                           const TFormatSettings& fs) {
  int places = 0;
  for (int k = st.intRun.begin; k < st.intRun.end; ++k)
    places += std::max(els[k].IntValue, 0);
  if (places > 1 && places <= 15 && !st.intRun.Empty() && IsOptionalPlaceholder(els[st.intRun.begin].Token))
    return RenderEngineering(v, st, els, fs, places);
  v = ShownSignificant(v, st.hasDecimalSep ? std::max(st.n, 0) + 1 : 1);
  if (!st.hasDecimalSep || st.n == 0) {
    std::string t = FormatFloatExponentPattern(v, st.expChar, st.expPlus, st.expDigits);
    size_t e = t.find_first_of("eE");
    std::string m = t.substr(0, e);
    FormatIntRun(m, els, st.intRun, false, fs);
    std::string out = m;
    if (st.hasDecimalSep) out += fs.DecimalSeparator;
    return out + t.substr(e);
  }
  std::string t = FloatToStrExponent(v, st.n + 1, st.expDigits, fs);
  if (!st.expPlus && std::fabs(v) >= 1) {
    size_t plus = t.find('+');
    if (plus != std::string::npos) t.erase(plus, 1);
  }
  size_t e = t.find_first_of("eE");
  std::string mant = t.substr(0, e);
  size_t p = mant.find(fs.DecimalSeparator);
  std::string ip = p == std::string::npos ? mant : mant.substr(0, p);
  std::string dp = p == std::string::npos ? std::string() : mant.substr(p + 1);
  if (p != std::string::npos) {
    FormatIntRun(ip, els, st.intRun, false, fs);
    FormatDecRun(dp, els, st.decRun);
  }
  return ip + fs.DecimalSeparator + dp + t.substr(e);
}

std::string RenderFraction(double v, const Step& st, const TsNumFormatElements& els,
                           const TFormatSettings& fs) {
  const int32_t d = st.n;
  const double maxDen = d >= 0 ? std::pow(10.0, d) : 0;
  double whole = 0;
  const bool mixed = !st.intRun.Empty();
  if (mixed && v >= 1) {
    whole = std::trunc(v);
    v -= whole;
  }
  double num = 0, den = 1;
  if (d < 0) {
    den = -static_cast<double>(d);
    num = std::round(v * den);
  } else if (v >= 0x1p53) {
    num = v; // a whole number: nothing to approximate
    den = 1;
  } else if (d > 0 || mixed) {
    // n placeholders hold denominators up to 10^n - 1: "??" gives 14/99 for 0.14159.
    int64_t nn = 0, dd = 1;
    const double limit = std::clamp(maxDen - 1, 1.0, 1e15);
    if (v < 0.5 / std::max(maxDen, 1.0)) {
      nn = 0, dd = static_cast<int64_t>(std::clamp(maxDen, 1.0, 1e15)); // nothing to show
    } else {
      ClosestFraction(v, static_cast<int64_t>(limit), nn, dd);
    }
    num = static_cast<double>(nn);
    den = static_cast<double>(dd);
    if (mixed && num == den && num > 0) {
      whole += 1; // the fraction rounds up to the next whole number
      num = 0;
      den = std::clamp(maxDen, 1.0, 1e15);
    }
  } else {
    num = std::round(v);
  }
  std::string intText, sep1;
  if (mixed) {
    intText = WholeText(whole);
    FormatIntRun(intText, els, st.intRun, st.thousands, fs);
    sep1 = SepTexts(els, st.sep1);
  }
  std::string numText = WholeText(num);
  FormatIntRun(numText, els, st.numRun, false, fs);
  std::string sep2 = SepTexts(els, st.sep2), sep3 = SepTexts(els, st.sep3);
  std::string denText = WholeText(den);
  FormatIntRun(denText, els, st.denRun, false, fs);
  // The denominator stands left in its places: "?/??" of 0.5 is "1/2 ".
  if (size_t lead = denText.find_first_not_of(' '); lead != std::string::npos && lead > 0) {
    denText.erase(0, lead);
    denText.append(lead, ' ');
  }
  std::string slash = "/";
  if (num == 0) {
    if (!numText.empty() && numText.find_first_not_of(' ') == std::string::npos) {
      denText.assign(denText.size(), ' ');
      slash = " ";
    } else if (numText.empty()) {
      sep1.clear();
      sep2.clear();
      sep3.clear();
      denText.clear();
      slash.clear();
    }
  }
  std::string frac = numText + sep2 + slash + sep3 + denText;
  // A mixed fraction below 1 keeps the place of its integer part as a blank (" 3/4").
  if (intText.empty())
    sep1 = mixed && frac.find_first_not_of(' ') != std::string::npos ? std::string(sep1.size(), ' ') : "";
  if (intText.empty() && frac.find_first_not_of(' ') == std::string::npos) intText = "0";
  return intText + sep1 + frac;
}

// Appends a non-negative number, with a leading zero below 10 when pad is set.
void AppendNum(std::string& out, int64_t v, bool pad) {
  if (v >= 0 && v < 100) {
    // One append per part of every date cell.
    const char two[2] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
    if (v >= 10 || pad)
      out.append(two, 2);
    else
      out += two[1];
    return;
  }
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

struct DateParts {
  int year = 0, month = 0, day = 0, dow = 1;
  double wholeDays = 0; // of the absolute value, after rounding the time
  int hour = 0, min = 0, sec = 0, msec = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------

const TsCompiledNumFormat& TsNumFormatParams::Compiled() const {
  if (!compiled_) {
    auto c = std::make_shared<TsCompiledNumFormat>();
    for (const auto& s : Sections)
      c->sections.push_back(CompileSection(s));
    compiled_ = std::move(c);
  }
  return *compiled_;
}

namespace {
// A whole number that the double holds exactly (below 2^53) keeps every digit: identifiers of 16
// digits must not lose their last ones. Below 1e15 the general text of a whole number is its
// digits too, written here without the round trip through the scientific form.
bool AppendWholeGeneral(std::string& out, double value) {
  if (value != std::trunc(value) || !(std::fabs(value) < 9007199254740992.0)) return false;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
  out.append(buf, r.ptr);
  return true;
}

// The general text appended to out, straight into its buffer.
void AppendGeneral(std::string& out, double value, const TFormatSettings& fs) {
  if (!std::isfinite(value) || AppendWholeGeneral(out, value)) return;
  const size_t start = out.size();
  AppendFloatGeneral(out, value, fs, 15);
  // Exponents carry their sign, as spreadsheets write them ("3E+15").
  size_t e = out.find('E', start);
  if (e != std::string::npos && e + 1 < out.size() && out[e + 1] != '-') out.insert(e + 1, 1, '+');
}
} // namespace

int ShownFixedDecimals(double value, const TsNumFormatParams* params) {
  if (params == nullptr || params->Sections.empty() || !std::isfinite(value)) return -1;
  // A condition picks the section by value, not by sign as below.
  for (const auto& sec : params->Sections)
    for (const auto& e : sec.Elements)
      if (e.Token == ntkCondition) return -1;
  const int count = static_cast<int>(params->Sections.size());
  int si = 0;
  if (value < 0 && count >= 2) si = 1;
  if (value == 0 && count >= 3) si = 2;
  const TsNumFormatSection& sec = params->Sections[si];
  // A scaled number ("0.00,," in millions) shows another value than the cell's.
  if (HasKind(sec.Kind, nkHasFactor) || HasKind(sec.Kind, nkText)) return -1;
  const auto& els = sec.Elements;
  const Step* number = nullptr;
  for (const Step& st : params->Compiled().sections[si].steps) {
    switch (st.op) {
    case Op::Literal:
    case Op::ThousandSep:
    case Op::DecimalSep:
      continue;
    case Op::Fixed:
      if (number) return -1; // two numbers in one text
      number = &st;
      continue;
    default:
      return -1; // general, exponent, fraction, date or time
    }
  }
  if (!number) return -1;
  int decimals = 0;
  if (number->hasDecimalSep)
    for (int k = number->decRun.begin; k < number->decRun.end; ++k) {
      // "0.0#" and "0.0?" show a varying count of digits.
      if (els[k].Token != ntkZeroDecimals) return -1;
      decimals += els[k].IntValue;
    }
  if (decimals != number->n) return -1; // more than the renderer shows
  if (decimals == 0) {
    // Without a "0" before the point ("#", or "??" after an accounting dash) zero shows no digit.
    bool zero = false;
    for (int k = number->intRun.begin; k < number->intRun.end; ++k)
      zero =
          zero || els[k].Token == ntkIntZeroDigit || (els[k].Token == ntkIntThousands && els[k].IntValue > 0);
    if (!zero) return -1;
  }
  // A percentage shows a hundred times its value.
  return HasKind(sec.Kind, nkPercent) ? decimals + 2 : decimals;
}

std::string FormatGeneral(double value, const TFormatSettings& fs) {
  std::string text;
  AppendGeneral(text, value, fs);
  return text;
}

std::string ConvertFloatToStr(double value, const TsNumFormatParams* params, const TFormatSettings& fs) {
  std::string out;
  ConvertFloatToStrInto(value, params, fs, out);
  return out;
}

namespace {

// The condition of a section ("[<=9999999]"): a TsCompareOperation and the number.
struct Condition {
  int32_t op = coNotUsed;
  double limit = 0;
};

Condition ConditionOf(const TsNumFormatSections& sections, size_t index) {
  if (index < sections.size())
    for (const auto& e : sections[index].Elements)
      if (e.Token == ntkCondition) return {e.IntValue, e.FloatValue};
  return {};
}

bool Meets(double v, const Condition& c) {
  switch (c.op) {
  case coEqual:
    return v == c.limit;
  case coNotEqual:
    return v != c.limit;
  case coLess:
    return v < c.limit;
  case coGreater:
    return v > c.limit;
  case coLessEqual:
    return v <= c.limit;
  case coGreaterEqual:
    return v >= c.limit;
  default:
    return false;
  }
}

// A condition that admits only numbers below zero ("[<0]"): its section is the negative one.
bool BelowZero(const Condition& c) {
  return c.limit == 0 && (c.op == coLess || c.op == coLessEqual);
}

// The section that shows the value, and whether the number shows its minus sign.
int SectionOf(double value, const TsNumFormatSections& sections, bool& showSign) {
  const int count = static_cast<int>(sections.size());
  const Condition first = ConditionOf(sections, 0), second = ConditionOf(sections, 1);
  int si = 0;
  if (first.op == coNotUsed && second.op == coNotUsed) {
    // By sign: positive, negative, zero. Only a lone section shows the sign itself.
    if (value < 0 && count >= 2) si = 1;
    if (value == 0 && count >= 3) si = 2;
    showSign = si == 0 && value < 0;
    return si;
  }
  // The first section whose condition the value meets, else the section after the conditions
  // ("[<=9999999]###-####;(###) ###-####").
  if (first.op != coNotUsed && Meets(value, first))
    si = 0;
  else if (count >= 2 && (second.op == coNotUsed || Meets(value, second)))
    si = 1;
  else if (count >= 3)
    si = 2;
  else
    si = count >= 2 ? 1 : 0;
  // A section meant for negatives shows the number without its sign, as a sign section does:
  // "[<0]" itself, or the one after "[>=0]".
  const bool negativeSection =
      (si == 0 && BelowZero(first)) ||
      (si == 1 && (BelowZero(second) || (second.op == coNotUsed && first.limit == 0 &&
                                         (first.op == coGreaterEqual || first.op == coGreater))));
  showSign = value < 0 && !negativeSection;
  return si;
}

} // namespace

void ConvertFloatToStrInto(double value, const TsNumFormatParams* params, const TFormatSettings& fs,
                           std::string& out, bool excelLeapDay) {
  out.clear();
  if (!std::isfinite(value)) return;
  if (params == nullptr || params->Sections.empty()) {
    AppendGeneral(out, value, fs);
    return;
  }
  const TsCompiledNumFormat& plan = params->Compiled();
  bool signed0 = false;
  const int si = SectionOf(value, params->Sections, signed0);
  const TsNumFormatSection& sec = params->Sections[si];
  const auto& cs = plan.sections[si];
  const auto& els = sec.Elements;
  const bool negative = value < 0;
  value = std::fabs(value);
  if (HasKind(sec.Kind, nkPercent)) value *= 100;
  if (HasKind(sec.Kind, nkHasFactor)) value *= sec.Factor;
  if (!std::isfinite(value)) return;

  DateParts dp;
  if (cs.needsTime || cs.needsDate) {
    // Whole milliseconds, rounded to the precision that the format shows.
    double ms = std::floor(value * MSecsPerDay + 0.5);
    if (cs.msStep > 1) ms = std::floor(ms / cs.msStep + 0.5) * cs.msStep;
    if (!std::isfinite(ms)) return;
    int64_t t;
    if (ms < 0x1p62) {
      const int64_t whole = static_cast<int64_t>(ms);
      t = whole % MSecsPerDay;
      dp.wholeDays = static_cast<double>(whole / MSecsPerDay);
    } else {
      const double tod = std::fmod(ms, static_cast<double>(MSecsPerDay)); // exact for any double
      dp.wholeDays = (ms - tod) / MSecsPerDay;
      t = static_cast<int64_t>(tod);
    }
    dp.msec = static_cast<int>(t % 1000);
    t /= 1000;
    dp.sec = static_cast<int>(t % 60);
    t /= 60;
    dp.min = static_cast<int>(t % 60);
    dp.hour = static_cast<int>(t / 60);
    if (cs.needsDate) {
      // The date follows the sign of the value: serials before 1899-12-30 count backwards.
      double serial = negative ? -dp.wholeDays : dp.wholeDays;
      DecodeDate(serial, dp.year, dp.month, dp.day);
      dp.dow = DayOfWeek(serial);
      // Excel names its day after 28 February 1900 by the 29th, on the 28th's day of the week.
      if (excelLeapDay && dp.year == 1900 && dp.month == 2 && dp.day == 28) dp.day = 29;
    }
  }

  for (const Step& st : cs.steps) {
    switch (st.op) {
    case Op::Literal:
      out += st.text;
      break;
    case Op::ThousandSep:
      out += fs.ThousandSeparator;
      break;
    case Op::DecimalSep:
      out += fs.DecimalSeparator;
      break;
    case Op::DateSep:
      out += fs.DateSeparator;
      break;
    case Op::TimeSep:
      out += fs.TimeSeparator;
      break;
    case Op::General:
      if (signed0) out += '-';
      AppendGeneral(out, value, fs);
      break;
    case Op::Fixed:
      if (st.intZeros >= 0 && value != 0) {
        // The shown digits as they are: the placeholder passes of RenderFixed would change
        // nothing in them, and this runs for every cell of such a column.
        char buf[kShownBuf];
        const size_t n = ShownFixedDigits(value, st.n, buf);
        const size_t ints = n - static_cast<size_t>(st.n);
        if (signed0 && std::any_of(buf, buf + n, [](char c) { return c != '0'; })) out += '-';
        if (ints < static_cast<size_t>(st.intZeros)) out.append(static_cast<size_t>(st.intZeros) - ints, '0');
        out.append(buf, ints);
        out += fs.DecimalSeparator;
        out.append(buf + ints, static_cast<size_t>(st.n));
        break;
      }
      [[fallthrough]];
    case Op::Exponent:
    case Op::Fraction: {
      std::string part = st.op == Op::Fixed      ? RenderFixed(value, st, els, fs)
                         : st.op == Op::Exponent ? RenderExponent(value, st, els, fs)
                                                 : RenderFraction(value, st, els, fs);
      if (signed0 && HasNonZeroDigit(part)) out += '-';
      out += part;
      break;
    }
    case Op::Year:
      if (st.n == 1 || st.n == 2)
        AppendNum(out, dp.year % 100, true);
      else if (st.n == 4)
        AppendNum(out, dp.year, false);
      break;
    case Op::Month:
      if (st.n == 1 || st.n == 2)
        AppendNum(out, dp.month, st.n == 2);
      else if ((st.n == 3 || st.n == 4) && dp.month >= 1 && dp.month <= 12)
        out += st.n == 3 ? fs.ShortMonthNames[dp.month - 1] : fs.LongMonthNames[dp.month - 1];
      break;
    case Op::Day:
      if (st.n == 1 || st.n == 2)
        AppendNum(out, dp.day, st.n == 2);
      else if (st.n == 3 || st.n == 4)
        out += st.n == 3 ? fs.ShortDayNames[dp.dow - 1] : fs.LongDayNames[dp.dow - 1];
      break;
    case Op::Hour:
    case Op::Minute:
    case Op::Second: {
      bool pad = st.n == 2 || st.n == -2;
      if (st.n >= 0) {
        int64_t v = st.op == Op::Hour ? dp.hour : st.op == Op::Minute ? dp.min : dp.sec;
        if (st.op == Op::Hour && st.twelveHour) {
          v %= 12;
          if (v == 0) v = 12;
        }
        AppendNum(out, v, pad);
      } else {
        double total = dp.wholeDays * 24 + dp.hour;
        if (st.op != Op::Hour) total = total * 60 + dp.min;
        if (st.op == Op::Second) total = total * 60 + dp.sec;
        std::string s = WholeText(total);
        if (pad && s.size() < 2) s.insert(0, 1, '0');
        out += s;
      }
      break;
    }
    case Op::Millisecond:
      if (st.n == 1) {
        AppendNum(out, dp.msec / 100, false);
      } else if (st.n == 2) {
        AppendNum(out, dp.msec / 10, true);
      } else if (st.n == 3) {
        std::string s = std::to_string(dp.msec);
        out += std::string(3 - s.size(), '0') + s;
      }
      break;
    case Op::AmPm: {
      bool am = dp.hour < 12;
      std::string lower = st.text;
      for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      size_t slash = st.text.find('/');
      if (lower == "ampm")
        out += am ? fs.TimeAMString : fs.TimePMString;
      else if (slash != std::string::npos)
        out += am ? st.text.substr(0, slash) : st.text.substr(slash + 1);
      else
        out += am ? "AM" : "PM";
      break;
    }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Builders of the built-in format strings.

std::string BuildNumberFormatString(TsNumberFormat kind, const TFormatSettings& fs, int decimals,
                                    int minIntDigits) {
  if (IsDateTimeFormat(kind))
    throw ESpreadsheet("BuildNumberFormatString: Use BuildDateTimeFormatSstring to create a format string "
                       "for date/time values.");
  if (decimals < 0) decimals = fs.CurrencyDecimals;
  decimals = std::min(decimals, 255);
  minIntDigits = std::min(minIntDigits, 255);
  std::string ip = minIntDigits < 1 ? std::string("#") : std::string(static_cast<size_t>(minIntDigits), '0');
  std::string dp = decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), '0') : std::string();
  switch (kind) {
  case nfFixed:
    return ip + dp;
  case nfFixedTh:
    while (ip.size() <= 3)
      ip.insert(0, 1, '#');
    ip.insert(ip.size() - 3, 1, ',');
    return ip + dp;
  case nfExp:
    return ip + dp + "E+00";
  case nfPercentage:
    return ip + dp + "%";
  case nfFraction:
    if (decimals == 0) return "# ?\?/?\?";
    return "# " + std::string(decimals, '?') + "/" + std::string(decimals, '?');
  case nfCurrency:
  case nfCurrencyRed:
    return BuildCurrencyFormatString(kind, fs, decimals, fs.CurrencyFormat, fs.NegCurrFormat,
                                     fs.CurrencyString);
  case nfText:
    return "@";
  default:
    return "";
  }
}

namespace {

// "N" stands for the number pattern, "S" for the symbol.
std::string Fill(const std::string& tmpl, const std::string& number, const std::string& symbol) {
  std::string out;
  for (char c : tmpl) {
    if (c == 'N')
      out += number;
    else if (c == 'S')
      out += symbol;
    else
      out += c;
  }
  return out;
}

} // namespace

std::string BuildCurrencyFormatString(TsNumberFormat kind, const TFormatSettings& fs, int decimals,
                                      int posCurrFormat, int negCurrFormat, const std::string& currencySymbol,
                                      bool accounting) {
  static const char* kPos[] = {"SN", "NS", "S N", "N S"};
  static const char* kNeg[] = {"(SN)", "-SN",  "S-N",  "SN-",  "(NS)", "-NS",  "N-S",   "NS-",
                               "-N S", "-S N", "N S-", "S N-", "S -N", "N- S", "(S N)", "(N S)"};
  if (posCurrFormat < 0) posCurrFormat = fs.CurrencyFormat;
  if (negCurrFormat < 0) negCurrFormat = fs.NegCurrFormat;
  if (posCurrFormat > 3) posCurrFormat = 0;
  if (negCurrFormat > 15) negCurrFormat = 0;
  if (decimals < 0) decimals = fs.CurrencyDecimals;
  decimals = std::min(decimals, 255);
  std::string symbol = currencySymbol == "?" ? fs.CurrencyString : currencySymbol;
  if (!symbol.empty()) symbol = "[$" + symbol + "]";
  const std::string decs =
      decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), '0') : std::string();
  const bool red = kind == nfCurrencyRed;
  if (!symbol.empty()) {
    std::string pos = kPos[posCurrFormat];
    if (accounting) {
      switch (negCurrFormat) {
      case 0:
      case 14:
        pos += "_)";
        break;
      case 3:
      case 11:
        pos += "_-";
        break;
      case 4:
      case 15:
        pos = "_(" + pos;
        break;
      case 5:
      case 8:
        pos = "_-" + pos;
        break;
      default:
        break;
      }
    }
    return Fill(pos, "#,##0" + decs, symbol) + ";" + (red ? "[red]" : "") +
           Fill(kNeg[negCurrFormat], "#,##0" + decs, symbol) + ";" + Fill(pos, "0" + decs, symbol);
  }
  std::string out = "#,##0" + decs + (red ? ";[red]" : ";");
  switch (negCurrFormat) {
  case 0:
  case 14:
  case 15:
    out += "(#,##0" + decs + ")";
    break;
  case 1:
  case 2:
  case 5:
  case 6:
  case 8:
  case 9:
  case 12:
    out += "-#,##0" + decs;
    break;
  default:
    out += "#,##0" + decs + "-";
    break;
  }
  return out + ";0" + decs;
}

namespace {

bool IsLetter(char c, const char* set) {
  return c != 0 && std::strchr(set, c) != nullptr;
}

std::string DayMonthOrMonthYear(const std::string& shortDate, bool dayMonth) {
  std::string s;
  for (char c : shortDate)
    if (!IsLetter(c, dayMonth ? "yY" : "dD")) s += c;
  const char* keep = dayMonth ? "DMdm" : "MYmy";
  size_t b = 0, e = s.size();
  while (b < e && !IsLetter(s[b], keep))
    ++b;
  while (e > b && !IsLetter(s[e - 1], keep))
    --e;
  s = s.substr(b, e - b);
  size_t m = s.find_first_of("Mm");
  if (m != std::string::npos) {
    size_t run = 0;
    while (m + run < s.size() && s[m + run] == s[m])
      ++run;
    if (run < 3) s.insert(m, 3 - run, s[m]);
  }
  return s;
}

} // namespace

std::string BuildDateTimeFormatString(TsNumberFormat kind, const TFormatSettings& fs,
                                      const std::string& mask) {
  switch (kind) {
  case nfShortDateTime:
    return fs.ShortDateFormat + " " + fs.ShortTimeFormat;
  case nfShortDate:
    return fs.ShortDateFormat;
  case nfLongDate:
    return fs.LongDateFormat;
  case nfShortTime:
    return StripAmPmMarker(fs.ShortTimeFormat);
  case nfLongTime:
    return StripAmPmMarker(fs.LongTimeFormat);
  case nfShortTimeAM:
    return fs.ShortTimeFormat.find_first_of("aA") != std::string::npos ? fs.ShortTimeFormat
                                                                       : AddAmPmMarker(fs.ShortTimeFormat);
  case nfLongTimeAM:
    return fs.LongTimeFormat.find_first_of("aA") != std::string::npos ? fs.LongTimeFormat
                                                                      : AddAmPmMarker(fs.LongTimeFormat);
  case nfDayMonth:
    return DayMonthOrMonthYear(fs.ShortDateFormat, true);
  case nfMonthYear:
    return DayMonthOrMonthYear(fs.ShortDateFormat, false);
  case nfTimeInterval:
    return mask.empty() ? std::string("[h]:nn:ss") : AddIntervalBrackets(mask);
  default:
    return "";
  }
}

std::string BuildFractionFormatString(bool mixed, int numeratorDigits, int denominatorDigits) {
  numeratorDigits = std::clamp(numeratorDigits, 0, 4096);
  std::string q(static_cast<size_t>(numeratorDigits), '?');
  std::string out;
  if (denominatorDigits < 0)
    out = q + "/" + std::to_string(-static_cast<int64_t>(denominatorDigits));
  else
    out = q + "/" + std::string(static_cast<size_t>(std::min(denominatorDigits, 4096)), '?');
  return mixed ? "# " + out : out;
}

std::string StripAmPmMarker(const std::string& format) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == 'A' || c == 'a') {
      ++i;
      while (i < format.size() && IsLetter(format[i], "/MPmp"))
        ++i;
      if (i < format.size()) ++i; // the character after the marker
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string AddAmPmMarker(const std::string& format) {
  return StripAmPmMarker(format) + " AM/PM";
}

std::string AddIntervalBrackets(const std::string& format) {
  if (format.empty() || format[0] == '[') return format;
  size_t p = format.find(':');
  if (p == std::string::npos) return "[" + format + "]";
  return "[" + format.substr(0, p) + "]" + format.substr(p);
}
