/*
 * Keeps a file source's session options: the source file and an optional URL to download it from.
 * Loading sets the file, falling back to the older "DataFile" key. When a URL is set, loading
 * downloads it to that file, unless the program is in GUI mode and the file already exists. The
 * file name also becomes the source name and the item name. The reader gets the FileName-column
 * settings when it is created and again each time it is fetched.
 */
#include "source/FileSourceOptions.h"

#include "core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/ProgressMonitor.h"
#include "session/SessionIni.h"
#include "source/FileDownloader.h"
#include "source/FileReader.h"
#include "source/TextFileHelpers.h"

// A replaceable download routine; when it is unset, DownloadSourceUrl uses a TFileDownloader of
// its own.
TFileSourceOptions::TDownloader TFileSourceOptions::Downloader;
// When this is unset or returns false, loading counts as non-GUI and downloads any set URL.
std::function<bool()> TFileSourceOptions::IsGUIMode;

void TFileSourceOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSourceOptions::SaveToFile(FileName, Section);
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "SourceFile", SourceFile);
  Ini.WriteString(Section, "SourceUrl", SourceUrl);
  Ini.UpdateFile();
}

void TFileSourceOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSourceOptions::LoadFromFile(FileName, Section);
  TSessionIni Ini(FileName);
  SetSourceFile(Ini.ReadString(Section, "SourceFile"));
  if (GetSourceFile().empty()) SetSourceFile(Ini.ReadString(Section, "DataFile"));
  SourceUrl = Ini.ReadString(Section, "SourceUrl");
  bool Gui = IsGUIMode && IsGUIMode();
  // Example: in GUI mode with the file present nothing is fetched, while from the command line a
  // set URL is fetched on every load.
  if (!SourceUrl.empty() && (!Gui || !platform::rtl::FileExists(SourceFile))) DownloadSourceUrl();
}

bool TFileSourceOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TFileSourceOptions&>(Other);
  // The source itself is compared only in a 1-to-1 session: by URL when this one has a URL,
  // otherwise by file.
  if (SetType == "SetType1To1") {
    if (!SourceUrl.empty()) {
      if (SourceUrl != O.SourceUrl) return false;
    } else if (SourceFile != O.SourceFile)
      return false;
  }
  return TSourceOptions::IsEqual(Other);
}

TDataReader& TFileSourceOptions::GetDataReader() {
  TDataReader& Result = TSourceOptions::GetDataReader();
  // This is reapplied on each fetch, so a change of FileNameAsColumn made after the reader was
  // created still reaches it.
  if (auto* File = dynamic_cast<TFileReader*>(DataReader.get())) File->FileNameAsColumn = FileNameAsColumn;
  return Result;
}

void TFileSourceOptions::InitDataReader() {
  if (auto* File = dynamic_cast<TFileReader*>(DataReader.get())) {
    File->FileNameAsColumn = FileNameAsColumn;
    File->WithoutFileExt = WithoutFileExt;
  }
  SourceName = ItemName = ExtractFileNameWithoutExt(GetSourceFile());
}

void TFileSourceOptions::RefreshTableStruct() {
  // Columns are selected and the structure's fields refreshed before the sample rows set the field
  // types.
  SelectAllColumns();
  UpdateTableStructFields();
  TableStruct->ReadSourceSampleForFieldTypes(SampleRows, SampleDecimals);
}

std::string TFileSourceOptions::GetSourceDesc() {
  return SourceUrl.empty() ? SourceFile : platform::http::UrlForDisplay(SourceUrl);
}

std::string TFileSourceOptions::GetSourceName() {
  return platform::rtl::ExtractFileName(GetSourceFile());
}

void TFileSourceOptions::SetSourceFile(const std::string& Path) {
  SourceFile = Path;
  SourceName = ItemName = ExtractFileNameWithoutExt(Path);
}

void TFileSourceOptions::SetSourceProperty(const std::string& Name, const std::string& Value) {
  // Only "url", in any case, can be set; GetSourceProperty can also read "datafile".
  if (platform::rtl::LowerCase(Name) == "url") SourceUrl = Value;
}

std::string TFileSourceOptions::GetSourceProperty(const std::string& Name) {
  std::string Key = platform::rtl::LowerCase(Name);
  if (Key == "url") return SourceUrl;
  if (Key == "datafile") return SourceFile;
  return "";
}

void TFileSourceOptions::DownloadSourceUrl() {
  TLogger* Log = TLog::GetLogger("cmdline");
  Log->Info("Start download");
  Log->Info("From " + platform::http::UrlForDisplay(SourceUrl));
  Log->Info("To " + SourceFile);
  std::string Failure;
  try {
    if (Downloader)
      Downloader(SourceUrl, SourceFile);
    else {
      // Without a hook, a local TFileDownloader is used with a TMockProgressMonitor.
      TMockProgressMonitor Monitor;
      TFileDownloader FileDownloader;
      FileDownloader.SetProgressMonitor(&Monitor);
      FileDownloader.Download(SourceUrl, SourceFile);
    }
  } catch (const std::exception& E) {
    Failure = E.what();
    // An exception with empty text still counts as a failure.
    if (Failure.empty()) Failure = "download failed";
  }
  // The download ended only when it succeeded: a failure is the run's error, and no "End
  // download" line may stand before it as if the file had arrived.
  if (!Failure.empty()) throw Exception("Download exception: " + Failure);
  Log->Info("End download");
}
