#pragma once
// The per-user folders and the application settings file "conf.ini" (section "App"). Every
// settings call opens the file afresh and writes at once, so no value is ever stale.
#include "platform/rtl/IniFile.h"

#include <string>

// The per-user configuration folder with a trailing '/', created (mode 0700) when missing.
// The argument is not used: the folder follows the application name of the runtime.
std::string GetAppDataDir(const std::string& appName = {});
// The configuration folder + "exception.log".
std::string GetExceptionLogFileName(const std::string& appName = {});
// The configuration folder + "conf.ini" / "config.ini".
std::string GetConfIniFileName();
std::string GetConfigIniFileName();
// The user's documents folder with a trailing '/'.
std::string GetUserDocumentsDir();
// The platform text of the build, as the error report and the about box show it.
std::string GetPlatformName();
// The decimal separator of the default format settings.
char GetDecimalSeparator();

// The text of Name in section "App" of "conf.ini"; empty when the file or key is missing.
std::string ReadAppSetting(const std::string& name);
// Writes Name=Value into section "App" (file and section are created as needed); a failure
// raises EInOutError.
void WriteAppSetting(const std::string& name, const std::string& value);

// Reads a key as every yes/no key is read (YesNoValue), quietly: Default when it is missing or
// not a yes/no text.
bool IniReadBoolText(const platform::rtl::IniFile& ini, const std::string& section, const std::string& ident,
                     bool def);

void SetLastOpenFolder(const std::string& folder);
// The stored folder when it exists, else the home folder.
std::string GetLastOpenFolder();
// The folder where the user last saved or opened a session ("LastSessionFolder"): where Open
// Session and a download start. The stored folder when it exists, else the home folder.
void SetLastSessionFolder(const std::string& folder);
std::string GetLastSessionFolder();
