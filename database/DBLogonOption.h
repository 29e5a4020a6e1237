#pragma once
// The settings of one database logon: the stored password of the generic logon option, the
// database kind, Unicode, the SSH tunnel settings and the list of recent logons.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/LogonOption.h"
#include "database/SSHConnectionOption.h"
#include "database/StoreInfoMRUList.h"

class TUniConnection;
class TSSHConnection;

class TDBLogonOption : public TLogonOption {
public:
  TDBLogonOption();
  ~TDBLogonOption() override;

  std::unique_ptr<TStoreInfoDesc> RecentDesc;
  std::unique_ptr<TStoreInfoMRUList> RecentList; // none until InitRecentList
  std::string UseUnicode;                        // "True"/"False" from INI, lower case from the command line
  bool UseSSH = false;
  std::unique_ptr<TSSHConnectionOption> SSHOption;

  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  std::string GetTypeName() override;
  std::string GetDescription() override;

  virtual void AssignFromConnection(TUniConnection& connection) = 0;
  virtual void AssignToConnection(TUniConnection& connection) = 0;
  virtual std::string GetDBType() = 0;
  virtual void AssignFromLogon(TUniConnection& connection, TSSHConnection& tunnel);
  virtual void AssignToLogon(TUniConnection& connection, TSSHConnection& tunnel);
  virtual void PrepareConnection(TUniConnection& connection);
  virtual void AfterConnect(TUniConnection& connection);
  virtual std::string GetConnectionDescription(TUniConnection& connection);
  // The settings that command-line parameters can give, by their names in the run's log
  // ("server", "user", ...), each with whether the parameters give it (a value under its long
  // or its short name); in the order the log names them.
  virtual std::vector<std::pair<std::string, bool>> CmdLineSettings(const TNameValueList& /*params*/) {
    return {};
  }
  // Only the settings that the parameters give take their values; the others keep theirs (those
  // of an INI section, which the command line overrides key by key).
  virtual void ApplyCmdLineParams(const TNameValueList& /*params*/) {}

  // Recent logons.
  void InitRecentList(const std::string& prefix);
  void FillRecentList(platform::rtl::StringList& items);
  void LoadRecent(const std::string& description);
  void AddToRecent(const std::string& description);

protected:
  // True when saving would write a password (the logon's or the tunnel's).
  virtual bool WritesSecret() const;
};
