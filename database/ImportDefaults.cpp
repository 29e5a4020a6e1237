/*
 * Reads the user's default text column type from config.ini. It checks first that the file exists,
 * so a missing config gives an empty string.
 */
#include "database/ImportDefaults.h"

#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"

std::string ImportDefaultFieldType() {
  const std::string name = GetConfigIniFileName();
  if (!platform::rtl::FileExists(name)) return "";
  platform::rtl::IniFile ini(name);
  return ini.ReadString("DBImport", "DefaultFieldType", "");
}
