/*
 * Keeps an ordered vector of strings with bounds-checked access, case-aware look-up and sorting,
 * and conversion to and from line text or separated text. Loading and saving files go through
 * SetText and Text.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>

namespace platform::rtl {

void StringList::CheckIndex(int index) const {
  // Valid indexes are 0..Count()-1; only Insert also accepts Count().
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
}

bool StringList::Equal(std::string_view a, std::string_view b) const {
  return CaseSensitive ? a == b : SameText(a, b);
}

const std::string& StringList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void StringList::Put(int index, std::string value) {
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)] = std::move(value);
}

int StringList::Add(std::string s) {
  items_.push_back(std::move(s));
  return Count() - 1;
}

void StringList::AddStrings(const StringList& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

void StringList::Insert(int index, std::string s) {
  if (index < 0 || index > Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  items_.insert(items_.begin() + index, std::move(s));
}

void StringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void StringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
}

void StringList::Move(int from, int to) {
  CheckIndex(from);
  CheckIndex(to);
  // Both indexes must be valid; the item is taken out first, so to counts in the shortened list:
  // Move(0, 2) on a, b, c gives b, c, a.
  std::string s = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(s));
}

int StringList::IndexOf(std::string_view s) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (Equal(items_[i], s)) return static_cast<int>(i);
  return -1;
}

void StringList::Sort() {
  if (CaseSensitive)
    std::stable_sort(items_.begin(), items_.end());
  else
    std::stable_sort(items_.begin(), items_.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

std::string StringList::Text() const {
  std::string r;
  for (const auto& s : items_) {
    r += s;
    // Every line, the last included, ends with LineBreak, so an empty list gives an empty text.
    r += LineBreak;
  }
  return r;
}

void StringList::SetText(std::string_view s) {
  items_.clear();
  std::size_t i = 0, start = 0;
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n') {
      items_.emplace_back(s.substr(start, i - start));
      // CR followed by LF is one line end: "a\n\nb" gives a, empty, b, and "a\r\nb\n" gives a, b.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Text after the last line end forms a last line of its own.
  if (start < s.size()) items_.emplace_back(s.substr(start));
}

std::string StringList::Join(std::string_view sep) const {
  std::string r;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i) r += sep;
    r += items_[i];
  }
  return r;
}

void StringList::Split(std::string_view s, std::string_view sep) {
  items_.clear();
  // An empty text gives no items, while an empty separator gives the whole text as one item.
  if (s.empty()) return;
  if (sep.empty()) {
    items_.emplace_back(s);
    return;
  }
  std::size_t pos = 0;
  for (;;) {
    auto hit = s.find(sep, pos);
    if (hit == std::string_view::npos) {
      // Adjacent or trailing separators give empty items: "a,,b," split by "," gives a, empty, b,
      // empty.
      items_.emplace_back(s.substr(pos));
      return;
    }
    items_.emplace_back(s.substr(pos, hit - pos));
    pos = hit + sep.size();
  }
}

void StringList::LoadFromFile(const std::string& fileName) {
  std::string text = ReadFileText(fileName);
  // These three bytes are the UTF-8 byte-order mark.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  SetText(text);
}

void StringList::SaveToFile(const std::string& fileName) const {
  WriteFileAtomic(fileName, Text());
}

} // namespace platform::rtl
