#pragma once
// The connected database as a tree in the main window: the database at the root, under it
// "Tables" and "Views" with the objects of the chosen schema; the schema box above it and the
// tree's popup menu (Refresh, Create Table, Drop Table, View Table Struct, View Table Data).
// The controls belong to the main window; this object drives them.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TCreateTableDlg;
class TDBDictionary;
class TDBObjectFactory;
class TUniSqlExecutor;

class TDBObjectView : public QObject {
  Q_OBJECT
public:
  TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaBox, QMenu* popupMenu,
                QObject* owner = nullptr);
  ~TDBObjectView() override;

  QTreeWidget* Tree;
  QLabel* SchemaLabel;
  QComboBox* SchemaBox;
  QMenu* PopupMenu;
  std::function<void()> OnViewTableData;
  // Called when the selection changed, with whether a table or a view is selected.
  std::function<void(bool objectSelected)> OnSelectionChanged;
  TDBObjectFactory* Factory = nullptr;
  TDBDictionary* Dictionary = nullptr;
  std::unique_ptr<TUniSqlExecutor> SqlExecutor;
  // "View Table Struct": the create-table dialog in its view-only form, made once.
  std::unique_ptr<TCreateTableDlg> StructDialog;
  QAction* RefreshItem = nullptr;
  QAction* CreateTableItem = nullptr;
  QAction* DropTableItem = nullptr;
  QAction* ViewStructItem = nullptr;
  QAction* ViewDataItem = nullptr;

  // Image indexes of the nodes, kept as the nodes' icons.
  enum { imgDatabase, imgTables, imgViews, imgTable, imgView };

  void Bind(TDBObjectFactory* factory);
  void Clear();
  void RefreshTree();
  // Reads the schema list again (the chosen schema stays chosen) and then the tree.
  void ReloadSchemas();
  std::string SelectedTableName() const;
  std::string SelectedObjectName() const;
  std::string SelectedSchema() const;

  // The menu commands.
  void RefreshItemClick();
  void CreateTableItemClick();
  void DropTableItemClick();
  void ViewStructItemClick();

  // The schema box's choice: renames the root, switches the connection's database, reloads.
  void SchemaChange(int index);
  void SelectionChange();

private:
  QTreeWidgetItem* GroupNode(const char* text) const;
  QAction* NewItem(const QString& caption, const QString& hint);
  QWidget* Owner() const;
  // Runs a look-up of the database for the tree (Lookup.h): the window repaints meanwhile and
  // Escape ends it; Table names the table it reads or drops.
  void Lookup(const std::function<void()>& work, const std::string& table = {});
};
