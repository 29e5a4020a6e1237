#pragma once
// The error limit of a run and its log file.
#include "session/DataConvertModel.h"

class TConvertMiscOptions : public TDataConvertModel {
public:
  int ErrorsToAllow = 0; // 0 = no limit; a file without the key gives 50
  std::string LogFile;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
};
