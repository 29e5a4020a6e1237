/*
 * Presents a query's result as a Qt table model that reads the server cursor forward in blocks as
 * views ask for more, keeping each row read as strings, with an empty cell standing for NULL. Open
 * or Adopt loads the first block; canFetchMore and fetchMore add later ones until the cursor ends,
 * a read fails or fetching is paused, and a failed read is reported by the FetchFailed signal.
 * Cell edits pass through the edit handler and are tracked per row against a copy of the row as
 * read until committed or cancelled. One new row at a time can be pending between BeginInsert and
 * EndInsert.
 */
#include "ui/QueryRowModel.h"

#include "core/DBNaming.h"
#include "platform/db/DataSetUtils.h"
#include "platform/db/Query.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Binary cells show at most 128 bytes as 256 hex digits; text cells decode at most 1024 bytes and
// show at most 256 characters.
constexpr int kShownChars = 256;

} // namespace

TQueryRowModel::TQueryRowModel(QObject* parent) : QAbstractTableModel(parent) {}

TQueryRowModel::~TQueryRowModel() {
  // The query talks to the server when it closes; the connection is still there at this point
  // because the owner of the model closes it before dropping the connection.
  if (FQuery) FQuery->Close();
}

// Any earlier result is closed first, so if opening throws the model is left empty. A block size
// of zero or less falls back to DefaultBlockRows.
void TQueryRowModel::Open(TUniConnection* connection, const std::string& sql, int blockRows) {
  Close();
  auto query = std::make_unique<TUniQuery>(connection);
  query->UniDirectional = true;
  query->FetchRows = blockRows > 0 ? blockRows : DefaultBlockRows;
  query->SetSQL(sql);
  query->Open();
  Adopt(std::move(query));
}

void TQueryRowModel::Adopt(std::unique_ptr<TUniQuery> query) {
  Close();
  // A null or inactive query leaves the model closed and empty.
  if (!query || !query->Active()) return;
  std::vector<TField> fields;
  for (size_t i = 0; i < query->FieldCount(); ++i)
    fields.push_back(query->Fields(i));
  // The first block is read before the views hear of the new result; a failure leaves the model
  // empty and closed.
  FQuery = std::move(query);
  FBlockRows = FQuery->FetchRows > 0 ? FQuery->FetchRows : DefaultBlockRows;
  FAllFetched = false;
  FLastError.clear();
  std::vector<std::vector<TCell>> rows;
  try {
    ReadBlock(rows);
  } catch (...) {
    // On a failed first read the query is dropped and fetching marked done before the exception
    // goes on, so canFetchMore stays false.
    FQuery.reset();
    FAllFetched = true;
    throw;
  }
  beginResetModel();
  FFields = std::move(fields);
  FRows = std::move(rows);
  endResetModel();
}

// The pending insert and edits are dropped first, with EditsChanged only when there were edits.
// With no query, rows or columns the model reset is skipped, so views are not reset for nothing.
void TQueryRowModel::Close() {
  FPendingRow = -1;
  FGiven.clear();
  const bool hadEdits = !FEdits.empty();
  FEdits.clear();
  if (hadEdits) emit EditsChanged();
  if (!FQuery && FRows.empty() && FFields.empty()) return;
  beginResetModel();
  if (FQuery) FQuery->Close();
  FQuery.reset();
  FRows.clear();
  FRows.shrink_to_fit();
  FFields.clear();
  FAllFetched = true;
  FRowsFetchedBefore = 0;
  endResetModel();
}

bool TQueryRowModel::IsOpen() const {
  return FQuery != nullptr;
}

int64_t TQueryRowModel::RowsFetched() const {
  // Once the query is inactive, the count saved when it closed stands in.
  return FQuery && FQuery->Active() ? FQuery->RowsFetched() : FRowsFetchedBefore;
}

// Appends at most FBlockRows rows. With blocks of 500 and 1200 rows, calls read 500, 500 and 200;
// the third reaches the end and closes the query, so no server cursor stays open.
void TQueryRowModel::ReadBlock(std::vector<std::vector<TCell>>& rows) {
  if (!FQuery || FAllFetched) return;
  for (int n = 0; n < FBlockRows && !FQuery->Eof(); ++n) {
    std::vector<TCell> row(FQuery->FieldCount());
    for (size_t i = 0; i < row.size(); ++i) {
      const TField& f = FQuery->Fields(i);
      if (!f.IsNull()) row[i] = f.AsString();
    }
    rows.push_back(std::move(row));
    FQuery->Next();
  }
  if (FQuery->Eof()) {
    // The server's cursor is done: nothing waits on it any more.
    FAllFetched = true;
    FRowsFetchedBefore = FQuery->RowsFetched();
    FQuery->Close();
  }
}

void TQueryRowModel::FetchAll() {
  // Stops when everything is read, a read fails or fetching is paused.
  while (canFetchMore())
    fetchMore();
}

void TQueryRowModel::SetCell(int row, int column, TCell value) {
  FRows.at(row).at(column) = std::move(value);
  const QModelIndex i = index(row, column);
  emit dataChanged(i, i);
}

void TQueryRowModel::EditCell(int row, int column, TCell value) {
  std::vector<TCell>& cells = FRows.at(row);
  if (cells.at(column) == value) return;
  // The first change to a row keeps a copy of the row as read; later changes compare against that
  // copy.
  auto [it, added] = FEdits.try_emplace(row);
  TEditedRow& edit = it->second;
  if (added) {
    edit.Original = cells;
    edit.Changed.assign(cells.size(), false);
  }
  cells[column] = std::move(value);
  // Typed back to the value that was read, the cell has no change to write.
  edit.Changed[column] = cells[column] != edit.Original[column];
  // A cell changed from a to b is flagged; typed back to a its flag clears, and a row left with no
  // flags leaves the edit list.
  if (std::find(edit.Changed.begin(), edit.Changed.end(), true) == edit.Changed.end()) FEdits.erase(it);
  const QModelIndex i = index(row, column);
  emit dataChanged(i, i);
  emit EditsChanged();
}

bool TQueryRowModel::IsEdited(int row, int column) const {
  const auto it = FEdits.find(row);
  return it != FEdits.end() && column >= 0 && column < static_cast<int>(it->second.Changed.size()) &&
         it->second.Changed[column];
}

std::vector<TQueryRowModel::TRowEdit> TQueryRowModel::Edits() const {
  std::vector<TRowEdit> edits;
  // The map keeps rows ascending, and the changed columns are listed ascending.
  for (const auto& [row, edit] : FEdits) {
    TRowEdit e;
    e.Row = row;
    e.Original = edit.Original;
    for (size_t c = 0; c < edit.Changed.size(); ++c)
      if (edit.Changed[c]) e.Columns.push_back(static_cast<int>(c));
    edits.push_back(std::move(e));
  }
  return edits;
}

const std::vector<TQueryRowModel::TCell>& TQueryRowModel::OriginalRow(int row) const {
  const auto it = FEdits.find(row);
  // The row as read for an edited row, the current row otherwise.
  return it != FEdits.end() ? it->second.Original : FRows.at(row);
}

void TQueryRowModel::CommitEdits() {
  if (FEdits.empty()) return;
  // A moved-from map is valid but unspecified, so it is cleared explicitly. The edited values
  // become the rows' baseline; only the marking goes.
  const std::map<int, TEditedRow> done = std::move(FEdits);
  FEdits.clear();
  for (const auto& [row, edit] : done)
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit EditsChanged();
}

void TQueryRowModel::CommitEdits(const std::vector<int>& rows) {
  bool any = false;
  for (const int row : rows)
    if (FEdits.erase(row) > 0) {
      any = true;
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
  if (any) emit EditsChanged();
}

void TQueryRowModel::CancelEdits() {
  if (FEdits.empty()) return;
  const std::map<int, TEditedRow> dropped = std::move(FEdits);
  FEdits.clear();
  for (const auto& [row, edit] : dropped) {
    // Each edited row goes back to the copy taken before its first change.
    FRows.at(row) = edit.Original;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  emit EditsChanged();
}

// Keys at or after from shift by delta: with edits on rows 2 and 5, an insert at 3 moves them to 2
// and 6.
void TQueryRowModel::MoveEdits(int from, int delta) {
  std::map<int, TEditedRow> moved;
  for (auto& [row, edit] : FEdits)
    moved.emplace(row >= from ? row + delta : row, std::move(edit));
  FEdits = std::move(moved);
}

void TQueryRowModel::BeginInsert(int at) {
  // Only one new row can be pending, and none before columns are known.
  if (FPendingRow >= 0 || FFields.empty()) return;
  // An out-of-range position is clamped: -1 inserts at the top, anything past the end appends.
  at = std::clamp(at, 0, static_cast<int>(FRows.size()));
  MoveEdits(at, 1);
  beginInsertRows({}, at, at);
  FRows.insert(FRows.begin() + at, std::vector<TCell>(FFields.size()));
  FPendingRow = at;
  FGiven.assign(FFields.size(), false);
  endInsertRows();
}

void TQueryRowModel::EndInsert(std::vector<TCell> stored) {
  if (FPendingRow < 0) return;
  // Resized to the column count, padding with NULL or cutting extra values.
  stored.resize(FFields.size());
  FRows.at(FPendingRow) = std::move(stored);
  const int row = FPendingRow;
  FPendingRow = -1;
  FGiven.clear();
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  // The row's header turns from * into its number.
  emit headerDataChanged(Qt::Vertical, row, row);
}

void TQueryRowModel::CancelInsert() {
  if (FPendingRow < 0) return;
  const int row = FPendingRow;
  // FPendingRow is cleared first so RemoveRow treats the row as an ordinary one instead of calling
  // back here.
  FPendingRow = -1;
  FGiven.clear();
  RemoveRow(row);
}

void TQueryRowModel::RemoveRow(int row) {
  // Out-of-range rows are ignored; removing the pending row cancels the insert instead.
  if (row < 0 || row >= static_cast<int>(FRows.size())) return;
  if (row == FPendingRow) {
    CancelInsert();
    return;
  }
  beginRemoveRows({}, row, row);
  FRows.erase(FRows.begin() + row);
  if (FPendingRow > row) --FPendingRow;
  const bool hadEdits = FEdits.erase(row) > 0;
  // Edits below the removed row move up by one to stay with their rows.
  MoveEdits(row + 1, -1);
  endRemoveRows();
  if (hadEdits) emit EditsChanged();
}

bool TQueryRowModel::IsNumeric(const TField& field) {
  return IsNumericFieldType(field.DataType) || field.DataType == ftFMTBcd;
}

bool TQueryRowModel::IsBinary(const TField& field) {
  return IsBlobFieldType(field.DataType) || field.DataType == ftBytes || field.DataType == ftTypedBinary;
}

QString TQueryRowModel::DisplayText(const TField& field, const TCell& value) {
  // An empty cell shows NULL; text abc, newline, def shows abc...; one 300-character line shows
  // its first 256 characters and ...; a 200-byte binary shows 256 hex digits and ....
  if (!value) return QStringLiteral("NULL");
  if (IsBinary(field)) {
    const QByteArray bytes = QByteArray::fromRawData(
        value->data(), static_cast<qsizetype>(std::min<size_t>(value->size(), kShownChars / 2)));
    QString hex = QString::fromLatin1(bytes.toHex()).toUpper();
    if (value->size() > kShownChars / 2) hex += QStringLiteral("...");
    return hex;
  }
  // Numeric fields with a display format go through it; other fields show their raw text.
  if (IsNumeric(field) && !field.DisplayFormat.empty())
    return QString::fromStdString(FormatDisplayValue(field.DisplayFormat, *value));
  QString text = QString::fromUtf8(value->data(),
                                   static_cast<qsizetype>(std::min<size_t>(value->size(), 4 * kShownChars)));
  const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  bool cut = value->size() > 4 * kShownChars;
  if (lineEnd >= 0) {
    text.truncate(lineEnd);
    cut = true;
  }
  if (text.size() > kShownChars) {
    text.truncate(kShownChars);
    cut = true;
  }
  if (cut) text += QStringLiteral("...");
  return text;
}

int TQueryRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TQueryRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TQueryRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(FRows.size()) ||
      index.column() >= static_cast<int>(FFields.size()))
    return {};
  const TField& field = FFields[index.column()];
  const TCell& value = FRows[index.row()][index.column()];
  // A cell of the pending row not yet given a value.
  const bool untouched = index.row() == FPendingRow && !FGiven.at(index.column());
  switch (role) {
  case Qt::DisplayRole:
    // A cell of a new row that the user left alone takes the table's default.
    if (untouched) return QString();
    return DisplayText(field, value);
  case Qt::EditRole:
    // The editor gets the full value, not the shortened display text.
    return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size())) : QString();
  case Qt::BackgroundRole:
    // Changed and not yet written to the table.
    if (IsEdited(index.row(), index.column())) return QBrush(QColor(255, 236, 153));
    return {};
  case Qt::ToolTipRole:
    if (IsEdited(index.row(), index.column())) {
      const TCell& read = OriginalRow(index.row()).at(index.column());
      return tr("Changed, not posted yet. It was: %1").arg(DisplayText(field, read));
    }
    // The tooltip shows a long text cell, up to 4096 bytes, only when it is over the display
    // limit.
    if (!value || IsBinary(field) || value->size() <= kShownChars) return {};
    return QString::fromUtf8(value->data(), static_cast<qsizetype>(std::min<size_t>(value->size(), 4096)));
  case Qt::TextAlignmentRole:
    return IsNumeric(field) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                            : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
  case Qt::ForegroundRole:
    // NULL shows greyed and italic, except in untouched cells of the new row, which show blank.
    if (!value && !untouched) return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
    return {};
  case Qt::FontRole:
    if (!value && !untouched) {
      QFont f;
      f.setItalic(true);
      return f;
    }
    return {};
  default:
    return {};
  }
}

QVariant TQueryRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= static_cast<int>(FFields.size())) return {};
    return QString::fromStdString(FFields[section].FieldName);
  }
  if (section == FPendingRow) return QStringLiteral("*");
  return section + 1;
}

Qt::ItemFlags TQueryRowModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Cells are editable only while an edit handler is set.
  if (index.isValid() && FEditHandler) f |= Qt::ItemIsEditable;
  return f;
}

bool TQueryRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !FEditHandler) return false;
  if (index.row() == FPendingRow) {
    // Kept until the new row is stored as a whole.
    TCell& cell = FRows.at(index.row()).at(index.column());
    cell.reset();
    if (!value.isNull()) cell = value.toString().toStdString();
    // Cells of the new row skip the edit handler; marking the column as given stops it showing
    // blank.
    FGiven.at(index.column()) = true;
    emit dataChanged(index, index);
    // The new row has something to post now.
    emit EditsChanged();
    return true;
  }
  const TCell old = FRows.at(index.row()).at(index.column());
  TCell now;
  if (!value.isNull()) now = value.toString().toStdString();
  // An unchanged value counts as success without calling the handler.
  if (now == old) return true;
  // A handler that refuses leaves the cell as it was and reports failure to the view.
  if (!FEditHandler(index.row(), index.column(), now)) return false;
  EditCell(index.row(), index.column(), std::move(now));
  return true;
}

bool TQueryRowModel::canFetchMore(const QModelIndex& parent) const {
  // A paused model reports nothing more to fetch.
  return !parent.isValid() && FQuery && !FAllFetched && !FFetchPaused;
}

void TQueryRowModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<std::vector<TCell>> rows;
  FLastError.clear();
  try {
    ReadBlock(rows);
  } catch (const std::exception& e) {
    // A failing read ends the result; the rows read so far stay. Views call this while they
    // paint or scroll, so the failure is told by a signal instead of an exception.
    FAllFetched = true;
    if (FQuery) {
      FRowsFetchedBefore = FQuery->RowsFetched();
      FQuery->Close();
    }
    FLastError = e.what();
  }
  // Rows read before a failure are still inserted.
  if (!rows.empty()) {
    const int first = static_cast<int>(FRows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (auto& row : rows)
      FRows.push_back(std::move(row));
    endInsertRows();
  }
  if (!FLastError.empty()) emit FetchFailed(QString::fromStdString(FLastError));
  // RowsRead follows every fetch that passed the check, failed or not.
  emit RowsRead();
}
