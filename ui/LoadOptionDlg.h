#pragma once
// "Options" of the main window's Options menu: the column type that new tables give text
// columns by default, and the decimal separator of the source data (config.ini [DBImport]).
#include <QDialog>

class QComboBox;
class QPushButton;

class TLoadOptionDlg : public QDialog {
  Q_OBJECT
public:
  explicit TLoadOptionDlg(QWidget* parent = nullptr);

  QComboBox* cbbDefaultFieldType;
  QComboBox* cbbDecimalSeparator;
  QPushButton* btnOKBtn;
  QPushButton* btnCancelBtn;

  void btnOKBtnClick();
  void btnCancelBtnClick();

  // Shows the dialog for the main window (its Options menu).
  static void Show(QWidget* owner);
};
