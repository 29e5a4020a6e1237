#pragma once
// What the application knows about its connected databases, with a copy to the clipboard: the
// kind and version of each side and, on a second tab, the target server's variables.
#include <QDialog>

class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QAction;

class TDBInfoDlg : public QDialog {
  Q_OBJECT
public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);
  QToolBar* tlbInfo;
  QAction* btnClose;
  QAction* btnCopy;
  QTabWidget* pgcInfo;
  QWidget* tsInfo;
  QPlainTextEdit* memInfo;
  QWidget* tsVariables;
  QTableWidget* grdVariables;

  void FormShow();
  // Copies the text of the tab shown: the memo, or the variables as "name<TAB>value" lines.
  void btnCopyClick();
  void btnCloseClick() { close(); }
  // The text that Copy puts on the clipboard for the tab shown.
  QString CopyText() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void LoadVariables();
};
