#pragma once
// The provider interface behind the connection, query, script, metadata and loader objects. One
// implementation per database kind that this platform supports.
#include "platform/db/FieldType.h"
#include "platform/db/SqlScanner.h"
#include "platform/db/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::db {

struct ConnectSettings {
  std::string Server;
  int Port = 0;
  std::string UnixSocket;
  std::string Username;
  std::string Password;
  std::string Database;
  bool UseUnicode = true;
  int ConnectTimeoutSeconds = 15;
  // How long a request may wait to be taken and for its answer (read and write timeouts); 0:
  // without end.
  int ServerTimeoutSeconds = 0;
};

struct FieldDesc {
  std::string Name;
  TFieldType Type = ftUnknown;
  int64_t Size = 0;
  int Precision = 0;
  int Scale = 0;
  // Where the column comes from, when the provider tells: its database, table and column name
  // (empty for computed columns).
  std::string OriginSchema;
  std::string OriginTable;
  std::string OriginName;
  std::string TableAlias; // the table's name as the statement calls it
};

using Cell = std::optional<std::string>;

// Rows of one result set, read forward.
class Cursor {
public:
  virtual ~Cursor() = default;
  const std::vector<FieldDesc>& Fields() const { return FFields; }
  // Fills the row and answers true, or answers false after the last row.
  virtual bool Fetch(std::vector<Cell>& row) = 0;
  // Number of rows when known in advance, else -1.
  virtual int64_t RowCount() const { return -1; }

protected:
  std::vector<FieldDesc> FFields;
};

// Arguments of one execution: for every "?" of the statement the value it takes. For an array
// execution, each placeholder has a column of values and the first Rows elements are sent.
struct ArgColumns {
  std::vector<const std::vector<Value>*> Columns;
  size_t Rows = 1;
  // Set for an array execution: the rows run one by one and this gets the rows each affected.
  std::vector<int64_t>* Each = nullptr;
};

class Statement {
public:
  virtual ~Statement() = default;
  // Runs with element 0 of every column. Returns the result set, or none for a statement
  // without one. Buffered result sets are read completely at once (the connection is free again).
  virtual std::unique_ptr<Cursor> Execute(const ArgColumns& args, bool buffered) = 0;
  // Opens a result to be read forward in blocks of fetchRows rows. A provider that can keep the
  // rows on the server (MySQL's server-side cursor) sends one request per block and leaves the
  // connection free for other statements while the result is open; the others read row by row
  // as Execute(args, false) does.
  virtual std::unique_ptr<Cursor> OpenCursor(const ArgColumns& args, int /*fetchRows*/) {
    return Execute(args, false);
  }
  // Runs for the first args.Rows elements; returns the rows affected.
  virtual int64_t ExecuteArray(const ArgColumns& args) = 0;
  // The bytes of the largest request that could carry element Row of the arguments alone,
  // whichever way the provider sends it (one execution, or the element's share of an array
  // execution with what every request of it carries besides); 0 for a provider whose requests
  // have no limit. Asks nothing of the server and uses nothing the connection's requests change,
  // so that it may run while another thread sends a request on the connection.
  virtual size_t RequestBytes(const ArgColumns& /*args*/, size_t /*row*/) { return 0; }
  // Has the server check the statement without running it (its tables, columns and the account's
  // right to run it), for a provider that otherwise prepares on the first execution.
  virtual void PrepareOnServer() {}
  virtual int64_t RowsAffected() const = 0;
};

struct LoadTable {
  std::string QualifiedTable; // already quoted by the caller
  std::vector<std::string> QuotedColumns;
  const std::vector<std::vector<Cell>>* Rows = nullptr;
};

class Driver {
public:
  virtual ~Driver() = default;
  virtual void Connect(const ConnectSettings& settings) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  virtual SqlSyntax Syntax() const = 0;
  virtual std::unique_ptr<Statement> Prepare(const ParsedSql& sql) = 0;
  virtual std::string ServerVersion() = 0;
  virtual void SelectDatabase(const std::string& name) = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // The text between the quotes of a string literal holding the given text.
  virtual std::string EscapeString(const std::string& text) = 0;
  virtual int64_t BulkLoad(const LoadTable& table) = 0;
  // Array executions sent as one request by the server's bulk protocol; false on servers
  // without it or when switched off.
  virtual bool BulkBinding() const { return false; }
  virtual void SetBulkBinding(bool) {}
  // Upper bound in bytes of one request.
  virtual size_t PacketLimit() const { return 16u << 20; }
  virtual void SetPacketLimit(size_t) {}
  // The size at which the server refuses a request, 0 when it has none (MySQL: the session's
  // max_allowed_packet as the connection read it when it opened; the server drops the
  // connection that sends a request of that size or more). Asks nothing of the server.
  virtual uint64_t ServerPacketLimit() const { return 0; }
  // Whether the connection still reaches its server (one round trip); false once it is gone (a
  // server that drops a connection after the error it sends says no more).
  virtual bool Ping() { return true; }
  // Whether the server holds an open transaction on this connection: 1 or 0, -1 when the
  // provider cannot tell. A deadlock ends the server's transaction without a word to the client.
  // May ask the server (one round trip).
  virtual int ServerInTransaction() { return -1; }
  // The warnings and notes of the last statement, as the server counted them in its answer (no
  // round trip); 0 when the provider has none.
  virtual unsigned WarningCount() { return 0; }
  // Ends, from another thread, a request of this connection that waits on the network: the
  // connection is shut under it, and the request fails as a lost connection. For a server that
  // cannot be reached to end a statement there.
  virtual void AbortWait() {}
  // The server's number of this connection (what KILL names), -1 when the provider has none.
  // Known without asking the server, so another thread may read it while a statement runs.
  virtual int64_t ServerConnectionId() const { return -1; }
  // Number of requests sent that executed statements (diagnostics and tests).
  int64_t RequestCount = 0;
};

std::unique_ptr<Driver> NewMysqlDriver();
std::unique_ptr<Driver> NewSqliteDriver();

} // namespace platform::db
