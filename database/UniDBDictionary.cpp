/*
 * Lists catalog objects through a metadata query limited to the current database, the normalized
 * schema and one table type, and gives the TABLE_NAME of each row in turn.
 */
#include "database/UniDBDictionary.h"

#include "platform/db/DataSetUtils.h"
#include "platform/db/MetaData.h"

std::unique_ptr<TUniQuery> TUniDBDictionary::NewQuery() {
  return std::make_unique<TUniQuery>(Connection);
}

std::vector<std::string> TUniDBDictionary::GetObjectNames(const std::string& schema,
                                                          const std::string& type) {
  TUniMetaData md(Connection);
  md.MetaDataKind = "Tables";
  md.Restrictions["TABLE_CATALOG"] = GetDatabaseName();
  md.Restrictions["TABLE_SCHEMA"] = NormalizeObjectName(schema);
  md.Restrictions["TABLE_TYPE"] = type;
  md.Open();
  std::vector<std::string> out;
  for (; !md.Eof(); md.Next())
    out.push_back(md.FieldByName("TABLE_NAME").AsString());
  return out;
}

std::string TUniDBDictionary::GetConnectionDescription() {
  // A reader without a connection gets an empty description instead of a dereferenced null
  // pointer.
  return Connection ? GetConnectionText(*Connection) : std::string();
}
