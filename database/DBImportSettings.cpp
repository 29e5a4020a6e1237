/*
 * Process-wide import settings kept in function-local statics, read from and written to section
 * [DBImport] of config.ini in the application data directory.
 */
#include "database/DBImportSettings.h"

#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"

#include <algorithm>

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

int& TDBImportSettings::LoadConnections() {
  static int Value = 4;
  return Value;
}

void TDBImportSettings::Load() {
  // Separator and connection count go back to their defaults first, so a missing file or key
  // leaves the defaults rather than earlier values.
  DecimalSeparator() = GetDecimalSeparator();
  LoadConnections() = 4;
  const std::string Name = GetAppDataDir() + "config.ini";
  if (!platform::rtl::FileExists(Name)) return;
  platform::rtl::IniFile Ini(Name);
  DefaultFieldType() = Ini.ReadString(Section, "DefaultFieldType", "");
  const std::string Sep = Ini.ReadString(Section, "DecimalSeparator", "");
  if (!Sep.empty()) DecimalSeparator() = Sep[0];
  // Values out of range are clamped: 12 becomes 8, and 0 becomes 1.
  LoadConnections() = std::clamp(Ini.ReadInteger(Section, "LoadConnections", 4), 1, 8);
}

void TDBImportSettings::Save() {
  platform::rtl::IniFile Ini(GetAppDataDir() + "config.ini");
  Ini.WriteString(Section, "DefaultFieldType", DefaultFieldType());
  Ini.WriteString(Section, "DecimalSeparator", std::string(1, DecimalSeparator()));
}
