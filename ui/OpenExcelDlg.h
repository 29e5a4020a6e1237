#pragma once
// The wizard page that picks the workbook and its sheet ("Open Source", or "Config Source" after
// a page that chose the file already): the file, the sheet ("All" reads every sheet in turn),
// whether the first row holds the field names, the row count and a preview of the first rows.
#include "ui/WizardDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class TExcelReader;
class TExcelSourceOptions;
class TFileNameEdit;

class TOpenExcelDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenExcelDlg(QWidget* parent = nullptr);

  QLabel* lblFile; // what the file box holds
  TFileNameEdit* edtDataFile;
  QComboBox* cbbSheet;
  QCheckBox* chkHeader;
  QLabel* lblRows;
  QTableWidget* grdSheet;

  TExcelSourceOptions* SourceOptions = nullptr; // the session's
  TExcelReader* Reader = nullptr;               // the options' reader

  bool CheckFile();
  void OpenWorkbook();
  void SheetChanged();
  void LoadPreview();

protected:
  void InitPage(const TPageEntry& entry) override;
  void SaveToSession() override;
  bool Check() override { return CheckFile(); }

private:
  // The file whose sheets the sheet box lists.
  QString OpenedFile;
  // The sheet of the preview.
  QString ShownSheet;
  // The sheet box's sheet as the session keeps it (see SheetForEveryFile for a folder's files).
  std::string SheetToSave() const;
  bool Filling = false;
};
