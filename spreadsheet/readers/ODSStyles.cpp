// Data styles (number formats) and the cell, text, table, column and row styles of an
// OpenDocument package.
#include <algorithm>
#include <cmath>

#include "platform/format/FloatText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/xml/Node.h"
#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;
using platform::xml::NodeType;

namespace {

// Digit counts beyond this only make huge format strings; no format shows that many.
constexpr int MaxDigits = 255;

// def is used only when the attribute is absent; a present value, even an empty one, is whatever
// StrToInt makes of it.
int IntAttr(const Node* node, std::string_view name, int def) {
  const auto* a = node->FindAttribute(name);
  if (!a) return def;
  return platform::rtl::StrToInt(a->value);
}

// Clamps into 0..MaxDigits: -2 becomes 0 and 1000 becomes 255. So the counts below never build
// negative or oversized runs of characters.
int Digits(int n) {
  return std::clamp(n, 0, MaxDigits);
}

bool IsElement(const Node* n, std::string_view name) {
  return n->IsElement() && n->Name() == name;
}

// The text of an element, its text nodes joined.
std::string TextOf(const Node* node) {
  // Only direct children are visited, each adding its Value(); an element with no children gives
  // an empty string.
  std::string text;
  for (const Node* t = node->FirstChild(); t; t = t->NextSibling())
    text += t->Value();
  return text;
}

// A style's literal text as the format string holds it: quoted, so that every character stands
// for itself, also those that are codes of a format (the "h" of " h", the "y" and "s" of " yrs",
// the "M" after a number shown in millions); a quote mark itself goes escaped. A text of Plain
// characters only (which read as themselves, or as the separators they are) stays as it is.
std::string Literal(std::string_view text, std::string_view plain = " -()") {
  // Empty text also comes back unchanged, since no character fails the plain test. Example: kg
  // becomes "kg" in quotes, and a"b becomes "a"\""b". The quote closes, an escaped quote follows,
  // and a new quote opens.
  if (text.find_first_not_of(plain) == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text)
    if (c == '"')
      out += "\"\\\"\"";
    else
      out += c;
  return out + '"';
}

// The literal text of a percentage style: its "%" is the percent sign, which scales the number.
std::string LiteralAroundPercent(std::string_view text) {
  // Splits at each %, quoting the pieces in between but never the signs themselves. Example: %ile
  // gives an empty piece, the %, then the quoted ile. A text of " %" stays " %", because a lone
  // space is plain.
  std::string out;
  size_t from = 0;
  for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', from)) {
    out += Literal(text.substr(from, at - from)) + '%';
    from = at + 1;
  }
  return out + Literal(text.substr(from));
}

// The integer places of a number with texts embedded among its digits (OpenDocument's
// number:embedded-text, which LibreOffice writes for "000-00-0000" and "###-####"): one place
// more than the leftmost text's position, so that digits stand on both of its sides; the
// minimum count of digits as "0", the others as "#".
std::string IntegerWithTexts(int minInt, const std::vector<std::pair<int, std::string>>& texts) {
  // Example for 000-00-0000: minimum 9 digits, texts at positions 6 and 4 (the digits to their
  // right). places is max(9, 7, 5) = 9. The loop writes nine 0s from the left and adds a dash
  // after the digits for d = 7 and d = 5, giving 000-00-0000. A text at position 0 is never
  // written, and places is capped at MaxDigits.
  int places = minInt;
  for (const auto& [position, text] : texts)
    places = std::max(places, position + 1);
  places = std::min(places, MaxDigits);
  std::string out;
  for (int d = places; d >= 1; --d) {
    out += d <= minInt ? '0' : '#';
    for (const auto& [position, text] : texts)
      if (position == d - 1 && position > 0) out += Literal(text);
  }
  return out;
}

} // namespace

// The list holds "name:format", and FNumFormatByName maps a name to its list index. emplace keeps
// the first index for a repeated name while the list still grows, so lookups find the first style
// of that name.
void TsSpreadOpenDocReader::AddNumFormatEntry(const std::string& styleName, const std::string& formatStr) {
  FNumFormatByName.emplace(styleName, static_cast<int>(NumFormatList.Count()));
  NumFormatList.Add(styleName + ":" + formatStr);
}

// Returns what follows the first colon, or an empty string when there is none. index must be a
// valid list position; it is not checked.
std::string TsSpreadOpenDocReader::NumFormatStrAt(int index) const {
  const std::string& entry = NumFormatList[static_cast<size_t>(index)];
  size_t colon = entry.find(':');
  return colon == std::string::npos ? std::string() : entry.substr(colon + 1);
}

int TsSpreadOpenDocReader::FindNumFormatByName(const std::string& name) const {
  auto it = FNumFormatByName.find(name);
  return it == FNumFormatByName.end() ? -1 : it->second;
}

// FBoolStyleIndex and FTextStyleIndex are indexed by the returned cell-format index and resized to
// it, one flag per style. A repeated name keeps its first index in FCellStyleByName.
// FDefaultCellStyle takes the first style named exactly Default, case-sensitive, unlike the
// SameText test in ReadCellStyle. FWorkbookFormatByStyle is emptied on every addition.
int TsSpreadOpenDocReader::AddCellStyle(const TsCellFormat& format, bool booleanStyle, bool textStyle) {
  int index = CellFormatList->Add(format);
  FCellStyleByName.emplace(format.Name, index);
  if (FDefaultCellStyle < 0 && format.Name == "Default") FDefaultCellStyle = index;
  FBoolStyleIndex.resize(static_cast<size_t>(index) + 1);
  FBoolStyleIndex[static_cast<size_t>(index)] = booleanStyle;
  FTextStyleIndex.resize(static_cast<size_t>(index) + 1);
  FTextStyleIndex[static_cast<size_t>(index)] = textStyle;
  FWorkbookFormatByStyle.clear();
  return index;
}

int TsSpreadOpenDocReader::FindCellStyleByName(const std::string& name) const {
  auto it = FCellStyleByName.find(name);
  return it == FCellStyleByName.end() ? -1 : it->second;
}

void TsSpreadOpenDocReader::ReadFontFaces(const Node* node) {
  if (!node) return;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!IsElement(c, "style:font-face")) continue;
    // A face named again keeps its first family.
    FFontFaceByName.emplace(GetAttrValue(c, "style:name"), GetAttrValue(c, "svg:font-family"));
  }
}

// Dispatches each data style by element name; other elements are ignored. Boolean styles get no
// format entry, only a place in FBoolDataStyles, so ReadCellStyle finds no format for them, falls
// back to N0 and marks the style boolean.
void TsSpreadOpenDocReader::ReadNumFormats(const Node* styles) {
  if (!styles) return;
  for (const Node* c = styles->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    std::string styleName = GetAttrValue(c, "style:name");
    std::string_view n = c->Name();
    if (n == "number:number-style" || n == "number:percentage-style" || n == "number:currency-style")
      ReadNumberStyle(c, styleName);
    else if (n == "number:date-style" || n == "number:time-style")
      ReadDateTimeStyle(c, styleName);
    else if (n == "number:text-style")
      ReadTextStyle(c, styleName);
    else if (n == "number:boolean-style")
      FBoolDataStyles.insert(styleName);
  }
}

void TsSpreadOpenDocReader::ReadNumberStyle(const Node* node, const std::string& styleName) {
  // Children append to fmt in document order, so texts, numbers and currency symbols keep their
  // places; a text color is the exception and goes to the front.
  std::string fmt;
  const TFormatSettings& fs = Book()->FormatSettings;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    std::string_view n = c->Name();
    if (n == "number:number") {
      int minInt = Digits(IntAttr(c, "number:min-integer-digits", 0));
      const auto* dp = c->FindAttribute("number:decimal-places");
      if (!dp) dp = c->FindAttribute("decimal-places");
      // Without decimal places, the element adds General and its other attributes, embedded texts
      // included, are not read. The unprefixed attribute name is accepted as well.
      if (!dp) {
        fmt += "General";
        continue;
      }
      int decimals = Digits(platform::rtl::StrToInt(dp->value));
      bool grouping = c->AttributeValue("number:grouping") == "true";
      double factor = 1;
      if (const auto* f = c->FindAttribute("number:display-factor"))
        factor = StrToFloat(f->value, FPointFormatSettings);
      std::vector<std::pair<int, std::string>> embedded;
      for (const Node* e = c->FirstChild(); e; e = e->NextSibling())
        if (IsElement(e, "number:embedded-text"))
          embedded.emplace_back(Digits(IntAttr(e, "number:position", 0)), TextOf(e));
      // Grouping is dropped when embedded texts exist, because IntegerWithTexts rebuilds the
      // integer part below anyway.
      std::string number =
          BuildNumberFormatString(grouping && embedded.empty() ? nfFixedTh : nfFixed, fs, decimals, minInt);
      // Decimals beyond the minimum show only where they are not zero ("0.0#").
      if (const auto* md = c->FindAttribute("number:min-decimal-places")) {
        const int minDecimals = Digits(platform::rtl::StrToInt(md->value));
        // The last decimals - minDecimals characters, the decimal places at the string's end, are
        // replaced. The size check keeps that range inside the string.
        if (minDecimals < decimals && number.size() >= static_cast<size_t>(decimals))
          std::fill(number.end() - (decimals - minDecimals), number.end(), '#');
      }
      if (!embedded.empty()) {
        // Only the integer part is replaced and everything from the decimal point on is kept. A
        // format without a point keeps nothing after the rebuilt digits.
        const size_t point = number.find('.');
        number =
            IntegerWithTexts(minInt, embedded) + (point == std::string::npos ? "" : number.substr(point));
      }
      fmt += number;
      // Each comma scales by 1000: a factor of 1000000 goes to 1000, then to 1, and writes two
      // commas. A factor below 1 writes none.
      if (factor != 1)
        while (factor > 1) {
          fmt += ',';
          factor /= 1000;
        }
    } else if (n == "number:fraction") {
      // -1 marks a missing attribute. Only whether the attribute is present (any value of 0 or
      // more) reaches BuildFractionFormatString, as the flag for a whole-number part.
      int intDigits = IntAttr(c, "number:min-integer-digits", -1);
      // A fraction shows at least one digit above and below the bar (Gnumeric writes minimums
      // of 0; a format without digits would show "2 /").
      int numDigits = std::max(1, Digits(IntAttr(c, "number:min-numerator-digits", 0)));
      int denDigits = std::max(1, Digits(IntAttr(c, "number:min-denominator-digits", 0)));
      // A fixed denominator replaces the digit count and is passed negated: denominator-value 16
      // gives -16.
      if (const auto* dv = c->FindAttribute("number:denominator-value"))
        denDigits = -platform::rtl::StrToInt(dv->value);
      fmt += BuildFractionFormatString(intDigits >= 0, numDigits, denDigits);
    } else if (n == "number:scientific-number") {
      int minInt = Digits(IntAttr(c, "number:min-integer-digits", 0));
      int decimals = Digits(IntAttr(c, "number:decimal-places", 0));
      int expDigits = Digits(IntAttr(c, "number:min-exponent-digits", 1));
      // Engineering notation: the exponent a multiple of the interval, as many integer places
      // ("##0.0E+0"). (Gnumeric's own flag for it, gnm:engineering, is no OpenDocument: LibreOffice
      // shows such a number as plain scientific, and so does this reader.)
      const int interval = Digits(IntAttr(c, "number:exponent-interval", 1));
      // minInt 0 counts as one place. Example: interval 3 with minInt 1 puts two # before the
      // fixed part and the exponent.
      if (interval > std::max(minInt, 1))
        fmt.append(static_cast<size_t>(interval - std::max(minInt, 1)), '#');
      fmt += BuildNumberFormatString(nfFixed, fs, decimals, minInt);
      fmt += "E+";
      // expDigits defaults to 1; an explicit 0 leaves E+ with no digits after it.
      fmt.append(static_cast<size_t>(expDigits), '0');
    } else if (n == "number:currency-symbol") {
      // Each child node's value is wrapped in its own pair of quotes, its characters copied as
      // they are rather than through Literal.
      for (const Node* t = c->FirstChild(); t; t = t->NextSibling()) {
        fmt += '"';
        fmt += t->Value();
        fmt += '"';
      }
    } else if (n == "number:text") {
      // In a percentage style the % of the text stays unquoted, so it scales the number; other
      // styles quote the whole text.
      fmt += node->Name() == "number:percentage-style" ? LiteralAroundPercent(TextOf(c)) : Literal(TextOf(c));
    } else if (n == "style:text-properties") {
      const auto* color = c->FindAttribute("fo:color");
      if (!color) continue;
      // Only the eight exact values listed get a color section, inserted at the front of whatever
      // fmt holds so far; any other color adds nothing. Several text-properties elements each add
      // their own prefix.
      switch (HTMLColorStrToColor(std::string(color->value))) {
      case 0x000000:
        fmt.insert(0, "[black]");
        break;
      case 0x0000FF:
        fmt.insert(0, "[red]");
        break;
      case 0x00FF00:
        fmt.insert(0, "[green]");
        break;
      case 0x00FFFF:
        fmt.insert(0, "[yellow]");
        break;
      case 0xFF0000:
        fmt.insert(0, "[blue]");
        break;
      case 0xFF00FF:
        fmt.insert(0, "[magenta]");
        break;
      case 0xFFFF00:
        fmt.insert(0, "[cyan]");
        break;
      case 0xFFFFFF:
        fmt.insert(0, "[white]");
        break;
      default:
        break;
      }
    }
  }
  // FindChild gives the first style:map. ReadStyleMap walks it and its following siblings once fmt
  // holds the style's own format.
  if (const Node* map = node->FindChild("style:map")) ReadStyleMap(map, fmt);
  AddNumFormatEntry(styleName, fmt);
}

void TsSpreadOpenDocReader::ReadDateTimeStyle(const Node* node, const std::string& styleName) {
  // A truncate-on-overflow of "false" brackets only the first hours, minutes or seconds part,
  // since timePart clears the flag after every use. So long hours followed by minutes give
  // [hh]:nn.
  bool elapsed = node->AttributeValue("number:truncate-on-overflow") == "false";
  std::string fmt;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    std::string_view n = c->Name();
    // A missing number:style counts as short.
    bool isLong = c->AttributeValue("number:style") == "long";
    auto timePart = [&](const char* longForm, const char* shortForm) {
      std::string part = isLong ? longForm : shortForm;
      if (elapsed) part = "[" + part + "]";
      elapsed = false;
      fmt += part;
    };
    if (n == "number:year") {
      fmt += isLong ? "yyyy" : "yy";
    } else if (n == "number:month") {
      if (c->AttributeValue("number:textual") == "true")
        fmt += isLong ? "mmmm" : "mmm";
      else
        fmt += isLong ? "mm" : "m";
    } else if (n == "number:day") {
      fmt += isLong ? "dd" : "d";
    } else if (n == "number:day-of-week") {
      fmt += isLong ? "dddd" : "ddd";
    } else if (n == "number:hours") {
      timePart("hh", "h");
    } else if (n == "number:minutes") {
      // Minutes are written with n, months with m.
      timePart("nn", "n");
    } else if (n == "number:seconds") {
      timePart("ss", "s");
      const auto* dp = c->FindAttribute("number:decimal-places");
      // A missing or "0" decimal-places adds nothing; "3" adds .000 after the seconds.
      if (dp && dp->value != "0") {
        fmt += '.';
        fmt.append(static_cast<size_t>(Digits(platform::rtl::StrToInt(dp->value))), '0');
      }
    } else if (n == "number:am-pm") {
      fmt += "AM/PM";
    } else if (n == "number:text") {
      // Separators stay separators.
      fmt += Literal(TextOf(c), " /:.,-");
    }
  }
  if (const Node* map = node->FindChild("style:map")) ReadStyleMap(map, fmt);
  AddNumFormatEntry(styleName, fmt);
}

void TsSpreadOpenDocReader::ReadTextStyle(const Node* node, const std::string& styleName) {
  std::string fmt;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    // Each text-content child becomes @, the place of the cell's text; number:text parts are
    // quoted as literals.
    if (c->Name() == "number:text-content")
      fmt += "@";
    else if (c->Name() == "number:text")
      fmt += Literal(TextOf(c));
  }
  if (const Node* map = node->FindChild("style:map")) ReadStyleMap(map, fmt);
  AddNumFormatEntry(styleName, fmt);
}

void TsSpreadOpenDocReader::ReadStyleMap(const Node* styleMap, std::string& formatStr) {
  // own is the format the style built before its maps; it fills a section that no map supplies.
  const std::string own = formatStr;
  // Each map applies another style where its condition holds; the style's own format shows the
  // rest.
  struct Mapped {
    TsCompareOperation op = coNotUsed;
    double value = 0;
    std::string valueText, format;
  };
  std::vector<Mapped> maps;
  for (const Node* m = styleMap; m; m = m->NextSibling()) {
    // Siblings that are not elements or have no attributes are skipped. Any other sibling without
    // both a condition and an applied style is dropped the same way.
    if (!m->IsElement() || m->Attributes().empty()) continue;
    std::string condition = GetAttrValue(m, "style:condition");
    std::string applied = GetAttrValue(m, "style:apply-style-name");
    // The first 7 characters, value(), are cut off, so value()>=0 leaves >=0. A condition of 7
    // characters or fewer has nothing left to compare.
    if (condition.empty() || applied.empty() || condition.size() <= 7) continue;
    int index = FindNumFormatByName(applied);
    // The applied style must already be in the format list, read earlier in the document; a map
    // naming an unknown style is dropped.
    if (index < 0) continue;
    Mapped map;
    map.format = NumFormatStrAt(index);
    const std::string compare = condition.substr(7);
    // != is read here as coNotEqual, the rest being its value text; other operators go through
    // AnalyzeCompareStr.
    if (compare.compare(0, 2, "!=") == 0) {
      map.op = coNotEqual;
      map.valueText = compare.substr(2);
    } else {
      AnalyzeCompareStr(compare, map.op, map.valueText);
    }
    // The compared value must parse as a number with a point decimal separator, or the map is
    // dropped.
    if (!TryStrToFloat(map.valueText, map.value, FPointFormatSettings)) continue;
    maps.push_back(std::move(map));
  }
  if (maps.empty()) return;
  // True only when every map compares with 0 and none uses !=; maps is non-empty here.
  const bool byZero = std::all_of(maps.begin(), maps.end(),
                                  [](const Mapped& m) { return m.value == 0 && m.op != coNotEqual; });
  if (!byZero) {
    // Conditions on other numbers ("value()<=9999999" of a telephone number) become the
    // format's own conditions: "[<=9999999]###-####;(###) ###-####".
    static const char* const ops[] = {"", "=", "<>", "<", ">", "<=", ">="};
    std::string conditional;
    // At most the first two maps become sections, each ending in a semicolon, and own follows as
    // the last section.
    for (size_t i = 0; i < maps.size() && i < 2; ++i)
      conditional += std::string("[") + ops[maps[i].op] + maps[i].valueText + "]" + maps[i].format + ";";
    formatStr = conditional + own;
    return;
  }
  // Conditions on zero give the sections of positive numbers, negative numbers and zero.
  std::string posSection, negSection, zeroSection;
  // A later map with the same kind of operator replaces an earlier one's section.
  for (const Mapped& map : maps) {
    switch (map.op) {
    case coEqual:
      zeroSection = map.format;
      break;
    case coLess:
    case coLessEqual:
      negSection = map.format;
      break;
    case coGreater:
    case coGreaterEqual:
      posSection = map.format;
      break;
    default:
      break;
    }
  }
  // With one map, own fills the second section unless the map was itself a negative one:
  // value()>=0 applying P gives P;own. Two maps give pos;neg, then own as the zero section unless
  // one map was =0. Three or more maps drop own entirely.
  switch (maps.size()) {
  case 1:
    formatStr = posSection + ";" + (negSection.empty() ? own : negSection);
    break;
  case 2:
    formatStr = posSection + ";" + negSection + ";" + (zeroSection.empty() ? own : zeroSection);
    break;
  default:
    formatStr = posSection + ";" + negSection + ";" + zeroSection;
    break;
  }
}

void TsSpreadOpenDocReader::ReadStyles(const Node* styles) {
  if (!styles) return;
  TsWorkbook* book = Book();
  // N0 is looked up once, so ReadNumFormats must run first. Otherwise n0 is -1, and styles without
  // a data style get an empty number format.
  const int n0 = FindNumFormatByName("N0");
  for (const Node* c = styles->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    std::string_view name = c->Name();
    // Only the table-cell default style is read. It becomes a cell style named DefaultStyle, its
    // font starting from the book's font at the record's initial index and changed by any text
    // properties.
    if (name == "style:default-style") {
      if (c->AttributeValue("style:family") != "table-cell") continue;
      TsCellFormat fmt;
      InitFormatRecord(fmt);
      fmt.Name = "DefaultStyle";
      TsFont font;
      if (const TsFont* f = book->GetFont(fmt.FontIndex)) font = *f;
      for (const Node* p = c->FirstChild(); p; p = p->NextSibling())
        if (IsElement(p, "style:text-properties"))
          ReadFont(p, font.FontName, font.Size, font.Style, font.Color, font.Position);
      fmt.FontIndex = book->FindOrAddFont(font.FontName, font.Size, font.Style, font.Color, font.Position);
      // Font 0 counts as the default, so the font flag is included only for a later index; the
      // same rule applies in ReadCellStyle.
      if (fmt.FontIndex > 0) fmt.Include(uffFont);
      AddCellStyle(fmt, false, false);
      continue;
    }
    if (name != "style:style") continue;
    std::string_view family = c->AttributeValue("style:family");
    if (family == "table")
      ReadTableStyle(c);
    else if (family == "table-column")
      ReadColumnStyle(c);
    else if (family == "table-row")
      ReadRowStyle(c);
    else if (family == "table-cell")
      ReadCellStyle(c, n0);
    else if (family == "text")
      ReadTextStyleFont(c);
  }
}

void TsSpreadOpenDocReader::ReadCellStyle(const Node* c, int n0) {
  TsWorkbook* book = Book();
  std::string styleName = GetAttrValue(c, "style:name");
  TsCellFormat fmt;
  InitFormatRecord(fmt);
  int base = -1;
  // A parent style is looked up by name. Without a parent attribute, a style already added under
  // this same name serves as the base. A base that is not found leaves the freshly initialised
  // record.
  if (const auto* parent = c->FindAttribute("style:parent-style-name"))
    base = FindCellStyleByName(std::string(parent->value));
  else if (!styleName.empty())
    base = FindCellStyleByName(styleName);
  if (base >= 0) fmt = *CellFormatList->Items(base);
  // The copied base's name is replaced, so the new style keeps its own.
  fmt.Name = styleName;

  TsFont font;
  // The font starts from the style's current font, else the book's font 0, else a default TsFont.
  if (const TsFont* f = book->GetFont(fmt.FontIndex))
    font = *f;
  else if (const TsFont* f0 = book->GetFont(0))
    font = *f0;

  // Number format: a style without a data style of its own takes N0, which sets none.
  int nfIndex = -1;
  bool boolean = false;
  if (const auto* ds = c->FindAttribute("style:data-style-name")) {
    std::string dataStyle(ds->value);
    nfIndex = FindNumFormatByName(dataStyle);
    boolean = FBoolDataStyles.count(dataStyle) != 0;
  }
  if (nfIndex < 0) nfIndex = n0;
  std::string nfs = nfIndex >= 0 ? NumFormatStrAt(nfIndex) : std::string();
  fmt.NumberFormatIndex = book->AddNumberFormat(nfs);
  // The number-format fields and flag are set only when the book returns parameters for the index
  // that AddNumberFormat gave.
  if (const TsNumFormatParams* params = book->GetNumberFormat(fmt.NumberFormatIndex)) {
    fmt.NumberFormat = params->GetNumFormat();
    fmt.NumberFormatStr = nfs;
    fmt.Include(uffNumberFormat);
  }

  for (const Node* p = c->FirstChild(); p; p = p->NextSibling()) {
    if (!p->IsElement()) continue;
    std::string_view pn = p->Name();
    if (pn == "style:text-properties") {
      ReadFont(p, font.FontName, font.Size, font.Style, font.Color, font.Position);
      // Case-insensitive: a Default style rewrites the book's font 0, and the hyperlink style font
      // 1, in place rather than adding fonts. With index 0, the font flag is then not included.
      if (platform::rtl::SameText(styleName, "Default")) {
        book->ReplaceFont(0, font.FontName, font.Size, font.Style, font.Color, font.Position);
        fmt.FontIndex = 0;
      } else if (platform::rtl::SameText(styleName, "Excel_20_Built-in_20_Hyperlink")) {
        book->ReplaceFont(1, font.FontName, font.Size, font.Style, font.Color, font.Position);
        fmt.FontIndex = 1;
      } else {
        fmt.FontIndex = book->FindOrAddFont(font.FontName, font.Size, font.Style, font.Color, font.Position);
      }
      if (fmt.FontIndex > 0) fmt.Include(uffFont);
    } else if (pn == "style:table-cell-properties") {
      ReadCellProperties(p, fmt);
    } else if (pn == "style:paragraph-properties") {
      std::string_view align = p->AttributeValue("fo:text-align");
      // Values other than start, end and center keep the base's alignment. The flag follows the
      // resulting value, inherited ones included.
      if (align == "start")
        fmt.HorAlignment = haLeft;
      else if (align == "end")
        fmt.HorAlignment = haRight;
      else if (align == "center")
        fmt.HorAlignment = haCenter;
      if (fmt.HorAlignment != haDefault) fmt.Include(uffHorAlign);
      std::string_view mode = p->AttributeValue("style:writing-mode");
      if (mode == "lr-tb")
        fmt.BiDiMode = bdLTR;
      else if (mode == "rl-tb")
        fmt.BiDiMode = bdRTL;
      if (fmt.BiDiMode != bdDefault) fmt.Include(uffBiDi);
    }
  }
  AddCellStyle(fmt, boolean, false);
}

void TsSpreadOpenDocReader::ReadCellProperties(const Node* p, TsCellFormat& fmt) {
  // A missing or transparent background keeps the inherited one. A color that fails to convert
  // sets both colors transparent, without a fill style or flag.
  if (const auto* bg = p->FindAttribute("fo:background-color"); bg && bg->value != "transparent") {
    TsColor color = HTMLColorStrToColor(std::string(bg->value));
    if (color == scNotDefined) color = scTransparent;
    fmt.Background.FgColor = color;
    fmt.Background.BgColor = color;
    if (color != scTransparent) {
      fmt.Background.Style = fsSolidFill;
      fmt.Include(uffBackground);
    }
  }
  if (const auto* b = p->FindAttribute("fo:border"); b && b->value != "none") {
    std::string text(b->value);
    // fo:border sets all four sides from one text. The per-side attributes read afterwards
    // override single sides and add the diagonals.
    fmt.Border |= Bit(cbNorth) | Bit(cbWest) | Bit(cbEast) | Bit(cbSouth);
    for (TsCellBorder side : {cbNorth, cbSouth, cbEast, cbWest})
      ReadBorderStyle(side, text, fmt);
    fmt.Include(uffBorder);
  }
  static const std::pair<const char*, TsCellBorder> sides[] = {
      {"fo:border-top", cbNorth}, {"fo:border-right", cbEast},        {"fo:border-bottom", cbSouth},
      {"fo:border-left", cbWest}, {"style:diagonal-bl-tr", cbDiagUp}, {"style:diagonal-tl-br", cbDiagDown}};
  for (const auto& [attr, side] : sides) {
    const auto* b = p->FindAttribute(attr);
    if (!b || b->value == "none") continue;
    fmt.Border |= Bit(side);
    ReadBorderStyle(side, std::string(b->value), fmt);
    fmt.Include(uffBorder);
  }
  // Wrap is only ever included here, never removed from an inherited format.
  if (p->AttributeValue("fo:wrap-option") == "wrap") fmt.Include(uffWordWrap);
  std::string_view angle = p->AttributeValue("style:rotation-angle");
  if (angle == "90")
    fmt.TextRotation = rt90DegreeCounterClockwiseRotation;
  else if (angle == "270")
    fmt.TextRotation = rt90DegreeClockwiseRotation;
  // Vertical text (ttb) wins over any rotation angle. Angles other than 90 and 270 keep the
  // inherited rotation.
  if (p->AttributeValue("style:direction") == "ttb") fmt.TextRotation = rtStacked;
  if (fmt.TextRotation != trHorizontal) fmt.Include(uffTextRotation);
  std::string_view va = p->AttributeValue("style:vertical-align");
  if (va == "top")
    fmt.VertAlignment = vaTop;
  else if (va == "middle")
    fmt.VertAlignment = vaCenter;
  else if (va == "bottom")
    fmt.VertAlignment = vaBottom;
  if (fmt.VertAlignment != vaDefault) fmt.Include(uffVertAlign);
  std::string_view protect = p->AttributeValue("style:cell-protect");
  // Other protect values keep the inherited protection.
  if (protect == "none")
    fmt.Protection = 0;
  else if (protect == "protected formula-hidden" || protect == "formula-hidden protected" ||
           protect == "hidden-and-protected")
    fmt.Protection = Bit(cpLockCell) | Bit(cpHideFormulas);
  else if (protect == "protected")
    fmt.Protection = Bit(cpLockCell);
  else if (protect == "formula-hidden")
    fmt.Protection = Bit(cpHideFormulas);
  // Lock-only counts as the default, so the flag is included for any other protection: "none"
  // gives 0 and sets the flag.
  if (fmt.Protection != Bit(cpLockCell)) fmt.Include(uffProtection);
}

// Text styles serve rich text. The font goes to FRichTextFontList, not the book's fonts; its index
// there becomes the style's font index, and the style is marked as a text style. Each
// text-properties child adds a style under the same name, and lookups by name find the first.
void TsSpreadOpenDocReader::ReadTextStyleFont(const Node* c) {
  for (const Node* p = c->FirstChild(); p; p = p->NextSibling()) {
    if (!IsElement(p, "style:text-properties")) continue;
    std::string name;
    // A size of -1 means unset; a percentage size leaves it at -1, because FontSizeToPts has
    // nothing to scale.
    float size = -1;
    TsFontStyles style = 0;
    TsColor color = 0;
    TsFontPosition position = fpNormal;
    ReadFont(p, name, size, style, color, position);
    int index = FindFontInList(FRichTextFontList, name, size, style, color, position);
    if (index < 0) {
      FRichTextFontList.push_back(std::make_unique<TsFont>(name, size, style, color, position));
      index = static_cast<int>(FRichTextFontList.size()) - 1;
    }
    TsCellFormat fmt;
    InitFormatRecord(fmt);
    fmt.Name = GetAttrValue(c, "style:name");
    fmt.FontIndex = index;
    fmt.Include(uffFont);
    AddCellStyle(fmt, false, true);
  }
}

void TsSpreadOpenDocReader::ReadFont(const Node* node, std::string& fontName, float& fontSize,
                                     TsFontStyles& fontStyle, TsColor& fontColor,
                                     TsFontPosition& fontPosition) {
  // Only attributes that are present change the outputs, so the caller's values act as the
  // inherited ones; style bits are only ever added, never cleared.
  if (!node) return;
  if (const auto* a = node->FindAttribute("style:font-name")) {
    // A font name is taken only when ReadFontFaces knew the face; otherwise fontName keeps its
    // value.
    auto it = FFontFaceByName.find(std::string(a->value));
    if (it != FFontFaceByName.end()) fontName = it->second;
  }
  if (const auto* a = node->FindAttribute("fo:font-size"))
    fontSize = static_cast<float>(FontSizeToPts(std::string(a->value), fontSize));
  if (node->AttributeValue("fo:font-style") == "italic") fontStyle |= fssItalic;
  if (node->AttributeValue("fo:font-weight") == "bold") fontStyle |= fssBold;
  if (const auto* a = node->FindAttribute("style:text-underline-style"); a && a->value != "none")
    fontStyle |= fssUnderline;
  const auto* strike = node->FindAttribute("style:text-line-through-style");
  if (!strike) strike = node->FindAttribute("style:text-line-through-type");
  if (strike && strike->value != "none") fontStyle |= fssStrikeOut;
  // Only the first token counts, with a trailing % removed. "super 58%" gives superscript, "-33%
  // 58%" subscript and "0%" normal; a positive offset such as "33%" leaves the position unchanged.
  if (const auto* a = node->FindAttribute("style:text-position")) {
    std::string text(a->value);
    size_t space = text.find(' ');
    std::string offset = space == std::string::npos ? text : text.substr(0, space);
    if (!offset.empty() && offset.back() == '%') offset.pop_back();
    if (offset == "super")
      fontPosition = fpSuperscript;
    else if (offset == "sub")
      fontPosition = fpSubscript;
    else {
      double v = StrToFloat(offset, FPointFormatSettings);
      if (std::fabs(v) < 1e-6)
        fontPosition = fpNormal;
      else if (!offset.empty() && offset[0] == '-')
        fontPosition = fpSubscript;
    }
  }
  if (const auto* a = node->FindAttribute("fo:color")) fontColor = HTMLColorStrToColor(std::string(a->value));
}

void TsSpreadOpenDocReader::ReadBorderStyle(TsCellBorder border, const std::string& text,
                                            TsCellFormat& format) {
  static const char* const kinds[] = {"solid",  "dashed",   "fine-dashed",  "dotted",
                                      "double", "dash-dot", "dash-dot-dot", "double-thin"};
  std::string kind;
  double width = 0;
  TsColor color = scNotDefined;
  size_t at = 0;
  // Tokens are split at single spaces and empty ones are skipped. The loop ends once at passes the
  // end, so an empty text yields no token.
  while (at <= text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    // Each token is a kind name, a width in pt, mm or cm, or else a color; a width in any other
    // unit falls to the color branch. A later token of the same sort replaces an earlier one.
    if (std::find_if(std::begin(kinds), std::end(kinds), [&](const char* k) { return token == k; }) !=
        std::end(kinds)) {
      kind = token;
    } else if (token.size() > 2 && token.compare(token.size() - 2, 2, "pt") == 0) {
      width = StrToFloat(token.substr(0, token.size() - 2), FPointFormatSettings);
    } else if (token.size() > 2 && token.compare(token.size() - 2, 2, "mm") == 0) {
      // Millimetres to points: 0.26mm × 72 / 25.4 ≈ 0.74pt.
      width = StrToFloat(token.substr(0, token.size() - 2), FPointFormatSettings) * 72 / 25.4;
    } else if (token.size() > 2 && token.compare(token.size() - 2, 2, "cm") == 0) {
      width = StrToFloat(token.substr(0, token.size() - 2), FPointFormatSettings) * 72 / 2.54;
    } else {
      color = HTMLColorStrToColor(token);
    }
  }
  TsLineStyle ls = lsThin;
  // Thresholds in points: a 0.74pt solid line is thin, 1.6 up to below 2.3 is medium, and 2.49pt
  // is thick. An unknown or missing kind stays thin.
  if (kind == "solid")
    ls = width >= 2.3 ? lsThick : width >= 1.6 ? lsMedium : lsThin;
  else if (kind == "dotted")
    ls = lsHair;
  else if (kind == "fine-dashed")
    ls = lsDotted;
  else if (kind == "dashed")
    ls = width < 1.6 ? lsDashed : lsMediumDash;
  else if (kind == "dash-dot")
    ls = width < 1.6 ? lsDashDot : lsMediumDashDot;
  else if (kind == "dash-dot-dot")
    ls = width < 1.6 ? lsDashDotDot : lsMediumDashDotDot;
  else if (kind == "double" || kind == "double-thin")
    ls = lsDouble;
  format.BorderStyles[border].LineStyle = ls;
  // A missing or unconvertible color becomes 0.
  format.BorderStyles[border].Color = color == scNotDefined ? 0 : color;
}

void TsSpreadOpenDocReader::ReadTableStyle(const Node* node) {
  auto data = std::make_unique<TTableStyleData>();
  data->Name = GetAttrValue(node, "style:name");
  const Node* props = nullptr;
  // The last table-properties child is the one used.
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
    if (IsElement(c, "style:table-properties")) props = c;
  // Any writing mode other than rl-tb gives left-to-right, and only a table:display of "false"
  // hides the table.
  data->BiDiMode = GetAttrValue(props, "style:writing-mode") == "rl-tb" ? bdRTL : bdLTR;
  data->Hidden = GetAttrValue(props, "table:display") == "false";
  if (props)
    if (const auto* tc = props->FindAttribute("tableooo:tab-color"))
      data->TabColor = HTMLColorStrToColor(std::string(tc->value));
  // Styles are kept in list order and indexed by name; a repeated name keeps its first index.
  FTableStyleByName.emplace(data->Name, static_cast<int>(FTableStyleList.size()));
  FTableStyleList.push_back(std::move(data));
}

void TsSpreadOpenDocReader::ReadColumnStyle(const Node* node) {
  auto data = std::make_unique<TColumnStyleData>();
  data->Name = GetAttrValue(node, "style:name");
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!IsElement(c, "style:table-column-properties")) continue;
    // Lengths are converted to points, then into the book's units.
    if (const auto* w = c->FindAttribute("style:column-width"))
      data->ColWidth =
          Book()->ConvertUnits(HTMLLengthStrToPts(std::string(w->value)), suPoints, Book()->Units);
    if (c->AttributeValue("fo:break-before") == "page") data->PageBreak = true;
  }
  FColStyleByName.emplace(data->Name, static_cast<int>(FColumnStyleList.size()));
  FColumnStyleList.push_back(std::move(data));
}

void TsSpreadOpenDocReader::ReadRowStyle(const Node* node) {
  auto data = std::make_unique<TRowStyleData>();
  data->Name = GetAttrValue(node, "style:name");
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!IsElement(c, "style:table-row-properties")) continue;
    if (const auto* h = c->FindAttribute("style:row-height"))
      data->RowHeight =
          Book()->ConvertUnits(HTMLLengthStrToPts(std::string(h->value)), suPoints, Book()->Units);
    // Only an optimal height of "true" sets automatic height; otherwise RowHeightType keeps the
    // value the new record started with.
    if (c->AttributeValue("style:use-optimal-row-height") == "true") data->RowHeightType = rhtAuto;
    if (c->AttributeValue("fo:break-before") == "page") data->PageBreak = true;
  }
  FRowStyleByName.emplace(data->Name, static_cast<int>(FRowStyleList.size()));
  FRowStyleList.push_back(std::move(data));
}

int TsSpreadOpenDocReader::FindTableStyleByName(const std::string& name) const {
  auto it = FTableStyleByName.find(name);
  return it == FTableStyleByName.end() ? -1 : it->second;
}

int TsSpreadOpenDocReader::FindColStyleByName(const std::string& name) const {
  auto it = FColStyleByName.find(name);
  return it == FColStyleByName.end() ? -1 : it->second;
}

int TsSpreadOpenDocReader::FindRowStyleByName(const std::string& name) const {
  auto it = FRowStyleByName.find(name);
  return it == FRowStyleByName.end() ? -1 : it->second;
}

double TsSpreadOpenDocReader::FontSizeToPts(const std::string& text, double inheritedSize) const {
  // A size without a trailing % is an absolute length, converted to points.
  if (text.empty() || text.back() != '%') return HTMLLengthStrToPts(text);
  double percent = StrToFloat(text.substr(0, text.size() - 1), FPointFormatSettings);
  // A non-positive or NaN inherited size is returned unchanged, so -1 stays -1. Otherwise 120% of
  // 10pt gives 12, clamped to 1..409, so 5000% of 10pt gives 409.
  if (!(inheritedSize > 0)) return inheritedSize;
  return std::clamp(inheritedSize * percent / 100, 1.0, 409.0);
}
