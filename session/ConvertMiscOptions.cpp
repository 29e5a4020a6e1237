/*
 * Saves and loads the run's error limit and log file name in one section of a session file, and
 * compares two such option sets field by field.
 */
#include "session/ConvertMiscOptions.h"

#include "session/SessionIni.h"

void TConvertMiscOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteInteger(Section, "ErrorsToAllow", ErrorsToAllow);
  Ini.WriteString(Section, "LogFile", LogFile);
  Ini.UpdateFile();
}

void TConvertMiscOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  // A missing key gives 50, while a new object holds 0 (no limit), so a fresh object and one
  // loaded from a section without the key are not equal.
  ErrorsToAllow = Ini.ReadInteger(Section, "ErrorsToAllow", 50);
  LogFile = Ini.ReadString(Section, "LogFile");
}

bool TConvertMiscOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TConvertMiscOptions&>(Other);
  return LogFile == O.LogFile && ErrorsToAllow == O.ErrorsToAllow;
}
