#pragma once
// Which rows of the source a run converts: all, or LoadRows rows after SkipRows rows (LoadRows 0:
// every row after them, to the end). Rows are counted as the reader delivers them: the data rows,
// a header row not among them.
#include "session/DataConvertModel.h"

class TConvertRowsSelectOptions : public TDataConvertModel {
public:
  std::string LoadRowsType; // "All" or "Part"; empty means all rows
  int LoadRows = 0;
  int SkipRows = 0;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
};
