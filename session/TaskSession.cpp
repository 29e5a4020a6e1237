/*
 * Implements the file side of a stored task session. Saving writes the session into a temporary
 * copy of the target file and renames that copy into place, keeping a ".bak" of non-empty earlier
 * contents. Saving and loading both add the file to the recent list once. IsModified loads a fresh
 * clone from the file and compares it with this session, so it relies on the derived class's
 * Clone, LoadFromFile and IsEqual.
 */
#include "session/TaskSession.h"

#include "core/MRUListFileStore.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <unistd.h>

namespace fs = std::filesystem;

void TTaskSession::SetSessionFileSetting(const TSessionFileSetting& Setting) {
  FileFilter = Setting.FileFilter;
  DefaultExt = Setting.DefaultExt;
  Operation = Setting.Operation;
}

void TTaskSession::AddToRecentList() {
  if (RecentList && !FileName.empty() && !RecentList->Contains(FileName)) RecentList->Add(FileName);
}

void TTaskSession::SaveToFile(const std::string& AFileName) {
  FileName = AFileName;
  std::error_code Ec;
  bool Exists = platform::rtl::FileExists(FileName);
  std::string Earlier;
  fs::perms Mode = fs::perms::none;
  if (Exists) {
    Earlier = platform::rtl::ReadFileText(FileName);
    Mode = fs::status(FileName, Ec).permissions();
  }
  // The process id in the name keeps two processes that save the same file from sharing one
  // temporary file.
  std::string Temp = FileName + ".tmp" + std::to_string(::getpid());
  try {
    std::remove(Temp.c_str());
    if (Exists) {
      // The temporary file starts as a copy of the existing one with its permission bits, so
      // SaveModels only rewrites this session's keys, and the other contents and the mode carry
      // over.
      platform::rtl::WriteFileAtomic(Temp, Earlier, static_cast<unsigned>(Mode), true);
    }
    SaveModels(Temp);
  } catch (...) {
    // A failure before the rename leaves FileName as it was; only the temporary file is removed.
    std::remove(Temp.c_str());
    throw;
  }
  // An empty file is what choosing a new name in the save dialog made: nothing to keep.
  if (Exists && !Earlier.empty()) {
    try {
      platform::rtl::WriteFileAtomic(FileName + ".bak", Earlier, static_cast<unsigned>(Mode), true);
    } catch (const std::bad_alloc&) {
      std::remove(Temp.c_str());
      throw;
    } catch (const std::exception&) {
      // The backup is a courtesy; the new file is still written.
    }
  }
  if (!platform::rtl::RenameFile(Temp, FileName)) {
    std::remove(Temp.c_str());
    throw EInOutError("Cannot write session file " + FileName);
  }
  // This is reached only after the rename succeeded, so a failed save never enters the recent
  // list.
  AddToRecentList();
}

void TTaskSession::LoadFromFile(const std::string& AFileName) {
  FileName = AFileName;
  AddToRecentList();
}

bool TTaskSession::IsModified() {
  if (FileName.empty()) return true;
  auto Copy = Clone();
  try {
    Copy->LoadFromFile(FileName);
  } catch (const Exception&) {
    // A file that no longer loads no longer holds this session.
    return true;
  }
  return !Copy->IsEqual(*this);
}

std::string TTaskSession::GetDisplayName() {
  return FileName.empty() ? GetDescription() : FileName;
}
