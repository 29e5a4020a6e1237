#pragma once
// The session options of a source that is one file: the local path (and the URL it is downloaded
// from), handed to the file reader; the convert item is named after the file. Loading a session
// whose file comes from a URL downloads it again on the command line, or when the local copy is
// missing.
#include "session/SourceOptions.h"

#include <functional>
#include <string>

class TFileSourceOptions : public TSourceOptions {
public:
  std::string SourceFile;
  std::string SourceUrl; // '' for a local file
  bool FileNameAsColumn = false;
  bool WithoutFileExt = false;

  // Downloads a URL into a file, raising on failure; unset: the file downloader without progress.
  using TDownloader = std::function<void(const std::string& Url, const std::string& FileName)>;
  static TDownloader Downloader;
  // True while the program runs with its windows; set by the application (default: command line).
  static std::function<bool()> IsGUIMode;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  TDataReader& GetDataReader() override;
  void InitDataReader() override;
  void CheckSelectedColumns() override {}
  void RefreshTableStruct() override;
  std::string GetSourceDesc() override;
  std::string GetSourceName() override;
  void SetSourceName(const std::string& Name) override { SetSourceFile(Name); }
  void SetSourceProperty(const std::string& Name, const std::string& Value) override;
  std::string GetSourceProperty(const std::string& Name) override;
  bool IsFileSource() override { return true; }
  virtual std::string GetSourceFile() { return SourceFile; }
  virtual void SetSourceFile(const std::string& Path);

  // Raises "Download exception: " + the downloader's message.
  void DownloadSourceUrl();
};
