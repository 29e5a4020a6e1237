/*
 * Saves and loads the row selection in one section of a session file and compares two selections
 * field by field. SaveToFile writes all three keys before UpdateFile commits them.
 */
#include "session/ConvertRowsSelectOptions.h"

#include "session/SessionIni.h"

void TConvertRowsSelectOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "LoadRowsType", LoadRowsType);
  Ini.WriteInteger(Section, "LoadRows", LoadRows);
  Ini.WriteInteger(Section, "SkipRows", SkipRows);
  Ini.UpdateFile();
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  // A missing LoadRowsType reads as empty text, which means all rows; both counts default to 0.
  LoadRowsType = Ini.ReadString(Section, "LoadRowsType");
  LoadRows = Ini.ReadInteger(Section, "LoadRows", 0);
  SkipRows = Ini.ReadInteger(Section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TConvertRowsSelectOptions&>(Other);
  // The type is compared with its letter case, so "Part" and "part" differ here, though
  // ConvertItem lowercases it before use.
  return LoadRowsType == O.LoadRowsType && LoadRows == O.LoadRows && SkipRows == O.SkipRows;
}
