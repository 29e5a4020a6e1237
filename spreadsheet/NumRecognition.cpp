/*
 * Recognises whether a cell text is a number, a date/time or a Boolean, and which number format to
 * store it with. Numbers lose the settings' currency string before parsing, and their format kind
 * is read from where the separators, exponent and percent sign sit. Dates and times take the
 * built-in kind whose rendering reproduces the text. InitFormatSettings and ReplaceFormatSettings
 * work as a pair: the first writes sentinels and the second replaces exactly those with defaults.
 */
#include "spreadsheet/NumRecognition.h"

#include <cctype>
#include <cmath>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/SpreadNumUtils.h"

bool IsNumberValue(const std::string& text, bool autoDetect, const TFormatSettings& fs, double& number,
                   TsNumberFormat& kind, int& decimals, std::string& currencySymbol, std::string& warning) {
  number = 0;
  kind = nfGeneral;
  decimals = 0;
  warning.clear();
  currencySymbol = fs.CurrencyString;
  std::string s = text;
  // RemoveCurrencySymbol gets the settings' currency string and the text copy. Only when it
  // reports a removal is the rest tested as negative currency text, which becomes a leading minus;
  // an empty rest is no number.
  if (RemoveCurrencySymbol(currencySymbol, s)) {
    if (IsNegativeCurrencyText(s)) {
      if (s.empty()) {
        currencySymbol.clear();
        return false;
      }
      s.insert(0, 1, '-');
    }
  } else {
    currencySymbol.clear();
  }
  char decSep = 0, thSep = 0;
  bool ok;
  // With autoDetect the parser reports the separators it used. Otherwise a separator from the
  // settings counts as used whenever it occurs anywhere in the text.
  if (autoDetect) {
    ok = TryStrToFloatAuto(s, number, decSep, thSep, warning);
  } else {
    ok = TryStrToFloat(s, number, fs);
    if (s.find(fs.DecimalSeparator) != std::string::npos) decSep = fs.DecimalSeparator;
    if (s.find(fs.ThousandSeparator) != std::string::npos) thSep = fs.ThousandSeparator;
  }
  if (!ok) {
    currencySymbol.clear();
    return false;
  }
  // With "." as decimal and "," as thousands separator: "1234.50" gives decimals 2 and nfFixed,
  // "1,234.5" gives nfFixedTh with decimals 1, and "1.25E3" gives decimals 2 and nfExp, since
  // counting stops at the first sign, E or %.
  kind = thSep != 0 ? nfFixedTh : nfGeneral;
  size_t p = decSep != 0 ? s.find(decSep) : std::string::npos;
  if (p != std::string::npos) {
    for (size_t i = p + 1; i < s.size(); ++i) {
      char c = s[i];
      if (c == '+' || c == '-' || c == 'E' || c == 'e') {
        kind = nfExp;
        break;
      }
      if (c == '%') {
        kind = nfPercentage;
        break;
      }
      ++decimals;
    }
    // Only 1 to 8 decimals turn nfGeneral into nfFixed; 9 or more stay nfGeneral.
    if (decimals > 0 && decimals < 9 && kind == nfGeneral) kind = nfFixed;
  } else if (!s.empty()) {
    char last = s.back();
    if (last == '%')
      kind = nfPercentage;
    else if (last == 'E' || last == 'e')
      kind = nfExp;
  }
  return true;
}

// Magnitudes above 1 try the date kinds, and all others (0.5, and exactly 1) the time kinds, in
// listed order. The first kind whose rendering equals the text exactly wins; otherwise kind stays
// nfCustom while the value is still returned.
bool IsDateTimeValue(const std::string& text, const TFormatSettings& fs, double& value,
                     TsNumberFormat& kind) {
  double v = 0;
  if (!TryStrToDateTime(text, v, fs)) return false;
  value = v;
  kind = nfCustom;
  static const TsNumberFormat kDates[] = {nfShortDateTime, nfLongDate, nfShortDate, nfMonthYear, nfDayMonth};
  static const TsNumberFormat kTimes[] = {nfLongTimeAM, nfLongTime, nfShortTimeAM, nfShortTime};
  auto tryKinds = [&](const TsNumberFormat* kinds, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (FormatDateTime(BuildDateTimeFormatString(kinds[i], fs), v, fs) == text) {
        kind = kinds[i];
        return;
      }
    }
  };
  if (std::fabs(v) > 1)
    tryKinds(kDates, 5);
  else
    tryKinds(kTimes, 4);
  return true;
}

bool IsBoolValue(const std::string& text, const std::string& trueText, const std::string& falseText,
                 bool& value) {
  // The true text is compared first, so when both texts match the result is true.
  if (platform::rtl::SameText(text, trueText)) {
    value = true;
    return true;
  }
  if (platform::rtl::SameText(text, falseText)) {
    value = false;
    return true;
  }
  return false;
}

bool HasTwoOccurrences(const std::string& text, char c) {
  int n = 0;
  for (char x : text)
    n += x == c;
  return n == 2;
}

// These sentinels are exactly the ones ReplaceFormatSettings tests for, so both functions must
// change together.
void InitFormatSettings(TFormatSettings& fs) {
  fs.CurrencyFormat = 255;
  fs.NegCurrFormat = 255;
  fs.CurrencyDecimals = 255;
  fs.ThousandSeparator = fs.DecimalSeparator = fs.DateSeparator = fs.TimeSeparator = fs.ListSeparator = '\0';
  fs.CurrencyString.clear();
  fs.ShortDateFormat.clear();
  fs.LongDateFormat.clear();
  fs.TimeAMString.clear();
  fs.TimePMString.clear();
  fs.ShortTimeFormat.clear();
  fs.LongTimeFormat.clear();
  for (auto& s : fs.ShortMonthNames)
    s.clear();
  for (auto& s : fs.LongMonthNames)
    s.clear();
  for (auto& s : fs.ShortDayNames)
    s.clear();
  for (auto& s : fs.LongDayNames)
    s.clear();
  fs.TwoDigitYearCenturyWindow = 0xFFFF;
}

// A field is filled only while it holds its sentinel, so a value deliberately set to it (empty
// text, character 0, 255, 0xFFFF) is replaced as well.
void ReplaceFormatSettings(TFormatSettings& fs, const TFormatSettings& d) {
  auto byte = [](uint8_t& v, uint8_t def) {
    if (v == 255) v = def;
  };
  auto chr = [](char& v, char def) {
    if (v == '\0') v = def;
  };
  auto str = [](std::string& v, const std::string& def) {
    if (v.empty()) v = def;
  };
  byte(fs.CurrencyFormat, d.CurrencyFormat);
  byte(fs.NegCurrFormat, d.NegCurrFormat);
  byte(fs.CurrencyDecimals, d.CurrencyDecimals);
  chr(fs.ThousandSeparator, d.ThousandSeparator);
  chr(fs.DecimalSeparator, d.DecimalSeparator);
  chr(fs.DateSeparator, d.DateSeparator);
  chr(fs.TimeSeparator, d.TimeSeparator);
  chr(fs.ListSeparator, d.ListSeparator);
  str(fs.CurrencyString, d.CurrencyString);
  str(fs.ShortDateFormat, d.ShortDateFormat);
  str(fs.LongDateFormat, d.LongDateFormat);
  str(fs.TimeAMString, d.TimeAMString);
  str(fs.TimePMString, d.TimePMString);
  str(fs.ShortTimeFormat, d.ShortTimeFormat);
  str(fs.LongTimeFormat, d.LongTimeFormat);
  for (size_t i = 0; i < 12; ++i) {
    str(fs.ShortMonthNames[i], d.ShortMonthNames[i]);
    str(fs.LongMonthNames[i], d.LongMonthNames[i]);
  }
  for (size_t i = 0; i < 7; ++i) {
    str(fs.ShortDayNames[i], d.ShortDayNames[i]);
    str(fs.LongDayNames[i], d.LongDayNames[i]);
  }
  if (fs.TwoDigitYearCenturyWindow == 0xFFFF) fs.TwoDigitYearCenturyWindow = d.TwoDigitYearCenturyWindow;
}
