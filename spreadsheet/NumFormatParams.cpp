/*
 * Answers what a parsed format amounts to: the single format kind it maps to, its text rebuilt
 * section by section, and whether another section list equals it token by token, which is how the
 * format list shares entries. The free predicates read only the first section's kind bits and
 * answer false for a null pointer or a format without sections.
 */
#include "spreadsheet/NumFormatParams.h"

#include "spreadsheet/NumFormatParser.h"

TsNumFormatParams::~TsNumFormatParams() = default;

TsNumberFormat TsNumFormatParams::GetNumFormat() const {
  switch (Sections.size()) {
  case 0:
    return nfGeneral;
  case 1:
    return Sections[0].NumFormat;
  case 2:
  // Two or three sections keep a kind only when it is a currency kind shared by all: two sections
  // both nfCurrencyRed answer nfCurrencyRed, while nfCurrency with nfCurrencyRed answers nfCustom.
  case 3: {
    TsNumberFormat nf = Sections[0].NumFormat;
    if (!IsCurrencyFormat(nf)) return nfCustom;
    for (const auto& s : Sections)
      if (s.NumFormat != nf) return nfCustom;
    return nf;
  }
  default:
    return nfCustom;
  }
}

std::string TsNumFormatParams::GetNumFormatStr() const {
  std::string out;
  for (size_t i = 0; i < Sections.size(); ++i) {
    if (i > 0) out += ';';
    out += TsNumFormatParser::SectionToFormatString(Sections[i]);
  }
  return out;
}

namespace {

// Tokens whose text is part of the format compare by TextValue; the others compare by their
// numbers below.
bool ComparesText(TsNumFormatTokenKind t) {
  switch (t) {
  case ntkText:
  case ntkThousandSep:
  case ntkDecimalSep:
  case ntkAmPm:
  case ntkDateTimeSep:
  case ntkSign:
  case ntkSignBracket:
  case ntkExpChar:
  case ntkExpSign:
  case ntkPercent:
  case ntkFracSymbol:
  case ntkCurrencySymbol:
  case ntkCountry:
  case ntkSpace:
  case ntkEscaped:
  case ntkRepeat:
  case ntkEmptyCharWidth:
  case ntkTextFormat:
    return true;
  default:
    return false;
  }
}

} // namespace

bool TsNumFormatParams::SectionsEqual(const TsNumFormatSections& other) const {
  if (Sections.size() != other.size()) return false;
  for (size_t s = 0; s < Sections.size(); ++s) {
    const auto& a = Sections[s];
    const auto& b = other[s];
    if (a.Elements.size() != b.Elements.size()) return false;
    // Two sections without elements are equal whatever their other fields hold.
    if (a.Elements.empty()) continue;
    if (a.NumFormat != b.NumFormat || a.Decimals != b.Decimals || a.FracInt != b.FracInt ||
        a.FracNumerator != b.FracNumerator || a.FracDenominator != b.FracDenominator ||
        a.CurrencySymbol != b.CurrencySymbol || a.Color != b.Color)
      return false;
    for (size_t i = 0; i < a.Elements.size(); ++i) {
      const auto& x = a.Elements[i];
      const auto& y = b.Elements[i];
      if (x.Token != y.Token) return false;
      if (ComparesText(x.Token)) {
        if (x.TextValue != y.TextValue) return false;
      } else if (x.Token == ntkCondition) {
        if (x.FloatValue != y.FloatValue || x.IntValue != y.IntValue) return false;
      } else if (x.Token != ntkGeneral && x.Token != ntkFracDenomFixed) {
        if (x.IntValue != y.IntValue) return false;
      }
    }
  }
  return true;
}

namespace {
const TsNumFormatSection* First(const TsNumFormatParams* p) {
  return p != nullptr && !p->Sections.empty() ? &p->Sections[0] : nullptr;
}
} // namespace

bool IsDateTimeParams(const TsNumFormatParams* params) {
  const auto* s = First(params);
  return s != nullptr && (HasKind(s->Kind, nkDate) || HasKind(s->Kind, nkTime));
}

bool IsTimeParams(const TsNumFormatParams* params) {
  const auto* s = First(params);
  return s != nullptr && HasKind(s->Kind, nkTime) && !HasKind(s->Kind, nkDate);
}

bool IsTimeIntervalParams(const TsNumFormatParams* params) {
  const auto* s = First(params);
  return s != nullptr && HasKind(s->Kind, nkTimeInterval);
}

bool IsTextParams(const TsNumFormatParams* params) {
  const auto* s = First(params);
  // Requires the text bit alone, so a section with another bit beside it, such as the colour in
  // "[red]@", is not a text format.
  return s != nullptr && s->Kind == KindBit(nkText);
}
