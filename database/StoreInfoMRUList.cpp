/*
 * Keeps the recent-logon list on top of a file-backed MRU store. Each stored line is parsed into a
 * TStoreInfoDesc, and a description-to-INI-file map is rebuilt from the store after construction
 * and after every Add. Add removes older entries of the same description and deletes INI files
 * that no entry will reference before the store takes the new line.
 */
#include "database/StoreInfoMRUList.h"

#include "core/AppSettings.h"
#include "core/MRUListFileStore.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::DeleteFile;
using platform::rtl::StringList;

std::string TStoreInfoDesc::GetText() const {
  return SaveTime + "|" + FileName + "|" + Description;
}

// The fields are cleared first because callers reuse one TStoreInfoDesc in loops: an empty or
// short line must leave empty fields, not the previous line's values.
void TStoreInfoDesc::SetText(const std::string& text) {
  SaveTime.clear();
  FileName.clear();
  Description.clear();
  if (text.empty()) return;
  StringList pieces;
  pieces.Split(platform::rtl::Trim(text), "|");
  if (pieces.Count() > 0) SaveTime = pieces[0];
  if (pieces.Count() > 1) FileName = pieces[1];
  if (pieces.Count() > 2) Description = pieces[2];
}

TStoreInfoMRUList::TStoreInfoMRUList(const std::string& name, int maxCount)
    : MaxCount(maxCount), listFileName_(GetAppDataDir() + "recent_" + name + "_list.txt") {
  Store = std::make_unique<TMRUListFileStore>(listFileName_, maxCount);
  Load();
}

TStoreInfoMRUList::~TStoreInfoMRUList() = default;

void TStoreInfoMRUList::Load() {
  FileMap.clear();
  TStoreInfoDesc desc;
  for (int i = 0; i < Store->Count(); ++i) {
    desc.SetText(Store->Get(i));
    // If the store holds two lines with the same description, the later index overwrites the
    // earlier one in the map.
    FileMap[desc.Description] = desc.FileName;
  }
}

int TStoreInfoMRUList::Count() const {
  return Store->Count();
}

void TStoreInfoMRUList::GetItem(int index, TStoreInfoDesc& desc) const {
  desc.SetText(Store->Get(index));
}

std::string TStoreInfoMRUList::GetFileName(const std::string& description) const {
  auto it = FileMap.find(description);
  return it == FileMap.end() ? std::string() : it->second;
}

void TStoreInfoMRUList::Add(const TStoreInfoDesc& desc) {
  TStoreInfoDesc item;
  // Walks backwards so that Delete(i) does not shift the lines still to be checked.
  for (int i = Store->Count() - 1; i >= 0; --i) {
    item.SetText(Store->Get(i));
    if (item.Description != desc.Description) continue;
    // The INI file is kept when the new entry points at the same file, so saving the same logon
    // again does not delete its own settings.
    if (!item.FileName.empty() && item.FileName != desc.FileName) DeleteFile(item.FileName);
    Store->Delete(i);
  }
  // When full, the entry at index MaxCount - 1 is treated as the one that falls off. With MaxCount
  // 5 and five entries, the entry at index 4 loses its INI file.
  if (MaxCount > 0 && Store->Count() >= MaxCount) {
    item.SetText(Store->Get(MaxCount - 1));
    if (!item.FileName.empty() && item.FileName != desc.FileName) DeleteFile(item.FileName);
  }
  Store->Add(desc.GetText());
  // Rebuilds FileMap so that GetFileName sees the new entry at once.
  Load();
}
