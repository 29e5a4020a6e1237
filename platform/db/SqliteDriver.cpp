// SQLite 3 provider. The database is a file named by the connection's database; each request
// holds exactly one statement, and array executions run inside a savepoint so that a failing
// element leaves nothing of the block behind.
#include "platform/db/DBError.h"
#include "platform/db/Driver.h"
#include "platform/rtl/StrUtils.h"

#include <new>
#include <sqlite3.h>

namespace platform::db {
namespace {

// Declared column types by SQLite's affinity rules, with the date names its users write.
TFieldType SqliteDeclTypeToFieldType(const char* decl) {
  // A missing declared type, as for an expression column, reads as ftString.
  if (!decl) return ftString;
  const std::string t = platform::rtl::LowerCase(decl);
  // Tests run in order and the first match wins: "BIGINT" is ftLargeint, "DATETIME" is caught
  // before the "date" and "time" tests, and "VARCHAR(20)" hits "char".
  if (t.find("int") != std::string::npos) return ftLargeint;
  if (t.find("datetime") != std::string::npos || t.find("timestamp") != std::string::npos) return ftDateTime;
  if (t.find("date") != std::string::npos) return ftDate;
  if (t.find("time") != std::string::npos) return ftTime;
  if (t.find("char") != std::string::npos) return ftString;
  if (t.find("clob") != std::string::npos || t.find("text") != std::string::npos) return ftMemo;
  // An empty declared type gives ftBlob, while a missing one gives ftString.
  if (t.find("blob") != std::string::npos || t.empty()) return ftBlob;
  if (t.find("real") != std::string::npos || t.find("floa") != std::string::npos ||
      t.find("doub") != std::string::npos)
    return ftFloat;
  if (t.find("dec") != std::string::npos || t.find("num") != std::string::npos) return ftBCD;
  if (t.find("bool") != std::string::npos) return ftBoolean;
  return ftString;
}

class SqliteDriver;

class SqliteStatement;

class SqliteCursor : public Cursor {
public:
  SqliteCursor(sqlite3_stmt* st, bool firstRow, bool buffered, sqlite3* db);
  // The cursor only resets FStmt; the SqliteStatement that prepared it finalizes it and can run it
  // again.
  ~SqliteCursor() override { sqlite3_reset(FStmt); }
  bool Fetch(std::vector<Cell>& row) override;
  int64_t RowCount() const override { return FBuffered ? static_cast<int64_t>(FRows.size()) : -1; }

private:
  bool ReadCurrent(std::vector<Cell>& row);
  bool Step();
  sqlite3_stmt* FStmt;
  sqlite3* FDb;
  // Whether FStmt stands on an unread row; it starts from the step the statement's Execute already
  // took.
  bool FHasRow;
  bool FBuffered;
  std::vector<std::vector<Cell>> FRows;
  size_t FNext = 0;
};

[[noreturn]] void RaiseDb(sqlite3* db) {
  throw EDatabaseError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

SqliteCursor::SqliteCursor(sqlite3_stmt* st, bool firstRow, bool buffered, sqlite3* db)
    : FStmt(st), FDb(db), FHasRow(firstRow), FBuffered(buffered) {
  const int n = sqlite3_column_count(st);
  for (int i = 0; i < n; ++i) {
    FieldDesc d;
    const char* name = sqlite3_column_name(st, i);
    d.Name = name ? name : "";
    d.Type = SqliteDeclTypeToFieldType(sqlite3_column_decltype(st, i));
    FFields.push_back(std::move(d));
  }
  // Buffered mode reads every row now, so later Fetch calls no longer step FStmt.
  if (buffered) {
    std::vector<Cell> row;
    while (FHasRow) {
      ReadCurrent(row);
      FRows.push_back(row);
      FHasRow = Step();
    }
  }
}

bool SqliteCursor::Step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  RaiseDb(FDb);
}

bool SqliteCursor::ReadCurrent(std::vector<Cell>& row) {
  row.resize(FFields.size());
  for (size_t i = 0; i < FFields.size(); ++i) {
    const int c = static_cast<int>(i);
    if (sqlite3_column_type(FStmt, c) == SQLITE_NULL) {
      row[i].reset();
      continue;
    }
    const void* p = sqlite3_column_blob(FStmt, c);
    const int len = sqlite3_column_bytes(FStmt, c);
    // Blob bytes are copied as they are; any other type is read as text, so an integer or real
    // arrives in its text form.
    if (sqlite3_column_type(FStmt, c) == SQLITE_BLOB)
      row[i].emplace(static_cast<const char*>(p), static_cast<size_t>(len));
    else
      row[i].emplace(reinterpret_cast<const char*>(sqlite3_column_text(FStmt, c)),
                     static_cast<size_t>(sqlite3_column_bytes(FStmt, c)));
  }
  return true;
}

bool SqliteCursor::Fetch(std::vector<Cell>& row) {
  if (FBuffered) {
    if (FNext >= FRows.size()) return false;
    // Buffered rows are copied out, so the cursor keeps its own.
    row = FRows[FNext++];
    return true;
  }
  if (!FHasRow) return false;
  ReadCurrent(row);
  FHasRow = Step();
  return true;
}

class SqliteDriver : public Driver {
public:
  ~SqliteDriver() override { Disconnect(); }
  void Connect(const ConnectSettings& s) override {
    // Connecting again closes the previous handle first.
    Disconnect();
    if (s.Database.empty()) throw EDatabaseError("SQLite: no database file given");
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(s.Database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      EDatabaseError e(db ? sqlite3_errmsg(db) : "SQLite: cannot open the database", rc);
      sqlite3_close(db);
      throw e;
    }
    // A locked database is retried for up to 5000 ms before the call fails as busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    FDb = db;
  }
  void Disconnect() override {
    if (FDb) {
      // sqlite3_close_v2 defers the actual close until statements still open on the handle are
      // finalized.
      sqlite3_close_v2(FDb);
      FDb = nullptr;
    }
  }
  bool Connected() const override { return FDb != nullptr; }
  SqlSyntax Syntax() const override { return SqliteSyntax(); }
  std::unique_ptr<Statement> Prepare(const ParsedSql& sql) override;
  std::string ServerVersion() override { return sqlite3_libversion(); }
  void SelectDatabase(const std::string&) override {
    throw EDatabaseError("SQLite: the database of an open connection cannot be switched");
  }
  void StartTransaction() override { Exec("BEGIN"); }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override { Exec("ROLLBACK"); }
  std::string EscapeString(const std::string& text) override {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      // Single quotes are doubled: "it's" becomes "it''s".
      if (c == '\'') out += '\'';
      out += c;
    }
    return out;
  }
  int64_t BulkLoad(const LoadTable& table) override;

  sqlite3* Handle() const {
    if (!FDb) throw EDatabaseError("Connection is not open");
    return FDb;
  }
  void Exec(const std::string& sql) {
    ++RequestCount;
    char* err = nullptr;
    if (sqlite3_exec(Handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "SQLite error";
      sqlite3_free(err);
      // The message is copied before sqlite3_free releases it.
      throw EDatabaseError(msg, sqlite3_extended_errcode(FDb));
    }
  }

private:
  sqlite3* FDb = nullptr;
};

void BindValue(sqlite3* db, sqlite3_stmt* st, int index, const Value& v) {
  int rc = SQLITE_OK;
  switch (v.Kind) {
  case ValueKind::Null:
    rc = sqlite3_bind_null(st, index);
    break;
  case ValueKind::Integer:
    rc = sqlite3_bind_int64(st, index, v.Int);
    break;
  case ValueKind::Float:
    rc = sqlite3_bind_double(st, index, v.Float);
    break;
  case ValueKind::DateTime: {
    const std::string t = DateTimeToSqlText(v.Float);
    // The date text is a local, so SQLITE_TRANSIENT makes SQLite take its own copy.
    rc = sqlite3_bind_text(st, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    break;
  }
  case ValueKind::Text:
    // SQLITE_STATIC makes SQLite read the bytes in place, so the parameter arrays must stay
    // unchanged until the statement has been stepped.
    rc = sqlite3_bind_text64(st, index, v.Text.data(), v.Text.size(), SQLITE_STATIC, SQLITE_UTF8);
    break;
  case ValueKind::Blob:
    rc = sqlite3_bind_blob64(st, index, v.Text.data(), v.Text.size(), SQLITE_STATIC);
    break;
  }
  if (rc != SQLITE_OK) RaiseDb(db);
}

class SqliteStatement : public Statement {
public:
  SqliteStatement(SqliteDriver& d, ParsedSql sql) : FDriver(d), FSql(std::move(sql)) {
    sqlite3* db = d.Handle();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, FSql.Text.c_str(), static_cast<int>(FSql.Text.size()), &FStmt, &tail) !=
        SQLITE_OK)
      RaiseDb(db);
    // A successful prepare with no statement means the text held only blanks or comments.
    if (!FStmt) throw EDatabaseError("Query was empty");
    // Trailing blanks and comments after the first statement pass: "SELECT 1; -- done" runs,
    // "SELECT 1; SELECT 2" raises.
    if (tail && !IsBlankSql(tail, d.Syntax())) {
      sqlite3_finalize(FStmt);
      FStmt = nullptr;
      throw EDatabaseError("Only one statement can be executed at a time");
    }
  }
  ~SqliteStatement() override { sqlite3_finalize(FStmt); }

  std::unique_ptr<Cursor> Execute(const ArgColumns& args, bool buffered) override {
    // Bind resets the statement first, so each execution starts from the beginning.
    Bind(args, 0);
    ++FDriver.RequestCount;
    sqlite3* db = FDriver.Handle();
    const int rc = sqlite3_step(FStmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      EDatabaseError e(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
      sqlite3_reset(FStmt);
      throw e;
    }
    // With no result columns the statement changed data; its count is taken and the statement
    // reset for the next run.
    if (sqlite3_column_count(FStmt) == 0) {
      FAffected = sqlite3_changes64(db);
      sqlite3_reset(FStmt);
      return nullptr;
    }
    FAffected = -1;
    // The cursor takes over stepping FStmt, told whether the first step already produced a row.
    return std::make_unique<SqliteCursor>(FStmt, rc == SQLITE_ROW, buffered, db);
  }

  int64_t ExecuteArray(const ArgColumns& args) override {
    sqlite3* db = FDriver.Handle();
    // All columns are checked before the savepoint, so a short array raises without opening one.
    for (const auto* col : args.Columns)
      if (col->size() < args.Rows) throw EDatabaseError("Parameter array holds fewer elements than executed");
    // A savepoint also works inside a transaction begun by StartTransaction; RELEASE then leaves
    // its changes in that transaction.
    FDriver.Exec("SAVEPOINT tabulon_array");
    int64_t total = 0;
    if (args.Each) args.Each->clear();
    try {
      for (size_t r = 0; r < args.Rows; ++r) {
        Bind(args, r);
        const int rc = sqlite3_step(FStmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
          EDatabaseError e(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
          sqlite3_reset(FStmt);
          throw e;
        }
        // Three elements that each update 2 rows give a total of 6 and Each {2,2,2}.
        total += sqlite3_changes64(db);
        if (args.Each) args.Each->push_back(sqlite3_changes64(db));
        sqlite3_reset(FStmt);
      }
    } catch (...) {
      // Rolling back to the savepoint undoes the elements already run; errors from these two
      // commands are dropped so the original error is the one rethrown.
      try {
        FDriver.Exec("ROLLBACK TO tabulon_array");
        FDriver.Exec("RELEASE tabulon_array");
      } catch (const EDatabaseError&) {
      }
      throw;
    }
    FDriver.Exec("RELEASE tabulon_array");
    return FAffected = total;
  }

  int64_t RowsAffected() const override { return FAffected; }

private:
  void Bind(const ArgColumns& args, size_t row) {
    sqlite3* db = FDriver.Handle();
    if (args.Columns.size() != FSql.Placeholders.size())
      throw EDatabaseError("Statement parameters do not match its placeholders");
    // Reset is needed before rebinding; SQLite parameter indexes start at 1.
    sqlite3_reset(FStmt);
    for (size_t k = 0; k < args.Columns.size(); ++k) {
      const auto& col = *args.Columns[k];
      if (row >= col.size()) throw EDatabaseError("Parameter array holds fewer elements than executed");
      BindValue(db, FStmt, static_cast<int>(k + 1), col[row]);
    }
  }

  SqliteDriver& FDriver;
  ParsedSql FSql;
  sqlite3_stmt* FStmt = nullptr;
  int64_t FAffected = -1;
};

std::unique_ptr<Statement> SqliteDriver::Prepare(const ParsedSql& sql) {
  return std::make_unique<SqliteStatement>(*this, sql);
}

int64_t SqliteDriver::BulkLoad(const LoadTable& table) {
  // For columns a and b this builds "INSERT INTO t (a,b) VALUES (?,?)" from the names as already
  // quoted.
  std::string sql = "INSERT INTO " + table.QualifiedTable + " (";
  std::string marks;
  for (size_t i = 0; i < table.QuotedColumns.size(); ++i) {
    if (i) {
      sql += ',';
      marks += ',';
    }
    sql += table.QuotedColumns[i];
    marks += '?';
  }
  sql += ") VALUES (" + marks + ")";
  ParsedSql parsed;
  parsed.Text = sql;
  for (size_t i = 0; i < table.QuotedColumns.size(); ++i) {
    // The names c0, c1 and so on only fill ParsedSql; binding goes by position.
    std::string name = "c";
    name += std::to_string(i);
    parsed.Names.push_back(std::move(name));
    parsed.Placeholders.push_back(i);
  }
  SqliteStatement st(*this, parsed);
  std::vector<std::vector<Value>> cols(table.QuotedColumns.size());
  for (auto& c : cols)
    c.reserve(table.Rows->size());
  for (const auto& row : *table.Rows)
    for (size_t i = 0; i < cols.size(); ++i)
      cols[i].push_back(i < row.size() && row[i] ? Value::FromText(*row[i]) : Value{});
  ArgColumns args;
  args.Rows = table.Rows->size();
  for (auto& c : cols)
    args.Columns.push_back(&c);
  // The whole load runs in one savepoint, so a failing row leaves none of the rows behind.
  return st.ExecuteArray(args);
}

} // namespace

std::unique_ptr<Driver> NewSqliteDriver() {
  return std::make_unique<SqliteDriver>();
}

} // namespace platform::db
