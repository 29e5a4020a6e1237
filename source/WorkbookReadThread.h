#pragma once
// Reads a workbook on a thread of its own, so that an import can hand rows to its writer while
// the rest of the file is still being read.
//
// The model has one writer, the reading thread. It holds Mutex for the whole read except while a
// row-streaming reader parses and inflates a sheet's rows, and takes it again for every row it
// writes; the importing thread looks at the model only while it holds Mutex. For every sheet
// whose rows stream, the thread keeps a watermark: rows below Final are final, as long as the
// file keeps its rows in ascending order. Anything that could change a row below the watermark
// (a row that comes back, the sheet read again whole, hyperlinks applied afterwards) freezes it;
// when the importing thread had already taken such a row, the import fails (Broken) instead of
// writing a row that differs from the file.
#include "platform/rtl/ThreadAnnotations.h"
#include "session/StopRequest.h"
#include "spreadsheet/ReadObserver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class TWorkbookReadThread : public TsReadObserver {
public:
  struct TSheetState {
    int64_t LastRow = -1; // the used range: declared, then what the rows reach; -1 when unknown
    int64_t LastCol = -1;
    std::string Part;          // the package entry that holds the rows
    uint32_t Final = 0;        // rows below are final
    bool Frozen = false;       // Final no longer moves until the read ends
    int64_t LastValueRow = -1; // last row seen holding a value
    int64_t LastValueCol = -1; // last column seen holding a value
    uint32_t Taken = 0;        // the importing thread took the rows below
    int Width = 0;             // columns the import started with, 0 before it started
  };

  // Starts the thread; Read fills the model, reporting to the observer it is given.
  explicit TWorkbookReadThread(std::function<void(TsReadObserver&)> Read, uint32_t ReadAhead = 1u << 14);
  ~TWorkbookReadThread() override;
  TWorkbookReadThread(const TWorkbookReadThread&) = delete;
  TWorkbookReadThread& operator=(const TWorkbookReadThread&) = delete;

  // Waits for the end of the read and returns its error (none when it succeeded). Afterwards
  // the model belongs to the caller alone.
  std::exception_ptr Join();
  // Ends the read early (the thread stops at its next row) and waits for the thread.
  void Stop();
  // Ends the read early without waiting for the thread (Join waits); from any thread.
  void AskStop();
  // From now on a request of Stop (none: no longer) ends the read as AskStop does, also one
  // made before.
  void FollowStop(TStopRequest* Stop);

  // The sheets' names and the parts of their rows, in workbook order, as soon as the read
  // tells them; empty when it never does (another format, or the rows began without them).
  // Waits without the model lock, which the reading thread holds until rows stream: the look
  // over a part can then go on while the shared strings are read.
  struct TSheetPart {
    std::string Sheet, Part;
  };
  std::vector<TSheetPart> WaitSheetParts();

  // ---- with Mutex held ----
  std::mutex Mutex;
  std::condition_variable Changed;  // notified for every change below while someone waits
  bool Listed = false;              // every sheet exists
  bool Done = false;                // the read returned (Join does not wait)
  bool Restarted = false;           // a second format was tried: nothing streamed holds
  bool RestartedAfterTaken = false; // ... after the importing thread had taken rows
  bool Abandoned = false;           // the read ended early (Stop, Broken)
  std::string Broken;               // why the import cannot go on, '' while it can
  uint32_t WakeAt = 0;              // a waiter wants rows up to here: no wake-up for fewer
  bool TextsPending = false;        // the shared texts are still being read beside the rows
  int64_t SharedTexts = 0;          // the items of the shared-text table once read (none: 0)
  // Rows a streaming sheet is read ahead of what the importing thread took; beyond them the
  // reading thread waits, so that the model holds a bounded run of rows. It never waits while
  // someone waits for it, nor once someone waits for the whole read (Join, Stop).
  const uint32_t ReadAhead;
  // The state of a sheet whose rows began streaming, none otherwise.
  TSheetState* StateOf(const TsWorksheet* Sheet);
  // Waits until Ready() holds, the read is done, restarted or broken.
  template <class TReady> void WaitUntil(std::unique_lock<std::mutex>& Lock, TReady Ready) {
    ++Waiters;
    Changed.notify_all(); // a reading thread held back goes on
    Changed.wait(Lock, [&] { return Done || Restarted || !Broken.empty() || Ready(); });
    --Waiters;
  }
  // Waits until the shared texts have been read (or the read is done, restarted or broken).
  // The reading thread is not let go for it beyond its bound: it goes on by itself, as far
  // as the next row's end, once the table's thread is done.
  void WaitForTexts(std::unique_lock<std::mutex>& Lock) {
    ++TextWaiters;
    Changed.wait(Lock, [&] { return Done || Restarted || !Broken.empty() || !TextsPending; });
    --TextWaiters;
  }
  // The same for a row: the reading thread wakes the waiter only once it is WakeAt rows far, so
  // that a reader that keeps up is not woken for every row; a short timeout takes the rows
  // that are there when the reading thread is slower.
  template <class TReady>
  void WaitForRows(std::unique_lock<std::mutex>& Lock, uint32_t Wanted, TReady Ready) {
    ++Waiters;
    WakeAt = Wanted;
    Changed.notify_all(); // a reading thread held back goes on
    while (!(Done || Restarted || !Broken.empty() || Ready()))
      Changed.wait_for(Lock, std::chrono::milliseconds(20));
    WakeAt = 0;
    --Waiters;
  }

  // ---- called by the reading thread ----
  void ReadStarting(TsWorkbook& Book) override;
  void SheetsListed(TsWorkbook& Book) override;
  void SheetParts(TsWorkbook& Book, const std::vector<std::string>& Parts) override;
  void RowsBegin(TsWorksheet& Sheet, int64_t LastRow, int64_t LastCol, const std::string& Part) override;
  void SharedTextsReading(const std::atomic<bool>& Ended) override;
  void SharedTextsRead(size_t Count) override;
  void ReleaseModel() override;
  void AcquireModel() override;
  void RowRead(TsWorksheet& Sheet, uint32_t First, uint32_t Last) override;
  void RowsChanging(TsWorksheet& Sheet, uint32_t First, uint32_t Last) override;
  void StillWanted() override;

private:
  void Run();
  void Notify();
  // Rows from First on change: the watermark stops there, and a row already taken breaks.
  void Invalidate(TsWorksheet& Sheet, TSheetState& State, uint32_t First, const char* Why);

  // Ends WaitSheetParts with what is known (none after a first attempt).
  void EndSheetParts();

  std::function<void(TsReadObserver&)> Read;
  platform::rtl::Mutex PartsMutex; // taken after Mutex, never before it
  std::condition_variable PartsChanged;
  bool PartsOver GUARDED_BY(PartsMutex) = false;
  std::vector<TSheetPart> Parts GUARDED_BY(PartsMutex);
  std::unique_lock<std::mutex> ReaderLock; // the reading thread's hold on Mutex
  std::unordered_map<const TsWorksheet*, TSheetState> Sheets;
  TSheetState* Current = nullptr; // the sheet whose rows stream
  int Attempts = 0;
  int Waiters = 0;
  int TextWaiters = 0;                           // in WaitForTexts
  const std::atomic<bool>* TextsEnded = nullptr; // the table's thread is done (TextsPending)
  bool WholeWanted = false;                      // someone waits for the end of the read: no holding back
  std::atomic<bool> StopAsked{false};
  std::exception_ptr Error;
  std::thread Thread;
  TStopRequest::TRegistration StopFollowed; // a run's stop, that ends the read (FollowStop)
};
