#pragma once
// An ordered list of name=value entries. Names are compared without regard to ASCII letter case
// and may hold any character ("=" included): entries are kept as pairs, never parsed from text.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class TNameValueList {
public:
  TNameValueList() = default;
  // Entries from "name=value" lines, split at the first "=" (see AddLine).
  TNameValueList(std::initializer_list<std::string> lines);
  explicit TNameValueList(const std::vector<std::string>& lines);

  size_t Count() const { return FItems.size(); }
  bool Empty() const { return FItems.empty(); }
  const std::string& Names(size_t i) const { return FItems.at(i).first; }
  const std::string& ValueFromIndex(size_t i) const { return FItems.at(i).second; }
  // Index of the first entry of that name, -1 when none (always -1 for an empty name).
  int IndexOfName(const std::string& name) const;
  // The value of the first entry of that name; empty when there is none.
  std::string Values(const std::string& name) const;
  // Replaces the value of the first entry of that name, or appends an entry.
  void SetValue(const std::string& name, const std::string& value);
  void SetValueFromIndex(size_t i, const std::string& value) { FItems.at(i).second = value; }
  // Appends an entry even when the name is already there.
  void Add(const std::string& name, const std::string& value) { FItems.emplace_back(name, value); }
  // Appends the entry of a "name=value" line: the name is the text before the first "=", so the
  // value may hold "=". A line without "=" has an empty name, which no look-up matches, and the
  // whole line as its value.
  void AddLine(const std::string& line);
  void Delete(size_t i) { FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i)); }
  void Clear() { FItems.clear(); }
  // "name=value" lines joined with CR LF.
  std::string Text() const;
  // The "name=value" lines.
  std::vector<std::string> Lines() const;

  bool operator==(const TNameValueList& other) const = default;

private:
  std::vector<std::pair<std::string, std::string>> FItems;
};

// Booleans kept as text: -1, 1 and any other non-zero number, and "True" (any case), read as true;
// 0, "False", empty and anything else as false.
bool TextToBool(const std::string& text);
// The text the dictionaries write for a Boolean: "-1" or "0".
inline std::string BoolToText(bool value) {
  return value ? "-1" : "0";
}
