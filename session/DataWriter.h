#pragma once
// The row writer that every conversion writes to. A concrete writer hides where the rows go.
#include "platform/rtl/Exception.h"
#include "session/CellValue.h"
#include "session/SampleRows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TStopRequest;
class TTableStruct;

// Raised by a batch writer when rows of a batch failed and everything else of it was stored:
// the batch report (GetBatchErrorCount, GetBatchErrorText, GetBatchBadRowsText) describes them.
// Anything else a writer raises is not a failure of single rows.
class EBatchRowsFailed : public Exception {
public:
  using Exception::Exception;
  int FirstRow = -1; // the first failed row, in the writer's numbering of RowPosition; -1: unknown
};

// Raised when a load cannot start as the session asks (a load type or update key it cannot mean,
// a column the table lacks): nothing of the target was touched, and the run counts as one that
// could not run at all.
class ERunRefused : public Exception {
public:
  using Exception::Exception;
};

// Raised by a writer when the run's stop ended a statement of it that waited on the server: that
// statement stored nothing, and the writer sends nothing more. A stop, not a failure: the run
// ends as stopped, counting what was stored before.
class ELoadStopped : public Exception {
public:
  using Exception::Exception;
};

// Raised by Write for the row it was given when that row cannot reach the target at all (it
// alone is bigger than the largest request the server takes): nothing of it was sent, it fails
// on its own (into the bad-row file, counted against the error limit) and the rows around it go
// on. The row takes no number of the writer's (RowPosition): the next row takes that one. The
// message names the row and why.
class ERowRefused : public Exception {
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
  // Which values of the cells field I's column takes as they are, instead of the texts they
  // show (a date or time column takes dates, a number column numbers); asked after BeforeWork.
  virtual TCellValueUse CellValueUse(int /*I*/) { return TCellValueUse::None; }
  // For a field whose column takes the value its cell holds: Value is the text the cell shows
  // (the null markers and NULLIF text that the column reads still apply to it), Held the value.
  virtual void SetCellValue(int I, const std::string& Value, const TCellValue& /*Held*/) {
    SetValue(I, Value);
  }
  // Writes the row, or adds it to the current batch in batch mode; raises on failure
  // (ERowRefused for a row that cannot go at all).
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
  // A session that maps no columns fills the target's columns in order from the source's columns
  // (SourceNames, their names): a target with more columns writes only as many of them (before
  // BeforeWork; a writer already open keeps its columns). The run's log is warned when that order
  // is unlikely to be meant.
  virtual void UseFirstColumns(const std::vector<std::string>& /*SourceNames*/) {}
  virtual bool NeedInitBySourceTableStruct() { return true; }
  virtual void InitBySourceTableStruct(TTableStruct& /*TableStruct*/) {}
  virtual bool NeedReadSourceSample() { return false; }
  virtual void ReadSourceSample(const TSampleRows& /*SampleRows*/) {}

  std::string GetDescription();

  // How the run's accounting names the rows this writer took: "stored" in the target, or
  // "written" to a file (a script, whose rows the server may still refuse when it runs).
  virtual const char* TakenRowsWord() { return "stored"; }
  // Rows written so far that reached no row of the target (an Update whose key matched none).
  virtual int64_t GetUnmatchedCount() { return 0; }
  // Rows of the load stored for good so far (committed), -1 when the writer cannot tell.
  virtual int64_t GetCommittedCount() { return -1; }
  // The rows (from, to: one past the last, in the writer's numbering of RowPosition) that were
  // written but are not stored because the load ended early (the connection to the target was
  // lost, the target took no more rows, the stop ended their statement or came before they were
  // sent); sorted, apart.
  virtual std::vector<std::pair<int, int>> GetNotStoredRows() { return {}; }
  // The rows, numbered so, whose commit reached the target but whose answer was lost with the
  // connection: the target may hold them or not; sorted, apart.
  virtual std::vector<std::pair<int, int>> GetInDoubtRows() { return {}; }
  // After a load that empties its table first (a Replace), for the run's log: that it emptied
  // the table, and how many rows the table holds; or that it did not, the table being as it
  // was, because of NotEmptied (why no row went: "the error limit stopped the run before any
  // row could be stored"). Empty for other loads. RunStopped: the run stopped before its end.
  // ConnectionLost: the target cannot be asked.
  virtual std::string EmptiedTableNote(bool /*RunStopped*/, bool /*ConnectionLost*/,
                                       const std::string& /*NotEmptied*/) {
    return "";
  }

  // A load that changes its target only once the first rows go (a Replace empties its table
  // then) can still leave it as it was: whether nothing has reached the target yet.
  virtual bool TargetUntouched() { return false; }
  // Drops the rows taken but not sent: the run stopped before anything reached the target.
  virtual void DiscardUnsent() {}
  // The source was read to its end: what the load does to its target even without a row (a
  // Replace of no rows empties its table) happens now. RowsRead: the source had rows, and none
  // of them was ready to go (each failed before it reached the writer's statement): a Replace
  // then leaves its table as it was (EmptiedTableNote says so).
  virtual void AllRowsTaken(bool /*RowsRead*/) {}

  // Set by the converter before BeforeWork. The run's error limit (0: none): under a limit a
  // writer sends its batches one after the other, so the run stops within one batch of it.
  int ErrorsToAllow = 0;
  // Set by the converter before BeforeWork (not owned; may be unset): the run's stop request. A
  // statement that the stop ended raises ELoadStopped. Whoever hands the writer its connection
  // registers that connection with the stop; connections the writer opens itself it registers.
  TStopRequest* StopRequest = nullptr;
  // The source position of the row the writer numbered Row (0-based since BeforeWork or the last
  // FlushBatch), for the reports of rows that failed after the reader moved on; the row whose
  // values are being set has the number after the last row written.
  std::function<std::string(int Row)> RowPosition;
  // Where the writer's warnings go: the run's log. Warnings from before it is set (the sample
  // read while the item is prepared) wait in PendingWarnings until SetOnWarning.
  std::function<void(const std::string&)> OnWarning;
  std::vector<std::string> PendingWarnings;
  void Warn(const std::string& Text) {
    if (OnWarning)
      OnWarning(Text);
    else
      PendingWarnings.push_back(Text);
  }
  void SetOnWarning(std::function<void(const std::string&)> F) {
    OnWarning = std::move(F);
    std::vector<std::string> P;
    P.swap(PendingWarnings);
    for (const auto& T : P)
      Warn(T);
  }
};
