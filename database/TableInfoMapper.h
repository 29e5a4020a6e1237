#pragma once
// The description of a table of one database kind rewritten for another kind, as the model of a
// new table: column types, defaults, primary key and indexes. Every change is logged.
#include "database/DBFieldTypeMap.h"
#include "database/TableInfo.h"

#include <memory>
#include <string>

class TTableInfoMapper {
public:
  // Reads the source table through the source side's dictionary and rewrites it; the result
  // carries the target schema and table name.
  std::unique_ptr<TTableInfo> Map(const std::string& sourceDBType, const std::string& sourceSchema,
                                  const std::string& sourceTable, const std::string& targetDBType,
                                  const std::string& targetSchema, const std::string& targetTable);
  // The rewriting steps of Map on a description already read.
  void Rewrite(TTableInfo& info, const std::string& sourceDBType, const std::string& targetDBType);

  static std::string SimplifyDefaultValue(const std::string& text);

  std::string SourceDBType;
  std::string TargetDBType;
  TDBFieldTypeMap TypeMap;

private:
  void ConvertDefaultValuesBySourceDBType(TTableInfo& info);
  void ConvertTypes(TTableInfo& info);
  void ConvertNumericTypes(TTableInfo& info);
  void ConvertDefaultValuesByDestDBType(TTableInfo& info);
  void RemoveLargeObjectIndexes(TTableInfo& info);
  bool IsLargeObjectKeyType(const std::string& type) const;
};
