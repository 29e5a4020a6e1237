/*
 * Holds name=value pairs in insertion order. Both list constructors feed each line through
 * AddLine, and look-ups scan the pairs linearly with strcasecmp, so the first entry of a name wins
 * over later ones. Text and Lines join each pair back with "=". TextToBool reads the Boolean texts
 * that the lists store.
 */
#include "platform/rtl/NameValueList.h"

#include <charconv>
#include <strings.h>

TNameValueList::TNameValueList(std::initializer_list<std::string> lines) {
  for (const auto& line : lines)
    AddLine(line);
}

TNameValueList::TNameValueList(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    AddLine(line);
}

void TNameValueList::AddLine(const std::string& line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos)
    FItems.emplace_back(std::string(), line);
  else
    FItems.emplace_back(line.substr(0, eq), line.substr(eq + 1));
}

int TNameValueList::IndexOfName(const std::string& name) const {
  // Without this check an empty name would match every line that AddLine stored without "=", since
  // those keep an empty name.
  if (name.empty()) return -1;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (strcasecmp(FItems[i].first.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

std::string TNameValueList::Values(const std::string& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : FItems[static_cast<size_t>(i)].second;
}

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
  const int i = IndexOfName(name);
  if (i < 0)
    FItems.emplace_back(name, value);
  else
    FItems[static_cast<size_t>(i)].second = value;
}

std::vector<std::string> TNameValueList::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(FItems.size());
  for (const auto& [n, v] : FItems)
    lines.push_back(n + "=" + v);
  return lines;
}

std::string TNameValueList::Text() const {
  std::string out;
  for (const auto& [n, v] : FItems)
    out += n + "=" + v + "\r\n";
  return out;
}

bool TextToBool(const std::string& text) {
  if (strcasecmp(text.c_str(), "true") == 0) return true;
  long long v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars must consume the whole text, so "1x" stops early and reads as false, while "-1"
  // gives a non-zero value and so reads as true.
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && v != 0;
}
