/*
 * Splits a conversion kind at "To" into source and destination kinds, stores all four kinds under
 * one section of the session file, and classifies the conversion's shape by whether each kind
 * names a set. The free functions look for the "Set" marker in a kind's name.
 * CreateFromSessionFile first finds the section with DetectSessionSection, then loads it. Copy
 * refills empty kinds from ConvertType.
 */
#include "session/ConvertTypeOptions.h"

#include "core/StrHelpers.h"
#include "platform/rtl/StrUtils.h"
#include "session/SessionIni.h"

// This is a case-sensitive substring test, so "TableSet" and "ExcelSet" both count.
bool IsSetType(const std::string& Name) {
  return Name.find("Set") != std::string::npos;
}

// A name that is not a set is returned unchanged; for a set it is the text before the first "Set",
// so "ExcelSet" gives "Excel".
std::string RemoveSetSuffix(const std::string& Name) {
  if (!IsSetType(Name)) return Name;
  return StrBefore(Name, "Set");
}

// Only the two named set kinds have their own word; every other name falls to "files".
std::string GetSetItemKind(const std::string& Name) {
  if (Name == "TableSet") return "tables";
  if (Name == "MongoCollectionSet") return "collections";
  return "files";
}

// This is true for every name except "TableSet" and "MongoCollectionSet", including names that are
// not sets.
bool IsFileSetType(const std::string& Name) {
  return GetSetItemKind(Name) == "files";
}

// For example, "ExcelSetToTable" gives SourceType "ExcelSet" and DestType "Table"; SourceStoreType
// stays empty.
std::unique_ptr<TConvertTypeOptions>
TConvertTypeOptions::CreateFromConvertType(const std::string& AConvertType) {
  auto Options = std::make_unique<TConvertTypeOptions>();
  Options->ConvertType = AConvertType;
  Options->SourceType = StrBefore(AConvertType, "To");
  Options->DestType = StrAfter(AConvertType, "To");
  return Options;
}

// Callers get either both kinds filled or null: null when no section is detected, or when the
// loaded source or destination kind is empty.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromSessionFile(const std::string& FileName) {
  std::string Section = DetectSessionSection(FileName);
  if (Section.empty()) return nullptr;
  auto Options = std::make_unique<TConvertTypeOptions>();
  Options->LoadFromFile(FileName, Section);
  if (Options->SourceType.empty() || Options->DestType.empty()) return nullptr;
  return Options;
}

// An empty DestType or "SelectFile" falls back to FileType; a "CSV" type in any letter case is
// reported as "Txt".
std::string TConvertTypeOptions::ReadUnloadDestType(const std::string& FileName) {
  TSessionIni Ini(FileName);
  std::string DestType = Ini.ReadString("Unload", "DestType");
  if (DestType.empty() || DestType == "SelectFile") DestType = Ini.ReadString("Unload", "FileType");
  if (platform::rtl::UpperCase(DestType) == "CSV") DestType = "Txt";
  return DestType;
}

// The base class deletes copy construction, so copying is done here; an empty kind is derived
// again from ConvertType, as CreateFromConvertType does.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Copy() const {
  auto Options = std::make_unique<TConvertTypeOptions>();
  Options->ConvertType = ConvertType;
  Options->SourceType = SourceType.empty() ? StrBefore(ConvertType, "To") : SourceType;
  Options->DestType = DestType.empty() ? StrAfter(ConvertType, "To") : DestType;
  Options->SourceStoreType = SourceStoreType;
  return Options;
}

// Only SourceStoreType is read, from the detected section; the other kinds keep their values.
void TConvertTypeOptions::LoadSourceStoreType(const std::string& FileName) {
  std::string Section = DetectSessionSection(FileName);
  TSessionIni Ini(FileName);
  SourceStoreType = Ini.ReadString(Section, "SourceStoreType");
}

// Writes the same four keys that LoadFromFile reads, then UpdateFile persists them.
void TConvertTypeOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "ConvertType", ConvertType);
  Ini.WriteString(Section, "SourceType", SourceType);
  Ini.WriteString(Section, "DestType", DestType);
  Ini.WriteString(Section, "SourceStoreType", SourceStoreType);
  Ini.UpdateFile();
}

void TConvertTypeOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  ConvertType = Ini.ReadString(Section, "ConvertType");
  SourceType = Ini.ReadString(Section, "SourceType");
  DestType = Ini.ReadString(Section, "DestType");
  SourceStoreType = Ini.ReadString(Section, "SourceStoreType");
}

// The cast to a reference throws std::bad_cast when Other is a different model class.
bool TConvertTypeOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TConvertTypeOptions&>(Other);
  return ConvertType == O.ConvertType && SourceType == O.SourceType && DestType == O.DestType &&
         SourceStoreType == O.SourceStoreType;
}

// A single source with a set destination (for example "TableToTableSet") makes all three tests
// false.
bool TConvertTypeOptions::IsOneToOne() const {
  return !IsSetType(SourceType) && !IsSetType(DestType);
}
bool TConvertTypeOptions::IsNToOne() const {
  return IsSetType(SourceType) && !IsSetType(DestType);
}
bool TConvertTypeOptions::IsNToN() const {
  return IsSetType(SourceType) && IsSetType(DestType);
}

std::string TConvertTypeOptions::GetInfoText() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

// Null until assigned, so readers must check it before use.
TConvertTypeOptions* CurrentConvertTypeOptions = nullptr;
