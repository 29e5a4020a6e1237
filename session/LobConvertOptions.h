/*
 * Holds the CLOB and BLOB export flags of an unload; both start false, and the model's save, load
 * and compare overrides keep them in a session file.
 */
#pragma once
// The two large-object flags of a database unload.
#include "session/DataConvertModel.h"

class TLobConvertOptions : public TDataConvertModel {
public:
  bool ExportClob = false;
  bool ExportBlob = false;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  void Assign(const TLobConvertOptions& Other);
};
