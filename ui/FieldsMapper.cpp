/*
 * Maps source columns to destination fields in two forms: a grid for editing and a fields-map
 * text. TMapGrid stores cells as strings; check-box cells read and write "1" or "0", and pick-list
 * cells edit through a drop-down of the column's list. LoadGrid fills the grid from a session's
 * column selection and destination fields, and CheckGrid checks the edited grid before it is used.
 * BuildDefaultFieldsText pairs columns with fields of the same name, ignoring letter case, and
 * ValidateFieldsText checks such a text. ApplyFieldsText writes the text back into the source and
 * destination options.
 */
#include "ui/FieldsMapper.h"

#include "core/Prompter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSession.h"
#include "session/DataReader.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "source/DateFormatMatcher.h"
#include "source/FileDestOptions.h"
#include "source/FileSourceOptions.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>
#include <unordered_map>

namespace {

// The pick-list cells: a drop-down that offers only the column's list.
class TPickListDelegate : public QStyledItemDelegate {
public:
  TPickListDelegate(TMapGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    // The blank first entry lets the user clear the cell, since only list items can be chosen.
    auto* box = new QComboBox(parent);
    box->addItem(QString());
    box->addItems(Grid->PickList(index.column()));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const int i = box->findText(index.data().toString());
    // A cell value that is not in the list (findText gives -1) selects the blank entry at index 0.
    box->setCurrentIndex(std::max(i, 0));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }

private:
  TMapGrid* Grid;
};

int Pixels(const QTableWidget& grid, const QString& text) {
  return grid.fontMetrics().horizontalAdvance(text);
}

} // namespace

TMapGrid::TMapGrid(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  // Each row is one text line tall plus 8 pixels, leaving room for the drop-down and check-box
  // editors.
  verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 8);
  horizontalHeader()->setStretchLastSection(true);
}

void TMapGrid::SetColumns(const QStringList& titles, const std::vector<TColumnKind>& kinds) {
  Kinds = kinds;
  setColumnCount(static_cast<int>(kinds.size()));
  setHorizontalHeaderLabels(titles);
  for (int c = 0; c < static_cast<int>(kinds.size()); ++c)
    if (kinds[c] == TColumnKind::PickList) setItemDelegateForColumn(c, new TPickListDelegate(this));
}

void TMapGrid::SetPickList(int column, const QStringList& items) {
  PickLists[column] = items;
}

QStringList TMapGrid::PickList(int column) const {
  auto it = PickLists.find(column);
  return it == PickLists.end() ? QStringList() : it->second;
}

TMapGrid::TColumnKind TMapGrid::Kind(int column) const {
  // A column outside the set kinds counts as Text, so Cell and SetCell treat it as plain text.
  return column >= 0 && column < static_cast<int>(Kinds.size()) ? Kinds[column] : TColumnKind::Text;
}

void TMapGrid::SetRowCount(int rows) {
  const int old = rowCount();
  setRowCount(rows);
  // Only rows added beyond the old count get new items; the cells of existing rows keep their
  // values, and shrinking simply drops rows.
  for (int r = old; r < rows; ++r)
    for (int c = 0; c < columnCount(); ++c) {
      auto* item = new QTableWidgetItem;
      switch (Kind(c)) {
      case TColumnKind::Check:
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        break;
      case TColumnKind::ReadOnly:
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        break;
      // Text and PickList cells keep the default flags, which allow editing.
      default:
        break;
      }
      setItem(r, c, item);
    }
}

std::string TMapGrid::Cell(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  // A cell with no item, such as one out of range, reads as empty.
  if (!it) return std::string();
  if (Kind(column) == TColumnKind::Check) return it->checkState() == Qt::Checked ? "1" : "0";
  return it->text().toStdString();
}

void TMapGrid::SetCell(int row, int column, const std::string& text) {
  QTableWidgetItem* it = item(row, column);
  if (!it) return;
  if (Kind(column) == TColumnKind::Check)
    it->setCheckState(text == "0" || text.empty() ? Qt::Unchecked : Qt::Checked);
  else
    it->setText(QString::fromStdString(text));
}

void TMapGrid::SelectRow(int row) {
  setFocus();
  selectRow(row);
  // Moving the current cell to column 0 makes keyboard moves start from the selected row.
  setCurrentCell(row, 0);
}

void TFieldsMapper::SetDateFormatPickList(TMapGrid& grid, TDestOptions& dest, int dateColumn) {
  auto* matcher = dynamic_cast<TDateFormatMatcher*>(dest.DateFormatMatcher);
  // Without a TDateFormatMatcher the list is empty, and the column is hidden.
  const std::vector<std::string> formats = matcher ? matcher->GetFormatList() : std::vector<std::string>();
  if (formats.empty()) {
    grid.setColumnHidden(dateColumn, true);
    return;
  }
  grid.setColumnHidden(dateColumn, false);
  QStringList items;
  for (const std::string& f : formats)
    items << QString::fromStdString(f);
  grid.SetPickList(dateColumn, items);
}

bool TFieldsMapper::IsFileNameColumn(TSourceOptions& source, const std::string& columnName) {
  auto* file = dynamic_cast<TFileSourceOptions*>(&source);
  return file && file->FileNameAsColumn && columnName == "FileName";
}

int TFieldsMapper::FieldIndexOf(TSourceOptions& source, TDestOptions& dest, int column) {
  // For example, with no columns selected and three destination fields, column 2 maps to field 2,
  // even beyond the field count; LoadGrid then includes it with an empty field.
  if (source.GetSelectedColumnCount() == 0 && dest.GetFieldCount() > 0) return column;
  return source.IndexOfSelectedColumn(column);
}

void TFieldsMapper::LoadGrid(TMapGrid& grid, TConvertSession& session, int includeColumn, int sourceColumn,
                             int fieldColumn, int dateColumn, int numericColumn) {
  TSourceOptions& source = *session.SourceSetOptions->SourceOptions;
  TDestOptions& dest = *session.DestSetOptions->DestOptions;
  SetDateFormatPickList(grid, dest, dateColumn);
  const int n = static_cast<int>(source.ColumnNames.size());
  // SetRowCount keeps the cells of existing rows, so every row is written below, including
  // defaults, so that nothing stays from an earlier load.
  grid.SetRowCount(n);
  for (int i = 0; i < n; ++i) {
    const std::string& name = source.ColumnNames[i];
    grid.SetCell(i, sourceColumn, name);
    std::string include = "0", field, date, numeric = "0";
    const int c = FieldIndexOf(source, dest, i);
    if (c >= 0) {
      include = "1";
      // A selected column whose position reaches past the destination's fields is still shown as
      // included, but with no field, date or numeric value.
      if (c < dest.GetFieldCount()) {
        field = dest.GetFieldName(c);
        date = dest.GetDateFormat(c);
        numeric = dest.IsNumericField(c) ? "1" : "0";
      }
    } else if (IsFileNameColumn(source, name)) {
      include = "1";
      // The file name fills the field of its own name when the destination has one.
      for (const std::string& f : dest.FieldNames)
        if (platform::rtl::SameText(f, name)) field = f;
    }
    grid.SetCell(i, includeColumn, include);
    grid.SetCell(i, fieldColumn, field);
    grid.SetCell(i, dateColumn, date);
    if (numericColumn >= 0) grid.SetCell(i, numericColumn, numeric);
  }
}

bool TFieldsMapper::CheckGrid(TMapGrid& grid, int includeColumn, int fieldColumn) {
  std::vector<int> included;
  for (int r = 0; r < grid.rowCount(); ++r) {
    // Cell reads a check-box column as "1" or "0", so only ticked rows go on.
    if (grid.Cell(r, includeColumn) == "0") continue;
    if (grid.Cell(r, fieldColumn).empty()) {
      ShowMessage("please config column #" + std::to_string(r + 1));
      grid.SelectRow(r);
      return false;
    }
    included.push_back(r);
  }
  if (included.empty()) {
    ShowMessage("please select columns.");
    grid.setFocus();
    return false;
  }
  // The first row of each field name; a later row with the same name is the duplicate.
  std::unordered_map<std::string, int> firstOf;
  for (int r : included) {
    // The names are compared case-sensitively. For example, if rows 2 and 5 (0-based) both name
    // "ID", the message names column #6 as the same as column #3.
    auto [it, fresh] = firstOf.emplace(grid.Cell(r, fieldColumn), r);
    if (!fresh) {
      ShowMessage("column #" + std::to_string(r + 1) + " should not same as column #" +
                  std::to_string(it->second + 1) + " please change it.");
      grid.SelectRow(r);
      return false;
    }
  }
  return true;
}

void TFieldsMapper::SelectAllRows(TMapGrid& grid, int includeColumn) {
  for (int r = 0; r < grid.rowCount(); ++r)
    grid.SetCell(r, includeColumn, "1");
}

void TFieldsMapper::SelectNoRows(TMapGrid& grid, int includeColumn) {
  for (int r = 0; r < grid.rowCount(); ++r)
    grid.SetCell(r, includeColumn, "0");
}

void TFieldsMapper::FitColumn(QTableWidget& grid, int column, const QString& text) {
  // The width of "ok" is added as padding. Columns only get wider here; the 300-pixel cap is
  // applied after that.
  const int wanted = Pixels(grid, text) + Pixels(grid, "ok");
  if (grid.columnWidth(column) < wanted) grid.setColumnWidth(column, wanted);
  if (grid.columnWidth(column) > 300) grid.setColumnWidth(column, 300);
}

void TFieldsMapper::FillPreviewGrid(QTableWidget& grid, TDataReader& reader, int limit) {
  const int columns = reader.GetFieldCount();
  const int rows = std::min(limit, reader.GetRowCount());
  grid.clear();
  grid.setColumnCount(columns);
  // A negative row count from the reader becomes zero rows.
  grid.setRowCount(std::max(rows, 0));
  for (int c = 0; c < columns; ++c) {
    const QString title = reader.GetHasHeader() ? QString::fromStdString(reader.GetFieldName(c)) : QString();
    grid.setHorizontalHeaderItem(c, new QTableWidgetItem(title));
    // The starting width fits the title plus "good"; FitColumn may then widen it for each value.
    grid.setColumnWidth(c, Pixels(grid, title + "good"));
  }
  // When the reader runs out before Rows, the remaining grid rows keep no items.
  for (int r = 0; r < rows && reader.HasNext(); ++r) {
    reader.Next();
    for (int c = 0; c < columns; ++c) {
      QString text = QString::fromStdString(reader.GetValue(c));
      if (text.size() > 600) text.truncate(600);
      auto* item = new QTableWidgetItem(text);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      grid.setItem(r, c, item);
      FitColumn(grid, c, text);
    }
  }
}

void TFieldsMapper::BuildDefaultFieldsText() {
  const std::vector<std::string> names = DestOptions->NewFieldList();
  std::unordered_map<std::string, int> lower;
  // Going from the last name to the first lets the first of several names that differ only in
  // letter case win. For example, with "Id" at 0 and "ID" at 3, "id" maps to 0.
  for (int p = static_cast<int>(names.size()) - 1; p >= 0; --p)
    lower[platform::rtl::LowerCase(names[p])] = p;
  auto* matcher = dynamic_cast<TDateFormatMatcher*>(DestOptions->DateFormatMatcher);
  std::string text;
  for (size_t i = 0; i < SourceOptions->ColumnNames.size(); ++i) {
    const std::string& column = SourceOptions->ColumnNames[i];
    std::string include = "0", dest, date;
    auto it = lower.find(platform::rtl::LowerCase(column));
    if (it != lower.end()) {
      // "-1" marks the row as included. SetCell checks a box for any value other than "0" or
      // empty.
      include = "-1";
      dest = names[it->second];
      // The date format is looked up only for columns that found a field, using the source's
      // sample rows.
      if (matcher) date = matcher->GetColumnDateFormat(dest, static_cast<int>(i), SourceOptions->SampleRows);
    }
    // No destination of this program takes fields that it does not have: a column without a
    // field of its name stays out of the map.
    if (i) text += "|";
    text += include + "*" + column + "*" + dest + "*" + date + "*0";
  }
  FieldsText = text;
}

std::string TFieldsMapper::ValidateFieldsText(const std::string& text) {
  const TFieldsMapItemInfos rows = ParseFieldsMapItemInfos(text);
  bool any = false;
  for (size_t n = 0; n < rows.size(); ++n) {
    if (!rows[n].Include) continue;
    any = true;
    // Field numbers count all rows of the text, excluded ones too, starting from 1.
    if (rows[n].DestField.empty()) return "please config field #" + std::to_string(n + 1);
  }
  if (!any) return "please select fields";
  std::unordered_map<std::string, size_t> firstOf;
  for (size_t q = 0; q < rows.size(); ++q) {
    if (!rows[q].Include) continue;
    // As in CheckGrid, equal names are compared case-sensitively, and the message names the later
    // row first.
    auto [it, fresh] = firstOf.emplace(rows[q].DestField, q);
    if (!fresh)
      return "Destination field #" + std::to_string(q + 1) + " should not same as destination field #" +
             std::to_string(it->second + 1) + " please change it";
  }
  return std::string();
}

void TFieldsMapStringTranslator::ApplyFieldsText(const std::string& text) {
  // Both sides are cleared first, so an empty text leaves no column selected and no destination
  // fields.
  SourceOptions->ClearSelectedColumns();
  DestOptions->ClearItemInfos();
  if (text.empty()) return;
  const TFieldsMapItemInfos rows = ParseFieldsMapItemInfos(text);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].Include) continue;
    // Each included row adds its text position as the selected column and appends one destination
    // item, in the same order. The k-th selected column thus pairs with the k-th item, which is
    // the pairing FieldIndexOf reads back.
    SourceOptions->AddSelectedColumn(static_cast<int>(i), rows[i].SourceField);
    TDestItemInfo info;
    info.Name = rows[i].DestField;
    info.DateFormat = rows[i].DateFormat;
    info.IsNumeric = rows[i].IsNumeric;
    DestOptions->AddItemInfo(info);
  }
}
