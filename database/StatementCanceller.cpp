#include "database/StatementCanceller.h"

#include "platform/db/DBError.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// The kill is asked for within a few seconds or not at all: whoever stops waits for it.
constexpr int KillWaitSeconds = 5;

} // namespace

TStatementCanceller::TStatementCanceller(TUniConnection& connection)
    : Provider(connection.ProviderName()), Server(connection.Server()), Username(connection.Username()),
      Password(connection.Password()), Port(connection.Port()), Options(connection.SpecificOptions) {
  if (Provider != "MySQL" || !connection.Connected()) return;
  ConnectionId = connection.ServerConnectionId();
  Target = &connection;
}

void TStatementCanceller::Cancel() const {
  if (ConnectionId < 0) return;
  try {
    TUniConnection killer;
    killer.SetProviderName(Provider);
    killer.SetServer(Server);
    killer.SetPort(Port);
    killer.SetUsername(Username);
    killer.SetPassword(Password);
    killer.SpecificOptions = Options;
    const int connectWait = std::atoi(killer.GetOption("ConnectionTimeout", "15").c_str());
    killer.SpecificOptions["ConnectionTimeout"] = std::to_string(std::clamp(connectWait, 1, KillWaitSeconds));
    killer.SpecificOptions["ServerTimeout"] = std::to_string(KillWaitSeconds);
    killer.Connect();
    killer.ExecSQL("kill query " + std::to_string(ConnectionId));
    killer.Disconnect();
  } catch (const EDatabaseError& e) {
    // The server could not be reached (the client library's errors, 2000 and up): the
    // statement's wait ends here, with its connection. An answer of the server (no such
    // connection any more) leaves the connection alone.
    if (Target && e.ErrorCode >= 2000) Target->AbortWait();
    throw;
  }
}

TStopRequest::TRegistration TStatementCanceller::EndOnStop(TStopRequest& stop, TUniConnection& connection) {
  TStatementCanceller canceller(connection);
  if (!canceller.CanCancel()) return {};
  return stop.OnRequest([canceller] { canceller.Cancel(); });
}
