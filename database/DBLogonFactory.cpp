#include "database/DBLogonFactory.h"

#include "database/DBLogon.h"
#include "database/DBLogonForm.h"
#include "database/DBObjectFactory.h"
#include "database/MysqlDBLogonOption.h"
#include "platform/db/Connection.h"

std::unique_ptr<TDBLogonForm> TDBLogonFactory::NewLogonForm(const std::string& dbType) {
  if (dbType != "MySQL") return nullptr;
  return TDBLogonForm::Make(dbType);
}

std::unique_ptr<TDBLogonOption> TDBLogonFactory::NewLogonOption(const std::string& dbType) {
  if (dbType == "MySQL") return std::make_unique<TMysqlDBLogonOption>();
  return nullptr;
}

std::unique_ptr<TDBLogon> TDBLogonFactory::NewLogon(const std::string& dbType) {
  return std::make_unique<TDBLogon>(dbType);
}

void RegisterDBLogonMakers() {
  TDBObjectFactory::TMakers& makers = TDBObjectFactory::Makers();
  makers.NewLogon = [](const std::string& dbType) { return TDBLogonFactory::NewLogon(dbType).release(); };
  makers.FreeLogon = [](TDBLogon* logon) { delete logon; };
  makers.LogonConnection = [](TDBLogon* logon) { return logon->Connection.get(); };
  makers.NewLogonOption = [](const std::string& dbType) -> TLogonOption* {
    return TDBLogonFactory::NewLogonOption(dbType).release();
  };
  makers.FreeLogonOption = [](TLogonOption* option) { delete option; };
}
