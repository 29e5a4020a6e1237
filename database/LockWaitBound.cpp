#include "database/LockWaitBound.h"

#include "core/Log.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"

#include <string>

TLockWaitBound::TLockWaitBound(TUniConnection* connection, int seconds) {
  if (!connection || connection->ProviderName() != "MySQL" || !connection->Connected()) return;
  // The session's value is kept on the server, so that one round trip sets and one restores.
  connection->ExecSQL("set @tabulon_lock_wait_timeout = @@session.lock_wait_timeout, "
                      "session lock_wait_timeout = " +
                      std::to_string(seconds));
  Connection = connection;
}

TLockWaitBound::~TLockWaitBound() {
  if (!Connection || !Connection->Connected()) return;
  try {
    Connection->ExecSQL("set session lock_wait_timeout = @tabulon_lock_wait_timeout");
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    // A connection that the stop of the look-up shut has nothing left to restore.
    TLog::GetGlobalLogger()->Debug(std::string("TLockWaitBound: ") + e.what());
  }
}
