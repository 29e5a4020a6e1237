#pragma once
// The first page of the wizard that imports every workbook of a folder into one table: the data
// folder, the file-name filter, whether sub-folders count, whether the file name becomes a
// column, and where the converted files go afterwards. Preview counts the files and names the
// first, which the next page shows for choosing the sheet and the header row.
#include "source/FolderScanner.h"
#include "ui/WizardDlg.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TExcelSourceOptions;
class TFileNameEdit;
class TFileSourceOptions;
class TFolderChoiceOptions;
class TNItemSourceSetOptions;

class TOpenFolderDlg : public TWizardDlg {
  Q_OBJECT
public:
  // Filters: the choices of the filter box, the first one shown.
  explicit TOpenFolderDlg(const std::vector<std::string>& filters = {"*.*"}, QWidget* parent = nullptr);

  TFileNameEdit* edtDataFolder;
  QComboBox* cbbFilter;
  QCheckBox* chkRecursive;
  QPushButton* btnPreview;
  QLabel* lblFileCount;
  QLabel* lblFirstFile;
  QCheckBox* chkFileNameAsColumn;
  QCheckBox* chkWithoutExt;
  QCheckBox* chkMoveFiles;
  TFileNameEdit* edtMoveToFolder;

  // The page's own scan for the preview; the session's options scan when Next saves them.
  TFolderScanner Scanner;
  TFolderChoiceOptions* ChoiceOptions = nullptr; // the session's, from the page's entry
  TFileSourceOptions* SourceOptions = nullptr;   // the session's, from the page's entry
  TNItemSourceSetOptions* SourceSet = nullptr;   // the session's set, from the page's entry
  TExcelSourceOptions* ExcelSource = nullptr;    // the same source options, when of workbooks

  void SetFilterList(const std::vector<std::string>& filters);

  void Preview();
  // Counts the files as the boxes show them now and shows the count and the first file.
  void ShowCount();
  bool CheckFolder();
  void btnPreviewClick() { Preview(); }
  void chkFileNameAsColumnChange();
  void chkMoveFilesChange();

protected:
  void InitPage(const TPageEntry& entry) override;
  void SaveToSession() override;
  bool Check() override { return CheckFolder(); }

private:
  std::string DataFolder() const;
  std::string Filter() const;
  QTimer* RecountTimer;
  // The page's scan with the folder, filter and recursion that the controls show.
  void ScanAsShown();
  bool ScannedAsShown() const;
};
