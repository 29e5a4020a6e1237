/*
 * Makes logon objects by exact kind name: only "MySQL" gets a dialog and a settings object, while
 * NewLogon builds a TDBLogon for any kind.
 */
#include "database/DBLogonFactory.h"

#include "database/DBLogon.h"
#include "database/DBLogonForm.h"
#include "database/MysqlDBLogonOption.h"
#include "platform/db/Connection.h"

std::unique_ptr<TDBLogonForm> TDBLogonFactory::NewLogonForm(const std::string& dbType) {
  if (dbType != "MySQL") return nullptr;
  // Still null when no maker has been registered.
  return TDBLogonForm::Make(dbType);
}

std::unique_ptr<TDBLogonOption> TDBLogonFactory::NewLogonOption(const std::string& dbType) {
  if (dbType == "MySQL") return std::make_unique<TMysqlDBLogonOption>();
  return nullptr;
}

std::unique_ptr<TDBLogon> TDBLogonFactory::NewLogon(const std::string& dbType) {
  return std::make_unique<TDBLogon>(dbType);
}
