#pragma once
// The create-table dialog as the program sees it, without its window: the contents of its two
// grids and boxes, the proposal of columns from a source, the conversion to and from a table
// description, the checks of the OK button and the run of the script. The window run registers
// the maker of the real dialog, which shows these contents and reads them back; tests use a
// subclass of their own.
#include "database/TableCreator.h"
#include "database/TableInfo.h"
#include "platform/rtl/NameValueList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDBDictionary;

// One row of the column grid, as texts. Check-box cells hold "1" or "0".
struct TCreateTableColumn {
  std::string FieldName;
  std::string DataType;
  std::string Default;
  std::string NotNull = "0";
  std::string PrimaryKey = "0";
  std::string AutoIncrement = "0";
  // The type proposed for the row when it was filled, restored by "Auto Detect"; empty for a
  // row the user inserted.
  std::string DetectedType;
};

// One row of the index grid.
struct TCreateTableIndex {
  std::string IndexName;
  std::string Columns; // column names joined with ","
  std::string IndexType = "NON_UNIQUE";
};

// What a failed check reports and where the user must look.
struct TCreateTableProblem {
  enum TPlace { None, TableName, ColumnGrid, IndexGrid };
  TPlace Place = None;
  int Row = -1;    // 0-based data row
  int Column = -1; // grid column, as numbered below
  std::string Message;
};

// The "Execute SQL" window's work: runs the script as the user left it.
class TTableCreateExecution {
public:
  virtual ~TTableCreateExecution() = default;
  TTableCreator* TableCreator = nullptr; // not owned
  std::string ResultText;                // "created", "failed" or "canceled"

  // The Execute button: true when the script ran and the window closes. A failing statement's
  // error is shown as plain text and the window stays open for another try.
  bool ExecuteClick(const std::string& script);
  void CancelClick() { ResultText = "canceled"; }
};

class TCreateTableForm {
public:
  using Maker = std::function<std::unique_ptr<TCreateTableForm>()>;
  static constexpr const char* AutoDetect = "Auto Detect";
  // Grid columns; column 0 is the fixed numbering column.
  enum { colFieldName = 1, colDataType, colDefault, colNotNull, colPrimaryKey, colAutoIncrement };
  enum { colIndexName = 1, colIndexColumns, colIndexType };

  virtual ~TCreateTableForm() = default;

  TTableCreator* TableCreator = nullptr; // not owned
  TNameValueList SourceFields;           // name = type, as the command proposes them
  TNameValueList DetectedTypes;          // column name = proposed type
  bool ViewOnly = false;
  bool Created = false; // a script ran with success

  // The contents of the controls.
  bool SchemaVisible = false;
  std::vector<std::string> Schemas;
  std::string Schema;
  std::string TableName;
  std::vector<std::string> DataTypes;      // the "Data Type" pick list
  std::vector<std::string> FieldTypeModes; // "Auto Detect", then the creator's modes
  std::string FieldTypeMode = AutoDetect;
  std::vector<TCreateTableColumn> Columns;
  std::vector<TCreateTableIndex> Indexes;
  int Page = 0;         // the grid page shown: 0 "Columns", 1 "Indexes"
  bool SqlView = false; // "View SQL" chosen
  std::string SqlText;  // the SQL view's text

  void SetTableCreator(TTableCreator* creator);
  // Schemas of the dictionary (when it has any); SelectSchema, when given, wins over the
  // dictionary's current schema.
  void LoadSchemas(TDBDictionary& dictionary, const std::string& selectSchema = {});
  void SetTableName(const std::string& name);
  std::string GetTableName() const { return TableName; }
  void SetSourceFields(const TNameValueList& list) { SourceFields = list; }
  void FillColumnsFromSource();
  void LoadTableInfo(const TTableInfo& info);
  void FillTableInfo(TTableInfo& info) const;
  void SetViewOnly();
  void ResetView();

  // The handlers of the controls; each reads the controls first and shows the result.
  void FieldTypeModeChange(const std::string& mode);
  void NotNullCleared(int row);
  // Insert: the new row's index. Delete: false (and the user told) when no row is current.
  int InsertColumn(int currentRow);
  bool DeleteColumn(int currentRow);
  int InsertIndex(int currentRow);
  bool DeleteIndex(int currentRow);
  // To the script (refused, with the problem shown, while a name given holds what no name may)
  // or back to the form.
  void ChangeView(bool sql);
  // True when the names given (table, fields, indexes) are names the server takes; empty ones
  // are left to CheckInputs.
  bool CheckNames(TCreateTableProblem& problem) const;
  // True when every input is acceptable; else Problem says what and where, in the order the
  // user reads the dialog.
  bool CheckInputs(TCreateTableProblem& problem) const;
  // The OK button: true when the dialog closes.
  bool OkClick();
  void CancelClick() { Created = false; }

  // What a window supplies. ShowModal shows the dialog until OK or Cancel closes it.
  virtual void ShowModal() = 0;
  // Moves what the user changed into the fields above; the handlers call it first.
  virtual void ReadControls() {}
  // Shows the fields above in the controls.
  virtual void ShowContents() {}
  // Tells the user (a message box) and puts the focus where the problem is.
  virtual void ShowProblem(const TCreateTableProblem& problem);
  // Shows the script in the "Execute SQL" window until it ran or the user cancelled; the
  // execution's result text.
  virtual std::string ShowExecuteForm(const std::string& script) = 0;

  // The window run registers the maker of its dialog; none is registered otherwise.
  static void SetMaker(Maker maker);
  // Raises when no maker is registered (a run without windows).
  static std::unique_ptr<TCreateTableForm> Make();

private:
  void FillColumns(const std::vector<std::string>& names, const TNameValueList& types, bool normalize);
  std::string BuildScript() const;
};
