#pragma once
// The row writer of every database target: the converter hands it one row after the other as
// texts, and it passes them to a write executor chosen when the load opens (its write method).
// Load type Replace empties the table first. TMysqlWriter chooses array binding in batches.
#include "database/DBWriteExecutor.h"
#include "database/SqlCreator.h"
#include "session/DBWriter.h"

#include <memory>

class TUniDBWriter : public TDBWriter {
public:
  TUniDBWriter();
  ~TUniDBWriter() override;

  std::unique_ptr<TDBWriteExecutor> Executor;
  std::unique_ptr<TUniQuery> Query;
  int RowIndex = 0;
  std::string WriteMethod;
  std::unique_ptr<TSqlCreator> SqlCreator;
  int64_t Unmatched = 0;                      // of the executors already finished in this load
  int64_t Committed = 0;                      // of the executors already finished in this load
  std::vector<std::pair<int, int>> NotStored; // of the executors already finished in this load
  std::vector<std::pair<int, int>> InDoubt;   // of the executors already finished in this load
  // Whether no unique index of the table is the update key alone (known for MySQL tables): an
  // Update then counts each row's matches on its own.
  bool UpdateKeyNotUnique = false;
  // The load's Replace has emptied the table.
  bool Emptied = false;
  // A Replace whose table is not emptied yet: it is, right before the first rows go.
  bool EmptyPending = false;
  // The statement that empties the table went to the server, and its answer did not come back
  // (the connection was lost): the table may be empty or not.
  bool EmptyUnanswered = false;

  void SetConnection(TUniConnection* Connection);
  void SetTableStruct(TTableStruct* Value) override;

  void BeforeWork() override;
  void AfterWork() override;
  void BeginRow() override;
  void SetValue(int I, const std::string& Value) override;
  TCellValueUse CellValueUse(int I) override;
  void SetCellValue(int I, const std::string& Value, const TCellValue& Held) override;
  void Write() override;
  bool IsBatchMode() override;
  std::string GetBatchBadRowsText() override;
  std::string GetBatchErrorText() override;
  int GetBatchErrorCount() override;
  int64_t GetUnmatchedCount() override;
  int64_t GetCommittedCount() override;
  std::vector<std::pair<int, int>> GetNotStoredRows() override;
  std::vector<std::pair<int, int>> GetInDoubtRows() override;
  std::string EmptiedTableNote(bool RunStopped, bool ConnectionLost, const std::string& NotEmptied) override;
  bool TargetUntouched() override { return EmptyPending; }
  void DiscardUnsent() override;
  void AllRowsTaken(bool RowsRead) override;
  void FlushBatch() override;
  std::string GetDestDesc() override;
  bool IsOpen() const override { return Executor != nullptr; }

  virtual void GetWriteMethod() { WriteMethod = "one_by_one"; }
  virtual void BeforeOpenHook() {}
  virtual void BeforeExecutorHook() {}
  virtual void AfterCloseHook() {}

  // The executor for a write method name (exact; anything unknown gives one row at a time).
  static std::unique_ptr<TDBWriteExecutor> NewExecutor(const std::string& Method);

protected:
  void CreateExecutor();
  // Raises ERunRefused when the load cannot run: a mapped column the table lacks, an update key
  // that names no column, a statement the server cannot prepare.
  void CheckStatement();
  // Raises ERunRefused when emptying the table would change other tables (a Replace).
  virtual void CheckReplace() {}
  // Empties the table of a Replace (once); ERunRefused when it cannot be emptied.
  void EmptyTable();

private:
  int KeyColumn = -1; // the update key's column, of an Update or Upsert
  // The counts of a finished executor, kept for the rest of the load.
  void KeepCounts(TDBWriteExecutor& E);
  // Its notes for the run's log: values the server changed, rows that changed several table rows,
  // rows without a key.
  void ReportNotes(TDBWriteExecutor& E);
  // The end of AfterWork: the connection gets its settings back (a statement the stop ended
  // raises ELoadStopped).
  void EndLoad();
};

// Append and Replace (and, through the same array binding, Update and Upsert) go in batches;
// loads with a binary large object one row at a time. The import session runs in strict
// sql_mode, so a value that does not fit fails its row instead of being stored changed. An Update
// or Upsert whose key is not a unique index of its own says what that means for the rows.
class TMysqlWriter : public TUniDBWriter {
public:
  void GetWriteMethod() override;
  void BeforeOpenHook() override;
  void BeforeExecutorHook() override;
  void AfterCloseHook() override;

  // Set when the last Upsert load found no primary or unique index that is its update key alone.
  bool UpsertKeyWarning = false;

protected:
  void CheckReplace() override;

private:
  void RestoreSqlMode();
  // Whether the table may have a trigger that changes rows before they are inserted.
  bool ChangesInsertedRows();
  std::string SavedSqlMode;
  std::string SavedErrorCount;
  bool SqlModeSaved = false;
};
