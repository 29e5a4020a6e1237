/*
 * Runs SQL typed in an editor with a line-number gutter and shows the outcome either in an info
 * memo or in a grid with a navigator, which can write edits back to the table. actRunSqlExecute
 * packs the text into a TRunState and runs it on FTask's worker thread over the window's own
 * connection, which PrepareConnection copies from the logon. FTask's Finished signal leads to
 * RunFinished, or to PostFinished while a post is under way; DeleteRow waits for its own end.
 * Edits are cached in the row model dsQuery, EditBack decides which of them can be written, and
 * StartPost sends them on the worker. A run, a post and a delete each hold a TRunningWork scope,
 * set FRunning through SetRunning and stop through FStop.
 */
#include "ui/SqlForm.h"

#include "core/AppSettings.h"
#include "core/DBNaming.h"
#include "core/Log.h"
#include "core/MRUListFileStore.h"
#include "core/Prompter.h"
#include "database/DBDictionary.h"
#include "database/DBObjectFactory.h"
#include "database/StatementCanceller.h"
#include "platform/db/Connection.h"
#include "platform/db/DBError.h"
#include "platform/db/DataSetUtils.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "ui/BackgroundTask.h"
#include "ui/DBConvertFormManager.h"
#include "ui/FieldEditor.h"
#include "ui/RunningWork.h"
#include "ui/SchemaChange.h"
#include "ui/SqlScriptRun.h"
#include "ui/SqlStatements.h"
#include "ui/TextViewerForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

namespace {

// ShowResult sizes each column to its contents and then clamps the width to between 64 and 200
// pixels.
constexpr int kMaxColumnWidth = 200;
constexpr int kMinColumnWidth = 64;

// Clob columns count as long text: a double click or Edit Cell opens them in the string editor,
// and the grid has no in-place editor for them.
bool IsLongText(const TField& f) {
  return IsClobFieldType(f.DataType);
}

// Long text is included, so Edit Cell opens the string editor for it too.
bool IsStringOrNumber(const TField& f) {
  return IsNumericFieldType(f.DataType) || IsStringFieldType(f.DataType) || IsLongText(f);
}

bool IsDateOrTime(const TField& f) {
  return IsDateOrTimeFieldType(f.DataType);
}

// Long texts and bytes open in their own windows; the grid does not edit them in place.
class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(TQueryRowModel* model, QObject* parent) : QStyledItemDelegate(parent), Model(model) {}
  // A null editor leaves the cell without in-place editing. Columns past the end of the model's
  // field list fall back to the default editor.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const auto& fields = Model->Fields();
    if (index.column() < static_cast<int>(fields.size())) {
      const TField& f = fields[index.column()];
      if (IsLongText(f) || TQueryRowModel::IsBinary(f)) return nullptr;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

private:
  TQueryRowModel* Model;
};

// A child of the editor that covers its left margin; its width and its painting are both left to
// the editor.
class TGutter : public QWidget {
public:
  explicit TGutter(TSqlEditor* editor) : QWidget(editor), Editor(editor) {}
  QSize sizeHint() const override { return {Editor->GutterWidth(), 0}; }

protected:
  void paintEvent(QPaintEvent* event) override { Editor->PaintGutter(event); }

private:
  TSqlEditor* Editor;
};

// A number of seconds as a plain decimal number ("0.25", "3").
std::string PlainSeconds(double seconds) {
  // Three decimals, then trailing zeros and finally the dot are cut while a dot remains: 0.25
  // gives "0.250" and then "0.25", 3 gives "3.000", "3." and then "3". The dot check keeps "10"
  // whole.
  QString s = QString::number(seconds, 'f', 3);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
    s.chop(1);
  return s.toStdString();
}

// The text of the editor's selection with real line breaks.
std::string SelectedText(const QPlainTextEdit* editor) {
  // Qt reports the line breaks of a selection as paragraph separators, which the runner would not
  // read as new lines.
  QString t = editor->textCursor().selectedText();
  t.replace(QChar::ParagraphSeparator, '\n');
  t.replace(QChar::LineSeparator, '\n');
  return t.toStdString();
}

int gWindowCount = 0;

} // namespace

// ---------------------------------------------------------------------------------------------

TSqlMruList::TSqlMruList()
    : FStore(std::make_unique<TMRUListFileStore>(GetAppDataDir() + "sql_file_list.txt", 10)) {}

TSqlMruList::~TSqlMruList() = default;

void TSqlMruList::Add(const std::string& fileName) {
  FStore->Add(fileName);
}

// ---------------------------------------------------------------------------------------------

TSqlEditor::TSqlEditor(QWidget* parent) : QPlainTextEdit(parent), FGutter(new TGutter(this)) {
  // The gutter's width follows the number of digits in the line count, so the margin is set again
  // whenever lines are added or removed, for example on going from 999 to 1000 lines.
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    // A scroll (dy not zero) moves the gutter's pixels along with the text; any other update
    // repaints only the strip beside the changed area.
    if (dy)
      FGutter->scroll(0, dy);
    else
      FGutter->update(0, rect.y(), FGutter->width(), rect.height());
  });
  setViewportMargins(GutterWidth(), 0, 0, 0);
}

int TSqlEditor::GutterWidth() const {
  // Counts the digits of the line count but always reserves room for at least three: 42 lines give
  // 2 digits and three nines' width, 12345 lines give five, plus 10 pixels of padding.
  int digits = 1;
  for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
    ++digits;
  return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void TSqlEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect r = contentsRect();
  // Covers the margin that setViewportMargins keeps free, over the full height of the contents.
  FGutter->setGeometry(QRect(r.left(), r.top(), GutterWidth(), r.height()));
}

void TSqlEditor::PaintGutter(QPaintEvent* event) {
  QPainter painter(FGutter);
  painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  QTextBlock block = firstVisibleBlock();
  int number = block.blockNumber();
  // The positions are in viewport coordinates, so the numbers line up with the visible text after
  // scrolling.
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  int bottom = top + qRound(blockBoundingRect(block).height());
  // Walks the blocks from the first visible one down to the bottom of the area being repainted,
  // numbering from 1 and keeping 5 pixels clear at the right.
  while (block.isValid() && top <= event->rect().bottom()) {
    if (block.isVisible() && bottom >= event->rect().top())
      painter.drawText(0, top, FGutter->width() - 5, fontMetrics().height(), Qt::AlignRight,
                       QString::number(number + 1));
    block = block.next();
    top = bottom;
    bottom = top + qRound(blockBoundingRect(block).height());
    ++number;
  }
}

// ---------------------------------------------------------------------------------------------

void TSqlForm::Register() {
  // Windows are made through the form manager's maker, which creates a new TSqlForm for the given
  // parent.
  TDBConvertFormManager::SqlFormMaker() = [](QWidget* parent) { return new TSqlForm(parent); };
}

TSqlForm::TSqlForm(QWidget* parent) : TSqlFormBase(parent) {
  setObjectName("SqlForm");
  setWindowTitle(tr("Query"));
  ++gWindowCount;
  FTask = new TBackgroundTask(this);
  // One handler serves all three kinds of work: FDeleting hands the end to DeleteRow's local loop,
  // and FPostState tells a post from a run.
  connect(FTask, &TBackgroundTask::Finished, this, [this] {
    if (FDeleting) return; // DeleteRow waits for its own end
    if (FPostState)
      PostFinished();
    else
      RunFinished();
  });

  actRunSql = new QAction(tr("Run"), this);
  actRunSql->setToolTip(tr("Execute"));
  actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5),
                           QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  // With this context the shortcuts act only while focus is inside this window, so several query
  // windows do not compete for F5 or F8.
  actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actClear = new QAction(tr("Clear"), this);
  actClear->setToolTip(tr("Clear Text"));
  actPause = new QAction(tr("Stop Execute"), this);
  actPause->setToolTip(tr("Stop Fetch"));
  actPause->setEnabled(false);
  // The button says "Break" whatever the action's state (a tool button takes its label from the
  // action's icon text each time the action changes).
  actPause->setIconText(tr("Break"));
  addAction(actRunSql);
  connect(actRunSql, &QAction::triggered, this, [this] { actRunSqlExecute(); });
  connect(actClear, &QAction::triggered, this, [this] { actClearExecute(); });
  connect(actPause, &QAction::triggered, this, [this] { Break(); });

  ToolBar2 = new QToolBar(this);
  ToolBar2->setObjectName("ToolBar2");
  ToolBar2->setOrientation(Qt::Vertical);
  ToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Text-only side buttons that stretch to the toolbar's width; the constructor later gives all of
  // them one fixed width.
  auto button = [this](const QString& text, const QString& hint, const char* name) {
    auto* b = new QToolButton(ToolBar2);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolBar2->addWidget(b);
    return b;
  };
  tbLoad = button(tr("Open"), tr("Open Sql File"), "tbLoad");
  tbSave = button(tr("Save"), tr("Save Sql"), "tbSave");
  ToolBar2->addSeparator();
  tbClear = button({}, {}, "tbClear");
  // These three buttons take their text and enabled state from their actions; the Break button's
  // text is set again after setDefaultAction, which replaces it.
  tbClear->setDefaultAction(actClear);
  tbRun = button({}, {}, "tbRun");
  tbRun->setDefaultAction(actRunSql);
  tbBreak = button({}, {}, "tbBreak");
  tbBreak->setDefaultAction(actPause);
  tbBreak->setText(tr("Break"));
  connect(tbLoad, &QToolButton::clicked, this, [this] { tbLoadClick(); });
  connect(tbSave, &QToolButton::clicked, this, [this] { tbSaveClick(); });

  edtSql = new TSqlEditor(this);
  edtSql->setObjectName("edtSql");
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(13);
  edtSql->setFont(mono);
  edtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A tab is four space widths of the monospaced font.
  edtSql->setTabStopDistance(edtSql->fontMetrics().horizontalAdvance(' ') * 4);

  // The result: the grid with its navigator, or the info memo, in one place.
  pnlGrid = new QWidget(this);
  pnlGrid->setObjectName("pnlGrid");
  auto* gridLayout = new QVBoxLayout(pnlGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  ToolBar1 = new QToolBar(pnlGrid);
  ToolBar1->setObjectName("dbnvgr1");
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  actFirst = ToolBar1->addAction(tr("First"));
  actPrior = ToolBar1->addAction(tr("Prior"));
  actNext = ToolBar1->addAction(tr("Next"));
  actLast = ToolBar1->addAction(tr("Last"));
  ToolBar1->addSeparator();
  actRefresh = ToolBar1->addAction(tr("Refresh"));
  actRefresh->setToolTip(tr("Run the statement again"));
  ToolBar1->addSeparator();
  actInsert = ToolBar1->addAction(tr("Insert"));
  actInsert->setObjectName("actInsert");
  actInsert->setToolTip(tr("Insert record"));
  actDelete = ToolBar1->addAction(tr("Delete"));
  actDelete->setObjectName("actDelete");
  actDelete->setToolTip(tr("Delete record"));
  actPost = ToolBar1->addAction(tr("Post"));
  actPost->setObjectName("actPost");
  actPost->setToolTip(tr("Post edit"));
  actCancel = ToolBar1->addAction(tr("Cancel"));
  actCancel->setObjectName("actCancel");
  actCancel->setToolTip(tr("Cancel edit"));
  // Whether and where the grid writes back: in the status line (it goes on the status bar below),
  // where the navigator's buttons cannot push it out of sight.
  lblReadOnly = new QLabel(this);
  lblReadOnly->setObjectName("lblReadOnly");
  lblReadOnly->setTextFormat(Qt::PlainText);
  lblReadOnly->setContentsMargins(12, 0, 6, 0);
  gridLayout->addWidget(ToolBar1);
  SqlGrid = new QTableView(pnlGrid);
  SqlGrid->setObjectName("SqlGrid");
  dsQuery = new TQueryRowModel(this);
  SqlGrid->setModel(dsQuery);
  // The delegate reads the model's field types to decide which cells may be edited in place.
  SqlGrid->setItemDelegate(new TGridDelegate(dsQuery, SqlGrid));
  SqlGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Typing any key on a cell starts an edit, as do a double click and the edit key.
  SqlGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  SqlGrid->horizontalHeader()->setSectionsMovable(true);
  // Rows are six pixels taller than the grid font's line height.
  SqlGrid->verticalHeader()->setDefaultSectionSize(SqlGrid->fontMetrics().height() + 6);
  SqlGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  gridLayout->addWidget(SqlGrid, 1);
  lblPostInfo = new QLabel(pnlGrid);
  lblPostInfo->setObjectName("lblPostInfo");
  lblPostInfo->setTextFormat(Qt::PlainText);
  lblPostInfo->setWordWrap(true);
  lblPostInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblPostInfo->setContentsMargins(6, 4, 6, 4);
  lblPostInfo->hide();
  gridLayout->addWidget(lblPostInfo);

  pmGrid = new QMenu(this);
  mniEditCell = pmGrid->addAction(tr("Edit Cell"), this, [this] { mniEditCellClick(); });
  pmGrid->addAction(tr("Font"), this, [this] { Font1Click(); });
  pmGrid->addAction(tr("Copy"), this, [this] { CopyCells(); });
  pmGrid->addAction(tr("Paste"), this, [this] { PasteCell(); });
  connect(SqlGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmGrid->exec(SqlGrid->viewport()->mapToGlobal(pos)); });
  connect(SqlGrid, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { SqlGridDoubleClick(index); });

  connect(actFirst, &QAction::triggered, this, [this] {
    // Goes to the first row, keeping the current column, or column 0 when no cell is current.
    if (dsQuery->rowCount() > 0)
      SqlGrid->setCurrentIndex(dsQuery->index(0, std::max(0, SqlGrid->currentIndex().column())));
  });
  connect(actPrior, &QAction::triggered, this, [this] {
    const QModelIndex c = SqlGrid->currentIndex();
    if (c.isValid() && c.row() > 0) SqlGrid->setCurrentIndex(dsQuery->index(c.row() - 1, c.column()));
  });
  connect(actNext, &QAction::triggered, this, [this] {
    const QModelIndex c = SqlGrid->currentIndex();
    const int row = c.isValid() ? c.row() + 1 : 0;
    // At the last row read so far, Next first fetches another block, so it can move into rows not
    // yet read; at the real end it stays where it is.
    if (row >= dsQuery->rowCount() && dsQuery->canFetchMore()) dsQuery->fetchMore();
    if (row < dsQuery->rowCount()) SqlGrid->setCurrentIndex(dsQuery->index(row, std::max(0, c.column())));
  });
  connect(actLast, &QAction::triggered, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Reads every remaining row under a wait cursor before it jumps to the last one.
    dsQuery->FetchAll();
    QApplication::restoreOverrideCursor();
    if (dsQuery->rowCount() > 0)
      SqlGrid->setCurrentIndex(
          dsQuery->index(dsQuery->rowCount() - 1, std::max(0, SqlGrid->currentIndex().column())));
  });
  // Refresh runs the editor's current selection, or its whole text, exactly as Run does.
  connect(actRefresh, &QAction::triggered, this, [this] { actRunSqlExecute(); });
  connect(actInsert, &QAction::triggered, this, [this] { InsertRow(); });
  connect(actDelete, &QAction::triggered, this, [this] { DeleteRow(); });
  connect(actPost, &QAction::triggered, this, [this] { dbnvgr1Post(); });
  connect(actCancel, &QAction::triggered, this, [this] { CancelEdits(); });
  connect(dsQuery, &TQueryRowModel::EditsChanged, this, [this] {
    // What the last post said is out of date once the rows change again.
    if (!FPostState) lblPostInfo->hide();
    UpdateEditTarget();
    UpdateRowActions();
  });
  connect(dsQuery, &TQueryRowModel::RowsRead, this, [this] { UpdateStatus(); });
  connect(dsQuery, &TQueryRowModel::FetchFailed, this, [](const QString& message) {
    // A failed fetch of further rows is reported; the rows already read stay in the grid.
    ShowMessage("The next rows could not be read:\n" + message.toStdString(), TPromptKind::Error);
  });

  pnlInfo = new QWidget(this);
  pnlInfo->setObjectName("pnlInfo");
  auto* infoLayout = new QVBoxLayout(pnlInfo);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  memInfo = new QPlainTextEdit(pnlInfo);
  memInfo->setObjectName("memInfo");
  memInfo->setReadOnly(true);
  memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  infoLayout->addWidget(memInfo);

  // The info memo and the grid panel share one place; setCurrentWidget chooses which of them
  // shows.
  pnlResult = new QStackedWidget(this);
  pnlResult->addWidget(pnlInfo);
  pnlResult->addWidget(pnlGrid);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(edtSql);
  splitter->addWidget(pnlResult);
  splitter->setStretchFactor(0, 2);
  // The editor gets two fifths of the height and the result three fifths, and neither pane can be
  // collapsed.
  splitter->setStretchFactor(1, 3);
  splitter->setChildrenCollapsible(false);

  SqlStatusBar = new QStatusBar(this);
  SqlStatusBar->setObjectName("SqlStatusBar");
  SqlStatusBar->setSizeGripEnabled(false);
  SqlStatusBar->addPermanentWidget(lblReadOnly);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(2);
  body->addWidget(ToolBar2);
  body->addWidget(splitter, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 0);
  outer->setSpacing(0);
  outer->addLayout(body, 1);
  outer->addWidget(SqlStatusBar);

  // The side buttons keep one width whatever their actions' states.
  int sideWidth = 0;
  // Measured once, so a button's width does not change when its action is disabled or renamed.
  for (QToolButton* b : {tbLoad, tbSave, tbClear, tbRun, tbBreak})
    sideWidth = std::max(sideWidth, b->sizeHint().width());
  for (QToolButton* b : {tbLoad, tbSave, tbClear, tbRun, tbBreak})
    b->setFixedWidth(sideWidth);
  ToolBar2->setFixedWidth(ToolBar2->sizeHint().width());

  SqlMruList = std::make_unique<TSqlMruList>();
  StringEditor = new TStringEditor(this);
  DateEditor = new TDateEditor(this);
  // Puts every action into its idle state, including the row actions through UpdateRowActions.
  SetRunning(false);
}

TSqlForm::~TSqlForm() {
  // Closing is refused while a run goes on; a window destroyed anyway stops its run and waits
  // for the worker, which uses the connection.
  if (FTask->IsRunning()) FStop.Request();
  delete FTask;
  FTask = nullptr;
  // The model's rows are closed before the connection they came from is disconnected.
  dsQuery->Close();
  if (FConnection && FConnection->Connected()) {
    try {
      // A failure to disconnect is ignored because a destructor must not throw.
      FConnection->Disconnect();
    } catch (...) {
    }
  }
}

void TSqlForm::SetDBObjectFactory(TDBObjectFactory* factory) {
  DBObjectFactory = factory;
}

void TSqlForm::PrepareConnection() {
  // The window's connection is made once and kept for later runs; only its settings are copied
  // here, and EnsureConnected connects it on the worker.
  if (FConnection) return;
  TUniConnection* logon = DBObjectFactory ? DBObjectFactory->GetConnection() : nullptr;
  // Throws when there is no logon or it is not connected; actRunSqlExecute catches this and
  // reports it as the run's error.
  if (!logon || !logon->Connected()) throw EDatabaseError("Not logged on to a database.");
  // The logon's settings, and the database that the program works in now.
  auto c = std::make_unique<TUniConnection>();
  c->SetProviderName(logon->ProviderName());
  c->SetServer(logon->Server());
  c->SetPort(logon->Port());
  c->SetUsername(logon->Username());
  c->SetPassword(logon->Password());
  c->SetDatabase(logon->Database());
  c->SpecificOptions = logon->SpecificOptions;
  // Every other provider option of the logon is kept; only this one is overridden for the window's
  // connection.
  c->SpecificOptions["FetchAll"] = "False";
  FConnection = std::move(c);
}

void TSqlForm::EnsureConnected() {
  if (FConnection->Connected()) return;
  // Called on the worker thread, so a slow connect does not block the window and can be followed
  // by Break.
  FConnection->Connect();
}

void TSqlForm::LoadSqlFile(const std::string& fileName) {
  std::string bytes = platform::rtl::ReadFileText(fileName);
  // A file that starts with the UTF-8 byte-order mark loses those three bytes before decoding, and
  // the flag lets SaveSqlText put them back.
  FFileHasBom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
  if (FFileHasBom) bytes.erase(0, 3);
  size_t lf = 0, crlf = 0;
  // CRLF is chosen only when every LF follows a CR: 10 LFs with 9 CRs count as LF, and a file
  // without any line break counts as LF too.
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') {
      ++lf;
      if (i > 0 && bytes[i - 1] == '\r') ++crlf;
    }
  // Saved again the way it came: line breaks as the file had them.
  FFileUsesCrLf = lf > 0 && crlf == lf;
  QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // The editor holds bare newlines; SaveSqlText turns them back into CRLF when the file had them.
  if (FFileUsesCrLf) text.replace("\r\n", "\n");
  edtSql->setPlainText(text);
  edtSql->document()->setModified(false); // as it is in the file
}

void TSqlForm::SetSqlText(const std::string& text) {
  std::string t = text;
  // For Access only: "select * from [Orders]" becomes "select * from Orders", while "[Order
  // Details]" keeps its brackets because of the space, as does a name with "/". The match is
  // case-sensitive and only at the start of the text.
  if (DBObjectFactory && DBObjectFactory->GetDBType() == "Access" && t.rfind("select * from [", 0) == 0) {
    const size_t open = t.find('[');
    const size_t close = t.find(']', open);
    if (close != std::string::npos) {
      const std::string name = t.substr(open + 1, close - open - 1);
      if (name.find(' ') == std::string::npos && name.find('/') == std::string::npos) {
        // The closing bracket is erased first, so the index of the opening one still points at it.
        t.erase(close, 1);
        t.erase(open, 1);
      }
    }
  }
  edtSql->setPlainText(QString::fromStdString(t));
  edtSql->document()->setModified(false); // the program's text: nothing of the user's to lose
}

void TSqlForm::RunSql() {
  actRunSqlExecute();
}

// Every action that could start other work or change the text is disabled while work runs; only
// Break stays enabled.
void TSqlForm::SetRunning(bool running) {
  FRunning = running;
  actRunSql->setEnabled(!running);
  actRefresh->setEnabled(!running);
  actClear->setEnabled(!running);
  tbLoad->setEnabled(!running);
  actPause->setEnabled(running);
  edtSql->setReadOnly(running);
  SqlGrid->setEnabled(!running);
  for (QAction* a : {actFirst, actPrior, actNext, actLast})
    a->setEnabled(!running);
  UpdateRowActions();
}

void TSqlForm::UpdateRowActions() {
  // Insert allows only one new row at a time; Delete needs a row; Cancel has something to drop
  // when there is a new row or cached edits.
  const bool editable = !FRunning && dsQuery->Editable();
  const bool pending = dsQuery->PendingRow() >= 0;
  actInsert->setEnabled(editable && !pending);
  actDelete->setEnabled(editable && dsQuery->rowCount() > 0);
  // A new row that nothing was typed into yet has nothing to post, but can be dropped.
  actPost->setEnabled(editable && HasUnpostedChanges());
  actCancel->setEnabled(editable && (pending || dsQuery->HasEdits()));
}

void TSqlForm::Break() {
  // Only requests the stop: the worker's registration on FStop cancels the running statement, and
  // the flag keeps the next one from starting.
  if (!FRunning) return;
  FStop.Request();
}

void TSqlForm::actClearExecute() {
  edtSql->clear();
}

// One run of the window's text: what it runs, its clock and its place among the running work.
struct TSqlForm::TRunState {
  TRunState(std::string text, int firstLine, const platform::db::SqlSyntax& syntax,
            TRunningWork::TScope scope)
      : Run(std::move(text), firstLine, syntax), Scope(std::move(scope)) {}
  TSqlScriptRun Run;
  QElapsedTimer Clock;
  TRunningWork::TScope Scope;
};

void TSqlForm::actRunSqlExecute() {
  // A run already being prepared or running is not started a second time.
  if (FRunning || FRunState) return;
  // The rows shown go with a new run.
  if (!ConfirmDropEdits()) return;
  // The counter makes each run's name unique among the running work; when TryStart gives an empty
  // scope, the run is not started and nothing has been changed yet.
  static int runs = 0;
  TRunningWork::TScope scope = TRunningWork::TryStart(
      "SQL window " + std::to_string(reinterpret_cast<uintptr_t>(this)) + "#" + std::to_string(++runs),
      [this] { Break(); });
  if (!scope) return;

  ElapsedMs = 0;
  AffectedTotal = 0;
  QElapsedTimer clock;
  clock.start();
  SqlStatusBar->clearMessage();
  memInfo->setPlainText("Executing...");
  QPalette black = memInfo->palette();
  black.setColor(QPalette::Text, Qt::black);
  // An earlier error may have left the memo's text red.
  memInfo->setPalette(black);

  // The statement: the selection when there is one, else the whole text.
  std::string text = SelectedText(edtSql);
  if (text.empty()) text = edtSql->toPlainText().toStdString();
  TLog::GetGlobalLogger()->Debug(text);

  // The editor's line on which the text to run starts.
  int firstLine = 1;
  // A selection that starts on the editor's fifth line gives blockNumber 4 and firstLine 5, so the
  // run can report line numbers as the editor shows them.
  if (edtSql->textCursor().hasSelection())
    firstLine = edtSql->document()->findBlock(edtSql->textCursor().selectionStart()).blockNumber() + 1;

  // Quotes are read as the server reads them: a session in NO_BACKSLASH_ESCAPES mode takes a
  // backslash as itself (the window's own session once it has one, else the logon's).
  TUniConnection* session = FConnection && FConnection->Connected() ? FConnection.get()
                            : DBObjectFactory                       ? DBObjectFactory->GetConnection()
                                                                    : nullptr;
  // Without a connected session the quotes are read by MySQL's rules.
  const platform::db::SqlSyntax syntax =
      session && session->Connected() ? session->Driver().Syntax() : platform::db::MysqlSyntax();
  FRunState = std::make_unique<TRunState>(text, firstLine, syntax, std::move(scope));
  FRunState->Clock = clock;
  TSqlScriptRun& run = FRunState->Run;
  // The rows are read in blocks of the model's default size.
  run.BlockRows = TQueryRowModel::DefaultBlockRows;

  // The values of the statements' named parameters, asked once per name.
  for (const std::string& name : run.ParamNames()) {
    std::string value;
    // Cancelling a prompt does not skip the parameter: it gets an empty value.
    if (!Prompter().InputText("Set Value", "Enter value for \"" + name + "\"", value)) value.clear();
    run.SetParam(name, value);
  }
  // The time the user spent in the Set Value boxes is no time of the statements.
  clock.restart();

  // The count is left off for texts that RecordCountOffFor names, and the dictionary may also turn
  // it off.
  FRecordCountOn = !RecordCountOffFor(run.Text());
  if (FRecordCountOn && DBObjectFactory && DBObjectFactory->GetDictionary())
    FRecordCountOn = DBObjectFactory->GetDictionary()->CanGetRecordCount(run.Text());

  // A failure here is recorded as the run's error: the worker sees it and returns at once, and
  // RunFinished reports it like any other failure.
  try {
    PrepareConnection();
  } catch (const std::exception& e) {
    run.Fail(e.what());
  }
  pnlResult->setCurrentWidget(pnlInfo);
  dsQuery->Close();
  // The previous result's edit handler goes with its rows.
  dsQuery->SetEditHandler({});
  lblReadOnly->clear();
  edtSql->viewport()->setCursor(Qt::WaitCursor);
  SetRunning(true);

  // The statements run on a worker thread while the window's event loop goes on (Break, the
  // running count); RunFinished shows the outcome.
  run.OnAffected = [this](int total) {
    TBackgroundTask::Post(
        [this, total] { memInfo->setPlainText("Executing... " + QString::number(total) + " Affected"); },
        this);
  };
  // Cleared so that a Break from an earlier piece of work does not stop this one.
  FStop.Reset();
  // The reference is to the run inside FRunState, which stays in place until RunFinished moves it
  // out after Finished.
  FTask->Start([this, &run] {
    if (!run.Error().empty()) return;
    try {
      EnsureConnected();
    } catch (const std::exception& e) {
      run.Fail(e.what());
      return;
    }
    // Break ends the statement that runs when it comes, once; the flag keeps the next from
    // starting.
    const TStatementCanceller canceller(*FConnection);
    // The registration lasts only until this lambda returns, so a Break after the statements have
    // ended cancels nothing.
    const TStopRequest::TRegistration endWait = FStop.OnRequest([this, canceller] {
      try {
        canceller.Cancel();
      } catch (const std::exception& e) {
        const std::string message = e.what();
        TLog::GetGlobalLogger()->Log(llWarn, "TSqlForm.Break: " + message);
        // The error is shown on the window's thread; the run goes on until its statement ends by
        // itself.
        TBackgroundTask::Post(
            [message] { ShowMessage("The statement could not be stopped: " + message, TPromptKind::Error); },
            this);
      }
    });
    // The flag lets Execute stop between statements once Break has been requested.
    run.Execute(*FConnection, FStop.FlagRef());
  });
}

void TSqlForm::RunFinished() {
  // Ends the run only once; a second Finished signal finds FRunState already empty.
  if (!FRunState) return;
  // FRunState is empty again from here on, so a new run may start; the state is freed when this
  // method returns.
  const std::unique_ptr<TRunState> state = std::move(FRunState);
  TSqlScriptRun& run = state->Run;
  const QElapsedTimer& clock = state->Clock;
  AffectedTotal = run.Affected();

  // The "Executing..." line goes.
  {
    // Drops the memo's first line, "Executing..." or "Executing... N Affected": "Executing... 3
    // Affected\nok" leaves "ok", and a single line leaves nothing.
    QString info = memInfo->toPlainText();
    const qsizetype nl = info.indexOf('\n');
    memInfo->setPlainText(nl < 0 ? QString() : info.mid(nl + 1));
  }
  for (const std::string& line : run.EndLines())
    memInfo->appendPlainText(QString::fromStdString(line));
  if (!run.Error().empty()) {
    QPalette red = memInfo->palette();
    red.setColor(QPalette::Text, Qt::red);
    memInfo->setPalette(red);
  }
  // Seconds shown in the status bar by UpdateStatus.
  FElapsedSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
  SetRunning(false);
  edtSql->viewport()->setCursor(Qt::IBeamCursor);

  bool shown = false;
  // Only a run that produced rows has a result to show; a failure to show it goes to the memo in
  // red.
  if (std::unique_ptr<TUniQuery> rows = run.TakeRows()) {
    try {
      ShowResult(std::move(rows), run.RowsSql());
      shown = true;
    } catch (const std::exception& e) {
      memInfo->appendPlainText(QString::fromStdString(e.what()));
      QPalette red = memInfo->palette();
      red.setColor(QPalette::Text, Qt::red);
      memInfo->setPalette(red);
    }
  }
  if (shown) {
    pnlResult->setCurrentWidget(pnlGrid);
    UpdateStatus();
  } else {
    // Without a grid, the counts and the elapsed seconds are written into the memo instead of the
    // status bar.
    ElapsedMs = static_cast<double>(clock.elapsed());
    pnlResult->setCurrentWidget(pnlInfo);
    for (const std::string& line : run.CountLines())
      memInfo->appendPlainText(QString::fromStdString(line));
    memInfo->appendPlainText(QString::fromStdString(PlainSeconds(ElapsedMs / 1000.0)) + " seconds. ");
  }
  // Databases and tables made or dropped show in the main window's tree at once.
  if (run.SchemaChanged()) NotifySchemaChanged();
}

void TSqlForm::ShowResult(std::unique_ptr<TUniQuery> query, const std::string& sql) {
  // The number formats are set on the query before the model takes it over.
  SetNumericDisplayFormats(*query);
  dsQuery->Adopt(std::move(query));
  // Cleared before the look-up, so that a failure leaves the result read-only instead of tied to
  // the previous result's table.
  EditBack = TResultEditBack();
  try {
    EditBack = TResultEditBack::For(*FConnection, sql, dsQuery->Fields());
  } catch (const std::exception& e) {
    // Without the table's keys nothing can be written back.
    EditBack = TResultEditBack();
    TLog::GetGlobalLogger()->Log(
        llWarn, std::string("TSqlForm: the keys of the result's table could not be read: ") + e.what());
  }
  lblPostInfo->hide();
  // Writing back needs both EditBack's consent and a table name; otherwise the label shows the
  // reason the result is read-only.
  if (EditBack.Editable() && !EditBack.Table().empty()) {
    lblReadOnly->setStyleSheet({});
    dsQuery->SetEditHandler([this](int row, int column, const TQueryRowModel::TCell& value) {
      return ApproveEdit(row, column, value);
    });
    UpdateEditTarget();
  } else {
    dsQuery->SetEditHandler({});
    const std::string reason = EditBack.Reason().empty() ? "The result is read-only." : EditBack.Reason();
    lblReadOnly->setText(QString::fromStdString(reason));
    lblReadOnly->setStyleSheet(QStringLiteral("color: #8a4b00;"));
  }
  SqlGrid->resizeColumnsToContents();
  for (int c = 0; c < dsQuery->columnCount(); ++c)
    SqlGrid->setColumnWidth(c, std::clamp(SqlGrid->columnWidth(c), kMinColumnWidth, kMaxColumnWidth));
  if (dsQuery->rowCount() > 0) SqlGrid->setCurrentIndex(dsQuery->index(0, 0));
  UpdateRowActions();
}

void TSqlForm::UpdateStatus() {
  // Nothing to report while no result is open and no columns are shown.
  if (!dsQuery->IsOpen() && dsQuery->columnCount() == 0) return;
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.3f second(s)", FElapsedSeconds);
  QString text;
  if (FRecordCountOn) {
    // Rows are counted as they are read: until the last one is in, the count is a lower bound.
    char count[64];
    // With 500 rows read and more left, this reads "500+ record(s), 0.125 second(s)"; once every
    // row is in, the "+" goes.
    std::snprintf(count, sizeof count, dsQuery->AllFetched() ? "%d record(s), " : "%d+ record(s), ",
                  dsQuery->RowCount());
    text = count;
  }
  SqlStatusBar->showMessage(text + seconds);
}

void TSqlForm::UpdateEditTarget() {
  // Read-only results keep the reason ShowResult wrote into the label.
  if (!dsQuery->Editable() || EditBack.Table().empty()) return;
  std::string key;
  for (const std::string& c : EditBack.KeyColumnNames())
    key += (key.empty() ? "" : ", ") + c;
  const QString table = QString::fromStdString(EditBack.Table());
  int rows = dsQuery->EditedRowCount();
  // A new row counts as one more changed row only once a value has been typed into it.
  if (HasUnpostedChanges() && dsQuery->PendingRow() >= 0) ++rows;
  if (rows == 0) {
    lblReadOnly->setText(
        tr("Post writes changes to %1 by its key (%2).").arg(table, QString::fromStdString(key)));
    return;
  }
  lblReadOnly->setText(
      (rows == 1 ? tr("1 row changed, not posted: ") : tr("%1 rows changed, not posted: ").arg(rows)) +
      tr("Post writes them to %1 by its key (%2), Cancel drops them.")
          .arg(table, QString::fromStdString(key)));
}

bool TSqlForm::ApproveEdit(int row, int column, const TQueryRowModel::TCell& value) {
  // A column that cannot be written back shows why, and returning false tells the model to refuse
  // the edit.
  if (const std::string refusal = EditBack.ColumnRefusal(static_cast<size_t>(column)); !refusal.empty()) {
    ShowMessage(refusal, TPromptKind::Error);
    return false;
  }
  // Other columns of the result that show the same table column follow.
  const std::string& name = dsQuery->Fields()[column].OriginName;
  for (int c = 0; c < dsQuery->columnCount(); ++c)
    if (c != column && EditBack.ColumnEditable(static_cast<size_t>(c)) &&
        dsQuery->Fields()[c].OriginName == name)
      dsQuery->EditCell(row, c, value);
  return true;
}

void TSqlForm::InsertRow() {
  if (!dsQuery->Editable() || dsQuery->PendingRow() >= 0) return;
  // Before the current row, as a data navigator inserts; at the top of an empty result.
  const int at = std::max(0, SqlGrid->currentIndex().row());
  dsQuery->BeginInsert(at);
  int column = 0;
  // The cursor goes to the first editable column; when there is none, it goes to the last column.
  while (column < dsQuery->columnCount() && !EditBack.ColumnEditable(static_cast<size_t>(column)))
    ++column;
  const QModelIndex cell = dsQuery->index(at, std::min(column, dsQuery->columnCount() - 1));
  SqlGrid->setCurrentIndex(cell);
  SqlGrid->scrollTo(cell);
  SqlGrid->setFocus();
  UpdateRowActions();
}

// The cell editors open in the grid (children of its viewport): their text is kept as an edit of
// the cell, or thrown away.
static void CloseCellEditors(QTableView* grid, bool keep) {
  // Only visible direct children of the viewport count; commitData and closeEditor are the view's
  // own slots, called by name, and RevertModelCache drops what was typed.
  for (QWidget* editor : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!editor->isVisible()) continue;
    if (keep) QMetaObject::invokeMethod(grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(
        grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
        Q_ARG(QAbstractItemDelegate::EndEditHint,
              keep ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache));
  }
}

// A new row counts as a change only once at least one of its values was given.
bool TSqlForm::HasUnpostedChanges() const {
  if (dsQuery->HasEdits()) return true;
  const std::vector<bool>& given = dsQuery->Given();
  return dsQuery->PendingRow() >= 0 && std::find(given.begin(), given.end(), true) != given.end();
}

// One post of the cached changes: what goes to the table, and what came of it.
struct TSqlForm::TPostState {
  explicit TPostState(TRunningWork::TScope scope) : Scope(std::move(scope)) {}
  // Holds the post's place among the running work until PostFinished frees this state.
  TRunningWork::TScope Scope;
  std::vector<TResultEditBack::TRowChange> Changes;
  std::vector<int> Rows; // the grid row of each change
  bool Insert = false;
  TResultEditBack::TNewRow NewRow;
  TResultEditBack::TPostResult Result;
  std::string Error; // why the post was refused; empty when every row went
};

void TSqlForm::dbnvgr1Post() {
  if (FRunning) return;
  // A cell still being typed in counts.
  CloseCellEditors(SqlGrid, true);
  StartPost(true);
}

bool TSqlForm::StartPost(bool withNewRow) {
  // Returns false without doing anything when other work is under way, the result cannot be
  // edited, or there is nothing to post.
  if (FRunning || FRunState || FPostState || !FConnection || !dsQuery->Editable()) return false;
  const std::vector<bool>& given = dsQuery->Given();
  // withNewRow is false when a date editor posts, so a new row being filled in waits for the Post
  // button.
  const bool insert =
      withNewRow && dsQuery->PendingRow() >= 0 && std::find(given.begin(), given.end(), true) != given.end();
  if (!dsQuery->HasEdits() && !insert) return false;
  TRunningWork::TScope scope = TRunningWork::TryStart(
      "SQL window " + std::to_string(reinterpret_cast<uintptr_t>(this)) + " post", [this] { Break(); });
  if (!scope) return false;
  auto state = std::make_unique<TPostState>(std::move(scope));
  // Each change names the row as it was read (Original) and the edited columns with their current
  // values; Rows keeps the grid row of each change for messages and for the cursor.
  for (const TQueryRowModel::TRowEdit& edit : dsQuery->Edits()) {
    TResultEditBack::TRowChange change;
    change.Row = edit.Original;
    for (int c : edit.Columns)
      change.Values.emplace_back(static_cast<size_t>(c), dsQuery->Cell(edit.Row, c));
    state->Changes.push_back(std::move(change));
    state->Rows.push_back(edit.Row);
  }
  if (insert) {
    state->Insert = true;
    state->NewRow.Values = dsQuery->Row(dsQuery->PendingRow());
    state->NewRow.Given = dsQuery->Given();
  }
  lblPostInfo->hide();
  // The connection writes now; the grid reads no further rows meanwhile.
  dsQuery->SetFetchPaused(true);
  FPostState = std::move(state);
  SetRunning(true);
  FStop.Reset();
  TPostState& post = *FPostState;
  // The reference is to *FPostState, which PostFinished moves out only after Finished.
  FTask->Start([this, &post] {
    // Break ends the statement that is waiting for the duration of the post.
    const TStopRequest::TRegistration endWait = TStatementCanceller::EndOnStop(FStop, *FConnection);
    try {
      EditBack.Post(*FConnection, post.Changes, post.Insert ? &post.NewRow : nullptr, post.Result,
                    &FStop.FlagRef());
    } catch (const std::exception& e) {
      // Errors other than running out of memory become the post's error, which PostFinished
      // reports.
      RethrowIfOutOfMemory(e);
      post.Error = e.what();
    }
  });
  return true;
}

bool TSqlForm::PostAndWait() {
  if (StartPost(true)) {
    QEventLoop loop;
    // The form's own Finished handler was connected first, so PostFinished has run before the loop
    // quits, and the check below sees its outcome.
    connect(FTask, &TBackgroundTask::Finished, &loop, &QEventLoop::quit);
    // The tab shows the post as it shows a run: its Break ends the statement.
    loop.exec();
  }
  // True when nothing is left unposted, also when no post started because there was nothing to
  // post.
  return !HasUnpostedChanges();
}

void TSqlForm::qrySqlOnUpdateError(const std::string& message) {
  // The error stays in the red line under the grid until the rows change again or the next post
  // starts.
  lblPostInfo->setText(QString::fromStdString(message));
  QPalette red = lblPostInfo->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lblPostInfo->setPalette(red);
  lblPostInfo->show();
}

namespace {

// Rows of the grid as a user counts them ("row 2", "rows 2 and 5", "rows 2, 5 and the new row"),
// and whether they are several; a long list names its first rows and how many more.
std::string RowList(const std::vector<int>& rows, bool newRow, bool& several) {
  // Rows {1, 4} (zero-based) with a new row give "rows 2, 5 and the new row", with several true;
  // only a new row gives "the new row"; eleven rows give the first eight numbers and "3 more".
  constexpr size_t kNamed = 8;
  std::vector<std::string> items;
  for (size_t i = 0; i < rows.size() && i < kNamed; ++i)
    items.push_back(std::to_string(rows[i] + 1));
  if (rows.size() > kNamed) items.push_back(std::to_string(rows.size() - kNamed) + " more");
  if (newRow) items.push_back("the new row");
  several = rows.size() + (newRow ? 1 : 0) > 1;
  std::string text = rows.empty() ? std::string() : rows.size() == 1 ? "row " : "rows ";
  for (size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return text;
}

std::string Capitalized(std::string text) {
  // "rows 2 and 5" becomes "Rows 2 and 5" at the start of a sentence.
  if (!text.empty()) text[0] = platform::rtl::UpCaseChar(text[0]);
  return text;
}

} // namespace

void TSqlForm::PostFinished() {
  // FPostState is empty again from here on, so new work may start.
  const std::unique_ptr<TPostState> post = std::move(FPostState);
  dsQuery->SetFetchPaused(false);
  SetRunning(false);
  // An exception that the worker did not catch, such as running out of memory, is raised again
  // here on the window's thread.
  if (const std::exception_ptr error = FTask->Error()) std::rethrow_exception(error);
  const std::string table =
      EditBack.Schema().empty() ? EditBack.Table() : EditBack.Schema() + "." + EditBack.Table();
  TResultEditBack::TPostResult& result = post->Result;

  // The grid shows what the table holds: the rows written are no longer changes, also when a
  // later row was refused in a table that cannot undo them.
  const size_t written = std::min(result.Written, post->Changes.size());
  const std::vector<int> writtenRows(post->Rows.begin(),
                                     post->Rows.begin() + static_cast<std::ptrdiff_t>(written));
  dsQuery->CommitEdits(writtenRows);
  if (result.Inserted) {
    dsQuery->EndInsert(std::move(result.Stored));
    UpdateStatus();
  }

  if (!post->Error.empty()) {
    // The refused row and those after it stay, to be mended or dropped.
    const bool changeRefused = result.Failed < post->Changes.size();
    const bool newRowRefused = !changeRefused && post->Insert;
    std::string message;
    // A stop takes precedence over the error text it caused.
    if (FStop.Requested())
      message = "The post was stopped.";
    else if (changeRefused)
      message = "Row " + std::to_string(post->Rows[result.Failed] + 1) + ": " + post->Error;
    else if (newRowRefused)
      message = "The new row: " + post->Error;
    else
      message = post->Error;
    // When nothing at all reached the table, the message only asks for the row to be mended or
    // cancelled.
    if (written == 0 && !result.Inserted) {
      message += "\nNothing was written to " + table + ": mend the row or press Cancel.";
    } else {
      bool severalWritten = false, severalLeft = false;
      const std::string done = RowList(writtenRows, result.Inserted, severalWritten);
      const std::vector<int> leftRows(post->Rows.begin() + static_cast<std::ptrdiff_t>(written),
                                      post->Rows.end());
      const std::string left = RowList(leftRows, post->Insert && !result.Inserted, severalLeft);
      // The message names the engine that cannot undo the rows already written, or says "its
      // engine" when EditBack gives no name.
      const std::string engine = EditBack.Engine().empty() ? std::string("its engine") : EditBack.Engine();
      message += "\n" + Capitalized(done) + (severalWritten ? " were" : " was") + " written to " + table +
                 " (" + engine + " cannot undo " + (severalWritten ? "them" : "it") + ")";
      if (!left.empty())
        message += "; " + left + (severalLeft ? " were" : " was") + " not: mend the row or press Cancel.";
      else
        message += ".";
    }
    qrySqlOnUpdateError(message);
    // The cursor goes to the refused row, at its first changed column, or to the new row when that
    // is what was refused.
    const int row = changeRefused ? post->Rows[result.Failed] : newRowRefused ? dsQuery->PendingRow() : -1;
    if (row >= 0 && row < dsQuery->rowCount()) {
      int column = 0;
      if (changeRefused && !post->Changes[result.Failed].Values.empty())
        column = static_cast<int>(post->Changes[result.Failed].Values.front().first);
      SqlGrid->setCurrentIndex(dsQuery->index(row, column));
      SqlGrid->scrollTo(SqlGrid->currentIndex());
    }
    UpdateEditTarget();
    UpdateRowActions();
    return;
  }
  std::string said;
  if (!post->Changes.empty()) {
    // On success the label says how many changed rows and whether a new row were written, in its
    // normal colour.
    const size_t n = post->Changes.size();
    said = (n == 1 ? std::string("1 changed row was") : std::to_string(n) + " changed rows were") +
           " written to " + table + ".";
  }
  if (result.Inserted) said += std::string(said.empty() ? "" : " ") + "The new row was added.";
  if (!said.empty()) {
    lblPostInfo->setText(QString::fromStdString(said));
    lblPostInfo->setPalette(QPalette());
    lblPostInfo->show();
  }
  UpdateEditTarget();
  UpdateRowActions();
}

void TSqlForm::CancelEdits() {
  if (FRunning) return;
  // Text typed into an open cell editor is dropped along with the cached edits and the new row.
  CloseCellEditors(SqlGrid, false);
  dsQuery->CancelEdits();
  dsQuery->CancelInsert();
  lblPostInfo->hide();
  UpdateEditTarget();
  UpdateRowActions();
}

bool TSqlForm::ConfirmDropEdits() {
  // Yes returns true only when the post left nothing unposted; No returns true and the caller goes
  // on, dropping the edits; Cancel and closing the box return false.
  if (!HasUnpostedChanges()) return true;
  TPromptRequest request;
  request.Kind = TPromptKind::Confirmation;
  request.Text = "Rows of this tab were changed and not posted.\r\nPost them now?";
  request.Buttons = {TPromptButton::Yes, TPromptButton::No, TPromptButton::Cancel};
  request.DefaultButton = TPromptButton::Yes;
  switch (Prompter().Ask(request)) {
  case TPromptButton::Yes:
    return PostAndWait();
  case TPromptButton::No:
    return true;
  default:
    return false;
  }
}

void TSqlForm::DeleteRow() {
  const int row = SqlGrid->currentIndex().row();
  if (!dsQuery->Editable() || row < 0 || row >= dsQuery->rowCount()) return;
  // A new row that was never posted is only dropped: no question is asked and no statement is run.
  if (row == dsQuery->PendingRow()) {
    dsQuery->CancelInsert();
    UpdateEditTarget();
    UpdateRowActions();
    return;
  }
  TPromptRequest request;
  request.Kind = TPromptKind::Confirmation;
  request.Text = "Delete record?";
  request.Buttons = {TPromptButton::Ok, TPromptButton::Cancel};
  request.DefaultButton = TPromptButton::Cancel;
  if (Prompter().Ask(request) != TPromptButton::Ok) return;
  // Checked again after the question; other work already under way leaves the row where it is.
  if (FRunning || FRunState || FPostState || !FConnection) return;
  TRunningWork::TScope scope = TRunningWork::TryStart(
      "SQL window " + std::to_string(reinterpret_cast<uintptr_t>(this)) + " delete", [this] { Break(); });
  if (!scope) return;
  // The row may be held by another session: the statement waits on the worker, the window goes
  // on, and the tab's Break ends the wait. Found by its key as it was read, whatever was typed
  // into it since.
  const std::vector<TQueryRowModel::TCell> original = dsQuery->OriginalRow(row);
  std::string error;
  dsQuery->SetFetchPaused(true);
  // The Finished handler ignores this end, which the local loop below takes care of.
  FDeleting = true;
  SetRunning(true);
  FStop.Reset();
  FTask->Start([this, &original, &error] {
    const TStopRequest::TRegistration endWait = TStatementCanceller::EndOnStop(FStop, *FConnection);
    try {
      EditBack.Delete(*FConnection, original);
    } catch (const std::exception& e) {
      RethrowIfOutOfMemory(e);
      error = e.what();
    }
  });
  {
    QEventLoop loop;
    connect(FTask, &TBackgroundTask::Finished, &loop, &QEventLoop::quit);
    loop.exec();
  }
  FDeleting = false;
  dsQuery->SetFetchPaused(false);
  SetRunning(false);
  // Exceptions the worker did not catch are raised again here; caught errors are shown as a
  // message instead.
  if (const std::exception_ptr fault = FTask->Error()) std::rethrow_exception(fault);
  if (!error.empty()) {
    ShowMessage("The row was not deleted: " +
                    (FStop.Requested() ? std::string("the delete was stopped.") : error),
                TPromptKind::Error);
    return;
  }
  // The row leaves the grid only after the table's delete has succeeded.
  dsQuery->RemoveRow(row);
  UpdateStatus();
  UpdateRowActions();
}

// The open and save dialogs of SQL files; false when cancelled.
static bool ChooseSqlFile(TFileDialogKind kind, std::string& file) {
  TFileDialogRequest request;
  request.Kind = kind;
  request.Filter = "Sql file (*.sql)";
  request.DefaultExt = "sql";
  // The dialog starts in the folder used last.
  request.InitialPath = GetLastOpenFolder();
  return Prompter().ChoosePath(request, file);
}

void TSqlForm::tbLoadClick() {
  std::string file;
  if (!ChooseSqlFile(TFileDialogKind::Open, file)) return;
  LoadSqlFile(file);
  SqlMruList->Add(file);
}

void TSqlForm::tbSaveClick() {
  // An empty editor is not saved.
  if (edtSql->toPlainText().isEmpty()) return;
  SaveSqlText();
}

bool TSqlForm::SaveSqlText() {
  std::string file;
  if (!ChooseSqlFile(TFileDialogKind::Save, file)) return false;
  QString text = edtSql->toPlainText();
  // Writes the line breaks and the byte-order mark back the way LoadSqlFile found them.
  if (FFileUsesCrLf) text.replace("\n", "\r\n");
  std::string bytes = text.toStdString();
  if (FFileHasBom) bytes.insert(0, "\xEF\xBB\xBF");
  platform::rtl::WriteFileAtomic(file, bytes);
  edtSql->document()->setModified(false);
  SqlMruList->Add(file);
  ShowMessage("Sql File \"" + file + "\" Saved");
  return true;
}

bool TSqlForm::ConfirmClose() {
  // A running window refuses to close; next come the unposted rows, then the unsaved text, where a
  // text of only blanks counts as nothing to lose.
  if (FRunning) return false;
  if (!ConfirmDropEdits()) return false;
  if (!edtSql->document()->isModified() || edtSql->toPlainText().trimmed().isEmpty()) return true;
  TPromptRequest request;
  request.Kind = TPromptKind::Confirmation;
  request.Text = "The SQL text of this tab was changed and not saved.\r\nSave it now?";
  request.Buttons = {TPromptButton::Yes, TPromptButton::No, TPromptButton::Cancel};
  request.DefaultButton = TPromptButton::Yes;
  switch (Prompter().Ask(request)) {
  case TPromptButton::Yes:
    return SaveSqlText();
  case TPromptButton::No:
    return true;
  default:
    return false;
  }
}

void TSqlForm::Font1Click() {
  bool ok = false;
  // The chosen font applies only to the grid, not to the editor.
  const QFont font = QFontDialog::getFont(&ok, SqlGrid->font(), this);
  if (ok) SqlGrid->setFont(font);
}

void TSqlForm::ShowHex(const std::string& caption, const std::string& bytes) {
  TTextViewerForm viewer(this);
  viewer.setObjectName("HexViewer");
  viewer.SetCaption(caption);
  // Two upper-case hex digits per byte: the bytes 0A and FF show as "0AFF".
  viewer.ShowText(
      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toUpper().toStdString());
}

void TSqlForm::SqlGridDoubleClick(const QModelIndex& index) {
  if (!index.isValid() || index.column() >= static_cast<int>(dsQuery->Fields().size())) return;
  const TField& f = dsQuery->Fields()[index.column()];
  // Long text opens in the string editor and binary columns in the hex viewer; a NULL binary cell
  // shows as empty. Other types edit in place.
  if (IsLongText(f)) {
    EditCell(*StringEditor, index);
  } else if (f.DataType == ftVarBytes || f.DataType == ftBlob || f.DataType == ftBytes) {
    ShowHex("Column: " + f.FieldName, dsQuery->Cell(index.row(), index.column()).value_or(std::string()));
  }
}

void TSqlForm::mniEditCellClick() {
  const QModelIndex index = SqlGrid->currentIndex();
  if (!index.isValid() || index.column() >= static_cast<int>(dsQuery->Fields().size())) return;
  const TField& f = dsQuery->Fields()[index.column()];
  // String, number and long-text cells open the string editor, date and time cells the date
  // editor; other types do nothing.
  if (IsStringOrNumber(f))
    EditCell(*StringEditor, index);
  else if (IsDateOrTime(f))
    EditCell(*DateEditor, index);
}

void TSqlForm::EditCell(TFieldEditor& editor, const QModelIndex& index) {
  const TField& f = dsQuery->Fields()[index.column()];
  editor.SetFieldName(f.FieldName);
  editor.SetDataSource(dsQuery);
  editor.SetRow(index.row());
  // The editor opens read-only when the result or this column cannot be written back.
  editor.SetReadOnly(!dsQuery->Editable() || !EditBack.ColumnEditable(static_cast<size_t>(index.column())));
  // The grid is disabled while the modal editor runs, so its current row cannot change underneath
  // it.
  SqlGrid->setEnabled(false);
  editor.Edit();
  SqlGrid->setEnabled(true);
  const int row = editor.Row();
  editor.SetDataSource(nullptr);
  editor.SetFieldName({});
  // The grid follows the row the editor reports at its end, in the same column.
  if (row >= 0 && row < dsQuery->rowCount()) SqlGrid->setCurrentIndex(dsQuery->index(row, index.column()));
  // A date is written at once, with every change cached before it; a new row waits for Post.
  if (&editor == DateEditor) StartPost(false);
}

void TSqlForm::CopyCells() {
  const QModelIndexList cells = SqlGrid->selectionModel()->selectedIndexes();
  if (cells.isEmpty()) return;
  // The maps sort the selected cells by row and then by column, so the text follows the grid's
  // order whatever order they were selected in; columns are separated by tabs and each row ends
  // with a newline.
  std::map<int, std::map<int, QString>> byRow;
  for (const QModelIndex& i : cells)
    byRow[i.row()][i.column()] = dsQuery->data(i, Qt::EditRole).toString();
  QString text;
  for (const auto& [row, cols] : byRow) {
    QStringList line;
    for (const auto& [col, value] : cols)
      line << value;
    text += line.join('\t') + '\n';
  }
  QApplication::clipboard()->setText(text);
}

void TSqlForm::PasteCell() {
  const QModelIndex index = SqlGrid->currentIndex();
  if (!index.isValid()) return;
  if (!dsQuery->Editable()) {
    // A read-only result shows the reason from the status line instead of pasting.
    ShowMessage(lblReadOnly->text().toStdString(), TPromptKind::Error);
    return;
  }
  QString text = QApplication::clipboard()->text();
  // Copying one cell gives "x\n", and pasting it back gives "x"; the whole clipboard text goes
  // into the current cell alone.
  if (text.endsWith('\n')) text.chop(1);
  dsQuery->setData(index, text);
}

void TSqlForm::showEvent(QShowEvent* event) {
  TSqlFormBase::showEvent(event);
  // The editor is disabled while work runs, and then it does not take focus.
  if (edtSql->isEnabled()) edtSql->setFocus();
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    // The worker uses this window's connection until it ends.
    ShowMessage("The statement is still running: press Break first.");
    event->ignore();
    return;
  }
  if (!ConfirmClose()) {
    event->ignore();
    return;
  }
  // The rows are released only after both confirmations have passed.
  dsQuery->Close();
  event->accept();
}
