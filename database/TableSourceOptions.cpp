/*
 * A database table as the source side. The constructor links the table options to the schema and
 * picks a SQL dialect helper for the source kind. CreateDataReader builds the reader on the source
 * connection. InitDataReader configures it to select the chosen columns, and PrepareDataReader
 * configures it to select every column; both go through ConfigReader. UpdateTableStructFields
 * refills TableStruct with dictionary types and with the fields of a query that returns no row.
 */
#include "database/TableSourceOptions.h"

#include "core/Log.h"
#include "core/StrHelpers.h"
#include "database/DBObjectFactory.h"
#include "database/DBReadSettings.h"
#include "database/UniDBReader.h"
#include "platform/db/DataSetUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/SessionIni.h"

using platform::rtl::Trim;

namespace {
TUniConnection* SourceConnection() {
  return SourceDBObjectFactory ? SourceDBObjectFactory->GetConnection() : nullptr;
}
} // namespace

TTableSourceOptions::TTableSourceOptions()
    : SchemaOptions(std::make_unique<TSourceSchemaOptions>()),
      TableOptions(std::make_unique<TSourceTableOptions>()) {
  // The table options keep their own copy of the schema, which LoadFromFile copies again after
  // reading.
  TableOptions->Schema = SchemaOptions->SourceSchema;
  // Without a factory the kind is empty. QualifiedTable raises when no helper was made.
  DBHelper = TDBObjectFactory::NewDBHelper(SourceDBObjectFactory ? SourceDBObjectFactory->GetDBType() : "");
}

std::unique_ptr<TTableStruct> TTableSourceOptions::CreateTableStruct() {
  auto s = std::make_unique<TTableStruct>();
  if (SourceDBObjectFactory) s->SetDBType(SourceDBObjectFactory->GetDBType());
  return s;
}

std::unique_ptr<TDataReader> TTableSourceOptions::CreateDataReader() {
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(SourceConnection());
  // The fetch size is kept only within 1..65535: 100 stays 100, while 0 or 70000 become 50.
  reader->SetFetchRows(DBReadFetchRows >= 1 && DBReadFetchRows <= 65535 ? DBReadFetchRows : 50);
  return reader;
}

TUniDBReader& TTableSourceOptions::DBReader() {
  // A reference dynamic_cast throws std::bad_cast when the reader held is not a TUniDBReader.
  return dynamic_cast<TUniDBReader&>(Reader());
}

std::string TTableSourceOptions::QualifiedTable() const {
  if (!DBHelper) throw Exception("No SQL dialect for the source database");
  return DBHelper->GetQualifiedName(TableOptions->Schema, TableOptions->SourceTable);
}

// The two reader paths set the same table fields; they differ only in the SQL.
void TTableSourceOptions::ConfigReader(const std::string& sql) {
  TUniDBReader& r = DBReader();
  r.SourceKind = "Table";
  r.SchemaName = TableOptions->Schema;
  r.TableName = TableOptions->SourceTable;
  r.SqlText = sql;
}

void TTableSourceOptions::InitDataReader() {
  ConfigReader(GetSelectSql());
}

void TTableSourceOptions::PrepareDataReader() {
  ConfigReader("select * from " + QualifiedTable());
}

std::vector<std::string> TTableSourceOptions::GetSelectedColumnNames() {
  // Field names from an unload session win over the base selection.
  if (!SelectedFieldNames.empty()) return SelectedFieldNames;
  return TSourceOptions::GetSelectedColumnNames();
}

std::string TTableSourceOptions::GetSelectSql() {
  // Example: columns a and b of hr.emp give "select " plus the dialect's quoted name list of a and
  // b, then " from " and the qualified table.
  return "select " + DBHelper->QuoteNameList(GetSelectedColumnNames()) + " from " + QualifiedTable();
}

void TTableSourceOptions::FillStruct() {
  TTableStruct& s = *TableStruct;
  TLogger* log = TLog::GetGlobalLogger();
  log->Info("TDBTableStruct.FillStruct, DBType: " + s.DBType);
  // Without a dictionary ColumnTypes is not filled; the caller's Clear left it empty.
  TDBDictionary* dict = SourceDBObjectFactory ? SourceDBObjectFactory->GetDictionary() : nullptr;
  if (dict) {
    log->Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + s.SchemaName + "." + s.TableName);
    const TNameValueList types = dict->GetDBFieldTypes(s.SchemaName, s.TableName);
    for (size_t i = 0; i < types.Count(); ++i)
      s.ColumnTypes.SetValue(types.Names(i), types.ValueFromIndex(i));
  }
  // "where 1=0" returns no rows, so opening the query only delivers the field names and types.
  const std::string sql = "select * from " + QualifiedTable() + " where 1=0";
  log->Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
  s.FieldNames.clear();
  s.AllFieldNames.clear();
  s.FieldTypes.clear();
  TUniQuery q(SourceConnection());
  q.UniDirectional = true;
  q.SetSQL(sql);
  q.Open();
  for (size_t i = 0; i < q.FieldCount(); ++i) {
    const TField& f = q.Fields(i);
    s.FieldNames.push_back(f.FieldName);
    s.AllFieldNames.push_back(f.FieldName);
    s.FieldTypes[f.FieldName] = f.DataType;
  }
}

void TTableSourceOptions::UpdateTableStructFields() {
  EnsureObjects();
  // The names are set before FillStruct, which reads SchemaName and TableName from the structure.
  TableStruct->Clear();
  TableStruct->SchemaName = TableOptions->Schema;
  TableStruct->TableName = TableOptions->SourceTable;
  FillStruct();
  const std::vector<std::string> names = GetSelectedColumnNames();
  // An empty selection leaves every column of the table in the structure.
  if (!names.empty()) TableStruct->SetFieldNames(names);
}

std::string TTableSourceOptions::GetDescription() {
  std::string text =
      TSourceOptions::GetDescription() + "\r\nSource Field Type:\r\n" + GetFieldTypeList().Text();
  text += "\r\nSource Field DB Type:\r\n";
  // Before a structure exists no database types are listed.
  if (TableStruct) text += TableStruct->ColumnTypes.Text();
  return text;
}

std::string TTableSourceOptions::GetSourceDesc() {
  TUniConnection* c = SourceConnection();
  const std::string schema = Trim(TableOptions->Schema);
  return "DB: " + (c ? GetConnectionText(*c) : std::string()) +
         ", Table: " + (schema.empty() ? "" : schema + ".") + Trim(TableOptions->SourceTable);
}

std::string TTableSourceOptions::GetSourceName() {
  return Trim(TableOptions->SourceTable);
}

void TTableSourceOptions::SetSourceName(const std::string& Name) {
  TableOptions->SourceTable = Name;
}

void TTableSourceOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSourceOptions::SaveToFile(FileName, Section);
  SchemaOptions->SaveToFile(FileName, Section);
  TableOptions->SaveToFile(FileName, Section);
}

void TTableSourceOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSourceOptions::LoadFromFile(FileName, Section);
  SchemaOptions->LoadFromFile(FileName, Section);
  TableOptions->LoadFromFile(FileName, Section);
  TableOptions->Schema = SchemaOptions->SourceSchema;
  TableOptions->ShowViews = SchemaOptions->ShowViews;
  // The selected fields are read only for the section "unload" (in any case) and only when none
  // are held yet. "UnloadFields" is the fallback, and double quotes are removed, so
  // "\"ID\",\"NAME\"" gives ID and NAME.
  if (platform::rtl::LowerCase(Section) != "unload" || !SelectedFieldNames.empty()) return;
  TSessionIni Ini(FileName);
  std::string fields = Ini.ReadString(Section, "SelectedFields", "");
  if (fields.empty()) fields = Ini.ReadString(Section, "UnloadFields", "");
  if (fields.empty()) return;
  for (const auto& name : SplitText(fields, ","))
    SelectedFieldNames.push_back(platform::rtl::ReplaceAll(name, "\"", ""));
}

bool TTableSourceOptions::IsEqual(const TDataConvertModel& Other) const {
  // A reference dynamic_cast throws std::bad_cast when Other is not a TTableSourceOptions.
  const auto& O = dynamic_cast<const TTableSourceOptions&>(Other);
  return SchemaOptions->IsEqual(*O.SchemaOptions) && TableOptions->IsEqual(*O.TableOptions) &&
         TSourceOptions::IsEqual(Other);
}
