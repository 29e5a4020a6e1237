/*
 * Converts between the text forms spreadsheet files use and model values: file URIs to paths,
 * hyperlink and criteria texts, lengths in several units, and HTML colours to and from 0x00BBGGRR
 * values that mark palette indexes in bit 31. Tinting goes through an integer HLS model on a 0 to
 * 255 scale and back. Two probes read a stream's head to tell zip packages and text apart from
 * other content.
 */
#include "spreadsheet/SpreadUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/encoding/TextConverter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/SpreadsheetError.h"

namespace {

constexpr uint32_t ColorNotDefined = 0x40000000;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; zero takes the second branch and
// stays 0.
int64_t RoundAway(double x) {
  return x > 0 ? static_cast<int64_t>(std::trunc(x + 0.5)) : static_cast<int64_t>(std::trunc(x - 0.5));
}

// Locale-independent float conversion of a whole text ("." decimal point).
bool TryPointStrToFloat(const std::string& s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  // std::from_chars takes no leading plus, so one is skipped. The whole rest must then be a finite
  // number, so empty, "+", "1.5pt" and "inf" all fail.
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The runtime's hexadecimal integer conversion (32 bits).
bool TryHexToUInt32(const std::string& s, uint32_t& v) {
  if (s.empty()) return false;
  uint64_t x = 0;
  for (char c : s) {
    const int d = HexValue(c);
    if (d < 0) return false;
    x = x * 16 + static_cast<uint64_t>(d);
    // Checked after every digit, so leading zeros of any count pass, but a value above 0xFFFFFFFF
    // fails before it can wrap.
    if (x > 0xFFFFFFFFULL) return false;
  }
  v = static_cast<uint32_t>(x);
  return true;
}

} // namespace

// "file:///home/a%20b/x.xlsx" -> "/home/a b/x.xlsx". The path delimiter of this platform is "/"
// already, so only the scheme, an empty or "localhost" host and the escapes go.
std::string FileUriToFileName(const std::string& uri) {
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    rest.erase(0, 2);
    if (rest.compare(0, 9, "localhost") == 0 && (rest.size() == 9 || rest[9] == '/')) rest.erase(0, 9);
  }
  std::string out;
  out.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    // A "%" decodes only when two hex digits follow it; otherwise it is copied as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      out += rest[i] == '\\' ? '/' : rest[i];
    }
  }
  return out;
}

void SplitHyperlink(const std::string& text, std::string& target, std::string& bookmark) {
  size_t p = text.find('#');
  if (p == std::string::npos) {
    target = text;
    bookmark.clear();
  } else {
    target = text.substr(0, p);
    bookmark = text.substr(p + 1);
  }
}

void AnalyzeCompareStr(const std::string& text, TsCompareOperation& operation, std::string& value) {
  operation = coEqual;
  value = text;
  // A text of fewer than two characters is always an equality test with itself as value, so "<"
  // alone compares with "<".
  if (text.size() < 2) return;
  auto take = [&](TsCompareOperation op, size_t len) {
    operation = op;
    value = text.substr(len);
  };
  if (text[0] == '<') {
    if (text[1] == '=')
      take(coLessEqual, 2);
    else if (text[1] == '>')
      take(coNotEqual, 2);
    else
      take(coLess, 1);
  } else if (text[0] == '=') {
    take(coEqual, 1);
  } else if (text[0] == '>') {
    if (text[1] == '=')
      take(coGreaterEqual, 2);
    else
      take(coGreater, 1);
  }
}

double InToMM(double x) {
  return x * 25.4;
}
double mmToIn(double x) {
  return x / 25.4;
}
double PtsToIn(double x) {
  return x / 72;
}
double mmToPts(double x) {
  return x * 72 / 25.4;
}
double PtsToMM(double x) {
  return x * 0.35277777777777775;
}
double pxToPts(double px, double dpi) {
  return px / dpi * 72;
}
int64_t PtsToPx(double pts, double dpi) {
  // Rounds away from zero, so 12 pt at 96 dpi gives 16 px.
  return RoundAway(dpi * (pts / 72));
}

double HTMLLengthStrToPts(const std::string& text, const std::string& defaultUnits) {
  std::string units = defaultUnits;
  std::string number = text;
  // Units are the last two characters when the last is a letter, so "2.54cm" splits into "2.54"
  // and "cm". A one-character text always takes defaultUnits.
  if (text.size() >= 2) {
    char last = text.back();
    if ((last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z')) {
      units = platform::rtl::LowerCase(text.substr(text.size() - 2));
      number = text.substr(0, text.size() - 2);
    }
  }
  double x;
  if (!TryPointStrToFloat(number, x)) throw ESpreadsheet("No valid number or units (" + text + ")");
  if (units == "pt" || units.empty()) return x;
  if (units == "in") return x * 72;
  if (units == "cm") return x * 72 / 2.54;
  if (units == "mm") return x * 72 / 25.4;
  if (units == "px") {
    // Pixel counts far beyond any screen are not lengths; refuse them instead of overflowing.
    if (std::fabs(x) > 1e15) throw ESpreadsheet("No valid number or units (" + text + ")");
    // The count is rounded to whole pixels first, so "1.5px" becomes 2 px, which is 1.5 pt at 96
    // per inch.
    return static_cast<double>(RoundAway(x)) / ScreenPixelsPerInch * 72;
  }
  throw ESpreadsheet("Unknown length units");
}

uint32_t HTMLColorStrToColor(const std::string& text) {
  if (text.empty()) return ColorNotDefined;
  uint32_t v;
  if (text[0] == '#') {
    if (!TryHexToUInt32(text.substr(1), v))
      throw EConvertError("\"$" + text.substr(1) + "\" is an invalid integer");
    return SwapRGBToBGR(v);
  }
  static const struct {
    const char* Name;
    uint32_t Color;
  } names[] = {{"red", 0x0000FF},    {"cyan", 0xFFFF00}, {"blue", 0xFF0000},   {"purple", 0x800080},
               {"yellow", 0x00FFFF}, {"lime", 0x00FF00}, {"white", 0xFFFFFF},  {"black", 0x000000},
               {"gray", 0x808080},   {"grey", 0x808080}, {"silver", 0xC0C0C0}, {"maroon", 0x000080},
               {"green", 0x008000},  {"olive", 0x008080}};
  std::string lower = platform::rtl::LowerCase(text);
  // Names match case-insensitively and are returned as stored, without the swap the hex forms get.
  for (const auto& n : names)
    if (lower == n.Name) return n.Color;
  if (TryHexToUInt32(text, v)) return SwapRGBToBGR(v);
  return ColorNotDefined;
}

std::string ColorToHTMLColorStr(uint32_t color, bool excelDialect) {
  char buf[16];
  // The low byte is written first, so 0x00563412 gives "#123456", or "00123456" in the Excel
  // dialect.
  std::snprintf(buf, sizeof buf, excelDialect ? "00%.2X%.2X%.2X" : "#%.2X%.2X%.2X", color & 0xFF,
                (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return buf;
}

uint32_t SwapRGBToBGR(uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint32_t SetAsPaletteIndex(uint32_t index) {
  return (index & 0xFFFFFF) | 0x80000000u;
}

bool IsPaletteIndex(uint32_t c) {
  return (c & 0x80000000u) != 0;
}

void ColorToHLS(uint8_t r, uint8_t g, uint8_t b, uint8_t& h, uint8_t& l, uint8_t& s) {
  int mx = std::max({r, g, b});
  int mn = std::min({r, g, b});
  // Lightness is the rounded mean of the extremes. Hue lies on a 0 to 255 circle with sextants of
  // 43, with green at 85 and blue at -86, which the final mask wraps to 170. Pure red (255,0,0)
  // gives l 128, s 255 and h 0.
  l = static_cast<uint8_t>((mx + mn + 1) / 2);
  if (mx == mn) {
    h = 0;
    s = 0;
    return;
  }
  int delta = mx - mn;
  s = static_cast<uint8_t>(delta * 255 / (l > 128 ? 510 - mx - mn : mx + mn));
  int dr = mx - r, dg = mx - g, db = mx - b;
  int hue;
  if (r == mx)
    hue = (db - dg) * 43 / delta;
  else if (g == mx)
    hue = (dr - db) * 43 / delta + 85;
  else
    hue = (dg - dr) * 43 / delta - 86;
  h = static_cast<uint8_t>(hue & 0xFF);
}

int HueToRGB(int m1, int m2, int hue) {
  // The hue is wrapped by 255 into range. The result then rises over hues 0 to 42, holds m2 up to
  // 127, falls over 128 to 169 and stays m1 above that.
  if (hue >= 256)
    hue -= 255;
  else if (hue < 0)
    hue += 255;
  int r;
  if (hue < 0)
    r = m1;
  else if (hue < 43)
    r = m1 + (m2 - m1) * hue / 43;
  else if (hue < 128)
    r = m2;
  else if (hue < 170)
    r = m1 + (m2 - m1) * (170 - hue) / 43;
  else
    r = m1;
  return r & 0xFF;
}

void HLSToColor(uint8_t h, uint8_t l, uint8_t s, uint8_t& r, uint8_t& g, uint8_t& b) {
  if (s == 0) {
    r = g = b = l;
    return;
  }
  // For h 0, l 128 and s 255, t is 128, m2 is 255 and m1 is 0. The hues 85, 0 and -85 (wrapped to
  // 170) then give r 255, g 0 and b 0.
  int t = l * s / 255;
  int m1, m2;
  if (l >= 128) {
    m2 = l + s - t;
    m1 = 2 * l - m2 - 1;
  } else {
    m2 = l + t;
    m1 = 2 * l - m2;
  }
  r = static_cast<uint8_t>(HueToRGB(m1, m2, h + 85));
  g = static_cast<uint8_t>(HueToRGB(m1, m2, h));
  b = static_cast<uint8_t>(HueToRGB(m1, m2, h - 85));
}

uint32_t TintedColor(uint32_t color, double tint) {
  // A colour with any bit of its top byte set, such as a palette index or ColorNotDefined, comes
  // back unchanged, and so does any colour at zero tint.
  if (tint == 0 || (color & 0xFF000000u) != 0) return color;
  uint8_t h, l, s;
  ColorToHLS(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, h, l, s);
  double lf = l;
  // Only lightness changes. Darkening scales it by 1 + tint and lightening moves it towards 255,
  // so l 128 with tint 0.5 gives 191.5, which rounds to 192.
  if (tint < 0)
    lf = (1 + tint) * lf;
  else
    lf = 255 - (1 - tint) * 255 + (1 - tint) * lf;
  int64_t li = RoundAway(std::isfinite(lf) ? std::clamp(lf, -1.0, 1e6) : 0.0);
  if (li > 255) li = 255;
  if (li < 0) li = 0;
  uint8_t r, g, b;
  HLSToColor(h, static_cast<uint8_t>(li), s, r, g, b);
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

bool HasZipHeader(TStream& stream) {
  return ReadStreamHead(stream, 4) == std::string_view("PK\x03\x04", 4);
}

bool StreamLooksLikeText(TStream& stream) {
  const std::string block = ReadStreamHead(stream, TextProbeSize);
  // A byte-order mark of UTF-16 or UTF-32 (FF FE 00 00 begins with UTF-16's) says text.
  if (block.size() >= 2 &&
      ((block[0] == '\xFF' && block[1] == '\xFE') || (block[0] == '\xFE' && block[1] == '\xFF')))
    return true;
  if (block.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) return true;
  if (!platform::encoding::Utf16ByZeroBytes(block).empty()) return true;
  // A stray NUL byte in a text export (a field of a database dump) leaves it text; binary formats
  // have runs of NUL bytes, control bytes, or many NUL bytes that do not make UTF-16.
  size_t nuls = 0;
  bool controls = false, adjacent = false;
  for (size_t i = 0; i < block.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(block[i]);
    if (c == 0) {
      adjacent = adjacent || (i > 0 && block[i - 1] == '\0');
      ++nuls;
    } else if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') {
      controls = true;
    }
  }
  // A block with no NUL byte, the empty block included, is text. Any adjacent pair of NULs, or any
  // control byte other than tab, CR, LF and form feed, means binary.
  if (nuls == 0) return true;
  if (adjacent || controls) return false;
  // Lone NULs must be fewer than one byte in eight: a full 8192-byte block passes with 1023 of
  // them and fails with 1024.
  return nuls * 8 < block.size();
}
