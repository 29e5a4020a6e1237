/*
 * Opens the connection of one database kind in one of three ways: from an INI section with
 * optional overrides, from command-line parameters, or through the dialog. For an SSH logon the
 * tunnel is opened first and the connection is pointed at its local end. A tunnel that cannot
 * forward turns the connection's failure into a message naming the SSH server. After a successful
 * open, the logon option's AfterConnect runs and the connection's state is returned.
 */
#include "database/DBLogon.h"

#include "database/DBLogonFactory.h"
#include "database/DBLogonForm.h"
#include "database/DBLogonOption.h"
#include "database/DBLogonTunnel.h"
#include "database/DBObjectFactory.h"
#include "database/SSHConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/DBError.h"
#include "platform/rtl/Exception.h"

void OpenConnectionThroughTunnel(TUniConnection& connection, TSSHConnection* tunnel) {
  try {
    connection.Open();
  } catch (const std::exception& Caught) {
    RethrowIfOutOfMemory(Caught);
    // Only an active tunnel that reports a forward failure replaces the error; otherwise the
    // connection's own exception is rethrown unchanged.
    const std::string failure = tunnel && tunnel->IsActive() ? tunnel->ForwardFailure() : std::string();
    if (failure.empty()) throw;
    throw EDatabaseError("The SSH server " + tunnel->Host + ":" + std::to_string(tunnel->Port) +
                         " could not reach " + tunnel->Host + ":" + std::to_string(tunnel->RemotePort) +
                         " (the MySQL server as the SSH server sees it): " + failure);
  }
}

void OpenTunnelInFront(TUniConnection& connection, TSSHConnection& tunnel) {
  // The remote port must be read before SetPort below overwrites the connection's port with the
  // tunnel's local one.
  tunnel.RemotePort = connection.Port();
  tunnel.Open();
  connection.SetServer("127.0.0.1");
  connection.SetPort(tunnel.LocalPort);
}

std::string TDBLogon::CreateProvider(const std::string& dbType) {
  static const std::pair<const char*, const char*> providers[] = {
      {"SQLite", "TSQLiteUniProvider"},
      {"MySQL", "TMySQLUniProvider"},
      {"ODBC", "TODBCUniProvider"},
      {"Oracle", "TOracleUniProvider"},
      {"PostgreSQL", "TPostgreSQLUniProvider"},
      {"Access", "TAccessUniProvider"},
      {"DB2", "TDB2UniProvider"},
      {"DBF", "TDBFUniProvider"},
      {"SQL Server", "TSQLServerUniProvider"},
      {"Azure SQL", "TSQLServerUniProvider"},
      {"Redshift", "TRedshiftUniProvider"},
  };
  // Names are compared exactly. "Azure SQL" shares the SQL Server provider, and an unknown kind
  // gets an empty name.
  for (const auto& [kind, provider] : providers)
    if (dbType == kind) return provider;
  return "";
}

TDBLogon::TDBLogon(const std::string& dbType) : DBType(dbType) {
  Provider = CreateProvider(DBType);
  Connection = TDBObjectFactory::NewConnection(DBType);
  SSHConnection = std::make_unique<TSSHConnection>();
  // Null in the command-line run and for kinds other than MySQL. Otherwise the form keeps raw
  // pointers to the tunnel and the option, and it becomes the tunnel's host-key prompt.
  LogonForm = TDBLogonFactory::NewLogonForm(DBType);
  if (LogonForm) LogonForm->SetSSHConnection(SSHConnection.get());
  LogonOption = TDBLogonFactory::NewLogonOption(DBType);
  if (LogonForm) LogonForm->SetLogonOption(LogonOption.get());
  if (LogonOption) LogonOption->PrepareConnection(*Connection);
}

TDBLogon::~TDBLogon() {
  // Form and option go first because the form holds raw pointers to the tunnel and the option; the
  // tunnel is closed before the connection is released.
  LogonForm.reset();
  LogonOption.reset();
  if (SSHConnection) SSHConnection->Close();
  SSHConnection.reset();
  Connection.reset();
}

bool TDBLogon::LogonViaIni(const std::string& fileName, const std::string& section,
                           const TNameValueList* overrides) {
  if (!LogonOption)
    throw EDBLogonError("Can not via ini login database: no logon for the database type " + DBType);
  LogonOption->LoadFromIni(fileName, section);
  if (overrides) LogonOption->ApplyCmdLineParams(*overrides);
  LogonOption->AssignToLogon(*Connection, *SSHConnection);
  if (LogonOption->UseSSH) {
    try {
      // Tunnel failures carry "At SSH connect", so they can be told apart from failures of the
      // connection itself.
      OpenTunnelInFront(*Connection, *SSHConnection);
    } catch (const std::exception& e) {
      RethrowIfOutOfMemory(e);
      throw EDBLogonError("Can not via ini login database " + Connection->Database() +
                          ". At SSH connect: " + e.what());
    }
  }
  try {
    OpenConnectionThroughTunnel(*Connection, LogonOption->UseSSH ? SSHConnection.get() : nullptr);
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    // A tunnel without its connection serves nobody.
    SSHConnection->Close();
    throw EDBLogonError("Can not via ini login database " + Connection->Database() + ". " + e.what());
  }
  bool connected = Connection->Connected();
  LogonOption->AfterConnect(*Connection);
  return connected;
}

bool TDBLogon::LogonViaCmd(const TNameValueList& params) {
  if (!LogonOption)
    throw EDBLogonError("Can not via cmd login database: no logon for the database type " + DBType);
  LogonOption->LoadFromCmdLineParams(params);
  // The option's SSH settings are copied into the tunnel, but this path opens no tunnel.
  LogonOption->AssignToLogon(*Connection, *SSHConnection);
  try {
    Connection->Open();
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    throw EDBLogonError("Can not via cmd login database " + Connection->Database() + ". " + e.what());
  }
  bool connected = Connection->Connected();
  LogonOption->AfterConnect(*Connection);
  return connected;
}

bool TDBLogon::Logon() {
  // The window run registers its dialogs once its windows exist, which is after the logons of
  // the application object were made.
  if (!LogonForm) {
    LogonForm = TDBLogonFactory::NewLogonForm(DBType);
    if (LogonForm) {
      LogonForm->SetSSHConnection(SSHConnection.get());
      LogonForm->SetLogonOption(LogonOption.get());
    }
  }
  if (!LogonForm) return false;
  LogonForm->SetConnection(*Connection);
  LogonForm->SetMode(1);
  // The dialog connects by itself, so the result is read from the connection afterwards;
  // AfterConnect runs even when the user gave up.
  LogonForm->ShowModalOrFront();
  bool connected = Connection->Connected();
  if (LogonOption) LogonOption->AfterConnect(*Connection);
  return connected;
}

void TDBLogon::Logoff() {
  if (Connection->Connected()) Connection->Close();
  SSHConnection->Close();
}

bool TDBLogon::IsConnected() const {
  return Connection->Connected();
}

void TDBLogon::SelectDatabase(const std::string& schema) {
  // Only a MySQL connection switches its database; for any other provider the call does nothing.
  if (Connection->ProviderName() == "MySQL") Connection->SetDatabase(schema);
}

std::string TDBLogon::GetConnectionDescription() const {
  return LogonOption ? LogonOption->GetConnectionDescription(*Connection) : std::string();
}
