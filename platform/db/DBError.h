#pragma once
// Errors raised by the data-access layer: the text is the server's or the library's own message,
// so callers can show it as it is and add the statement text in front.
#include "platform/rtl/Exception.h"

#include <string>

class EDatabaseError : public Exception {
public:
  explicit EDatabaseError(const std::string& msg, int errorCode = 0) : Exception(msg), ErrorCode(errorCode) {}
  // The native error number of the provider (MySQL error number, SQLite result code), 0 when none.
  int ErrorCode = 0;
};

// The connection to the server is gone (the server stopped or restarted, the connection was
// killed, the network failed): nothing more reaches the server through it, so a load stops at
// once instead of sending every remaining row into the void.
class EConnectionLost : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};

// An error that no row can escape: the target table or its database is gone, a column of the load
// is gone, the right to write the table was taken away, the server or the table is read-only.
// Every later row would fail alike, so a load stops at once, as at a lost connection, instead
// of failing the rows one by one.
class ETargetUnusable : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};

// Whether a provider error number says that the load's target cannot take any row, whatever the
// row holds (MySQL and MariaDB numbers). A value a column refuses, a duplicate key, a lock that
// timed out are errors of single rows and are not among them.
inline bool IsWholeTargetErrorCode(int Code) {
  switch (Code) {
  case 1036: // the table is read only
  case 1044: // access denied to the database
  case 1049: // unknown database
  case 1054: // unknown column
  case 1099: // the table is locked with a READ lock
  case 1114: // the table is full
  case 1142: // command denied for the table
  case 1143: // command denied for a column
  case 1146: // the table does not exist
  case 1290: // the server runs with --read-only (or another option that forbids the statement)
  case 1356: // a view that names tables or columns that are gone
  case 1471: // the target is not insertable (a view)
  case 1792: // a read-only transaction
  case 1836: // the server is in read-only mode
    return true;
  default:
    return false;
  }
}

// Whether an error raised by a statement means that the target cannot take any row.
inline bool IsWholeTargetError(const std::exception& E) {
  if (dynamic_cast<const ETargetUnusable*>(&E)) return true;
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  return D && IsWholeTargetErrorCode(D->ErrorCode);
}

// Whether a provider error number says the connection is gone (MySQL and MariaDB numbers).
inline bool IsConnectionLostCode(int Code) {
  switch (Code) {
  case 1053: // the server is shutting down
  case 1927: // the connection was killed
  case 2006: // the server has gone away
  case 2013: // lost connection during a query
  case 2055: // lost connection, with the system error
  case 4031: // disconnected by the server for inactivity
    return true;
  default:
    return false;
  }
}

// Whether a provider error number says that the statement was ended from outside (MySQL's
// KILL QUERY): by the run's own stop, or by an administrator.
inline bool IsStatementEndedCode(int Code) {
  return Code == 1317; // query execution was interrupted
}

// Whether a provider error number says that a statement gave up waiting for a lock that
// another session holds (a table's, a row's) after the connection's lock wait timeout.
inline bool IsLockWaitTimeoutCode(int Code) {
  return Code == 1205; // lock wait timeout exceeded
}

// Whether an error raised by a statement means that it gave up waiting for a lock.
inline bool IsLockWaitTimeout(const std::exception& E) {
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  return D && IsLockWaitTimeoutCode(D->ErrorCode);
}

// Whether an error raised by a statement means that the statement was ended from outside.
inline bool IsStatementEnded(const std::exception& E) {
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  return D && IsStatementEndedCode(D->ErrorCode);
}

// Whether an error raised by a statement means that its connection is gone.
inline bool IsConnectionLost(const std::exception& E) {
  if (dynamic_cast<const EConnectionLost*>(&E)) return true;
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  return D && IsConnectionLostCode(D->ErrorCode);
}

// The server's message without the piece of the statement that a syntax error quotes ("... near
// 'identified by ...' at line 1"): a script's text may hold passwords and never reaches a log. The
// rest of the message stays as the server wrote it.
inline std::string WithoutQuotedStatement(const std::string& Message) {
  static const std::string Near = " near '";
  static const std::string AtLine = "' at line ";
  const size_t From = Message.find(Near);
  if (From == std::string::npos) return Message;
  // The quoted piece may hold quotes of its own: it ends where the server's own words go on.
  const size_t To = Message.rfind(AtLine);
  const std::string Rest =
      To == std::string::npos || To < From + Near.size() - 1 ? std::string() : Message.substr(To + 1);
  return Message.substr(0, From) + " near (the statement's text is not logged)" + Rest;
}
