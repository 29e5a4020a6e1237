/*
 * Saves, loads, compares and copies the two large-object export flags, kept under the keys
 * ExportBlob and ExportClob of one section of a session file.
 */
#include "session/LobConvertOptions.h"

#include "session/SessionIni.h"

void TLobConvertOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteBool(Section, "ExportBlob", ExportBlob);
  Ini.WriteBool(Section, "ExportClob", ExportClob);
  Ini.UpdateFile();
}

void TLobConvertOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  // A file without the keys reads both flags as false, as on a new object.
  ExportBlob = Ini.ReadBool(Section, "ExportBlob", false);
  ExportClob = Ini.ReadBool(Section, "ExportClob", false);
}

bool TLobConvertOptions::IsEqual(const TDataConvertModel& Other) const {
  // Throws std::bad_cast when Other is another kind of model.
  const auto& O = dynamic_cast<const TLobConvertOptions&>(Other);
  return ExportClob == O.ExportClob && ExportBlob == O.ExportBlob;
}

void TLobConvertOptions::Assign(const TLobConvertOptions& Other) {
  ExportClob = Other.ExportClob;
  ExportBlob = Other.ExportBlob;
}
