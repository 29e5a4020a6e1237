#pragma once
// The SSH settings of one logon as they are kept in its INI section.
#include <string>

class TSSHConnection;

class TSSHConnectionOption {
public:
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;
  bool SSHPasswordEncrypted = false;

  void LoadFromIni(const std::string& fileName, const std::string& section);
  // The password is written, enciphered, only when SSHSavePassword is set; otherwise
  // "SSHPassword" is written empty.
  void SaveToIni(const std::string& fileName, const std::string& section) const;
  void AssignFrom(const TSSHConnection& tunnel);
  void AssignTo(TSSHConnection& tunnel) const;
};
