#pragma once
// The rows of one query as a Qt table model for a grid. The rows are read in blocks as the grid
// scrolls (a server-side cursor on MySQL), never the whole result at once and never through a
// second count query: the model knows how many rows there are only once it has read the last.
// Rows already read stay in the model, so scrolling back costs nothing.
//
// Editing is off unless the owner installs an edit handler, which approves each edit (the SQL
// window allows the columns it can write back). An approved edit is cached: the grid shows the
// new value, marked, and the row as it was read is kept, until the owner has written the changes
// to the table (CommitEdits) or drops them (CancelEdits).
#include "platform/db/Field.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TUniConnection;
class TUniQuery;

class TQueryRowModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using TCell = std::optional<std::string>; // no value: NULL
  static constexpr int DefaultBlockRows = 200;

  explicit TQueryRowModel(QObject* parent = nullptr);
  ~TQueryRowModel() override;

  // Runs the statement on the connection and reads its first block of rows. Raises the database
  // error when the statement fails or returns no rows. A model that was open is closed first.
  // The connection must outlive the model or its Close.
  void Open(TUniConnection* connection, const std::string& sql, int blockRows = DefaultBlockRows);
  // Takes over a query that the caller opened (for example on a worker thread, so that a long
  // statement does not freeze the window) and reads its first block. Open it with UniDirectional
  // and FetchRows set, so that its rows stay on the server until they are read.
  void Adopt(std::unique_ptr<TUniQuery> query);
  // Ends the result (the server drops its cursor) and empties the model.
  void Close();
  bool IsOpen() const;

  // The columns of the result (name, type, origin).
  const std::vector<TField>& Fields() const { return FFields; }
  // Rows read from the server so far (rows the model shows, plus a block read ahead at most).
  int64_t RowsFetched() const;
  // True once the last row has been read: RowCount is then the number of rows of the result.
  bool AllFetched() const { return FAllFetched; }
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // Reads the remaining rows (a user who asks for the last row).
  void FetchAll();
  // The message of the last failed block read ('' when none).
  const std::string& LastError() const { return FLastError; }

  // The value shown: an edit not yet written included.
  const TCell& Cell(int row, int column) const { return FRows.at(row).at(column); }
  // Replaces a value the model shows (after it was written to the database).
  void SetCell(int row, int column, TCell value);

  // Cached edits. EditCell keeps a new value of a cell without asking the handler (a column that
  // shows the same table column as an edited one follows it).
  struct TRowEdit {
    int Row = 0;
    std::vector<TCell> Original; // the row as it was read: its key finds it in the table
    std::vector<int> Columns;    // the columns changed, in column order
  };
  void EditCell(int row, int column, TCell value);
  bool HasEdits() const { return !FEdits.empty(); }
  int EditedRowCount() const { return static_cast<int>(FEdits.size()); }
  bool IsEdited(int row, int column) const;
  // The edited rows, in row order.
  std::vector<TRowEdit> Edits() const;
  // The row as it was read (as it is shown when it has no edits).
  const std::vector<TCell>& OriginalRow(int row) const;
  // The edits were written to the table: the values shown are the table's now.
  void CommitEdits();
  // Only the edits of these rows were written (a table that kept part of a refused post).
  void CommitEdits(const std::vector<int>& rows);
  // The edits are dropped: the rows show what was read again.
  void CancelEdits();
  // While paused, no further rows are read (the connection is busy writing the edits).
  void SetFetchPaused(bool paused) { FFetchPaused = paused; }

  // Rows the user adds and deletes. A new row is pending until it is stored (EndInsert) or
  // dropped (CancelInsert): its cells are kept in the model as they are typed, and Given says which
  // ones the user set. One new row at a time.
  void BeginInsert(int at);
  int PendingRow() const { return FPendingRow; }
  const std::vector<bool>& Given() const { return FGiven; }
  const std::vector<TCell>& Row(int row) const { return FRows.at(row); }
  void EndInsert(std::vector<TCell> stored);
  void CancelInsert();
  // Takes a row out of the model (its edits with it).
  void RemoveRow(int row);

  // Approves an edit of a cell: answers true when the new value may be kept. While no handler is
  // set the model is read-only.
  using TEditHandler = std::function<bool(int row, int column, const TCell& value)>;
  void SetEditHandler(TEditHandler handler) { FEditHandler = std::move(handler); }
  bool Editable() const { return static_cast<bool>(FEditHandler); }

  // The text a grid cell shows for a value of a field: NULL as "NULL", bytes as hexadecimal,
  // long texts cut at the first line break or 256 characters.
  static QString DisplayText(const TField& field, const TCell& value);
  static bool IsNumeric(const TField& field);
  static bool IsBinary(const TField& field);

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent = {}) const override;
  void fetchMore(const QModelIndex& parent = {}) override;

signals:
  // A block was read (rows were added at the end, or the end was reached).
  void RowsRead();
  // Reading the next block failed; the rows read before stay and the result ends.
  void FetchFailed(const QString& message);
  // Cells were edited (a new row's too), or the edits were written or dropped.
  void EditsChanged();

private:
  // Copies up to FBlockRows rows of the open query into Rows.
  void ReadBlock(std::vector<std::vector<TCell>>& rows);

  std::unique_ptr<TUniQuery> FQuery;
  std::vector<TField> FFields;
  std::vector<std::vector<TCell>> FRows;
  int FBlockRows = DefaultBlockRows;
  bool FAllFetched = true;
  TEditHandler FEditHandler;
  std::string FLastError;
  int64_t FRowsFetchedBefore = 0; // rows read by the query before it was closed
  int FPendingRow = -1;
  std::vector<bool> FGiven;
  // The rows with cached edits by row: the row as read and which cells changed. Rows inserted
  // or removed above an edited row move its entry.
  struct TEditedRow {
    std::vector<TCell> Original;
    std::vector<bool> Changed;
  };
  std::map<int, TEditedRow> FEdits;
  void MoveEdits(int from, int delta);
  bool FFetchPaused = false;
};
