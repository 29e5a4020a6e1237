#include "source/BadFileCreator.h"

#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/DataReader.h"

#include "core/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

std::string BadFileNameInFolder(const std::string& Proposed, const std::string& ConfigDir) {
  std::string Folder = platform::rtl::ExtractFilePath(Proposed);
  std::string Name = platform::rtl::ExtractFileName(Proposed);
  if (Folder.empty() || Folder == ConfigDir) return ConfigDir + Name;
  // 64-bit FNV-1a of the full path; 32 bits of it tell the sources of one name apart.
  std::uint64_t Hash = 1469598103934665603ull;
  for (unsigned char C : platform::rtl::ExpandFileName(Proposed)) {
    Hash ^= C;
    Hash *= 1099511628211ull;
  }
  char Tag[16];
  std::snprintf(Tag, sizeof Tag, "_%08x", static_cast<unsigned>((Hash >> 32) ^ Hash));
  std::string Ext = platform::rtl::ExtractFileExt(Name);
  return ConfigDir + Name.substr(0, Name.size() - Ext.size()) + Tag + Ext;
}

TBadFileCreator::TBadFileCreator() : Writer(std::make_unique<TTxtWriter>()) {
  Writer->SetEncoding("UTF-8 + BOM");
  // The file holds the rows' data: for its owner only.
  Writer->CreateMode = 0600;
}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::SetDataReader(TDataReader& AReader) {
  Reader = &AReader;
  FileName = AReader.GetBadFileName();
  Writer->SetDelimiter(",");
  Writer->SetQuoteChar("\"");
  Writer->SetWriteHeader(AReader.GetHasHeader());
  FieldCount = AReader.GetFieldCount();
  std::vector<std::string> Names;
  for (int I = 0; I < FieldCount; ++I)
    Names.push_back(AReader.GetFieldName(I));
  Writer->SetFieldNames(Names);
  Writer->SourceFieldNames = Names;
}

void TBadFileCreator::StartCreate() {
  HasBadRows = false;
  CreatedThisRun = false;
  Failure.clear();
}

namespace {

bool WritableFolder(const std::string& Folder) {
  return platform::rtl::DirectoryExists(Folder) && ::access(Folder.c_str(), W_OK | X_OK) == 0;
}

// The configuration folder, or, when it cannot be written (a scheduled run without a home
// folder), the temporary folder, so that the rows that failed are still kept somewhere; the log
// says where.
// InTemp: whether it is the temporary folder.
std::string BadFileFolder(bool& InTemp) {
  const std::string Config = GetAppDataDir();
  InTemp = false;
  if (WritableFolder(Config)) return Config;
  InTemp = true;
  const char* Env = std::getenv("TMPDIR");
  std::string Temp = Env && Env[0] == '/' ? Env : "/tmp";
  Temp = platform::rtl::IncludeTrailingPathDelimiter(Temp);
  static bool Told = false;
  if (!Told) {
    Told = true;
    LogRunWarning("The configuration folder " + Config + " cannot be written: bad-row files go to " + Temp);
  }
  return Temp;
}

// Name with "_" and 16 random hexadecimal digits before its extension.
std::string WithRandomTag(const std::string& Name) {
  std::random_device Random;
  char Tag[24];
  std::snprintf(Tag, sizeof Tag, "_%08x%08x", static_cast<unsigned>(Random()),
                static_cast<unsigned>(Random()));
  std::string Ext = platform::rtl::ExtractFileExt(platform::rtl::ExtractFileName(Name));
  return Name.substr(0, Name.size() - Ext.size()) + Tag + Ext;
}

} // namespace

void TBadFileCreator::ResolveFileName() {
  bool InTemp = false;
  const std::string Folder = BadFileFolder(InTemp);
  const bool Placed = platform::rtl::ExtractFilePath(FileName) == Folder;
  FileName = BadFileNameInFolder(FileName, Folder);
  // In a folder that every user may write, a name known in advance could be taken first by
  // another user: each run gets a name nobody can guess. The log names it.
  if (InTemp && !Placed) FileName = WithRandomTag(FileName);
}

void TBadFileCreator::OpenFile() {
  if (Opened) return;
  HasBadRows = false;
  ResolveFileName();
  // Set as it is: a source name that happens to hold "#yyyy#" is not a template.
  Writer->FileNameTemplate = FileName;
  Writer->FileName = FileName;
  Writer->BeforeWork();
  Opened = true;
  CreatedThisRun = true;
  Writer->Flush();
}

template <class TPut> void TBadFileCreator::Keep(TPut Put) {
  if (!Failure.empty()) return;
  // What the file held before this row: whole rows only.
  const int64_t Whole = Opened ? Writer->Written() : 0;
  try {
    OpenFile();
    Put();
    Writer->Flush();
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    Failure = E.what();
    TLog::GetGlobalLogger()->Debug("TBadFileCreator: " + Failure);
    if (!Opened) return;
    // A row that the failure cut short would read as a row of other values: it is taken off.
    if (::truncate(FileName.c_str(), Whole) != 0)
      TLog::GetGlobalLogger()->Debug("TBadFileCreator: the cut row stays in " + FileName);
    try {
      CloseFile();
    } catch (const std::exception& Closing) {
      RethrowIfOutOfMemory(Closing);
    }
    return;
  }
  HasBadRows = true;
}

void TBadFileCreator::WriteBadRow() {
  Keep([this] {
    Writer->BeginRow();
    for (int I = 0; I < FieldCount; ++I)
      Writer->SetValue(I, Reader->GetValue(I));
    // A row with more values than the source has columns keeps them all.
    std::string Reason;
    std::vector<std::string> Extra;
    if (Reader->GetRowFault(Reason, Extra))
      for (const std::string& Value : Extra)
        Writer->AddExtraValue(Value);
    Writer->Write();
  });
}

// The batch text goes through the same open stream, so that the rows that fail after it in
// this run follow it in the same file.
void TBadFileCreator::WriteBadText(const std::string& Text) {
  Keep([this, &Text] { Writer->WriteText(Text); });
}

void TBadFileCreator::CloseFile() {
  if (!Opened) return;
  Opened = false;
  Writer->AfterWork();
}

// Only a file that this run created is removed: a bad-row file of an earlier run may be the
// only copy of rows the user still has to correct.
void TBadFileCreator::DeleteIfEmpty() {
  if (HasBadRows || !CreatedThisRun) return;
  platform::rtl::DeleteFile(FileName);
  CreatedThisRun = false;
}

void TBadFileCreator::EndCreate() {
  try {
    CloseFile();
  } catch (...) {
    DeleteIfEmpty();
    throw;
  }
  DeleteIfEmpty();
}
