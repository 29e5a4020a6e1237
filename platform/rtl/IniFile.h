#pragma once
// INI files as the program keeps its settings and sessions in them. Section and key names are
// matched ignoring ASCII letter case; values are kept verbatim (everything after the first
// "="). Reading accepts LF or CR LF line ends and an optional UTF-8 byte-order mark; writing
// uses LF and replaces the file atomically. Comments (";" or "#"), blank lines and the order of
// sections and keys survive a rewrite.
//
// Every change reaches the file at once, unless CacheUpdates is set: then changes stay in
// memory until UpdateFile (which raises on failure) or the destructor (best effort).
#include "platform/rtl/StringList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rtl {

class IniFile {
public:
  // Loads the file when it exists. Raises EInOutError when it exists but cannot be read.
  explicit IniFile(std::string fileName);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  bool CacheUpdates = false;
  // Files that hold secrets: every write gives the file exactly this mode (e.g. 0600).
  void SetExactFileMode(unsigned mode) {
    exactMode_ = true;
    mode_ = mode;
  }

  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def = {}) const;
  // Line breaks in the value are written as spaces: an INI line cannot hold them.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  // Surrounding blanks are ignored; a text that is not a whole integer gives Default.
  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  std::int64_t ReadInt64(std::string_view section, std::string_view ident, std::int64_t def) const;
  void WriteInteger(std::string_view section, std::string_view ident, std::int64_t value);
  // Missing, empty or not a yes/no text (YesNoValue, StrUtils.h) gives Default.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  // The key names of a section, in file order (each name once).
  void ReadSection(std::string_view section, StringList& keys) const;
  // The section names, in file order.
  void ReadSections(StringList& sections) const;
  // The "key=value" lines of a section, in file order.
  void ReadSectionValues(std::string_view section, StringList& values) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view ident);

  // Writes pending changes (nothing when there are none). Raises EInOutError.
  void UpdateFile();
  // The file content as it would be written.
  std::string Text() const;
  // Replaces the content by parsing Text (marks the object changed).
  void SetText(std::string_view text);

private:
  struct Entry {
    bool isKey = false;
    std::string key;   // trimmed key name (isKey)
    std::string value; // verbatim value (isKey), or the raw line
  };
  struct Section {
    std::string name;
    bool header = false; // lines before the first section
    std::vector<Entry> entries;
  };
  const Section* Find(std::string_view section) const;
  Section* Find(std::string_view section);
  void Parse(std::string_view text);
  void Changed();

  std::string fileName_;
  std::vector<Section> sections_;
  bool dirty_ = false;
  bool exactMode_ = false;
  unsigned mode_ = 0666;
};

} // namespace platform::rtl
