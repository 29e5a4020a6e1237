/*
 * Holds the chosen source schema and the names of the tables and views in it, read through the
 * source side's dictionary. The constructor takes the dictionary's current schema, or its default
 * schema when the current one is empty, and fills the list at once. Loading a session replaces the
 * schema and fills the list again.
 */
#include "database/SourceSchemaOptions.h"

#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "session/SessionIni.h"

TSourceSchemaOptions::TSourceSchemaOptions() : DBObjectFactory(SourceDBObjectFactory) {
  TDBDictionary* dict = DBObjectFactory ? DBObjectFactory->GetDictionary() : nullptr;
  if (dict) SourceSchema = !dict->CurrentSchema.empty() ? dict->CurrentSchema : dict->GetDefaultSchema();
  RefreshObjects();
}

void TSourceSchemaOptions::RefreshObjects() {
  Objects.clear();
  TDBDictionary* dict = DBObjectFactory ? DBObjectFactory->GetDictionary() : nullptr;
  // Objects stays empty without a dictionary or an open connection, so no query is tried while the
  // side is offline.
  if (!dict || !dict->Connection || !dict->Connection->Connected()) return;
  Objects = dict->GetTables(SourceSchema);
  if (ShowViews)
    for (auto& v : dict->GetViews(SourceSchema))
      Objects.push_back(std::move(v));
}

void TSourceSchemaOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "SourceSchema", SourceSchema);
  Ini.WriteBool(Section, "ShowViews", ShowViews);
  Ini.UpdateFile();
}

void TSourceSchemaOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  SourceSchema = Ini.ReadString(Section, "SourceSchema", "");
  if (SourceSchema.empty()) SourceSchema = Ini.ReadString(Section, "Schema", "");
  ShowViews = Ini.ReadBool(Section, "ShowViews", false);
  RefreshObjects();
}

bool TSourceSchemaOptions::IsEqual(const TDataConvertModel& Other) const {
  // Other must be a TSourceSchemaOptions, because the reference dynamic_cast throws std::bad_cast
  // otherwise. The Objects list takes no part in the comparison.
  const auto& O = dynamic_cast<const TSourceSchemaOptions&>(Other);
  return SourceSchema == O.SourceSchema && ShowViews == O.ShowViews;
}
