// TsWorksheet: a cell's value rendered as text, and a typed text written as the value it spells.
#include "spreadsheet/Worksheet.h"

#include <algorithm>
#include <cmath>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/HTMLAnalyzer.h"
#include "spreadsheet/NumFormatParser.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/Workbook.h"

// ---- reading as text ---------------------------------------------------------------------------

std::string TsWorksheet::ReadAsText(const TCell* cell) const {
  std::string result;
  if (cell && Workbook) ReadAsTextChecked(cell, Workbook->FormatSettings, result);
  return result;
}

void TsWorksheet::ReadAsTextInto(const TCell* cell, std::string& out) const {
  out.clear();
  if (cell && Workbook) ReadAsTextChecked(cell, Workbook->FormatSettings, out);
}

std::string TsWorksheet::ReadAsTextWithSettings(const TCell* cell, const TFormatSettings& fs) const {
  std::string result;
  if (cell && Workbook) ReadAsTextChecked(cell, fs, result);
  return result;
}

void TsWorksheet::ReadAsTextChecked(const TCell* cell, const TFormatSettings& fs, std::string& result) const {
  try {
    ReadAsTextUnchecked(cell, fs, result);
  } catch (const std::exception& Caught) {
    RethrowIfOutOfMemory(Caught);
    // A value that its format cannot show (a fraction beyond range) reads as its general text.
    double v = cell->ContentType == cctDateTime ? cell->DateTimeValue : cell->NumberValue;
    result = std::isnan(v) ? std::string() : FormatGeneral(v, fs);
  }
}

namespace {

// Result comes in empty. LeapDay: the date is Excel's 29 February 1900, which the value (28
// February) cannot hold.
void ShowNumber(double v, const TsNumFormatParams* p, bool dateTime, const TFormatSettings& fs,
                std::string& result, bool leapDay = false) {
  if (!std::isfinite(v)) {
    // No format shows such a number: spreadsheet programs show its spelling, whatever the format.
    result = std::isnan(v) ? "NaN" : v < 0 ? "-INF" : "INF";
  } else if (!dateTime || p) {
    ConvertFloatToStrInto(v, p, fs, result, leapDay);
  } else {
    TsNumberFormat kind = nfShortDateTime;
    if (v - std::trunc(v) == 0)
      kind = nfShortDate;
    else if (std::trunc(v) == 0)
      kind = nfLongTime;
    if (leapDay) {
      const TsNumFormatParams own(TsNumFormatParser(BuildDateTimeFormatString(kind, fs, ""), fs).Sections());
      ConvertFloatToStrInto(v, &own, fs, result, true);
    } else {
      result = FormatDateTime(BuildDateTimeFormatString(kind, fs, ""), v, fs);
    }
  }
}

bool IsExcelLeapDay(const TCell* cell) {
  return cell->ContentType == cctDateTime && (cell->Flags & cfExcelLeapDay) != 0;
}

} // namespace

bool TsWorksheet::ReadAsTextOrDefer(const TCell* cell, std::string& out, TDeferredText& deferred) const {
  out.clear();
  if (!cell || !Workbook) return true;
  // A number with a hyperlink may show its target instead: shown at once, as any other cell.
  if ((cell->ContentType == cctNumber || cell->ContentType == cctDateTime) && !HasHyperlink(cell)) {
    const TsCellFormat* fmt = Workbook->GetPointerToCellFormat(cell->FormatIndex);
    deferred.Params = Workbook->GetNumberFormat(fmt->NumberFormatIndex);
    // The render plan is made now, with the model held: it is only read from then on.
    if (deferred.Params) deferred.Params->Compiled();
    deferred.DateTime = cell->ContentType == cctDateTime;
    deferred.Value = deferred.DateTime ? cell->DateTimeValue : cell->NumberValue;
    deferred.ExcelLeapDay = IsExcelLeapDay(cell);
    return false;
  }
  ReadAsTextChecked(cell, Workbook->FormatSettings, out);
  return true;
}

void TsWorksheet::ShowDeferred(const TDeferredText& deferred, const TFormatSettings& fs, std::string& out) {
  out.clear();
  try {
    ShowNumber(deferred.Value, deferred.Params, deferred.DateTime, fs, out, deferred.ExcelLeapDay);
  } catch (const std::exception& Caught) {
    RethrowIfOutOfMemory(Caught);
    // As ReadAsTextChecked: a value that its format cannot show reads as its general text.
    out = std::isnan(deferred.Value) ? std::string() : FormatGeneral(deferred.Value, fs);
  }
}

// Result comes in empty.
void TsWorksheet::ReadAsTextUnchecked(const TCell* cell, const TFormatSettings& fs,
                                      std::string& result) const {
  switch (cell->ContentType) {
  case cctText:
    result.assign(cell->TextValue());
    break;
  case cctNumber:
  case cctDateTime: {
    const TsCellFormat* fmt = Workbook->GetPointerToCellFormat(cell->FormatIndex);
    const bool dateTime = cell->ContentType == cctDateTime;
    ShowNumber(dateTime ? cell->DateTimeValue : cell->NumberValue,
               Workbook->GetNumberFormat(fmt->NumberFormatIndex), dateTime, fs, result, IsExcelLeapDay(cell));
    break;
  }
  case cctBool:
    result = cell->BoolValue ? "TRUE" : "FALSE";
    break;
  case cctError:
    result = GetErrorValueStr(cell->ErrorValue);
    break;
  case cctEmpty:
  case cctFormula:
    break;
  }
  if (result.empty() && HasHyperlink(cell))
    if (const TsHyperlink* h = FindHyperlink(cell)) result = h->Target;
}

// ---- typed text --------------------------------------------------------------------------------

namespace {
int CountChar(const std::string& s, char c) {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}
} // namespace

void TsWorksheet::WriteCellValueAsString(TCell* cell, const std::string& text) {
  WriteCellValueAsString(cell, text, Workbook->FormatSettings);
}

TCell* TsWorksheet::WriteCellValueAsStringAt(uint32_t row, uint32_t col, const std::string& text) {
  TCell* c = GetCell(row, col);
  WriteCellValueAsString(c, text);
  return c;
}

namespace {

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Which of the recognisers after the currency one can take s, judged from its first bytes, so
// that the texts of a sheet are mostly ruled out without a parse. Each answer is only a
// necessary condition of the recogniser it stands for:
// - a fraction holds digits, spaces and a slash, nothing else;
// - a number starts, after blanks, with a sign, a digit or the decimal separator, and its first
//   digits are followed by the separator, an exponent or the end (blanks may trail);
// - a date or a time starts, after blanks, with a digit.
// Run is the count of those first digits and Lead the value of the first ten of them.
struct TsSpellCandidates {
  bool Fraction, Number, DateTime;
  size_t Run;
  uint64_t Lead;
};

// Inline: it is most of the work on a text that is no value, and its callers are few.
[[gnu::always_inline]] inline TsSpellCandidates SpellCandidates(std::string_view s, char decimal) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && static_cast<unsigned char>(s[i]) < 33)
    ++i;
  const char first = i < n ? s[i] : '\0';
  TsSpellCandidates may{};
  // Most texts fail the character test at their first bytes: it goes before the search.
  may.Fraction =
      n != 0 &&
      std::all_of(s.begin(), s.end(), [](char c) { return IsAsciiDigit(c) || c == ' ' || c == '/'; }) &&
      s.find('/') != std::string_view::npos;
  may.DateTime = IsAsciiDigit(first);
  if (first == '+' || first == '-') ++i;
  const size_t start = i;
  uint64_t lead = 0;
  for (; i < n; ++i) {
    const unsigned digit = static_cast<unsigned char>(s[i]) - unsigned('0');
    if (digit > 9) break;
    if (i - start < 10) lead = lead * 10 + digit;
  }
  may.Run = i - start;
  may.Lead = lead;
  may.Number =
      (first == '+' || first == '-' || IsAsciiDigit(first) || first == decimal) &&
      (i == n || s[i] == decimal || s[i] == 'e' || s[i] == 'E' || static_cast<unsigned char>(s[i]) < 33);
  return may;
}

} // namespace

bool MaySpellValue(std::string_view text, const TFormatSettings& fs) {
  const size_t pc = text.find('%');
  if (pc != std::string_view::npos && pc == text.size() - 1) text.remove_suffix(1);
  if (HoldsCurrencySymbol(text)) return true;
  const TsSpellCandidates may = SpellCandidates(text, fs.DecimalSeparator);
  return may.Fraction || may.Number || may.DateTime;
}

TsSpelledValue SpellValueIfAny(std::string_view text, const TFormatSettings& fs, TsSpelling& out) {
  return SpellValueIfAny(text, fs, YearComesFirst(fs), out);
}

TsSpelledValue SpellValueIfAny(std::string_view text, const TFormatSettings& fs, bool yearFirst,
                               TsSpelling& out) {
  std::string_view s = text;
  // A percentage ends with its only percent sign: a text that ends otherwise is not searched.
  const bool percent = !s.empty() && s.back() == '%' && s.find('%') == s.size() - 1;
  if (percent) s.remove_suffix(1);
  // A text that starts with a letter (not the decimal separator) can only be a currency: each
  // other recogniser needs a digit, a sign, a blank or a separator first.
  const bool letter =
      !s.empty() && static_cast<unsigned char>((s[0] | 0x20) - 'a') < 26 && s[0] != fs.DecimalSeparator;
  TsSpellCandidates may{};
  if (!letter) {
    may = SpellCandidates(s, fs.DecimalSeparator);
    // A date's first digits follow its blanks, without a sign.
    may.DateTime = may.DateTime && (yearFirst || !DigitsLeadNoMonthDayOrHour(may.Run, may.Lead));
  }
  // A currency is read only from a text that holds a symbol, with an amount around it.
  const bool currency = MayBeCurrencyText(s, fs.DecimalSeparator);
  if (!currency && !may.Fraction && !may.Number && !may.DateTime) return TsSpelledValue::None;
  out.Text.assign(s);
  out.Percent = percent;
  out.Value = 0;
  out.Symbol.clear();
  if (currency && TryStrToCurrency(out.Text, out.Value, out.Symbol, fs)) return TsSpelledValue::Currency;
  if (may.Fraction && TryFractionStrToFloat(out.Text, out.Value, out.Mixed, out.Digits))
    return TsSpelledValue::Fraction;
  if (may.Number && TryStrToFloat(out.Text, out.Value, fs)) return TsSpelledValue::Number;
  if (may.DateTime && TryStrToDateTime(out.Text, out.Value, fs)) return TsSpelledValue::DateTime;
  return TsSpelledValue::None;
}

TsSpelledValue SpellValue(std::string_view text, const TFormatSettings& fs, TsSpelling& out) {
  out.Text.assign(text);
  size_t pc = out.Text.find('%');
  out.Percent = pc != std::string::npos && pc == out.Text.size() - 1;
  if (out.Percent) out.Text.pop_back();
  const std::string& s = out.Text;
  if (TryStrToCurrency(s, out.Value, out.Symbol, fs)) return TsSpelledValue::Currency;
  const TsSpellCandidates may = SpellCandidates(s, fs.DecimalSeparator);
  if (may.Fraction && TryFractionStrToFloat(s, out.Value, out.Mixed, out.Digits))
    return TsSpelledValue::Fraction;
  if (may.Number && TryStrToFloat(s, out.Value, fs)) return TsSpelledValue::Number;
  if (may.DateTime && TryStrToDateTime(s, out.Value, fs)) return TsSpelledValue::DateTime;
  return TsSpelledValue::None;
}

void TsWorksheet::WriteCellValueAsString(TCell* cell, const std::string& text, const TFormatSettings& fs) {
  WriteCellValueAsString(cell, text, fs, nullptr, TsSpelledValue::None);
}

void TsWorksheet::WriteSpelledValue(TCell* cell, const std::string& text, const TFormatSettings& fs,
                                    const TsSpelling& spelling, TsSpelledValue kind) {
  WriteCellValueAsString(cell, text, fs, &spelling, kind);
}

void TsWorksheet::WriteCellValueAsString(TCell* cell, const std::string& text, const TFormatSettings& fs,
                                         const TsSpelling* spelled, TsSpelledValue spelledKind) {
  if (!cell) return;
  DeleteFormula(cell);
  if (text.empty()) {
    WriteText(cell, std::string_view());
    return;
  }
  if (text[0] == '\'') {
    WriteText(cell, std::string_view(text).substr(1));
    return;
  }
  bool autoDetect = (Options & soAutoDetectCellType) != 0;
  cell->FormatIndex = GetEffectiveCellFormatIndex(cell);
  const TsCellFormat& fmt0 = CellFormatOf(cell);
  const TsNumFormatParams* p = Workbook->GetNumberFormat(fmt0.NumberFormatIndex);
  TsNumberFormat cellNf = fmt0.NumberFormat;
  bool textFormat = IsTextParams(p);
  if (!autoDetect && textFormat) {
    WriteText(cell, text);
    return;
  }
  TsSpelling own;
  const TsSpelledValue kind = spelled ? spelledKind : SpellValue(text, fs, own);
  const TsSpelling& spelling = spelled ? *spelled : own;
  const std::string& s = spelling.Text;
  const bool percent = spelling.Percent;
  double value = spelling.Value;
  const std::string& symbol = spelling.Symbol;
  const bool mixed = spelling.Mixed;
  const int digits = spelling.Digits;
  bool written = false;
  if (kind == TsSpelledValue::Currency) {
    if (autoDetect)
      WriteCurrencyWithSymbol(cell, value, nfCurrencyRed, -1, symbol, -1, -1);
    else
      WriteNumber(cell, value);
    written = true;
  } else if (kind == TsSpelledValue::Fraction) {
    WriteNumber(cell, value);
    if (autoDetect) WriteFractionFormat(cell, mixed, digits, digits);
    written = true;
  } else if (kind == TsSpelledValue::Number) {
    if (!autoDetect)
      WriteNumber(cell, value);
    else if (percent)
      WriteNumberWithDecimals(cell, value / 100, nfPercentage, 2, 1);
    else if (IsDateTimeParams(p))
      WriteNumberWithDecimals(cell, value, nfGeneral, 2, 1);
    else
      WriteNumber(cell, value);
    written = true;
  } else if (kind == TsSpelledValue::DateTime) {
    if (!autoDetect) {
      WriteDateTime(cell, value);
    } else if (value >= 1 || std::isnan(value)) {
      if (value - std::trunc(value) == 0)
        WriteDateTimeWithFormat(cell, value, s.find(' ') == std::string::npos ? nfShortDate : nfShortDateTime,
                                "");
      else if (IsDateTimeFormat(cellNf))
        WriteDateTime(cell, value);
      else
        WriteDateTimeWithFormat(cell, value, nfShortDateTime, "");
    } else if (IsTimeParams(p)) {
      WriteDateTime(cell, value);
    } else {
      std::string upper = s;
      for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      bool ampm = upper.find("AM") != std::string::npos || upper.find("PM") != std::string::npos;
      bool seconds = CountChar(s, fs.TimeSeparator) == 2;
      TsNumberFormat nf =
          ampm ? (seconds ? nfLongTimeAM : nfShortTimeAM) : (seconds ? nfLongTime : nfShortTime);
      WriteDateTimeWithFormat(cell, value, nf, "");
    }
    written = true;
  }
  if (!written) {
    std::string plain;
    TsRichTextParams runs;
    HTMLToRichText(Workbook, ReadCellFont(cell), text, plain, runs);
    WriteText(cell, plain, runs);
    return;
  }
  if (autoDetect && textFormat) {
    WriteNumberFormat(cell, nfText, "");
    WriteText(cell, text);
  }
}
