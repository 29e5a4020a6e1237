#include "session/IterativeConverter.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "platform/db/DBError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertItem.h"
#include "session/DataReader.h"
#include "session/DataWriter.h"
#include "session/StopRequest.h"
#include "session/TimeTexts.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <system_error>

namespace {

std::optional<bool>& NotCreateEmpty() {
  static std::optional<bool> Value;
  return Value;
}

TLogger* Global() {
  return TLog::GetGlobalLogger();
}

} // namespace

std::string RowCountsText(const TRowAccount& A, const std::string& TakenWord) {
  return "Rows read: " + std::to_string(A.Read()) + ", " + TakenWord + ": " + std::to_string(A.Stored) +
         ", failed rows: " + std::to_string(A.Failed) + ", matched no key: " + std::to_string(A.Unmatched) +
         (A.InDoubt > 0 ? ", in doubt: " + std::to_string(A.InDoubt) : std::string());
}

bool NotCreateEmptyExportFile() {
  auto& V = NotCreateEmpty();
  if (!V) {
    bool Flag = false;
    std::string Name = GetConfigIniFileName();
    if (platform::rtl::FileExists(Name)) {
      platform::rtl::IniFile Ini(Name);
      Flag = Ini.ReadBool("DBExport", "NotCreateEmptyExportFile", false);
    }
    V = Flag;
  }
  return *V;
}

void SetNotCreateEmptyExportFile(bool Value) {
  NotCreateEmpty() = Value;
}

bool IsProgramFault(const std::exception& E) {
  // A list index out of bounds is the program's own mistake: readers check what files say.
  if (dynamic_cast<const EListError*>(&E)) return true;
  return !dynamic_cast<const Exception*>(&E) && !dynamic_cast<const std::system_error*>(&E);
}

// ---------------------------------------------------------------- TIterativeConverter

void TIterativeConverter::StartConvert() {
  // Stopped is not cleared here: a Stop that came while the item was opened (its logon, its
  // reading) holds. The run clears it when it starts.
  LimitLogged = false;
  LoggedErrorCount = 0;
  CalcTotalRows();
  Status.Start();
}

void TIterativeConverter::EndConvert() {
  // A run that the error limit ended keeps its total: its bar shows how far it came.
  if (!GetStopped() && !LimitLogged) Status.FixTotalRows();
  // The user's stop (not a lost connection, which stops the loop as well).
  Status.Stopped = StopRequest && StopRequest->Requested();
  Status.Finish();
}

bool TIterativeConverter::GetStopped() const {
  return Stopped || (StopRequest && StopRequest->Requested());
}

bool TIterativeConverter::EndedByStop(const std::exception& E) const {
  return GetStopped() && (IsStatementEnded(E) || dynamic_cast<const ELoadStopped*>(&E) ||
                          dynamic_cast<const EReadStopped*>(&E));
}

bool TIterativeConverter::Execute() {
  const double Began = TickMs();
  RowsBegan = false;
  try {
    Init();
    if (!IsNothingToConvert()) {
      StartConvert();
      RowsBegan = true;
      DoConvert();
      EndConvert();
    }
  } catch (const std::exception& E) {
    CleanUp();
    if (RowsBegan || !EndedByStop(E)) throw;
    // The stop ended a statement that opening the item waited on (a table that another session
    // holds locked): the item ends as stopped before its first row, not as failed.
    Global()->Debug(std::string("TIterativeConverter.Execute stopped while the item was opened: ") +
                    E.what());
    Count = 0;
    Status.Start();
    Status.StartTick = Began; // the wait counts
    Status.Message = RowCountsText(TRowAccount());
    Status.Fire(Status.OnMessage);
    Status.Stopped = true;
    Status.Finish();
    return true;
  } catch (...) {
    CleanUp();
    throw;
  }
  CleanUp();
  return true;
}

void TIterativeConverter::DoConvert() {
  Count = 0;
  // A stop asked for while the load was being opened is taken before the first row.
  Status.Fire(Status.OnProgress);
  Step = "HasNext";
  while (HasNext() && !NeedStop()) {
    Step = "Next";
    Next();
    Step = "ConvertOneRecord";
    ConvertOneRecord();
    Step = "DoAfterConvertSome";
    DoAfterConvertSome(false);
    ++Count;
    Step = "HasNext";
  }
  Step = "FinishConvertLoop";
  FinishConvertLoop();
  Step.clear();
}

bool TIterativeConverter::NeedStop() {
  return GetStopped() || IsErrorLimitExceeded() || IsRowLimitReached();
}

bool TIterativeConverter::IsErrorLimitExceeded() {
  if (ErrorsToAllow > 0 && Status.ErrorCount > ErrorsToAllow) {
    if (LimitLogged) return true;
    LimitLogged = true;
    Status.Message = "Maxinum error count (" + std::to_string(ErrorsToAllow) + ") exceeded. ";
    Global()->Info(Status.Message);
    Status.Fire(Status.OnMessage);
    return true;
  }
  return false;
}

bool TIterativeConverter::IsRowLimitReached() {
  if (IsTotalRowsUnknown()) return false;
  return Count >= Status.TotalRows;
}

void TIterativeConverter::DoAfterConvertSome(bool Final) {
  UpdateConvertedCount(Final);
  Status.Fire(Status.OnProgress);
}

void TIterativeConverter::UpdateConvertedCount(bool Final) {
  Status.ReadCount = Count + (Final ? 0 : 1);
  int C = Status.ReadCount - Status.ErrorCount;
  Status.ConvertedCount = C < 0 ? 0 : C;
}

void TIterativeConverter::ReportError(const std::exception& E) {
  if (ProgramFault.empty() && IsProgramFault(E)) ProgramFault = E.what();
  Status.ErrorMessage = "On record index " + std::to_string(Count) + ", " + E.what();
  Status.Fire(Status.OnError);
  Global()->Error(E.what());
}

void TIterativeConverter::AddErrorMessage(const std::string& Text, const std::exception& E) {
  if (ProgramFault.empty() && IsProgramFault(E)) ProgramFault = Text + "\r\n" + E.what();
  Status.ErrorMessage = Text + "\r\n" + E.what();
  Status.Fire(Status.OnError);
  if (LoggedErrorCount < 5) {
    Global()->Error(E.what());
    ++LoggedErrorCount;
  }
}

// ---------------------------------------------------------------- TGridDataConverter

bool TGridDataConverter::IsNTo1() const {
  return ConvertItem && ConvertItem->DestOptions && ConvertItem->DestOptions->IsNTo1;
}

void TGridDataConverter::Init() {
  CountsReported = false;
  RunFailed = false;
  CountUnread = false;
  BadRowsLacking = 0;
  FirstLacking.clear();
  // Those of the item before may be gone (the choice of a source's columns is made anew for each
  // item): an item that fails or is stopped while it is prepared must not close them.
  DataReader = nullptr;
  DataWriter = nullptr;
  BadFileCreator = nullptr;
  // Named as the session names it until its reader and writer are open: a stop or a failure
  // while the item opens (its table held locked by another session) names this item's source
  // and target, never an earlier item's.
  Status.SourceDesc = ConvertItem->SourceOptions ? "From " + ConvertItem->SourceOptions->GetSourceDesc() : "";
  Status.DestDesc = ConvertItem->DestOptions ? "To " + ConvertItem->DestOptions->GetTargetDesc() : "";
  // When no earlier item of an N-to-1 run got as far as opening the load (the first items
  // failed), this item prepares and opens it as the first one would; otherwise every later item
  // would fail for want of a writer and all their rows would be lost.
  if (IsNTo1() && !OpenWriter && !ConvertItem->DestOptions->IsFirstItem) {
    TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init first item of the load");
    ConvertItem->DestOptions->IsFirstItem = true;
  }
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init ConvertItem.Prepare");
  ConvertItem->Prepare();
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init DataReader");
  DataReader = ConvertItem->DataReader;
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init DataWriter");
  DataWriter = ConvertItem->DataWriter;
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init BadFileCreator");
  BadFileCreator = ConvertItem->BadFileCreator.get();
  ErrorsToAllow = ConvertItem->GetErrorsToAllow();
  Status.SourceDesc = DataReader->GetSourceDesc();
  Status.DestDesc = DataWriter->GetDestDesc();
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init DataReader.Open");
  // The stop ends the reading of the source too, however far it has still to go.
  DataReader->SetStopRequest(StopRequest);
  DataReader->Open();
  // Only the opened source knows what it reads (the first sheet of a session that names none).
  Status.SourceDesc = DataReader->GetSourceDesc();
  ReportSourceMessages();
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  ConvertItem->DoAfterDataReaderOpen();
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  if (BadFileCreator) BadFileCreator->StartCreate();
  FieldCount = DataReader->GetFieldCount();
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  TDestOptions* Dest = ConvertItem->DestOptions;
  // A writer left open by an earlier item of another load is finished before a new load opens.
  if (OpenWriter && OpenWriter != DataWriter) FinishOpenLoad();
  DataWriter->ErrorsToAllow = ErrorsToAllow;
  DataWriter->StopRequest = StopRequest;
  LoadStopped = false;
  DataWriter->SetOnWarning([this](const std::string& Text) {
    Status.Message = Text;
    Global()->Info(Text);
    Status.Fire(Status.OnMessage);
  });
  DataWriter->RowPosition = [this](int Row) { return WriterRowPosition(Row); };
  // An N-to-1 run whose first item failed before its writer was opened opens it now.
  if (!IsNTo1() || Dest->IsFirstItem || !OpenWriter) {
    TLog::GetGlobalLogger()->Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
    OpenWriter = DataWriter;
    Written = 0;
    try {
      DataWriter->BeforeWork();
    } catch (const ELoadStopped& E) {
      // The stop ended a statement that opened the load (it waited on a locked table): the load
      // is not open, and nothing reached the target.
      OpenWriter = nullptr;
      HandleLoadStopped(E);
    }
  }
  ValueUses.assign(static_cast<size_t>(std::max(FieldCount, 0)), TCellValueUse::None);
  for (int I = 0; I < FieldCount; ++I)
    ValueUses[static_cast<size_t>(I)] = DataWriter->CellValueUse(I);
  UnmatchedBefore = DataWriter->GetUnmatchedCount();
  CommittedBefore = DataWriter->GetCommittedCount();
  EmptyRows = 0;
  ConnectionLost = false;
  TargetGone = false;
  Discarded = false;
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
  if (DataReader->GetRowCount() > 0) DataReader->GotoIndex(0);
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.StartConvert Done");
}

void TGridDataConverter::FinishConvertLoop() {
  if (ConnectionLost || TargetGone) return; // nothing more reaches the server
  if (GetStopped() && DataWriter->TargetUntouched()) {
    // Stopped before any row reached the target: the rows taken so far are not sent, and the
    // target stays as it was.
    DataWriter->DiscardUnsent();
    Written = 0;
    Discarded = true;
    Status.ConvertedCount = 0;
    Status.Message =
        "Stopped before any row was stored: the target is left as it was (" + Status.DestDesc + ")";
    Status.Fire(Status.OnMessage);
    return;
  }
  if (LoadStopped) return; // the stop ended a statement of the load: nothing more is sent
  if (DataWriter->IsBatchMode()) {
    // The last batches fail by rows as any other batch does: counted, reported and kept in the
    // bad-row file, while the run goes on to its end.
    try {
      DataWriter->FlushBatch();
    } catch (const EBatchRowsFailed& E) {
      HandleWriteError(E);
    } catch (const ELoadStopped& E) {
      HandleLoadStopped(E);
      return;
    } catch (const ERunRefused&) {
      Status.ConvertedCount = 0; // the first rows went nowhere
      throw;
    } catch (const std::exception& E) {
      if (!EndsTheLoad(E)) throw;
      HandleConnectionLost(E);
      return;
    }
    Written = 0; // the writer numbers its rows from 0 again
    DoAfterConvertSome(true);
  }
  // Read to the end, not stopped: a Replace that had no row to send empties its table now, when
  // the source had no rows.
  if (!GetStopped() && !LimitLogged) try {
      DataWriter->AllRowsTaken(Count > 0);
    } catch (const ELoadStopped& E) {
      HandleLoadStopped(E);
    }
}

void TGridDataConverter::HandleLoadStopped(const ELoadStopped& E) {
  // A stop the user asked for, not a failure: no error, and the rows it kept from the target are
  // counted and named with the item's counts.
  LoadStopped = true;
  Stopped = true;
  LoadStoppedNote = E.what();
  Global()->Debug(std::string("TGridDataConverter: ") + E.what());
}

bool TGridDataConverter::EndsTheLoad(const std::exception& E) {
  return IsConnectionLost(E) || IsWholeTargetError(E);
}

void TGridDataConverter::HandleConnectionLost(const std::exception& E) {
  const bool Lost = IsConnectionLost(E);
  (Lost ? ConnectionLost : TargetGone) = true;
  Stopped = true;
  Status.ErrorMessage = std::string(E.what()) +
                        (Lost ? "\r\nThe run stops: nothing more can reach the server."
                              : "\r\nThe run stops: no row can be stored in the target.") +
                        " The rows counted as stored below are those the server committed.";
  Status.Fire(Status.OnError);
  Global()->Error(E.what());
}

int TGridDataConverter::WriterSourceRow(int Row) const {
  // The row whose values are being set is still the reader's; rows older than the ring are
  // long settled; a row still in it has its own entry.
  if (Row >= 0 && Row == Written) return DataReader->GetSourceRow();
  const int64_t Back = Written - 1 - Row;
  if (Row < 0 || Back < 0 || Back >= static_cast<int64_t>(SourceRows.size())) return -1;
  return SourceRows[static_cast<size_t>(Row) % SourceRows.size()];
}

std::string TGridDataConverter::WriterRowPosition(int Row) const {
  const int Source = WriterSourceRow(Row);
  return Source < 0 ? std::string() : Status.SourceDesc + " Row " + std::to_string(Source);
}

void TGridDataConverter::Say(const std::string& Text) {
  Status.Message = Text;
  Status.Fire(Status.OnMessage);
}

std::string TGridDataConverter::RangeText(int From, int To) const {
  std::string Where = WriterRowPosition(From);
  if (Where.empty()) Where = "row index " + std::to_string(From);
  const int Last = WriterSourceRow(To - 1);
  if (To - From > 1 && Last >= 0) Where += " to Row " + std::to_string(Last);
  return Where + " (" + std::to_string(To - From) + (To - From == 1 ? " row)" : " rows)");
}

void TGridDataConverter::ReportUnstoredRows(int64_t& NotStored, int64_t& InDoubt) {
  const char* Why = ConnectionLost ? "lost with the connection"
                    : TargetGone   ? "the target took no more rows"
                    : LoadStopped  ? "the run stopped before the server stored them"
                                   : "the load ended before the server stored them";
  // In the order of the rows, whichever kind each range is.
  struct TRange {
    int From, To;
    bool Doubt;
  };
  std::vector<TRange> All;
  for (const auto& [From, To] : DataWriter->GetNotStoredRows())
    All.push_back({From, To, false});
  for (const auto& [From, To] : DataWriter->GetInDoubtRows())
    All.push_back({From, To, true});
  std::sort(All.begin(), All.end(), [](const TRange& A, const TRange& B) { return A.From < B.From; });
  NotStored = InDoubt = 0;
  for (const TRange& R : All) {
    (R.Doubt ? InDoubt : NotStored) += R.To - R.From;
    Say((R.Doubt ? std::string("In doubt (the server may have stored them; look before loading them again): ")
                 : std::string("Not stored, ") + Why + ": ") +
        RangeText(R.From, R.To));
  }
}

bool TGridDataConverter::ReportUnreadRows(bool CountThem) {
  // The error limit ended the rows before the load itself ended (a stop or a lost connection
  // during its last statements): both are said.
  try {
    if (!DataReader->HasNext()) return false;
  } catch (const EReadStopped&) {
    if (!GetStopped()) throw;
    // The stop ended the source's read before the next row was known.
    const std::string Last = Status.SourceDesc + " Row " + std::to_string(DataReader->GetSourceRow());
    Say(CountThem ? "The first row not stored is the one after " + Last +
                        ". The error limit stopped the run there; the stop ended the count of the rows "
                        "not read (they are neither in the target nor in the bad-row file)"
                  : "The first row not read is the one after " + Last +
                        (LimitLogged ? ". The error limit stopped the run there" : ""));
    return true;
  }
  DataReader->Next();
  const std::string Where = Status.SourceDesc + " Row " + std::to_string(DataReader->GetSourceRow());
  if (!CountThem) {
    Say("The first row not read: " + Where +
        (LimitLogged ? ". The error limit stopped the run there; the rows" : ": the rows") +
        " from it on were not read");
    return true;
  }
  // Read to the end to count them: the rows are not converted, and a stop ends the count.
  int64_t N = 1;
  bool Whole = true;
  for (;;) {
    if (GetStopped()) {
      Whole = false;
      break;
    }
    try {
      if (!DataReader->HasNext()) break;
    } catch (const EReadStopped&) {
      if (!GetStopped()) throw;
      Whole = false;
      break;
    }
    DataReader->Next();
    ++N;
  }
  Say("The first row not stored: " + Where + ". The error limit stopped the run there: " +
      (Whole ? "" : "at least ") + std::to_string(N) + (N == 1 ? " row" : " rows") +
      " from it on were not read (they are neither in the target nor in the bad-row file)");
  return true;
}

void TGridDataConverter::ReportRowCounts() {
  // Every row read is accounted for: stored, failed (into the bad-row file), matched nothing, or
  // in doubt. The rows that reached neither the target nor the bad-row file are named and do not
  // count as read.
  TRowAccount A;
  A.Unmatched = DataWriter->GetUnmatchedCount() - UnmatchedBefore;
  bool EndedEarly = GetStopped();
  const bool LoadEnded = ConnectionLost || TargetGone || LoadStopped;
  if (LoadEnded) {
    // Only what the server committed is stored; rows whose statement the stop ended are not.
    const int64_t Committed = DataWriter->GetCommittedCount();
    if (Committed >= 0 && CommittedBefore >= 0)
      Status.ConvertedCount = static_cast<int>(Committed - CommittedBefore);
  }
  int64_t NotStored = 0;
  ReportUnstoredRows(NotStored, A.InDoubt);
  if (LoadEnded) {
    // The run ends at them: the user goes on from the first row not read.
    try {
      ReportUnreadRows(false);
    } catch (const std::exception& E) {
      Global()->Debug(std::string("TGridDataConverter.ReportRowCounts: ") + E.what());
    }
  } else if (LimitLogged && (CountUnread || !GetStopped())) {
    // The error limit ended the run: the rows after it are in neither the table nor the bad-row
    // file, and the user must know where to go on.
    try {
      EndedEarly = ReportUnreadRows(true);
    } catch (const std::exception& E) {
      Global()->Debug(std::string("TGridDataConverter.ReportRowCounts: ") + E.what());
    }
  } else if (GetStopped() && !LimitLogged) {
    // A stop between two rows: every row read is placed, and a resumed run starts at the first
    // row not read.
    try {
      ReportUnreadRows(false);
    } catch (const std::exception& E) {
      Global()->Debug(std::string("TGridDataConverter.ReportRowCounts: ") + E.what());
    }
  }
  // A Replace says what became of its table when the table does not simply hold the rows read
  // now: the run ended early, rows failed, or none was stored. It emptied the table, or, when no
  // row went, left it as it was: why none went is the end the run came to.
  Status.TargetNote.clear();
  if (EndedEarly || ((!IsNTo1() || ConvertItem->DestOptions->IsLastItem) &&
                     (Status.ErrorCount > 0 || Status.ConvertedCount - A.Unmatched <= 0))) {
    const char* NoneWent = ConnectionLost ? "the connection was lost before any row was stored"
                           : TargetGone   ? "the target could take no row"
                           : LimitLogged  ? "the error limit stopped the run before any row could be stored"
                           : GetStopped() ? "the run stopped before any row was stored"
                           : RunFailed    ? "the run failed before any row was stored"
                                          : "none of the rows read could be stored";
    Status.TargetNote = DataWriter->EmptiedTableNote(EndedEarly, ConnectionLost, NoneWent);
    if (!Status.TargetNote.empty()) Say(Status.TargetNote);
  }
  if (A.Unmatched > 0) {
    Status.ConvertedCount = static_cast<int>(std::max<int64_t>(0, Status.ConvertedCount - A.Unmatched));
    Say(std::to_string(A.Unmatched) + " rows matched no key");
  }
  A.Stored = Status.ConvertedCount;
  A.Failed = Status.ErrorCount;
  // Rows taken from the source that no writer range names and that are in neither the target nor
  // the bad-row file (a script that was not written, rows dropped unsent): said, and not read.
  const int64_t Unplaced = Count - NotStored - A.Read();
  if (Unplaced > 0) {
    const std::string Word = DataWriter->TakenRowsWord();
    std::string Why = LoadStopped ? LoadStoppedNote : std::string();
    if (Why.empty() && (Discarded || DataWriter->TargetUntouched())) Why = "nothing reached the target";
    Say("Not " + Word + ": " + std::to_string(Unplaced) + (Unplaced == 1 ? " row" : " rows") +
        " taken from the source reached neither the target nor the bad-row file" +
        (Why.empty() ? std::string() : " (" + Why + ")") +
        (Unplaced == 1 ? ", and does not count as read" : ", and do not count as read"));
  } else if (Unplaced < 0) {
    Global()->Debug("TGridDataConverter.ReportRowCounts: " + std::to_string(-Unplaced) +
                    " rows counted more than were taken");
  }
  Status.Message = RowCountsText(A, DataWriter->TakenRowsWord());
  Status.Fire(Status.OnMessage);
  CountsReported = true;
}

void TGridDataConverter::EndConvertFailed() {
  if (CountsReported || !DataWriter) return;
  RunFailed = true;
  // A row that the failure met after it was read counts as read.
  if (Step == "ConvertOneRecord" || Step == "DoAfterConvertSome") ++Count;
  // The load ends here as at the item's normal end (a load that later items of an N-to-1 run go
  // on with stays open), so that the counts say what the target holds; a failure to finish it
  // is raised once the counts are out.
  std::exception_ptr FinishError;
  if (OpenWriter == DataWriter && (!IsNTo1() || ConvertItem->DestOptions->IsLastItem)) {
    // The last batches go as at the loop's end, their failed rows counted (a load that has not
    // touched its target yet is left to its own finish, which decides whether anything goes).
    if (DataWriter->IsBatchMode() && !DataWriter->TargetUntouched()) {
      try {
        DataWriter->FlushBatch();
      } catch (const EBatchRowsFailed& E) {
        try {
          HandleWriteError(E);
        } catch (const EInOutError& B) {
          // The rows are counted; the bad-row file that should keep them is what failed.
          Status.ErrorMessage = B.what();
          Status.Fire(Status.OnError);
        }
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        FinishError = std::current_exception();
      }
    }
    try {
      FinishOpenLoad();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      if (!FinishError) FinishError = std::current_exception();
    }
  }
  ReportBadRowsLacking();
  const int64_t Committed = DataWriter->GetCommittedCount();
  if (DataWriter->TargetUntouched())
    Status.ConvertedCount = 0; // a script that could not be written whole is not there at all
  else if (Committed >= 0 && CommittedBefore >= 0)
    Status.ConvertedCount = static_cast<int>(Committed - CommittedBefore);
  ReportRowCounts();
  if (FinishError) std::rethrow_exception(FinishError);
}

void TGridDataConverter::ReportSourceMessages() {
  // A run that ended early owes nothing of the rows it did not read: a reading still under way
  // ends now rather than go through the rest of the source.
  if (GetStopped()) DataReader->EndEarly();
  std::vector<std::string> Messages;
  try {
    Messages = DataReader->TakeMessages();
  } catch (const EReadStopped& E) {
    // The stop came while the rest of the source was read for what it holds.
    if (!GetStopped()) throw;
    Global()->Debug(std::string("TGridDataConverter.ReportSourceMessages: ") + E.what());
  }
  for (const std::string& Text : Messages) {
    Status.Message = Text;
    Status.Fire(Status.OnMessage);
  }
}

void TGridDataConverter::EndConvert() {
  // The error limit ended the rows: those not read are counted below, also when a stop then
  // ends the count.
  CountUnread = LimitLogged && !GetStopped();
  // A source read while its rows were imported knows the rest of what it found only now.
  ReportSourceMessages();
  // A source that only estimated its rows at the start knows them once it has been read.
  if (Status.TotalRowsUnknown && !DataReader->IsRowCountUnknown()) {
    Status.TotalRows = DataReader->GetRowCount();
    Status.TotalRowsUnknown = TIterativeConverter::IsTotalRowsUnknown();
  }
  if (!IsNTo1() || ConvertItem->DestOptions->IsLastItem) {
    TLog::GetGlobalLogger()->Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
    OpenWriter = nullptr;
    if (!ConnectionLost && !TargetGone) {
      // A stop may end the last statements of the load as well. Batches still out on other
      // connections after a stop are settled here: one whose rows failed is reported as any
      // failed batch.
      try {
        DataWriter->AfterWork();
      } catch (const ELoadStopped& E) {
        if (!LoadStopped) HandleLoadStopped(E);
      } catch (const EBatchRowsFailed& E) {
        if (!LoadStopped) throw;
        HandleWriteError(E);
      } catch (const std::exception& E) {
        // The last commit may meet the lost connection or an error of the whole target.
        if (!EndsTheLoad(E)) throw;
        HandleConnectionLost(E);
      }
    } else {
      try {
        DataWriter->AfterWork();
      } catch (const std::exception& E) {
        // The connection or the target is gone: what is left of the load goes with it.
        Global()->Debug(std::string("TGridDataConverter.EndConvert after the load ended: ") + E.what());
      }
    }
  }
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.EndConvert Done");
  if (BadFileCreator && BadFileCreator->HasRows())
    ReportError(Exception("Please see the Bad File: " + BadFileCreator->GetFileName() + "."));
  ReportBadRowsLacking();
  // The last batches may have taken the run past its error limit: say so as a stop within the
  // loop does.
  IsErrorLimitExceeded();
  ReportEmptyRows();
  ReportRowCounts();
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::FinishOpenLoad() {
  if (!OpenWriter) return;
  TDataWriter* W = OpenWriter;
  OpenWriter = nullptr;
  TLog::GetGlobalLogger()->Debug("TGridDataConverter.FinishOpenLoad DataWriter.AfterWork");
  W->AfterWork();
}

void TGridDataConverter::CleanUp() {
  if (BadFileCreator) BadFileCreator->EndCreate();
  if (DataReader) {
    DataReader->Close();
    DataReader->SetStopRequest(nullptr);
  }
}

bool TGridDataConverter::IsNothingToConvert() {
  return DataReader->GetRowCount() == 0 && NotCreateEmptyExportFile();
}

bool TGridDataConverter::HasNext() {
  try {
    return DataReader->HasNext();
  } catch (const EReadStopped&) {
    // The stop ended the reading of the source while the next row was awaited: the rows end.
    if (!GetStopped()) throw;
    return false;
  }
}

void TGridDataConverter::Next() {
  DataReader->Next();
}

bool TGridDataConverter::IsTotalRowsUnknown() {
  // A total that was only an estimate when the item started never ends the rows: the source
  // learns its real count while it is read, and only the source's own end counts.
  return Status.TotalRowsUnknown || DataReader->IsRowCountUnknown() ||
         TIterativeConverter::IsTotalRowsUnknown();
}

void TGridDataConverter::CalcTotalRows() {
  Status.TotalRows = DataReader->GetRowCount();
  Status.TotalRowsUnknown = DataReader->IsRowCountUnknown();
  TLog::GetGlobalLogger()->Debug("CalcTotalRows: " + std::to_string(Status.TotalRows));
}

void TGridDataConverter::ConvertOneRecord() {
  // A row the source cannot give as it is fails on its own; the rows around it go on.
  if (DataReader->GetRowFault(FaultReason, FaultExtra)) {
    ++Status.ErrorCount;
    AddErrorMessage("Read Data Error, at: " + DataReader->GetPositionText(), Exception(FaultReason));
    KeepBadRows(1, DataReader->GetSourceRow());
    return;
  }
  DataWriter->BeginRow();
  if (Values.size() < static_cast<size_t>(FieldCount)) Values.resize(static_cast<size_t>(FieldCount));
  int EmptyValues = 0;
  for (int I = 0; I < FieldCount; ++I) {
    // The reader's own text where it holds one (no copy per cell), else the row's buffer.
    const std::string* Text = nullptr;
    try {
      Text = &DataReader->FilteredValueRef(I, Values[static_cast<size_t>(I)]);
    } catch (const std::exception& E) {
      RethrowIfOutOfMemory(E);
      TLog::GetGlobalLogger()->Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" +
                                     std::to_string(I) + ")");
      HandleReadError(E);
      return;
    }
    const std::string& Value = *Text;
    EmptyValues += Value.empty();
    try {
      // A cell that holds a date goes to a date column as that date, one that holds a number to
      // a number column as that number; a text goes as its text. A value that no such column can
      // store goes as well, for the column to refuse it (unless its text is a null marker).
      if (static_cast<size_t>(I) < ValueUses.size() &&
          ValueUses[static_cast<size_t>(I)] != TCellValueUse::None && DataReader->GetCellValue(I, Held) &&
          (TakesCellValue(ValueUses[static_cast<size_t>(I)], Held) || !Held.Refusal.empty()))
        DataWriter->SetCellValue(I, Value, Held);
      else
        DataWriter->SetValue(I, Value);
    } catch (const std::exception& E) {
      RethrowIfOutOfMemory(E);
      TLog::GetGlobalLogger()->Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" +
                                     std::to_string(I) + ")");
      HandleSetValueError(E, I, Value);
      return;
    }
  }
  // The source row of each row written, for reports of batches that fail after the reader moved
  // on; a ring as long as the rows that can be on their way.
  SourceRows[static_cast<size_t>(Written % static_cast<int64_t>(SourceRows.size()))] =
      DataReader->GetSourceRow();
  ++Written;
  try {
    DataWriter->Write();
    if (EmptyValues == FieldCount && FieldCount > 0) NoteEmptyRow();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const ERunRefused&) {
    // The load cannot go on at all (its table could not be emptied): nothing was stored.
    Status.ConvertedCount = 0;
    throw;
  } catch (const EInOutError&) {
    throw; // the target file cannot be written: every later row would fail alike
  } catch (const ELoadStopped& E) {
    HandleLoadStopped(E);
  } catch (const ERowRefused& E) {
    --Written; // the writer gives its number to the next row
    HandleRefusedRow(E);
  } catch (const std::exception& E) {
    if (EndsTheLoad(E)) {
      HandleConnectionLost(E);
      return;
    }
    if (Status.ErrorCount < 20)
      TLog::GetGlobalLogger()->Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " +
                                     DataReader->GetPositionText() + ": " + E.what());
    else if (Status.ErrorCount == 20)
      TLog::GetGlobalLogger()->Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    HandleWriteError(E);
  }
}

void TGridDataConverter::NoteEmptyRow() {
  const std::string Sheet = DataReader->GetSheetName();
  if (EmptyRows > 0 && Sheet != EmptyRowsSheet) ReportEmptyRows();
  if (EmptyRows == 0) {
    EmptyRowsSheet = Sheet;
    FirstEmptyRow = DataReader->GetSourceRow();
  }
  ++EmptyRows;
}

void TGridDataConverter::ReportEmptyRows() {
  if (EmptyRows == 0) return;
  // A value far below the data (a stray entry at a sheet's last row) makes every row between
  // an empty row of the table: the user learns how many, without a line per row.
  Status.Message = "Warning: " + std::to_string(EmptyRows) + " empty rows" +
                   (EmptyRowsSheet.empty() ? std::string() : " of sheet \"" + EmptyRowsSheet + "\"") +
                   " were stored (no value in any column; the first is row " + std::to_string(FirstEmptyRow) +
                   ")";
  Status.Fire(Status.OnMessage);
  EmptyRows = 0;
}

void TGridDataConverter::HandleReadError(const std::exception& E) {
  ++Status.ErrorCount;
  AddErrorMessage("Read Data Error, at: " + DataReader->GetPositionText(), E);
}

void TGridDataConverter::HandleSetValueError(const std::exception& E, int I, const std::string& Value) {
  ++Status.ErrorCount;
  std::string Text = "Set Value Error, at " + DataReader->GetPositionText() + ", Col: " + std::to_string(I) +
                     " [" + DataReader->GetFieldName(I) + "]" + ", Value: " + Value;
  AddErrorMessage(Text, E);
  KeepBadRows(1, DataReader->GetSourceRow());
}

void TGridDataConverter::HandleRefusedRow(const ERowRefused& E) {
  // Its message names the row and why; the row is the reader's current one.
  ++Status.ErrorCount;
  Status.ErrorMessage = E.what();
  Status.Fire(Status.OnError);
  if (LoggedErrorCount < 5) {
    Global()->Error(E.what());
    ++LoggedErrorCount;
  }
  KeepBadRows(1, DataReader->GetSourceRow());
}

void TGridDataConverter::HandleWriteError(const std::exception& E) {
  if (DataWriter->IsBatchMode()) {
    const int Failed = DataWriter->GetBatchErrorCount();
    Status.ErrorCount += Failed;
    AddErrorMessage(DataWriter->GetBatchErrorText(), E);
    const auto* Rows = dynamic_cast<const EBatchRowsFailed*>(&E);
    KeepBadRows(Failed, Rows ? WriterSourceRow(Rows->FirstRow) : -1, true);
    return;
  }
  ++Status.ErrorCount;
  std::string Text = "Write Data Error, at: " + DataReader->GetPositionText() + "\r\n";
  for (int I = 0; I < FieldCount; ++I) {
    std::string V = platform::rtl::Trim(DataReader->GetValue(I));
    Text += "Col: " + std::to_string(I) + "  Value: " + V + "  Length: " + std::to_string(V.size()) + "\r\n";
  }
  AddErrorMessage(Text, E);
  KeepBadRows(1, DataReader->GetSourceRow());
}

void TGridDataConverter::KeepBadRows(int64_t Rows, int SourceRow, bool Batch) {
  if (!BadFileCreator) return;
  if (Batch)
    BadFileCreator->WriteBadText(DataWriter->GetBatchBadRowsText());
  else
    BadFileCreator->WriteBadRow();
  const std::string Why = BadFileCreator->WriteFailure();
  if (Why.empty()) return;
  if (BadRowsLacking == 0) {
    FirstLacking = SourceRow >= 0 ? Status.SourceDesc + " Row " + std::to_string(SourceRow)
                                  : std::string("the first of the failed rows named just above");
    // Said at once: a run that ends abruptly later has said it.
    Say("Warning: the bad-row file could not be written (" + Why +
        "). It lacks the failed rows from here on (the first: " + FirstLacking +
        "); this log names each of them with its message");
  }
  BadRowsLacking += Rows;
}

void TGridDataConverter::ReportBadRowsLacking() {
  if (BadRowsLacking == 0 || !BadFileCreator) return;
  Say("Warning: the bad-row file " + BadFileCreator->GetFileName() + " lacks " +
      std::to_string(BadRowsLacking) + (BadRowsLacking == 1 ? " failed row" : " failed rows") +
      " (the first: " + FirstLacking + "): it could not be written (" + BadFileCreator->WriteFailure() + ")");
  BadRowsLacking = 0;
}
