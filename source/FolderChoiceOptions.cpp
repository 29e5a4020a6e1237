/*
 * Scans DataFolder with the scanner, names each found file relative to that folder and indexes it
 * by normalised path, then points file-source options at one file at a time. After a run, the
 * texts of the items that converted are traced back to found files, and those are moved into
 * MoveToFolder without ever replacing a file there. Items, FileIndex and Scanner.Files share
 * positions, so BuildItems must follow every Scan; LoadFromFile does both through AfterLoad.
 */
#include "source/FolderChoiceOptions.h"

#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "session/SessionIni.h"
#include "source/FileSourceOptions.h"
#include "source/TextFileHelpers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Purely lexical: "a/./b" and "a//b" both become "a/b", but symlinks are not resolved and the disk
// is not consulted.
std::string NormalPath(const std::string& Path) {
  return fs::path(Path).lexically_normal().string();
}

void LogMoveWarning(const std::string& Text) {
  TLog::GetGlobalLogger()->Log(llWarn, Text);
  // The command line's own log is where an unattended run is looked at.
  TLog::GetLogger("cmdline")->Log(llWarn, Text);
}

// Renames without ever replacing Target; false with errno set (EEXIST when Target is taken).
bool RenameNoReplace(const std::string& Source, const std::string& Target) {
  // RENAME_NOREPLACE makes the check and the rename one step. EINVAL or ENOSYS mean the flag or
  // the call is unsupported, which is the only case that falls back; EXDEV and EEXIST go back to
  // the caller.
  if (renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link fails on a taken name too.
  if (link(Source.c_str(), Target.c_str()) != 0) return false;
  // If the source cannot be unlinked, the new link is removed so the file does not stay under both
  // names. errno is saved first because the cleanup unlink may overwrite it.
  if (unlink(Source.c_str()) == 0) return true;
  int Saved = errno;
  unlink(Target.c_str());
  errno = Saved;
  return false;
}

// Across file systems: copy to a new file (never over an existing one), then delete the source.
bool CopyAndDelete(const std::string& Source, const std::string& Target, std::string& Failure) {
  std::error_code Ec;
  // copy_options::none makes an existing Target an error, reported as EEXIST so the caller tries
  // the next numbered name.
  if (!fs::copy_file(Source, Target, fs::copy_options::none, Ec)) {
    errno = Ec.value() == static_cast<int>(std::errc::file_exists) ? EEXIST : Ec.value();
    Failure = Ec.message();
    return false;
  }
  // A false return without an error (the source already gone) also fails. The copy is removed so
  // the file is not in both folders, and EIO keeps the caller from trying further names.
  if (!fs::remove(Source, Ec) || Ec) {
    Failure = "cannot delete the source: " + Ec.message();
    fs::remove(Target, Ec);
    errno = EIO;
    return false;
  }
  return true;
}

std::string NumberedName(const std::string& Folder, const std::string& Name, int Number) {
  // For example, with Name "book.xlsx", Number 0 gives Folder + "book.xlsx" and Number 2 gives
  // Folder + "book (2).xlsx".
  if (Number == 0) return Folder + Name;
  std::string Ext = platform::rtl::ExtractFileExt(Name);
  std::string Stem = Name.substr(0, Name.size() - Ext.size());
  return Folder + Stem + " (" + std::to_string(Number) + ")" + Ext;
}

} // namespace

void TFolderChoiceOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "DataFolder", DataFolder);
  Ini.WriteBool(Section, "Recursive", Recursive);
  Ini.WriteString(Section, "Filter", Filter);
  Ini.WriteBool(Section, "MoveFiles", MoveFiles);
  Ini.WriteString(Section, "MoveToFolder", MoveToFolder);
  Ini.WriteBool(Section, "FileNameAsColumn", FileNameAsColumn);
  Ini.UpdateFile();
}

void TFolderChoiceOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  DataFolder = Ini.ReadString(Section, "DataFolder");
  Recursive = Ini.ReadBool(Section, "Recursive", false);
  Filter = Ini.ReadString(Section, "Filter");
  if (Filter.empty()) {
    // Older sessions name only the extension.
    std::string Ext = Ini.ReadString(Section, "Ext");
    // Ext "csv" gives "*.csv"; an empty Ext or "all" gives "*.*".
    Filter = Ext.empty() || Ext == "all" ? "*.*" : "*." + Ext;
  }
  MoveFiles = Ini.ReadBool(Section, "MoveFiles", false);
  MoveToFolder = Ini.ReadString(Section, "MoveToFolder");
  FileNameAsColumn = Ini.ReadBool(Section, "FileNameAsColumn", false);
  // Reset because it is not kept in the session file.
  WithoutFileExt = false;
  AfterLoad();
}

bool TFolderChoiceOptions::IsEqual(const TDataConvertModel& Other) const {
  // A reference dynamic_cast throws std::bad_cast when Other is not a folder set.
  const auto& O = dynamic_cast<const TFolderChoiceOptions&>(Other);
  return DataFolder == O.DataFolder && Filter == O.Filter && Recursive == O.Recursive;
}

void TFolderChoiceOptions::AfterLoad() {
  Scan();
  BuildItems();
}

std::string TFolderChoiceOptions::GetDescription() {
  return "DataFolder: " + DataFolder + ", Filter: " + Filter +
         ", Recursive: " + platform::rtl::BoolToText(Recursive) +
         ", Files: " + std::to_string(Scanner.FileCount);
}

void TFolderChoiceOptions::Scan() {
  Scanner.Reset();
  // With no folder the reset scanner holds no files, so the item count is zero.
  if (DataFolder.empty()) return;
  Scanner.SetFolder(platform::rtl::IncludeTrailingPathDelimiter(DataFolder));
  Scanner.SetFileMask(Filter);
  Scanner.SetRecursive(Recursive);
  Scanner.Scan();
  for (const auto& Lock : Scanner.SkippedLockFiles)
    TLog::GetLogger("cmdline")->Info("Skipped the Office lock file " + Lock);
}

void TFolderChoiceOptions::BuildItems() {
  Items.clear();
  FileIndex.clear();
  Items.reserve(Scanner.Files.size());
  for (size_t I = 0; I < Scanner.Files.size(); ++I) {
    Items.push_back(GetItemName(Scanner.Files[I]));
    // emplace keeps the first position when two scanned paths normalise alike.
    FileIndex.emplace(NormalPath(Scanner.Files[I]), static_cast<int>(I));
  }
}

std::string TFolderChoiceOptions::GetItemName(const std::string& Path) {
  if (DataFolder.empty() || Path.empty()) return Path;
  fs::path Base = fs::path(platform::rtl::IncludeTrailingPathDelimiter(DataFolder)).lexically_normal();
  // With DataFolder "/data", "/data/sub/b.xlsx" gives "sub/b.xlsx", while "/other/x.csv" starts
  // with ".." and is returned as it is.
  fs::path Rel = fs::path(Path).lexically_normal().lexically_relative(Base);
  // Outside the folder (or the folder itself) there is no relative name.
  if (Rel.empty() || *Rel.begin() == ".." || Rel == ".") return Path;
  return Rel.generic_string();
}

std::string TFolderChoiceOptions::GetItemPath(const std::string& Name) {
  if (DataFolder.empty() || Name.empty() || fs::path(Name).is_absolute()) return Name;
  return platform::rtl::IncludeTrailingPathDelimiter(DataFolder) + Name;
}

void TFolderChoiceOptions::SelectItem(TSourceOptions& SourceOptions, int Index) {
  // Checked against Scanner.Files, the list that is indexed below.
  if (Index < 0 || Index >= static_cast<int>(Scanner.Files.size()))
    throw EListError("TFolderChoiceOptions.SelectItem: no file at index " + std::to_string(Index) + " of " +
                     std::to_string(Scanner.Files.size()) + " in " + DataFolder);
  // Only file-source options take the column flags; any other options receive just the name.
  if (auto* File = dynamic_cast<TFileSourceOptions*>(&SourceOptions)) {
    File->FileNameAsColumn = FileNameAsColumn;
    File->WithoutFileExt = WithoutFileExt;
  }
  SourceOptions.SetSourceName(GetItemPath(Scanner.Files[Index]));
}

int TFolderChoiceOptions::IndexOfItem(const std::string& Name) {
  // A relative name and an absolute path both resolve to the same key that BuildItems stored.
  auto It = FileIndex.find(NormalPath(GetItemPath(Name)));
  return It == FileIndex.end() ? -1 : It->second;
}

std::string TFolderChoiceOptions::GetItemTitle(const std::string& Path) {
  return RemoveFileExt(GetItemName(Path));
}

std::string TFolderChoiceOptions::PathOfConvertedItem(const std::string& Text) const {
  // An exact found path wins before any description is parsed.
  if (FileIndex.count(NormalPath(Text))) return Text;
  // A workbook source describes itself as "<path> sheet: <sheet>"; the path is the longest
  // such prefix that is one of the found files.
  static const std::string Marker = " sheet: ";
  std::string Found;
  // Every occurrence of the marker is tried, and a later match overwrites an earlier one, so the
  // longest matching prefix is kept. In "/d/a sheet: b.xlsx sheet: S", "/d/a sheet: b.xlsx" is
  // chosen when it is a found file.
  for (size_t Pos = Text.find(Marker); Pos != std::string::npos; Pos = Text.find(Marker, Pos + 1)) {
    std::string Prefix = Text.substr(0, Pos);
    if (FileIndex.count(NormalPath(Prefix))) Found = Prefix;
  }
  return Found;
}

void TFolderChoiceOptions::AfterConvertItems(const std::vector<std::string>& Succeeded) {
  if (!MoveFiles) return;
  std::vector<std::string> Files;
  for (const auto& Text : Succeeded) {
    std::string Path = PathOfConvertedItem(Text);
    if (Path.empty())
      // Only files of the set are ever moved.
      LogMoveWarning("Move file skipped, not a file of the folder " + DataFolder + ": " + Text);
    else
      Files.push_back(Path);
  }
  // Called even with an empty list; the missing-folder warning is logged only when there are
  // files.
  MoveConvertedFiles(Files);
}

void TFolderChoiceOptions::MoveConvertedFiles(const std::vector<std::string>& Files) {
  if (!MoveFiles) return;
  if (MoveToFolder.empty()) {
    if (!Files.empty()) LogMoveWarning("Move files skipped: no Move To Folder is set.");
    return;
  }
  const std::string Folder = platform::rtl::IncludeTrailingPathDelimiter(MoveToFolder);
  constexpr int MaxNumber = 9999;
  for (const auto& Source : Files) {
    const std::string Name = platform::rtl::ExtractFileName(Source);
    std::string Target = Folder + Name;
    std::error_code Ec;
    // When either path is missing, equivalent reports false with Ec set, so the move is still
    // attempted and its own error is logged.
    if (fs::equivalent(fs::path(Source).parent_path(), fs::path(Folder), Ec)) {
      TLog::GetGlobalLogger()->Debug("Move file " + Source + " skipped, it is in " + MoveToFolder +
                                     " already");
      continue;
    }
    bool Moved = false;
    std::string Failure;
    // The plain name is tried first, then " (1)" up to " (9999)".
    for (int Number = 0; Number <= MaxNumber && !Moved; ++Number) {
      Target = NumberedName(Folder, Name, Number);
      Failure.clear();
      if (RenameNoReplace(Source, Target)) {
        Moved = true;
        break;
      }
      // The name is taken, so the next number is tried.
      if (errno == EEXIST || errno == ENOTEMPTY) continue;
      // EXDEV: source and target are on different file systems, so the file is copied instead. A
      // taken name moves on to the next number; any other copy failure keeps its message and
      // stops.
      if (errno == EXDEV) {
        if (CopyAndDelete(Source, Target, Failure)) {
          Moved = true;
          break;
        }
        if (errno == EEXIST) continue;
      } else
        Failure = std::strerror(errno);
      break;
    }
    // Target is the last name tried, whether or not the move succeeded.
    TLog::GetGlobalLogger()->Debug("Move file " + Source + " to " + Target);
    if (Moved) TLog::GetLogger("cmdline")->Info("Moved " + Source + " to " + Target);
    if (!Moved)
      LogMoveWarning("Move file " + Source + " to " + Target +
                     " failed: " + (Failure.empty() ? std::string("no free name") : Failure));
  }
}

void RegisterFolderChoiceOptions() {
  // The factory builds a fresh, unscanned set for the "Excel" family.
  TRowvaneSessionObjectFactory::RegisterSourceSetChoiceOptions(
      "Excel", [] { return std::make_unique<TFolderChoiceOptions>(); });
}
