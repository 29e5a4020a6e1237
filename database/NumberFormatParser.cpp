#include "database/NumberFormatParser.h"

#include "core/AppSettings.h"
#include "database/DBImportSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>

using platform::rtl::LowerCase;
using platform::rtl::Trim;

namespace {

const char* const Yes = "\xE6\x98\xAF"; // U+662F
const char* const No = "\xE5\x90\xA6";  // U+5426

bool StartsWith(const std::string& S, const char* P) {
  return S.rfind(P, 0) == 0;
}

std::string ReplaceChar(const std::string& S, char From, char To) {
  std::string R = S;
  for (auto& C : R)
    if (C == From) C = To;
  return R;
}

std::string RemoveChar(const std::string& S, char What) {
  std::string R;
  R.reserve(S.size());
  for (char C : S)
    if (C != What) R += C;
  return R;
}

// In the Netherlands notation every "." must start a group of exactly three digits before the
// next "." or ",", else the dot was meant as a decimal point and removing it would change the value.
void CheckNetherlandsDots(const std::string& V) {
  for (size_t P = V.find('.'); P != std::string::npos; P = V.find('.', P + 1)) {
    size_t E = P + 1;
    while (E < V.size() && V[E] >= '0' && V[E] <= '9')
      ++E;
    bool GroupEnds = E == V.size() || V[E] == '.' || V[E] == ',' || V[E] == '-' || V[E] == ' ';
    if (E - P - 1 != 3 || !GroupEnds)
      throw EConvertError(
          "'" + V + "' is not a number in the column's notation (decimal comma, \".\" between thousands)");
  }
}

} // namespace

std::string NumberFormatName(TNumberFormat Kind) {
  static const char* const Names[] = {"nfUndefined", "nfNethedland", "nfBoolean",    "nfHex",
                                      "nfDollar",    "nfNumberInt",  "nfNumberLong", "nfNormal"};
  return Names[static_cast<int>(Kind)];
}

TNumberFormatParser::TNumberFormatParser()
    : SystemDecimalSeparator(GetDecimalSeparator()),
      ImportDecimalSeparator(TDBImportSettings::DecimalSeparator()) {}

TNumberFormat TNumberFormatParser::DetectKind(const std::string& Value) const {
  if (!Value.empty() && Value.back() == '-') return nfNethedland;
  size_t Comma = Value.find(',');
  if (Comma != std::string::npos && Comma + 1 < Value.size()) {
    std::string A = Value.substr(Comma + 1);
    // A "." after the comma makes the comma a thousands separator (1,234.56): taking it as a
    // decimal comma would turn the number into 1.23456.
    // Nor is a comma before anything but three digits a thousands separator ("1,5E3").
    const bool Group =
        A.size() == 3 && std::all_of(A.begin(), A.end(), [](char C) { return C >= '0' && C <= '9'; });
    if (A.find('.') != std::string::npos) {
    } else if (!Group) {
      if (A.find(',') == std::string::npos) return nfNethedland;
    } else if (Value.substr(0, Comma) == "0" || SystemDecimalSeparator == ',') {
      return nfNethedland;
    }
  }
  std::string L = LowerCase(Trim(Value));
  if (L == "true" || L == "false" || L == "y" || L == "n" || L == "yes" || L == "no" || L == Yes || L == No)
    return nfBoolean;
  if (!Value.empty()) {
    bool AllHex = true, Letter = false;
    for (char C : Value) {
      if (C >= 'A' && C <= 'F')
        Letter = true;
      else if (C < '0' || C > '9') {
        AllHex = false;
        break;
      }
    }
    // "1E5" is a decimal number with an exponent, never hexadecimal.
    if (AllHex && Letter && !IsPlainNumberLiteral(Value)) return nfHex;
  }
  std::string T = Trim(Value);
  if (StartsWith(T, "$") || StartsWith(T, "US$")) return nfDollar;
  if (StartsWith(T, "NumberInt")) return nfNumberInt;
  if (StartsWith(T, "NumberLong")) return nfNumberLong;
  return nfNormal;
}

std::string TNumberFormatParser::FormatNumber(const std::string& Value, TNumberFormat Kind,
                                              const std::string& Target) const {
  const bool DB = Target == "DB";
  std::string R;
  switch (Kind) {
  case nfNethedland:
    if (DB && SystemDecimalSeparator == ',') {
      R = Value;
    } else {
      R = Value;
      if (!R.empty() && R.back() == '-') R = "-" + R.substr(0, R.find('-'));
      CheckNetherlandsDots(R);
      R = ReplaceChar(RemoveChar(R, '.'), ',', '.');
    }
    break;
  case nfBoolean: {
    std::string L = LowerCase(Trim(Value));
    // A number in a yes/no column stays the number ("1" is no "0").
    if (IsPlainNumberLiteral(L)) {
      R = L;
      break;
    }
    R = (L == "true" || L == "y" || L == "yes" || L == Yes) ? "1" : "0";
    break;
  }
  case nfHex: {
    unsigned long long V = 0;
    for (char C : Value) {
      int D = C <= '9' ? C - '0' : C - 'A' + 10;
      if (D < 0 || D > 15 || V > (~0ULL >> 4))
        throw EConvertError("'" + Value + "' is not a valid integer value");
      V = V * 16 + static_cast<unsigned>(D);
    }
    if (V > 0x7FFFFFFFFFFFFFFFULL) throw EConvertError("'" + Value + "' is not a valid integer value");
    R = std::to_string(V);
    break;
  }
  case nfDollar: {
    // After the "$" the separators follow the normal rule: "1,234.50" left as it is would be
    // two values in a SQL text and no number at all for a parameter.
    size_t P = Value.find('$');
    R = NormalText(P == std::string::npos ? Value : Value.substr(P + 1), DB);
    break;
  }
  case nfNumberInt:
  case nfNumberLong: {
    const std::string Head = Kind == nfNumberInt ? "NumberInt(" : "NumberLong(";
    size_t P = Value.find(Head);
    R = P == std::string::npos ? std::string() : Value.substr(P + Head.size());
    if (!R.empty() && R.back() == ')') R.pop_back();
    break;
  }
  case nfNormal:
  case nfUndefined:
    R = NormalText(Value, DB);
    break;
  }
  R = platform::rtl::ExtractQuotedStr(R, '\'');
  R = platform::rtl::ExtractQuotedStr(R, '"');
  return Trim(R);
}

std::string TNumberFormatParser::NormalText(const std::string& Value, bool DB) const {
  if (DB && SystemDecimalSeparator == ',') return ReplaceChar(Value, '.', ',');
  if (!DB || SystemDecimalSeparator == '.')
    return ImportDecimalSeparator == ',' ? ReplaceChar(Value, ',', '.') : RemoveChar(Value, ',');
  if (SystemDecimalSeparator > ' ') return ReplaceChar(RemoveChar(Value, ','), '.', SystemDecimalSeparator);
  return Value;
}

bool IsPlainNumberLiteral(const std::string& S) {
  size_t I = 0, N = S.size();
  if (I < N && S[I] == '-') ++I;
  size_t D = I;
  while (I < N && S[I] >= '0' && S[I] <= '9')
    ++I;
  if (I == D) return false;
  if (I < N && S[I] == '.') {
    size_t F = ++I;
    while (I < N && S[I] >= '0' && S[I] <= '9')
      ++I;
    if (I == F) return false;
  }
  if (I < N && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < N && (S[I] == '+' || S[I] == '-')) ++I;
    size_t E = I;
    while (I < N && S[I] >= '0' && S[I] <= '9')
      ++I;
    if (I == E) return false;
  }
  return I == N;
}
