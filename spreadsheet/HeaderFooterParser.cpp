/*
 * Splits a page header/footer text into elements for the left, centre and right sections and
 * composes an equivalent text back from them. Parse walks the text once, collecting literal
 * characters in PendingText and flushing them as a text element before each code, line break or
 * section switch. Unless fonts are ignored, every element records the FontList index of the font
 * in effect, adding a copy when no equal entry exists. A section switch resets the current font to
 * DefaultFont. BuildHeaderFooter starts each section from DefaultFont and writes only the font
 * codes that differ from the font already in effect.
 */
#include "spreadsheet/HeaderFooterParser.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/SpreadsheetError.h"

namespace {

// The position of a letter is its style bit: Parse toggles that bit on reading "&" plus the
// letter, and BuildHeaderFooter writes the letter for each bit that differs.
const char StyleLetters[] = "BIUESHOYX";

// Default FontClass: makes plain TsHeaderFooterFont objects.
std::unique_ptr<TsHeaderFooterFont> NewHeaderFooterFont() {
  return std::make_unique<TsHeaderFooterFont>();
}

// Equality within the default tolerance of double comparisons.
bool SameDouble(double a, double b) {
  // The tolerance is 1e-12 of the smaller magnitude, but never below 1e-12. Example: 10 and
  // 10.000000000005 give eps 1e-11 and a difference of 5e-12, so they count as equal.
  double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= eps;
}

// The whole string must be one finite number, read with "." as the decimal point whatever the
// locale. "&." yields "." and "&1.2.3" yields "1.2.3"; both throw EConvertError, which leaves
// Parse.
double PointStrToFloat(const std::string& s) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
    throw EConvertError("\"" + s + "\" is an invalid float");
  return v;
}

// Copies the four font fields directly, without virtual dispatch.
void CopyFont(TsHeaderFooterFont& to, const TsHeaderFooterFont& from) {
  to.FontName = from.FontName;
  to.FontSize = from.FontSize;
  to.Style = from.Style;
  to.Color = from.Color;
}

} // namespace

void TsHeaderFooterFont::Assign(const TsHeaderFooterFont& source) {
  CopyFont(*this, source);
}

// Only the four style flags below are mapped; every other style bit ends up cleared.
void TsHeaderFooterFont::Assign(const TsFont& source) {
  FontName = source.FontName;
  FontSize = source.Size;
  Style = 0;
  if (source.Style & fssBold) Style |= 1u << hfsBold;
  if (source.Style & fssItalic) Style |= 1u << hfsItalic;
  if (source.Style & fssUnderline) Style |= 1u << hfsUnderline;
  if (source.Style & fssStrikeOut) Style |= 1u << hfsStrikeout;
  Color = 0;
}

std::unique_ptr<TsHeaderFooterFont> TsHeaderFooterFont::CreateFromFont(const TsFont& font) {
  auto f = std::make_unique<TsHeaderFooterFont>();
  f->Assign(font);
  return f;
}

TsHeaderFooterParser::TsHeaderFooterParser()
    : FCurrFont(std::make_unique<TsHeaderFooterFont>()), FontClass(NewHeaderFooterFont) {}

// The current font starts as a copy of the default, so elements before any font code get the
// default font.
TsHeaderFooterParser::TsHeaderFooterParser(const std::string& text, TsHeaderFooterFontList* fontList,
                                           const TsHeaderFooterFont* defaultFont) {
  if (!fontList) throw ESpreadsheet("[TsHeaderFooterParser.Create] FontList must not be nil.");
  if (!defaultFont) throw ESpreadsheet("[TsHeaderFooterParser.Create] DefaultFont must not be nil.");
  FontClass = NewHeaderFooterFont;
  FontList = fontList;
  DefaultFont = defaultFont;
  FCurrFont = std::make_unique<TsHeaderFooterFont>();
  FCurrFont->Assign(*defaultFont);
  Text = text;
  Parse();
}

// With IgnoreFonts set and no FontList, font codes are still consumed but change nothing, and
// every element gets FontIndex -1.
TsHeaderFooterParser::TsHeaderFooterParser(const std::string& text)
    : FCurrFont(std::make_unique<TsHeaderFooterFont>()), IgnoreFonts(true), FontClass(NewHeaderFooterFont) {
  Text = text;
  Parse();
}

// Linear search returning the first match: names compare case-insensitively, sizes through
// SameDouble, and style and colour exactly.
int TsHeaderFooterParser::FindCurrentFont() const {
  if (!FontList) return -1;
  for (size_t i = 0; i < FontList->size(); ++i) {
    const auto& f = *(*FontList)[i];
    if (platform::rtl::SameText(f.FontName, FCurrFont->FontName) &&
        SameDouble(f.FontSize, FCurrFont->FontSize) && f.Style == FCurrFont->Style &&
        f.Color == FCurrFont->Color)
      return static_cast<int>(i);
  }
  return -1;
}

// Reusing an equal entry means elements with the same font share one index; a new entry is made by
// FontClass and is a copy, not FCurrFont itself.
int TsHeaderFooterParser::AddCurrentFont() {
  if (IgnoreFonts || !FontList) return -1;
  int idx = FindCurrentFont();
  if (idx >= 0) return idx;
  auto font = FontClass();
  font->Assign(*FCurrFont);
  FontList->push_back(std::move(font));
  return static_cast<int>(FontList->size()) - 1;
}

// Every element, including line breaks and fields, records the font in effect; only text elements
// take PendingText.
void TsHeaderFooterParser::AddElement(TsHeaderFooterToken token) {
  TsHeaderFooterElement e;
  e.Token = token;
  if (token == hftText) {
    e.TextValue = std::move(PendingText);
    PendingText.clear();
  }
  e.FontIndex = AddCurrentFont();
  FSections[static_cast<size_t>(CurrSection)].push_back(std::move(e));
}

void TsHeaderFooterParser::FlushText() {
  // Nothing is added when no text is pending, so adjacent codes produce no empty text elements.
  if (!PendingText.empty()) AddElement(hftText);
}

void TsHeaderFooterParser::SetCurrSection(TsHeaderFooterSectionIndex section) {
  // An illegal index throws before pending text is flushed or the font reset.
  if (section < hfsLeft || section > hfsRight)
    throw ESpreadsheet("[TsHeaderFooterParser.SetCurrSection] Illegal index.");
  // Flushing first keeps the pending text in the section it was typed in. The font reset stops,
  // for example, an "&B" in the left section from carrying into the right one.
  FlushText();
  if (!IgnoreFonts && DefaultFont) CopyFont(*FCurrFont, *DefaultFont);
  CurrSection = section;
}

void TsHeaderFooterParser::Parse() {
  const std::string& t = Text;
  size_t n = t.size();
  size_t i = 0;
  // Text before any &L, &C or &R lands in the centre section.
  CurrSection = hfsCenter;
  // A NUL character ends parsing as if the text ended there.
  while (i < n && t[i] != '\0') {
    char c = t[i];
    if (c == '\r' || c == '\n') {
      FlushText();
      AddElement(hftNewLine);
      // "\r\n" counts as a single line break.
      i += (c == '\r' && i + 1 < n && t[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c != '&') {
      PendingText += c;
      ++i;
      continue;
    }
    // A lone "&" at the very end is dropped.
    if (++i >= n) break;
    c = t[i];
    if (c == '&') {
      PendingText += '&';
      ++i;
      continue;
    }
    FlushText();
    // Font name code: for &"Arial,Bold" the name is "Arial". The part after the comma is skipped
    // up to the closing quote and not interpreted; i = e + 1 steps past that quote.
    if (c == '"') {
      size_t e = i + 1;
      while (e < n && t[e] != '"' && t[e] != ',')
        ++e;
      std::string name = t.substr(i + 1, e - i - 1);
      if (e < n && t[e] == ',') {
        while (e < n && t[e] != '"')
          ++e;
      }
      if (!IgnoreFonts) FCurrFont->FontName = name;
      i = e + 1;
      continue;
    }
    // Font size code: a run of digits and dots, so "&12" sets 12 and "&12.5" sets 12.5.
    if ((c >= '0' && c <= '9') || c == '.') {
      size_t e = i;
      while (e < n && ((t[e] >= '0' && t[e] <= '9') || t[e] == '.'))
        ++e;
      double size = PointStrToFloat(t.substr(i, e - i));
      if (!IgnoreFonts) FCurrFont->FontSize = size;
      i = e;
      continue;
    }
    // Colour code: only digits and upper-case A to F are read. "&KFF0000" passes "#FF0000" to
    // HTMLColorStrToColor.
    if (c == 'K') {
      size_t e = i + 1;
      while (e < n && ((t[e] >= '0' && t[e] <= '9') || (t[e] >= 'A' && t[e] <= 'F')))
        ++e;
      if (!IgnoreFonts) {
        std::string color = "#";
        color.append(t, i + 1, e - i - 1);
        FCurrFont->Color = HTMLColorStrToColor(color);
      }
      i = e;
      continue;
    }
    // The remaining codes are a single letter, consumed here.
    ++i;
    switch (c) {
    case 'L':
      SetCurrSection(hfsLeft);
      break;
    case 'C':
      SetCurrSection(hfsCenter);
      break;
    case 'R':
      SetCurrSection(hfsRight);
      break;
    case 'A':
      AddElement(hftSheetName);
      break;
    case 'Z':
      AddElement(hftPath);
      break;
    case 'F':
      AddElement(hftFileName);
      break;
    case 'D':
      AddElement(hftDate);
      break;
    case 'T':
      AddElement(hftTime);
      break;
    case 'P':
      AddElement(hftPage);
      break;
    case 'N':
      AddElement(hftPageCount);
      break;
    case 'G':
      AddElement(hftImage);
      break;
    default:
      // Style letters toggle, so "&B...&B" turns bold on and then off again. Letters that are
      // neither codes nor style letters are skipped.
      for (int bit = 0; bit < 9; ++bit)
        if (c == StyleLetters[bit] && !IgnoreFonts) FCurrFont->Style ^= (1u << bit);
      break;
    }
  }
  FlushText();
}

// Empty sections are left out entirely. Within a section, font codes are written before an element
// only where its list font differs from the font in effect; elements with FontIndex -1 get no font
// codes.
std::string TsHeaderFooterParser::BuildHeaderFooter() {
  static const char* const SectionCodes[] = {"&L", "&C", "&R"};
  // Indexed by token value; the entries for text and line break are empty because those tokens are
  // written separately.
  static const char* const FieldCodes[] = {"", "", "&A", "&Z", "&F", "&D", "&T", "&P", "&N", "&G"};
  std::string result;
  for (size_t s = 0; s < 3; ++s) {
    if (FSections[s].empty()) continue;
    result += SectionCodes[s];
    TsHeaderFooterFont inEffect;
    if (DefaultFont) CopyFont(inEffect, *DefaultFont);
    for (const auto& e : FSections[s]) {
      if (FontList && e.FontIndex >= 0 && static_cast<size_t>(e.FontIndex) < FontList->size()) {
        TsHeaderFooterFont& f = *(*FontList)[static_cast<size_t>(e.FontIndex)];
        // An empty name in the list entry is replaced with the default name in the list itself, so
        // FontList is changed by this call.
        if (f.FontName.empty() && DefaultFont) f.FontName = DefaultFont->FontName;
        if (!platform::rtl::SameText(f.FontName, inEffect.FontName)) result += "&\"" + f.FontName + "\"";
        // Any difference above 0.01 writes a size code; rounding is half away from zero, so 10.5
        // gives "&11" and -10.5 gives -11.
        if (std::fabs(f.FontSize - inEffect.FontSize) > 0.01) {
          // Sizes are written as whole points; absurd sizes are clamped rather than overflowing.
          double r = f.FontSize > 0 ? std::trunc(f.FontSize + 0.5) : std::trunc(f.FontSize - 0.5);
          r = std::max(-2147483648.0, std::min(r, 2147483647.0));
          result += '&';
          result += std::to_string(static_cast<long long>(r));
        }
        // XOR leaves the differing bits. Parse toggles on each letter, so parsing the output
        // restores the same Style.
        for (int bit = 0; bit < 9; ++bit)
          if (((f.Style ^ inEffect.Style) >> bit) & 1u) {
            result += '&';
            result += StyleLetters[bit];
          }
        if (f.Color != inEffect.Color) result += "&K" + ColorToHTMLColorStr(f.Color, true).substr(2);
        // This font is now in effect and is the base for comparing the next element.
        CopyFont(inEffect, f);
      }
      switch (e.Token) {
      case hftText:
        for (char c : e.TextValue) {
          result += c;
          // "&" is doubled so Parse reads it back as a literal "&".
          if (c == '&') result += '&';
        }
        break;
      case hftNewLine:
        result += "\r\n";
        break;
      default:
        if (e.Token >= hftSheetName && e.Token <= hftImage) result += FieldCodes[e.Token];
        break;
      }
    }
  }
  return result;
}

bool TsHeaderFooterParser::SectionHasImage(TsHeaderFooterSectionIndex section) const {
  // Out-of-range indexes report no image instead of throwing.
  if (section < hfsLeft || section > hfsRight) return false;
  for (const auto& e : FSections[static_cast<size_t>(section)])
    if (e.Token == hftImage) return true;
  return false;
}
