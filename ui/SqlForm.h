#pragma once
// The query window: an SQL editor over a result grid, opened as a tab of the main window. The
// user types or loads SQL and runs the whole text or the selection. Defined values are replaced
// first (DEFINE lines), the text is cut into statements, and the statements run one after
// another on a worker thread, so the window stays responsive and Break can stop the run between
// statements or ask the server to kill a long statement. A statement that answers with rows
// shows them in the grid, read in blocks as the grid scrolls; other statements add to a running
// count of affected rows in the info memo. Grid cells and the field editors can change the rows
// when the result allows it (one table with a key); else the grid says why it is read-only. The
// changes are cached, marked in the grid, until the navigator's Post writes them to the table by
// the key (on the worker, all rows or none; a refusal is said in red under the grid and the
// changes stay to be mended; a table without transactions keeps the rows written before the
// refusal, and the red line and the grid say so) or Cancel drops them; the date editor posts at
// once. Closing the tab, logging off or running again asks about changes not posted.
//
// The window has a connection of its own, made with the settings of the logon's connection, so
// that a long statement never blocks the rest of the program and can be killed.
#include "ui/SqlFormBase.h"

#include "session/StopRequest.h"
#include "ui/QueryRowModel.h"
#include "ui/ResultEditBack.h"

#include <QPlainTextEdit>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QAction;
class QFontDialog;
class QLabel;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QToolBar;
class QToolButton;
class TBackgroundTask;
class TDBObjectFactory;
class TDateEditor;
class TFieldEditor;
class TMRUListFileStore;
class TStringEditor;
class TUniConnection;
class TUniQuery;

// The recent SQL files, "sql_file_list.txt" in the per-user folder, at most 10 names.
class TSqlMruList {
public:
  TSqlMruList();
  ~TSqlMruList();
  TSqlMruList(const TSqlMruList&) = delete;
  TSqlMruList& operator=(const TSqlMruList&) = delete;
  void Add(const std::string& fileName);

private:
  std::unique_ptr<TMRUListFileStore> FStore;
};

// The SQL editor: a plain-text editor with line numbers in a gutter.
class TSqlEditor : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TSqlEditor(QWidget* parent = nullptr);
  int GutterWidth() const;
  void PaintGutter(QPaintEvent* event);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* FGutter;
};

class TSqlForm : public TSqlFormBase {
  Q_OBJECT
public:
  explicit TSqlForm(QWidget* parent = nullptr);
  ~TSqlForm() override;

  // Makes the tab manager open this window for its SQL tabs.
  static void Register();

  void SetDBObjectFactory(TDBObjectFactory* factory) override;
  void LoadSqlFile(const std::string& fileName) override;
  void SetSqlText(const std::string& text) override;
  void RunSql() override;
  // Asks about changes of rows not posted (Post, drop, or keep the tab), then about the SQL text.
  bool ConfirmClose() override;

  // Asks the running statement to stop: no further statement starts, and a statement that is
  // running is killed on the server.
  void Break();
  bool Running() const { return FRunning; }

  // Controls
  QToolBar* ToolBar2;
  QToolButton* tbLoad;
  QToolButton* tbSave;
  QToolButton* tbClear;
  QToolButton* tbRun;
  QToolButton* tbBreak;
  TSqlEditor* edtSql;
  QWidget* pnlGrid;
  QToolBar* ToolBar1; // the navigator
  QLabel* lblReadOnly;
  QTableView* SqlGrid;
  // Under the grid: what the last Post came to (a refusal in red).
  QLabel* lblPostInfo;
  QWidget* pnlInfo;
  QPlainTextEdit* memInfo;
  QStatusBar* SqlStatusBar;
  QStackedWidget* pnlResult;
  QMenu* pmGrid;
  QAction* mniEditCell;
  QAction* actRunSql;
  QAction* actClear;
  QAction* actPause;
  QAction* actFirst;
  QAction* actPrior;
  QAction* actNext;
  QAction* actLast;
  QAction* actRefresh;
  // The navigator's row commands: a new row (typed into the grid), deleting the current row
  // (at once, after a question), Post (writes the changed cells and the new row to the table) and
  // Cancel (drops them).
  QAction* actInsert;
  QAction* actDelete;
  QAction* actPost;
  QAction* actCancel;

  // State
  double ElapsedMs = 0;
  int AffectedTotal = 0;
  TDBObjectFactory* DBObjectFactory = nullptr;
  std::unique_ptr<TSqlMruList> SqlMruList;
  TStringEditor* StringEditor;
  TDateEditor* DateEditor;
  // The rows of the last statement that answered with rows (dsQuery).
  TQueryRowModel* dsQuery;
  // Whether and how the grid writes back.
  TResultEditBack EditBack;

  // The window's own connection (made on the first run).
  TUniConnection* Connection() const { return FConnection.get(); }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void actRunSqlExecute();
  void actClearExecute();
  void tbLoadClick();
  void tbSaveClick();
  // Saves the text into a file the user chooses; false when the user cancelled.
  bool SaveSqlText();
  void Font1Click();
  void SqlGridDoubleClick(const QModelIndex& index);
  void mniEditCellClick();
  void CopyCells();
  void PasteCell();
  void SetRunning(bool running);
  void UpdateStatus();
  void ShowResult(std::unique_ptr<TUniQuery> query, const std::string& sql);
  void ShowHex(const std::string& caption, const std::string& bytes);
  // Opens a field editor on the current cell of the grid.
  void EditCell(TFieldEditor& editor, const QModelIndex& index);
  // Whether a cell may be changed (the column is written back); a twin column follows.
  bool ApproveEdit(int row, int column, const TQueryRowModel::TCell& value);
  void InsertRow();
  void DeleteRow();
  // The navigator's Post: the cached changes and the new row go to the table on the worker.
  void dbnvgr1Post();
  void CancelEdits();
  // True when rows were changed (or a new row was typed into) and not posted.
  bool HasUnpostedChanges() const;
  // Starts writing the cached changes (and the new row, when WithNewRow) on the worker; false
  // when there is nothing to write or work runs already.
  bool StartPost(bool withNewRow);
  // Posts and runs the window's event loop until the post has ended (the tab's Break stops it);
  // true when nothing is left unposted.
  bool PostAndWait();
  void PostFinished();
  // Writes a refusal of the post in red under the grid.
  void qrySqlOnUpdateError(const std::string& message);
  // Before the rows go (a new run): true when they may, the changes posted or given up as the
  // user answers.
  bool ConfirmDropEdits();
  void UpdateEditTarget();
  void UpdateRowActions();
  // Makes the window's connection from the logon's settings (not connected yet).
  void PrepareConnection();
  // Connects it (on the worker).
  void EnsureConnected();
  // Shows what the run of the statements came to, once the worker has ended.
  void RunFinished();

  std::unique_ptr<TUniConnection> FConnection;
  // Runs the statements.
  TBackgroundTask* FTask;
  // Break's one request: no further statement starts, and the one on the server is ended.
  TStopRequest FStop;
  struct TRunState;
  std::unique_ptr<TRunState> FRunState; // the run under way
  struct TPostState;
  std::unique_ptr<TPostState> FPostState; // the post under way
  bool FDeleting = false;                 // a row's delete under way (DeleteRow)
  std::atomic<bool> FRunning{false};
  bool FRecordCountOn = true;
  double FElapsedSeconds = 0;
  bool FFileHasBom = false;
  bool FFileUsesCrLf = false;
};
