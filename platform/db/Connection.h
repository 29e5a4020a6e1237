#pragma once
// A database connection chosen by the database kind name (the provider name): "MySQL" connects
// through MariaDB Connector/C, "SQLite" opens a database file; other kinds are not supported on
// this platform and raise a clear error when connecting.
#include "platform/db/Driver.h"
#include "platform/rtl/ThreadAnnotations.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform::db {
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// How long every connection opened from now on waits for its server to take a request and to
// answer it (its read and write timeouts), so that a network that drops everything never holds a
// run without end; 0: without end. The program sets it from its settings at start-up; the error
// of a wait that ran out names SettingName, so that the user finds what to change. By default
// 600 seconds, named "ServerTimeout".
void SetServerTimeout(int seconds, const std::string& settingName);
int ServerTimeoutSeconds();
// The words added to the error of a wait that ran out.
std::string ServerTimeoutNote();
} // namespace platform::db

class TUniConnection {
public:
  TUniConnection() = default;
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  const std::string& ProviderName() const { return FProviderName; }
  void SetProviderName(const std::string& v);
  const std::string& Server() const { return FServer; }
  void SetServer(const std::string& v) { FServer = v; }
  int Port() const { return FPort; }
  void SetPort(int v) { FPort = v; }
  const std::string& Username() const { return FUsername; }
  void SetUsername(const std::string& v) { FUsername = v; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& v) { FPassword = v; }
  const std::string& Database() const { return FDatabase; }
  // On an open MySQL connection this switches the connection to the other database.
  void SetDatabase(const std::string& v);
  bool LoginPrompt = false;

  // Provider options by name (case-insensitive):
  //   "UseUnicode"     "True" (default): the MySQL connection uses utf8mb4
  //   "UnixSocket"     MySQL: the socket file to use instead of TCP
  //   "ConnectionTimeout" seconds to wait for the server (default 15)
  //   "ServerTimeout"  seconds a request may wait to be taken and answered (default: the
  //                    process's ServerTimeoutSeconds; 0: without end)
  //   "UseBulkBinding" "True" (default): array executions use MariaDB's bulk protocol when the
  //                    server has it; "False" sends multi-row statements as for MySQL servers
  //   "MaxRequestBytes" upper bound of one request in bytes (default 16 MiB; the server's
  //                    max_allowed_packet always bounds it too)
  //   "LoadConnections" MySQL: the most connections on which the batches of one update or upsert may run
  //                    side by side (default 3; 1 keeps every load on this connection alone)
  //   other names (for example "FetchAll", "DBFFormat") are kept for their readers.
  std::map<std::string, std::string, platform::db::CaseLess> SpecificOptions;
  std::string GetOption(const std::string& name, const std::string& def = {}) const;

  void Connect();
  void Disconnect();
  void Open() { Connect(); }
  void Close() { Disconnect(); }
  bool Connected() const;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FInTransaction; }
  // The server's own view (1 open, 0 none, -1 unknown); differs from InTransaction after the
  // server ended a transaction by itself (deadlock, lock wait with rollback).
  int ServerInTransaction();

  // Runs one statement without parameters; answers the rows affected.
  int64_t ExecSQL(const std::string& sql);
  // The server's version, as it said when the connection was made: asks nothing and waits for no
  // statement that runs on another thread (an error report on the window thread reads it while an
  // import writes). Raises when the connection is closed.
  std::string GetServerVersion() const;
  // The text between the quotes of a string literal that holds the given text, escaped as this
  // connection's server reads it.
  std::string EscapeString(const std::string& text);

  // The server's number of this connection while it is open (what KILL names), else -1. Asks
  // nothing: a statement may be running.
  int64_t ServerConnectionId() const;
  // The size at which the server refuses a request of this connection (MySQL: the session's
  // max_allowed_packet), 0 when there is none or the connection is closed. Asks nothing: a
  // statement may be running.
  uint64_t ServerPacketLimit() const;
  // Whether the open connection still reaches its server (one round trip): a server may drop a
  // connection right after the error it sends, and the error alone does not say so.
  bool Alive();

  // From another thread, while this connection stays open: ends a request of it that waits on
  // the network by shutting the connection under it (the request fails as a lost connection).
  void AbortWait();

  // The provider of an open connection; raises when the connection is closed.
  platform::db::Driver& Driver();
  // Changes whenever the connection is opened again (statements prepared before are stale).
  uint64_t Generation() const { return FGeneration; }

  // The connection talks to its server from one thread at a time. A load may run its statements
  // on a thread of its own while the caller's thread reads rows from this same connection (a
  // table copied within one database): every call that talks to the server holds this lock, and
  // so does a caller that runs several such calls as one unit (start, execute, commit).
  std::unique_lock<std::recursive_mutex> Hold() { return std::unique_lock<std::recursive_mutex>(FUse); }

private:
  std::string FProviderName, FServer, FUsername, FPassword, FDatabase;
  int FPort = 0;
  bool FInTransaction = false;
  uint64_t FGeneration = 0;
  std::unique_ptr<platform::db::Driver> FDriver;
  std::recursive_mutex FUse;
  mutable platform::rtl::Mutex FVersionMutex;
  std::string FServerVersion GUARDED_BY(FVersionMutex);
};
