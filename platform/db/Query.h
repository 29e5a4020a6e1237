#pragma once
// A statement with named parameters (":" + name) on a connection. Open reads a result set row by
// row; ExecSQL runs a statement once; Execute(n) runs it for the first n elements of every
// parameter's value array in one call.
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Param.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TUniQuery {
public:
  explicit TUniQuery(TUniConnection* connection = nullptr) : FConnection(connection) {}
  virtual ~TUniQuery();
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection);

  const std::string& SQL() const { return FSQL; }
  // Sets the text and rebuilds the parameter list; values of parameters that keep their name stay.
  void SetSQL(const std::string& sql);

  TParams& Params() { return FParams; }
  TParam& ParamByName(const std::string& name) { return FParams.ParamByName(name); }

  // Read rows as they arrive instead of fetching the whole result first. While such a result is
  // open the connection cannot run other statements.
  bool UniDirectional = false;
  // With UniDirectional: rows taken from the provider at a time (MySQL: rows per server round
  // trip of a server-side cursor, which leaves the connection free for other statements while
  // the result is open). 0 reads row by row as the provider delivers them.
  int FetchRows = 0;

  void Open();
  void Close();
  bool Active() const { return FCursor != nullptr; }
  bool Eof() const { return FEof; }
  void Next();

  size_t FieldCount() const { return FFields.size(); }
  TField& Fields(size_t i) { return FFields.at(i); }
  TField* FindField(const std::string& name);
  TField& FieldByName(const std::string& name); // raises EDatabaseError when absent
  // Rows of the open result when known (-1 when reading row by row).
  int64_t RecordCount() const;
  // Blocks of FetchRows rows taken from the provider since Open.
  int64_t FetchCount() const { return FFetchCount; }
  // Rows taken from the provider since Open (some may still wait in the current block).
  int64_t RowsFetched() const { return FRowsFetched; }
  // True once the provider reported the end of the rows.
  bool AllRowsFetched() const { return FCursorDone; }

  void ExecSQL();
  // The bytes of the largest request that could carry element Element of the parameters alone
  // (see platform::db::Statement::RequestBytes), 0 when the provider has no limit. Asks nothing
  // of the server and takes no lock, so that rows can be measured while another statement of the
  // connection runs; the first call, which makes the statement's object, must not meet one.
  size_t ElementRequestBytes(size_t Element);
  // Runs the statement for the first iters elements of the parameters. With each, the rows run one
  // by one and each gets the number of rows it affected there.
  void Execute(size_t iters, std::vector<int64_t>* each = nullptr);
  // Prepares the statement on the server without running it: a statement that cannot run (an
  // unknown table or column, a statement the account may not run) raises here.
  void Prepare();
  int64_t RowsAffected() const { return FRowsAffected; }

private:
  // The connection's lock, when there is a connection (see TUniConnection::Hold).
  std::unique_lock<std::recursive_mutex> Held() {
    return FConnection ? FConnection->Hold() : std::unique_lock<std::recursive_mutex>();
  }
  // Closes the result and the prepared statement.
  void Release();
  platform::db::Statement& PreparedStatement();
  platform::db::ArgColumns Arguments(size_t rows);
  void LoadRow();
  // The next row of the result into FRow; false after the last.
  bool FetchRow();

  TUniConnection* FConnection = nullptr;
  std::string FSQL;
  platform::db::ParsedSql FParsed;
  bool FParsedFor = false;
  TParams FParams;
  std::unique_ptr<platform::db::Statement> FStatement;
  uint64_t FStatementGeneration = 0;
  std::unique_ptr<platform::db::Cursor> FCursor;
  std::vector<TField> FFields;
  std::vector<platform::db::Cell> FRow;
  bool FEof = true;
  int64_t FRowsAffected = -1;
  std::vector<std::vector<platform::db::Cell>> FBlock; // rows fetched and not yet read
  size_t FBlockPos = 0;
  bool FCursorDone = false;
  int64_t FFetchCount = 0;
  int64_t FRowsFetched = 0;
};
