/*
 * Supports the HTML parts of cell texts with an attribute list read from one tag, a table of named
 * character entities, and decoding of entity and numeric references. TsHTMLAttrList::Parse splits
 * a tag into lower-cased name and value pairs, then appends the declarations of its style
 * attribute as further pairs, so CSS properties and HTML attributes are looked up the same way.
 * DecodeHTMLEntities and CleanHTMLString both send each ampersand to DecodeAt, which tries a
 * numeric reference of any code point, then a reference matched against the table, and otherwise
 * keeps the ampersand.
 */
#include "spreadsheet/HTMLUtils.h"

#include <cstdio>
#include <string_view>

#include "platform/encoding/TextConverter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace {

using platform::rtl::LowerCase;
using platform::rtl::Trim;

// Only these four characters count as white space for CleanHTMLString.
bool IsHTMLSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// The list owns each attribute through a unique_ptr.
void TsHTMLAttrList::Add(std::string name, std::string value) {
  Items.push_back(std::make_unique<TsHTMLAttr>(std::move(name), std::move(value)));
}

// Stored names are compared exactly with the lower-cased query, so only names stored in lower
// case, as Parse stores them, can be found; the first match wins.
int TsHTMLAttrList::IndexOfName(const std::string& name) const {
  std::string n = LowerCase(name);
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->Name == n) return static_cast<int>(i);
  return -1;
}

// Attributes start after the first space, so the tag name is skipped and "<b>" gives an empty
// list. Blanks, "/" and ">" are skipped between items, and other characters gather into a name
// until "=" starts its value.
void TsHTMLAttrList::Parse(const std::string& tagText) {
  Clear();
  // The list has already been cleared when this raises, so a failed parse leaves it empty.
  if (tagText.empty() || tagText[0] != '<') throw Exception("[THTMLAttrList.Parse] HTML tags expected.");
  size_t n = tagText.size();
  size_t i = tagText.find(' ');
  if (i == std::string::npos) i = n;
  std::string name;
  while (i < n) {
    char c = tagText[i];
    if (c == ' ' || c == '/' || c == '>') {
      ++i;
      continue;
    }
    if (c != '=') {
      name += c;
      ++i;
      continue;
    }
    ++i;
    std::string value;
    // A double-quoted value runs to the next double quote, or to the end when none closes it;
    // entities in it are decoded.
    if (i < n && tagText[i] == '"') {
      size_t close = tagText.find('"', i + 1);
      if (close == std::string::npos) close = n;
      value = DecodeHTMLEntities(tagText.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      // An unquoted value stops at a blank, "/" or ">".
      size_t e = i;
      while (e < n && tagText[e] != ' ' && tagText[e] != '/' && tagText[e] != '>')
        ++e;
      value = DecodeHTMLEntities(tagText.substr(i, e - i));
      i = e;
    }
    // Names are stored trimmed and lower-cased, values trimmed.
    Add(LowerCase(Trim(name)), Trim(value));
    name.clear();
    // Steps over the character that ended the value: the delimiter after an unquoted value, or the
    // character after a closing quote.
    ++i;
  }

  // The style pair stays in the list, and its declarations are appended: a style value "font-size:
  // 12pt; color:'red'" adds ("font-size", "12pt") and ("color", "red").
  int s = IndexOfName("style");
  if (s < 0) return;
  std::string style = GetItem(s).Value;
  size_t p = 0, m = style.size();
  while (p < m) {
    while (p < m && style[p] == ' ')
      ++p;
    if (p >= m) break;
    size_t colon = style.find(':', p);
    // A declaration without a colon ends the style parsing; the declarations before it are kept.
    if (colon == std::string::npos) break;
    std::string declName = style.substr(p, colon - p);
    p = colon + 1;
    while (p < m && style[p] == ' ')
      ++p;
    size_t semi = style.find(';', p);
    if (semi == std::string::npos) semi = m;
    std::string value = Trim(style.substr(p, semi - p));
    // Matching quotes around a value are removed; a value that is a single quote character stays
    // as it is.
    if (value.size() >= 2 &&
        ((value.front() == '"' && value.back() == '"') || (value.front() == '\'' && value.back() == '\'')))
      value = value.substr(1, value.size() - 2);
    Add(LowerCase(Trim(declName)), value);
    p = semi;
    while (p < m && (style[p] == ' ' || style[p] == ';'))
      ++p;
  }
}

// Built once, on first use, as a function-local static. Each entry holds an entity name, its text
// and the number its numeric reference uses. Lookups scan the table from its start.
const std::vector<TsHTMLEntity>& HTMLEntityTable() {
  static const std::vector<TsHTMLEntity> table = {
      {"Acirc", "\xC3\x82", 194},
      {"acirc", "\xC3\xA2", 226},
      {"acute", "\xC2\xB4", 180},
      {"AElig", "\xC3\x86", 198},
      {"aelig", "\xC3\xA6", 230},
      {"Agrave", "\xC3\x80", 192},
      {"agrave", "\xC3\xA0", 224},
      {"alefsym", "\xE2\x84\xB5", 8501},
      {"Alpha", "\xCE\x91", 913},
      {"alpha", "\xCE\xB1", 945},
      {"amp", "&", 38},
      {"and", "\xE2\x88\xA7", 8743},
      {"ang", "\xE2\x88\xA0", 8736},
      {"apos", "'", 39},
      {"Aring", "\xC3\x85", 197},
      {"aring", "\xC3\xA5", 229},
      {"asymp", "\xE2\x89\x88", 8776},
      {"Atilde", "\xC3\x83", 195},
      {"atilde", "\xC3\xA3", 227},
      {"Auml", "\xC3\x84", 196},
      {"auml", "\xC3\xA4", 228},
      {"bdquo", "\xE2\x80\x9E", 8222},
      {"Beta", "\xCE\x92", 914},
      {"beta", "\xCE\xB2", 946},
      {"brvbar", "\xC2\xA6", 166},
      {"bull", "\xE2\x80\xA2", 8226},
      {"cap", "\xE2\x88\xA9", 8745},
      {"Ccedil", "\xC3\x87", 199},
      {"ccedil", "\xC3\xA7", 231},
      {"cedil", "\xC2\xB8", 184},
      {"cent", "\xC2\xA2", 162},
      {"Chi", "\xCE\xA7", 935},
      {"chi", "\xCF\x87", 967},
      {"circ", "\xCB\x86", 710},
      {"clubs", "\xE2\x99\xA3", 9827},
      {"cong", "\xE2\x89\x85", 8773},
      {"copy", "\xC2\xA9", 169},
      {"crarr", "\xE2\x86\xB5", 8629},
      {"cup", "\xE2\x88\xAA", 8746},
      {"curren", "\xC2\xA4", 164},
      {"Dagger", "\xE2\x80\xA1", 8225},
      {"dagger", "\xE2\x80\xA0", 8224},
      {"dArr", "\xE2\x87\x93", 8659},
      {"darr", "\xE2\x86\x93", 8595},
      {"deg", "\xC2\xB0", 176},
      {"Delta", "\xCE\x94", 916},
      {"delta", "\xCE\xB4", 948},
      {"diams", "\xE2\x99\xA6", 9830},
      {"divide", "\xC3\xB7", 247},
      {"Eacute", "\xC3\x89", 201},
      {"eacute", "\xC3\xA9", 233},
      {"Ecirc", "\xC3\x8A", 202},
      {"ecirc", "\xC3\xAA", 234},
      {"Egrave", "\xC3\x88", 200},
      {"egrave", "\xC3\xA8", 232},
      {"empty", "\xE2\x88\x85", 8709},
      {"emsp", "\xE2\x80\x83", 8195},
      {"ensp", "\xE2\x80\x82", 8194},
      {"Epsilon", "\xCE\x95", 917},
      {"epsilon", "\xCE\xB5", 949},
      {"equiv", "\xE2\x89\xA1", 8801},
      {"Eta", "\xCE\x97", 919},
      {"eta", "\xCE\xB7", 951},
      {"ETH", "\xC3\x90", 208},
      {"eth", "\xC3\xB0", 240},
      {"Euml", "\xC3\x8B", 203},
      {"euml", "\xC3\xAB", 235},
      {"euro", "\xE2\x82\xAC", 8364},
      {"exist", "\xE2\x88\x83", 8707},
      {"fnof", "\xC6\x92", 402},
      {"forall", "\xE2\x88\x80", 8704},
      {"frac12", "\xC2\xBD", 189},
      {"frac14", "\xC2\xBC", 188},
      {"frac34", "\xC2\xBE", 190},
      {"frasl", "\xE2\x81\x84", 8260},
      {"Gamma", "\xCE\x93", 915},
      {"gamma", "\xCE\xB3", 947},
      {"ge", "\xE2\x89\xA5", 8805},
      {"gt", ">", 62},
      {"hArr", "\xE2\x87\x94", 8660},
      {"harr", "\xE2\x86\x94", 8596},
      {"hearts", "\xE2\x99\xA5", 9829},
      {"hellip", "\xE2\x80\xA6", 8230},
      {"Iacute", "\xC3\x8D", 205},
      {"iacute", "\xC3\xAD", 237},
      {"Icirc", "\xC3\x8E", 206},
      {"icirc", "\xC3\xAE", 238},
      {"iexcl", "\xC2\xA1", 161},
      {"Igrave", "\xC3\x8C", 204},
      {"igrave", "\xC3\xAC", 236},
      {"image", "\xE2\x84\x91", 8465},
      {"infin", "\xE2\x88\x9E", 8734},
      {"int", "\xE2\x88\xAB", 8747},
      {"Iota", "\xCE\x99", 921},
      {"iota", "\xCE\xB9", 953},
      {"iquest", "\xC2\xBF", 191},
      {"isin", "\xE2\x88\x88", 8712},
      {"Iuml", "\xC3\x8F", 207},
      {"iuml", "\xC3\xAF", 239},
      {"Kappa", "\xCE\x9A", 922},
      {"kappa", "\xCE\xBA", 954},
      {"Lambda", "\xCE\x9B", 923},
      {"lambda", "\xCE\xBB", 955},
      {"lang", "\xE2\x9F\xA8", 9001},
      {"laquo", "\xC2\xAB", 171},
      {"lArr", "\xE2\x87\x90", 8656},
      {"larr", "\xE2\x86\x90", 8592},
      {"lceil", "\xE2\x8C\x88", 8968},
      {"ldquo", "\xE2\x80\x9C", 8220},
      {"le", "\xE2\x89\xA4", 8804},
      {"lfloor", "\xE2\x8C\x8A", 8970},
      {"lowast", "\xE2\x88\x97", 8727},
      {"loz", "\xE2\x97\x8A", 9674},
      {"lrm", "\xE2\x80\x8E", 8206},
      {"lsaquo", "\xE2\x80\xB9", 8249},
      {"lsquo", "\xE2\x80\x98", 8216},
      {"lt", "<", 60},
      {"macr", "\xC2\xAF", 175},
      {"mdash", "\xE2\x80\x94", 8212},
      {"micro", "\xC2\xB5", 181},
      {"middot", "\xC2\xB7", 183},
      {"minus", "\xE2\x88\x92", 8722},
      {"Mu", "\xCE\x9C", 924},
      {"mu", "\xCE\xBC", 956},
      {"nabla", "\xE2\x88\x87", 8711},
      {"nbsp", " ", 160},
      {"ndash", "\xE2\x80\x93", 8211},
      {"ne", "\xE2\x89\xA0", 8800},
      {"ni", "\xE2\x88\x8B", 8715},
      {"not", "\xC2\xAC", 172},
      {"notin", "\xE2\x88\x89", 8713},
      {"nsub", "\xE2\x8A\x84", 8836},
      {"Ntilde", "\xC3\x91", 209},
      {"ntilde", "\xC3\xB1", 241},
      {"Nu", "\xCE\x9D", 925},
      {"nu", "\xCE\xBD", 957},
      {"Oacute", "\xC3\x93", 211},
      {"oacute", "\xC3\xB3", 243},
      {"Ocirc", "\xC3\x94", 212},
      {"ocirc", "\xC3\xB4", 244},
      {"OElig", "\xC5\x92", 338},
      {"oelig", "\xC5\x93", 339},
      {"Ograve", "\xC3\x92", 210},
      {"ograve", "\xC3\xB2", 242},
      {"oline", "\xE2\x80\xBE", 8254},
      {"Omega", "\xCE\xA9", 937},
      {"omega", "\xCF\x89", 969},
      {"Omicron", "\xCE\x9F", 927},
      {"omicron", "\xCE\xBF", 959},
      {"oplus", "\xE2\x8A\x95", 8853},
      {"or", "\xE2\x88\xA8", 8744},
      {"ordf", "\xC2\xAA", 170},
      {"ordm", "\xC2\xBA", 186},
      {"Oslash", "\xC3\x98", 216},
      {"oslash", "\xC3\xB8", 248},
      {"Otilde", "\xC3\x95", 213},
      {"otilde", "\xC3\xB5", 245},
      {"otimes", "\xE2\x8A\x97", 8855},
      {"Ouml", "\xC3\x96", 214},
      {"ouml", "\xC3\xB6", 246},
      {"para", "\xC2\xB6", 182},
      {"part", "\xE2\x88\x82", 8706},
      {"permil", "\xE2\x80\xB0", 8240},
      {"perp", "\xE2\x8A\xA5", 8869},
      {"Phi", "\xCE\xA6", 934},
      {"phi", "\xCF\x86", 966},
      {"Pi", "\xCE\xA0", 928},
      {"pi", "\xCF\x80", 960},
      {"piv", "\xCF\x96", 982},
      {"plusmn", "\xC2\xB1", 177},
      {"pound", "\xC2\xA3", 163},
      {"Prime", "\xE2\x80\xB3", 8243},
      {"prime", "\xE2\x80\xB2", 8242},
      {"prod", "\xE2\x88\x8F", 8719},
      {"prop", "\xE2\x88\x9D", 8733},
      {"Psi", "\xCE\xA8", 936},
      {"psi", "\xCF\x88", 968},
      {"quot", "\"", 34},
      {"radic", "\xE2\x88\x9A", 8730},
      {"rang", "\xE2\x9F\xA9", 9002},
      {"raquo", "\xC2\xBB", 187},
      {"rArr", "\xE2\x87\x92", 8658},
      {"rarr", "\xE2\x86\x92", 8594},
      {"rceil", "\xE2\x8C\x89", 8969},
      {"rdquo", "\xE2\x80\x9D", 8221},
      {"real", "\xE2\x84\x9C", 8476},
      {"reg", "\xC2\xAE", 174},
      {"rfloor", "\xE2\x8C\x8B", 8971},
      {"Rho", "\xCE\xA1", 929},
      {"rho", "\xCF\x81", 961},
      {"rlm", "", 8207},
      {"rsaquo", "\xE2\x80\xBA", 8250},
      {"rsquo", "\xE2\x80\x99", 8217},
      {"sbquo", "\xE2\x80\x9A", 8218},
      {"Scaron", "\xC5\xA0", 352},
      {"scaron", "\xC5\xA1", 353},
      {"sdot", "\xE2\x8B\x85", 8901},
      {"sect", "\xC2\xA7", 167},
      {"shy", "\xC2\xAD", 173},
      {"Sigma", "\xCE\xA3", 931},
      {"sigma", "\xCF\x83", 963},
      {"sigmaf", "\xCF\x82", 962},
      {"sim", "\xE2\x88\xBC", 8764},
      {"spades", "\xE2\x99\xA0", 9824},
      {"sub", "\xE2\x8A\x82", 8834},
      {"sube", "\xE2\x8A\x86", 8838},
      {"sum", "\xE2\x88\x91", 8721},
      {"sup", "\xE2\x8A\x83", 8835},
      {"sup1", "\xC2\xB9", 185},
      {"sup2", "\xC2\xB2", 178},
      {"sup3", "\xC2\xB3", 179},
      {"supe", "\xE2\x8A\x87", 8839},
      {"szlig", "\xC3\x9F", 223},
      {"Tau", "\xCE\xA4", 932},
      {"tau", "\xCF\x84", 964},
      {"there4", "\xE2\x88\xB4", 8756},
      {"Theta", "\xCE\x98", 920},
      {"theta", "\xCE\xB8", 952},
      {"thetasym", "\xCF\x91", 977},
      {"thinsp", "\xE2\x80\x89", 8201},
      {"THORN", "\xC3\x9E", 222},
      {"thorn", "\xC3\xBE", 254},
      {"tilde", "\xCB\x9C", 732},
      {"times", "\xC3\x97", 215},
      {"trade", "\xE2\x84\xA2", 8482},
      {"Uacute", "\xC3\x9A", 218},
      {"uacute", "\xC3\xBA", 250},
      {"uArr", "\xE2\x87\x91", 8657},
      {"uarr", "\xE2\x86\x91", 8593},
      {"Ucirc", "\xC3\x9B", 219},
      {"ucirc", "\xC3\xBB", 251},
      {"Ugrave", "\xC3\x99", 217},
      {"ugrave", "\xC3\xB9", 249},
      {"uml", "\xC2\xA8", 168},
      {"upsih", "\xCF\x92", 978},
      {"Upsilon", "\xCE\xA5", 933},
      {"upsilon", "\xCF\x85", 965},
      {"Uuml", "\xC3\x9C", 220},
      {"uuml", "\xC3\xBC", 252},
      {"weierp", "\xE2\x84\x98", 8472},
      {"Xi", "\xCE\x9E", 926},
      {"xi", "\xCE\xBE", 958},
      {"Yacute", "\xC3\x9D", 221},
      {"yacute", "\xC3\xBD", 253},
      {"yen", "\xC2\xA5", 165},
      {"Yuml", "\xC5\xB8", 376},
      {"yuml", "\xC3\xBF", 255},
      {"Zeta", "\xCE\x96", 918},
      {"zeta", "\xCE\xB6", 950},
      {"zwj", "", 8205},
      {"zwnj", "", 8204},
  };
  return table;
}

// pos is the position after the ampersand. On success, length counts the characters matched, ";"
// included, so the reference ends at pos + length.
bool FindHTMLEntity(const std::string& text, size_t pos, TsHTMLEntity& entity, size_t& length) {
  if (pos >= text.size()) return false;
  if (text[pos] == '#') {
    // Numeric references: decimal, or "x" and upper-case hexadecimal, without leading zeros.
    bool hex = pos + 1 < text.size() && text[pos + 1] == 'x';
    // Only numbers that table entries carry are recognised: each entry's number is printed with %X
    // or %u and compared with the digits, so "#038;" fails. At most six digits are read. For
    // "#38;" at pos, e stops on the ";" and length is 4.
    size_t d = pos + (hex ? 2 : 1);
    size_t e = d;
    while (e < text.size() && e - d < 6 &&
           ((text[e] >= '0' && text[e] <= '9') || (hex && text[e] >= 'A' && text[e] <= 'F')))
      ++e;
    if (e == d || e >= text.size() || text[e] != ';') return false;
    std::string digits = text.substr(d, e - d);
    for (const auto& ent : HTMLEntityTable()) {
      char buf[16];
      std::snprintf(buf, sizeof buf, hex ? "%X" : "%u", static_cast<unsigned>(ent.Code));
      if (digits == buf) {
        entity = ent;
        length = e - pos + 1;
        return true;
      }
    }
    return false;
  }
  // Names are letters and digits: the run up to ";" must equal a name exactly.
  size_t semi = pos;
  // The scan stops after nine characters, so a longer run cannot match a name. The match is
  // case-sensitive, so "Auml" and "auml" are different entries.
  while (semi < text.size() && semi - pos <= 8 &&
         ((text[semi] >= 'a' && text[semi] <= 'z') || (text[semi] >= 'A' && text[semi] <= 'Z') ||
          (text[semi] >= '0' && text[semi] <= '9')))
    ++semi;
  if (semi == pos || semi >= text.size() || text[semi] != ';') return false;
  std::string_view name(text.data() + pos, semi - pos);
  for (const auto& ent : HTMLEntityTable()) {
    if (name == ent.Name) {
      entity = ent;
      length = name.size() + 1;
      return true;
    }
  }
  return false;
}

// Looks only at the start of the text, which must begin after the ampersand.
bool FindHTMLEntity(const std::string& text, TsHTMLEntity& entity) {
  size_t length;
  return FindHTMLEntity(text, 0, entity, length);
}

namespace {

// A decimal ("&#345;") or hexadecimal ("&#x159;", "&#X159;") reference at text[pos] (an
// ampersand), of any code point: appends it and returns the position after the ";", or 0 when
// there is none. Code points that no text may hold (0, surrogates, beyond U+10FFFF) become
// U+FFFD.
size_t DecodeNumericReference(const std::string& text, size_t pos, std::string& out) {
  // d is the first digit of a decimal reference; d > n also keeps the read of text[pos + 1] in
  // range.
  size_t n = text.size(), d = pos + 2;
  if (d > n || text[pos + 1] != '#') return 0;
  bool hex = d < n && (text[d] == 'x' || text[d] == 'X');
  if (hex) ++d;
  uint32_t cp = 0;
  size_t e = d;
  for (; e < n; ++e) {
    char c = text[e];
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      break;
    // For "&#x159;" cp grows through 1 and 0x15 to 0x159, which is 345.
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
    if (cp > 0x10FFFF) cp = 0x110000; // stays invalid however many digits follow
  }
  // A reference without digits or without its closing ";" is not decoded here.
  if (e == d || e >= n || text[e] != ';') return 0;
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  platform::encoding::AppendCodePoint(cp, out);
  return e + 1;
}

// Appends the reference at text[pos] (an ampersand) or the ampersand itself; returns the next
// position.
size_t DecodeAt(const std::string& text, size_t pos, std::string& out) {
  // The numeric decoder takes any code point, so the table-bound search that follows handles names
  // and only those numeric cases the decoder refuses.
  if (size_t end = DecodeNumericReference(text, pos, out)) return end;
  TsHTMLEntity ent;
  size_t length;
  if (FindHTMLEntity(text, pos + 1, ent, length)) {
    out += ent.Text;
    return pos + 1 + length;
  }
  // With no reference here, the ampersand is kept and scanning resumes right after it, so "AT&T"
  // stays as it is.
  out += '&';
  return pos + 1;
}

} // namespace

std::string DecodeHTMLEntities(const std::string& text) {
  std::string out;
  // Text between ampersands is copied in one append per run.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      i = DecodeAt(text, i, out);
    } else {
      size_t amp = text.find('&', i);
      if (amp == std::string::npos) amp = text.size();
      out.append(text, i, amp - i);
      i = amp;
    }
  }
  return out;
}

// Collapses blanks and decodes entities. Leading white space becomes one space only if it holds a
// real space, trailing white space of any kind becomes one space, and inner runs of spaces shrink
// to one while inner tabs and newlines stay: "\n  a   b\t" gives " a b ".
std::string CleanHTMLString(const std::string& text) {
  size_t b = 0, e = text.size();
  bool leadingSpace = false, trailing = false;
  // leadingSpace is set only by a real space, so leading tabs and newlines alone are dropped.
  while (b < e && IsHTMLSpace(text[b])) {
    if (text[b] == ' ') leadingSpace = true;
    ++b;
  }
  while (e > b && IsHTMLSpace(text[e - 1])) {
    trailing = true;
    --e;
  }
  std::string out;
  if (leadingSpace) out += ' ';
  size_t i = b;
  while (i < e) {
    char c = text[i];
    if (c == ' ') {
      out += ' ';
      while (i < e && text[i] == ' ')
        ++i;
    } else if (c == '&') {
      i = DecodeAt(text, i, out);
    } else {
      out += c;
      ++i;
    }
  }
  if (trailing) out += ' ';
  return out;
}
