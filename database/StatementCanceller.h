#pragma once
// Ends the statement that a connection is running, from another thread: the connection itself
// is busy with it, so a connection of the canceller's own asks the server to kill the query.
// A statement that waits on a lock held elsewhere ends at once with an error.
#include "platform/db/Connection.h"
#include <cstdint>

#include <map>
#include <string>

class TStatementCanceller {
public:
  // Takes the logon and the server's id of Connection, which must be connected and idle (the id
  // is asked for). A connection that is not MySQL's cannot be cancelled: Cancel does nothing.
  explicit TStatementCanceller(TUniConnection& connection);
  bool CanCancel() const { return ConnectionId >= 0; }
  // Kills the running statement of the connection, if any; from any thread. Raises the
  // server's error when the kill cannot be sent.
  void Cancel() const;

private:
  std::string Provider, Server, Username, Password;
  int Port = 0;
  std::map<std::string, std::string, platform::db::CaseLess> Options;
  std::int64_t ConnectionId = -1;
};
