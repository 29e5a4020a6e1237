#pragma once
// The target schema of a table destination; session key "DestSchema" (older sessions: "Schema").
#include "session/DataConvertModel.h"

#include <string>

class TDBObjectFactory;

class TDestSchemaOptions : public TDataConvertModel {
public:
  // DestSchema starts as the target database's default schema (none without a factory).
  explicit TDestSchemaOptions(TDBObjectFactory* DestFactory = nullptr);

  std::string DestSchema;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
};
