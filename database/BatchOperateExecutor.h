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
//
// An append, update or upsert by an integer primary key (for an append, the loaded column of the
// primary key) can use more connections (the connection option "LoadConnections", four by
// default): consecutive batches then run side by side, each in its own transaction. That is done
// only where the order of two batches cannot change what the table ends with: every statement
// reaches at most the one row of its key, batches that share a key never run at the same time,
// and the table has nothing that ties rows together or follows the order of inserts (another
// unique index on a column the load sets, for an append or upsert any other unique index;
// triggers; foreign keys; for an append or upsert auto-increment columns and sequences). A
// failed batch is replayed alone, and reported in order: the batches on the other connections
// that were out with it roll back at their turn instead of committing, and are sent again, one
// after the other, once the replay has ended.
//
// Batches commit in the order they were sent, whichever connection runs them: a batch waits for
// the commit of the batch before it, and none commits after a failed batch before its replay has
// ended. A batch that waits for its turn holds its open transaction, and with it the locks of its
// statement, which an earlier batch may come to wait for through the server (InnoDB locks the gap
// at the end of a page for a row near it; another session's DDL waits for the table's metadata
// lock, and every statement that comes after it waits behind it): the server cannot see that the
// later batch waits for the earlier one, and both would wait until a timeout. So a batch whose
// turn does not come while no batch before it ends its turn for a while (TurnPatience, or several
// times its own statement's time) rolls back, which frees its locks, waits for its turn without a
// transaction, and then runs its statement again and commits; when the stop came meanwhile it is
// not run again, and its rows are not stored. Without transactions (MyISAM and the like) the
// batches run on one connection, each statement stores its rows and frees the table at once, and
// no batch waits for another's turn. When a connection is lost (also during a replay), no later
// batch commits, so the rows stored are those before the first row not stored; every range of
// rows that is not stored is kept in NotStored for the report, the rows of the batch being filled
// among them. A batch whose COMMIT was sent when the connection went may be stored or not: its
// rows are kept in InDoubt. A server may drop a connection right after the error it sends (a
// request bigger than its max_allowed_packet): the rollback of a failed batch (without
// transactions, a question) finds that out, and the batch is lost with its connection, the
// server's words kept. A row that alone is bigger than the largest request the server takes never
// joins a batch: it is refused as a failed row of its own (CheckRowSize), and every request of a
// batch stays below that size.
// An error that no row can escape (the table dropped, a column gone, the right to insert taken
// away, a read-only server) ends the load as a lost connection does: the batch is not replayed,
// and no later batch is sent or commits. So does a stop that ended a batch's statement, but for
// the order of commits (a later batch may still commit): its rows and those not yet sent are kept
// in NotStored too.
//
// An Update by a key that is not unique (CountsEachRow) runs the rows of a batch one by one, so
// that each row's count of changed table rows is known.
//
// A row whose statement runs in UTC (a TIMESTAMP value of it is an instant that the session's zone
// names by no wall-clock time, RowInUtc) keeps its place in its batch: the rows before it run as
// one array, it runs alone by the statement in UTC, the rows after it as another array, all in
// the batch's transaction (ExecuteRows).
#include "database/DBWriteExecutor.h"
#include "database/RecordList.h"
#include "session/StopRequest.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

class TBatchOperateExecutor : public TDBWriteExecutor {
public:
  TBatchOperateExecutor();
  ~TBatchOperateExecutor() override;

  std::vector<TFieldType> FieldTypes;
  // The raw texts of the rows of the batch being filled.
  TRecordList RecordList;

  void Flush() override;
  void Prepare() override;
  void CheckRowSize(int Row) override;
  // Waits for a batch still on the server (a load ended without Flush) and reports it.
  void Finish() override;
  void ExecuteRow(int Row) override;
  void SetValue(int Row, int Column, const std::string& Value) override;
  void BeginRow() override;
  bool RowValueIsNull(int Column) const override;
  bool TellsStoredRows() const override { return true; }
  bool RunsRowsInUtc() const override { return true; }

  // Array executions sent by replays (diagnostics and tests).
  int ReplayExecutions = 0;
  // Whether the target table's engine has transactions (decided by Prepare).
  bool Transactional = true;
  // Whether full batches run on their own thread while the next one fills (on by default).
  bool Overlap = true;
  // The connections Prepare chose to run batches on.
  int Lanes() const { return static_cast<int>(LaneList.size()); }

  // Rows per batch by the weight of a row: 1 per column, 2 per date column, 5 per large object.
  static int BatchSizeForWeight(int Weight);

private:
  class TWorker;
  // A batch handed to the server: its rows' texts, where it starts.
  struct TSentBatch {
    TRecordList Records;
    int Count = 0;
    int FirstRow = 0;
    int64_t Before = 0;             // table rows before it ran (inserts into tables without transactions)
    int64_t Matched = 0;            // rows the statements reached (updates)
    std::vector<int64_t> Each;      // the same per row (CountsEachRow)
    std::vector<TServerNote> Notes; // of the statement that stored it
    int64_t Seq = 0;                // its place in the order of commits
    std::vector<int> Utc;           // the places of its rows that run in UTC, ascending
    // The request that stores it went to the server (its COMMIT, or, without transactions, the
    // statement itself): from then on a lost answer leaves its rows in doubt.
    bool CommitSent = false;
    // It rolled back at its turn because a batch before it failed: it is sent again once that
    // one's replay has ended.
    bool SendAgain = false;
  };
  // Raised by a batch that did not commit because a batch before it lost its connection.
  struct ENotCommitted {};
  // Raised by a batch that rolled back at its turn because a batch before it failed (SendAgain).
  struct ESendAgain {};
  // Raised by a batch that had rolled back to let the batches before it through (RunSent) when
  // the stop came before it could run again: it is not stored.
  struct EStoppedBeforeRun {};
  // The order in which batches commit.
  struct TCommitOrder {
    std::mutex M;
    std::condition_variable CV;
    int64_t Next = 0;              // the batch whose turn it is
    int64_t FirstLost = INT64_MAX; // the first batch that lost its connection: none after it commits
    int64_t Failed = INT64_MAX;    // a batch that failed and is not replayed yet: none after it commits
  };
  // What a batch does at its turn.
  enum class TTurn { Commit, NotCommitted, SendAgain };
  // A connection that runs batches, one at a time, with the statement prepared on it.
  struct TLane {
    TUniConnection* Connection = nullptr;
    std::unique_ptr<TUniConnection> Own;   // the lanes after the first open their own
    TStopRequest::TRegistration EndOnStop; // of Own: the stop ends its waiting statement
    std::unique_ptr<TUniQuery> OwnQuery;
    TUniQuery* Query = nullptr; // holds the arrays of the batch sent
    std::vector<TParam*> Params;
    std::unique_ptr<TUniQuery> Replay;
    std::vector<TParam*> ReplayParams;
    std::unique_ptr<TUniQuery> Insert; // an upsert row alone as a plain insert
    std::vector<TParam*> InsertParams;
    // The statements of a row that runs in UTC (where rows may), and of an upsert row alone so.
    std::unique_ptr<TUniQuery> Utc, UtcInsert;
    std::vector<TParam*> UtcParams, UtcInsertParams;
    TSentBatch Sent;
    // The keys the batch updates; KeysKnown is false when a key is not a plain integer.
    std::unordered_set<int64_t> Keys;
    bool KeysKnown = true;
    int64_t KeyMin = INT64_MAX, KeyMax = INT64_MIN; // the range of Keys (empty: min above max)
    bool InFlight = false;                          // Sent is on the server or waits to be settled
    bool OnWorker = false; // Sent runs on the worker; else it ran here and left Error
    std::exception_ptr Error;
    std::unique_ptr<TWorker> Worker;
  };
  // The outcome of waiting for batches within one call, reported when the call ends.
  struct TReport {
    bool Reset = false;
    std::string Positions;
    std::vector<int> FailedRows; // the writer rows behind Positions
    std::exception_ptr Other;    // anything but failed rows, raised unchanged
    bool Stopped = false;        // a batch that the stop ended: nothing more is sent
  };

  // Sends the filled batch (Count rows); with Wait, waits for it before returning.
  void Send(int Count, bool Wait);
  // Runs the lane's batch on the server and commits it in its turn; raises what the server
  // raised, ENotCommitted, ESendAgain or EStoppedBeforeRun.
  void RunSent(TLane& L);
  // Waits for the turn of batch Seq to commit, and says whether it may.
  TTurn WaitTurn(int64_t Seq);
  // The same, but gives up (nullopt) once no batch before it has ended its turn for Patience.
  std::optional<TTurn> WaitTurnFor(int64_t Seq, std::chrono::steady_clock::duration Patience);
  // What batch Seq does at its turn (under Order.M).
  TTurn TurnOf(int64_t Seq) const;
  // How long a batch that holds its open transaction waits for its turn while the batches before
  // it make no progress, before it rolls back: a second, or its own statement's time so many
  // times over when that is longer.
  static constexpr std::chrono::seconds TurnPatience{1};
  static constexpr int TurnPatienceFactor = 4;
  // Ends the turn of batch Seq; Lost when its connection is gone.
  void EndTurn(int64_t Seq, bool Lost);
  // Batch Seq lost its connection: no batch after it is stored.
  void MarkLost(int64_t Seq);
  // Batch Seq failed (at its turn): the batches after it roll back until it is replayed.
  void MarkFailed(int64_t Seq);
  void ReplayEnded();
  int64_t FirstLost();
  // Waits for the lane's batch; a failed one is rolled back and replayed, and then the batches
  // after it are settled (those that rolled back for it are sent again, one after the other).
  void Settle(TLane& L, TReport& Report);
  // The failure E of the lane's batch: lost, refused by the target, stopped, or replayed.
  void SettleFailed(TLane& L, std::exception_ptr E, TReport& Report);
  // Runs the lane's batch again here, in a turn of its own.
  void SendAgain(TLane& L);
  // Waits for every batch still out, oldest first.
  void SettleAll(TReport& Report);
  // Whether the filled batch may run while the lane's batch runs.
  bool Apart(const TLane& L) const;
  void Raise(TReport& Report);
  // Runs rows [First, First + Count) of the lane's batch in the open transaction of its
  // connection: by Q, whose arrays hold them from element 0 (the lane's Query for the whole
  // batch, its Replay for a range), or, when some of them run in UTC, each of those alone and the
  // rows between them as arrays of the lane's Replay. The rows affected; Each and Notes as for
  // one array execution of the rows.
  int64_t ExecuteRows(TLane& L, TUniQuery& Q, int First, int Count, std::vector<int64_t>* Each,
                      std::vector<TServerNote>& Notes);
  bool RunsInUtc(const TLane& L, int Place) const;
  // Replays rows [First, First + Count) of the lane's batch; failed rows go to the error lists.
  void ReplayRange(TLane& L, int First, int Count, TReport& Report);
  void RecordFailure(TSentBatch& B, int Place, const std::string& Message, TReport& Report);
  // The whole target cannot take rows: the lane's batch from its place First on is not stored, and
  // nothing more is sent or committed. The error to raise.
  ETargetUnusable TargetGoneAt(TLane& L, int First, const std::exception& E);
  // An upsert row that met another row through a unique index other than its key, run alone as a
  // plain insert: it arrives (true) or fails with the server's duplicate message, which names the
  // index and the value as in Append (Message).
  bool InsertAlone(TLane& L, int Place, std::string& Message, bool& CommitSent);
  int64_t TableRowCount(TUniConnection* C);
  void DetectTransactional();
  // Adds lanes when the load allows batches side by side and a second connection can be had.
  void AddLanes(const std::string& Sql);
  // The column of the key that keeps batches apart when they may run side by side, else -1.
  int SideBySideKey();
  void BindParams(TUniQuery& Q, std::vector<TParam*>& P);
  void SetUpLane(TLane& L, TUniConnection* C, TUniQuery* Q, const std::string& Sql);

  std::vector<std::unique_ptr<TLane>> LaneList; // the first runs on the writer's connection
  size_t NextLane = 0;                          // the lane of the next batch (the oldest out)
  std::unique_ptr<TUniQuery> FillQuery;         // the arrays being filled
  std::vector<TParam*> Params;                  // its parameters
  std::unordered_set<int64_t> FillKeys;
  bool FillKeysKnown = true;
  int64_t FillKeyMin = INT64_MAX, FillKeyMax = INT64_MIN;
  std::vector<int> FillUtc; // the places of the rows being filled that run in UTC
  TCommitOrder Order;
  int64_t SentCount = 0;    // batches sent, the sequence of the next
  uint64_t PacketLimit = 0; // the size of a request that a lane's server refuses (0: none)
  bool LostSeen = false;    // a connection was lost (or the target is unusable): nothing more is sent
  bool TargetGone = false;  // the target cannot take rows (IsWholeTargetError)
  bool StopSeen = false;    // the stop ended a batch: the rows not sent are not stored
  int KeyColumn = -1;       // the key, tracked when there are several lanes
  int Pending = 0;          // rows executed since the last batch
  std::string CountSql;     // counts the table's rows; built once, also used on the worker
  bool Inserting = true;
  bool Updating = false;
  bool Upserting = false;
  std::string InsertSql; // the plain insert of an upsert
  // The statements of a row in UTC (empty where no row runs so).
  std::string UtcSql, UtcInsertSql;
};
