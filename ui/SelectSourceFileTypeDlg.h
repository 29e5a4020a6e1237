#pragma once
// "Select Convert Type": does the workbook come from a file or from a URL. The main window asks
// it before the 1-to-1 wizard (with the format group hidden).
#include <QDialog>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TConvertTypeOptions;

class TSelectSourceFileTypeDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);
  QLabel* lbl2;
  QGroupBox* rgSourceFrom;
  QButtonGroup* SourceFromButtons;
  QGroupBox* rgSourceFormat;
  QButtonGroup* SourceFormatButtons;
  QPushButton* btnNext;

  TConvertTypeOptions* ConvertTypeOptions = nullptr; // not owned
  bool Confirmed = false;

  void InitPage(TConvertTypeOptions* options) { ConvertTypeOptions = options; }
  void SaveToSession();
  // "File" or "Url".
  std::string GetSourceStoreType() const;
  void btnNextClick();
};
