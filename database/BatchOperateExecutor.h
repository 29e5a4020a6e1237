#pragma once
// Binds each row's values into the elements of array parameters and executes the statement of
// the load type (insert, update or upsert) for a whole batch at once, every batch in its own
// transaction. A failed batch is rolled back and replayed by halves, recursively, so that the
// good rows still arrive and each failed row is found in a handful of round trips and reported
// with its position, its message and its values.
//
// On a table without transactions (MyISAM and the like) a failed insert has stored the rows
// before the failing one; the row count of the table tells how many, and the replay starts
// after them instead of storing them twice. Update and upsert replays set the same values again.
#include "database/DBWriteExecutor.h"
#include "database/RecordList.h"

#include <memory>

class TBatchOperateExecutor : public TDBWriteExecutor {
public:
  TBatchOperateExecutor();
  ~TBatchOperateExecutor() override;

  std::vector<TFieldType> FieldTypes;
  std::unique_ptr<TUniQuery> ReplayQuery;
  TRecordList RecordList;

  void Flush() override;
  void Prepare() override;
  void Finish() override {}
  void ExecuteRow(int Row) override;
  void SetValue(int Row, int Column, const std::string& Value) override;
  void BeginRow() override;

  // Array executions sent by replays (diagnostics and tests).
  int ReplayExecutions = 0;
  // Whether the target table's engine has transactions (decided by Prepare).
  bool Transactional = true;

  // Rows per batch by the weight of a row: 1 per column, 2 per date column, 5 per large object.
  static int BatchSizeForWeight(int Weight);

private:
  void ExecuteBatch(int Count);
  // Replays rows [First, First + Count) of the batch; failed rows go to the error lists.
  void ReplayRange(int First, int Count, std::string& Positions);
  void RecordFailure(int Place, const std::string& Message, std::string& Positions);
  int64_t TableRowCount();
  void DetectTransactional();

  std::vector<TParam*> Params;
  std::vector<TParam*> ReplayParams;
  int Pending = 0; // rows executed since the last batch
  int BatchFirstRow = 0;
  bool Inserting = true;
};
