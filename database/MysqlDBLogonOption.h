#pragma once
#include <string>

#include "database/DBLogonOption.h"

class TMysqlDBLogonOption : public TDBLogonOption {
public:
  static constexpr long long MaxAllowedPacket = 524288000; // 500 MiB

  std::string Username;
  std::string Server;
  std::string Database;
  std::string Port = "3306";

  bool Validate() override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  void LoadFromCmdLineParams(const TNameValueList& params) override;
  std::vector<std::pair<std::string, bool>> CmdLineSettings(const TNameValueList& params) override;
  void ApplyCmdLineParams(const TNameValueList& params) override;
  std::string GetCmdLineParams() override;
  void AssignFromConnection(TUniConnection& connection) override;
  void AssignToConnection(TUniConnection& connection) override;
  std::string GetDBType() override;
  void AssignFromLogon(TUniConnection& connection, TSSHConnection& tunnel) override;
  void AfterConnect(TUniConnection& connection) override;
  std::string GetConnectionDescription(TUniConnection& connection) override;

  // Port as a number: 3306 when the text is no number.
  int PortNumber() const;

private:
  // Each setting that parameters give: its name in the log, its long and short parameter names,
  // the field it fills.
  struct TCmdLineKey {
    const char* Name;
    const char* Long;
    const char* Short;
    std::string TMysqlDBLogonOption::*Field;
  };
  static const TCmdLineKey CmdLineKeys[6];
  // The value a parameter pair gives: the long name's, else the short name's, trimmed.
  static std::string CmdLineValue(const TNameValueList& params, const TCmdLineKey& key);
};
