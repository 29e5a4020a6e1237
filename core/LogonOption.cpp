/*
 * Loads and saves the base logon settings in one INI section. Load reads the flags first and only
 * reads and deciphers the password when it is to be kept. Save always writes all three keys.
 */
#include "core/LogonOption.h"

#include "core/DESCipher.h"
#include "core/YesNoKey.h"
#include "platform/rtl/IniFile.h"

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  platform::rtl::IniFile ini(fileName);
  SavePassword = ReadYesNoKey(ini, section, "SavePassword", false);
  if (SavePassword) {
    PasswordEncrypted = ReadYesNoKey(ini, section, "PasswordEncrypted", false);
    Password = ini.ReadString(section, "Password", "");
    // An empty stored password is left as is rather than passed to DecryptPassword.
    if (PasswordEncrypted && !Password.empty()) Password = DecryptPassword(Password);
  } else {
    // Clears both, so a password from an earlier load does not remain in memory when it is not to
    // be kept.
    PasswordEncrypted = false;
    Password.clear();
  }
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  platform::rtl::IniFile ini(fileName);
  ini.CacheUpdates = true;
  // Owner-only access, since the file may hold the enciphered password.
  ini.SetExactFileMode(0600);
  ini.WriteBool(section, "SavePassword", SavePassword);
  if (SavePassword) {
    // Written as true whenever a password is kept, whatever the in-memory flag says, because the
    // stored value is always enciphered.
    ini.WriteBool(section, "PasswordEncrypted", true);
    ini.WriteString(section, "Password", Password.empty() ? std::string() : EncryptPassword(Password));
  } else {
    ini.WriteBool(section, "PasswordEncrypted", false);
    ini.WriteString(section, "Password", "");
  }
  ini.UpdateFile();
}
