#include "database/StatementCanceller.h"

#include "platform/db/Query.h"

TStatementCanceller::TStatementCanceller(TUniConnection& connection)
    : Provider(connection.ProviderName()), Server(connection.Server()), Username(connection.Username()),
      Password(connection.Password()), Port(connection.Port()), Options(connection.SpecificOptions) {
  if (Provider != "MySQL" || !connection.Connected()) return;
  TUniQuery q(&connection);
  q.SetSQL("select connection_id()");
  q.Open();
  ConnectionId = q.Fields(0).AsInteger();
}

void TStatementCanceller::Cancel() const {
  if (ConnectionId < 0) return;
  TUniConnection killer;
  killer.SetProviderName(Provider);
  killer.SetServer(Server);
  killer.SetPort(Port);
  killer.SetUsername(Username);
  killer.SetPassword(Password);
  killer.SpecificOptions = Options;
  killer.Connect();
  killer.ExecSQL("kill query " + std::to_string(ConnectionId));
  killer.Disconnect();
}
