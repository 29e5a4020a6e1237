#pragma once
// The kind-neutral metadata service of one connection: schemas, tables and views, the columns and
// types of a table, its keys and indexes, and the SQL texts the user interface needs about
// objects. Kind-specific answers come from subclasses. The caller owns every list and
// description returned.
#include "database/DBHelper.h"
#include "database/TableInfo.h"
#include "platform/rtl/NameValueList.h"

#include <memory>
#include <string>
#include <vector>

class TUniConnection;

class TDBDictionary {
public:
  virtual ~TDBDictionary();

  TUniConnection* Connection = nullptr; // not owned
  std::string CurrentSchema;
  std::string CurrentTable;
  std::unique_ptr<TDBHelper> DBHelper; // made by SetConnection for the provider name

  virtual void ReadTableColumns(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void ReadTableIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void ReadTableExtras(const std::string&, const std::string&, TTableInfo&) {}
  virtual std::string NormalizeObjectName(const std::string& name) { return name; }
  virtual std::string GetConnectionDescription() = 0;
  virtual std::vector<std::string> GetSchemas() = 0;
  virtual std::string GetDefaultSchema() = 0;
  virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
  virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
  virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
  // The columns whose values the server computes (generated columns), in column order.
  virtual std::vector<std::string> GetGeneratedColumns(const std::string&, const std::string&) { return {}; }
  // The columns that number new rows themselves (AUTO_INCREMENT), in column order.
  virtual std::vector<std::string> GetAutoIncrementColumns(const std::string&, const std::string&) {
    return {};
  }
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
  // The column of every unique index made of one column: the columns that alone identify a row.
  virtual std::vector<std::string> GetUniqueKeyColumns(const std::string& schema, const std::string& table);
  virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);

  void SetConnection(TUniConnection* connection);
  std::string GetProviderName() const;
  std::string GetDatabaseName() const;
  // False for Access, SQLite and DBF, whose tables have no schema.
  bool SupportsSchema() const;
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  std::string GetSelectTableSql(const std::string& schema, const std::string& table) const;
  bool CanGetRecordCount(const std::string& sql) const;

protected:
  TDBHelper& Helper() const;
};
