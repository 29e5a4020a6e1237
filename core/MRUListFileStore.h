#pragma once
// A most-recently-used list kept in a text file: one entry per line, newest first. The file is
// rewritten (atomically) on every change. Entries are compared ignoring letter case.
#include "platform/rtl/StringList.h"

#include <string>

class TMRUListFileStore {
public:
  // Loads every line of the file when it exists (even more than MaxCount).
  TMRUListFileStore(std::string fileName, int maxCount);

  std::string FileName;
  int MaxCount;
  platform::rtl::StringList Items;

  // Inserts Item at the top; when the list then holds more than MaxCount entries the last one
  // is deleted (one per call); then saves. An equal entry already in the list stays.
  void Add(const std::string& item);
  // Index 0 is the newest; an index outside 0..Count()-1 raises EListError.
  const std::string& Get(int index) const { return Items.Get(index); }
  // Removes the entry and saves.
  void Delete(int index);
  bool Contains(const std::string& item) const { return Items.IndexOf(item) >= 0; }
  int Count() const { return Items.Count(); }

private:
  // Writes the file; a failure is a warning in the run's log, not an error.
  void Save();
  bool SaveFailed = false;
};
