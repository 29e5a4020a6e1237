#pragma once
// Lists tables and views through the data-access layer's catalog; every dictionary of the
// data-access layer builds on it.
#include "database/DBDictionary.h"

#include <memory>

class TUniQuery;

class TUniDBDictionary : public TDBDictionary {
public:
  std::unique_ptr<TUniQuery> NewQuery();
  // The names of the objects of that type ("TABLE", "VIEW", "BASE TABLE") in the schema, in the
  // order the catalog delivers them.
  virtual std::vector<std::string> GetObjectNames(const std::string& schema, const std::string& type);
  std::vector<std::string> GetTables(const std::string& schema) override {
    return GetObjectNames(schema, "TABLE");
  }
  std::vector<std::string> GetViews(const std::string& schema) override {
    return GetObjectNames(schema, "VIEW");
  }
  std::string GetConnectionDescription() override;
};
