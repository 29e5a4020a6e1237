#include "core/MRUListFileStore.h"

#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"

#include <new>

TMRUListFileStore::TMRUListFileStore(std::string fileName, int maxCount)
    : FileName(std::move(fileName)), MaxCount(maxCount) {
  if (platform::rtl::FileExists(FileName)) Items.LoadFromFile(FileName);
}

void TMRUListFileStore::Add(const std::string& item) {
  Items.Insert(0, item);
  if (Items.Count() > MaxCount && Items.Count() > 0) Items.Delete(Items.Count() - 1);
  Save();
}

void TMRUListFileStore::Delete(int index) {
  Items.Delete(index);
  Save();
}

// A recent list is a convenience: a run without a writable configuration folder (cron with no
// home, a read-only home) still imports, and says once per list what it could not keep.
void TMRUListFileStore::Save() {
  try {
    Items.SaveToFile(FileName);
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    if (SaveFailed) return;
    SaveFailed = true;
    LogRunWarning("The recent list could not be saved, the run goes on without it: " + std::string(e.what()));
  }
}
