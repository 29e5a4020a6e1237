/*
 * Decides from sample cell texts whether a column can take a numeric, fixed-decimal or long-text
 * type. The four type tests share AllValuesPass, which skips cells past a short row and empty or
 * N/A cells, and fails at the first value its test rejects. SampleColumnFixedDecimals walks the
 * rows itself with the same skips and also reads each cell's decimal count from the parallel
 * table. The type tests differ in what they accept: a plain decimal text, an integer whose text
 * reads back unchanged, or a float or 64-bit integer text.
 */
#include "session/SampleColumnTests.h"

#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

bool ColumnInRange(const TSampleRows& Rows, int Column) {
  // Only the first row's width decides; later, shorter rows are skipped cell by cell.
  return !Rows.empty() && Column >= 0 && static_cast<size_t>(Column) < Rows.front().size();
}

bool IsNotAvailable(std::string_view V) {
  // Exactly three characters, with N and A in either case: "n/a" matches, " N/A" does not.
  return V.size() == 3 && (V[0] == 'N' || V[0] == 'n') && V[1] == '/' && (V[2] == 'A' || V[2] == 'a');
}

// Optional sign, digits with an optional fraction (or a fraction alone), optional exponent.
bool IsDecimalNumber(std::string_view S) {
  // Digits counts both sides of the point, so ".5" and "5." pass and "." fails. "-1.5e+3" passes,
  // "1e" fails for its empty exponent, and "1.5x" fails the final end check.
  size_t I = 0, N = S.size();
  if (I < N && (S[I] == '+' || S[I] == '-')) ++I;
  size_t Digits = 0;
  while (I < N && std::isdigit(static_cast<unsigned char>(S[I])))
    ++I, ++Digits;
  if (I < N && S[I] == '.') {
    ++I;
    while (I < N && std::isdigit(static_cast<unsigned char>(S[I])))
      ++I, ++Digits;
  }
  if (Digits == 0) return false;
  if (I < N && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < N && (S[I] == '+' || S[I] == '-')) ++I;
    size_t ExpDigits = 0;
    while (I < N && std::isdigit(static_cast<unsigned char>(S[I])))
      ++I, ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  return I == N;
}

template <class Int> bool PrintsBackAs(std::string_view S) {
  Int Value{};
  // from_chars must consume the whole text and fails on out-of-range values, so "2147483648" fails
  // for int32.
  auto [Ptr, Ec] = std::from_chars(S.data(), S.data() + S.size(), Value);
  if (Ec != std::errc() || Ptr != S.data() + S.size()) return false;
  // The round trip rejects "+5", "007" and "-0", since their values print as "5", "7" and "0".
  return std::to_string(Value) == S;
}

// The runtime's whole-text 64-bit integer conversion (decimal, or "$"/"0x" hexadecimal).
bool IsInt64Text(std::string_view S) {
  std::int64_t Value = 0;
  return platform::rtl::TryStrToInt64(S, Value);
}

// Text-to-float with the process's number settings ("." decimal, "," thousands): blanks and
// control characters at both ends are trimmed; a thousands separator fails the conversion.
bool IsFloatText(std::string_view Text) {
  // " 1.5 " trims to "1.5" and passes; "1,500" fails.
  const std::string S = platform::rtl::Trim(Text);
  if (S.find(',') != std::string::npos) return false;
  return IsDecimalNumber(S);
}

template <class Test> bool AllValuesPass(const TSampleRows& Rows, int Column, Test Pass) {
  if (!ColumnInRange(Rows, Column)) return false;
  bool Looked = false;
  for (const auto& Row : Rows) {
    if (static_cast<size_t>(Column) >= Row.size()) continue;
    const std::string& V = Row[Column];
    if (V.empty() || IsNotAvailable(V)) continue;
    Looked = true;
    if (!Pass(std::string_view(V))) return false;
  }
  // A column whose sampled cells are all empty or N/A gives false.
  return Looked;
}

} // namespace

bool SampleColumnIsNumber(const TSampleRows& Rows, int Column) {
  return AllValuesPass(Rows, Column,
                       [](std::string_view V) { return V.size() <= 255 && IsDecimalNumber(V); });
}

bool SampleColumnIsInteger(const TSampleRows& Rows, int Column) {
  return AllValuesPass(Rows, Column, [](std::string_view V) { return PrintsBackAs<std::int32_t>(V); });
}

bool SampleColumnIsInt64(const TSampleRows& Rows, int Column) {
  return AllValuesPass(Rows, Column, [](std::string_view V) { return PrintsBackAs<std::int64_t>(V); });
}

bool SampleColumnIsFloat(const TSampleRows& Rows, int Column) {
  // Integer texts the float test rejects, such as a hexadecimal one, still pass through the int64
  // test.
  return AllValuesPass(Rows, Column, [](std::string_view V) { return IsFloatText(V) || IsInt64Text(V); });
}

bool SampleColumnFixedDecimals(const TSampleRows& Rows, const TSampleDecimals& Decimals, int Column,
                               int& Precision, int& Scale) {
  if (!ColumnInRange(Rows, Column)) return false;
  const auto C = static_cast<size_t>(Column);
  int MaxScale = 0, MaxWhole = 0;
  bool Looked = false;
  for (size_t R = 0; R < Rows.size(); ++R) {
    if (C >= Rows[R].size()) continue;
    const std::string& V = Rows[R][C];
    if (V.empty() || IsNotAvailable(V)) continue;
    Looked = true;
    // A cell missing from Decimals reads as -1, so a source without formats never gets a
    // fixed-decimal proposal.
    const int D = R < Decimals.size() && C < Decimals[R].size() ? Decimals[R][C] : -1;
    // Whole numbers ("0") keep their integer proposal; a column of mixed formats its own.
    if (D < 1) return false;
    // The shown text's digits are those of its number (a percentage's two fewer before the
    // point), whatever currency, signs or separators surround them.
    int Digits = 0;
    for (char Ch : V)
      if (Ch >= '0' && Ch <= '9') ++Digits;
    MaxScale = std::max(MaxScale, D);
    // For "1,234.50" with D = 2, six digits are counted, leaving 4 before the point.
    MaxWhole = std::max(MaxWhole, Digits - D);
  }
  // A column with no value looked at, or one needing more than 30 decimals or 65 digits in all, is
  // refused.
  if (!Looked || MaxScale > 30 || MaxWhole + MaxScale > 65) return false;
  Scale = MaxScale;
  // Room before the point is the widest whole part plus 3, and at least 10. Whole part 4 and scale
  // 2 give min(65, 2 + max(10, 7)) = 12.
  Precision = std::min(65, Scale + std::max(10, MaxWhole + 3));
  return true;
}

bool SampleColumnHasLongText(const TSampleRows& Rows, int Column) {
  if (!ColumnInRange(Rows, Column)) return false;
  for (const auto& Row : Rows)
    if (static_cast<size_t>(Column) < Row.size() && Row[Column].size() > 255) return true;
  return false;
}
