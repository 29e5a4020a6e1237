/*
 * Holds the target of an import into a table and turns it into a writer. Schema and table settings
 * live in SchemaOptions and TableOptions. The field map (FieldNames, DateFormats, NullIfs) is
 * saved as one "DestFields" text and parsed back by LoadFromFile. ReloadTableStruct reads the
 * table's columns into TableStruct. PrepareDataWriter first creates any missing writer, then
 * points DataWriter at either the SQL-file writer or the database writer; both are given
 * TableStruct.
 */
#include "database/TableDestOptions.h"

#include "core/StrHelpers.h"
#include "database/DBLogon.h"
#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/DataWriter.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "session/SessionIni.h"
#include "source/DateFormatParser.h"

using platform::rtl::Trim;

namespace {

// A function-local static, so the maker exists before any SetDBWriterMaker call and stays empty
// until one is installed.
TTableDestOptions::TDBWriterMaker& WriterMaker() {
  static TTableDestOptions::TDBWriterMaker Maker;
  return Maker;
}

// An installed maker wins, but if it returns null this falls back to building a writer here. A
// "MySQL" provider gets TMysqlWriter. Without DestDBObjectFactory the connection is null and is
// passed on as null.
std::unique_ptr<TUniDBWriter> MakeDBWriter() {
  if (WriterMaker())
    if (auto Writer = WriterMaker()()) return Writer;
  TUniConnection* Connection = DestDBObjectFactory ? DestDBObjectFactory->GetConnection() : nullptr;
  std::unique_ptr<TUniDBWriter> Writer;
  if (Connection && Connection->ProviderName() == "MySQL")
    Writer = std::make_unique<TMysqlWriter>();
  else
    Writer = std::make_unique<TUniDBWriter>();
  Writer->SetConnection(Connection);
  return Writer;
}

// The separator of an entry's parts: "*" as written today; sessions of older versions used ","
// or "#".
std::string PartSeparator(const std::string& Text) {
  // The star is checked first because entries written today hold commas of their own, e.g.
  // "Price*decimal(10,2)**" from a column type. A text with none of the three separators is still
  // split by "*".
  if (Text.find('*') != std::string::npos) return "*";
  for (const char* S : {",", "#"})
    if (Text.find(S) != std::string::npos) return S;
  return "*";
}

} // namespace

void TTableDestOptions::SetDBWriterMaker(TDBWriterMaker Maker) {
  WriterMaker() = std::move(Maker);
}

// TableStruct must exist before the matcher, which keeps its pointer. The base's DateFormatMatcher
// is a raw pointer to the matcher that Matcher owns.
TTableDestOptions::TTableDestOptions()
    : SchemaOptions(std::make_unique<TDestSchemaOptions>(DestDBObjectFactory)),
      TableOptions(std::make_unique<TDestTableOptions>()), TableStruct(std::make_unique<TDBTableStruct>()) {
  TableStruct->SetDBObjectFactory(DestDBObjectFactory);
  Matcher = std::make_unique<TTableDateFormatMatcher>(TableStruct.get());
  DateFormatMatcher = Matcher.get();
}

// The members DBWriter, SqlWriter and Matcher are destroyed before the base class destructor runs.
// Clearing the base's raw pointers first keeps them from pointing at freed objects.
TTableDestOptions::~TTableDestOptions() {
  DataWriter = nullptr;
  DateFormatMatcher = nullptr;
}

// Example: FieldNames {"Id","Born"}, with Id of type "int" and empty format and NULLIF, and Born
// of type "date" with format "yyyy-mm-dd" and empty NULLIF, gives
// "Id*int**|Born*date*yyyy-mm-dd*".
std::string TTableDestOptions::GetFieldsText() const {
  std::string Text;
  for (size_t I = 0; I < FieldNames.size(); ++I) {
    const std::string& Name = FieldNames[I];
    if (I) Text += "|";
    Text += Name + "*" + TableStruct->ColumnTypes.Values(Name) + "*" + DateFormats.Values(Name) + "*" +
            NullIfs.Values(Name);
  }
  return Text;
}

void TTableDestOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  SchemaOptions->SaveToFile(FileName, Section);
  TableOptions->SaveToFile(FileName, Section);
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "DestFields", GetFieldsText());
  Ini.UpdateFile();
}

void TTableDestOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  SchemaOptions->LoadFromFile(FileName, Section);
  TableOptions->LoadFromFile(FileName, Section);
  TSessionIni Ini(FileName);
  std::string Text = Ini.ReadString(Section, "DestFields");
  // Older sessions keep the map under "Fields".
  if (Text.empty()) Text = Ini.ReadString(Section, "Fields");
  // With neither key present, the fields already held are left unchanged.
  if (Text.empty()) return;
  const std::string Separator = PartSeparator(Text);
  for (const std::string& Entry : SplitText(Text, "|")) {
    std::vector<std::string> Parts = SplitText(Entry, Separator);
    if (Parts.size() < 3) throw Exception("TTableDestOptions.LoadFromFile, Parse Fields Error.");
    TDestItemInfo Info;
    Info.Name = Parts[0];
    // Part 1, the database type, is never read; types come from the table when the structure
    // reloads. Three parts mean no date format, e.g. "Id*int*NULL". With four or more parts, index
    // 2 is the format and index 3 the NULLIF, and any further parts are ignored.
    if (Parts.size() == 3) {
      Info.NullIf = Parts[2];
    } else {
      Info.DateFormat = Parts[2];
      Info.NullIf = Parts[3];
    }
    // A misspelt format would fail every row of the column: the run does not start.
    if (const std::string Problem = DateFormatSpellingProblem(Info.DateFormat); !Problem.empty())
      throw ERunRefused("Column " + Info.Name + ": " + Problem);
    LoadItemInfo(Info);
  }
}

bool TTableDestOptions::IsEqual(const TDataConvertModel& Other) const {
  // A reference dynamic_cast throws std::bad_cast when Other is not a TTableDestOptions.
  const auto& O = dynamic_cast<const TTableDestOptions&>(Other);
  return SchemaOptions->IsEqual(*O.SchemaOptions) && TableOptions->IsEqual(*O.TableOptions) &&
         TDestOptions::IsEqual(Other);
}

void TTableDestOptions::ReloadTableStruct() {
  // Cleared first, so a blank table name leaves an empty structure.
  TableStruct->Clear();
  const std::string Table = Trim(DestTable());
  if (Table.empty()) return;
  // A table named without its schema is the connected database's: the types of its columns are
  // looked up there too, as the rows are written there.
  TableStruct->SchemaName = DestSchema();
  if (Trim(DestSchema()).empty() && DestDBObjectFactory && DestDBObjectFactory->GetDictionary())
    TableStruct->SchemaName = DestDBObjectFactory->GetDictionary()->GetDefaultSchema();
  TableStruct->TableName = DestTable();
  TableStruct->LoadType = LoadType();
  TableStruct->UpdateKey = UpdateKey();
  TableStruct->FillStruct();
  // With no mapped fields, the structure keeps every column read by FillStruct and gets no date
  // formats or NULLIFs.
  if (FieldNames.empty()) return;
  TableStruct->SetFieldNames(FieldNames);
  TableStruct->DateFormats = DateFormats;
  TableStruct->NullIfs = NullIfs;
}

std::string TTableDestOptions::GetDescription() {
  return TDestOptions::GetDescription() + "\r\nDest Selected Field Type:\r\n" +
         TableStruct->GetFieldTypeList().Text() + "\r\nDest All Field DB Type:\r\n" +
         TableStruct->ColumnTypes.Text();
}

void TTableDestOptions::CreateDataWriter() {
  // Both writers are made every time, even though PrepareDataWriter uses only one of them.
  DBWriter = MakeDBWriter();
  SqlWriter = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::FreeDataWriter() {
  // DataWriter points into one of the two writers, so it is cleared before they are freed.
  DataWriter = nullptr;
  DBWriter.reset();
  SqlWriter.reset();
}

void TTableDestOptions::PrepareDataWriter() {
  // Writers are created lazily, so PrepareDataWriter works without a prior CreateDataWriter.
  if (!DBWriter || !SqlWriter) CreateDataWriter();
  if (IsSqlFile()) {
    // A script target without its file would otherwise quietly change the database instead.
    if (Trim(SaveToSqlFile()).empty())
      throw Exception("Save To is \"SQL File\" but no SQL file name is set: enter SQL file name");
    SqlWriter->SetFileName(SaveToSqlFile());
    SqlWriter->SetEncoding(SqlToSqlEncoding());
    SqlWriter->SetTableStruct(*TableStruct);
    // DataWriter only borrows the chosen writer; the unique_ptr members keep ownership.
    DataWriter = SqlWriter.get();
  } else {
    DBWriter->SetTableStruct(TableStruct.get());
    DataWriter = DBWriter.get();
  }
}

// Example: schema " hr ", table "emp", connection text C gives "DB: C, Table: hr.emp". A blank
// schema drops the "hr." part.
std::string TTableDestOptions::GetTargetDesc() {
  if (IsSqlFile()) return SaveToSqlFile();
  std::string Connection;
  if (DestDBObjectFactory && DestDBObjectFactory->GetLogon())
    Connection = DestDBObjectFactory->GetLogon()->GetConnectionDescription();
  const std::string Schema = Trim(DestSchema());
  return "DB: " + Connection + ", Table: " + (Schema.empty() ? "" : Schema + ".") + Trim(DestTable());
}

std::string TTableDestOptions::GetTargetName() {
  return Trim(DestTable());
}

void TTableDestOptions::AddAllFieldsAutoDetect() {
  for (const std::string& Name : NewFieldList())
    AddItemInfo(TDestItemInfo{Name, "auto detect", "", false});
}

void RegisterTableDestOptions() {
  // The lambda makes a fresh options object for each session entry of kind "Table".
  TRowvaneSessionObjectFactory::RegisterDestOptions("Table",
                                                    [] { return std::make_unique<TTableDestOptions>(); });
}
