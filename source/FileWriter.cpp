#include "source/FileWriter.h"

#include <cctype>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/DataWriter.h"
#include "session/TableStruct.h"
#include "session/TimeTexts.h"
#include "source/TextFileHelpers.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string SysError() {
  return std::strerror(errno);
}

// A new, empty file in the folder of Name under a name that no other file has: its descriptor.
int CreateUniqueSibling(const std::string& Name, std::string& Temp, unsigned Mode) {
  static std::atomic<unsigned> Counter{0};
  for (int Try = 0; Try < 100; ++Try) {
    // Short, so that any name that fits the folder also has room for it.
    Temp = platform::rtl::ExtractFilePath(Name) + ".tabulon-" + std::to_string(::getpid()) + "-" +
           std::to_string(Counter++) + ".tmp";
    int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(Mode));
    if (Fd >= 0 || errno != EEXIST) return Fd;
  }
  errno = EEXIST;
  return -1;
}

// The temporary files of CreateUniqueSibling in the folder of Name that runs which ended without
// finishing them left behind: named so, regular, this user's, and their process is gone (a
// process that lives, or that is not ours to ask, may still be writing its file).
std::vector<std::string> LeftoverSiblings(const std::string& Name) {
  std::vector<std::string> Found;
  const std::string Folder = platform::rtl::ExtractFilePath(Name);
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return Found;
  constexpr std::string_view Head = ".tabulon-", Tail = ".tmp";
  while (const dirent* E = ::readdir(D)) {
    const std::string_view N = E->d_name;
    if (N.size() <= Head.size() + Tail.size() || N.substr(0, Head.size()) != Head ||
        N.substr(N.size() - Tail.size()) != Tail)
      continue;
    const std::string_view Mid = N.substr(Head.size(), N.size() - Head.size() - Tail.size());
    const size_t Dash = Mid.find('-');
    if (Dash == std::string_view::npos || Dash + 1 == Mid.size() ||
        Mid.find_first_not_of("0123456789", Dash + 1) != std::string_view::npos)
      continue;
    long Pid = 0;
    const auto [End, Ec] = std::from_chars(Mid.data(), Mid.data() + Dash, Pid);
    if (Ec != std::errc() || End != Mid.data() + Dash || Pid <= 0 || Pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(Pid), 0) == 0 || errno != ESRCH) continue;
    const std::string Path = Folder + std::string(N);
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode) || St.st_uid != ::geteuid()) continue;
    Found.push_back(Path);
  }
  ::closedir(D);
  return Found;
}

} // namespace

TOutputEncoding OutputEncodingOf(std::string_view Name) {
  if (Name == EncodingAnsi) return TOutputEncoding::Ansi;
  if (Name.find("UTF-8") != std::string_view::npos) return TOutputEncoding::Utf8;
  if (Name == EncodingUtf16Be) return TOutputEncoding::Utf16Be;
  return TOutputEncoding::Utf16Le;
}

std::string CanonicalEncodingName(std::string_view Name) {
  // Compared without letter case, blanks, "-" and "_": "utf-8", "utf8" and "UTF_8" are "UTF-8".
  std::string Key;
  for (char C : Name)
    if (C != '-' && C != '_' && C != ' ')
      Key += static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  if (Key == "ANSI") return EncodingAnsi;
  if (Key == "UTF8") return EncodingUtf8;
  if (Key == "UTF8+BOM" || Key == "UTF8BOM") return EncodingUtf8Bom;
  if (Key == "UNICODE" || Key == "UTF16" || Key == "UTF16LE" || Key == "UNICODELITTLEENDIAN")
    return EncodingUtf16Le;
  if (Key == "UNICODEBIGENDIAN" || Key == "UTF16BE") return EncodingUtf16Be;
  return "";
}

int CreateFileKeepingBak(const std::string& Name, unsigned Mode) {
  std::string Temp;
  int Fd = CreateUniqueSibling(Name, Temp, Mode);
  if (Fd < 0) throw EInOutError("Cannot create file \"" + Name + "\". " + SysError());
  std::string Bak = Name + ".bak";
  bool Kept = false;
  if (platform::rtl::FileExists(Name)) {
    if (::rename(Name.c_str(), Bak.c_str()) != 0) {
      std::string Err = SysError();
      ::close(Fd);
      ::unlink(Temp.c_str());
      throw EInOutError("Cannot rename file \"" + Name + "\" to \"" + Bak + "\". " + Err);
    }
    Kept = true;
  }
  if (::rename(Temp.c_str(), Name.c_str()) != 0) {
    std::string Err = SysError();
    ::close(Fd);
    ::unlink(Temp.c_str());
    if (Kept) ::rename(Bak.c_str(), Name.c_str());
    throw EInOutError("Cannot create file \"" + Name + "\". " + Err);
  }
  return Fd;
}

void TFileWriter::SetFileName(const std::string& Name) {
  FileNameTemplate = Name;
  FileName = Name;
  ExpandDateTimePlaceholders(FileName);
}

void TFileWriter::SetTableStruct(TTableStruct& Struct) {
  TableStruct = &Struct;
  FieldNames = Struct.FieldNames;
}

void TFileWriter::InitBySourceTableStruct(TTableStruct& Struct) {
  SourceStructName = Struct.TableName;
  if (FieldNames.empty()) FieldNames = Struct.FieldNames;
  SourceFieldNames = Struct.FieldNames;
  FieldTypes.clear();
  for (const auto& [Name, Type] : Struct.FieldTypes)
    if (!Name.empty()) FieldTypes[Name] = Type;
}

void TFileWriter::ForceFileDir() {
  std::string Dir = platform::rtl::ExtractFileDir(FileName);
  if (!Dir.empty()) ForceFolders(Dir);
}

TFlatFileWriter::~TFlatFileWriter() {
  CloseFile(false);
}

void TFlatFileWriter::OpenFile() {
  CloseFile(true);
  Touched = false;
  WrittenBytes = 0;
  ForceFileDir();
  struct stat St {};
  if (::stat(FileName.c_str(), &St) == 0 && !S_ISREG(St.st_mode)) {
    // A device or a pipe is written as it is: a file put in its place would take it away.
    if (!S_ISCHR(St.st_mode) && !S_ISFIFO(St.st_mode))
      throw ERunRefused("\"" + FileName + "\" is not a regular file: nothing was written to it");
    Fd = ::open(FileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0) throw EInOutError("Cannot open \"" + FileName + "\". " + SysError());
    Touched = true;
  } else if (WholeFileOnly) {
    // A killed run could not remove its part of a file; the next run beside it does.
    for (const std::string& Left : LeftoverSiblings(FileName))
      if (::unlink(Left.c_str()) == 0)
        Warn("Removed \"" + Left + "\", the unfinished file of an earlier run that was killed");
    // The new file is written beside the target, which stays as it is until the new one is
    // complete.
    Fd = CreateUniqueSibling(FileName, TempName, CreateMode);
    if (Fd < 0) {
      TempName.clear();
      throw EInOutError("Cannot create file \"" + FileName + "\". " + SysError());
    }
  } else {
    Fd = CreateFileKeepingBak(FileName, CreateMode);
    Touched = true;
  }
  WriteBOM();
}

void TFlatFileWriter::Abandon() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  Buffer.clear();
  if (!TempName.empty()) ::unlink(TempName.c_str());
  TempName.clear();
}

void TFlatFileWriter::DiscardUnsent() {
  if (!TempName.empty()) Abandon();
}

bool TFlatFileWriter::TakeTargetName() {
  const std::string Bak = FileName + ".bak";
  bool Moved = false;
  if (platform::rtl::FileExists(FileName)) {
    // The previous file is linked as ".bak" and the new one renamed over it, so that the name
    // holds one whole file at every moment; where links cannot be made, it is moved.
    if (::unlink(Bak.c_str()) != 0 && errno != ENOENT) return false;
    if (::link(FileName.c_str(), Bak.c_str()) != 0) {
      if (::rename(FileName.c_str(), Bak.c_str()) != 0) return false;
      Moved = true;
    }
  }
  if (::rename(TempName.c_str(), FileName.c_str()) == 0) return true;
  const int Err = errno;
  if (Moved) ::rename(Bak.c_str(), FileName.c_str());
  errno = Err;
  return false;
}

void TFlatFileWriter::WriteBOM() {
  Put(EncodingBOM(Encoding));
}

void TFlatFileWriter::WriteText(std::string_view Text) {
  switch (OutputEncodingOf(Encoding)) {
  case TOutputEncoding::Ansi:
    WriteAnsiText(Text);
    break;
  case TOutputEncoding::Utf8:
    WriteUtf8Text(Text);
    break;
  case TOutputEncoding::Utf16Le:
    WriteUtf16Text(Text, false);
    break;
  case TOutputEncoding::Utf16Be:
    WriteUtf16Text(Text, true);
    break;
  }
}

void TFlatFileWriter::WriteAnsiText(std::string_view Text) {
  Put(Text);
}

void TFlatFileWriter::WriteUtf8Text(std::string_view Text) {
  Put(Text);
}

void TFlatFileWriter::WriteUtf16Text(std::string_view Text, bool BigEndian) {
  Put(EncodeUtf8Text(Text, BigEndian ? EncodingUtf16Be : EncodingUtf16Le));
}

// Lines collect in a buffer of a few pages, so that a file of many short rows costs few system
// calls.
void TFlatFileWriter::Put(std::string_view Bytes) {
  if (Fd < 0) throw EInOutError("File \"" + FileName + "\" is not open for writing");
  Buffer.append(Bytes);
  if (Buffer.size() >= 64 * 1024) Flush();
}

void TFlatFileWriter::Flush() {
  if (Fd < 0) return;
  size_t Done = 0;
  while (Done < Buffer.size()) {
    ssize_t N = ::write(Fd, Buffer.data() + Done, Buffer.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      std::string Err = SysError();
      Buffer.clear();
      // A file cut short never takes the target's name; the write fails once, here.
      if (WholeFileOnly) Abandon();
      throw EInOutError("Cannot write file \"" + FileName + "\". " + Err);
    }
    Done += static_cast<size_t>(N);
    WrittenBytes += N;
  }
  Buffer.clear();
}

void TFlatFileWriter::CloseFile(bool Throw) {
  if (Fd < 0) return;
  if (!TempName.empty() && !Throw) {
    // Not ended by the run (it failed or was torn down): the file is not complete.
    Abandon();
    return;
  }
  try {
    Flush();
  } catch (...) {
    Abandon();
    if (Throw) throw;
    return;
  }
  if (!TempName.empty()) {
    // On the disk before it takes the name, so that the name never holds a part of it.
    const bool Synced = ::fsync(Fd) == 0 || errno == EINVAL;
    const std::string Err = SysError();
    const bool Closed = ::close(Fd) == 0;
    Fd = -1;
    if (!Synced || !Closed || !TakeTargetName()) {
      const std::string E = !Synced ? Err : SysError();
      Abandon();
      throw EInOutError("Cannot write file \"" + FileName + "\". " + E);
    }
    TempName.clear();
    Touched = true;
    return;
  }
  int R = ::close(Fd);
  Fd = -1;
  if (R != 0 && Throw) throw EInOutError("Cannot write file \"" + FileName + "\". " + SysError());
}

void TFlatFileWriter::AfterWork() {
  CloseFile(true);
}
