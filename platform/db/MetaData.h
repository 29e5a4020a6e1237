#pragma once
// Catalog listings of a connection as result sets. Kinds and their columns:
//   "Tables":       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
//   "Columns":      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION, DATA_TYPE,
//                   DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE (1/0), DEFAULT_VALUE
//   "Indexes":      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG, INDEX_SCHEMA, INDEX_NAME,
//                   UNIQUE (1/0)
//   "IndexColumns": TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION,
//                   SORT_ORDER
// Restrictions (by column name: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, COLUMN_NAME,
// INDEX_NAME) narrow the rows; an empty value does not restrict. Values are bound as parameters.
// On MySQL the catalog is the database (the same as the schema); TABLE_TYPE "TABLE" matches base
// tables. SQLite has neither catalog nor schema.
#include "platform/db/Query.h"

#include <map>
#include <string>

class TUniMetaData : public TUniQuery {
public:
  explicit TUniMetaData(TUniConnection* connection = nullptr) : TUniQuery(connection) {}
  std::string MetaDataKind;
  std::map<std::string, std::string, platform::db::CaseLess> Restrictions;
  void Open();
};
