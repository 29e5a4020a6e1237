#pragma once
// Number texts of spreadsheet cells come in many notations (decimal commas, thousands
// separators, currency prefixes, yes/no words, hexadecimal digits, NumberInt(5) wrappers). The
// parser recognises the notation of a column from one value and turns values of that notation
// into plain number texts: "." as decimal separator for SQL literals, the computer's own
// separator for values bound to parameters.
#include <string>

enum TNumberFormat {
  nfUndefined,
  nfNethedland,
  nfBoolean,
  nfHex,
  nfDollar,
  nfNumberInt,
  nfNumberLong,
  nfNormal
};

// "nfNormal" for nfNormal and so on.
std::string NumberFormatName(TNumberFormat Kind);

class TNumberFormatParser {
public:
  TNumberFormatParser();

  char SystemDecimalSeparator;
  char ImportDecimalSeparator;

  TNumberFormat DetectKind(const std::string& Value) const;
  // Target "DB" gives the text for a parameter, anything else ("SQL") the text of a literal.
  // Raises EConvertError for a hexadecimal value beyond 64 bits, and for a Netherlands value
  // whose dots are no thousands separators (12.5 would otherwise silently become 125).
  std::string FormatNumber(const std::string& Value, TNumberFormat Kind, const std::string& Target) const;

private:
  std::string NormalText(const std::string& Value, bool DB) const;
};

// True when S is a plain number literal: -?digits[.digits][(e|E)[+-]digits].
bool IsPlainNumberLiteral(const std::string& S);
