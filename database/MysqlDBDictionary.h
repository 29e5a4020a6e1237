#pragma once
// The metadata of a MySQL connection from INFORMATION_SCHEMA. Schema and table names are bound
// as parameters, never pasted into the statements.
#include "database/UniDBDictionary.h"

class TMysqlDBDictionary : public TUniDBDictionary {
public:
  std::vector<std::string> GetSchemas() override;
  std::string GetDefaultSchema() override;
  std::vector<std::string> GetTables(const std::string& schema) override {
    return GetObjectNames(schema, "BASE TABLE");
  }
  // column = full column type in lower case (varchar(50), int(11) unsigned), in column order.
  TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
};
