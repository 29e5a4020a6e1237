/*
 * Wraps the factory's logon object. Every method first checks that there is a factory and a logon;
 * without them Logon reports false and Logoff reports true.
 */
#include "ui/DBFacade.h"

#include "database/DBLogon.h"
#include "database/DBObjectFactory.h"

bool TDBFacade::Logon() {
  if (!DBObjectFactory || !DBObjectFactory->GetLogon()) return false;
  TDBLogon* logon = DBObjectFactory->GetLogon();
  // Logging off first makes every logon start from a closed connection.
  logon->Logoff();
  logon->Logon();
  return logon->IsConnected();
}

bool TDBFacade::Logoff() {
  if (!DBObjectFactory || !DBObjectFactory->GetLogon()) return true;
  DBObjectFactory->GetLogon()->Logoff();
  return !DBObjectFactory->GetLogon()->IsConnected();
}

bool TDBFacade::IsConnected() const {
  return DBObjectFactory && DBObjectFactory->GetLogon() && DBObjectFactory->GetLogon()->IsConnected();
}
