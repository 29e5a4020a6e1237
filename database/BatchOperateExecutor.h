#pragma once
// Binds each row's values into the elements of array parameters and executes the statement of
// the load type (insert, update or upsert) for a whole batch at once, every batch in its own
// transaction. A failed batch is rolled back and replayed by halves, recursively, so that the
// good rows still arrive and each failed row is found in a handful of round trips and reported
// with its position, its message and its values.
//
// A full batch is executed on a thread of its own while the caller converts and binds the next
// one into a second set of arrays: client and server work side by side. The batch is waited for
// when the next one is complete (or at Flush), and a failed one is replayed then, before any
// later batch is sent; its report ("Write error at index:" and the failed rows) therefore
// reaches the caller at the end of the following batch, or from Flush for the last ones.
//
// On a table without transactions (MyISAM and the like) a failed insert has stored the rows
// before the failing one; the row count of the table tells how many, and the replay starts
// after them instead of storing them twice. Update and upsert replays set the same values again.
#include "database/DBWriteExecutor.h"
#include "database/RecordList.h"

#include <exception>
#include <memory>

class TBatchOperateExecutor : public TDBWriteExecutor {
public:
  TBatchOperateExecutor();
  ~TBatchOperateExecutor() override;

  std::vector<TFieldType> FieldTypes;
  std::unique_ptr<TUniQuery> ReplayQuery;
  // The raw texts of the rows of the batch being filled.
  TRecordList RecordList;

  void Flush() override;
  void Prepare() override;
  // Waits for a batch still on the server (a load ended without Flush) and reports it.
  void Finish() override;
  void ExecuteRow(int Row) override;
  void SetValue(int Row, int Column, const std::string& Value) override;
  void BeginRow() override;

  // Array executions sent by replays (diagnostics and tests).
  int ReplayExecutions = 0;
  // Whether the target table's engine has transactions (decided by Prepare).
  bool Transactional = true;
  // Whether full batches run on their own thread while the next one fills (on by default).
  bool Overlap = true;

  // Rows per batch by the weight of a row: 1 per column, 2 per date column, 5 per large object.
  static int BatchSizeForWeight(int Weight);

private:
  class TWorker;
  // A batch handed to the server: its query (and so its arrays), its rows' texts, where it starts.
  struct TSentBatch {
    TUniQuery* Query = nullptr;
    std::vector<TParam*> Params;
    TRecordList Records;
    int Count = 0;
    int FirstRow = 0;
    int64_t Before = 0; // table rows before it ran (inserts into tables without transactions)
  };
  // The outcome of waiting for batches within one call, reported when the call ends.
  struct TReport {
    bool Reset = false;
    std::string Positions;
    std::exception_ptr Other; // anything but failed rows, raised unchanged
  };

  // Sends the filled batch (Count rows); with Wait, waits for it before returning.
  void Send(int Count, bool Wait);
  // Runs the sent batch on the server; raises what the server raised.
  void RunSent();
  // Waits for the sent batch; a failed one is rolled back and replayed.
  void Settle(TReport& Report);
  void Raise(TReport& Report);
  // Replays rows [First, First + Count) of the batch; failed rows go to the error lists.
  void ReplayRange(TSentBatch& B, int First, int Count, std::string& Positions);
  void RecordFailure(TSentBatch& B, int Place, const std::string& Message, std::string& Positions);
  int64_t TableRowCount();
  void DetectTransactional();
  void BindParams(TUniQuery& Q, std::vector<TParam*>& P);

  std::unique_ptr<TUniQuery> SpareQuery; // the second set of arrays
  TUniQuery* FillQuery = nullptr;        // the query whose arrays are being filled
  std::vector<TParam*> Params;           // its parameters
  std::vector<TParam*> ReplayParams;
  TSentBatch Sent;
  bool InFlight = false; // Sent is on the server or waits to be settled
  bool OnWorker = false; // Sent runs on the worker; else it ran here and left SentError
  std::exception_ptr SentError;
  std::unique_ptr<TWorker> Worker;
  int Pending = 0;      // rows executed since the last batch
  std::string CountSql; // counts the table's rows; built once, also used on the worker
  bool Inserting = true;
};
