#pragma once
// What a workbook read tells a caller that follows it from another thread. The model has one
// writer, the reading thread, which holds the caller's model lock throughout, except while a
// row-streaming reader parses and inflates a sheet's rows (ReleaseModel ... AcquireModel); it
// takes the lock again for every row it writes. Readers that do not stream rows call only
// ReadStarting, so their callers see the workbook when the whole read has returned.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TsWorkbook;
class TsWorksheet;

// The part that RowsBegin names for the lines of a text file. They come once each and in order,
// and the reader declares the first line's field count as LastCol (and as LastRow the lines it
// expects from the first ones): a caller needs no look over them before it takes rows.
inline constexpr const char* TsTextRowsPart = "<text lines>";

// Thrown by an observer to end a read that nobody waits for any more: it passes every reader and
// format attempt untouched (nothing is logged for it) and ends the read.
struct TsReadAbandoned {};

class TsReadObserver {
public:
  virtual ~TsReadObserver() = default;
  // A read attempt is about to empty the model (called once per format tried). May throw to
  // abandon the read.
  virtual void ReadStarting(TsWorkbook& /*Book*/) {}
  // Every sheet of the workbook exists (named, in order, still without cells).
  virtual void SheetsListed(TsWorkbook& /*Book*/) {}
  // The parts that will hold the rows of the sheets, in workbook order, told before the shared
  // strings are read: a caller may look a part over meanwhile. Called at most once per attempt.
  virtual void SheetParts(TsWorkbook& /*Book*/, const std::vector<std::string>& /*Parts*/) {}
  // The rows of a sheet begin; LastRow and LastCol are the 0-based end of the used range the
  // file declares before its rows, -1 when it declares none (a hint that may be wrong either
  // way). Part names the package entry that holds the rows.
  virtual void RowsBegin(TsWorksheet& /*Sheet*/, int64_t /*LastRow*/, int64_t /*LastCol*/,
                         const std::string& /*Part*/) {}
  // The workbook's shared texts are read beside the rows, on a thread of their own: the rows
  // read meanwhile are as a whole read gives them, but the read may still fail in that table.
  // SharedTextsRead follows once the table has been read whole (never when the read fails),
  // with the number of its items. Both come from the reading thread with the model held.
  // Ended turns true (on the table's own thread, without notice) once the table's thread is
  // done: the rows read after that tell SharedTextsRead, or the read's failure.
  virtual void SharedTextsReading(const std::atomic<bool>& /*Ended*/) {}
  virtual void SharedTextsRead(size_t /*Count*/) {}
  // The reading thread parses without the model from here ...
  virtual void ReleaseModel() {}
  // ... until here. Both must not throw and may come twice in a row (an exception that ends a
  // row unwinds while the model is held): a second call does nothing.
  virtual void AcquireModel() {}
  // One row element of the sheet whose rows began last wrote cells in rows First..Last (0-based;
  // Last > First when its cells name other rows). May throw to abandon the read.
  virtual void RowRead(TsWorksheet& /*Sheet*/, uint32_t /*First*/, uint32_t /*Last*/) {}
  // Cells in rows First..Last of Sheet that were read already are about to change.
  virtual void RowsChanging(TsWorksheet& /*Sheet*/, uint32_t /*First*/, uint32_t /*Last*/) {}
  // Asked by a reader at each row or record of its passes over the file, also where it tells
  // nothing else: throws TsReadAbandoned once nobody waits for the read any more, so that a stop
  // ends the read at once whatever the file's size. A flag test, nothing more.
  virtual void StillWanted() {}
};

// StillWanted for a reader whose workbook may have no observer.
inline void TsCheckStillWanted(TsReadObserver* Observer) {
  if (Observer) Observer->StillWanted();
}

// Releases the model for the scope of a parse, and takes it back however the scope ends.
class TsModelReleased {
public:
  explicit TsModelReleased(TsReadObserver* Observer) : FObserver(Observer) {
    if (FObserver) FObserver->ReleaseModel();
  }
  ~TsModelReleased() {
    if (FObserver) FObserver->AcquireModel();
  }
  TsModelReleased(const TsModelReleased&) = delete;
  TsModelReleased& operator=(const TsModelReleased&) = delete;

private:
  TsReadObserver* FObserver;
};

// Holds the model for the scope of a callback inside a released parse.
class TsModelHeld {
public:
  explicit TsModelHeld(TsReadObserver* Observer) : FObserver(Observer) {
    if (FObserver) FObserver->AcquireModel();
  }
  ~TsModelHeld() {
    if (FObserver) FObserver->ReleaseModel();
  }
  TsModelHeld(const TsModelHeld&) = delete;
  TsModelHeld& operator=(const TsModelHeld&) = delete;

private:
  TsReadObserver* FObserver;
};
