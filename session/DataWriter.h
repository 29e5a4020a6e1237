#pragma once
// The row writer that every conversion writes to. A concrete writer hides where the rows go.
#include "platform/rtl/Exception.h"
#include "session/SampleRows.h"

#include <string>
#include <vector>

class TTableStruct;

// Raised by a batch writer when rows of a batch failed and everything else of it was stored:
// the batch report (GetBatchErrorCount, GetBatchErrorText, GetBatchBadRowsText) describes them.
// Anything else a writer raises is not a failure of single rows.
class EBatchRowsFailed : public Exception {
public:
  using Exception::Exception;
};

class TDataWriter {
public:
  TDataWriter() = default;
  TDataWriter(const TDataWriter&) = delete;
  TDataWriter& operator=(const TDataWriter&) = delete;
  virtual ~TDataWriter() = default;

  // The destination field names, one per value that SetValue accepts.
  virtual const std::vector<std::string>& GetFieldNames() = 0;
  // Opens the target for a run.
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void BeginRow() {}
  virtual void SetValue(int /*I*/, const std::string& /*Value*/) {}
  // Writes the row, or adds it to the current batch in batch mode; raises on failure.
  virtual void Write() {}
  virtual bool IsBatchMode() { return false; }
  // After a failed batch: the failed rows as text for the bad-row file.
  virtual std::string GetBatchBadRowsText() { return ""; }
  // After a failed batch: the error message.
  virtual std::string GetBatchErrorText() { return ""; }
  // After a failed batch: how many rows it lost.
  virtual int GetBatchErrorCount() { return 0; }
  virtual void FlushBatch() {}
  virtual std::string GetDestDesc() { return ""; }
  virtual bool NeedInitBySourceTableStruct() { return true; }
  virtual void InitBySourceTableStruct(TTableStruct& /*TableStruct*/) {}
  virtual bool NeedReadSourceSample() { return false; }
  virtual void ReadSourceSample(const TSampleRows& /*SampleRows*/) {}

  std::string GetDescription();
};
