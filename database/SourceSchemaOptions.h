#pragma once
// The schema of a table source and the tables (and views, when asked for) in it.
#include "session/DataConvertModel.h"

#include <string>
#include <vector>

class TDBObjectFactory;

class TSourceSchemaOptions : public TDataConvertModel {
public:
  // Works on the application's source side.
  TSourceSchemaOptions();

  std::string SourceSchema;
  bool ShowViews = false;
  std::vector<std::string> Objects;
  TDBObjectFactory* DBObjectFactory = nullptr; // not owned

  // Objects := the tables of the schema, and its views when ShowViews. Nothing while the side
  // has no open connection.
  void RefreshObjects();
  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  // Reads "SourceSchema" (older sessions: "Schema") and "ShowViews".
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
};
