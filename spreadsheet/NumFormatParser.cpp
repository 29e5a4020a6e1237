/*
 * Turns an Excel-style number format text into sections of tokens and classifies each section. The
 * constructor runs Parse, which starts a section at each ';' and hands runs of characters to
 * scanners that append elements to the last section. Analyze then fills each section's kind bits,
 * decimals, fraction, factor, currency and colour fields, resolves m runs, and matches the rebuilt
 * text against built-in format strings to choose a TsNumberFormat. status_ keeps the first error;
 * once it leaves nfpOk the scan loops stop and AnalyzeSection changes nothing.
 * SectionToFormatString turns tokens back into text for both the classification and
 * GetNumFormatStr.
 */
#include "spreadsheet/NumFormatParser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/format/FloatText.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/SpreadUtils.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerStr(std::string s) {
  for (char& c : s)
    c = Lower(c);
  return s;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && LowerStr(a) == LowerStr(b);
}

// Run lengths arrive as size_t; clamping keeps an absurdly long run from wrapping into a negative
// or small count.
int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Decimals and minimum digits are bytes, so a run of 300 zeros records 255 and a negative count
// records 0.
uint8_t SaturateByte(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Byte count of a UTF-8 character from its lead byte; a continuation or invalid byte counts as 1,
// so a scan always moves forward.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Treats every token kind whose value lies from ntkYear to ntkSecond as a date/time part; used to
// find an m run's neighbours.
bool IsDateTimeToken(TsNumFormatTokenKind t) {
  return t >= ntkYear && t <= ntkSecond;
}

} // namespace

TsNumFormatParser::TsNumFormatParser(std::string_view formatString, const TFormatSettings& fs)
    : settings_(fs) {
  // A text over the limit is not parsed at all: there are no sections, the status is nfpTooLong,
  // and GetNumFormat then answers nfGeneral.
  if (formatString.size() > MaxNumFormatLength) {
    status_ = nfpTooLong;
    return;
  }
  text_.assign(formatString);
  // Excel's system long date: "[$-F800]" shows the settings' long date, whatever the rest of the
  // format says (the rest is only what programs that lack the code would show).
  auto startsWith = [&](std::string_view code) {
    if (text_.size() < code.size()) return false;
    for (size_t i = 0; i < code.size(); ++i)
      if (Lower(text_[i]) != Lower(code[i])) return false;
    return true;
  };
  if (startsWith("[$-F800]")) text_ = settings_.LongDateFormat;
  Parse();
  Analyze();
  // An empty text, including an empty long date substituted above, ends as a single General
  // section.
  if (text_.empty() && !sections_.empty()) sections_[0].NumFormat = nfGeneral;
}

size_t TsNumFormatParser::RunLength(char c) const {
  size_t n = 0;
  while (pos_ + n < text_.size() && text_[pos_ + n] == c)
    ++n;
  return n;
}

void TsNumFormatParser::AddElement(TsNumFormatTokenKind token, int32_t intValue, std::string text, double f) {
  if (sections_.empty()) sections_.emplace_back();
  TsNumFormatElement e;
  e.Token = token;
  e.IntValue = intValue;
  e.TextValue = std::move(text);
  e.FloatValue = f;
  sections_.back().Elements.push_back(std::move(e));
}

void TsNumFormatParser::NewSection() {
  sections_.emplace_back();
}

void TsNumFormatParser::Parse() {
  NewSection();
  // An empty text still yields one section holding a General element.
  if (text_.empty()) {
    AddElement(ntkGeneral);
    return;
  }
  // Parse handles only what may open a section. ScanSection consumes the rest and returns at ';'
  // after starting the next section, so "0;-0" gives two sections.
  while (pos_ < text_.size() && status_ == nfpOk) {
    char c = Cur();
    switch (c) {
    case '"':
      ScanQuotedText();
      break;
    case ':':
      AddElement(ntkDateTimeSep, 0, ":");
      Next();
      break;
    case ';':
      NewSection();
      Next();
      break;
    case 'G':
    case 'g':
      ScanGeneral();
      break;
    case '[':
      ScanBracket();
      break;
    default:
      ScanSection();
      break;
    }
  }
}

// The scanners below start on their first character and leave the position on the first
// character they did not consume.

void TsNumFormatParser::ScanQuotedText() {
  Next(); // opening quote
  // Quoted text runs to the next double quote, with no escapes inside. An unclosed quote sets
  // nfpQuoteExpected and jumps to the end, which stops the scan.
  size_t close = text_.find('"', pos_);
  if (close == std::string::npos) {
    status_ = nfpQuoteExpected;
    pos_ = text_.size();
    return;
  }
  std::string s = text_.substr(pos_, close - pos_);
  pos_ = close + 1;
  // Quoted text becomes a currency symbol only when the settings have a currency string and
  // CurrencySymbolExists accepts it; otherwise it is literal text.
  if (!settings_.CurrencyString.empty() && CurrencySymbolExists(s))
    AddElement(ntkCurrencySymbol, 0, s);
  else
    AddElement(ntkText, 0, s);
}

void TsNumFormatParser::ScanGeneral() {
  // Compares the six letters after the G case-insensitively. A mismatch sets nfpGeneralExpected
  // without moving, which ends every scan loop.
  static const char kRest[] = "eneral";
  for (int i = 0; i < 6; ++i) {
    if (Lower(Peek(1 + i)) != kRest[i]) {
      status_ = nfpGeneralExpected;
      return;
    }
  }
  pos_ += 7;
  AddElement(ntkGeneral);
}

void TsNumFormatParser::ScanUtf8Char(TsNumFormatTokenKind token) {
  if (pos_ >= text_.size()) {
    AddElement(token, 0, "");
    return;
  }
  // Takes the whole UTF-8 character, clipped at the end of the text so a truncated sequence never
  // reads past it.
  size_t n = std::min(Utf8Length(static_cast<unsigned char>(Cur())), text_.size() - pos_);
  AddElement(token, 0, text_.substr(pos_, n));
  pos_ += n;
}

void TsNumFormatParser::ScanBracket() {
  Next(); // "["
  char first = Cur();
  // Locale brackets such as "[$€-407]" give a currency element for the part before '-' and then a
  // country element. A bracket that does not end in ']' sets nfpBadBracket.
  if (first == '$') {
    Next();
    std::string sym;
    while (pos_ < text_.size() && Cur() != '-' && Cur() != ']') {
      sym += Cur();
      Next();
    }
    // An empty symbol, as in "[$-409]", adds no currency element.
    if (!sym.empty()) AddElement(ntkCurrencySymbol, 0, sym);
    if (Cur() == '-') {
      Next();
      while (pos_ < text_.size() && Cur() != ']') {
        sym += Cur();
        Next();
      }
      AddElement(ntkCountry, 0, sym);
    }
    if (Cur() != ']') {
      status_ = nfpBadBracket;
      return;
    }
    Next();
    return;
  }
  if (first == '<' || first == '=' || first == '>') {
    ScanCondition();
    return;
  }
  std::string name;
  char lf = Lower(first);
  // Elapsed-time codes: a run of one letter directly followed by ']' becomes an hour, minute or
  // second element holding the negated run length. For example, "[hh]" gives ntkHour -2, which
  // AnalyzeSection reads as a time interval.
  if (lf == 'h' || lf == 'm' || lf == 'n' || lf == 's') {
    size_t run = RunLength(first);
    char after = pos_ + run < text_.size() ? text_[pos_ + run] : '\0';
    if (after == ']' || after == '\0') {
      TsNumFormatTokenKind t = lf == 'h' ? ntkHour : lf == 's' ? ntkSecond : ntkMinute;
      AddElement(t, -Saturate(static_cast<int64_t>(run)));
      pos_ += run;
      Next(); // "]"
      return;
    }
  }
  // Any other bracket content is read up to ']' and matched as a colour name or as ColorN.
  while (pos_ < text_.size() && Cur() != ']') {
    name += Cur();
    Next();
  }
  if (pos_ >= text_.size()) return; // an unclosed bracket at the end adds nothing
  Next();                           // "]"
  std::string n = LowerStr(name);
  static const struct {
    const char* name;
    int32_t color;
  } kColors[] = {{"red", 0x0000FF},   {"black", 0},       {"blue", 0xFF0000},   {"white", 0xFFFFFF},
                 {"green", 0x00FF00}, {"cyan", 0xFFFF00}, {"magenta", 0xFF00FF}};
  for (const auto& c : kColors) {
    if (n == c.name) {
      AddElement(ntkColor, c.color);
      return;
    }
  }
  // "[Color 10]" gives colour 10. Spaces around the number are trimmed and one sign is allowed; at
  // most nine characters keep std::stoi within int32_t.
  if (n.rfind("color", 0) == 0) {
    std::string num = n.substr(5);
    size_t b = num.find_first_not_of(' ');
    size_t e = num.find_last_not_of(' ');
    num = b == std::string::npos ? std::string() : num.substr(b, e - b + 1);
    bool ok = !num.empty() && num.size() <= 9;
    size_t i = num[0] == '-' || num[0] == '+' ? 1 : 0;
    ok = ok && i < num.size();
    for (; ok && i < num.size(); ++i)
      ok = IsDigit(num[i]);
    if (!ok) {
      status_ = nfpBadColorIndex;
      return;
    }
    AddElement(ntkColor, std::stoi(num));
    return;
  }
  status_ = nfpBadBracket;
}

void TsNumFormatParser::ScanCondition() {
  // [<100], [>=0], [<> 5]: the operator (a TsCompareOperation) and the number it compares with.
  std::string op;
  // Reads at most two operator characters; a pair not in the list below maps to coNotUsed and is
  // rejected.
  while (op.size() < 2 && (Cur() == '<' || Cur() == '=' || Cur() == '>')) {
    op += Cur();
    Next();
  }
  // "=<" and "=>" are read as the operators they reverse.
  const TsCompareOperation operation = op == "<"                  ? coLess
                                       : op == "<=" || op == "=<" ? coLessEqual
                                       : op == ">"                ? coGreater
                                       : op == ">=" || op == "=>" ? coGreaterEqual
                                       : op == "<>"               ? coNotEqual
                                       : op == "="                ? coEqual
                                                                  : coNotUsed;
  while (Cur() == ' ')
    Next();
  std::string num;
  while (pos_ < text_.size() && (IsDigit(Cur()) || Cur() == '+' || Cur() == '-' || Cur() == '.')) {
    num += Cur();
    Next();
  }
  while (Cur() == ' ')
    Next();
  double v = 0;
  // The number is read with DefaultFormatSettings rather than the list's settings, matching how
  // SectionToFormatString writes it back. A missing ']', an unknown operator or an unreadable
  // number sets nfpBadBracket.
  if (Cur() != ']' || operation == coNotUsed || !TryStrToFloat(num, v, DefaultFormatSettings())) {
    status_ = nfpBadBracket;
    return;
  }
  Next();
  // The operation goes into IntValue and the compared number into FloatValue, the two fields
  // SectionsEqual compares for conditions.
  AddElement(ntkCondition, operation, "", v);
}

// Takes the whole run of A, M, P and '/' as typed, e.g. "AM/PM" or "a/p", then tags the nearest
// earlier hour element of this section with "AM".
void TsNumFormatParser::ScanAmPm() {
  std::string run;
  while (pos_ < text_.size()) {
    char c = Cur();
    if (c == 'A' || c == 'M' || c == 'P' || c == 'a' || c == 'm' || c == 'p' || c == '/') {
      run += c;
      Next();
    } else {
      break;
    }
  }
  AddElement(ntkAmPm, 0, run);
  auto& els = sections_.back().Elements;
  for (size_t i = els.size(); i-- > 0;) {
    if (els[i].Token == ntkHour) {
      els[i].TextValue = "AM";
      break;
    }
  }
}

// Scans one section until ';', which starts the next section and returns to Parse. The number and
// date/time scanners return on the first character they do not handle, and this loop picks it up.
void TsNumFormatParser::ScanSection() {
  while (pos_ < text_.size() && status_ == nfpOk) {
    char c = Cur();
    switch (c) {
    case ' ':
      AddElement(ntkSpace, 0, " ");
      Next();
      break;
    case '"':
      ScanQuotedText();
      break;
    case '%':
      AddElement(ntkPercent, 0, "%");
      Next();
      break;
    case '(':
    case ')':
      AddElement(ntkSignBracket, 0, std::string(1, c));
      Next();
      break;
    case '@':
      AddElement(ntkTextFormat, 0, "@");
      Next();
      break;
    case '[':
      ScanBracket();
      break;
    case 'G':
    case 'g':
      ScanGeneral();
      break;
    case ':':
      AddElement(ntkDateTimeSep, 0, ":");
      Next();
      break;
    case '#':
    case ',':
    case '-':
    case '.':
    case '0':
    case '?':
      ScanNumber();
      break;
    case 'D':
    case 'H':
    case 'M':
    case 'N':
    case 'Y':
    case 'd':
    case 'h':
    case 'm':
    case 'n':
    case 's':
    case 'y':
      ScanDateTime();
      break;
    case 'A':
    case 'a':
      ScanAmPm();
      break;
    case '*':
      Next();
      ScanUtf8Char(ntkRepeat);
      break;
    // A backslash makes the next single byte literal text; a trailing backslash adds empty text.
    case '\\':
      Next();
      if (pos_ < text_.size()) {
        AddElement(ntkText, 0, std::string(1, Cur()));
        Next();
      } else {
        AddElement(ntkText, 0, "");
      }
      break;
    // "_)" stores ')' as an ntkEmptyCharWidth element, just as '*' above stores its character as
    // ntkRepeat.
    case '_':
      Next();
      ScanUtf8Char(ntkEmptyCharWidth);
      break;
    case ';':
      NewSection();
      Next();
      return;
    default:
      ScanUtf8Char(ntkText);
      break;
    }
  }
}

// Within one number part, decimal switches later digit runs to decimals and fraction switches them
// to denominator digits. Both flags start false each time ScanSection calls in.
void TsNumFormatParser::ScanNumber() {
  bool decimal = false, fraction = false;
  while (pos_ < text_.size() && status_ == nfpOk) {
    char c = Cur();
    switch (c) {
    case '#': {
      size_t run = RunLength('#');
      // A thousands group: "#,##0" has one '#', a comma, then two '#' and one '0', three digits in
      // all, and becomes ntkIntThousands 1, the count of zeros. Commas right after the group scale
      // the value. With other than three digits, scanning resumes just after the comma.
      if (!decimal && !fraction && run == 1 && Peek() == ',') {
        size_t afterComma = pos_ + 2;
        pos_ = afterComma;
        size_t n = RunLength('#');
        pos_ += n;
        size_t z = RunLength('0');
        pos_ += z;
        size_t f = RunLength(',');
        pos_ += f;
        if (n + z == 3) {
          AddElement(ntkIntThousands, static_cast<int32_t>(z), ",");
        } else {
          pos_ = afterComma;
        }
        if (f > 0) AddElement(ntkFactor, Saturate(static_cast<int64_t>(f)), ",");
        break;
      }
      pos_ += run;
      int32_t r = Saturate(static_cast<int64_t>(run));
      if (fraction)
        AddElement(ntkFracDenomOptDigit, r);
      else if (decimal)
        AddElement(ntkOptDecimals, r);
      else
        AddElement(ntkIntOptDigit, r);
      break;
    }
    // Commas after a run of zeros are a scaling factor: "0,," gives ntkIntZeroDigit 1 and
    // ntkFactor 2.
    case '0': {
      size_t run = RunLength('0');
      pos_ += run;
      size_t f = RunLength(',');
      pos_ += f;
      int32_t r = Saturate(static_cast<int64_t>(run));
      if (decimal)
        AddElement(ntkZeroDecimals, r);
      else if (fraction)
        AddElement(ntkFracDenomZeroDigit, r);
      else
        AddElement(ntkIntZeroDigit, r);
      if (f > 0) AddElement(ntkFactor, Saturate(static_cast<int64_t>(f)), ",");
      break;
    }
    case '?': {
      size_t run = RunLength('?');
      pos_ += run;
      int32_t r = Saturate(static_cast<int64_t>(run));
      if (decimal)
        AddElement(ntkSpaceDecimals, r);
      else if (fraction)
        AddElement(ntkFracDenomSpaceDigit, r);
      else
        AddElement(ntkIntSpaceDigit, r);
      break;
    }
    case '.':
      AddElement(ntkDecimalSep, 0, ".");
      decimal = true;
      Next();
      break;
    case ',':
      AddElement(ntkThousandSep, 0, ",");
      Next();
      break;
    case '%':
      AddElement(ntkPercent, 0, "%");
      Next();
      break;
    case '+':
    case '-':
      AddElement(ntkSign, 0, std::string(1, c));
      Next();
      break;
    // The last integer digit run before '/' becomes the numerator. In "# ?/?" the space ends the
    // first number part, so the first '?' opens a new one as ntkIntSpaceDigit and is turned into
    // the numerator here; '#' stays the integer part.
    case '/': {
      AddElement(ntkFracSymbol, 0, "/");
      fraction = true;
      Next();
      auto& els = sections_.back().Elements;
      for (size_t i = els.size(); i-- > 0;) {
        TsNumFormatTokenKind t = els[i].Token;
        if (t == ntkIntOptDigit || t == ntkIntZeroDigit || t == ntkIntSpaceDigit) {
          els[i].Token = t == ntkIntOptDigit    ? ntkFracNumOptDigit
                         : t == ntkIntZeroDigit ? ntkFracNumZeroDigit
                                                : ntkFracNumSpaceDigit;
          break;
        }
      }
      break;
    }
    // "0.00E+00" gives ntkExpChar "E", ntkExpSign "+" and ntkExpDigits 2.
    case 'E':
    case 'e': {
      AddElement(ntkExpChar, 0, std::string(1, c));
      Next();
      if (pos_ < text_.size()) {
        char s = Cur();
        if (s == '+' || s == '-') AddElement(ntkExpSign, 0, std::string(1, s));
        Next();
      }
      size_t run = RunLength('0');
      if (run > 0) {
        AddElement(ntkExpDigits, Saturate(static_cast<int64_t>(run)));
        pos_ += run;
      }
      break;
    }
    case 'G':
    case 'g':
      ScanGeneral();
      break;
    default:
      // After '/', a run of digits is a fixed denominator, capped at the int32_t maximum: "?/16"
      // gives ntkFracDenomFixed 16. Elsewhere, a digit from 1 to 9 is one character of literal
      // text.
      if (c >= '1' && c <= '9') {
        if (fraction) {
          int64_t v = 0;
          while (pos_ < text_.size() && IsDigit(Cur())) {
            v = std::min<int64_t>(v * 10 + (Cur() - '0'), std::numeric_limits<int32_t>::max());
            Next();
          }
          AddElement(ntkFracDenomFixed, static_cast<int32_t>(v));
        } else {
          AddElement(ntkText, 0, std::string(1, c));
          Next();
        }
        break;
      }
      return; // ends the number part
    }
  }
}

// Each run of one character becomes one element whose value is the run length, e.g. "yyyy" gives
// ntkYear 4. Runs compare exact characters, so "Dd" gives two day elements of 1.
void TsNumFormatParser::ScanDateTime() {
  while (pos_ < text_.size() && status_ == nfpOk) {
    char c = Cur();
    char lc = Lower(c);
    switch (lc) {
    case 'y':
    case 'd':
    case 'h':
    case 's': {
      size_t run = RunLength(c);
      pos_ += run;
      TsNumFormatTokenKind t = lc == 'y' ? ntkYear : lc == 'd' ? ntkDay : lc == 'h' ? ntkHour : ntkSecond;
      AddElement(t, Saturate(static_cast<int64_t>(run)));
      break;
    }
    // m and n runs keep their letter in TextValue and stay ntkMonthOrMinute until AnalyzeSection
    // decides between month and minute.
    case 'm':
    case 'n': {
      size_t run = RunLength(c);
      pos_ += run;
      AddElement(ntkMonthOrMinute, Saturate(static_cast<int64_t>(run)), std::string(1, c));
      break;
    }
    case '/':
    case ':':
      AddElement(ntkDateTimeSep, 0, std::string(1, c));
      Next();
      break;
    case ',':
    case '-':
      AddElement(ntkText, 0, std::string(1, c));
      Next();
      break;
    // Fractional seconds: in "ss.000" the '.' and the first '0' are skipped, and the remaining run
    // of 2 plus that first zero gives ntkMillisecond 3. Any other '.' is a date separator, as in
    // "dd.mm.yyyy".
    case '.': {
      char n = Peek();
      if (n == '0' || n == 'z' || n == 'Z') {
        AddElement(ntkDecimalSep, 0, ".");
        Next();
        Next(); // the first 0/z/Z
        size_t run = RunLength(n);
        pos_ += run;
        AddElement(ntkMillisecond, Saturate(static_cast<int64_t>(run) + 1));
      } else {
        AddElement(ntkDateTimeSep, 0, ".");
        Next();
      }
      break;
    }
    case '[':
      ScanBracket();
      break;
    case 'a':
      ScanAmPm();
      break;
    // An escaped character is kept as ntkEscaped, which SectionToFormatString writes back with its
    // backslash.
    case '\\':
      Next();
      if (pos_ < text_.size()) {
        AddElement(ntkEscaped, 0, std::string(1, Cur()));
        Next();
      }
      break;
    default:
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------

void TsNumFormatParser::Analyze() {
  for (size_t i = 0; i < sections_.size(); ++i)
    AnalyzeSection(static_cast<int>(i));
  if (sections_.size() >= 2 && sections_[1].NumFormat == nfCurrencyRed) {
    for (auto& s : sections_)
      if (s.NumFormat == nfCurrency) s.NumFormat = nfCurrencyRed;
  }
}

void TsNumFormatParser::AnalyzeSection(int index) {
  if (status_ != nfpOk) return;
  TsNumFormatSection& s = sections_[index];
  s.Kind = 0;
  s.NumFormat = nfGeneral;
  s.Decimals = 0;
  s.MinIntDigits = 0;
  s.Factor = 0;
  s.FracInt = s.FracNumerator = s.FracDenominator = 0;
  s.CurrencySymbol.clear();
  s.Color = 0;
  if (s.Elements.size() == 1 && s.Elements[0].Token == ntkGeneral) {
    s.NumFormat = nfGeneral;
    return;
  }
  // n holds the length of the latest integer digit run and becomes FracInt at '/'. The numerator,
  // already retokenised by ScanNumber, is therefore not counted: "?/?" gives FracInt 0, while "#
  // ?/?" gives 1.
  int32_t n = 0;
  bool monthOrMinute = false, exp = false, frac = false, currency = false;
  for (auto& e : s.Elements) {
    switch (e.Token) {
    case ntkYear:
    case ntkMonth:
    case ntkDay:
      s.Kind |= KindBit(nkDate);
      break;
    case ntkHour:
    case ntkMinute:
    case ntkSecond:
    case ntkMillisecond:
      s.Kind |= KindBit(nkTime);
      if (e.IntValue < 0) s.Kind |= KindBit(nkTimeInterval);
      // The last time element decides Decimals: in "ss.000" the second sets 0 and the milliseconds
      // then set 3.
      s.Decimals = e.Token == ntkMillisecond ? SaturateByte(e.IntValue) : 0;
      break;
    case ntkMonthOrMinute:
      monthOrMinute = true;
      break;
    case ntkIntOptDigit:
    case ntkIntSpaceDigit:
      n = e.IntValue;
      break;
    case ntkIntZeroDigit:
      n = e.IntValue;
      s.MinIntDigits = SaturateByte(e.IntValue);
      break;
    case ntkIntThousands:
      s.Kind |= KindBit(nkHasThousandSep);
      break;
    case ntkZeroDecimals:
      s.Decimals = SaturateByte(e.IntValue);
      break;
    case ntkExpChar:
      if (exp) {
        status_ = nfpMultipleExponent;
        return;
      }
      exp = true;
      s.Kind |= KindBit(nkExp);
      break;
    case ntkPercent:
      s.Kind |= KindBit(nkPercent);
      break;
    case ntkFactor:
      // Each comma divides by 1000: "0,," has IntValue 2, so FloatValue and Factor become 10^-6.
      if (e.IntValue != 0) {
        e.FloatValue = std::pow(10.0, -3.0 * e.IntValue);
        s.Factor = e.FloatValue;
        s.Kind |= KindBit(nkHasFactor);
      }
      break;
    case ntkFracSymbol:
      if (frac) {
        status_ = nfpMultipleFraction;
        return;
      }
      frac = true;
      s.Kind |= KindBit(nkFraction);
      s.FracInt = n;
      break;
    case ntkFracNumSpaceDigit:
    case ntkFracNumZeroDigit:
      s.FracNumerator = e.IntValue;
      break;
    case ntkFracDenomSpaceDigit:
    case ntkFracDenomZeroDigit:
      s.FracDenominator = e.IntValue;
      break;
    case ntkFracDenomFixed:
      s.FracDenominator = -e.IntValue;
      break;
    case ntkCurrencySymbol:
      if (currency) {
        status_ = nfpMultipleCurrency;
        return;
      }
      currency = true;
      s.Kind |= KindBit(nkCurrency);
      s.CurrencySymbol = e.TextValue;
      break;
    case ntkColor:
      s.Kind |= KindBit(nkHasColor);
      s.Color = static_cast<TsColor>(e.IntValue);
      break;
    case ntkTextFormat:
      s.Kind |= KindBit(nkText);
      break;
    default:
      break;
    }
  }
  const TsNumFormatKinds dt = KindBit(nkDate) | KindBit(nkTime);
  const TsNumFormatKinds numeric =
      KindBit(nkPercent) | KindBit(nkExp) | KindBit(nkCurrency) | KindBit(nkFraction);
  // A section may not show both a date/time and a percent, exponent, currency or fraction; such a
  // text sets nfpDateTimeMixed.
  if ((s.Kind & dt) && (s.Kind & numeric)) {
    status_ = nfpDateTimeMixed;
    return;
  }
  if (sections_.size() == 1 && s.Kind == KindBit(nkText)) {
    s.NumFormat = nfText;
    return;
  }
  s.NumFormat = nfCustom;
  if ((s.Kind & dt) || monthOrMinute) {
    // Resolve m/n runs into months or minutes by their neighbours.
    auto& els = s.Elements;
    for (size_t i = 0; i < els.size(); ++i) {
      if (els[i].Token != ntkMonthOrMinute) continue;
      int next = -1, prev = -1;
      for (size_t j = i + 1; j < els.size() && next < 0; ++j)
        if (IsDateTimeToken(els[j].Token)) next = els[j].Token;
      for (size_t j = i; j-- > 0 && prev < 0;)
        if (IsDateTimeToken(els[j].Token)) prev = els[j].Token;
      // The next date/time element decides first, then the previous one: "mm/dd" and "yyyy/mm" are
      // months, while "mm:ss" and "hh:mm" are minutes. An m with no deciding neighbour, as in
      // "mmmm", is a month and marks the section as a date.
      if (next == ntkYear || next == ntkDay) {
        els[i].Token = ntkMonth;
      } else if (next == ntkSecond) {
        els[i].Token = ntkMinute;
      } else if (prev == ntkYear || prev == ntkDay) {
        els[i].Token = ntkMonth;
      } else if (prev == ntkHour) {
        els[i].Token = ntkMinute;
      } else {
        els[i].Token = ntkMonth;
        s.Kind |= KindBit(nkDate);
      }
    }
    if (HasKind(s.Kind, nkTimeInterval)) {
      s.NumFormat = nfTimeInterval;
      return;
    }
    // The text compared is the whole format, rebuilt from every section and joined by ';'.
    const std::string fmt = GetFormatString();
    for (int k = nfShortDateTime; k <= nfMonthYear; ++k) {
      TsNumberFormat kind = static_cast<TsNumberFormat>(k);
      std::string built = BuildDateTimeFormatString(kind, settings_);
      if (SameNoCase(built, fmt)) {
        s.NumFormat = kind;
        return;
      }
      // Each built-in kind from nfShortDateTime to nfMonthYear is also tried with DateSeparator
      // for '/', TimeSeparator for ':' and 'm' for 'n'. The two AM kinds keep every '/'.
      for (char& c : built) {
        if (c == '/' && kind != nfShortTimeAM && kind != nfLongTimeAM)
          c = settings_.DateSeparator;
        else if (c == ':')
          c = settings_.TimeSeparator;
        else if (c == 'n')
          c = 'm';
      }
      if (SameNoCase(built, fmt)) {
        s.NumFormat = kind;
        return;
      }
    }
    return;
  }
  // Numeric sections try first the fraction string built from the section's fraction fields. They
  // then try the fixed, fixed-with-thousands, exponent and percentage strings built with the
  // section's decimals; the first equal one wins.
  const std::string fmt = GetFormatString();
  if (SameNoCase(fmt, BuildFractionFormatString(s.FracInt > 0, s.FracNumerator, s.FracDenominator))) {
    s.NumFormat = nfFraction;
  } else {
    for (TsNumberFormat kind : {nfFixed, nfFixedTh, nfExp, nfPercentage}) {
      if (SameNoCase(fmt, BuildNumberFormatString(kind, settings_, s.Decimals, 1))) {
        s.NumFormat = kind;
        break;
      }
    }
  }
  // A section with a currency symbol that matched nothing becomes a currency kind, red when its
  // colour is 0x0000FF as set by "[red]".
  if (s.NumFormat == nfCustom && HasKind(s.Kind, nkCurrency))
    s.NumFormat = s.Color == 0x0000FF ? nfCurrencyRed : nfCurrency;
}

// ---------------------------------------------------------------------------------------------

TsNumberFormat TsNumFormatParser::GetNumFormat() const {
  if (sections_.empty()) return nfGeneral;
  const auto& s0 = sections_[0];
  // A single section is its own kind, currency included.
  if (s0.NumFormat != nfCurrency || sections_.size() == 1)
    return sections_.size() == 1 ? s0.NumFormat : nfCustom;
  // With a first section of kind nfCurrency, two or three sections answer the second section's
  // kind only when all share its currency symbol and the others are currency kinds. Anything else,
  // four or more sections included, is nfCustom.
  if (sections_.size() == 2) {
    const auto& s1 = sections_[1];
    if (s0.CurrencySymbol == s1.CurrencySymbol && IsCurrencyFormat(s1.NumFormat)) return s1.NumFormat;
    return nfCustom;
  }
  if (sections_.size() == 3) {
    const auto &s1 = sections_[1], &s2 = sections_[2];
    if (s0.CurrencySymbol == s1.CurrencySymbol && s1.CurrencySymbol == s2.CurrencySymbol &&
        IsCurrencyFormat(s1.NumFormat) && IsCurrencyFormat(s2.NumFormat))
      return s1.NumFormat;
    return nfCustom;
  }
  return nfCustom;
}

std::string TsNumFormatParser::GetFormatString() const {
  std::string out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) out += ';';
    out += SectionToFormatString(sections_[i]);
  }
  return out;
}

TsNumFormatSection TsNumFormatParser::GetParsedSection(int index) const {
  if (index < 0 || index >= ParsedSectionCount()) return {};
  return sections_[index];
}

bool TsNumFormatParser::IsDateTimeFormat() const {
  for (const auto& s : sections_)
    if (HasKind(s.Kind, nkDate) || HasKind(s.Kind, nkTime)) return true;
  return false;
}

bool TsNumFormatParser::IsTimeFormat() const {
  for (const auto& s : sections_)
    if (HasKind(s.Kind, nkTime)) return true;
  return false;
}

// Rebuilds text from tokens, capping each repeated count at MaxNumFormatLength so a saturated run
// length cannot build a huge string. Unresolved m runs, country codes and empty-width characters
// produce no text.
std::string TsNumFormatParser::SectionToFormatString(const TsNumFormatSection& section) {
  std::string out;
  auto repeat = [&out](char c, int32_t n) {
    if (n > 0)
      out.append(static_cast<size_t>(std::min<int32_t>(n, static_cast<int32_t>(MaxNumFormatLength))), c);
  };
  for (const auto& e : section.Elements) {
    switch (e.Token) {
    case ntkGeneral:
      out += "General";
      break;
    case ntkText:
      // Literal text is always written quoted, whatever form it was typed in; empty text writes
      // nothing.
      if (!e.TextValue.empty()) out += "\"" + e.TextValue + "\"";
      break;
    case ntkThousandSep:
    case ntkDecimalSep:
    case ntkDateTimeSep:
    case ntkSign:
    case ntkSignBracket:
    case ntkExpChar:
    case ntkExpSign:
      out += e.TextValue;
      break;
    case ntkYear:
      repeat('y', e.IntValue);
      break;
    case ntkMonth:
      repeat('m', e.IntValue);
      break;
    case ntkDay:
      repeat('d', e.IntValue);
      break;
    case ntkHour:
    case ntkMinute:
    case ntkSecond: {
      char c = e.Token == ntkHour ? 'h' : e.Token == ntkMinute ? 'm' : 's';
      if (e.IntValue < 0) {
        out += '[';
        // Negating INT32_MIN would overflow, so it is written as the int32_t maximum; ntkHour -2
        // comes back as "[hh]".
        repeat(c, e.IntValue == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                                    : -e.IntValue);
        out += ']';
      } else {
        repeat(c, e.IntValue);
      }
      break;
    }
    case ntkMillisecond:
    case ntkIntZeroDigit:
    case ntkZeroDecimals:
    case ntkExpDigits:
    case ntkFracNumZeroDigit:
    case ntkFracDenomZeroDigit:
      repeat('0', e.IntValue);
      break;
    case ntkAmPm:
      out += LowerStr(e.TextValue) == "ampm" ? std::string("AM/PM") : e.TextValue;
      break;
    case ntkIntOptDigit:
    case ntkOptDecimals:
    case ntkFracNumOptDigit:
    case ntkFracDenomOptDigit:
      repeat('#', e.IntValue);
      break;
    case ntkIntSpaceDigit:
    case ntkSpaceDecimals:
    case ntkFracNumSpaceDigit:
    case ntkFracDenomSpaceDigit:
      repeat('?', e.IntValue);
      break;
    case ntkIntThousands: {
      static const char* kTh[] = {"#,###", "#,##0", "#,#00", "#,000"};
      // The value counts zeros in the three-digit group, clamped to 0..3, so 1 writes "#,##0".
      out += kTh[std::clamp(e.IntValue, 0, 3)];
      break;
    }
    case ntkPercent:
      out += "%";
      break;
    case ntkFactor:
      for (int32_t i = 0; i < e.IntValue && i < static_cast<int32_t>(MaxNumFormatLength); ++i)
        out += e.TextValue;
      break;
    case ntkFracSymbol:
      out += "/";
      break;
    case ntkFracDenomFixed:
      out += std::to_string(e.IntValue);
      break;
    case ntkCurrencySymbol:
      if (!e.TextValue.empty()) out += "[$" + e.TextValue + "]";
      break;
    case ntkColor:
      switch (e.IntValue) {
      case 0:
        out += "[black]";
        break;
      case 0x0000FF:
        out += "[red]";
        break;
      case 0x00FF00:
        out += "[green]";
        break;
      case 0x00FFFF:
        out += "[yellow]";
        break;
      case 0xFF0000:
        out += "[blue]";
        break;
      case 0xFF00FF:
        out += "[magenta]";
        break;
      case 0xFFFF00:
        out += "[cyan]";
        break;
      case 0xFFFFFF:
        out += "[white]";
        break;
      default:
        out += "[Color" + std::to_string(e.IntValue) + "]";
        break;
      }
      break;
    case ntkSpace:
      out += " ";
      break;
    case ntkEscaped:
      out += "\\" + e.TextValue;
      break;
    case ntkRepeat:
      out += "*" + e.TextValue;
      break;
    case ntkTextFormat:
      out += "@";
      break;
    case ntkCondition: {
      // Indexed by the operation's value, which is checked against coGreaterEqual; a value outside
      // that range writes no operator. The number uses the default settings, as ScanCondition
      // reads it.
      static const char* const ops[] = {"", "=", "<>", "<", ">", "<=", ">="};
      out += '[';
      out += e.IntValue > 0 && e.IntValue <= coGreaterEqual ? ops[e.IntValue] : "";
      out += FloatToStr(e.FloatValue, DefaultFormatSettings());
      out += ']';
      break;
    }
    case ntkMonthOrMinute:
    case ntkCountry:
    case ntkEmptyCharWidth:
      break;
    }
  }
  return out;
}

bool IsDateTimeFormat(const std::string& formatString) {
  TsNumFormatParser p(formatString, DefaultFormatSettings());
  return p.IsDateTimeFormat();
}
