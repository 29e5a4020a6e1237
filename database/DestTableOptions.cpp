/*
 * Reads and writes a table destination's options in a session INI section. On the way in, the load
 * type and the destination are normalised, so an unknown value stops the load rather than being
 * guessed.
 */
#include "database/DestTableOptions.h"

#include "platform/rtl/StrUtils.h"
#include "session/DataWriter.h"
#include "session/LoadType.h"
#include "session/SessionIni.h"

std::string TDestTableOptions::LoadTypeOf(const std::string& Text) {
  const std::string T = platform::rtl::Trim(Text);
  // A blank value such as "  " gives Append; any other text is trimmed before it is parsed, so " 2
  // " reads as 2.
  if (T.empty()) return LoadTypeName(TLoadType::Append);
  if (const auto Type = ParseLoadType(T)) return LoadTypeName(*Type);
  // Taking anything else as Append would add rows where the session meant to replace or update.
  throw ERunRefused("LoadType \"" + T +
                    "\" is not a load type: use 0 (Append), 1 (Replace), 2 (Update) or 3 (Upsert)");
}

// Blanks, tabs, "-" and "_" are dropped before the comparison, so "sql-file", "SQL_File" and "Sql
// File" all become "SQLFile".
std::string TDestTableOptions::SaveToOf(const std::string& Text) {
  std::string Key;
  for (char C : Text)
    if (C != ' ' && C != '\t' && C != '-' && C != '_') Key += C;
  if (Key.empty() || platform::rtl::SameText(Key, "DatabaseTable")) return "Database Table";
  if (platform::rtl::SameText(Key, "SQLFile")) return "SQL File";
  throw ERunRefused("SaveTo \"" + platform::rtl::Trim(Text) +
                    "\" is not a place for the rows: use Database Table or SQL File");
}

void TDestTableOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  if (LoadType.empty()) LoadType = LoadTypeName(TLoadType::Replace);
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "DestTable", DestTable);
  // Only the names as LoadTypeOf gives them are written.
  if (const auto Type = ParseLoadType(LoadType); Type && LoadType == LoadTypeName(*Type)) {
    // The number is stored, not the name, because LoadTypeOf reads both back. UpdateKey is written
    // only for types that use a key; for the others it is left out of the write.
    Ini.WriteInteger(Section, "LoadType", static_cast<int>(*Type));
    if (UsesUpdateKey(*Type)) Ini.WriteString(Section, "UpdateKey", UpdateKey);
  }
  Ini.WriteString(Section, "SaveTo", SaveTo);
  Ini.WriteString(Section, "SaveToSqlFile", SaveToSqlFile);
  Ini.WriteString(Section, "SqlToSqlEncoding", SqlToSqlEncoding);
  Ini.UpdateFile();
}

void TDestTableOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  DestTable = Ini.ReadString(Section, "DestTable", "");
  if (DestTable.empty()) DestTable = Ini.ReadString(Section, "Table", "");
  // LoadTypeOf throws on an unknown value, so loading stops before the later fields are read.
  LoadType = LoadTypeOf(Ini.ReadString(Section, "LoadType", ""));
  UpdateKey = Ini.ReadString(Section, "UpdateKey", "");
  SaveTo = SaveToOf(Ini.ReadString(Section, "SaveTo", ""));
  // A true "SaveToSql" overrides "SaveTo". SaveToOf has already run, so an invalid "SaveTo" still
  // throws.
  if (Ini.ReadBool(Section, "SaveToSql", false)) SaveTo = "SQL File";
  SaveToSqlFile = Ini.ReadString(Section, "SaveToSqlFile", "");
  SqlToSqlEncoding = Ini.ReadString(Section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::IsEqual(const TDataConvertModel& Other) const {
  // The reference dynamic_cast throws std::bad_cast when Other is another model class.
  const auto& O = dynamic_cast<const TDestTableOptions&>(Other);
  return DestTable == O.DestTable && LoadType == O.LoadType && UpdateKey == O.UpdateKey &&
         SaveTo == O.SaveTo && SaveToSqlFile == O.SaveToSqlFile && SqlToSqlEncoding == O.SqlToSqlEncoding;
}
