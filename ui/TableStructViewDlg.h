#pragma once
// A read-only view of a table's structure: its columns with type, default and flags, and its
// indexes.
#include <QDialog>

class QTableWidget;
class TTableInfo;

class TTableStructViewDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTableStructViewDlg(const TTableInfo& info, QWidget* parent = nullptr);
  QTableWidget* grdColumns;
  QTableWidget* grdIndexes;
};
