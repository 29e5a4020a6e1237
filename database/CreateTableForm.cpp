/*
 * Holds the create-table dialog's contents as plain fields and runs its logic without any window.
 * Each handler pulls the user's edits in with ReadControls, changes the fields, then pushes them
 * back with ShowContents. Columns come either from the command's source field list or from a table
 * description, with names normalized and made unique through the table creator. FillTableInfo
 * turns the grids back into a description, from which BuildScript has the creator produce the SQL.
 * OkClick checks every input, shows the script in the execute window and sets Created only when
 * that window answers "created"; Make obtains dialogs only through the process-wide maker.
 */
#include "database/CreateTableForm.h"

#include "core/Prompter.h"
#include "database/DBDictionary.h"
#include "database/DataStructUtil.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <exception>
#include <new>

using platform::rtl::SameText;
using platform::rtl::Trim;

namespace {

// A function-local static is initialised on first call, so the maker exists whenever SetMaker or
// Make first reaches it.
TCreateTableForm::Maker& FormMaker() {
  static TCreateTableForm::Maker maker;
  return maker;
}

// The texts the check-box cells hold.
std::string CheckText(bool checked) {
  return checked ? "1" : "0";
}

// The column names of an index's column list, each trimmed; empty pieces are left out.
std::vector<std::string> IndexColumnNames(const std::string& list) {
  // Example: " a, ,b," gives "a" and "b"; the blank piece and the empty piece after the last comma
  // are dropped.
  std::vector<std::string> names;
  size_t from = 0;
  // "<=" lets the piece after the last comma be read; from then passes the end and the loop stops.
  while (from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = Trim(list.substr(from, comma - from));
    if (!name.empty()) names.push_back(name);
    from = comma + 1;
  }
  return names;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

} // namespace

// ---------------------------------------------------------------- Execute SQL

bool TTableCreateExecution::ExecuteClick(const std::string& script) {
  if (Trim(script).empty()) {
    // Nothing would run, and "created" would not be true.
    ShowMessage("No SQL to execute.", TPromptKind::Warning);
    return false;
  }
  try {
    // With no creator, or a script that does not succeed, the result is "failed".
    if (TableCreator && TableCreator->Execute(script)) {
      ResultText = "created";
      return true;
    }
    ResultText = "failed";
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    // An exception shows its text and leaves ResultText as it was, so the window stays for another
    // try.
    ShowMessage(e.what(), TPromptKind::Error);
  }
  return false;
}

// ---------------------------------------------------------------- the dialog

void TCreateTableForm::SetMaker(Maker maker) {
  FormMaker() = std::move(maker);
}

std::unique_ptr<TCreateTableForm> TCreateTableForm::Make() {
  if (!FormMaker()) throw Exception("The create-table dialog is not available in this run.");
  return FormMaker()();
}

// "Auto Detect" always heads the mode list, and the mode is reset to it.
void TCreateTableForm::SetTableCreator(TTableCreator* creator) {
  TableCreator = creator;
  DataTypes = creator->DataTypes;
  FieldTypeModes = {AutoDetect};
  FieldTypeModes.insert(FieldTypeModes.end(), creator->FieldTypeModes.begin(), creator->FieldTypeModes.end());
  FieldTypeMode = AutoDetect;
  ShowContents();
}

void TCreateTableForm::LoadSchemas(TDBDictionary& dictionary, const std::string& selectSchema) {
  SchemaVisible = dictionary.SupportsSchema();
  Schemas.clear();
  Schema.clear();
  if (SchemaVisible) {
    Schemas = dictionary.GetSchemas();
    // The given schema wins, then the dictionary's current schema, then its default; with no
    // schema support the list and choice stay empty.
    Schema = !selectSchema.empty()               ? selectSchema
             : !dictionary.CurrentSchema.empty() ? dictionary.CurrentSchema
                                                 : dictionary.GetDefaultSchema();
  }
  ShowContents();
}

void TCreateTableForm::SetTableName(const std::string& name) {
  // Needs the table creator set first.
  TableName = TableCreator->NormalizeTableName(name);
  ShowContents();
}

void TCreateTableForm::FillColumns(const std::vector<std::string>& names, const TNameValueList& types,
                                   bool normalize) {
  Columns.clear();
  // Indexes are cleared too, since they refer to the columns being replaced.
  Indexes.clear();
  DetectedTypes.Clear();
  const int limit = TableCreator->GetMaxFieldNameLength();
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = normalize ? TableCreator->NormalizeFieldName(names[i]) : names[i];
    // A header cell left empty still names a column the user can recognise.
    if (normalize && name.empty()) name = TableCreator->NormalizeFieldName("Field_" + std::to_string(i));
    // Column names of MySQL ignore letter case: Amount and amount are one name.
    auto taken = [this](const std::string& n) {
      return std::any_of(Columns.begin(), Columns.end(),
                         [&](const TCreateTableColumn& c) { return SameText(c.FieldName, n); });
    };
    // Renaming repeats until no existing row matches case-insensitively; only normalized fills are
    // renamed.
    if (normalize)
      while (taken(name))
        name = MakeUniqueName(name, limit, 4);
    TCreateTableColumn column;
    column.FieldName = name;
    // The type is taken by position, so names[i] pairs with the list's i-th entry; an empty type
    // takes the creator's default.
    column.DataType =
        types.ValueFromIndex(i).empty() ? TableCreator->DefaultDataType : types.ValueFromIndex(i);
    // Remembered so "Auto Detect" can restore this type after a fixed mode overwrote it.
    column.DetectedType = column.DataType;
    // Keyed by the final, possibly renamed, name.
    DetectedTypes.Add(name, column.DataType);
    Columns.push_back(std::move(column));
  }
  FieldTypeMode = AutoDetect;
  Page = 0;
}

void TCreateTableForm::FillColumnsFromSource() {
  std::vector<std::string> names;
  for (size_t i = 0; i < SourceFields.Count(); ++i)
    names.push_back(SourceFields.Names(i));
  // Names and types both come from SourceFields in order, so repeated names keep their own types.
  FillColumns(names, SourceFields, true);
  ShowContents();
}

void TCreateTableForm::LoadTableInfo(const TTableInfo& info) {
  // The structure view shows the table as the server has it; a new table made after it gets
  // names that this database accepts.
  const bool normalize = !ViewOnly;
  // The description's schema replaces the selection when the schema box shows or the description
  // names one.
  if (SchemaVisible || !info.Schema.empty()) Schema = info.Schema;
  TableName = normalize ? TableCreator->NormalizeTableName(info.TableName) : info.TableName;
  TNameValueList types;
  for (const std::string& c : info.Columns)
    types.Add(c, info.Types.Values(c));
  FillColumns(info.Columns, types, normalize);
  // Row i still matches info.Columns[i], because FillColumns makes exactly one row per name, in
  // order.
  for (size_t i = 0; i < info.Columns.size(); ++i) {
    const std::string& c = info.Columns[i];
    Columns[i].Default = info.Defaults.Values(c);
    Columns[i].NotNull = CheckText(info.IsNotNull(c));
    Columns[i].PrimaryKey = CheckText(info.IsPrimaryKey(c));
    Columns[i].AutoIncrement = CheckText(info.IsAutoIncrement(c));
  }
  for (size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    TCreateTableIndex index;
    index.IndexName = info.IndexColumns.Names(i);
    index.Columns = info.IndexColumns.ValueFromIndex(i);
    // Index column lists are normalized only when the column names were.
    if (normalize) TableCreator->NormalizeName(index.Columns, index.Columns);
    index.IndexType = info.IndexTypes.Values(index.IndexName);
    Indexes.push_back(std::move(index));
  }
  ShowContents();
}

void TCreateTableForm::FillTableInfo(TTableInfo& info) const {
  info.Schema = Schema;
  info.TableName = Trim(TableName);
  // Every text is trimmed; flag cells pass on as "1" or "0".
  for (const TCreateTableColumn& row : Columns) {
    const std::string name = Trim(row.FieldName);
    info.Columns.push_back(name);
    info.Types.Add(name, Trim(row.DataType));
    info.NotNullFlags.Add(name, row.NotNull);
    info.PrimaryKeyFlags.Add(name, row.PrimaryKey);
    info.AutoIncrementFlags.Add(name, row.AutoIncrement);
    info.Defaults.Add(name, Trim(row.Default));
  }
  for (const TCreateTableIndex& row : Indexes) {
    const std::string name = Trim(row.IndexName);
    std::string columns;
    // Rebuilds the column list without blanks: " a, ,b" becomes "a,b".
    for (const std::string& c : IndexColumnNames(row.Columns))
      columns += (columns.empty() ? "" : ",") + c;
    info.IndexColumns.Add(name, columns);
    // Only the trimmed text "UNIQUE", compared case-sensitively, stays unique; every other text
    // becomes "NON_UNIQUE".
    info.IndexTypes.Add(name, Trim(row.IndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
}

void TCreateTableForm::SetViewOnly() {
  ViewOnly = true;
  ShowContents();
}

void TCreateTableForm::ResetView() {
  SqlView = false;
  ShowContents();
}

void TCreateTableForm::FieldTypeModeChange(const std::string& mode) {
  ReadControls();
  FieldTypeMode = mode;
  for (TCreateTableColumn& row : Columns) {
    // A fixed mode overwrites every row's type.
    if (mode != AutoDetect) {
      row.DataType = mode;
      continue;
    }
    const std::string detected =
        !row.DetectedType.empty() ? row.DetectedType : DetectedTypes.Values(Trim(row.FieldName));
    if (!detected.empty()) row.DataType = detected;
  }
  ShowContents();
}

void TCreateTableForm::NotNullCleared(int row) {
  ReadControls();
  if (row < 0 || row >= static_cast<int>(Columns.size())) return;
  TCreateTableColumn& column = Columns[static_cast<size_t>(row)];
  // Nothing changes while the row is still NOT NULL.
  if (column.NotNull == "1") return;
  // A column that may be null cannot stay a primary key or auto-increment.
  column.PrimaryKey = "0";
  column.AutoIncrement = "0";
  ShowContents();
}

namespace {
// Inserts an empty row below the current one (at the top of an empty grid, at the end when no
// row is current) and answers its index.
template <class T> int InsertRow(std::vector<T>& rows, int current) {
  size_t at = rows.size();
  if (rows.empty())
    at = 0;
  else if (current >= 0)
    at = std::min(static_cast<size_t>(current), rows.size() - 1) + 1;
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), T{});
  return static_cast<int>(at);
}

template <class T> bool DeleteRow(std::vector<T>& rows, int current, const char* message) {
  if (current < 0 || rows.empty()) {
    ShowMessage(message);
    return false;
  }
  rows.erase(rows.begin() +
             static_cast<std::ptrdiff_t>(std::min(static_cast<size_t>(current), rows.size() - 1)));
  return true;
}
} // namespace

int TCreateTableForm::InsertColumn(int currentRow) {
  ReadControls();
  const int at = InsertRow(Columns, currentRow);
  ShowContents();
  return at;
}

bool TCreateTableForm::DeleteColumn(int currentRow) {
  ReadControls();
  if (!DeleteRow(Columns, currentRow, "Please select the COLUMN you want to delete.")) return false;
  ShowContents();
  return true;
}

int TCreateTableForm::InsertIndex(int currentRow) {
  ReadControls();
  const int at = InsertRow(Indexes, currentRow);
  ShowContents();
  return at;
}

bool TCreateTableForm::DeleteIndex(int currentRow) {
  ReadControls();
  if (!DeleteRow(Indexes, currentRow, "Please select the INDEX you want to delete.")) return false;
  ShowContents();
  return true;
}

std::string TCreateTableForm::BuildScript() const {
  TTableInfo info;
  FillTableInfo(info);
  // The creator sees the description only while building; info is local, so the pointer is cleared
  // before it goes out of scope.
  TableCreator->SetTableInfo(&info);
  TableCreator->BuildCreateScript(info);
  TableCreator->SetTableInfo(nullptr);
  return TableCreator->GetScript();
}

void TCreateTableForm::ChangeView(bool sql) {
  ReadControls();
  TCreateTableProblem problem;
  // Only the names are checked for the SQL view, and nothing for the way back to the form.
  if (sql && !CheckNames(problem)) {
    // A script with a name that OK refuses is no script to read: the form stays.
    ShowContents();
    ShowProblem(problem);
    return;
  }
  SqlView = sql;
  // The script is rebuilt from the current contents each time the SQL view is chosen.
  if (sql) SqlText = BuildScript();
  ShowContents();
}

namespace {

// Where the first problem of the form is and what it is; false, for the check's answer.
bool Refuse(TCreateTableProblem& problem, TCreateTableProblem::TPlace place, int row, int column,
            const std::string& message) {
  problem.Place = place;
  problem.Row = row;
  problem.Column = column;
  problem.Message = message;
  return false;
}

} // namespace

bool TCreateTableForm::CheckNames(TCreateTableProblem& problem) const {
  auto fail = [&](TCreateTableProblem::TPlace place, int row, int column, const std::string& message) {
    return Refuse(problem, place, row, column, message);
  };
  std::string message;
  const std::string table = Trim(TableName);
  // Empty names are skipped here and left to CheckInputs.
  if (!table.empty()) TableCreator->CheckTableName(table, message);
  // One message serves all checks; the first name that sets it ends the check.
  if (!message.empty()) return fail(TCreateTableProblem::TableName, -1, -1, message);
  for (size_t i = 0; i < Columns.size(); ++i) {
    const std::string name = Trim(Columns[i].FieldName);
    if (!name.empty()) TableCreator->CheckFieldName(name, message);
    if (!message.empty())
      return fail(TCreateTableProblem::ColumnGrid, static_cast<int>(i), colFieldName,
                  message + " Row: " + std::to_string(i + 1));
  }
  for (size_t i = 0; i < Indexes.size(); ++i) {
    const std::string name = Trim(Indexes[i].IndexName);
    if (!name.empty()) TableCreator->CheckIndexName(name, message);
    if (!message.empty())
      return fail(TCreateTableProblem::IndexGrid, static_cast<int>(i), colIndexName,
                  message + " Row: " + std::to_string(i + 1));
  }
  return true;
}

bool TCreateTableForm::CheckInputs(TCreateTableProblem& problem) const {
  auto fail = [&](TCreateTableProblem::TPlace place, int row, int column, const std::string& message) {
    return Refuse(problem, place, row, column, message);
  };
  std::string message;
  const std::string table = Trim(TableName);
  // The order follows the dialog: table name, then the columns, then the indexes.
  if (table.empty()) return fail(TCreateTableProblem::TableName, -1, -1, "Please input Table Name");
  TableCreator->CheckTableName(table, message);
  if (!message.empty()) return fail(TCreateTableProblem::TableName, -1, -1, message);
  // Problem.Row stays -1 here: no row is at fault.
  if (Columns.empty()) return fail(TCreateTableProblem::ColumnGrid, -1, -1, "No Field, Please add");

  for (size_t i = 0; i < Columns.size(); ++i) {
    const int row = static_cast<int>(i);
    const std::string r = std::to_string(i + 1);
    const std::string name = Trim(Columns[i].FieldName);
    const std::string type = Trim(Columns[i].DataType);
    if (name.empty())
      return fail(TCreateTableProblem::ColumnGrid, row, colFieldName, "Please input Field Name, Row: " + r);
    TableCreator->CheckFieldName(name, message);
    if (!message.empty())
      return fail(TCreateTableProblem::ColumnGrid, row, colFieldName, message + " Row: " + r);
    if (type.empty())
      return fail(TCreateTableProblem::ColumnGrid, row, colDataType, "Please select Data Type, Row: " + r);
    // Types are matched case-insensitively against the creator's non-key types.
    const bool nonKey = std::any_of(TableCreator->NonKeyTypes.begin(), TableCreator->NonKeyTypes.end(),
                                    [&](const std::string& t) { return SameText(t, type); });
    if (nonKey && Columns[i].PrimaryKey == "1")
      return fail(TCreateTableProblem::ColumnGrid, row, colPrimaryKey,
                  "can not set primary key to data type " + type);
    // The server takes Amount and amount for one column.
    for (size_t q = 0; q < i; ++q)
      if (SameText(Trim(Columns[q].FieldName), name))
        return fail(TCreateTableProblem::ColumnGrid, row, colFieldName,
                    "Duplicate column name " + Quoted(name) + " at row " + std::to_string(q + 1) +
                        " and row " + r);
  }

  for (size_t i = 0; i < Indexes.size(); ++i) {
    const int row = static_cast<int>(i);
    const std::string r = std::to_string(i + 1);
    const std::string name = Trim(Indexes[i].IndexName);
    if (name.empty())
      return fail(TCreateTableProblem::IndexGrid, row, colIndexName, "Please input Index Name, Row: " + r);
    TableCreator->CheckIndexName(name, message);
    if (!message.empty())
      return fail(TCreateTableProblem::IndexGrid, row, colIndexName, message + " Row: " + r);
    const std::vector<std::string> columns = IndexColumnNames(Indexes[i].Columns);
    // A list that holds only commas or blanks counts as empty.
    if (columns.empty())
      return fail(TCreateTableProblem::IndexGrid, row, colIndexColumns, "Please input Columns, Row: " + r);
    // Caught here, before the table is made, rather than by the server after it.
    for (const std::string& c : columns)
      if (std::none_of(Columns.begin(), Columns.end(),
                       [&](const TCreateTableColumn& k) { return SameText(Trim(k.FieldName), c); }))
        return fail(TCreateTableProblem::IndexGrid, row, colIndexColumns,
                    "Unknown column " + Quoted(c) + " in Columns, Row: " + r);
    // Index names clash case-insensitively, reported at the later row.
    for (size_t q = 0; q < i; ++q)
      if (SameText(Trim(Indexes[q].IndexName), name))
        return fail(TCreateTableProblem::IndexGrid, row, colIndexName,
                    "Duplicate index name " + Quoted(name) + " at row " + std::to_string(q + 1) +
                        " and row " + r);
  }
  return true;
}

void TCreateTableForm::ShowProblem(const TCreateTableProblem& problem) {
  // The base only shows the message; a window puts the focus where the problem is.
  ShowMessage(problem.Message);
}

bool TCreateTableForm::OkClick() {
  // A view-only dialog closes at once, with no checks and Created left as it was.
  if (ViewOnly) return true;
  // Reset first so a failed retry does not keep an earlier success.
  Created = false;
  ReadControls();
  TCreateTableProblem problem;
  if (!CheckInputs(problem)) {
    ShowProblem(problem);
    return false;
  }
  const std::string result = ShowExecuteForm(BuildScript());
  const std::string name = Trim(TableName);
  // "canceled" shows nothing and keeps the dialog open.
  if (result == "created") {
    ShowMessage("Table " + name + " created.");
    Created = true;
    return true;
  }
  if (result == "failed") ShowMessage("Table " + name + " create failed.");
  return false;
}
