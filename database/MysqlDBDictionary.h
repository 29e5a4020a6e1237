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
  // VIRTUAL and STORED (PERSISTENT) generated columns.
  std::vector<std::string> GetGeneratedColumns(const std::string& schema, const std::string& table) override;
  std::vector<std::string> GetAutoIncrementColumns(const std::string& schema,
                                                   const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;

private:
  // The names of the table's columns that meet a fixed condition on INFORMATION_SCHEMA.COLUMNS,
  // in column order. The condition is the program's own text; schema and table are bound.
  std::vector<std::string> ColumnsWhere(const std::string& schema, const std::string& table,
                                        const std::string& condition);
};

// True for servers that write COLUMN_DEFAULT as an SQL expression: MariaDB 10.2.7 and later quote
// a literal ('abc', with MySQL's escapes) and spell a NULL default NULL. MySQL gives the
// literal's text and SQL NULL.
bool ServerQuotesColumnDefaults(const std::string& serverVersion);
// A column's default as its text, empty for NULL, whichever server wrote it: a quoted literal of
// such a server loses its quotes and escapes; expressions (current_timestamp(), 1.50) stay.
std::string ColumnDefaultText(const std::string& columnDefault, bool isNull, bool quotedDefaults);
