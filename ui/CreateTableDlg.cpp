/*
 * Qt dialogs for designing a new table and confirming its SQL script. TCreateTableDlg mirrors its
 * inherited fields (schema, table name, field type mode, Columns, Indexes, SQL text, view flags)
 * in widgets: ShowContents writes them into combo boxes and two editable grids, and ReadControls
 * commits any open cell editor and reads them back, while the Showing flag keeps the refill from
 * reading itself. The OK, Cancel and Not Null handlers call into the inherited form logic;
 * ShowExecuteForm shows a script in the TTableCreateExecuteForm and returns its result text.
 * Register puts the dialog behind the Set Target page's create-table hook and the form's maker.
 */
#include "ui/CreateTableDlg.h"

#include "core/Prompter.h"
#include "database/CreateTableCommand.h"
#include "platform/rtl/StrUtils.h"
#include "ui/SetTableDlg.h"
#include "ui/SqlHighlighter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Converts a list of standard strings to a QStringList in the same order.
QStringList ToQStrings(const std::vector<std::string>& list) {
  QStringList out;
  for (const std::string& s : list)
    out << Q(s);
  return out;
}

// A grid whose open cell editor can be committed before the dialog reads the cells.
class TEditGrid : public QTableWidget {
public:
  using QTableWidget::QTableWidget;
  // Only an editor open in editing state is committed; commitData writes its value through the
  // delegate's setModelData, and closeEditor with NoHint ends the edit without moving to another
  // cell.
  void CommitEdit() {
    if (state() != EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
};

// A cell edited through a drop-down list; an editable list also takes a typed text.
class TPickListDelegate : public QStyledItemDelegate {
public:
  // Items is filled after construction: the data type list is set again by each ShowContents, the
  // index type list once in the dialog's constructor.
  TPickListDelegate(bool editable, QObject* parent) : QStyledItemDelegate(parent), Editable(editable) {}
  QStringList Items;
  bool Editable;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(Editable);
    box->setMaxVisibleItems(16);
    box->addItems(Items);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // findText matches exactly; a value not in the list shows as typed text in an editable box,
    // while a non-editable box keeps its first item, so an index type of "X" would be committed as
    // "UNIQUE".
    const int i = box->findText(text);
    if (i >= 0)
      box->setCurrentIndex(i);
    else if (Editable)
      box->setEditText(text);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // For an editable box currentText is whatever the user typed, so data types outside the list
    // are accepted.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }
};

TEditGrid* Grid(const QStringList& headers, QWidget* parent) {
  // The grid starts with no rows and one column per header; rows are added by ShowContents and the
  // Insert buttons.
  auto* grid = new TEditGrid(0, headers.size(), parent);
  grid->setHorizontalHeaderLabels(headers);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Any trigger opens the cell editor, so typing on a cell starts editing it; view-only mode turns
  // triggers off in ShowContents.
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of one line plus 8 pixels, for example 16 + 8 = 24.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().lineSpacing() + 8);
  return grid;
}

QToolButton* SmallButton(QStyle::StandardPixmap icon, const QString& text, const QString& hint,
                         QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setText(text);
  button->setToolTip(hint);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Auto-raise keeps the button flat until the mouse is over it.
  button->setAutoRaise(true);
  return button;
}

void PutText(QTableWidget* grid, int row, int column, const std::string& text, bool editable) {
  // Items show their text as it is: no markup is interpreted.
  auto* item = new QTableWidgetItem(Q(text));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without the editable flag the cell can be selected but not edited, as in view-only mode.
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  grid->setItem(row, column, item);
}

void PutCheck(QTableWidget* grid, int row, int column, const std::string& value, bool editable) {
  auto* item = new QTableWidgetItem;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A read-only check cell lacks ItemIsUserCheckable, so its box cannot be toggled.
  if (editable) flags |= Qt::ItemIsUserCheckable;
  item->setFlags(flags);
  // Only the text "1" is checked; any other value, such as "true", shows unchecked and is read
  // back by CellCheck as "0".
  item->setCheckState(value == "1" ? Qt::Checked : Qt::Unchecked);
  grid->setItem(row, column, item);
}

std::string CellText(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  // A cell without an item reads as an empty string.
  return item ? item->text().toStdString() : std::string();
}

std::string CellCheck(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  // Gives "1" or "0", the same encoding PutCheck reads, and "0" for a missing item.
  return item && item->checkState() == Qt::Checked ? "1" : "0";
}

QFont SqlFont() {
  // The system's fixed-pitch font, so the columns of the SQL text line up.
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

// ---------------------------------------------------------------- Execute SQL

TTableCreateExecuteForm::TTableCreateExecuteForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TableCreateExecuteForm");
  setWindowTitle(tr("Execute SQL"));
  edtSql = new QPlainTextEdit(this);
  edtSql->setObjectName("edtSql");
  edtSql->setFont(SqlFont());
  edtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
  Highlighter = new TSqlHighlighter(edtSql->document());
  BitBtn1 = new QPushButton(tr("Execute"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(tr("Cancel"), this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(BitBtn1, &QPushButton::clicked, this, &TTableCreateExecuteForm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TTableCreateExecuteForm::BitBtn2Click);
  // Ctrl+Return executes from anywhere in the dialog, the SQL text too (where Return is a new
  // line), as it runs the SQL window's text.
  auto* execute = new QAction(tr("Execute"), this);
  execute->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  // The shortcut works anywhere in this dialog's window, not only in the focused widget.
  execute->setShortcutContext(Qt::WindowShortcut);
  connect(execute, &QAction::triggered, this, [this] {
    // Goes through the button, so a disabled Execute button also disables the shortcut.
    if (BitBtn1->isEnabled()) BitBtn1->click();
  });
  addAction(execute);
  BitBtn1->setToolTip(tr("Execute (Ctrl+Return)"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edtSql);
  layout->addLayout(buttons);
  const QFontMetrics fm(SqlFont());
  // About 100 characters by 22 lines of the SQL font, for example 800x352 pixels for 8-pixel
  // characters and 16-pixel lines.
  resize(fm.horizontalAdvance(QLatin1Char('x')) * 100, fm.lineSpacing() * 22);
}

std::string TTableCreateExecuteForm::ShowScript(const std::string& script) {
  edtSql->setPlainText(Q(script));
  // Preset on every call, so closing the window without either button returns "canceled".
  ResultText = "canceled";
  // The script is a proposal to confirm: the dialog opens on its default button, so that Return
  // executes and Tab reaches Cancel and the text, which can still be edited.
  BitBtn1->setFocus();
  exec();
  return ResultText;
}

void TTableCreateExecuteForm::BitBtn1Click() {
  // The dialog closes only when ExecuteClick reports success; otherwise it stays open with the
  // text as edited.
  if (ExecuteClick(edtSql->toPlainText().toStdString())) accept();
}

void TTableCreateExecuteForm::BitBtn2Click() {
  // CancelClick runs before the dialog is rejected.
  CancelClick();
  reject();
}

// ---------------------------------------------------------------- Create Table

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateTableDlg");
  setWindowTitle(tr("Create Table"));
  // The average character width of the dialog font, the unit for the grid column widths below.
  const int chars = fontMetrics().averageCharWidth();

  pnlDesign = new QWidget(this);
  lblSchema = new QLabel(tr("Schema"), pnlDesign);
  cbbSchema = new QComboBox(pnlDesign);
  cbbSchema->setObjectName("cbbSchema");
  lblSchema->setBuddy(cbbSchema);
  lblTableName = new QLabel(tr("Table Name"), pnlDesign);
  edtTableName = new QLineEdit(pnlDesign);
  edtTableName->setObjectName("edtTableName");
  lblTableName->setBuddy(edtTableName);
  lblFieldTypeMode = new QLabel(tr("Field Type "), pnlDesign);
  cbbFieldTypeMode = new QComboBox(pnlDesign);
  cbbFieldTypeMode->setObjectName("cbbFieldTypeMode");
  cbbFieldTypeMode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The mode box is kept wide enough for 13 characters however short its items are.
  cbbFieldTypeMode->setMinimumContentsLength(13);
  lblFieldTypeMode->setBuddy(cbbFieldTypeMode);

  pcTable = new QTabWidget(pnlDesign);
  // The tab pages are created without a parent; addTab makes the tab widget their parent.
  tsColumns = new QWidget;
  tsIndexes = new QWidget;
  pcTable->addTab(tsColumns, tr("Columns"));
  pcTable->addTab(tsIndexes, tr("Indexes"));

  grdColumns = Grid({tr("Field Name"), tr("Data Type"), tr("Default"), tr("Not Null"), tr("Primary Key"),
                     tr("Auto Increament")},
                    tsColumns);
  grdColumns->setObjectName("grdColumns");
  auto* types = new TPickListDelegate(true, grdColumns);
  // The col constants count from 1, so every grid call subtracts 1 for Qt's 0-based columns.
  grdColumns->setItemDelegateForColumn(colDataType - 1, types);
  btnInsertColumn = SmallButton(QStyle::SP_FileDialogNewFolder, tr("Insert"), tr("Insert Column"), tsColumns);
  btnDeleteColumn = SmallButton(QStyle::SP_TrashIcon, tr("Delete"), tr("Delete Column"), tsColumns);
  grdIndexes = Grid({tr("Index Name"), tr("Columns"), tr("Index Type")}, tsIndexes);
  grdIndexes->setObjectName("grdIndexes");
  // The index name gets 24 average characters, the index type 16, and the column list stretches
  // into the rest.
  grdIndexes->horizontalHeader()->resizeSection(colIndexName - 1, chars * 24);
  grdIndexes->horizontalHeader()->setSectionResizeMode(colIndexColumns - 1, QHeaderView::Stretch);
  grdIndexes->horizontalHeader()->resizeSection(colIndexType - 1, chars * 16);
  // The name takes the room left; the other columns are as wide as their titles or texts.
  QHeaderView* header = grdColumns->horizontalHeader();
  header->setSectionResizeMode(colFieldName - 1, QHeaderView::Stretch);
  header->resizeSection(colDataType - 1, chars * 18);
  header->resizeSection(colDefault - 1, chars * 14);
  for (int c : {colNotNull, colPrimaryKey, colAutoIncrement})
    header->setSectionResizeMode(c - 1, QHeaderView::ResizeToContents);
  auto* indexTypes = new TPickListDelegate(false, grdIndexes);
  // The index type cannot be typed, so only these two values can be chosen.
  indexTypes->Items = {"UNIQUE", "NON_UNIQUE"};
  grdIndexes->setItemDelegateForColumn(colIndexType - 1, indexTypes);
  btnInsertIndex = SmallButton(QStyle::SP_FileDialogNewFolder, tr("Insert"), tr("Insert Column"), tsIndexes);
  btnDeleteIndex = SmallButton(QStyle::SP_TrashIcon, tr("Delete"), tr("Delete Column"), tsIndexes);
  // Both tabs get the same layout: an Insert and Delete bar above the grid.
  for (auto [page, grid, insert, remove] :
       {std::tuple{tsColumns, grdColumns, btnInsertColumn, btnDeleteColumn},
        std::tuple{tsIndexes, grdIndexes, btnInsertIndex, btnDeleteIndex}}) {
    auto* bar = new QHBoxLayout;
    bar->addWidget(insert);
    bar->addWidget(remove);
    bar->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(grid);
  }

  auto* top = new QGridLayout;
  top->addWidget(lblSchema, 0, 0);
  top->addWidget(cbbSchema, 0, 1);
  top->addWidget(lblTableName, 0, 2);
  top->addWidget(edtTableName, 0, 3);
  top->addWidget(lblFieldTypeMode, 0, 4);
  top->addWidget(cbbFieldTypeMode, 0, 5);
  // The schema, table name and mode boxes share the extra width in the ratio 2:3:1.
  top->setColumnStretch(1, 2);
  top->setColumnStretch(3, 3);
  top->setColumnStretch(5, 1);
  auto* design = new QVBoxLayout(pnlDesign);
  design->setContentsMargins(0, 0, 0, 0);
  design->addLayout(top);
  design->addWidget(pcTable);

  pnlSql = new QWidget(this);
  synSql = new QPlainTextEdit(pnlSql);
  synSql->setObjectName("synSql");
  // The SQL view only shows the generated script; it starts hidden, and ShowContents shows exactly
  // one of the two panels.
  synSql->setReadOnly(true);
  synSql->setFont(SqlFont());
  synSql->setLineWrapMode(QPlainTextEdit::NoWrap);
  Highlighter = new TSqlHighlighter(synSql->document());
  auto* sql = new QVBoxLayout(pnlSql);
  sql->setContentsMargins(0, 0, 0, 0);
  sql->addWidget(synSql);
  pnlSql->hide();

  cbbChangeView = new QComboBox(this);
  cbbChangeView->setObjectName("cbbChangeView");
  cbbChangeView->addItems({tr("View Form"), tr("View SQL")});
  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName("CancelBtn");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cbbChangeView);
  bottom->addStretch();
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlDesign, 1);
  layout->addWidget(pnlSql, 1);
  layout->addLayout(bottom);

  // A single execute form, a child of this dialog, reused by every ShowExecuteForm.
  ExecuteForm = new TTableCreateExecuteForm(this);

  connect(cbbFieldTypeMode, &QComboBox::activated, this,
          [this](int index) { FieldTypeModeChange(cbbFieldTypeMode->itemText(index).toStdString()); });
  // Item 1 is View SQL, item 0 View Form.
  connect(cbbChangeView, &QComboBox::activated, this, [this](int index) { ChangeView(index == 1); });
  connect(grdColumns, &QTableWidget::itemChanged, this, &TCreateTableDlg::ColumnItemChanged);
  connect(btnInsertColumn, &QToolButton::clicked, this, [this] {
    // The new row is placed by InsertColumn from the current row, which is -1 when none is
    // selected; the cursor moves to its name cell.
    const int row = InsertColumn(grdColumns->currentRow());
    grdColumns->setCurrentCell(row, colFieldName - 1);
    grdColumns->setFocus();
  });
  connect(btnDeleteColumn, &QToolButton::clicked, this, [this] { DeleteColumn(grdColumns->currentRow()); });
  connect(btnInsertIndex, &QToolButton::clicked, this, [this] {
    const int row = InsertIndex(grdIndexes->currentRow());
    grdIndexes->setCurrentCell(row, colIndexName - 1);
    grdIndexes->setFocus();
  });
  connect(btnDeleteIndex, &QToolButton::clicked, this, [this] { DeleteIndex(grdIndexes->currentRow()); });
  connect(OKBtn, &QPushButton::clicked, this, &TCreateTableDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TCreateTableDlg::CancelBtnClick);

  const QFontMetrics fm(font());
  // About 110 average characters wide and 30 lines high in the dialog's font.
  resize(fm.averageCharWidth() * 110, fm.lineSpacing() * 30);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::Register() {
  // The Set Target page's "Create New Table": a table for the source's columns.
  TSetTableDlg::CreateTableHook() = [](const std::string& schema, TSourceOptions* source, QWidget*) {
    TDestTableCreator creator;
    creator.Schema = schema;
    creator.SetSourceOptions(source);
    // The hook answers the trimmed new table name when the creator's Execute succeeds and an empty
    // string otherwise; the parent widget argument is not used.
    return creator.Execute() ? platform::rtl::Trim(creator.GetTableName()) : std::string();
  };
  TCreateTableForm::SetMaker([]() -> std::unique_ptr<TCreateTableForm> {
    // Each form made this way is a child of whichever window is active at that moment.
    return std::make_unique<TCreateTableDlg>(QApplication::activeWindow());
  });
}

void TCreateTableDlg::ShowModal() {
  // The dialog opens on the field a user fills first: the table's name, its proposal selected so
  // that typing replaces it.
  if (edtTableName->isEnabled() && pnlDesign->isVisibleTo(this)) {
    edtTableName->setFocus();
    edtTableName->selectAll();
  } else {
    // In the SQL view, or when the name cannot be edited, OK takes the focus.
    OKBtn->setFocus();
  }
  exec();
}

void TCreateTableDlg::CommitEdits() {
  // The casts hold because Grid creates both grids as TEditGrid.
  static_cast<TEditGrid*>(grdColumns)->CommitEdit();
  static_cast<TEditGrid*>(grdIndexes)->CommitEdit();
}

void TCreateTableDlg::ReadControls() {
  // Returns while ShowContents is refilling the widgets, so half-filled grids are not read back
  // into the fields.
  if (Showing) return;
  // An edit still open in a cell is committed first, so the text being typed is part of what is
  // read.
  CommitEdits();
  Schema = cbbSchema->currentText().toStdString();
  TableName = edtTableName->text().toStdString();
  FieldTypeMode = cbbFieldTypeMode->currentText().toStdString();
  Page = pcTable->currentIndex();
  SqlView = cbbChangeView->currentIndex() == 1;
  // Rows are read up to the smaller of the grid's row count and Columns' size; entries without a
  // row keep their values.
  for (int r = 0; r < grdColumns->rowCount() && r < static_cast<int>(Columns.size()); ++r) {
    TCreateTableColumn& c = Columns[static_cast<size_t>(r)];
    c.FieldName = CellText(grdColumns, r, colFieldName - 1);
    c.DataType = CellText(grdColumns, r, colDataType - 1);
    c.Default = CellText(grdColumns, r, colDefault - 1);
    c.NotNull = CellCheck(grdColumns, r, colNotNull - 1);
    c.PrimaryKey = CellCheck(grdColumns, r, colPrimaryKey - 1);
    c.AutoIncrement = CellCheck(grdColumns, r, colAutoIncrement - 1);
  }
  // Indexes are read the same way, bounded by both the grid rows and the Indexes size.
  for (int r = 0; r < grdIndexes->rowCount() && r < static_cast<int>(Indexes.size()); ++r) {
    TCreateTableIndex& i = Indexes[static_cast<size_t>(r)];
    i.IndexName = CellText(grdIndexes, r, colIndexName - 1);
    i.Columns = CellText(grdIndexes, r, colIndexColumns - 1);
    i.IndexType = CellText(grdIndexes, r, colIndexType - 1);
  }
}

void TCreateTableDlg::ShowContents() {
  Showing = true;
  const bool edit = !ViewOnly;

  cbbSchema->clear();
  cbbSchema->addItems(ToQStrings(Schemas));
  // A schema missing from the list is added so that it can be selected; for Schemas a, b and
  // Schema c the box holds a, b, c with c selected.
  if (!Schema.empty() && cbbSchema->findText(Q(Schema)) < 0) cbbSchema->addItem(Q(Schema));
  cbbSchema->setCurrentIndex(cbbSchema->findText(Q(Schema)));
  lblSchema->setVisible(SchemaVisible);
  cbbSchema->setVisible(SchemaVisible);
  edtTableName->setText(Q(TableName));
  cbbFieldTypeMode->clear();
  cbbFieldTypeMode->addItems(ToQStrings(FieldTypeModes));
  // An unknown mode falls back to the first item: findText gives -1 and std::max turns it into 0.
  cbbFieldTypeMode->setCurrentIndex(std::max(0, cbbFieldTypeMode->findText(Q(FieldTypeMode))));
  for (QWidget* w : {static_cast<QWidget*>(cbbSchema), static_cast<QWidget*>(edtTableName),
                     static_cast<QWidget*>(cbbFieldTypeMode)})
    w->setEnabled(edit);
  // In view-only mode the editing buttons and Cancel are hidden, leaving OK to close the dialog.
  for (QWidget* w : {static_cast<QWidget*>(btnInsertColumn), static_cast<QWidget*>(btnDeleteColumn),
                     static_cast<QWidget*>(btnInsertIndex), static_cast<QWidget*>(btnDeleteIndex),
                     static_cast<QWidget*>(CancelBtn)})
    w->setVisible(edit);

  // The data type pick list is replaced on every show, so it follows the current DataTypes.
  static_cast<TPickListDelegate*>(grdColumns->itemDelegateForColumn(colDataType - 1))->Items =
      ToQStrings(DataTypes);
  const QAbstractItemView::EditTriggers triggers =
      edit ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers;
  grdColumns->setEditTriggers(triggers);
  grdIndexes->setEditTriggers(triggers);
  // Without a TableCreator the optional columns and the Indexes tab keep whatever visibility they
  // had before.
  if (TableCreator) {
    grdColumns->setColumnHidden(colAutoIncrement - 1, !TableCreator->SupportsAutoIncrement());
    grdColumns->setColumnHidden(colDefault - 1, !TableCreator->SupportsDefaultValue());
    grdColumns->setColumnHidden(colNotNull - 1, !TableCreator->SupportsNotNull());
    // Tab 1 is the Indexes tab.
    pcTable->setTabVisible(1, TableCreator->SupportsIndexes());
  }

  // Every cell gets a new item; the grid takes ownership and deletes the item it replaces.
  grdColumns->setRowCount(static_cast<int>(Columns.size()));
  for (int r = 0; r < static_cast<int>(Columns.size()); ++r) {
    const TCreateTableColumn& c = Columns[static_cast<size_t>(r)];
    PutText(grdColumns, r, colFieldName - 1, c.FieldName, edit);
    PutText(grdColumns, r, colDataType - 1, c.DataType, edit);
    PutText(grdColumns, r, colDefault - 1, c.Default, edit);
    PutCheck(grdColumns, r, colNotNull - 1, c.NotNull, edit);
    PutCheck(grdColumns, r, colPrimaryKey - 1, c.PrimaryKey, edit);
    PutCheck(grdColumns, r, colAutoIncrement - 1, c.AutoIncrement, edit);
  }
  grdIndexes->setRowCount(static_cast<int>(Indexes.size()));
  for (int r = 0; r < static_cast<int>(Indexes.size()); ++r) {
    const TCreateTableIndex& i = Indexes[static_cast<size_t>(r)];
    PutText(grdIndexes, r, colIndexName - 1, i.IndexName, edit);
    PutText(grdIndexes, r, colIndexColumns - 1, i.Columns, edit);
    PutText(grdIndexes, r, colIndexType - 1, i.IndexType, edit);
  }

  // The saved tab and view come back, and only the panel for the chosen view is visible.
  pcTable->setCurrentIndex(Page);
  cbbChangeView->setCurrentIndex(SqlView ? 1 : 0);
  synSql->setPlainText(Q(SqlText));
  pnlDesign->setVisible(!SqlView);
  pnlSql->setVisible(SqlView);
  // A view-only dialog is titled with the table's name.
  setWindowTitle(ViewOnly ? tr("Table Struct") + " - " + Q(TableName) : tr("Create Table"));
  Showing = false;
}

void TCreateTableDlg::ColumnItemChanged(QTableWidgetItem* item) {
  // Only a user clearing a Not Null box gets through; changes to other columns, checks being set
  // and the refill itself are ignored.
  if (Showing || item->column() != colNotNull - 1 || item->checkState() == Qt::Checked) return;
  // After the grid has finished with the item: the handler refills the grid.
  const int row = item->row();
  // The row is captured by value, because the item may no longer exist when the deferred call
  // runs.
  QTimer::singleShot(0, this, [this, row] { NotNullCleared(row); });
}

void TCreateTableDlg::ShowProblem(const TCreateTableProblem& problem) {
  // The inherited handling runs first; then focus moves to the place the problem names.
  TCreateTableForm::ShowProblem(problem);
  switch (problem.Place) {
  case TCreateTableProblem::TableName:
    edtTableName->setFocus();
    break;
  case TCreateTableProblem::ColumnGrid:
  case TCreateTableProblem::IndexGrid: {
    const bool columns = problem.Place == TCreateTableProblem::ColumnGrid;
    QTableWidget* grid = columns ? grdColumns : grdIndexes;
    pcTable->setCurrentWidget(columns ? tsColumns : tsIndexes);
    // Problem columns count from 1 like the col constants, and a column of 0 or less goes to the
    // first one; a negative row leaves the current cell as it is.
    if (problem.Row >= 0) grid->setCurrentCell(problem.Row, std::max(0, problem.Column - 1));
    grid->setFocus();
    break;
  }
  default:
    break;
  }
}

std::string TCreateTableDlg::ShowExecuteForm(const std::string& script) {
  // The creator is handed over on every call, so the execute form works with the current one.
  ExecuteForm->TableCreator = TableCreator;
  return ExecuteForm->ShowScript(script);
}

void TCreateTableDlg::OKBtnClick() {
  // The dialog closes only when OkClick succeeds; otherwise it stays open.
  if (OkClick()) accept();
}

void TCreateTableDlg::CancelBtnClick() {
  reject();
}

// Cancel, Escape and closing the window all reach reject, so each way out calls CancelClick
// exactly once.
void TCreateTableDlg::reject() {
  CancelClick();
  QDialog::reject();
}
