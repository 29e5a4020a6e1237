#pragma once
// Sends one parameterised statement per row (insert, update or upsert by the load type), with
// the rows grouped into transactions committed every N rows (N from the DB helper). Used for
// loads with binary large objects and by every database kind without array binding.
//
// When a failing row ended the server's transaction by itself (a deadlock), the rows already
// sent in that transaction are gone on the server: they are sent again, and any that fails then
// is reported, so no row is lost without a word.
//
// A row that alone is bigger than the largest request the server takes is refused before it is
// sent (CheckRowSize); a server that drops the connection right after the error it sends is
// found out by a question, and the load ends as at any lost connection.
//
// An error that no row can escape (the table dropped, a column gone, the right to write taken
// away, a read-only server) ends the load at once: the open transaction is rolled back, and its
// rows and the failing one are not stored. A COMMIT whose answer is lost with the connection
// leaves the rows of its transaction in doubt.
//
// A row whose statement runs in UTC (a TIMESTAMP value of it is an instant that the session's zone
// names by no wall-clock time, RowInUtc) runs by the statement in UTC, in its place.
#include "database/DBWriteExecutor.h"

#include <memory>

class TOneByOneExecutor : public TDBWriteExecutor {
public:
  ~TOneByOneExecutor() override;

  std::string AllDateText;
  std::string ProviderName;
  std::unique_ptr<TDBHelper> DBHelper;
  std::vector<TParam*> Params;
  std::vector<TFieldType> FieldTypes;

  void Prepare() override;
  void Finish() override;
  void ExecuteRow(int Row) override;
  void CheckRowSize(int Row) override;
  void SetValue(int Row, int Column, const std::string& Value) override;
  void SetQuery(TUniQuery* Value) override;
  bool RowValueIsNull(int Column) const override;
  bool TellsStoredRows() const override { return true; }
  bool RunsRowsInUtc() const override { return true; }
  void BeginRow() override { RowInUtc = false; }

  // Rows sent again after the server ended a transaction, and those that failed then.
  int RerunRowCount = 0;
  int RerunErrorCount = 0;

private:
  bool UsesTransaction() const;
  // The connection is gone at the writer's row Row (-1: at a commit): the rows of the open
  // transaction and that row are not stored; those of a transaction whose COMMIT was sent, or a
  // row sent without a transaction, are in doubt.
  [[noreturn]] void Lost(const std::exception& E, int Row);
  // The target can take no row (IsWholeTargetError) at the writer's row Row: the open transaction
  // is rolled back, and its rows and that row are not stored.
  [[noreturn]] void TargetGone(const std::exception& E, int Row);
  bool Committing = false; // a COMMIT is on its way
  bool Updating = false;
  void Commit();
  // Sends the rows of the lost transaction again in a new one.
  void RerunLostTransaction();
  // An upsert row that met another row through a unique index other than its key, sent alone as
  // a plain insert (in UTC when Utc): it arrives (the rows it reached), or raises the server's
  // duplicate message (index and value).
  int64_t InsertAlone(bool Utc);
  std::string InsertSql; // the plain insert of an upsert
  // The statement of a row in UTC (made where rows may run so), and the plain insert of an upsert
  // so.
  std::unique_ptr<TUniQuery> UtcQuery, UtcInsert;
  std::vector<TParam*> UtcParams;
  // Runs the row whose values the parameters hold, in UTC when Utc: the table rows it reached.
  int64_t RunRow(bool Utc);

  struct TSentRow {
    int Row = 0;
    int64_t Affected = 0; // the table rows its statement reached
    bool Utc = false;     // its statement ran in UTC
    std::vector<platform::db::Value> Values;
  };
  std::vector<TSentRow> Uncommitted; // the rows of the open transaction
};
