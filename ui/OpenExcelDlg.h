#pragma once
// The wizard page that picks the workbook and its sheet ("Open Source", or "Config Source" after
// a page that chose the file already): the file, the sheet ("All" reads every sheet in turn),
// whether the first row holds the field names, the row count (an estimate, said so, while a large
// text file is still to be read) and a preview of the first rows.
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
  bool eventFilter(QObject* watched, QEvent* event) override;
  void InitPage(const TPageEntry& entry) override;
  void SaveToSession() override;
  bool Check() override { return CheckFile(); }

private:
  // The file name last opened (the sheet box lists its sheets), and whether no such file was
  // there then.
  QString OpenedFile;
  bool OpenedMissing = false;
  // The file was just said to be missing (until the window's events go on).
  bool SaidMissing = false;
  // The name in the file box was opened as it is: the sheet box lists its sheets, or its file is
  // still missing (and was said to be). Typing it again opens nothing.
  bool NameOpened() const;
  // The sheet of the preview.
  QString ShownSheet;
  // The sheet box's sheet as the session keeps it (see SheetForEveryFile for a folder's files).
  std::string SheetToSave() const;
  bool Filling = false;
};
