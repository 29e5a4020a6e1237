#include "source/BadFileCreator.h"

#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/DataReader.h"

#include <cerrno>
#include <cstring>

std::string QuoteBadValue(const std::string& Value) {
  std::string Q = "\"";
  for (char C : Value) {
    if (C == '"')
      Q += "\"\"";
    else if (C == '\r')
      Q += ' ';
    else if (C != '\n')
      Q += C;
  }
  return Q + "\"";
}

TBadFileCreator::~TBadFileCreator() {
  if (File) std::fclose(File);
}

void TBadFileCreator::SetDataReader(TDataReader& AReader) {
  Reader = &AReader;
  FileName = AReader.GetBadFileName();
  Header = AReader.GetHasHeader();
  FieldCount = AReader.GetFieldCount();
  FieldNames.clear();
  for (int I = 0; I < FieldCount; ++I)
    FieldNames.push_back(AReader.GetFieldName(I));
}

void TBadFileCreator::ResolveFileName() {
  FileName = GetAppDataDir() + platform::rtl::ExtractFileName(FileName);
}

void TBadFileCreator::Put(const std::string& Text) {
  if (std::fwrite(Text.data(), 1, Text.size(), File) != Text.size() || std::fflush(File) != 0)
    throw EInOutError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

void TBadFileCreator::OpenFile() {
  if (Opened) return;
  HasBadRows = false;
  ResolveFileName();
  // The previous run's bad rows stay as the backup.
  if (platform::rtl::FileExists(FileName)) {
    std::string Bak = FileName + ".bak";
    platform::rtl::DeleteFile(Bak);
    platform::rtl::RenameFile(FileName, Bak);
  }
  File = std::fopen(FileName.c_str(), "wb");
  if (!File) throw EInOutError("Cannot create file \"" + FileName + "\": " + std::strerror(errno));
  Opened = true;
  Put("\xEF\xBB\xBF");
  if (Header) {
    std::string Line;
    for (size_t I = 0; I < FieldNames.size(); ++I)
      Line += (I ? ",\"" : "\"") + FieldNames[I] + "\"";
    Put(Line + "\r\n");
  }
}

void TBadFileCreator::WriteBadRow() {
  OpenFile();
  std::string Line;
  for (int I = 0; I < FieldCount; ++I) {
    if (I) Line += ',';
    Line += QuoteBadValue(Reader->GetValue(I));
  }
  Put(Line + "\r\n");
  HasBadRows = true;
}

// Later failed rows of the same run follow the batch text in the same file.
void TBadFileCreator::WriteBadText(const std::string& Text) {
  OpenFile();
  Put(Text);
  HasBadRows = true;
}

void TBadFileCreator::CloseFile() {
  if (!Opened) return;
  Opened = false;
  std::FILE* F = File;
  File = nullptr;
  if (F && std::fclose(F) != 0) throw EInOutError("Cannot write file \"" + FileName + "\"");
}

void TBadFileCreator::DeleteIfEmpty() {
  if (HasBadRows) return;
  std::string Name = GetAppDataDir() + platform::rtl::ExtractFileName(FileName);
  if (platform::rtl::FileExists(Name)) platform::rtl::DeleteFile(Name);
}

void TBadFileCreator::EndCreate() {
  CloseFile();
  DeleteIfEmpty();
}
