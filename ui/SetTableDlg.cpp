/*
 * The wizard page for the destination: schema, table, load type, update key, whether to write to
 * the table or to an SQL file, and the map from source columns to table fields. InitPage takes the
 * page's entry. A session fills the widgets from its saved options; otherwise a table whose name
 * matches the source item is looked for. Choosing a table reads its structure and unique keys
 * through Lookup, then fills the field pick list and the update keys, and maps the columns by
 * name. Filling is set while the code itself changes the table box, so its change handler does not
 * read the table again. CheckInputs checks the page before Next, and SaveToSession writes the
 * choices and the included rows into the options.
 */
#include "ui/SetTableDlg.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "database/DBDictionary.h"
#include "database/DBObjectFactory.h"
#include "database/DBTableStruct.h"
#include "database/DestTableOptions.h"
#include "database/TableDestOptions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSession.h"
#include "session/LoadType.h"
#include "session/SourceOptions.h"
#include "source/DateFormatMatcher.h"
#include "ui/FieldsMapper.h"
#include "ui/FileNameEdit.h"
#include "ui/FormHelpers.h"
#include "ui/Lookup.h"
#include "ui/SchemaChange.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

using platform::rtl::LowerCase;
using platform::rtl::Trim;

namespace {

// A pick-only box at least 16 characters wide, so that a short list does not shrink it.
QComboBox* PickOnly(const QString& name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(false);
  box->setMinimumContentsLength(16);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return box;
}

// Index of the first exact, case-sensitive match, or -1 when there is none.
int IndexOf(const std::vector<std::string>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  return -1;
}

// A copy of Text with every From replaced by To.
std::string Replaced(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

} // namespace

// One hook for every dialog; when it is empty, the Create New Table button is hidden.
TSetTableDlg::TCreateTableHook& TSetTableDlg::CreateTableHook() {
  static TCreateTableHook hook;
  return hook;
}

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SetTableDlg");
  lblDestSchema = new QLabel(tr("Schema"), pnlClient);
  cbbDestSchema = PickOnly("cbbDestSchema", pnlClient);
  lblDestSchema->setBuddy(cbbDestSchema);
  auto* lblTable = new QLabel(tr("Table"), pnlClient);
  cbbDestTable = PickOnly("cbbDestTable", pnlClient);
  cbbDestTable->setMinimumContentsLength(24);
  lblTable->setBuddy(cbbDestTable);
  btnNewTable = new QToolButton(pnlClient);
  btnNewTable->setObjectName("btnNewTable");
  btnNewTable->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  btnNewTable->setToolTip(tr("Create New Table"));
  btnRefreshTables = new QToolButton(pnlClient);
  btnRefreshTables->setObjectName("btnRefreshTables");
  btnRefreshTables->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  btnRefreshTables->setToolTip(tr("Refresh Tables"));
  auto* lblLoadType = new QLabel(tr("Load Type"), pnlClient);
  cbbLoadType = PickOnly("cbbLoadType", pnlClient);
  // The items are the names of LoadTypes in that order; ShownLoadType parses the shown text back.
  for (const TLoadType type : LoadTypes)
    cbbLoadType->addItem(LoadTypeName(type));
  lblLoadType->setBuddy(cbbLoadType);
  lblUpdateKey = new QLabel(tr("Update Key"), pnlClient);
  lblUpdateKey->setObjectName("lblUpdateKey");
  cbbUpdateKey = PickOnly("cbbUpdateKey", pnlClient);
  lblUpdateKey->setBuddy(cbbUpdateKey);
  // Hidden until a load type that uses an update key is shown (cbbLoadTypeChange).
  lblUpdateKey->hide();
  cbbUpdateKey->hide();
  rgSaveTo = new QGroupBox(tr("Save To"), pnlClient);
  rgSaveTo->setObjectName("rgSaveTo");
  rbDatabaseTable = new QRadioButton("Database Table", rgSaveTo);
  rbDatabaseTable->setObjectName("rbDatabaseTable");
  rbSqlFile = new QRadioButton("SQL File", rgSaveTo);
  rbSqlFile->setObjectName("rbSqlFile");
  rbDatabaseTable->setChecked(true);
  auto* saveTo = new QHBoxLayout(rgSaveTo);
  saveTo->addWidget(rbDatabaseTable);
  saveTo->addWidget(rbSqlFile);
  lblSqlFile = new QLabel(tr("SQL File"), pnlClient);
  edtSqlFile = new TFileNameEdit(TFileDialogKind::Save, pnlClient);
  edtSqlFile->setObjectName("edtSqlFile");
  edtSqlFile->Filter = "SQL files (*.sql)|*.sql";
  edtSqlFile->DefaultExt = "sql";
  edtSqlFile->InitialDir = GetUserDocumentsDir();
  lblSqlFile->setBuddy(edtSqlFile->Edit);
  lblEncoding = new QLabel(tr("Encoding"), pnlClient);
  cbbEncoding = PickOnly("cbbEncoding", pnlClient);
  cbbEncoding->addItems({"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"});
  lblEncoding->setBuddy(cbbEncoding);
  auto* lblMap = new QLabel(tr("Columns Map"), pnlClient);
  grdFieldMap = new TMapGrid(pnlClient);
  grdFieldMap->setObjectName("grdFieldMap");
  using K = TMapGrid::TColumnKind;
  // One kind per header, in the same order; the field and date-format columns pick from lists.
  grdFieldMap->SetColumns({"Include", "Source Column", "Table Field", "Date Format", "NULLIF"},
                          {K::Check, K::ReadOnly, K::PickList, K::PickList, K::Text});
  grdFieldMap->setColumnWidth(colInclude, fontMetrics().horizontalAdvance("Include") + 24);
  for (int c : {colSource, colField, colDateFormat})
    grdFieldMap->setColumnWidth(c, fontMetrics().averageCharWidth() * 24);
  btnSelectAll = new QPushButton(tr("Select All"), pnlClient);
  btnSelectAll->setObjectName("btnSelectAll");
  btnSelectNone = new QPushButton(tr("Select None"), pnlClient);
  btnSelectNone->setObjectName("btnSelectNone");

  auto* top = new QGridLayout;
  top->addWidget(lblDestSchema, 0, 0);
  top->addWidget(cbbDestSchema, 0, 1);
  top->addWidget(lblTable, 1, 0);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(cbbDestTable, 1);
  tableRow->addWidget(btnNewTable);
  tableRow->addWidget(btnRefreshTables);
  top->addLayout(tableRow, 1, 1);
  top->addWidget(lblLoadType, 2, 0);
  top->addWidget(cbbLoadType, 2, 1);
  top->addWidget(lblUpdateKey, 3, 0);
  top->addWidget(cbbUpdateKey, 3, 1);
  top->addWidget(rgSaveTo, 0, 2, 2, 2);
  top->addWidget(lblSqlFile, 2, 2);
  top->addWidget(edtSqlFile, 2, 3);
  top->addWidget(lblEncoding, 3, 2);
  top->addWidget(cbbEncoding, 3, 3, Qt::AlignLeft);
  top->setColumnStretch(1, 1);
  top->setColumnStretch(3, 1);
  ClientLayout->addLayout(top);
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(lblMap);
  mapRow->addStretch(1);
  mapRow->addWidget(btnSelectAll);
  mapRow->addWidget(btnSelectNone);
  ClientLayout->addLayout(mapRow);
  ClientLayout->addWidget(grdFieldMap, 1);

  // Changes made while Filling is set come from code (clear, fill, select) and must not read a
  // table.
  connect(cbbDestTable, &QComboBox::currentIndexChanged, this, [this] {
    if (!Filling) Guard([this] { TableChanged(); });
  });
  connect(btnRefreshTables, &QToolButton::clicked, this,
          [this] { Guard([this] { btnRefreshTablesClick(); }); });
  connect(btnNewTable, &QToolButton::clicked, this, [this] { Guard([this] { btnNewTableClick(); }); });
  connect(cbbLoadType, &QComboBox::currentIndexChanged, this, [this] { cbbLoadTypeChange(); });
  connect(rbSqlFile, &QRadioButton::toggled, this, [this] { rgSaveToClick(); });
  connect(btnSelectAll, &QPushButton::clicked, this,
          [this] { TFieldsMapper::SelectAllRows(*grdFieldMap, colInclude); });
  connect(btnSelectNone, &QPushButton::clicked, this,
          [this] { TFieldsMapper::SelectNoRows(*grdFieldMap, colInclude); });
  // The SQL-file widgets start disabled to match the checked Database Table.
  rgSaveToClick();

  // With no dictionary, the schema widgets are hidden and the table list is empty.
  UseDictionary(nullptr);
}

void TSetTableDlg::UseDictionary(TDBDictionary* dictionary) {
  Dictionary = dictionary;
  // The schema widgets are shown only when the dictionary has schemas. Filling the schemas also
  // fills the tables, through SelectSchema.
  const bool schemas = Dictionary && Dictionary->SupportsSchema();
  lblDestSchema->setVisible(schemas);
  cbbDestSchema->setVisible(schemas);
  if (schemas)
    Guard([this] { FillSchemas(); });
  else
    Guard([this] { FillTables(); });
}

void TSetTableDlg::SelectText(QComboBox* box, const std::string& text) {
  // The match is exact and case-sensitive; a text that is not listed leaves index -1, so nothing
  // is selected.
  const int i = box->findText(QString::fromStdString(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  box->setCurrentIndex(i);
}

void TSetTableDlg::FillSchemas() {
  cbbDestSchema->clear();
  if (!Dictionary) return;
  std::vector<std::string> schemas;
  std::string current;
  // The dictionary is read inside Lookup, with the destination connection and the wizard's Cancel
  // button.
  Lookup([&] {
    schemas = Dictionary->GetSchemas();
    current = Dictionary->GetDefaultSchema();
  });
  for (const std::string& s : schemas)
    cbbDestSchema->addItem(QString::fromStdString(s));
  // LogonSchema stands in for sessions that name no schema (InitPage).
  LogonSchema = current;
  SelectSchema(current);
}

void TSetTableDlg::SelectSchema(const std::string& name) {
  SelectText(cbbDestSchema, name);
  // A default schema that is not listed falls back to the first schema; an empty name leaves none
  // selected.
  if (!name.empty() && cbbDestSchema->currentIndex() < 0 && cbbDestSchema->count() > 0)
    cbbDestSchema->setCurrentIndex(0);
  FillTables();
}

void TSetTableDlg::FillTables() {
  std::vector<std::string> tables;
  if (Dictionary) {
    const std::string schema = cbbDestSchema->currentText().toStdString();
    Lookup([&] { tables = Dictionary->GetTables(schema); });
  }
  // Clearing and filling the box change its index; Filling keeps TableChanged from running on each
  // change.
  Filling = true;
  cbbDestTable->clear();
  for (const std::string& t : tables)
    cbbDestTable->addItem(QString::fromStdString(t));
  // No table is chosen after a fill, so a table is read only when one is picked or matched.
  cbbDestTable->setCurrentIndex(-1);
  Filling = false;
}

void TSetTableDlg::Lookup(const std::function<void()>& work, const std::string& table) {
  TLookup::Run(this, DestConnection, work, table, btnCancel);
}

std::vector<std::string> TSetTableDlg::ReadTable() {
  // Cleared first, so that only a failed read leaves a name for CheckInputs to retry.
  UnreadTable.clear();
  std::vector<std::string> keys;
  try {
    Lookup(
        [&] {
          DestOptions->ReloadTableStruct();
          // Keys are read only when a table is chosen and a dictionary exists; otherwise the list
          // stays empty.
          if (!CurrentTable.empty() && Dictionary)
            keys = Dictionary->GetUniqueKeyColumns(CurrentSchema, CurrentTable);
        },
        CurrentTable);
  } catch (const EAbort&) {
    // EAbort passes on as it is and leaves the page untouched.
    throw;
  } catch (const std::exception& e) {
    // Any other error empties the field list and the update keys, and remaps the grid before it is
    // raised again. With no fields, every row is left unticked.
    RethrowIfOutOfMemory(e);
    // Nothing of the table is known: its fields are not offered, and Next tries again.
    UnreadTable = CurrentTable;
    SetTableFields({});
    FillUpdateKeys({});
    AutoMapGrid();
    throw;
  }
  return keys;
}

void TSetTableDlg::InitPage(const TPageEntry& entry) {
  DestConnection = entry.DestConnection;
  // The target's schemas and tables, listed once for the logon's dictionary.
  if (entry.Dictionary != Dictionary) UseDictionary(entry.Dictionary);
  // Shown only while a create-table hook is installed.
  btnNewTable->setVisible(static_cast<bool>(CreateTableHook()));
  SourceOptions = entry.Source;
  DestOptions = entry.TableDest;
  // Without destination options, the rest of the page cannot be filled.
  if (!DestOptions) return;
  if (entry.FromSession) {
    // Filling keeps the handler from calling TableChanged, which would clear the session's map
    // (ClearItemInfos).
    Filling = true;
    // A session without a schema loads into the logon's database.
    const std::string schema = DestOptions->DestSchema().empty() ? LogonSchema : DestOptions->DestSchema();
    if (cbbDestSchema->currentText().toStdString() != schema) {
      SelectText(cbbDestSchema, schema);
      // The tables of the session's schema.
      Filling = false;
      FillTables();
      Filling = true;
    }
    SelectText(cbbDestTable, DestOptions->DestTable());
    const std::optional<TLoadType> loadType = ParseLoadType(DestOptions->LoadType());
    // A load type that cannot be parsed selects "", which matches nothing and leaves index -1.
    SelectText(cbbLoadType, loadType ? LoadTypeName(*loadType) : "");
    Filling = false;
    // Called after Filling is cleared, so the update-key widgets follow the shown type.
    cbbLoadTypeChange();
    rbSqlFile->setChecked(DestOptions->SaveTo() == "SQL File");
    rbDatabaseTable->setChecked(DestOptions->SaveTo() != "SQL File");
    edtSqlFile->SetFileName(DestOptions->SaveToSqlFile());
    SelectText(cbbEncoding, DestOptions->SqlToSqlEncoding());
    // An encoding that is not listed falls back to the first item, ANSI.
    if (cbbEncoding->currentIndex() < 0) cbbEncoding->setCurrentIndex(0);
    // A table that cannot be read is said over the page, which stays.
    Guard([this] { TableChangedFromSession(); });
    // Selected only after TableChangedFromSession has filled the key list; before that, the list
    // is empty.
    SelectText(cbbUpdateKey, DestOptions->UpdateKey());
  } else {
    // Without a session, the table is guessed from the source item's name.
    Guard([this] { GuessTable(); });
  }
}

void TSetTableDlg::TakeShownTable() {
  CurrentSchema = cbbDestSchema->currentText().toStdString();
  // The shown texts, which are empty when nothing is selected; they also become DestOptions'
  // target.
  CurrentTable = cbbDestTable->currentText().toStdString();
  DestOptions->SetTargetTable(CurrentSchema, CurrentTable);
}

void TSetTableDlg::SetTableFields(std::vector<std::string> fields) {
  TableFields = std::move(fields);
  // Kept in the same order as TableFields, so an index found in the lowercase list names the field
  // in TableFields.
  TableFieldsLower.clear();
  for (const std::string& f : TableFields)
    TableFieldsLower.push_back(LowerCase(f));
}

void TSetTableDlg::TableChanged() {
  TakeShownTable();
  // The fields of the newly chosen table, not a map made for the table before.
  DestOptions->ClearItemInfos();
  // When the read fails, ReadTable has already emptied the fields and remapped the grid, and the
  // steps below are skipped.
  const std::vector<std::string> keys = ReadTable();
  SetTableFields(DestOptions->NewFieldList());
  FillUpdateKeys(keys);
  AutoMapGrid();
}

void TSetTableDlg::TableChangedFromSession() {
  TakeShownTable();
  // Unlike TableChanged, the item infos are kept here, so the session's own map survives.
  const std::vector<std::string> keys = ReadTable();
  // Every field of the table, also those that the session does not map.
  SetTableFields(DestOptions->TableStruct->AllFieldNames.empty() ? DestOptions->NewFieldList()
                                                                 : DestOptions->TableStruct->AllFieldNames);
  FillUpdateKeys(keys);
  QStringList fields;
  for (const std::string& f : TableFields)
    fields << QString::fromStdString(f);
  grdFieldMap->SetPickList(colField, fields);
  // A session that names neither columns nor fields fills the table's columns in table order
  // when it runs; the page offers the map by names that a new wizard would.
  if (SourceOptions->GetSelectedColumnCount() == 0 && DestOptions->GetFieldCount() == 0) {
    AutoMapGrid();
    return;
  }
  TFieldsMapper::LoadGrid(*grdFieldMap, *Session, colInclude, colSource, colField, colDateFormat, -1);
  // The NULLIF values of the session's fields.
  for (int r = 0; r < grdFieldMap->rowCount(); ++r) {
    // Rows whose field index is -1, or lies beyond the field count, get an empty NULLIF.
    const int c = TFieldsMapper::FieldIndexOf(*SourceOptions, *DestOptions, r);
    grdFieldMap->SetCell(r, colNullIf,
                         c >= 0 && c < DestOptions->GetFieldCount() ? DestOptions->GetNullIf(c) : "");
  }
}

// The unique-key columns come first, then each remaining table field not already listed. For
// example, keys {id} with fields id, name give id, name. Nothing is selected, so the user or the
// session must choose.
void TSetTableDlg::FillUpdateKeys(std::vector<std::string> keys) {
  cbbUpdateKey->clear();
  cbbUpdateKey->setCurrentIndex(-1);
  if (CurrentTable.empty() || !Dictionary) return;
  for (const std::string& f : TableFields)
    if (IndexOf(keys, f) < 0) keys.push_back(f);
  for (const std::string& k : keys)
    cbbUpdateKey->addItem(QString::fromStdString(k));
  cbbUpdateKey->setCurrentIndex(-1);
}

// '.', ':', '\' and '/' become '_', and brackets of every kind are dropped. For example,
// "Unit.Price [net]" becomes "Unit_Price net".
std::string TSetTableDlg::CleanName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '.' || c == ':' || c == '\\' || c == '/')
      out += '_';
    else if (c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}')
      out += c;
  }
  return out;
}

void TSetTableDlg::AutoMapGrid() {
  QStringList fields;
  for (const std::string& f : TableFields)
    fields << QString::fromStdString(f);
  grdFieldMap->SetPickList(colField, fields);
  TFieldsMapper::SetDateFormatPickList(*grdFieldMap, *DestOptions, colDateFormat);
  const int n = static_cast<int>(SourceOptions->ColumnNames.size());
  // Setting the row count to 0 first drops every cell of the earlier map.
  grdFieldMap->SetRowCount(0);
  grdFieldMap->SetRowCount(n);
  // Date formats are suggested only when the options' matcher is a TDateFormatMatcher; otherwise
  // that column is left empty.
  auto* matcher = dynamic_cast<TDateFormatMatcher*>(DestOptions->DateFormatMatcher);
  for (int i = 0; i < n; ++i) {
    const std::string& name = SourceOptions->ColumnNames[i];
    grdFieldMap->SetCell(i, colSource, name);
    const std::string cleaned = CleanName(name);
    // The match ignores case. The cleaned name is tried first, then the same name with spaces made
    // underscores: "Unit Price" finds the field "unit_price" on the second try.
    int p = IndexOf(TableFieldsLower, LowerCase(cleaned));
    if (p < 0) p = IndexOf(TableFieldsLower, LowerCase(Replaced(cleaned, ' ', '_')));
    if (p < 0) {
      // A source column with no matching field is left out, and its field cell stays empty.
      grdFieldMap->SetCell(i, colInclude, "0");
      continue;
    }
    grdFieldMap->SetCell(i, colInclude, "1");
    grdFieldMap->SetCell(i, colField, TableFields[p]);
    if (matcher)
      grdFieldMap->SetCell(i, colDateFormat,
                           matcher->GetColumnDateFormat(TableFields[p], i, SourceOptions->SampleRows));
  }
}

int TSetTableDlg::FindTable(const std::vector<std::string>& names) const {
  // "Orders" and "orders" can both be tables (a server that keeps the case of names): the one
  // written exactly so wins over one that differs in case only.
  for (Qt::MatchFlags flags :
       {Qt::MatchFixedString | Qt::MatchCaseSensitive, Qt::MatchFlags(Qt::MatchFixedString)})
    for (const std::string& n : names) {
      // Within each pass the names are tried in the order given, and the first match ends the
      // search.
      const int i = cbbDestTable->findText(QString::fromStdString(n), flags);
      if (i >= 0) return i;
    }
  return -1;
}

void TSetTableDlg::GuessTable() {
  const std::string name = SourceOptions->ItemName;
  // The item name and its underscore form are tried: "Sales Data" is also tried as "Sales_Data".
  const int i = FindTable({name, Replaced(name, ' ', '_')});
  if (i >= 0) {
    // Filling keeps the change handler quiet, so TableChanged runs once, directly, and its errors
    // reach the caller's Guard.
    Filling = true;
    cbbDestTable->setCurrentIndex(i);
    Filling = false;
    TableChanged();
  } else if (DestOptions) {
    // No table matched; the grid still lists the source columns.
    AutoMapGrid();
  }
}

void TSetTableDlg::btnRefreshTablesClick() {
  // The shown table is remembered across the refill and selected again only when it is still
  // listed with the same case; otherwise nothing is selected and nothing is read.
  const QString table = cbbDestTable->currentText();
  FillTables();
  const int i = cbbDestTable->findText(table, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (i < 0) return;
  Filling = true;
  cbbDestTable->setCurrentIndex(i);
  Filling = false;
  TableChanged();
}

void TSetTableDlg::btnNewTableClick() {
  if (!CreateTableHook()) return;
  // The hook gets the current schema, the source options and this dialog. It answers the created
  // table's name, or an empty string when none was made.
  const std::string created = CreateTableHook()(CurrentSchema, SourceOptions, this);
  if (created.empty()) return;
  // Other windows that list tables read them again.
  NotifySchemaChanged();
  FillTables();
  const int i = FindTable({created});
  if (i < 0) return;
  Filling = true;
  cbbDestTable->setCurrentIndex(i);
  Filling = false;
  TableChanged();
}

std::optional<TLoadType> TSetTableDlg::ShownLoadType() const {
  return ParseLoadType(cbbLoadType->currentText().toStdString());
}

void TSetTableDlg::cbbLoadTypeChange() {
  const std::optional<TLoadType> type = ShownLoadType();
  // The key widgets are shown only for a type that parses and uses an update key.
  const bool key = type && UsesUpdateKey(*type);
  lblUpdateKey->setVisible(key);
  cbbUpdateKey->setVisible(key);
}

void TSetTableDlg::rgSaveToClick() {
  const bool sql = rbSqlFile->isChecked();
  edtSqlFile->setEnabled(sql);
  lblSqlFile->setEnabled(sql);
  cbbEncoding->setEnabled(sql);
  lblEncoding->setEnabled(sql);
}

std::string TSetTableDlg::SaveToText() const {
  // InitPage compares the saved SaveTo with these same texts.
  return rbSqlFile->isChecked() ? "SQL File" : "Database Table";
}

bool TSetTableDlg::CheckInputs() {
  auto fail = [](const std::string& message, QWidget* control) {
    ShowMessage(message);
    TrySetFocus(control);
    return false;
  };
  // Each failure shows its message and moves the focus to the widget to correct.
  if (Trim(cbbDestTable->currentText().toStdString()).empty()) return fail("select table name", cbbDestTable);
  // The fields of the shown table could not be read (another session held it locked): Next
  // tries again.
  if (!UnreadTable.empty() && UnreadTable == cbbDestTable->currentText().toStdString() &&
      !Guard([this] { TableChanged(); }))
    return false;
  const std::optional<TLoadType> loadType = ShownLoadType();
  if (!loadType) return fail("select load type", cbbLoadType);
  if (UsesUpdateKey(*loadType) && cbbUpdateKey->currentText().isEmpty())
    return fail("select update key", cbbUpdateKey);
  if (rbSqlFile->isChecked() && edtSqlFile->FileName().empty())
    return fail("enter SQL file name", edtSqlFile->Edit);
  // The grid is checked last, over its include and field columns.
  return TFieldsMapper::CheckGrid(*grdFieldMap, colInclude, colField);
}

void TSetTableDlg::SaveToSession() {
  // The shown schema and table are saved, not CurrentSchema and CurrentTable.
  DestOptions->SetTargetTable(cbbDestSchema->currentText().toStdString(),
                              cbbDestTable->currentText().toStdString());
  DestOptions->SetLoad(cbbLoadType->currentText().toStdString(), cbbUpdateKey->currentText().toStdString());
  DestOptions->SetSaveTo(SaveToText(), edtSqlFile->FileName(), cbbEncoding->currentText().toStdString());
  // The selected columns and the item infos are rebuilt from the grid alone.
  SourceOptions->MapColumns = true;
  SourceOptions->ClearSelectedColumns();
  DestOptions->ClearItemInfos();
  struct TMapped {
    int Row;
    std::string Source;
    TDestItemInfo Info;
  };
  std::vector<TMapped> mapped;
  for (int r = 0; r < grdFieldMap->rowCount(); ++r) {
    // Only ticked rows ("1") are saved. Each row keeps its grid index, which AddSelectedColumn
    // receives.
    if (grdFieldMap->Cell(r, colInclude) != "1") continue;
    TMapped m{r, grdFieldMap->Cell(r, colSource), {}};
    m.Info.Name = grdFieldMap->Cell(r, colField);
    m.Info.DateFormat = grdFieldMap->Cell(r, colDateFormat);
    m.Info.NullIf = grdFieldMap->Cell(r, colNullIf);
    mapped.push_back(std::move(m));
  }
  // The grid is copied before the lookup, so the work below uses only the copied rows.
  Lookup(
      [&] {
        // The table's own field list, not the map that the last save narrowed it to.
        DestOptions->ReloadTableStruct();
        for (const TMapped& m : mapped) {
          SourceOptions->AddSelectedColumn(m.Row, m.Source);
          DestOptions->AddItemInfo(m.Info);
        }
        DestOptions->ReloadTableStruct();
      },
      Trim(DestOptions->DestTable()));
}
