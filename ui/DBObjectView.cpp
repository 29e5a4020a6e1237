/*
 * Drives the database object tree of the main window. Bind fills the schema box, adds the popup
 * actions once, builds a root named after the database with Tables and Views folders, and lists
 * their objects through RefreshTree. Server work goes through Lookup, which hands it to TLookup
 * with the window and the factory's connection. Clear empties the controls and disables the
 * actions but keeps them. Factory and Dictionary stay null from Clear until the next Bind. The
 * popup actions read and change the database: create, drop, view structure and view data.
 */
#include "ui/DBObjectView.h"

#include "core/Prompter.h"
#include "database/CreateTableCommand.h"
#include "database/DBDictionary.h"
#include "database/DBLogon.h"
#include "database/DBObjectFactory.h"
#include "database/TableInfo.h"
#include "database/UniSqlExecutor.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "ui/CreateTableDlg.h"
#include "ui/FormHelpers.h"
#include "ui/Lookup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

// The hourglass while the server answers, restored also when it fails.
QIcon NodeIcon(int image) {
  // Maps a node kind to a standard style icon. Kinds without a case, such as imgView, get the link
  // icon.
  QStyle* s = QApplication::style();
  switch (image) {
  case TDBObjectView::imgDatabase:
    return s->standardIcon(QStyle::SP_DriveHDIcon);
  case TDBObjectView::imgTables:
  case TDBObjectView::imgViews:
    return s->standardIcon(QStyle::SP_DirIcon);
  case TDBObjectView::imgTable:
    return s->standardIcon(QStyle::SP_FileIcon);
  default:
    return s->standardIcon(QStyle::SP_FileLinkIcon);
  }
}

} // namespace

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaBox, QMenu* popupMenu,
                             QObject* owner)
    : QObject(owner), Tree(tree), SchemaLabel(schemaLabel), SchemaBox(schemaBox), PopupMenu(popupMenu),
      SqlExecutor(std::make_unique<TUniSqlExecutor>()) {
  // Without a parent: it lives exactly as long as this object.
  StructDialog = std::make_unique<TCreateTableDlg>();
  // The shared dialog only ever shows existing tables here, never creates them.
  StructDialog->SetViewOnly();
  Tree->setHeaderHidden(true);
  Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Tree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu->exec(Tree->viewport()->mapToGlobal(pos)); });
  connect(Tree, &QTreeWidget::itemSelectionChanged, this, &TDBObjectView::SelectionChange);
  connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (Factory && OnViewTableData) OnViewTableData();
  });
  // activated fires only on the user's choice, so the box being filled in code does not switch
  // schemas.
  connect(SchemaBox, &QComboBox::activated, this, &TDBObjectView::SchemaChange);
}

TDBObjectView::~TDBObjectView() = default;

// The tree's top-level window serves as the parent for lookups and as the area the structure
// dialog is centred on.
QWidget* TDBObjectView::Owner() const {
  return Tree->window();
}

void TDBObjectView::Lookup(const std::function<void()>& work, const std::string& table) {
  // With no factory bound, TLookup gets a null connection.
  TLookup::Run(Owner(), Factory ? Factory->GetConnection() : nullptr, work, table);
}

// The action belongs to the popup menu and is appended at its end; Bind moves it afterwards.
QAction* TDBObjectView::NewItem(const QString& caption, const QString& hint) {
  auto* item = new QAction(caption, PopupMenu);
  item->setToolTip(hint);
  item->setStatusTip(hint);
  PopupMenu->addAction(item);
  return item;
}

// factory must not be null: it is dereferenced at once. All server data is gathered in one Lookup
// before any control changes.
void TDBObjectView::Bind(TDBObjectFactory* factory) {
  Factory = factory;
  Dictionary = factory->GetDictionary();
  SqlExecutor->SetConnection(factory->GetConnection());

  SchemaBox->clear();
  const bool schemas = Dictionary->SupportsSchema();
  std::vector<std::string> schemaList;
  std::string current, database;
  Lookup([&] {
    if (schemas) {
      schemaList = Dictionary->GetSchemas();
      current = Dictionary->GetDefaultSchema();
    }
    database = Dictionary->GetDatabaseName();
  });
  SchemaLabel->setVisible(schemas);
  SchemaBox->setVisible(schemas);
  if (schemas) {
    for (const std::string& s : schemaList)
      SchemaBox->addItem(QString::fromStdString(s));
    // findText gives -1 when the default schema is not listed; the box then selects nothing and
    // CurrentSchema becomes empty.
    SchemaBox->setCurrentIndex(SchemaBox->findText(QString::fromStdString(current)));
    SchemaBox->setEnabled(true);
    Dictionary->CurrentSchema = SchemaBox->currentText().toStdString();
  }

  if (!RefreshItem) {
    // Made once, at the top of the popup, and reused by every later logon.
    QAction* first = PopupMenu->actions().isEmpty() ? nullptr : PopupMenu->actions().front();
    RefreshItem = NewItem(tr("Refresh"), tr("Refresh Object Tree"));
    CreateTableItem = NewItem(tr("Create Table"), tr("Create New Table"));
    DropTableItem = NewItem(tr("Drop Table"), tr("Drop Table"));
    ViewStructItem = NewItem(tr("View Table Struct"), tr("View Table Struct"));
    ViewDataItem = NewItem(tr("View Table Data"), tr("View Table Data"));
    if (first)
      for (QAction* a : {RefreshItem, CreateTableItem, DropTableItem, ViewStructItem, ViewDataItem}) {
        PopupMenu->removeAction(a);
        PopupMenu->insertAction(first, a);
      }
    connect(RefreshItem, &QAction::triggered, this, &TDBObjectView::RefreshItemClick);
    connect(CreateTableItem, &QAction::triggered, this, &TDBObjectView::CreateTableItemClick);
    connect(DropTableItem, &QAction::triggered, this, &TDBObjectView::DropTableItemClick);
    connect(ViewStructItem, &QAction::triggered, this, &TDBObjectView::ViewStructItemClick);
    connect(ViewDataItem, &QAction::triggered, this, [this] {
      if (OnViewTableData) OnViewTableData();
    });
  }
  // The folders show an expand indicator even when they have no children, so an empty schema still
  // looks expandable.
  Tree->clear();
  auto* root = new QTreeWidgetItem(Tree, {QString::fromStdString(database)});
  root->setIcon(0, NodeIcon(imgDatabase));
  for (auto [text, image] : {std::pair{"Tables", int(imgTables)}, std::pair{"Views", int(imgViews)}}) {
    auto* node = new QTreeWidgetItem(root, {QString(text)});
    node->setIcon(0, NodeIcon(image));
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  RefreshTree();

  // The actions are enabled again after Clear disabled them.
  for (QAction* a : {RefreshItem, CreateTableItem, DropTableItem, ViewStructItem, ViewDataItem})
    a->setEnabled(true);
  // For ODBC only Refresh and View Table Data stay visible.
  const bool odbc = Dictionary->GetProviderName() == "ODBC";
  CreateTableItem->setVisible(!odbc);
  DropTableItem->setVisible(!odbc);
  ViewStructItem->setVisible(!odbc);
  // The enabled state is recomputed from the new, empty selection, and the listener is told.
  SelectionChange();
}

void TDBObjectView::Clear() {
  SchemaBox->clear();
  Tree->clear();
  for (QAction* a : {RefreshItem, CreateTableItem, DropTableItem, ViewStructItem, ViewDataItem})
    if (a) a->setEnabled(false);
  Factory = nullptr;
  Dictionary = nullptr;
  SqlExecutor->SetConnection(nullptr);
}

// Finds a folder by its shown text among the root's children; it returns null when the tree has no
// root or no folder with that text.
QTreeWidgetItem* TDBObjectView::GroupNode(const char* text) const {
  QTreeWidgetItem* root = Tree->topLevelItem(0);
  if (!root) return nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == text) return root->child(i);
  return nullptr;
}

void TDBObjectView::RefreshTree() {
  if (!Dictionary) return;
  // The schema is taken from the box's text, so an empty selection queries with an empty schema.
  const std::string schema = SchemaBox->currentText().toStdString();
  struct TGroup {
    const char* Text;
    int Image;
    std::vector<std::string> Names;
  };
  // Both lists are read before the tree changes, so a failing query leaves the tree as it was.
  TGroup groups[] = {{"Tables", imgTable, {}}, {"Views", imgView, {}}};
  Lookup([&] {
    groups[0].Names = Dictionary->GetTables(schema);
    groups[1].Names = Dictionary->GetViews(schema);
  });
  for (TGroup& g : groups) {
    QTreeWidgetItem* node = GroupNode(g.Text);
    if (!node) continue;
    // takeChildren detaches the old items and qDeleteAll frees them before the new list is added.
    qDeleteAll(node->takeChildren());
    for (const std::string& name : g.Names) {
      auto* item = new QTreeWidgetItem(node, {QString::fromStdString(name)});
      item->setIcon(0, NodeIcon(g.Image));
    }
  }
  if (QTreeWidgetItem* root = Tree->topLevelItem(0)) root->setExpanded(true);
}

std::string TDBObjectView::SelectedObjectName() const {
  QTreeWidgetItem* item = Tree->currentItem();
  // Only grandchildren of the root are objects. For root → Tables → orders, selecting "orders"
  // gives its name, while selecting "Tables" or the root gives empty text.
  if (!item || !item->isSelected() || !item->parent() || !item->parent()->parent()) return std::string();
  return item->text(0).toStdString();
}

std::string TDBObjectView::SelectedTableName() const {
  QTreeWidgetItem* item = Tree->currentItem();
  // item is dereferenced only after SelectedObjectName has proved that it and its parent exist. A
  // view's name yields empty text.
  if (SelectedObjectName().empty() || item->parent()->text(0) != "Tables") return std::string();
  return item->text(0).toStdString();
}

std::string TDBObjectView::SelectedSchema() const {
  return SchemaBox->currentText().toStdString();
}

void TDBObjectView::SchemaChange(int index) {
  if (!Factory || index < 0) return;
  const std::string schema = SchemaBox->itemText(index).toStdString();
  // The root caption shows the chosen schema before the server switches to it. Errors other than
  // EAbort leave this method uncaught.
  if (QTreeWidgetItem* root = Tree->topLevelItem(0)) root->setText(0, QString::fromStdString(schema));
  try {
    Lookup([&] { Factory->GetLogon()->SelectDatabase(schema); });
    RefreshTree();
  } catch (const EAbort&) {
    return; // ended by the user (Escape): the tree stays as it was
  }
  // CurrentSchema is updated only after the switch and the refresh succeeded.
  Dictionary->CurrentSchema = schema;
}

void TDBObjectView::ReloadSchemas() {
  if (!Dictionary) return;
  if (Dictionary->SupportsSchema()) {
    std::vector<std::string> schemas;
    try {
      Lookup([&] { schemas = Dictionary->GetSchemas(); });
    } catch (const EAbort&) {
      return;
    } catch (const std::exception& e) {
      RethrowIfOutOfMemory(e);
      ShowMessage(e.what(), TPromptKind::Error);
      return;
    }
    const QString current = SchemaBox->currentText();
    // No signals come from the box while it is cleared and refilled.
    const QSignalBlocker quiet(SchemaBox);
    SchemaBox->clear();
    for (const std::string& s : schemas)
      SchemaBox->addItem(QString::fromStdString(s));
    // A schema that was dropped leaves the box showing its name no longer.
    SchemaBox->setCurrentIndex(SchemaBox->findText(current, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  }
  try {
    // The tree is refreshed even for providers without schemas.
    RefreshTree();
  } catch (const EAbort&) {
    // Ended by the user (Escape): the tree stays as it was.
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    ShowMessage(e.what(), TPromptKind::Error);
  }
}

void TDBObjectView::SelectionChange() {
  const std::string table = SelectedTableName();
  // Drop and View Table Struct need a table, while View Table Data accepts views too.
  if (DropTableItem) DropTableItem->setEnabled(!table.empty());
  if (ViewStructItem) ViewStructItem->setEnabled(!table.empty());
  // A folder of the tree (Tables, Views) has no data to show.
  const bool object = !SelectedObjectName().empty();
  if (ViewDataItem) ViewDataItem->setEnabled(object);
  // Selecting a view or a folder sets CurrentTable to empty text.
  if (Dictionary) Dictionary->CurrentTable = table;
  if (OnSelectionChanged) OnSelectionChanged(object);
}

void TDBObjectView::RefreshItemClick() {
  // Only EAbort is caught here; any other failure leaves this method.
  try {
    RefreshTree();
  } catch (const EAbort&) {
    // Ended by the user (Escape): the tree stays as it was.
  }
}

void TDBObjectView::CreateTableItemClick() {
  if (!Factory) return;
  try {
    TNewTableCreator creator;
    creator.Factory = Factory;
    // Failures are shown as messages, and the tree is refreshed afterwards in either case.
    creator.Execute();
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    ShowMessage(e.what(), TPromptKind::Error);
  }
  RefreshTree();
}

void TDBObjectView::DropTableItemClick() {
  const std::string name = SelectedTableName();
  if (name.empty()) {
    ShowMessage("Please select a table.");
    return;
  }
  TPromptRequest request;
  request.Kind = TPromptKind::Confirmation;
  request.Text = "Drop table " + name + "?";
  request.Buttons = {TPromptButton::Ok, TPromptButton::Cancel};
  // Cancel is the default, so pressing Enter does not drop the table.
  request.DefaultButton = TPromptButton::Cancel;
  if (Prompter().Ask(request) != TPromptButton::Ok) return;
  try {
    const std::string script = Dictionary->GetDropTableSql(SelectedSchema(), name);
    // The drop script comes from the dictionary for the box's schema and runs under Lookup with
    // the table's name. The tree is refreshed only when it succeeded.
    Lookup([&] { SqlExecutor->ExecuteScript(script); }, name);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    ShowMessage(e.what(), TPromptKind::Error);
    return;
  }
  RefreshTree();
}

void TDBObjectView::ViewStructItemClick() {
  const std::string name = SelectedTableName();
  if (name.empty()) {
    ShowMessage("Please select a table.");
    return;
  }
  std::unique_ptr<TTableInfo> info;
  std::unique_ptr<TTableCreator> creator;
  try {
    const std::string schema = SelectedSchema();
    Lookup([&] { info = Dictionary->GetTableInfo(schema, name); }, name);
    // A database type without a table creator is reported as an error message and no dialog is
    // shown.
    creator = TDBObjectFactory::NewTableCreator(Factory->GetDBType());
    if (!creator)
      throw std::runtime_error("Table structures are not shown for " + Factory->GetDBType() + ".");
    StructDialog->SetTableCreator(creator.get());
    StructDialog->LoadSchemas(*Dictionary);
    StructDialog->LoadTableInfo(*info);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    ShowMessage(e.what(), TPromptKind::Error);
    return;
  }
  // Centres the dialog on the main window.
  StructDialog->move(Owner()->frameGeometry().center() - StructDialog->rect().center());
  StructDialog->ShowModal();
  StructDialog->ResetView();
  // creator is destroyed when this method returns, so the dialog's pointer to it is cleared after
  // the dialog closed and was reset.
  StructDialog->TableCreator = nullptr;
}
