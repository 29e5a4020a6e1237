/*
 * Shared behaviour of logon dialogs. A single process-wide maker builds them, and the base form
 * uses the connection, tunnel and option it is given to connect and to record a successful logon.
 */
#include "database/DBLogonForm.h"

#include "core/Log.h"
#include "database/DBLogonOption.h"
#include "database/DBLogonTunnel.h"
#include "platform/db/Connection.h"

namespace {

TDBLogonForm::Maker& FormMaker() {
  static TDBLogonForm::Maker maker;
  return maker;
}

} // namespace

void TDBLogonForm::SetSSHConnection(TSSHConnection* tunnel) {
  SSHConnection = tunnel;
  if (tunnel) tunnel->SetHostKeyPrompt(this);
}

void TDBLogonForm::SetConnection(TUniConnection& connection) {
  Connection = &connection;
  InitControls(connection);
}

void TDBLogonForm::DoConnect() {
  // The tunnel is opened only when the option asks for SSH and a tunnel was supplied;
  // SetConnection must have run first.
  const bool ssh = LogonOption && LogonOption->UseSSH && SSHConnection;
  if (ssh) OpenTunnelInFront(*Connection, *SSHConnection);
  OpenConnectionThroughTunnel(*Connection, ssh ? SSHConnection : nullptr);
}

void TDBLogonForm::RememberLogon() {
  // Nothing is recorded without an option or an open connection.
  if (!LogonOption || !Connection || !Connection->Connected()) return;
  LogonOption->AddToRecent(LogonOption->GetConnectionDescription(*Connection));
  TLog::GetGlobalLogger()->Debug(LogonOption->GetDescription());
}

void TDBLogonForm::SetMaker(Maker maker) {
  FormMaker() = std::move(maker);
}

std::unique_ptr<TDBLogonForm> TDBLogonForm::Make(const std::string& dbType) {
  return FormMaker() ? FormMaker()(dbType) : nullptr;
}
