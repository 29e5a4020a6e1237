#pragma once
// "Create Table": the new table's schema, name, columns and indexes in two grids, the SQL that
// makes it, and "Execute SQL", where the user may edit that SQL before it runs. The same dialog
// in its view-only form shows the structure of an existing table.
#include "database/CreateTableForm.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class TSqlHighlighter;

// "Execute SQL": the script, editable, run statement by statement on the logged-on connection.
class TTableCreateExecuteForm : public QDialog, public TTableCreateExecution {
  Q_OBJECT
public:
  explicit TTableCreateExecuteForm(QWidget* parent = nullptr);
  QPlainTextEdit* edtSql;
  QPushButton* BitBtn1; // Execute
  QPushButton* BitBtn2; // Cancel

  // Shows the script modally; the result text once the window closed.
  std::string ShowScript(const std::string& script);
  void BitBtn1Click();
  void BitBtn2Click();

private:
  TSqlHighlighter* Highlighter;
};

class TCreateTableDlg : public QDialog, public TCreateTableForm {
  Q_OBJECT
public:
  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  QWidget* pnlDesign;
  QLabel* lblSchema;
  QComboBox* cbbSchema;
  QLabel* lblTableName;
  QLineEdit* edtTableName;
  QLabel* lblFieldTypeMode;
  QComboBox* cbbFieldTypeMode;
  QTabWidget* pcTable;
  QWidget* tsColumns;
  QWidget* tsIndexes;
  QTableWidget* grdColumns;
  QToolButton* btnInsertColumn;
  QToolButton* btnDeleteColumn;
  QTableWidget* grdIndexes;
  QToolButton* btnInsertIndex;
  QToolButton* btnDeleteIndex;
  QWidget* pnlSql;
  QPlainTextEdit* synSql;
  QComboBox* cbbChangeView;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  TTableCreateExecuteForm* ExecuteForm;

  void ShowModal() override;
  void ReadControls() override;
  void ShowContents() override;
  void ShowProblem(const TCreateTableProblem& problem) override;
  std::string ShowExecuteForm(const std::string& script) override;

  void OKBtnClick();
  void CancelBtnClick();

  // Installs this dialog as the program's create-table dialog (the window run), also behind the
  // Set Target page's "Create New Table".
  static void Register();

  // Escape, the window's close button and Cancel: nothing is created.
  void reject() override;

private:
  void ColumnItemChanged(QTableWidgetItem* item);
  void CommitEdits();
  bool Showing = false; // ShowContents is filling the controls
  TSqlHighlighter* Highlighter;
};
