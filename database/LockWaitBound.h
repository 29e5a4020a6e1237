#pragma once
// A look-up that a window waits for (the columns of a table, a table's description) must not wait
// long for a table that another session holds locked (LOCK TABLES, a long ALTER TABLE): while
// this object lives, a statement of the connection that waits for a table's lock gives up after
// the given seconds with the server's lock wait error (IsLockWaitTimeout, platform/db/DBError.h),
// and the connection's own setting comes back afterwards. Runs go without it: their waits end by
// their stop.
class TUniConnection;

class TLockWaitBound {
public:
  // Nothing is bounded on a connection that is not MySQL's or not open.
  TLockWaitBound(TUniConnection* connection, int seconds);
  ~TLockWaitBound();
  TLockWaitBound(const TLockWaitBound&) = delete;
  TLockWaitBound& operator=(const TLockWaitBound&) = delete;

private:
  TUniConnection* Connection = nullptr; // the bounded one
};
