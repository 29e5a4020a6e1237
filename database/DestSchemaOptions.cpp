/*
 * Keeps one session option, the target schema, in an INI section. The constructor seeds it from
 * the target dictionary's default schema, LoadFromFile replaces it with the stored value, and
 * IsEqual compares it with another object of this class.
 */
#include "database/DestSchemaOptions.h"

#include "database/DBObjectFactory.h"
#include "session/SessionIni.h"

TDestSchemaOptions::TDestSchemaOptions(TDBObjectFactory* DestFactory) {
  if (DestFactory && DestFactory->GetDictionary())
    DestSchema = DestFactory->GetDictionary()->GetDefaultSchema();
}

void TDestSchemaOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "DestSchema", DestSchema);
  Ini.UpdateFile();
}

void TDestSchemaOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  DestSchema = Ini.ReadString(Section, "DestSchema", "");
  // An empty or absent "DestSchema" falls back to the older "Schema" key.
  if (DestSchema.empty()) DestSchema = Ini.ReadString(Section, "Schema", "");
}

bool TDestSchemaOptions::IsEqual(const TDataConvertModel& Other) const {
  // The reference dynamic_cast throws std::bad_cast when Other is another model class.
  return DestSchema == dynamic_cast<const TDestSchemaOptions&>(Other).DestSchema;
}
