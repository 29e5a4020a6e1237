#pragma once
// The recent-logon list: a most-recently-used list file of "time|ini file|description" lines,
// one per remembered logon, each with its own INI file that holds the logon's settings.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/rtl/StringList.h"

class TMRUListFileStore;

// One entry of the list.
class TStoreInfoDesc {
public:
  std::string SaveTime;
  std::string FileName;
  std::string Description;

  std::string GetText() const;
  // Clears the fields, then takes the first three "|"-separated pieces of the trimmed text.
  void SetText(const std::string& text);
};

class TStoreInfoMRUList {
public:
  // The list file is the per-user folder + "recent_" + name + "_list.txt".
  TStoreInfoMRUList(const std::string& name, int maxCount);
  ~TStoreInfoMRUList();

  void Load();
  int Count() const;
  // Index 0 is the newest entry.
  void GetItem(int index, TStoreInfoDesc& desc) const;
  // The INI file stored for the description, empty when there is none.
  std::string GetFileName(const std::string& description) const;
  // Puts the entry on top; an older entry of the same description and the entry that falls
  // off the end lose their INI files.
  void Add(const TStoreInfoDesc& desc);

  const std::string& ListFileName() const { return listFileName_; }

  int MaxCount = 0;

private:
  std::string listFileName_;
  std::unique_ptr<TMRUListFileStore> Store;
  std::unordered_map<std::string, std::string> FileMap; // description -> file name
};
