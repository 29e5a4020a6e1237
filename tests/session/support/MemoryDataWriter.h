#pragma once
// Collects written rows in memory; can fail at given rows and work in batches.
#include "session/DataWriter.h"
#include "session/TableStruct.h"

#include <set>
#include <string>
#include <vector>

class TMemoryDataWriter : public TDataWriter {
public:
  std::vector<std::string> FieldNames;
  std::vector<std::vector<std::string>> Written;
  std::set<int> FailWriteAtRows; // 1-based numbers of the rows given to Write
  int OutOfMemoryAtRow = 0;      // the row at which Write finds no memory (std::bad_alloc); 0: none
  bool BatchMode = false;
  int BatchSize = 0;            // rows per batch in batch mode (0: flush only at the end)
  bool WantSample = false;      // answer of NeedReadSourceSample
  bool WantTableStruct = false; // answer of NeedInitBySourceTableStruct
  TSampleRows SampleSeen;
  std::vector<std::string> StructFieldsSeen;
  int BeforeWorkCount = 0;
  int AfterWorkCount = 0;
  bool StopInAfterWork = false; // AfterWork meets a stop, as the load's last statement would
  std::string Desc = "To Memory";

  const std::vector<std::string>& GetFieldNames() override { return FieldNames; }
  void BeforeWork() override { ++BeforeWorkCount; }
  void AfterWork() override {
    ++AfterWorkCount;
    if (StopInAfterWork) throw ELoadStopped("the stop ended the statement that waited on the server");
  }
  void BeginRow() override;
  void SetValue(int I, const std::string& Value) override;
  void Write() override;
  bool IsBatchMode() override { return BatchMode; }
  std::string GetBatchBadRowsText() override { return BatchBadRows; }
  std::string GetBatchErrorText() override { return BatchError; }
  int GetBatchErrorCount() override { return BatchErrors; }
  void FlushBatch() override;
  std::string GetDestDesc() override { return Desc; }
  bool NeedInitBySourceTableStruct() override { return WantTableStruct; }
  void InitBySourceTableStruct(TTableStruct& Struct) override { StructFieldsSeen = Struct.FieldNames; }
  bool NeedReadSourceSample() override { return WantSample; }
  void ReadSourceSample(const TSampleRows& Rows) override { SampleSeen = Rows; }

private:
  std::vector<std::string> Row;
  std::vector<std::vector<std::string>> Batch;
  std::vector<int> BatchNumbers;
  int RowNumber = 0;
  std::string BatchBadRows;
  std::string BatchError;
  int BatchErrors = 0;
};
