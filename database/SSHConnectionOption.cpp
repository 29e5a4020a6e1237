/*
 * Reads and writes the SSH settings of one INI section and copies them to or from a
 * TSSHConnection. The password is stored enciphered. On load it is deciphered only when the
 * section marks it as encrypted, so a section holding a plain password still loads.
 */
#include "database/SSHConnectionOption.h"

#include "core/DESCipher.h"
#include "core/YesNoKey.h"
#include "database/SSHConnection.h"
#include "database/SecretFile.h"
#include "platform/rtl/IniFile.h"

using platform::rtl::IniFile;

void TSSHConnectionOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  IniFile ini(fileName);
  SSHHost = ini.ReadString(section, "SSHHost", "");
  SSHPort = ini.ReadInteger(section, "SSHPort", 22);
  SSHUserName = ini.ReadString(section, "SSHUserName", "");
  SSHSavePassword = ReadYesNoKey(ini, section, "SSHSavePassword", false);
  SSHPassword = ini.ReadString(section, "SSHPassword", "");
  SSHPasswordEncrypted = ReadYesNoKey(ini, section, "SSHPasswordEncrypted", false);
  // An empty stored password is left as it is rather than deciphered.
  if (SSHPasswordEncrypted && !SSHPassword.empty()) SSHPassword = DecryptPassword(SSHPassword);
}

void TSSHConnectionOption::SaveToIni(const std::string& fileName, const std::string& section) const {
  const bool withPassword = SSHSavePassword && !SSHPassword.empty();
  // The file is restricted to its owner before any password is written into it.
  if (withPassword) ProtectSecretFile(fileName);
  IniFile ini(fileName);
  // Writes are cached and reach the disk together in UpdateFile.
  ini.CacheUpdates = true;
  ini.WriteString(section, "SSHHost", SSHHost);
  ini.WriteInteger(section, "SSHPort", SSHPort);
  ini.WriteString(section, "SSHUserName", SSHUserName);
  ini.WriteBool(section, "SSHSavePassword", SSHSavePassword);
  // The flag is always written true, because the password field written below is either enciphered
  // or empty.
  ini.WriteBool(section, "SSHPasswordEncrypted", true);
  ini.WriteString(section, "SSHPassword", withPassword ? EncryptPassword(SSHPassword) : std::string());
  ini.UpdateFile();
}

// Only host, port, user name and password cross over; SSHSavePassword and the connection's
// AuthenticationKind are left as they are.
void TSSHConnectionOption::AssignFrom(const TSSHConnection& tunnel) {
  SSHHost = tunnel.Host;
  SSHPort = tunnel.Port;
  SSHUserName = tunnel.UserName;
  SSHPassword = tunnel.Password;
}

void TSSHConnectionOption::AssignTo(TSSHConnection& tunnel) const {
  tunnel.Host = SSHHost;
  tunnel.Port = SSHPort;
  tunnel.UserName = SSHUserName;
  tunnel.Password = SSHPassword;
}
