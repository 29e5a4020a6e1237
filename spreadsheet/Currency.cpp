#include "spreadsheet/Currency.h"

#include <cctype>

#include "platform/format/FloatText.h"

namespace {

std::vector<std::string>& List() {
  static std::vector<std::string> list = [] {
    std::vector<std::string> l;
    for (const std::string& s :
         {std::string("USD"), std::string("$"), DefaultFormatSettings().CurrencyString}) {
      bool found = false;
      for (const auto& e : l) {
        if (e.size() != s.size()) continue;
        bool eq = true;
        for (size_t i = 0; i < s.size() && eq; ++i)
          eq = std::tolower(static_cast<unsigned char>(e[i])) ==
               std::tolower(static_cast<unsigned char>(s[i]));
        found = found || eq;
      }
      if (!s.empty() && !found) l.push_back(s);
    }
    return l;
  }();
  return list;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void Trim(std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 33)
    ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 33)
    --e;
  s = s.substr(b, e - b);
}

} // namespace

void AddCurrencySymbol(const std::string& symbol) {
  if (symbol.empty() || CurrencySymbolExists(symbol)) return;
  List().push_back(symbol);
}

bool CurrencySymbolExists(const std::string& symbol) {
  if (symbol.empty()) return false;
  for (const auto& s : List())
    if (SameNoCase(s, symbol)) return true;
  return false;
}

bool HoldsCurrencySymbol(std::string_view text) {
  for (const auto& s : List())
    if (!s.empty() && text.find(s) != std::string_view::npos) return true;
  return false;
}

std::vector<std::string> CurrencySymbols() {
  return List();
}

bool RemoveCurrencySymbol(const std::string& symbol, std::string& text) {
  if (symbol.empty()) return false;
  size_t p = text.find(symbol);
  if (p == std::string::npos) return false;
  text.erase(p, symbol.size());
  Trim(text);
  return true;
}

bool IsNegativeCurrencyText(std::string& text) {
  if (text.empty()) return false;
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    text = text.substr(1, text.size() - 2);
  } else if (text.front() == '-') {
    text.erase(0, 1);
  } else if (text.back() == '-') {
    text.pop_back();
  } else {
    return false;
  }
  Trim(text);
  return true;
}

bool TryStrToCurrency(const std::string& text, double& value, std::string& symbol,
                      const TFormatSettings& fs) {
  value = 0;
  symbol.clear();
  for (const auto& s : List()) {
    if (s.empty() || text.find(s) == std::string::npos) continue; // most texts: without a copy
    std::string copy = text;
    if (!RemoveCurrencySymbol(s, copy)) continue;
    bool negative = IsNegativeCurrencyText(copy);
    double v = 0;
    if (!TryStrToFloat(copy, v, fs)) continue;
    value = negative ? -v : v;
    symbol = s;
    return true;
  }
  return false;
}
