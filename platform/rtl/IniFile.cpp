/*
 * Holds an INI file in memory as an ordered list of sections, each an ordered list of entries that
 * are either key=value pairs or lines kept verbatim (comments, blanks, text before the first
 * section), so that Text writes the file back with its layout. Section and key lookups ignore case
 * through SameText and take the first match. Every change goes through Changed, which marks the
 * object dirty and writes the file at once unless CacheUpdates is set; UpdateFile writes through
 * WriteFileAtomic, and the destructor makes a last attempt.
 */
#include "platform/rtl/IniFile.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

namespace platform::rtl {

// Line breaks become spaces so a written value cannot add lines: "a\nb=c" is stored as "a b=c".
static std::string OneLine(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

// A missing file gives an empty object; a file that exists but cannot be read raises from
// ReadFileText.
IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
  if (!fileName_.empty() && FileExists(fileName_)) Parse(ReadFileText(fileName_));
}

// Only the runtime's Exception types are caught here.
IniFile::~IniFile() {
  try {
    UpdateFile();
  } catch (const Exception&) {
    // A destructor cannot report; callers that must know call UpdateFile themselves.
  }
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  // Every leading UTF-8 byte order mark is dropped.
  while (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  StringList lines;
  lines.SetText(text);
  Section* cur = nullptr;
  for (const std::string& raw : lines) {
    std::string t = Trim(raw);
    // "[ Main ]" names the section "Main"; a repeated header continues the earlier section with
    // that name.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      std::string name = Trim(std::string_view(t).substr(1, t.size() - 2));
      cur = Find(name);
      if (!cur) {
        sections_.push_back(Section{name, false, {}});
        cur = &sections_.back();
      }
      continue;
    }
    // Lines before any header go into one unnamed block flagged as header, written back as they
    // were.
    if (!cur) {
      sections_.push_back(Section{"", true, {}});
      cur = &sections_.back();
    }
    Entry e;
    // The '=' is found in the untrimmed line: "  k = v " gives key "k" and value " v ", the value
    // left untrimmed.
    auto eq = raw.find('=');
    bool comment = !t.empty() && (t[0] == ';' || t[0] == '#');
    // Lines before the first section are kept as they are: no key outside a section is read.
    if (!comment && !cur->header && eq != std::string::npos &&
        !Trim(std::string_view(raw).substr(0, eq)).empty()) {
      e.isKey = true;
      e.key = Trim(std::string_view(raw).substr(0, eq));
      e.value = raw.substr(eq + 1);
    } else {
      e.value = raw;
    }
    cur->entries.push_back(std::move(e));
  }
}

// The block before the first section is skipped, so even an empty name never finds it.
const IniFile::Section* IniFile::Find(std::string_view section) const {
  for (const auto& s : sections_)
    if (!s.header && SameText(s.name, section)) return &s;
  return nullptr;
}

IniFile::Section* IniFile::Find(std::string_view section) {
  for (auto& s : sections_)
    if (!s.header && SameText(s.name, section)) return &s;
  return nullptr;
}

void IniFile::Changed() {
  dirty_ = true;
  // With CacheUpdates set the write waits for UpdateFile or the destructor.
  if (!CacheUpdates) UpdateFile();
}

std::string IniFile::ReadString(std::string_view section, std::string_view ident,
                                std::string_view def) const {
  // With duplicate keys the first one wins.
  if (const Section* s = Find(section))
    for (const auto& e : s->entries)
      if (e.isKey && SameText(e.key, ident)) return e.value;
  return std::string(def);
}

void IniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  std::string v = OneLine(value);
  Section* s = Find(section);
  if (!s) {
    sections_.push_back(Section{OneLine(Trim(section)), false, {}});
    s = &sections_.back();
  }
  for (auto& e : s->entries)
    if (e.isKey && SameText(e.key, ident)) {
      // An equal value is no change, so the file is not written.
      if (e.value == v) return;
      e.value = std::move(v);
      Changed();
      return;
    }
  // New keys go after the last key, before trailing comments or blank lines.
  std::size_t pos = s->entries.size();
  while (pos > 0 && !s->entries[pos - 1].isKey)
    --pos;
  if (pos == 0) pos = s->entries.size();
  Entry e;
  e.isKey = true;
  e.key = OneLine(Trim(ident));
  e.value = std::move(v);
  s->entries.insert(s->entries.begin() + static_cast<std::ptrdiff_t>(pos), std::move(e));
  Changed();
}

int IniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  // A missing key reads as "", which fails to convert and gives def.
  return StrToIntDef(Trim(ReadString(section, ident)), def);
}

std::int64_t IniFile::ReadInt64(std::string_view section, std::string_view ident, std::int64_t def) const {
  return StrToInt64Def(Trim(ReadString(section, ident)), def);
}

void IniFile::WriteInteger(std::string_view section, std::string_view ident, std::int64_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool IniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  return YesNoValue(ReadString(section, ident)).value_or(def);
}

void IniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  // Booleans are stored as "1" and "0".
  WriteString(section, ident, value ? "1" : "0");
}

void IniFile::ReadSection(std::string_view section, StringList& keys) const {
  keys.Clear();
  if (const Section* s = Find(section))
    for (const auto& e : s->entries)
      if (e.isKey && keys.IndexOf(e.key) < 0) keys.Add(e.key);
}

void IniFile::ReadSections(StringList& sections) const {
  sections.Clear();
  for (const auto& s : sections_)
    if (!s.header) sections.Add(s.name);
}

void IniFile::ReadSectionValues(std::string_view section, StringList& values) const {
  values.Clear();
  if (const Section* s = Find(section))
    for (const auto& e : s->entries)
      if (e.isKey) values.Add(e.key + "=" + e.value);
}

bool IniFile::SectionExists(std::string_view section) const {
  return Find(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view ident) const {
  if (const Section* s = Find(section))
    for (const auto& e : s->entries)
      if (e.isKey && SameText(e.key, ident)) return true;
  return false;
}

void IniFile::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (!it->header && SameText(it->name, section)) {
      sections_.erase(it);
      Changed();
      return;
    }
}

void IniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Section* s = Find(section);
  if (!s) return;
  bool any = false;
  // Every entry with that key is removed, not only the first.
  for (auto it = s->entries.begin(); it != s->entries.end();) {
    if (it->isKey && SameText(it->key, ident)) {
      it = s->entries.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (any) Changed();
}

std::string IniFile::Text() const {
  std::string r;
  bool afterSection = false;
  for (const auto& s : sections_) {
    // The unnamed leading block gets no "[...]" line.
    if (!s.header) {
      // Sections are set apart by one blank line unless the file already has one there.
      if (afterSection && (r.size() < 2 || r.compare(r.size() - 2, 2, "\n\n") != 0)) r += '\n';
      r += '[';
      r += s.name;
      r += "]\n";
      afterSection = true;
    }
    for (const auto& e : s.entries) {
      if (e.isKey) {
        r += e.key;
        r += '=';
      }
      r += e.value;
      r += '\n';
    }
  }
  return r;
}

// Replaces all content and counts as one change.
void IniFile::SetText(std::string_view text) {
  Parse(text);
  Changed();
}

void IniFile::UpdateFile() {
  if (!dirty_ || fileName_.empty()) return;
  WriteFileAtomic(fileName_, Text(), mode_, exactMode_);
  // Cleared only after a successful write, so a failed write is tried again by the next
  // UpdateFile.
  dirty_ = false;
}

} // namespace platform::rtl
