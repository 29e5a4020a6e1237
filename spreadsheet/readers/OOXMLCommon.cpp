/*
 * Small helpers for the Office Open XML reader: matching element names with an optional "x:"
 * prefix, strict yes/no tests, relationship target paths turned into part names, and decoding of
 * "_xHHHH_" escapes. The helpers share no state. EscapeAt reads one escape and DecodeEscapes
 * builds on it, turning UTF-16 surrogate pairs into single characters.
 */
#include "spreadsheet/readers/OOXMLCommon.h"

#include <vector>

#include "platform/encoding/TextConverter.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace ooxml {

bool Is(const platform::xml::Node* node, std::string_view name) {
  if (!node) return false;
  std::string_view n = node->Name();
  if (n == name) return true;
  // Only the exact prefix "x:" is allowed; with any other prefix the names never match, and a bare
  // name never matches a longer prefixed one.
  return n.size() == name.size() + 2 && n[0] == 'x' && n[1] == ':' && n.substr(2) == name;
}

const platform::xml::Node* Child(const platform::xml::Node* node, std::string_view name) {
  if (!node) return nullptr;
  const platform::xml::Node* prefixed = nullptr;
  // An exact match wins even if a prefixed child comes first: for children "x:sheets" then
  // "sheets" the second is returned. The first prefixed one is kept only as a fallback.
  for (const platform::xml::Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    std::string_view n = c->Name();
    if (n == name) return c;
    if (!prefixed && Is(c, name)) prefixed = c;
  }
  return prefixed;
}

namespace {
bool EqualsLower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Only ASCII capitals are lowered; any other byte must equal lower exactly.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower[i]) return false;
  }
  return true;
}
} // namespace

bool StrIsTrue(std::string_view s) {
  return s == "1" || EqualsLower(s, "true");
}

bool StrIsFalse(std::string_view s) {
  return s == "0" || EqualsLower(s, "false");
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::string ResolvePartName(std::string_view base, std::string_view target) {
  std::string path;
  // Example: base "xl/" and target "../docProps/a.xml" give "xl/../docProps/a.xml"; "xl" is
  // pushed, ".." pops it, so the result is "docProps/a.xml".
  if (!target.empty() && target[0] == '/')
    path = std::string(target.substr(1));
  else
    path = std::string(base) + std::string(target);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
      // A ".." with nothing left to pop is dropped, so the result never climbs above the package
      // root.
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string result;
  for (const std::string& p : parts) {
    if (!result.empty()) result += '/';
    result += p;
  }
  return result;
}

double ToFloat(std::string_view s, const TFormatSettings& fs) {
  return StrToFloat(s, fs);
}

namespace {

// The code unit of the escape at text[at] ("_xHHHH_"), or -1 when there is none.
int EscapeAt(const std::string& text, size_t at) {
  // Seven characters are needed, "_x", four digits and "_": "_x000D_" gives 13; a short tail or a
  // non-hex digit gives -1.
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

} // namespace

void DecodeEscapes(std::string& text, size_t from) {
  size_t at = text.find("_x", from);
  if (at == std::string::npos) return;
  // Everything before the first candidate is copied as it stands, including text before from.
  std::string out(text, 0, at);
  while (at < text.size()) {
    int unit = text[at] == '_' ? EscapeAt(text, at) : -1;
    if (unit < 0) {
      out += text[at++];
      continue;
    }
    uint32_t cp = static_cast<uint32_t>(unit);
    size_t length = 7;
    // A high surrogate counts only when a low surrogate escape follows at once: "_xD83D__xDE00_"
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and uses 14 characters.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int low = EscapeAt(text, at + 7);
      if (low < 0xDC00 || low > 0xDFFF) {
        // Only the '_' is copied and the scan goes on at the next character, so the rest of the
        // escape text is copied as plain characters.
        out += text[at++];
        continue;
      }
      cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<uint32_t>(low - 0xDC00);
      length = 14;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += text[at++];
      continue;
    }
    platform::encoding::AppendCodePoint(cp, out);
    // After "_x005F_" the scan goes on past it, so in "_x005F_x0041_" the text "x0041_" no longer
    // starts with '_' and stays literal.
    at += length;
  }
  text.swap(out);
}

} // namespace ooxml
