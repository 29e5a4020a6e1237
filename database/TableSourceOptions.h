#pragma once
// A database table as the source of a conversion: its schema and table, the columns chosen from
// it, and the database reader that selects them. Works on the application's source side.
#include "database/DBHelper.h"
#include "database/SourceSchemaOptions.h"
#include "database/SourceTableOptions.h"
#include "session/SourceOptions.h"

#include <memory>
#include <string>
#include <vector>

class TUniDBReader;

class TTableSourceOptions : public TSourceOptions {
public:
  TTableSourceOptions();

  std::unique_ptr<TDBHelper> DBHelper;
  std::unique_ptr<TSourceSchemaOptions> SchemaOptions;
  std::unique_ptr<TSourceTableOptions> TableOptions;
  // Field names of an unload session ("SelectedFields"); they win over the column selection.
  std::vector<std::string> SelectedFieldNames;

  std::unique_ptr<TTableStruct> CreateTableStruct() override;
  std::unique_ptr<TDataReader> CreateDataReader() override;
  void InitDataReader() override;
  void PrepareDataReader() override;
  void UpdateTableStructFields() override;
  std::vector<std::string> GetSelectedColumnNames() override;
  std::string GetSelectSql();
  std::string GetDescription() override;
  std::string GetSourceDesc() override;
  std::string GetSourceName() override;
  void SetSourceName(const std::string& Name) override;
  void SetSourceProperty(const std::string&, const std::string&) override {}
  std::string GetSourceProperty(const std::string&) override { return ""; }

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;

private:
  TUniDBReader& DBReader();
  std::string QualifiedTable() const;
  void ConfigReader(const std::string& sql);
  // The structure of the table: database types from the dictionary, names and field types from
  // a select that returns no row.
  void FillStruct();
};
