#pragma once
// Ends the statement that a connection is running, from another thread: the connection itself
// is busy with it, so a connection of the canceller's own asks the server to kill the query. The
// statement fails as interrupted and the connection stays usable; a statement that waits on a
// lock held elsewhere ends at once. A connection that runs nothing at that moment is not touched.
// When the server cannot be reached to be asked (a network that drops everything), the wait is
// ended on this side instead: the connection is shut, and its statement fails as a lost one.
#include "platform/db/Connection.h"
#include "session/StopRequest.h"

#include <cstdint>
#include <map>
#include <string>

class TStatementCanceller {
public:
  // Takes the logon and the server's number of Connection without asking the server anything (a
  // statement may be running). A connection that is not MySQL's or not open cannot be
  // cancelled: Cancel does nothing. Connection must stay open while Cancel can run.
  explicit TStatementCanceller(TUniConnection& connection);
  bool CanCancel() const { return ConnectionId >= 0; }
  // Kills the running statement of the connection, if any; from any thread. When the kill
  // cannot be sent, the connection's wait is ended on this side and the error is raised.
  void Cancel() const;
  // While the registration lives, the stop request ends the statement that Connection runs when
  // the request comes (the registration must end before the connection closes).
  [[nodiscard]] static TStopRequest::TRegistration EndOnStop(TStopRequest& stop, TUniConnection& connection);

private:
  std::string Provider, Server, Username, Password;
  int Port = 0;
  std::map<std::string, std::string, platform::db::CaseLess> Options;
  std::int64_t ConnectionId = -1;
  TUniConnection* Target = nullptr;
};
