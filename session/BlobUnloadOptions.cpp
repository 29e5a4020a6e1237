/*
 * Saves, loads, compares and copies the blob-unload settings on top of the large-object options,
 * and writes each blob to a numbered file of its own. GroupFolder and GetFileName turn a row into
 * an eight-digit group folder and an eight-digit file number. SaveBlob first has EnsureFolder
 * create the folders. It then opens the file so that only the names in Written, the files this
 * object has already created, may be truncated. Folder and file failures are raised as EInOutError
 * with the name and the system's reason.
 */
#include "session/BlobUnloadOptions.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/SessionIni.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// At least eight digits with zeros in front, and more digits for larger values: 2345 gives
// 00002345.
std::string Digits8(long long Value) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%08lld", Value);
  return Buf;
}

std::string Joined(const std::string& Folder, const std::string& Name) {
  // An empty folder leaves the name relative to the current folder; a trailing slash is not
  // doubled.
  if (Folder.empty()) return Name;
  return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// Characters below 32 and / become _, so a field name cannot add a path level: a/b gives a_b.
std::string SafeFieldPart(const std::string& FieldName) {
  std::string Part = FieldName;
  for (char& C : Part)
    if (C == '/' || static_cast<unsigned char>(C) < 32) C = '_';
  return Part;
}

} // namespace

void TBlobUnloadOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TLobConvertOptions::SaveToFile(FileName, Section);
  TSessionIni Ini(FileName);
  Ini.WriteBool(Section, "ToSeparateFile", ToSeparateFile);
  Ini.WriteString(Section, "FolderRoot", FolderRoot);
  Ini.WriteInteger(Section, "FolderFileCount", FolderFileCount);
  Ini.UpdateFile();
}

void TBlobUnloadOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TLobConvertOptions::LoadFromFile(FileName, Section);
  TSessionIni Ini(FileName);
  ToSeparateFile = Ini.ReadBool(Section, "ToSeparateFile", false);
  FolderRoot = Ini.ReadString(Section, "FolderRoot");
  FolderFileCount = Ini.ReadInteger(Section, "FolderFileCount", 1000);
}

bool TBlobUnloadOptions::IsEqual(const TDataConvertModel& Other) const {
  // A reference dynamic_cast throws std::bad_cast when Other is not a TBlobUnloadOptions.
  const auto& O = dynamic_cast<const TBlobUnloadOptions&>(Other);
  return ToSeparateFile == O.ToSeparateFile && FolderRoot == O.FolderRoot &&
         FolderFileCount == O.FolderFileCount && TLobConvertOptions::IsEqual(Other);
}

void TBlobUnloadOptions::Assign(const TBlobUnloadOptions& Other) {
  // Written is not copied, so the copy may overwrite none of the files this object wrote.
  TLobConvertOptions::Assign(Other);
  ToSeparateFile = Other.ToSeparateFile;
  FolderRoot = Other.FolderRoot;
  FolderFileCount = Other.FolderFileCount;
}

std::string TBlobUnloadOptions::GroupFolder(int Row) const {
  long long R = Row < 0 ? 0 : Row;
  // Negative rows count as row 0. With FolderFileCount 1000, row 2345 falls in group 2, giving
  // FolderRoot/00000002/00002345.
  return Joined(FolderRoot, Digits8(R / GroupSize()));
}

std::string TBlobUnloadOptions::GetFileName(int Row) const {
  return Joined(GroupFolder(Row), Digits8(Row < 0 ? 0 : Row));
}

std::string TBlobUnloadOptions::GetBlobFileName(int Row, const std::string& FieldName) const {
  return GetFileName(Row) + "." + SafeFieldPart(FieldName) + ".blob";
}

void TBlobUnloadOptions::EnsureFolder(int Row) const {
  if (!FolderRoot.empty() && !platform::rtl::DirectoryExists(FolderRoot) &&
      !platform::rtl::ForceDirectories(FolderRoot))
    throw EInOutError("Cannot create folder \"" + FolderRoot + "\": " + std::strerror(errno));
  std::string Group = GroupFolder(Row);
  struct stat St {};
  // lstat does not follow links, so a link in the group folder's place fails the folder test and
  // is refused rather than followed.
  if (::lstat(Group.c_str(), &St) == 0) {
    if (!S_ISDIR(St.st_mode)) throw EInOutError("Not a folder: \"" + Group + "\"");
    return;
  }
  // EEXIST is accepted because the folder may have appeared between lstat and mkdir.
  if (::mkdir(Group.c_str(), 0777) != 0 && errno != EEXIST)
    throw EInOutError("Cannot create folder \"" + Group + "\": " + std::strerror(errno));
}

std::string TBlobUnloadOptions::SaveBlob(int Row, const std::string& FieldName, std::string_view Content) {
  EnsureFolder(Row);
  std::string Name = GetBlobFileName(Row, FieldName);
  bool Ours = Written.count(Name) > 0;
  // A name this object wrote before is truncated; any other name must not exist yet (O_EXCL), and
  // O_NOFOLLOW refuses a link in the file's place.
  int Flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (Ours ? O_TRUNC : O_EXCL);
  int Fd = ::open(Name.c_str(), Flags, 0666);
  if (Fd < 0) {
    if (errno == EEXIST) throw EInOutError("The file exists already, not overwritten: \"" + Name + "\"");
    throw EInOutError("Cannot create file \"" + Name + "\": " + std::strerror(errno));
  }
  // The name is recorded as soon as the file is created, so a later call for the same name may
  // truncate it even when this write fails.
  Written.insert(Name);
  size_t Done = 0;
  while (Done < Content.size()) {
    // write may take fewer bytes than asked, so the loop continues from Done and retries after
    // EINTR.
    ssize_t N = ::write(Fd, Content.data() + Done, Content.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may change it.
      int Err = errno;
      ::close(Fd);
      throw EInOutError("Cannot write file \"" + Name + "\": " + std::strerror(Err));
    }
    Done += static_cast<size_t>(N);
  }
  // A failing close is reported as a write failure too.
  if (::close(Fd) != 0) throw EInOutError("Cannot write file \"" + Name + "\": " + std::strerror(errno));
  return Name;
}
