#pragma once
// The process-wide list of known currency symbols, used to recognise money amounts in text and
// currency symbols in number formats. It starts with "USD", "$" and the default settings'
// currency string, and only grows. Lookups ignore ASCII case; the empty symbol is never known.
#include <string>
#include <string_view>
#include <vector>

#include "platform/format/FormatSettings.h"

// Appends the symbol unless it is empty or already known.
void AddCurrencySymbol(const std::string& symbol);
bool CurrencySymbolExists(const std::string& symbol);
// Whether one of the known symbols occurs in the text (as it is written there, case and all).
bool HoldsCurrencySymbol(std::string_view text);
// False only where TryStrToCurrency fails on the text with a decimal separator: a text that holds
// no symbol, or bytes no amount holds too far apart for one symbol to cover them. Most texts of
// words are ruled out from a few bytes at their end.
bool MayBeCurrencyText(std::string_view text, char decimal);
// The symbols in order of addition.
std::vector<std::string> CurrencySymbols();

// Deletes the first (case-sensitive) occurrence of the symbol from the text and trims the rest
// (characters below 33); false, text unchanged, when it does not occur or is empty.
bool RemoveCurrencySymbol(const std::string& symbol, std::string& text);
// "(x)", "-x" or "x-": removes the marks, trims and answers true; false otherwise.
bool IsNegativeCurrencyText(std::string& text);
// A number with a known currency symbol before or after it; value negated for a negative text.
bool TryStrToCurrency(const std::string& text, double& value, std::string& symbol, const TFormatSettings& fs);
