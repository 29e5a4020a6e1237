#pragma once
// The first page of the wizard whose workbook comes from a URL: the URL, the local file it is
// saved to (in the per-user folder by default), the download with its progress in bytes and a
// Stop button. The next page reads the downloaded file. A stopped or failed download leaves the
// previous local file as it was.
#include "ui/BackgroundDownload.h"
#include "ui/WidgetProgressMonitor.h"
#include "ui/WizardDlg.h"

#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFileNameEdit;
class TFileSourceOptions;

class TOpenUrlDlg : public TWizardDlg {
  Q_OBJECT
public:
  // SourceType: the kind of file the URL gives ("Excel"), which names its extension.
  explicit TOpenUrlDlg(const std::string& sourceType = "Excel", QWidget* parent = nullptr);
  ~TOpenUrlDlg() override;

  QLineEdit* edtUrl;
  TFileNameEdit* edtSaveToFileName;
  QPushButton* btnSaveFile;
  QPushButton* btnStopSave;
  QProgressBar* pgSaveFile;
  QLabel* lblPercent;
  QLabel* lblMessage;
  QLabel* lblNotify;

  std::string SourceType;
  TBackgroundDownload Downloader;
  TWidgetProgressMonitor ProgressMonitor;
  TFileSourceOptions* SourceOptions = nullptr; // the session's

  void edtUrlChange();
  void btnSaveFileClick();
  void btnStopSaveClick();
  bool CheckInputs();
  bool CheckDownload();

  // The file name a URL proposes, without extension ("a" when the URL names none).
  static std::string UrlFileName(const std::string& url);
  // The extension (without its dot) of the file the download of Url is saved to.
  std::string UrlFileExt(const std::string& url) const;

protected:
  void InitPage(const TPageEntry& entry) override;
  void SaveToSession() override;
  bool Check() override { return CheckDownload(); }
  bool CanLeave() const override;

private:
  std::string Url() const;
  std::string FileName() const;
};
