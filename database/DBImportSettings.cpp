#include "database/DBImportSettings.h"

#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"

namespace {
const char* const Section = "DBImport";
}

std::string& TDBImportSettings::DefaultFieldType() {
  static std::string Value;
  return Value;
}

char& TDBImportSettings::DecimalSeparator() {
  static char Value = GetDecimalSeparator();
  return Value;
}

void TDBImportSettings::Load() {
  DecimalSeparator() = GetDecimalSeparator();
  const std::string Name = GetAppDataDir() + "config.ini";
  if (!platform::rtl::FileExists(Name)) return;
  platform::rtl::IniFile Ini(Name);
  DefaultFieldType() = Ini.ReadString(Section, "DefaultFieldType", "");
  const std::string Sep = Ini.ReadString(Section, "DecimalSeparator", "");
  if (!Sep.empty()) DecimalSeparator() = Sep[0];
}

void TDBImportSettings::Save() {
  platform::rtl::IniFile Ini(GetAppDataDir() + "config.ini");
  Ini.WriteString(Section, "DefaultFieldType", DefaultFieldType());
  Ini.WriteString(Section, "DecimalSeparator", std::string(1, DecimalSeparator()));
}
