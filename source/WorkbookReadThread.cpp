#include "source/WorkbookReadThread.h"

#include "spreadsheet/CellContainers.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

#include <algorithm>

TWorkbookReadThread::TWorkbookReadThread(std::function<void(TsReadObserver&)> ARead, uint32_t AReadAhead)
    : ReadAhead(AReadAhead), Read(std::move(ARead)), ReaderLock(Mutex, std::defer_lock) {
  Thread = std::thread([this] { Run(); });
}

TWorkbookReadThread::~TWorkbookReadThread() {
  // An end that the stop runs meanwhile is waited for: it touches this object.
  StopFollowed.Release();
  Stop();
}

void TWorkbookReadThread::Run() {
  ReaderLock.lock();
  try {
    Read(*this);
  } catch (const TsReadAbandoned&) {
    // Nobody waits for this read any more.
    Abandoned = true;
  } catch (...) {
    Error = std::current_exception();
  }
  EndSheetParts();
  Current = nullptr;
  Done = true;
  Changed.notify_all();
  ReaderLock.unlock();
}

std::exception_ptr TWorkbookReadThread::Join() {
  {
    std::lock_guard<std::mutex> Lock(Mutex);
    WholeWanted = true;
    Changed.notify_all();
  }
  if (Thread.joinable()) Thread.join();
  return Error;
}

void TWorkbookReadThread::Stop() {
  StopAsked = true;
  Join();
}

void TWorkbookReadThread::AskStop() {
  StopAsked = true;
  // Without the lock, which the reading thread holds while it parses: a reading thread that
  // waits for the importing one and misses this is woken by Join.
  Changed.notify_all();
}

void TWorkbookReadThread::FollowStop(TStopRequest* Stop) {
  StopFollowed.Release();
  if (!Stop) return;
  StopFollowed = Stop->OnRequest([this] { AskStop(); });
  if (Stop->Requested()) AskStop();
}

void TWorkbookReadThread::StillWanted() {
  if (StopAsked.load(std::memory_order_relaxed)) throw TsReadAbandoned();
}

void TWorkbookReadThread::Notify() {
  if (Waiters > 0 || TextWaiters > 0) Changed.notify_all();
}

TWorkbookReadThread::TSheetState* TWorkbookReadThread::StateOf(const TsWorksheet* Sheet) {
  auto It = Sheets.find(Sheet);
  return It == Sheets.end() ? nullptr : &It->second;
}

void TWorkbookReadThread::ReadStarting(TsWorkbook&) {
  if (StopAsked) throw TsReadAbandoned();
  // A second attempt empties the model: whatever the first one showed is gone.
  if (Attempts++ > 0) {
    EndSheetParts();
    Restarted = true;
    for (const auto& Entry : Sheets)
      if (Entry.second.Taken > 0) RestartedAfterTaken = true;
    Sheets.clear();
    Current = nullptr;
    Listed = false;
    TextsPending = false;
    TextsEnded = nullptr;
    SharedTexts = 0;
    Notify();
  }
}

std::vector<TWorkbookReadThread::TSheetPart> TWorkbookReadThread::WaitSheetParts() {
  platform::rtl::UniqueMutexLock Lock(PartsMutex);
  while (!PartsOver)
    PartsChanged.wait(Lock.Native());
  return Parts;
}

void TWorkbookReadThread::EndSheetParts() {
  platform::rtl::MutexLock Lock(PartsMutex);
  PartsOver = true;
  PartsChanged.notify_all();
}

void TWorkbookReadThread::SheetParts(TsWorkbook& Book, const std::vector<std::string>& SheetParts) {
  {
    platform::rtl::MutexLock Lock(PartsMutex);
    if (PartsOver) return;
    for (size_t I = 0; I < SheetParts.size(); ++I)
      if (TsWorksheet* Sheet = Book.GetWorksheetByIndex(static_cast<int>(I)))
        Parts.push_back({Sheet->Name, SheetParts[I]});
  }
  EndSheetParts();
}

void TWorkbookReadThread::SheetsListed(TsWorkbook&) {
  Listed = true;
  Notify();
}

void TWorkbookReadThread::RowsBegin(TsWorksheet& Sheet, int64_t LastRow, int64_t LastCol,
                                    const std::string& Part) {
  EndSheetParts();
  TSheetState& State = Sheets[&Sheet];
  State = TSheetState();
  State.LastRow = LastRow;
  State.LastCol = LastCol;
  State.Part = Part;
  Current = &State;
  Notify();
}

void TWorkbookReadThread::SharedTextsReading(const std::atomic<bool>& Ended) {
  TextsPending = true;
  TextsEnded = &Ended;
}

void TWorkbookReadThread::SharedTextsRead(size_t Count) {
  TextsPending = false;
  TextsEnded = nullptr;
  SharedTexts = static_cast<int64_t>(Count);
  Notify();
}

void TWorkbookReadThread::ReleaseModel() {
  if (ReaderLock.owns_lock()) ReaderLock.unlock();
}

void TWorkbookReadThread::AcquireModel() {
  if (!ReaderLock.owns_lock()) ReaderLock.lock();
}

void TWorkbookReadThread::Invalidate(TsWorksheet& Sheet, TSheetState& State, uint32_t First,
                                     const char* Why) {
  if (First < State.Taken) {
    if (Broken.empty())
      Broken = "Row " + std::to_string(First + 1) + " of sheet \"" + Sheet.Name +
               "\" changed after it had been imported (" + Why +
               "); import the workbook again with its rows in ascending order.";
    StopAsked = true;
  }
  State.Final = std::min(State.Final, First);
  State.Frozen = true;
}

void TWorkbookReadThread::RowRead(TsWorksheet& Sheet, uint32_t First, uint32_t Last) {
  if (StopAsked) throw TsReadAbandoned();
  TSheetState* State = Current;
  if (!State) return;
  if (First < State->Final)
    Invalidate(Sheet, *State, First, "its cells come again after later rows");
  else if (!State->Frozen)
    State->Final = First;
  if (Last != First) {
    // Cells that name rows other than their own: the watermark waits for the whole sheet.
    State->Frozen = true;
  } else {
    // A faulty line of a text file fails as its own row, also when it holds no value: its values
    // past the sheet's columns do not widen the sheet.
    const bool Faulty = !Sheet.RowFaults.empty() && Sheet.RowFaults.count(First);
    const bool Extra = Faulty && Sheet.RowHasExtraValues(First);
    if (Faulty) State->LastValueRow = std::max<int64_t>(State->LastValueRow, First);
    for (const TCell* Cell : Sheet.Cells.GetRowEnumerator(First)) {
      if (Cell->ContentType == cctEmpty && (Cell->Flags & cfHyperlink) == 0) continue;
      State->LastValueRow = std::max<int64_t>(State->LastValueRow, First);
      if (!Extra) State->LastValueCol = std::max<int64_t>(State->LastValueCol, Cell->Col);
    }
    if (State->Width > 0 && State->LastValueCol >= State->Width && Broken.empty()) {
      Broken = "Row " + std::to_string(First + 1) + " of sheet \"" + Sheet.Name +
               "\" has a value in column " + std::to_string(State->LastValueCol + 1) + ", beyond the " +
               std::to_string(State->Width) + " columns that the sheet declares and the import started with.";
      StopAsked = true;
    }
  }
  if (Waiters > 0 && (State->Final >= WakeAt || State->Frozen || !Broken.empty())) Changed.notify_all();
  // Far enough ahead of the import: wait until it takes rows, waits for more, or wants it all.
  // Once the shared texts' thread is done, the next row's end tells whether they were read.
  auto Behind = [&] {
    return StopAsked || WholeWanted || Waiters > 0 || State->Frozen || First < State->Taken + ReadAhead ||
           (TextsEnded && TextsEnded->load(std::memory_order_acquire));
  };
  if (!Behind()) {
    // The table's thread ends without notice: while it runs, its end is looked for now and then.
    while (!Behind()) {
      if (TextsEnded)
        Changed.wait_for(ReaderLock, std::chrono::milliseconds(2));
      else
        Changed.wait(ReaderLock);
    }
    if (StopAsked) throw TsReadAbandoned();
  }
}

void TWorkbookReadThread::RowsChanging(TsWorksheet& Sheet, uint32_t First, uint32_t) {
  TSheetState* State = StateOf(&Sheet);
  if (!State) {
    State = &Sheets[&Sheet];
    State->Frozen = true;
  }
  Invalidate(Sheet, *State, First, "the sheet's later records change it");
  Notify();
}
