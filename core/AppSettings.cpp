/*
 * Maps the application's per-user files to paths under the configuration folder, and reads and
 * writes single settings in section "App" of conf.ini. Each read or write builds a fresh IniFile
 * on that path, so nothing is cached between calls. The last-open and last-session folders are
 * kept as such settings and fall back to the home folder when unset or gone.
 */
#include "core/AppSettings.h"

#include "platform/format/FormatSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

using namespace platform::rtl;

// The name is ignored: the folder comes from GetUserConfigDir alone, and the file-name helpers
// below append directly to its trailing '/'.
std::string GetAppDataDir(const std::string&) {
  return GetUserConfigDir();
}

std::string GetExceptionLogFileName(const std::string& appName) {
  return GetAppDataDir(appName) + "exception.log";
}

std::string GetConfIniFileName() {
  return GetAppDataDir() + "conf.ini";
}

std::string GetConfigIniFileName() {
  return GetAppDataDir() + "config.ini";
}

std::string GetUserDocumentsDir() {
  return GetHomeDir() + "Documents/";
}

std::string GetPlatformName() {
  // Decided by pointer width only: an 8-byte pointer gives "Linux64", any other width "Linux32".
  return sizeof(void*) == 8 ? "Linux64" : "Linux32";
}

char GetDecimalSeparator() {
  return DefaultFormatSettings().DecimalSeparator;
}

std::string ReadAppSetting(const std::string& name) {
  IniFile ini(GetConfIniFileName());
  return ini.ReadString("App", name, "");
}

void WriteAppSetting(const std::string& name, const std::string& value) {
  IniFile ini(GetConfIniFileName());
  ini.WriteString("App", name, value);
}

bool IniReadBoolText(const IniFile& ini, const std::string& section, const std::string& ident, bool def) {
  return ini.ReadBool(section, ident, def);
}

void SetLastOpenFolder(const std::string& folder) {
  WriteAppSetting("LastOpenFolder", folder);
}

std::string GetLastOpenFolder() {
  std::string folder = ReadAppSetting("LastOpenFolder");
  // The home folder always exists; a documents folder need not.
  if (folder.empty() || !DirectoryExists(folder)) return GetHomeDir();
  return folder;
}

void SetLastSessionFolder(const std::string& folder) {
  WriteAppSetting("LastSessionFolder", folder);
}

std::string GetLastSessionFolder() {
  std::string folder = ReadAppSetting("LastSessionFolder");
  // Same fallback as GetLastOpenFolder: an unset key or a folder that no longer exists yields the
  // home folder.
  if (folder.empty() || !DirectoryExists(folder)) return GetHomeDir();
  return folder;
}
