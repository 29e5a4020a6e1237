/*
 * Keeps the list of registered spreadsheet formats and answers lookups on it. Lookups by id go
 * through a one-entry cache, and the list queries reorder entries so that priority formats come
 * first. The free functions send every call to the installed registry, or to a function-static
 * process registry when none is installed. RegisterSpreadFormat checks its input and appends; user
 * formats get negative ids derived from their list index.
 */
#include "spreadsheet/SpreadFormatRegistry.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace {

// faAll, and any other selector value, matches every format.
bool Matches(const TsSpreadFormatData& item, TsSpreadFormatAccess access) {
  switch (access) {
  case faRead:
    return item.ReaderClass != nullptr;
  case faWrite:
    return item.WriterClass != nullptr;
  default:
    return true;
  }
}

// The extension of the file-name part, dot included, in lower case; empty without a dot.
std::string LowerExtension(const std::string& fileName) {
  // Only '/' separates folders, so "a.b/name" gives "" rather than ".b/name", and "x/f.tar.GZ"
  // gives ".gz".
  size_t slash = fileName.find_last_of('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || dot < start) return "";
  return platform::rtl::LowerCase(fileName.substr(dot));
}

// Null means the function-static process registry is in use.
TsSpreadFormatRegistry* CurrentRegistry = nullptr;

} // namespace

// Returns the new item's index; duplicates are rejected only by RegisterSpreadFormat.
int TsSpreadFormatRegistry::Add(std::unique_ptr<TsSpreadFormatData> item) {
  Items.push_back(std::move(item));
  return static_cast<int>(Items.size()) - 1;
}

int TsSpreadFormatRegistry::IndexOf(TsSpreadFormatID id) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->FormatID == id) return static_cast<int>(i);
  return -1;
}

TsSpreadFormatData* TsSpreadFormatRegistry::FindFormatData(TsSpreadFormatID id) {
  // The cache holds the object pointer, not an index, so the reordering in GetFormatArray leaves
  // it valid. Asking for sfidUnknown returns the cached null without a search.
  if (id == CachedID) return CachedItem;
  int i = IndexOf(id);
  if (i >= 0) {
    CachedItem = Items[static_cast<size_t>(i)].get();
    CachedID = id;
  } else {
    // A miss clears the cache so a stale item is never returned.
    CachedItem = nullptr;
    CachedID = sfidUnknown;
  }
  return CachedItem;
}

std::string TsSpreadFormatRegistry::GetDefaultExt(TsSpreadFormatID id) {
  TsSpreadFormatData* d = FindFormatData(id);
  // An unknown id or an empty extension list gives an empty string.
  return d && !d->FileExtensions.empty() ? d->FileExtensions[0] : std::string();
}

TsSpreadReaderClass TsSpreadFormatRegistry::GetReaderClass(TsSpreadFormatID id) {
  TsSpreadFormatData* d = FindFormatData(id);
  return d ? d->ReaderClass : nullptr;
}

TsSpreadFormatIDArray TsSpreadFormatRegistry::GetFormatArray(TsSpreadFormatAccess access,
                                                             const TsSpreadFormatIDArray& priority) {
  // Walking priority backwards leaves its first id at the front: for {A, B}, B moves first, then A
  // goes before it. Ids that are missing (-1) or already first (0) are skipped.
  for (auto it = priority.rbegin(); it != priority.rend(); ++it) {
    int i = IndexOf(*it);
    if (i <= 0) continue;
    auto item = std::move(Items[static_cast<size_t>(i)]);
    Items.erase(Items.begin() + i);
    Items.insert(Items.begin(), std::move(item));
  }
  TsSpreadFormatIDArray result;
  for (const auto& item : Items)
    if (Matches(*item, access)) result.push_back(item->FormatID);
  return result;
}

TsSpreadFormatIDArray TsSpreadFormatRegistry::GetFormatArrayFromFileName(TsSpreadFormatAccess access,
                                                                         const std::string& fileName,
                                                                         TsSpreadFormatID priority) {
  std::string ext = LowerExtension(fileName);
  int p = priority == sfidUnknown ? -1 : IndexOf(priority);
  // The swap is undone after the scan, so unlike GetFormatArray the list order stays as it was.
  // While the scan runs, the former first item sits at index p.
  if (p > 0) std::swap(Items[0], Items[static_cast<size_t>(p)]);
  TsSpreadFormatIDArray result;
  for (const auto& item : Items) {
    if (!Matches(*item, access)) continue;
    for (const auto& e : item->FileExtensions)
      if (platform::rtl::LowerCase(e) == ext) result.push_back(item->FormatID);
  }
  if (p > 0) std::swap(Items[0], Items[static_cast<size_t>(p)]);
  return result;
}

TsSpreadFormatRegistry& SpreadFormatRegistry() {
  // Constructed on first call, so a registry installed by SetSpreadFormatRegistry leaves it
  // untouched.
  static TsSpreadFormatRegistry processRegistry;
  return CurrentRegistry ? *CurrentRegistry : processRegistry;
}

TsSpreadFormatRegistry* SetSpreadFormatRegistry(TsSpreadFormatRegistry* registry) {
  // When none is installed this returns the process registry, so passing the result back restores
  // the previous state.
  TsSpreadFormatRegistry* old = &SpreadFormatRegistry();
  CurrentRegistry = registry;
  return old;
}

TsSpreadFormatID RegisterSpreadFormat(TsSpreadsheetFormat kind, TsSpreadReaderClass readerClass,
                                      TsSpreadWriterClass writerClass, const std::string& name,
                                      const std::string& technicalName,
                                      const std::vector<std::string>& extensions) {
  TsSpreadFormatRegistry& reg = SpreadFormatRegistry();
  // Built-in ids equal their kind, so IndexOf(kind) finds an earlier registration. sfUser may be
  // registered any number of times.
  if (kind != sfUser && reg.IndexOf(kind) >= 0)
    throw Exception("[RegisterSpreadFormat] Spreadsheet format is already registered.");
  if (extensions.empty())
    throw Exception("[RegisterSpreadFormat] File extensions needed for registering a file format.");
  if (name.empty() || technicalName.empty())
    throw Exception("[RegisterSpreadFormat] File format name is not specified.");
  int index = reg.Add(
      std::make_unique<TsSpreadFormatData>(kind, readerClass, writerClass, name, technicalName, extensions));
  if (kind != sfUser) return kind;
  // Below every negated built-in kind: -(sfUser + 1) and down.
  TsSpreadFormatID id = -(index <= sfUser ? index + sfUser + 1 : index);
  // The id is set only here because the index is known only after Add.
  reg.Item(index)->FormatID = id;
  return id;
}

TsSpreadFormatIDArray GetSpreadFormats(TsSpreadFormatAccess access, const TsSpreadFormatIDArray& priority) {
  // The priority ids stay moved to the front for every later query on this registry.
  return SpreadFormatRegistry().GetFormatArray(access, priority);
}

TsSpreadFormatIDArray GetSpreadFormatsFromFileName(TsSpreadFormatAccess access, const std::string& fileName,
                                                   TsSpreadFormatID priority) {
  return SpreadFormatRegistry().GetFormatArrayFromFileName(access, fileName, priority);
}

std::string GetSpreadFormatExt(TsSpreadFormatID id) {
  return SpreadFormatRegistry().GetDefaultExt(id);
}

TsSpreadReaderClass GetSpreadReaderClass(TsSpreadFormatID id) {
  return SpreadFormatRegistry().GetReaderClass(id);
}
