// MariaDB Connector/C provider. Connections use utf8mb4 and found-rows semantics and never allow
// several statements in one request. Array executions go out through the server's bulk protocol
// when it has one, else as multi-row INSERT texts built with the connection's own escaping;
// either way each request stays below the server's max_allowed_packet. A single row that alone
// makes a request of that size would still go, and the server would drop the connection: callers
// measure a row first (RequestBytes) and keep such a row back.
#include "platform/db/Connection.h"
#include "platform/db/DBError.h"
#include "platform/db/Driver.h"
#include "platform/db/MysqlTypeMap.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mysql.h>
#include <new>

namespace platform::db {
namespace {

// Bytes held back from the packet limit for the parts of a request that are not row data.
// PacketLimit subtracts this margin and never returns less than it.
constexpr size_t kRequestMargin = 4096; // protocol headers and the statement around the rows

class MysqlDriver;

// The library's message, and when the connection went because a read or write timeout ran out
// (the library leaves the system's ETIMEDOUT behind), which setting that was. Made right after
// the failed call, before anything else can change errno.
EDatabaseError Error(const char* message, unsigned code, int systemError) {
  std::string text = message;
  // The timeout note is added only for these three client error codes, and only when errno still
  // holds ETIMEDOUT. Every other failure keeps the library's message unchanged.
  if (systemError == ETIMEDOUT && (code == 2006 || code == 2013 || code == 2055))
    text += " (" + ServerTimeoutNote() + ")";
  return EDatabaseError(text, static_cast<int>(code));
}
EDatabaseError StmtError(MYSQL_STMT* st) {
  const int systemError = errno;
  return Error(mysql_stmt_error(st), mysql_stmt_errno(st), systemError);
}
[[noreturn]] void RaiseMysql(MYSQL* my) {
  const int systemError = errno;
  throw Error(mysql_error(my), mysql_errno(my), systemError);
}
[[noreturn]] void RaiseStmt(MYSQL_STMT* st) {
  throw StmtError(st);
}

FieldDesc DescribeField(const MYSQL_FIELD& f) {
  FieldDesc d;
  d.Name = f.name ? std::string(f.name, f.name_length) : std::string();
  d.Type = MysqlProtocolFieldType(f.type, f.flags, f.charsetnr, f.decimals);
  d.Scale = static_cast<int>(f.decimals);
  if (f.db) d.OriginSchema.assign(f.db, f.db_length);
  if (f.org_table) d.OriginTable.assign(f.org_table, f.org_table_length);
  if (f.org_name) d.OriginName.assign(f.org_name, f.org_name_length);
  if (f.table) d.TableAlias.assign(f.table, f.table_length);
  // For example, a signed column with display length 12 and 2 decimals gives 12 - 1 - 1 = 10
  // digits. max keeps the precision at 1 or more, and Size carries the number of decimal places.
  if (d.Type == ftBCD) {
    // The display length counts the sign and the decimal point.
    long long prec =
        static_cast<long long>(f.length) - (f.decimals > 0 ? 1 : 0) - ((f.flags & UNSIGNED_FLAG) ? 0 : 1);
    d.Precision = static_cast<int>(std::max(prec, 1LL));
    d.Size = f.decimals;
  } else if (d.Type == ftFloat) {
    // Precision is 7 for FLOAT and 15 for every other floating-point column.
    d.Precision = f.type == MYSQL_TYPE_FLOAT ? 7 : 15;
    d.Size = 0;
  } else {
    // Character columns report bytes; utf8mb4 takes up to four a character.
    const bool chars = (d.Type == ftString || d.Type == ftFixedChar || d.Type == ftMemo) && f.charsetnr != 63;
    // Character columns outside character set 63 are divided by four: a length of 80 bytes gives
    // Size 20.
    d.Size = chars ? static_cast<int64_t>(f.length / 4) : static_cast<int64_t>(f.length);
  }
  return d;
}

// Result of the text protocol.
class TextCursor : public Cursor {
public:
  TextCursor(MYSQL* my, MYSQL_RES* res, bool buffered) : FMy(my), FRes(res), FBuffered(buffered) {
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* fs = mysql_fetch_fields(res);
    for (unsigned i = 0; i < n; ++i)
      FFields.push_back(DescribeField(fs[i]));
  }
  ~TextCursor() override { mysql_free_result(FRes); }
  bool Fetch(std::vector<Cell>& row) override {
    MYSQL_ROW r = mysql_fetch_row(FRes);
    if (!r) {
      // For a streamed result, a null row can mean a failure partway through reading, so the
      // connection's error is checked. A stored result was read in full when it was stored.
      if (!FBuffered && mysql_errno(FMy) != 0) RaiseMysql(FMy);
      return false;
    }
    // Lengths are taken from the library rather than from terminators, so values that contain zero
    // bytes keep their full content.
    unsigned long* lens = mysql_fetch_lengths(FRes);
    row.resize(FFields.size());
    for (size_t i = 0; i < FFields.size(); ++i) {
      if (r[i])
        row[i].emplace(r[i], lens[i]);
      else
        row[i].reset();
    }
    return true;
  }
  // The row count is known only for a stored result; a streamed one answers -1.
  int64_t RowCount() const override { return FBuffered ? static_cast<int64_t>(mysql_num_rows(FRes)) : -1; }

private:
  MYSQL* FMy;
  MYSQL_RES* FRes;
  bool FBuffered;
};

// Result of a prepared statement; every column is fetched as text.
class StmtCursor : public Cursor {
public:
  StmtCursor(MYSQL_STMT* st, MYSQL_RES* meta, bool buffered, bool serverCursor = false)
      : FStmt(st), FBuffered(buffered), FServerCursor(serverCursor) {
    const unsigned n = mysql_num_fields(meta);
    MYSQL_FIELD* fs = mysql_fetch_fields(meta);
    for (unsigned i = 0; i < n; ++i)
      FFields.push_back(DescribeField(fs[i]));
    FBuf.resize(n);
    FLen.assign(n, 0);
    FNull.assign(n, 0);
    FErr.assign(n, 0);
    FBind.assign(n, MYSQL_BIND{});
    for (unsigned i = 0; i < n; ++i) {
      // Each column starts with a buffer of its reported length plus one, clamped to 64..4096
      // bytes. Length 10 gets 64 and length 65535 gets 4096. Longer values are caught in Fetch.
      const unsigned long want = std::clamp<unsigned long>(fs[i].length + 1, 64, 4096);
      FBuf[i].resize(want);
    }
    // The field descriptions have already been copied into FFields, so the metadata result is not
    // needed any more.
    mysql_free_result(meta);
    Rebind();
    // A buffered cursor moves every row to the client here, so RowCount is known and the
    // connection is free for other requests.
    if (buffered && mysql_stmt_store_result(st)) RaiseStmt(st);
  }
  ~StmtCursor() override {
    mysql_stmt_free_result(FStmt);
    // Closes the cursor on the server when its rows were not all read.
    if (FServerCursor) mysql_stmt_reset(FStmt);
  }
  bool Fetch(std::vector<Cell>& row) override {
    const int rc = mysql_stmt_fetch(FStmt);
    if (rc == MYSQL_NO_DATA) return false;
    // Only 1 counts as an error. A truncation result falls through and is handled column by column
    // by the length check below.
    if (rc == 1) RaiseStmt(FStmt);
    row.resize(FFields.size());
    bool grown = false;
    for (size_t i = 0; i < FFields.size(); ++i) {
      if (FNull[i]) {
        row[i].reset();
        continue;
      }
      // FLen holds the value's full length even when the buffer was too small. The buffer grows to
      // fit, and only this column is fetched again from offset 0, using a copy of its bind that
      // points at the new storage.
      if (FLen[i] > FBuf[i].size()) {
        FBuf[i].resize(FLen[i] + 1);
        MYSQL_BIND b = FBind[i];
        b.buffer = FBuf[i].data();
        b.buffer_length = FBuf[i].size();
        if (mysql_stmt_fetch_column(FStmt, &b, static_cast<unsigned>(i), 0)) RaiseStmt(FStmt);
        grown = true;
      }
      row[i].emplace(FBuf[i].data(), FLen[i]);
    }
    // Resizing can move a buffer, which would leave FBind pointing at old storage. Rebind points
    // the next fetches at the current buffers.
    if (grown) Rebind();
    return true;
  }
  int64_t RowCount() const override {
    return FBuffered ? static_cast<int64_t>(mysql_stmt_num_rows(FStmt)) : -1;
  }

private:
  // Binds every column as a string with its buffer, length, null flag and error flag. This must
  // run again after any buffer changes size.
  void Rebind() {
    for (size_t i = 0; i < FBind.size(); ++i) {
      MYSQL_BIND& b = FBind[i];
      b = MYSQL_BIND{};
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = FBuf[i].data();
      b.buffer_length = FBuf[i].size();
      b.length = &FLen[i];
      b.is_null = &FNull[i];
      b.error = &FErr[i];
    }
    if (!FBind.empty() && mysql_stmt_bind_result(FStmt, FBind.data())) RaiseStmt(FStmt);
  }
  MYSQL_STMT* FStmt;
  bool FBuffered;
  bool FServerCursor;
  std::vector<std::string> FBuf;
  std::vector<unsigned long> FLen;
  std::vector<my_bool> FNull, FErr;
  std::vector<MYSQL_BIND> FBind;
};

MYSQL_TIME ToMysqlTime(double dayCount) {
  const DateTimeParts p = DecodeDateTime(dayCount);
  MYSQL_TIME t{};
  t.year = static_cast<unsigned>(p.Year);
  t.month = static_cast<unsigned>(p.Month);
  t.day = static_cast<unsigned>(p.Day);
  t.hour = static_cast<unsigned>(p.Hour);
  t.minute = static_cast<unsigned>(p.Minute);
  t.second = static_cast<unsigned>(p.Second);
  t.second_part = static_cast<unsigned long>(p.Microsecond);
  t.time_type = MYSQL_TIMESTAMP_DATETIME;
  return t;
}

class MysqlDriver : public Driver {
public:
  ~MysqlDriver() override { Disconnect(); }

  void Connect(const ConnectSettings& s) override {
    // Any earlier connection of this driver is closed before a new handle is made.
    Disconnect();
    FMy = mysql_init(nullptr);
    if (!FMy) throw std::bad_alloc();
    if (s.UseUnicode) mysql_options(FMy, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A connect timeout of 0 or less becomes 1 second.
    const unsigned timeout = static_cast<unsigned>(std::max(1, s.ConnectTimeoutSeconds));
    mysql_options(FMy, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Read and write timeouts are set only for positive values, so 0 leaves the library's default
    // wait in place.
    if (s.ServerTimeoutSeconds > 0) {
      const unsigned wait = static_cast<unsigned>(s.ServerTimeoutSeconds);
      mysql_options(FMy, MYSQL_OPT_READ_TIMEOUT, &wait);
      mysql_options(FMy, MYSQL_OPT_WRITE_TIMEOUT, &wait);
    }
    // LOAD DATA LOCAL is served only by our own handler (see BulkLoad), never from files.
    const unsigned infile = 1;
    mysql_options(FMy, MYSQL_OPT_LOCAL_INFILE, &infile);
    const char* host = s.Server.empty() ? nullptr : s.Server.c_str();
    const char* socket = s.UnixSocket.empty() ? nullptr : s.UnixSocket.c_str();
    const char* db = s.Database.empty() ? nullptr : s.Database.c_str();
    // With CLIENT_FOUND_ROWS, an UPDATE reports the rows it matched, not only the rows it changed.
    if (!mysql_real_connect(FMy, host, s.Username.c_str(), s.Password.c_str(), db,
                            static_cast<unsigned>(std::max(0, s.Port)), socket, CLIENT_FOUND_ROWS)) {
      // The message and code are copied before mysql_close releases the handle that holds them.
      EDatabaseError e(mysql_error(FMy), static_cast<int>(mysql_errno(FMy)));
      mysql_close(FMy);
      FMy = nullptr;
      throw e;
    }
    // The id is cached here, so ServerConnectionId reads a plain field and never touches the
    // handle.
    FConnectionId = static_cast<int64_t>(mysql_thread_id(FMy));
    // Every LOAD DATA LOCAL request of this connection goes through the Infile functions, with
    // this driver as their user data.
    mysql_set_local_infile_handler(FMy, &InfileInit, &InfileRead, &InfileEnd, &InfileError, this);
    unsigned long ext = 0;
    // The bulk flag constant is shifted down by 32 bits before it is tested against the extended
    // capabilities value that the library reports.
    FServerBulk = mariadb_get_infov(FMy, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &ext) == 0 &&
                  (ext & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
    // The limit starts at 4 MiB (4194304 bytes). The session's max_allowed_packet replaces it only
    // when the query and its result succeed.
    FMaxAllowed = 4u << 20;
    if (mysql_query(FMy, "SELECT @@max_allowed_packet") == 0) {
      if (MYSQL_RES* r = mysql_store_result(FMy)) {
        MYSQL_ROW row = mysql_fetch_row(r);
        if (row && row[0]) FMaxAllowed = std::strtoull(row[0], nullptr, 10);
        mysql_free_result(r);
      }
    }
  }

  void Disconnect() override {
    FConnectionId = -1;
    if (FMy) {
      mysql_close(FMy);
      FMy = nullptr;
    }
  }
  int64_t ServerConnectionId() const override { return FConnectionId; }
  void AbortWait() override {
    // The library's own way to end a connection's blocked read or write from another thread.
    if (FMy) mariadb_cancel(FMy);
  }
  bool Connected() const override { return FMy != nullptr; }
  SqlSyntax Syntax() const override {
    SqlSyntax s = MysqlSyntax();
    // A session in NO_BACKSLASH_ESCAPES mode reads a backslash inside quotes as itself; the
    // server tells the mode with every answer.
    unsigned int status = 0;
    // The status comes from the server's last answer, so the mode shown is the one from the most
    // recent request.
    if (FMy && mariadb_get_infov(FMy, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
        (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES))
      s.BackslashEscapes = false;
    return s;
  }
  std::unique_ptr<Statement> Prepare(const ParsedSql& sql) override;
  std::string ServerVersion() override { return mysql_get_server_info(Handle()); }
  void SelectDatabase(const std::string& name) override {
    if (mysql_select_db(Handle(), name.c_str())) RaiseMysql(FMy);
  }
  void StartTransaction() override { Query("START TRANSACTION"); }
  int ServerInTransaction() override {
    if (!FMy) return -1;
    // The status travels with OK packets only: after an error it is stale until the next one.
    ++RequestCount;
    // "DO 0" is a round trip whose OK packet refreshes the status flags. A failure answers -1
    // rather than raising.
    if (mysql_real_query(FMy, "DO 0", 4)) return -1;
    unsigned int status = 0;
    if (mariadb_get_infov(FMy, MARIADB_CONNECTION_SERVER_STATUS, &status)) return -1;
    return (status & SERVER_STATUS_IN_TRANS) ? 1 : 0;
  }
  unsigned WarningCount() override { return FMy ? mysql_warning_count(FMy) : 0; }
  void Commit() override { Query("COMMIT"); }
  void Rollback() override { Query("ROLLBACK"); }
  std::string EscapeString(const std::string& text) override {
    // Escaping can double every byte and adds a terminator, so 2n+1 bytes are always enough. The
    // result is then cut to the length actually written.
    std::string out(text.size() * 2 + 1, '\0');
    const unsigned long n = mysql_real_escape_string(Handle(), out.data(), text.data(), text.size());
    out.resize(n);
    return out;
  }
  int64_t BulkLoad(const LoadTable& table) override;
  // Bulk binding needs both the server's capability and the caller's setting, which defaults to
  // on.
  bool BulkBinding() const override { return FServerBulk && FBulkWanted; }
  void SetBulkBinding(bool on) override { FBulkWanted = on; }
  size_t PacketLimit() const override {
    const size_t limit = std::min(FPacketLimit, static_cast<size_t>(FMaxAllowed));
    // For example, FPacketLimit 16 MiB and max_allowed_packet 4 MiB give min 4194304, minus 4096,
    // which is 4190208. A minimum of 8192 or less gives 4096.
    return limit > 2 * kRequestMargin ? limit - kRequestMargin : kRequestMargin;
  }
  void SetPacketLimit(size_t bytes) override { FPacketLimit = bytes; }
  uint64_t ServerPacketLimit() const override { return FMy ? FMaxAllowed : 0; }
  bool Ping() override {
    if (!FMy) return false;
    ++RequestCount;
    return mysql_ping(FMy) == 0;
  }

  MYSQL* Handle() const {
    if (!FMy) throw EDatabaseError("Connection is not open");
    return FMy;
  }
  void Query(const std::string& sql) {
    ++RequestCount;
    if (mysql_real_query(Handle(), sql.data(), sql.size())) RaiseMysql(FMy);
  }

private:
  struct InfileState {
    const std::string* Data = nullptr;
    size_t Pos = 0;
    std::string Error;
  };
  static int InfileInit(void** ptr, const char* filename, void* userdata) {
    auto* self = static_cast<MysqlDriver*>(userdata);
    // The state is allocated even when the request is refused, so InfileError can report its
    // message. InfileEnd deletes it. A failed allocation leaves *ptr null.
    auto* st = new (std::nothrow) InfileState;
    *ptr = st;
    if (!st) return 1;
    // Only the exact name that BulkLoad put in its statement is served, and only while its data is
    // set. Any other file name the server asks for is refused.
    if (!self->FInfileData || !filename || self->FInfileName != filename) {
      st->Error = "LOAD DATA LOCAL refused: the server asked for a file that this client did not offer";
      return 1;
    }
    st->Data = self->FInfileData;
    return 0;
  }
  static int InfileRead(void* ptr, char* buf, unsigned int len) {
    auto* st = static_cast<InfileState*>(ptr);
    if (!st || !st->Data) return -1;
    // Copies the next part of the data, at most len bytes. It returns 0 once Pos reaches the end,
    // which ends the transfer.
    const size_t n = std::min<size_t>(len, st->Data->size() - st->Pos);
    std::memcpy(buf, st->Data->data() + st->Pos, n);
    st->Pos += n;
    return static_cast<int>(n);
  }
  static void InfileEnd(void* ptr) { delete static_cast<InfileState*>(ptr); }
  static int InfileError(void* ptr, char* msg, unsigned int len) {
    auto* st = static_cast<InfileState*>(ptr);
    // st is null only when the allocation in InfileInit failed.
    const std::string text = st ? st->Error : std::string("out of memory");
    if (len > 0) {
      // Copies at most len - 1 bytes so there is always room for the terminator.
      const size_t n = std::min<size_t>(len - 1, text.size());
      std::memcpy(msg, text.data(), n);
      msg[n] = '\0';
    }
    return 2000; // CR_UNKNOWN_ERROR
  }

  MYSQL* FMy = nullptr;
  int64_t FConnectionId = -1;
  bool FServerBulk = false;
  bool FBulkWanted = true;
  unsigned long long FMaxAllowed = 4u << 20;
  size_t FPacketLimit = 16u << 20;
  // Set only while BulkLoad's query runs; it points at that call's local data.
  const std::string* FInfileData = nullptr;
  std::string FInfileName;
  unsigned FInfileCounter = 0;
};

// Storage for binding one execution or a block of array elements.
struct BindSet {
  // Each member holds one vector per placeholder. The MYSQL_BIND entries point into them, so a
  // BindSet has to outlive the execution it was bound for.
  std::vector<MYSQL_BIND> Binds;
  std::vector<std::vector<char>> Indicators;
  std::vector<std::vector<int64_t>> Ints;
  std::vector<std::vector<double>> Floats;
  std::vector<std::vector<MYSQL_TIME>> Times;
  std::vector<std::vector<char*>> Ptrs;
  std::vector<std::vector<unsigned long>> Lens;
  std::vector<std::vector<std::string>> Texts; // converted values of mixed columns
};

// Estimates a value's bytes in the binary protocol: 1 for NULL, 9 for numbers, 13 for date-times,
// and the text length plus 10 otherwise. RowBytes sums these to split bulk blocks.
size_t ValueBytes(const Value& v) {
  switch (v.Kind) {
  case ValueKind::Null:
    return 1;
  case ValueKind::Integer:
  case ValueKind::Float:
    return 9;
  case ValueKind::DateTime:
    return 13;
  default:
    return v.Text.size() + 10;
  }
}

// Bytes that the server's escaping changes.
struct EscapeTable {
  bool Bytes[256] = {};
  EscapeTable() {
    // These are the bytes that escaping rewrites. LiteralBytes counts one extra byte for each of
    // them.
    for (unsigned char c : {'\0', '\n', '\r', '\\', '\'', '"', '\x1a'})
      Bytes[c] = true;
  }
  bool operator[](unsigned char c) const { return Bytes[c]; }
};
const EscapeTable kEscaped;

// Writes value zero-padded to width digits, filling from the right, so (7, 2) gives "07". Digits
// beyond width are dropped. buf holds up to 8 digits, and callers use 2, 4 and 6.
void AppendDigits(std::string& out, int value, int width) {
  char buf[8];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buf, static_cast<size_t>(width));
}

void AppendDateTime(std::string& out, double dayCount) {
  const DateTimeParts p = DecodeDateTime(dayCount);
  // The year is written as exactly four digits, so years outside 0..9999 are rejected instead of
  // being cut short.
  if (p.Year < 0 || p.Year > 9999)
    throw EDatabaseError("A date-time parameter lies outside the years 0 to 9999");
  AppendDigits(out, p.Year, 4);
  out += '-';
  AppendDigits(out, p.Month, 2);
  out += '-';
  AppendDigits(out, p.Day, 2);
  out += ' ';
  AppendDigits(out, p.Hour, 2);
  out += ':';
  AppendDigits(out, p.Minute, 2);
  out += ':';
  AppendDigits(out, p.Second, 2);
  // A fraction is written only when it is non-zero: 500 microseconds gives ".000500".
  if (p.Microsecond) {
    out += '.';
    AppendDigits(out, p.Microsecond, 6);
  }
}

class MysqlStatement : public Statement {
public:
  MysqlStatement(MysqlDriver& d, ParsedSql sql) : FDriver(d), FSql(std::move(sql)) {}
  ~MysqlStatement() override {
    if (FStmt) mysql_stmt_close(FStmt);
  }

  // Back to plain executions after OpenCursor.
  void NoCursor() {
    // Does nothing unless OpenCursor left a cursor type set, so plain executions skip the extra
    // attribute call.
    if (!FCursorOpen || !FStmt) return;
    const unsigned long none = CURSOR_TYPE_NO_CURSOR;
    mysql_stmt_attr_set(FStmt, STMT_ATTR_CURSOR_TYPE, &none);
    FCursorOpen = false;
  }

  std::unique_ptr<Cursor> Execute(const ArgColumns& args, bool buffered) override {
    NoCursor();
    MYSQL* my = FDriver.Handle();
    // A statement without placeholders goes out as plain text, with no prepare on the server.
    if (FSql.Placeholders.empty()) {
      FDriver.Query(FSql.Text);
      // A stored result reads every row now. A used result streams its rows, and the connection
      // stays busy until they are read.
      MYSQL_RES* res = buffered ? mysql_store_result(my) : mysql_use_result(my);
      if (!res) {
        // A null result with a non-zero field count means the result failed. A field count of 0
        // means the statement returns no rows.
        if (mysql_field_count(my) != 0) RaiseMysql(my);
        FAffected = static_cast<int64_t>(mysql_affected_rows(my));
        return nullptr;
      }
      // FAffected is -1 whenever the statement returned a result set.
      FAffected = -1;
      return std::make_unique<TextCursor>(my, res, buffered);
    }
    EnsurePrepared();
    BindSet& set = FBinds;
    // A single execution binds element 0 of each column.
    BindRows(args, 0, 1, set, false);
    ++FDriver.RequestCount;
    if (mysql_stmt_execute(FStmt)) RaiseStmt(FStmt);
    MYSQL_RES* meta = mysql_stmt_result_metadata(FStmt);
    if (!meta) {
      FAffected = static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
      return nullptr;
    }
    FAffected = -1;
    return std::make_unique<StmtCursor>(FStmt, meta, buffered);
  }

  std::unique_ptr<Cursor> OpenCursor(const ArgColumns& args, int fetchRows) override {
    try {
      // The statement is prepared only when a cursor is first asked for.
      EnsurePrepared();
    } catch (const EDatabaseError& e) {
      // Statements that the server cannot prepare are read as a stream instead.
      if (e.ErrorCode == 1295 /* ER_UNSUPPORTED_PS */) return Execute(args, false);
      throw;
    }
    // The cursor is read-only, and each fetch asks the server for fetchRows rows, at least 1.
    const unsigned long type = CURSOR_TYPE_READ_ONLY;
    const unsigned long rows = static_cast<unsigned long>(std::max(1, fetchRows));
    if (mysql_stmt_attr_set(FStmt, STMT_ATTR_CURSOR_TYPE, &type) ||
        mysql_stmt_attr_set(FStmt, STMT_ATTR_PREFETCH_ROWS, &rows))
      RaiseStmt(FStmt);
    BindSet& set = FBinds;
    BindRows(args, 0, 1, set, false);
    ++FDriver.RequestCount;
    const int rc = mysql_stmt_execute(FStmt);
    // FCursorOpen is set even when execution fails, so the next Execute or ExecuteArray first
    // resets the cursor type.
    FCursorOpen = true;
    if (rc) RaiseStmt(FStmt);
    MYSQL_RES* meta = mysql_stmt_result_metadata(FStmt);
    if (!meta) {
      FAffected = static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
      return nullptr;
    }
    FAffected = -1;
    return std::make_unique<StmtCursor>(FStmt, meta, false, true);
  }

  int64_t ExecuteArray(const ArgColumns& args) override {
    NoCursor();
    if (args.Each) args.Each->clear();
    // Zero rows send nothing, and RowsAffected becomes 0.
    if (args.Rows == 0) return FAffected = 0;
    // Without placeholders the same text runs once per row, with results stored. A result set's -1
    // counts as 0 in the total and in Each.
    if (FSql.Placeholders.empty()) {
      int64_t total = 0;
      for (size_t r = 0; r < args.Rows; ++r) {
        Execute(args, true);
        total += std::max<int64_t>(FAffected, 0);
        if (args.Each) args.Each->push_back(std::max<int64_t>(FAffected, 0));
      }
      return FAffected = total;
    }
    // The bulk protocol and multi-row texts give one count for all the rows together.
    if (!args.Each) {
      // The order of preference is the bulk protocol, then a multi-row INSERT text, then one
      // prepared execution per row.
      if (FDriver.BulkBinding()) return FAffected = ExecuteBulk(args);
      // The template is looked up once per statement and cached. SplitTuple can still reject it.
      if (!FTemplateChecked) {
        FTemplate = FindInsertTemplate(FSql.Text, FDriver.Syntax());
        FTemplateChecked = true;
        if (FTemplate.Ok) SplitTuple();
      }
      if (FTemplate.Ok) return FAffected = ExecuteMultiRow(args);
    }
    // Per-row execution gives each row's own count, which Each needs. It is also the path for
    // statements that are not simple INSERTs.
    int64_t total = 0;
    EnsurePrepared();
    for (size_t r = 0; r < args.Rows; ++r) {
      BindSet& set = FBinds;
      BindRows(args, r, 1, set, false);
      ++FDriver.RequestCount;
      if (mysql_stmt_execute(FStmt)) RaiseStmt(FStmt);
      const auto n = static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
      total += n;
      if (args.Each) args.Each->push_back(n);
    }
    return FAffected = total;
  }

  int64_t RowsAffected() const override { return FAffected; }

  void PrepareOnServer() override { EnsurePrepared(); }

  size_t RequestBytes(const ArgColumns& args, size_t r) override {
    const size_t n = FSql.Placeholders.size();
    if (n == 0) return FSql.Text.size() + 1;
    if (args.Columns.size() != n) throw EDatabaseError("Statement parameters do not match its placeholders");
    for (const auto* col : args.Columns)
      if (col->size() <= r) throw EDatabaseError("Parameter array holds fewer elements than asked");
    // The binary protocol, alone (command, statement id, flags, iteration count, null bitmap,
    // types, values) or as the element's share of a bulk execution (command, statement id,
    // flags, types, an indicator and the value per column): RowBytes counts each value with its
    // length and indicator.
    size_t bytes = 16 + (n + 7) / 8 + 2 * n + RowBytes(args, r);
    // For two placeholders the binary estimate is 16 + 1 + 4 = 21 bytes plus RowBytes. With bulk
    // binding on, that estimate is the whole answer.
    if (FDriver.BulkBinding()) return bytes;
    // Without the bulk protocol an insert goes as the text of a multi-row statement.
    if (!FTemplateChecked) {
      FTemplate = FindInsertTemplate(FSql.Text, FDriver.Syntax());
      FTemplateChecked = true;
      if (FTemplate.Ok) SplitTuple();
    }
    if (!FTemplate.Ok) return bytes;
    // The command, the statement around the row, and each value as a literal.
    size_t text = 1 + FTemplate.Prefix.size() + 1 + FTemplate.Suffix.size();
    // The text estimate counts the command byte, the prefix, the space after it, the suffix and
    // every tuple segment. The larger of the two estimates is returned.
    for (const auto& seg : FSegments)
      text += seg.size();
    for (const auto* col : args.Columns)
      text += LiteralBytes((*col)[r]);
    return std::max(bytes, text);
  }

private:
  // Prepares once, on first use. After a failure FStmt is back to null, so the next call tries
  // again.
  void EnsurePrepared() {
    if (FStmt) return;
    MYSQL* my = FDriver.Handle();
    FStmt = mysql_stmt_init(my);
    if (!FStmt) throw std::bad_alloc();
    if (mysql_stmt_prepare(FStmt, FSql.Text.data(), FSql.Text.size())) {
      // The error is built before mysql_stmt_close releases the handle that holds its message.
      EDatabaseError e = StmtError(FStmt);
      mysql_stmt_close(FStmt);
      FStmt = nullptr;
      throw e;
    }
  }

  // Binds elements [first, first + count) of every column. With array set, the statement's
  // array size is count (bulk); otherwise count is 1 and the values are bound directly.
  void BindRows(const ArgColumns& args, size_t first, size_t count, BindSet& set, bool array) {
    const size_t n = FSql.Placeholders.size();
    if (args.Columns.size() != n) throw EDatabaseError("Statement parameters do not match its placeholders");
    // Binds are cleared on every call. The other vectors only change size, so their storage from
    // earlier executions is reused.
    set.Binds.assign(n, MYSQL_BIND{});
    set.Indicators.resize(n);
    set.Ints.resize(n);
    set.Floats.resize(n);
    set.Times.resize(n);
    set.Ptrs.resize(n);
    set.Lens.resize(n);
    set.Texts.resize(n);
    for (size_t k = 0; k < n; ++k) {
      const std::vector<Value>& col = *args.Columns[k];
      if (first + count > col.size())
        throw EDatabaseError("Parameter array holds fewer elements than executed");
      MYSQL_BIND& b = set.Binds[k];
      // A single execution takes its type from element first alone.
      ValueKind kind = col[first].Kind;
      if (array) {
        // The kind over the executed block decides.
        kind = ValueKind::Null;
        // Within a block, NULLs do not vote, one kind shared by the rest wins, and mixed kinds
        // fall back to Text. For example, Null, Integer, Null, Integer gives Integer, while
        // Integer then Float gives Text.
        for (size_t r = first; r < first + count; ++r) {
          const ValueKind vk = col[r].Kind;
          if (vk == ValueKind::Null) continue;
          if (kind == ValueKind::Null)
            kind = vk;
          else if (kind != vk) {
            kind = ValueKind::Text;
            break;
          }
        }
        auto& ind = set.Indicators[k];
        ind.resize(count);
        // Indicators carry the NULLs in an array. The numeric slot of a NULL element is still
        // filled but is marked as not used.
        for (size_t r = 0; r < count; ++r)
          ind[r] = col[first + r].IsNull() ? STMT_INDICATOR_NULL : STMT_INDICATOR_NONE;
        b.u.indicator = ind.data();
      }
      switch (kind) {
      case ValueKind::Null:
        // An all-NULL column in an array is bound as strings with null pointers, and the
        // indicators carry the NULLs. A single NULL is bound as MYSQL_TYPE_NULL.
        if (array) {
          b.buffer_type = MYSQL_TYPE_STRING;
          set.Ptrs[k].assign(count, nullptr);
          set.Lens[k].assign(count, 0);
          b.buffer = set.Ptrs[k].data();
          b.length = set.Lens[k].data();
        } else {
          b.buffer_type = MYSQL_TYPE_NULL;
        }
        break;
      case ValueKind::Integer: {
        auto& v = set.Ints[k];
        v.resize(count);
        for (size_t r = 0; r < count; ++r)
          v[r] = col[first + r].Int;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = v.data();
        break;
      }
      case ValueKind::Float: {
        auto& v = set.Floats[k];
        v.resize(count);
        for (size_t r = 0; r < count; ++r)
          v[r] = col[first + r].Float;
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = v.data();
        break;
      }
      case ValueKind::DateTime: {
        auto& v = set.Times[k];
        v.resize(count);
        // A NULL element gets a zeroed MYSQL_TIME, which its indicator marks as not used.
        for (size_t r = 0; r < count; ++r)
          v[r] = col[first + r].IsNull() ? MYSQL_TIME{} : ToMysqlTime(col[first + r].Float);
        b.buffer_type = MYSQL_TYPE_DATETIME;
        if (array) {
          // Variable-length types, dates included, travel in arrays as pointers to the values.
          auto& ptrs = set.Ptrs[k];
          ptrs.resize(count);
          for (size_t r = 0; r < count; ++r)
            ptrs[r] = reinterpret_cast<char*>(&v[r]);
          b.buffer = ptrs.data();
        } else {
          b.buffer = v.data();
        }
        break;
      }
      case ValueKind::Text:
      case ValueKind::Blob: {
        auto& ptrs = set.Ptrs[k];
        auto& lens = set.Lens[k];
        ptrs.resize(count);
        lens.resize(count);
        // A Text or Blob column becomes mixed when it also holds non-NULL numbers or date-times,
        // which can happen only through the Text fallback of an array.
        bool mixed = false;
        for (size_t r = 0; r < count; ++r) {
          const Value& v = col[first + r];
          if (!v.IsNull() && v.Kind != ValueKind::Text && v.Kind != ValueKind::Blob) mixed = true;
        }
        if (mixed) {
          auto& texts = set.Texts[k];
          texts.resize(count);
          // Converted values live in set.Texts, so the pointers below stay valid until the
          // execution.
          for (size_t r = 0; r < count; ++r)
            texts[r] = ValueToText(col[first + r]);
        }
        for (size_t r = 0; r < count; ++r) {
          const std::string& s = mixed ? set.Texts[k][r] : col[first + r].Text;
          ptrs[r] = const_cast<char*>(s.data());
          lens[r] = s.size();
        }
        b.buffer_type = kind == ValueKind::Blob ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        if (array) {
          b.buffer = ptrs.data();
          b.length = lens.data();
        } else {
          // A single execution points straight at the value's bytes. The caller's column has to
          // stay unchanged until execute.
          b.buffer = ptrs[0];
          b.buffer_length = lens[0];
          b.length = &lens[0];
        }
        break;
      }
      }
    }
    // The array size is set on every call, 0 for a single execution, so a bulk size from before
    // does not carry over.
    unsigned int arraySize = array ? static_cast<unsigned int>(count) : 0;
    if (mysql_stmt_attr_set(FStmt, STMT_ATTR_ARRAY_SIZE, &arraySize)) RaiseStmt(FStmt);
    // A statement without placeholders has nothing to bind.
    if (n > 0 && mysql_stmt_bind_param(FStmt, set.Binds.data())) RaiseStmt(FStmt);
  }

  size_t RowBytes(const ArgColumns& args, size_t r) const {
    // The 2 bytes cover what each row carries besides its values.
    size_t bytes = 2;
    for (const auto* col : args.Columns)
      bytes += ValueBytes((*col)[r]);
    return bytes;
  }

  int64_t ExecuteBulk(const ArgColumns& args) {
    EnsurePrepared();
    const size_t limit = FDriver.PacketLimit();
    int64_t total = 0;
    size_t first = 0;
    for (const auto* col : args.Columns)
      if (col->size() < args.Rows) throw EDatabaseError("Parameter array holds fewer elements than executed");
    while (first < args.Rows) {
      size_t count = 0, bytes = 0;
      // A block keeps taking rows while the running sum stays within the limit, and it always
      // takes at least one row. With a limit of 100 and rows of 40 bytes, the block closes at 80
      // because 120 would exceed the limit.
      while (first + count < args.Rows) {
        const size_t rb = RowBytes(args, first + count);
        if (count > 0 && bytes + rb > limit) break;
        bytes += rb;
        ++count;
      }
      BindSet& set = FBinds;
      BindRows(args, first, count, set, true);
      ++FDriver.RequestCount;
      const int rc = mysql_stmt_execute(FStmt);
      if (rc) {
        EDatabaseError e = StmtError(FStmt);
        // The array size goes back to 0 before the error is rethrown, so the statement's next
        // single execution is not sent as an array.
        unsigned int zero = 0;
        mysql_stmt_attr_set(FStmt, STMT_ATTR_ARRAY_SIZE, &zero);
        throw e;
      }
      total += static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
      first += count;
    }
    // After the last block the statement is set back to single executions.
    unsigned int zero = 0;
    mysql_stmt_attr_set(FStmt, STMT_ATTR_ARRAY_SIZE, &zero);
    return total;
  }

  void SplitTuple() {
    // The placeholders must all sit in the tuple: a "?" in the prefix or the suffix (for example
    // in an ON DUPLICATE KEY UPDATE list) would have no row to take its value from.
    const SqlSyntax syn = FDriver.Syntax();
    auto countMarks = [&](const std::string& t) {
      size_t c = 0;
      for (size_t i = 0; i < t.size();) {
        const size_t s = SkipQuotedOrComment(t, i, syn);
        if (s != i) {
          i = s;
          continue;
        }
        if (t[i] == '?') ++c;
        ++i;
      }
      return c;
    };
    // The tuple must also hold every placeholder, so that one row's values fill it completely.
    if (countMarks(FTemplate.Prefix) != 0 || countMarks(FTemplate.Suffix) != 0 ||
        countMarks(FTemplate.Tuple) != FSql.Placeholders.size()) {
      FTemplate.Ok = false;
      return;
    }
    // Splits the tuple at each "?" outside quotes and comments. "(?, 'a?', ?)" gives "(", ", 'a?',
    // " and ")": one more segment than there are placeholders, with the values going between them.
    FSegments.clear();
    size_t start = 0;
    const std::string& t = FTemplate.Tuple;
    for (size_t i = 0; i < t.size();) {
      const size_t s = SkipQuotedOrComment(t, i, syn);
      if (s != i) {
        i = s;
        continue;
      }
      if (t[i] == '?') {
        FSegments.push_back(t.substr(start, i - start));
        start = i + 1;
      }
      ++i;
    }
    FSegments.push_back(t.substr(start));
  }

  void AppendLiteral(std::string& out, const Value& v) {
    static const char* kHex = "0123456789ABCDEF";
    switch (v.Kind) {
    case ValueKind::Null:
      out += "NULL";
      break;
    case ValueKind::Integer: {
      char buf[24];
      // 24 bytes hold any int64 value written in decimal.
      auto r = std::to_chars(buf, buf + sizeof buf, v.Int);
      out.append(buf, r.ptr);
      break;
    }
    case ValueKind::Float: {
      // to_chars would write "inf" or "nan", which the statement text would not read as a number.
      if (!std::isfinite(v.Float)) throw EDatabaseError("A floating-point parameter is not a finite number");
      char buf[64];
      // to_chars writes the shortest text that reads back to the same double.
      auto r = std::to_chars(buf, buf + sizeof buf, v.Float);
      out.append(buf, r.ptr);
      break;
    }
    case ValueKind::DateTime:
      out += '\'';
      AppendDateTime(out, v.Float);
      out += '\'';
      break;
    case ValueKind::Text: {
      out += '\'';
      // A text without any byte that escaping touches is its own escaped form in every
      // character set; the others go through the connection's escaping.
      bool plain = true;
      for (unsigned char ch : v.Text)
        if (kEscaped[ch]) {
          plain = false;
          break;
        }
      if (plain) {
        out += v.Text;
      } else {
        const size_t at = out.size();
        // Room for 2n+1 bytes is reserved for the escaped text, and the string is then cut to the
        // length written.
        out.resize(at + v.Text.size() * 2 + 1);
        const unsigned long n =
            mysql_real_escape_string(FDriver.Handle(), out.data() + at, v.Text.data(), v.Text.size());
        out.resize(at + n);
      }
      out += '\'';
      break;
    }
    case ValueKind::Blob:
      // A Blob is written as a hex literal, so bytes 0x0A and 0xFF become X'0AFF'. No escaping is
      // needed.
      out += "X'";
      for (unsigned char c : v.Text) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      out += '\'';
      break;
    }
  }

  // The bytes of the value as AppendLiteral writes it, at most. The connection's escaping puts a
  // backslash before each byte it changes, and no such byte is part of a UTF-8 character (in a
  // double-byte character set the count may come out higher than the text).
  static size_t LiteralBytes(const Value& v) {
    switch (v.Kind) {
    case ValueKind::Text: {
      // The two quotes, the text, and one backslash for each byte that escaping rewrites. "it's"
      // counts 2 + 4 + 1 = 7.
      size_t bytes = 2 + v.Text.size();
      for (unsigned char ch : v.Text)
        bytes += kEscaped[ch];
      return bytes;
    }
    case ValueKind::Blob:
      // "X'" plus the closing quote, and two hex digits per byte.
      return 3 + 2 * v.Text.size();
    default:
      return 32; // NULL, a number, a quoted date-time
    }
  }

  int64_t ExecuteMultiRow(const ArgColumns& args) {
    const size_t limit = FDriver.PacketLimit();
    MYSQL* my = FDriver.Handle();
    for (const auto* col : args.Columns)
      if (col->size() < args.Rows) throw EDatabaseError("Parameter array holds fewer elements than executed");
    int64_t total = 0;
    // The buffers live with the statement: large fresh allocations every execute would cost a
    // page fault per page.
    std::string& sql = FSqlBuffer;
    std::string& row = FRowBuffer;
    sql.clear();
    size_t rowsInSql = 0;
    // Finishes the statement with the suffix, sends it, adds its affected rows, and starts the
    // next statement empty.
    auto flush = [&]() {
      sql += FTemplate.Suffix;
      FDriver.Query(sql);
      total += static_cast<int64_t>(mysql_affected_rows(my));
      sql.clear();
      rowsInSql = 0;
    };
    for (size_t r = 0; r < args.Rows; ++r) {
      row.clear();
      for (size_t k = 0; k < FSql.Placeholders.size(); ++k) {
        row += FSegments[k];
        AppendLiteral(row, (*args.Columns[k])[r]);
      }
      row += FSegments.back();
      // A row joins the current statement only if the statement plus a comma, the row and the
      // suffix stays within the limit. The first row of a statement always goes in, even when it
      // alone is larger than the limit.
      if (rowsInSql > 0 && sql.size() + 1 + row.size() + FTemplate.Suffix.size() > limit) flush();
      // The first row starts the statement with the prefix and a space; every later row follows a
      // comma.
      if (rowsInSql == 0) {
        sql = FTemplate.Prefix;
        sql += ' ';
      } else {
        sql += ',';
      }
      sql += row;
      ++rowsInSql;
    }
    // The last statement, which holds fewer rows, is sent here. With zero rows nothing is sent.
    if (rowsInSql > 0) flush();
    return total;
  }

  MysqlDriver& FDriver;
  ParsedSql FSql;
  MYSQL_STMT* FStmt = nullptr;
  int64_t FAffected = -1;
  bool FCursorOpen = false; // the statement is set to open a server-side cursor
  // FTemplate is filled once. SplitTuple can clear Ok, and that sends the statement down the
  // per-row path.
  bool FTemplateChecked = false;
  InsertTemplate FTemplate;
  // Holds one more segment than there are placeholders, with the values going between them.
  std::vector<std::string> FSegments;
  std::string FSqlBuffer, FRowBuffer;
  // The bound arrays of the last execution, reused by the next: fresh ones every execution would
  // be handed back to the system and faulted in again each time.
  BindSet FBinds;
};

std::unique_ptr<Statement> MysqlDriver::Prepare(const ParsedSql& sql) {
  // Called only for its check: it raises when the connection is not open, before any statement
  // object is made.
  Handle();
  return std::make_unique<MysqlStatement>(*this, sql);
}

int64_t MysqlDriver::BulkLoad(const LoadTable& table) {
  MYSQL* my = Handle();
  std::string data;
  for (const auto& row : *table.Rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      // Rows are sent as tab-separated lines. \N stands for NULL, and a backslash, tab, newline,
      // carriage return or zero byte is escaped to match the FIELDS and LINES clauses. A value
      // "a<tab>b" goes as "a\tb".
      if (i) data += '\t';
      if (!row[i]) {
        data += "\\N";
        continue;
      }
      for (char c : *row[i]) {
        switch (c) {
        case '\\':
          data += "\\\\";
          break;
        case '\t':
          data += "\\t";
          break;
        case '\n':
          data += "\\n";
          break;
        case '\r':
          data += "\\r";
          break;
        case '\0':
          data += "\\0";
          break;
        default:
          data += c;
        }
      }
    }
    data += '\n';
  }
  // Each load gets a fresh name, and InfileInit serves only this name.
  FInfileName = "tabulon-memory-table-" + std::to_string(++FInfileCounter);
  std::string sql = "LOAD DATA LOCAL INFILE '" + FInfileName + "' INTO TABLE " + table.QualifiedTable +
                    " CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY "
                    "'\\n' (";
  for (size_t i = 0; i < table.QuotedColumns.size(); ++i) {
    if (i) sql += ',';
    sql += table.QuotedColumns[i];
  }
  sql += ')';
  // The data pointer and the name are set only for this query. Reset clears both on return and on
  // exceptions, so a later request from the server for a file is refused.
  FInfileData = &data;
  struct Reset {
    MysqlDriver* d;
    ~Reset() {
      d->FInfileData = nullptr;
      d->FInfileName.clear();
    }
  } reset{this};
  Query(sql);
  // For LOAD DATA, the affected rows are the rows loaded.
  return static_cast<int64_t>(mysql_affected_rows(my));
}

} // namespace

std::unique_ptr<Driver> NewMysqlDriver() {
  return std::make_unique<MysqlDriver>();
}

} // namespace platform::db
