#pragma once
// The table of a table source.
#include "session/DataConvertModel.h"

#include <string>

class TSourceTableOptions : public TDataConvertModel {
public:
  std::string SourceTable;
  std::string Schema; // copied from the schema options
  bool ShowViews = false;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  // Reads "SourceTable" (older sessions: "Table").
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
};
