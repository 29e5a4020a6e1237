/*
 * Holds the kind-neutral parts of the metadata service. SetConnection chooses the dialect helper
 * from the provider name. The naming and record-count calls go through Helper, which throws when
 * there is no helper. Reading columns, indexes and field types opens a metadata query restricted
 * to the schema and table, after both pass through NormalizeObjectName, and copies its rows into
 * the caller's lists. GetTableInfo reads the columns, then the indexes, then any extras a subclass
 * adds.
 */
#include "database/DBDictionary.h"

#include "core/Log.h"
#include "database/DBObjectFactory.h"
#include "platform/db/DBError.h"
#include "platform/db/MetaData.h"
#include "platform/rtl/StrUtils.h"

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection* connection) {
  Connection = connection;
  // The helper is replaced on every call. With no connection, the factory is given an empty
  // provider name.
  DBHelper = TDBObjectFactory::NewDBHelper(connection ? connection->ProviderName() : std::string());
}

std::string TDBDictionary::GetProviderName() const {
  return Connection ? Connection->ProviderName() : "";
}
std::string TDBDictionary::GetDatabaseName() const {
  return Connection ? Connection->Database() : "";
}

bool TDBDictionary::SupportsSchema() const {
  const std::string p = platform::rtl::LowerCase(GetProviderName());
  // The provider name is compared in lower case, so "SQLite" and "sqlite" both report that there
  // is no schema.
  return p != "access" && p != "sqlite" && p != "dbf";
}

TDBHelper& TDBDictionary::Helper() const {
  // DBHelper is empty until SetConnection has made a helper, and stays empty if the factory gave
  // none for this provider.
  if (!DBHelper) throw EDatabaseError("No SQL dialect for the database kind \"" + GetProviderName() + "\"");
  return *DBHelper;
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
  return Helper().GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectTableSql(const std::string& schema, const std::string& table) const {
  return "select * from " + GetQualifiedName(schema, table);
}

bool TDBDictionary::CanGetRecordCount(const std::string& sql) const {
  return Helper().CanGetRecordCount(Connection, sql);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) {
  return "drop table " + GetQualifiedName(schema, table);
}

namespace {
void OpenMeta(TUniMetaData& md, const char* kind, const std::string& schema, const std::string& table) {
  md.MetaDataKind = kind;
  // Restrictions left from an earlier open of the same metadata object are cleared before the new
  // ones are set.
  md.Restrictions.clear();
  md.Restrictions["TABLE_SCHEMA"] = schema;
  md.Restrictions["TABLE_NAME"] = table;
  md.Open();
}

// DATA_TYPE in lower case with its size as the metadata gives it.
std::string ColumnTypeText(TUniMetaData& md, bool forFieldTypes) {
  // The type is compared in lower case, but the sizes are copied as the metadata gives them.
  const std::string t = platform::rtl::LowerCase(md.FieldByName("DATA_TYPE").AsString());
  const std::string len = md.FieldByName("DATA_LENGTH").AsString();
  // Decimal and numeric always carry precision and scale. For example, precision 10 and scale 2
  // give "decimal(10,2)", and empty fields give "decimal(,)".
  if (t == "decimal" || t == "numeric")
    return t + "(" + md.FieldByName("DATA_PRECISION").AsString() + "," +
           md.FieldByName("DATA_SCALE").AsString() + ")";
  // In field-type lists, only the string and binary types named here keep a size, and a length of
  // -1 is kept as it is.
  if (forFieldTypes) {
    if (t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar" || t == "vargraphic" ||
        t == "varbinary")
      return t + "(" + len + ")";
    return t;
  }
  if (t == "char" || t == "nchar") return t + "(" + len + ")";
  // In table descriptions, a length of -1 is written as MAX. For example, varchar with length -1
  // becomes "varchar(MAX)", and with length 50 becomes "varchar(50)".
  if (t == "varchar" || t == "nvarchar" || t == "varchar2" || t == "nvarchar2" || t == "vargraphic" ||
      t == "varbinary")
    return t + "(" + (len == "-1" ? std::string("MAX") : len) + ")";
  return t;
}
} // namespace

void TDBDictionary::ReadTableColumns(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniMetaData md(Connection);
  OpenMeta(md, "Columns", NormalizeObjectName(schema), NormalizeObjectName(table));
  for (; !md.Eof(); md.Next()) {
    const std::string name = md.FieldByName("COLUMN_NAME").AsString();
    info.Columns.push_back(name);
    info.Types.SetValue(name, ColumnTypeText(md, false));
    // NULLABLE "0" means the column may not hold null, so it is stored as a true not-null flag.
    info.NotNullFlags.SetValue(name, BoolToText(md.FieldByName("NULLABLE").AsString() == "0"));
    info.Defaults.SetValue(name, md.FieldByName("DEFAULT_VALUE").AsString());
  }
}

void TDBDictionary::ReadTableIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniMetaData md(Connection);
  OpenMeta(md, "Indexes", NormalizeObjectName(schema), NormalizeObjectName(table));
  // Each index is recorded once, by name, together with whether it is unique.
  for (; !md.Eof(); md.Next())
    info.IndexTypes.SetValue(md.FieldByName("INDEX_NAME").AsString(),
                             md.FieldByName("UNIQUE").AsBoolean() ? "UNIQUE" : "NON_UNIQUE");
  // The same metadata object is opened again for the index columns, and OpenMeta replaces its
  // restrictions.
  OpenMeta(md, "IndexColumns", NormalizeObjectName(schema), NormalizeObjectName(table));
  for (; !md.Eof(); md.Next()) {
    const std::string index = md.FieldByName("INDEX_NAME").AsString();
    const std::string column = md.FieldByName("COLUMN_NAME").AsString();
    const int at = info.IndexColumns.IndexOfName(index);
    // The columns of one index are joined with commas in the order the metadata returns them. For
    // example, the rows (ix, a) and then (ix, b) give ix = "a,b".
    if (at < 0)
      info.IndexColumns.Add(index, column);
    else
      info.IndexColumns.SetValueFromIndex(
          static_cast<size_t>(at), info.IndexColumns.ValueFromIndex(static_cast<size_t>(at)) + "," + column);
  }
}

TNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  const std::string s = NormalizeObjectName(schema), t = NormalizeObjectName(table);
  TLog::GetGlobalLogger()->Info("TDBDictionary.GetDBFieldTypes: " + s + "." + t);
  TNameValueList out;
  TUniMetaData md(Connection);
  OpenMeta(md, "Columns", s, t);
  for (; !md.Eof(); md.Next())
    out.Add(md.FieldByName("COLUMN_NAME").AsString(), ColumnTypeText(md, true));
  return out;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  // Normalised names are logged, but the names as given are stored and passed on, and each reader
  // normalises them itself.
  TLog::GetGlobalLogger()->Info("TDBDictionary.GetTableInfo: " + NormalizeObjectName(schema) + "." +
                                NormalizeObjectName(table));
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  ReadTableColumns(schema, table, *info);
  ReadTableIndexes(schema, table, *info);
  ReadTableExtras(schema, table, *info);
  return info;
}

std::vector<std::string> TDBDictionary::GetUniqueKeyColumns(const std::string& schema,
                                                            const std::string& table) {
  // Only the indexes are read, so a local description with no columns is enough.
  TTableInfo info;
  ReadTableIndexes(schema, table, info);
  std::vector<std::string> out;
  for (size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const std::string& index = info.IndexColumns.Names(i);
    const std::string& columns = info.IndexColumns.ValueFromIndex(i);
    // A value with no comma belongs to an index of exactly one column, so unique indexes on
    // several columns are left out.
    if (info.IndexTypes.Values(index) == "UNIQUE" && columns.find(',') == std::string::npos)
      out.push_back(columns);
  }
  return out;
}
