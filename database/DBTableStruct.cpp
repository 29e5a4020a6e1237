/*
 * Fills a table structure from the factory's database. The dictionary gives the column database
 * types and the generated and auto-increment columns, and an empty select gives the names and
 * field types. SetDBObjectFactory must run before FillStruct.
 */
#include "database/DBTableStruct.h"

#include "core/Log.h"
#include "database/DBObjectFactory.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>

void TDBTableStruct::SetDBObjectFactory(TDBObjectFactory* Factory) {
  DBObjectFactory = Factory;
  if (Factory) SetDBType(Factory->GetDBType());
}

void TDBTableStruct::FillStruct() {
  if (!DBObjectFactory) throw Exception("TDBTableStruct.FillStruct: no database object factory");
  TLogger* L = TLog::GetGlobalLogger();
  L->Info("TDBTableStruct.FillStruct, DBType: " + DBType);
  L->Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + SchemaName + "." + TableName);
  TDBDictionary* D = DBObjectFactory->GetDictionary();
  TNameValueList Types = D->GetDBFieldTypes(SchemaName, TableName);
  // The list is cleared and then refilled, so a second call replaces the earlier types instead of
  // adding to them.
  ColumnTypes.Clear();
  for (size_t I = 0; I < Types.Count(); ++I)
    ColumnTypes.Add(Types.Names(I), Types.ValueFromIndex(I));
  // The generated names must be read before FetchFieldNamesAndTypes, which skips them.
  GeneratedFieldNames = D->GetGeneratedColumns(SchemaName, TableName);
  AutoIncrementFieldNames = D->GetAutoIncrementColumns(SchemaName, TableName);
  // The appended " where 1=0" opens the statement with its columns but no rows.
  const std::string S = D->GetSelectTableSql(SchemaName, TableName) + " where 1=0";
  L->Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + S);
  FetchFieldNamesAndTypes(S);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& Sql) {
  // The lists are cleared so that a repeated call does not append to them.
  FieldNames.clear();
  AllFieldNames.clear();
  FieldTypes.clear();
  TUniQuery Q(DBObjectFactory->GetConnection());
  Q.UniDirectional = true;
  Q.SetSQL(Sql);
  Q.Open();
  for (size_t I = 0; I < Q.FieldCount(); ++I) {
    const TField& F = Q.Fields(I);
    // FieldTypes also records generated columns, since it is set before the skip; FieldNames and
    // AllFieldNames leave them out.
    FieldTypes[F.FieldName] = F.DataType;
    // A generated column is never written: the sheet's columns fill the others in table order.
    if (std::any_of(GeneratedFieldNames.begin(), GeneratedFieldNames.end(),
                    [&](const std::string& G) { return platform::rtl::SameText(G, F.FieldName); }))
      continue;
    FieldNames.push_back(F.FieldName);
    AllFieldNames.push_back(F.FieldName);
  }
  Q.Close();
}
