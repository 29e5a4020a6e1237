#include "core/MRUListFileStore.h"

#include "platform/rtl/FileUtils.h"

TMRUListFileStore::TMRUListFileStore(std::string fileName, int maxCount)
    : FileName(std::move(fileName)), MaxCount(maxCount) {
  if (platform::rtl::FileExists(FileName)) Items.LoadFromFile(FileName);
}

void TMRUListFileStore::Add(const std::string& item) {
  Items.Insert(0, item);
  if (Items.Count() > MaxCount && Items.Count() > 0) Items.Delete(Items.Count() - 1);
  Items.SaveToFile(FileName);
}

void TMRUListFileStore::Delete(int index) {
  Items.Delete(index);
  Items.SaveToFile(FileName);
}
