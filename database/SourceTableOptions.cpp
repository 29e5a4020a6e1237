/*
 * Saves, loads and compares only the source table name; Schema and ShowViews are neither written
 * to the session nor compared.
 */
#include "database/SourceTableOptions.h"

#include "session/SessionIni.h"

void TSourceTableOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "SourceTable", SourceTable);
  Ini.UpdateFile();
}

void TSourceTableOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  SourceTable = Ini.ReadString(Section, "SourceTable", "");
  if (SourceTable.empty()) SourceTable = Ini.ReadString(Section, "Table", "");
}

// A model of any other class makes the dynamic_cast throw std::bad_cast.
bool TSourceTableOptions::IsEqual(const TDataConvertModel& Other) const {
  return SourceTable == dynamic_cast<const TSourceTableOptions&>(Other).SourceTable;
}
