/*
 * Fills two read-only grids from a TTableInfo: one row per column with its type, default and three
 * flags, and one row per index with its columns and type, all looked up by name.
 */
#include "ui/TableStructViewDlg.h"

#include "database/TableInfo.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Whole rows are selected, nothing is edited, row numbers are hidden and the last column takes the
// remaining width.
QTableWidget* Grid(const QStringList& headers, int rows, QWidget* parent) {
  auto* grid = new QTableWidget(rows, headers.size(), parent);
  grid->setHorizontalHeaderLabels(headers);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

void Put(QTableWidget* grid, int row, int column, const std::string& text) {
  // QTableWidgetItem shows its text as it is: no markup is interpreted.
  grid->setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
}

} // namespace

TTableStructViewDlg::TTableStructViewDlg(const TTableInfo& info, QWidget* parent) : QDialog(parent) {
  setObjectName("TableStructViewDlg");
  setWindowTitle(tr("Table Struct") + " - " + QString::fromStdString(info.TableName));
  grdColumns = Grid(
      {tr("Field Name"), tr("Type"), tr("Default"), tr("Not Null"), tr("Primary Key"), tr("Auto Increment")},
      static_cast<int>(info.Columns.size()), this);
  grdColumns->setObjectName("grdColumns");
  // Type and default are looked up by column name; each flag prints "Yes" or leaves its cell
  // empty.
  for (int r = 0; r < static_cast<int>(info.Columns.size()); ++r) {
    const std::string& c = info.Columns[r];
    Put(grdColumns, r, 0, c);
    Put(grdColumns, r, 1, info.Types.Values(c));
    Put(grdColumns, r, 2, info.Defaults.Values(c));
    Put(grdColumns, r, 3, info.IsNotNull(c) ? "Yes" : "");
    Put(grdColumns, r, 4, info.IsPrimaryKey(c) ? "Yes" : "");
    Put(grdColumns, r, 5, info.IsAutoIncrement(c) ? "Yes" : "");
  }
  grdIndexes =
      Grid({tr("Index Name"), tr("Columns"), tr("Type")}, static_cast<int>(info.IndexColumns.Count()), this);
  grdIndexes->setObjectName("grdIndexes");
  // The index name at position r keys both its column list and its type.
  for (size_t r = 0; r < info.IndexColumns.Count(); ++r) {
    const std::string name = info.IndexColumns.Names(r);
    Put(grdIndexes, static_cast<int>(r), 0, name);
    Put(grdIndexes, static_cast<int>(r), 1, info.IndexColumns.Values(name));
    Put(grdIndexes, static_cast<int>(r), 2, info.IndexTypes.Values(name));
  }
  // Sized after filling so the widths fit the texts.
  grdColumns->resizeColumnsToContents();
  grdIndexes->resizeColumnsToContents();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The only button has the reject role, so Close and Escape end the dialog alike.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Columns"), this));
  // The columns grid gets three times the index grid's share of extra height.
  layout->addWidget(grdColumns, 3);
  layout->addWidget(new QLabel(tr("Indexes"), this));
  layout->addWidget(grdIndexes, 1);
  layout->addWidget(buttons);
  const QFontMetrics fm(font());
  // About 90 average characters wide and 24 lines high in the dialog font.
  resize(fm.averageCharWidth() * 90, fm.lineSpacing() * 24);
}
