#pragma once
// The logon half of the database object factory: makers, by database kind name (compared
// exactly), of the logon, its settings object and its dialog. The caller owns the result.
#include <memory>
#include <string>

class TDBLogon;
class TDBLogonForm;
class TDBLogonOption;

class TDBLogonFactory {
public:
  // "MySQL": the window run's registered dialog; none in the command-line run or for others.
  static std::unique_ptr<TDBLogonForm> NewLogonForm(const std::string& dbType);
  // "MySQL": a TMysqlDBLogonOption; none for other kinds.
  static std::unique_ptr<TDBLogonOption> NewLogonOption(const std::string& dbType);
  static std::unique_ptr<TDBLogon> NewLogon(const std::string& dbType);
};
