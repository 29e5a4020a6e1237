#include "spreadsheet/readers/OOXMLCommon.h"

#include <vector>

#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace ooxml {

bool Is(const platform::xml::Node* node, std::string_view name) {
  if (!node) return false;
  std::string_view n = node->Name();
  if (n == name) return true;
  return n.size() == name.size() + 2 && n[0] == 'x' && n[1] == ':' && n.substr(2) == name;
}

const platform::xml::Node* Child(const platform::xml::Node* node, std::string_view name) {
  if (!node) return nullptr;
  const platform::xml::Node* prefixed = nullptr;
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

} // namespace ooxml
