#pragma once
// The wizard page "Set Target": the target table (or a new one, through the create-table hook),
// how the rows are loaded (Append, Replace, Update, Upsert with an update key), whether they go
// to the database or into an SQL script, and which source column fills which table field.
#include "session/LoadType.h"
#include "ui/WizardDlg.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;
class TDBDictionary;
class TFileNameEdit;
class TMapGrid;
class TSourceOptions;
class TTableDestOptions;
class TUniConnection;

class TSetTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSetTableDlg(QWidget* parent = nullptr);

  // "Create New Table": opens the create-table dialog for the schema and the source's columns
  // and returns the name of the table it created (empty when the user cancelled). Unset: the
  // button is hidden.
  using TCreateTableHook =
      std::function<std::string(const std::string& schema, TSourceOptions* source, QWidget* parent)>;
  static TCreateTableHook& CreateTableHook();

  // The data columns of the map grid.
  enum { colInclude = 0, colSource = 1, colField = 2, colDateFormat = 3, colNullIf = 4 };

  QLabel* lblDestSchema;
  QComboBox* cbbDestSchema;
  QComboBox* cbbDestTable;
  QToolButton* btnNewTable;
  QToolButton* btnRefreshTables;
  QComboBox* cbbLoadType;
  QLabel* lblUpdateKey;
  QComboBox* cbbUpdateKey;
  QGroupBox* rgSaveTo;
  QRadioButton* rbDatabaseTable;
  QRadioButton* rbSqlFile;
  QLabel* lblSqlFile;
  TFileNameEdit* edtSqlFile;
  QLabel* lblEncoding;
  QComboBox* cbbEncoding;
  TMapGrid* grdFieldMap;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;

  TSourceOptions* SourceOptions = nullptr;  // the session's
  TTableDestOptions* DestOptions = nullptr; // the session's
  TDBDictionary* Dictionary = nullptr;      // the destination's
  std::vector<std::string> TableFields;
  std::vector<std::string> TableFieldsLower;
  std::string CurrentSchema;
  std::string CurrentTable;

  bool CheckInputs();
  void FillSchemas();
  void SelectSchema(const std::string& name);
  void FillTables();
  void TableChanged();
  void TableChangedFromSession();
  void GuessTable();
  // The index of the first table named one of Names exactly, else of the first named so
  // without regard to case; -1 when none.
  int FindTable(const std::vector<std::string>& names) const;
  void AutoMapGrid();
  // The unique-key columns first, then the other fields of the table.
  void FillUpdateKeys(std::vector<std::string> keys);
  void btnRefreshTablesClick();
  void btnNewTableClick();
  void cbbLoadTypeChange();
  // The load type the list shows; none while nothing is chosen.
  std::optional<TLoadType> ShownLoadType() const;
  void rgSaveToClick();
  // "Unit Price (USD)" -> "Unit Price USD": the characters . : \ / become "_", brackets go.
  static std::string CleanName(const std::string& name);

protected:
  void InitPage(const TPageEntry& entry) override;
  void SaveToSession() override;
  bool Check() override { return CheckInputs(); }

private:
  // Runs a look-up of the target database for the page (Lookup.h): the window repaints, Cancel
  // ends it; Table names the table it reads.
  void Lookup(const std::function<void()>& work, const std::string& table = {});
  // Reads the fields of the target's table and its unique-key columns; on a failure the page
  // offers no field of it.
  std::vector<std::string> ReadTable();
  TUniConnection* DestConnection = nullptr; // the target's, from the page's entry
  // The table whose fields could not be read (another session held it locked).
  std::string UnreadTable;
  // The database of the logon: the schema of a session that names none.
  std::string LogonSchema;
  // The schema and table the boxes show become the target's.
  void TakeShownTable();
  void SetTableFields(std::vector<std::string> fields);
  // Lists the schemas (when the database has them) or the tables of Dictionary.
  void UseDictionary(TDBDictionary* dictionary);
  bool Filling = false;
  std::string SaveToText() const;
  void SelectText(QComboBox* box, const std::string& text);
};
