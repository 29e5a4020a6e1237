/*
 * Reads the rows-per-fetch setting from config.ini into DBReadFetchRows once, when Load runs.
 */
#include "database/DBReadSettings.h"

#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"

int DBReadFetchRows = 50;

int TDBReadSettings::ReadFetchRows(const std::string& configIniFileName) {
  if (!platform::rtl::FileExists(configIniFileName)) return 50;
  platform::rtl::IniFile ini(configIniFileName);
  int rows = ini.ReadInteger("DBRead", "ReadBuffer", 50);
  // A [DBRead] value of exactly 50, whether written or defaulted, falls back to [Unload]. For
  // example, [DBRead]=50 and [Unload]=200 give 200.
  if (rows == 50) rows = ini.ReadInteger("Unload", "ReadBuffer", 50);
  return rows;
}

void TDBReadSettings::Load() {
  DBReadFetchRows = ReadFetchRows(GetConfigIniFileName());
}
