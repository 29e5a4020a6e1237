#include "spreadsheet/Currency.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/format/FloatText.h"
#include "platform/rtl/StrUtils.h"

namespace {

// The bytes the known symbols start with, so that a text is searched for all of them in one
// pass: most texts hold none of them, and the symbols are compared only where one occurs.
struct TFirstBytes {
  std::array<bool, 256> Starts{};
  std::array<char, 4> Bytes{};    // the distinct first bytes while there are at most four
  int Count = 0;                  // how many; more than four: searched one by one
  size_t Longest = 0;             // bytes of the longest symbol
  std::atomic<bool> Ready{false}; // the first symbols are noted (set as the list is made)
#ifdef __SSE2__
  __m128i Probes[4]{}; // each of Bytes in every lane (the first again where there are fewer)
#endif
};

// Constant-initialised: reached without a guard on every text.
TFirstBytes& FirstBytes() {
  static TFirstBytes bytes;
  return bytes;
}

void NoteFirstByte(const std::string& symbol) {
  TFirstBytes& f = FirstBytes();
  f.Longest = std::max(f.Longest, symbol.size());
  const auto b = static_cast<unsigned char>(symbol[0]);
  if (f.Starts[b]) return;
  f.Starts[b] = true;
  if (f.Count < 4) f.Bytes[f.Count] = symbol[0];
  ++f.Count;
#ifdef __SSE2__
  for (int k = 0; k < 4; ++k)
    f.Probes[k] = _mm_set1_epi8(f.Bytes[k < f.Count ? k : 0]);
#endif
}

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
    for (const std::string& s : l)
      NoteFirstByte(s);
    FirstBytes().Ready.store(true, std::memory_order_release);
    return l;
  }();
  return list;
}

} // namespace

void AddCurrencySymbol(const std::string& symbol) {
  if (symbol.empty() || CurrencySymbolExists(symbol)) return;
  List().push_back(symbol);
  NoteFirstByte(symbol);
}

bool CurrencySymbolExists(const std::string& symbol) {
  if (symbol.empty()) return false;
  for (const auto& s : List())
    if (platform::rtl::SameText(s, symbol)) return true;
  return false;
}

bool HoldsCurrencySymbol(std::string_view text) {
  const TFirstBytes& first = FirstBytes();
  if (!first.Ready.load(std::memory_order_acquire)) List();
  // Whether a symbol starts at position i, whose byte starts one.
  auto startsAt = [&](size_t i) {
    for (const auto& s : List())
      if (s[0] == text[i] && text.substr(i, s.size()) == s) return true;
    return false;
  };
  const size_t n = text.size();
#ifdef __SSE2__
  // Sixteen bytes compared with every first byte at once; the last load overlaps bytes seen.
  if (n >= 16 && first.Count <= 4) {
    const __m128i* probes = first.Probes;
    for (size_t at = 0;;) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, probes[0]), _mm_cmpeq_epi8(w, probes[1])),
                       _mm_or_si128(_mm_cmpeq_epi8(w, probes[2]), _mm_cmpeq_epi8(w, probes[3])));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      while (mask) {
        if (startsAt(at + static_cast<size_t>(std::countr_zero(mask)))) return true;
        mask &= mask - 1;
      }
      if (at + 16 == n) return false;
      at = at + 32 <= n ? at + 16 : n - 16;
    }
  }
#endif
  for (size_t i = 0; i < n; ++i)
    if (first.Starts[static_cast<unsigned char>(text[i])] && startsAt(i)) return true;
  return false;
}

namespace {

// The bytes that may stand in what TryStrToCurrency reads once the symbol is taken out: blanks,
// a sign or parentheses, digits, an exponent's letter and a point or comma (the decimal
// separator, if it is one of them). Any other byte (a thousands separator too, and a point that
// is not the separator) makes the amount fail.
constexpr std::array<bool, 256> AmountBytes = [] {
  std::array<bool, 256> may{};
  for (int c = 0; c < 33; ++c)
    may[c] = true;
  for (int c = '0'; c <= '9'; ++c)
    may[c] = true;
  for (char c : {'(', ')', '+', '-', '.', ',', 'e', 'E'})
    may[static_cast<unsigned char>(c)] = true;
  return may;
}();

bool MayStandInAmount(char c) {
  return AmountBytes[static_cast<unsigned char>(c)];
}

} // namespace

bool MayBeCurrencyText(std::string_view text, char decimal) {
  const TFirstBytes& first = FirstBytes();
  if (!first.Ready.load(std::memory_order_acquire)) List();
  // Another separator may stand in an amount: only the symbol search can tell then.
  if (!MayStandInAmount(decimal)) return HoldsCurrencySymbol(text);
  // Every byte that may not stand in an amount lies inside the one symbol taken out, so two such
  // bytes at least the longest symbol's length apart rule the text out. The last one is looked
  // for from the end, where a text of words has one at once; then one far enough before it, at
  // the start (a text of words) or from the farthest place a symbol leaves down to the start.
  size_t end = text.size();
  while (end > 0 && MayStandInAmount(text[end - 1]))
    --end;
  if (end <= first.Longest) return HoldsCurrencySymbol(text);
  if (!MayStandInAmount(text[0])) return false;
  for (size_t k = end - first.Longest; k-- > 1;)
    if (!MayStandInAmount(text[k])) return false;
  return HoldsCurrencySymbol(text);
}

std::vector<std::string> CurrencySymbols() {
  return List();
}

bool RemoveCurrencySymbol(const std::string& symbol, std::string& text) {
  if (symbol.empty()) return false;
  size_t p = text.find(symbol);
  if (p == std::string::npos) return false;
  text.erase(p, symbol.size());
  text = platform::rtl::Trim(text);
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
  text = platform::rtl::Trim(text);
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
