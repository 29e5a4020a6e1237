#pragma once
// Moves the rows of one prepared item from its reader to its writer, one record at a time,
// keeping the counters of the run and deciding when it stops (user stop, error limit, row
// limit). Failing records become counted errors; their rows go to the bad-row file.
#include "session/CellValue.h"
#include "session/ConvertStatus.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// True for an error that no workbook, table or server can cause: a fault of the program (an
// index out of range, a list index out of bounds, a bad cast, ...). Every failure of data, files, the server
// or the environment is raised with the runtime's Exception (or as a system error) and is the run's business,
// said in its messages and its log; only a fault of the program gets the error report.
bool IsProgramFault(const std::exception& E);

class TConvertItem;
class TStopRequest;
class TDataReader;
class TDataWriter;
class ELoadStopped;
class ERowRefused;
class IBadFileCreator;

class TIterativeConverter {
public:
  TIterativeConverter() = default;
  TIterativeConverter(const TIterativeConverter&) = delete;
  TIterativeConverter& operator=(const TIterativeConverter&) = delete;
  virtual ~TIterativeConverter() = default;

  // Set by Stop and when nothing more can reach the target (a lost connection).
  std::atomic<bool> Stopped{false};
  // The stop request of whoever runs this converter (not owned; may be unset), made from any
  // thread: a stop asked for before the rows began holds, and the writer can end a wait on its
  // server with it.
  TStopRequest* StopRequest = nullptr;
  int ErrorsToAllow = 0; // 0: no limit
  TConvertStatus Status;
  int LoggedErrorCount = 0;
  bool LimitLogged = false; // the error limit's message went to the log
  int Count = 0;            // records taken from the reader in the current loop
  bool RowsBegan = false;   // the current item got past StartConvert
  std::string Step;         // the loop step in progress
  // The first row error that was a fault of the program (IsProgramFault), with its message;
  // the runner clears it.
  std::string ProgramFault;

  virtual void Init() {}
  virtual void StartConvert();
  virtual void FinishConvertLoop() {}
  virtual void EndConvert();
  // Called by whoever runs the item when it ended by a failure after its rows began (RowsBegan;
  // a file that cannot be written), after that failure is reported: what the item did is still
  // accounted for in the log. Raises when the load cannot be finished.
  virtual void EndConvertFailed() {}
  virtual void CleanUp() {}
  virtual bool IsNothingToConvert() { return false; }
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalRowsUnknown() { return Status.TotalRows == -1; }
  virtual void CalcTotalRows() = 0;

  // One item; errors of the set-up and finishing steps reach the caller after CleanUp, but for
  // a statement that the run's stop ended while the item was opened: the item then ends as
  // stopped, with its (empty) counts.
  bool Execute();
  // Whether E is a statement that the run's stop ended (the run was stopped, and E says so).
  bool EndedByStop(const std::exception& E) const;
  void DoConvert();
  bool NeedStop();
  void Stop() { Stopped = true; }
  bool GetStopped() const;
  void DoAfterConvertSome(bool Final);
  void UpdateConvertedCount(bool Final);
  bool IsErrorLimitExceeded();
  bool IsRowLimitReached();
  void ReportError(const std::exception& E);
  void AddErrorMessage(const std::string& Text, const std::exception& E);
};

class TGridDataConverter : public TIterativeConverter {
public:
  TConvertItem* ConvertItem = nullptr;
  int FieldCount = 0;
  TDataReader* DataReader = nullptr;
  TDataWriter* DataWriter = nullptr;
  IBadFileCreator* BadFileCreator = nullptr;

  void Init() override;
  void StartConvert() override;
  void FinishConvertLoop() override;
  void EndConvert() override;
  void CleanUp() override;
  bool IsNothingToConvert() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IsTotalRowsUnknown() override;
  void CalcTotalRows() override;

  // The connection of the load is gone, or its target can take no row (the table dropped, a
  // column gone, the right to write taken away, a read-only server): the run stops there,
  // counting what was committed.
  void HandleConnectionLost(const std::exception& E);
  bool ConnectionLost = false;
  bool TargetGone = false;
  // Whether E ends the load as a lost connection does (HandleConnectionLost takes it).
  static bool EndsTheLoad(const std::exception& E);
  // The rows taken were dropped unsent: the run stopped before any reached the target.
  bool Discarded = false;
  // The stop ended a statement of the load that waited on the server: nothing more is sent.
  void HandleLoadStopped(const ELoadStopped& E);
  bool LoadStopped = false;
  std::string LoadStoppedNote; // what the writer said of the rows it did not store
  int64_t CommittedBefore = 0;
  void HandleReadError(const std::exception& E);
  void HandleSetValueError(const std::exception& E, int I, const std::string& Value);
  void HandleWriteError(const std::exception& E);
  // A row the writer refused before sending anything of it: a failed row of its own.
  void HandleRefusedRow(const ERowRefused& E);

  // The writer that was opened (BeforeWork) and not yet finished (AfterWork). An N-to-1 run
  // keeps one open over its items; whoever runs the items calls FinishOpenLoad once at the end,
  // so that a run whose last item failed or was stopped still finishes its load exactly once.
  TDataWriter* OpenWriter = nullptr;
  void FinishOpenLoad();
  // The run's log gets the item's row accounting: read = stored + failed + matched no key + in
  // doubt, at every end. A run that ended early says first where it ended: the rows that reached
  // neither the target nor the bad-row file (lost with the connection, kept back by the stop or
  // by an error of the whole target, in a script that was not written), which do not count as
  // read, the rows in doubt, the first row not read; and what a Replace did to its table.
  void ReportRowCounts();
  void EndConvertFailed() override;
  // The item's accounting went to the log (its counts are the item's own, not an earlier one's).
  bool CountsReported = false;
  // The item failed (EndConvertFailed): its accounting tells of a run that ended so.
  bool RunFailed = false;
  // The error limit ended the item's rows: the rows not read are counted (EndConvert).
  bool CountUnread = false;

private:
  bool IsNTo1() const;
  int64_t UnmatchedBefore = 0;
  int64_t Written = 0;                                   // rows handed to the writer since it numbered from 0
  std::vector<int> SourceRows = std::vector<int>(16384); // their source rows, by writer row
  std::vector<std::string> Values;                       // the row's texts; buffers kept from row to row
  // Per field: the values of the cells that the writer's column takes (asked once per item).
  std::vector<TCellValueUse> ValueUses;
  TCellValue Held;
  std::string FaultReason; // why the source cannot give the current row
  std::vector<std::string> FaultExtra;
  // Rows stored without a value in any column (blank rows inside a sheet's data are rows), said
  // in the run's log once for each sheet: their count and the first one.
  int64_t EmptyRows = 0;
  int FirstEmptyRow = 0;
  std::string EmptyRowsSheet;
  void NoteEmptyRow();
  void ReportEmptyRows();
  // The source's messages into the run's log.
  void ReportSourceMessages();
  // The source position of a row that the writer numbered Row, and its source row (-1: unknown).
  std::string WriterRowPosition(int Row) const;
  int WriterSourceRow(int Row) const;
  // Names, range by range in the order of the rows, the rows that the early end of the load kept
  // from the target and those whose commit went unanswered; the number of each.
  void ReportUnstoredRows(int64_t& NotStored, int64_t& InDoubt);
  // Writer rows From to To (one past the last) as the log names them: where the first is, and
  // the last when there are several.
  std::string RangeText(int From, int To) const;
  // Hands the failed rows to the bad-row file: the reader's current row, or with Batch the rows
  // of the failed batch (Rows of them). A file that cannot be written loses no row from the
  // log: the first such failure is said at once with the first row it lacks (SourceRow, -1 when
  // unknown), and the end of the item says how many it lacks.
  void KeepBadRows(int64_t Rows, int SourceRow, bool Batch = false);
  void ReportBadRowsLacking();
  int64_t BadRowsLacking = 0;
  std::string FirstLacking;
  // After a run that ended before the source's end: names the first row not read and, when
  // CountThem is set, says how many rows were not read (the source is read to its end for it).
  // False when every row was read.
  bool ReportUnreadRows(bool CountThem);
  void Say(const std::string& Text);
};

// What became of the rows an item read: stored in the target (or written to a script), failed
// (into the bad-row file), matched no key, or in doubt (their commit went unanswered). The rows
// read are these together: rows that reached neither the target nor the bad-row file are named
// in the log apart and do not count as read, so that a run resumed from the first of them
// completes the table.
struct TRowAccount {
  int64_t Stored = 0;
  int64_t Failed = 0;
  int64_t Unmatched = 0;
  int64_t InDoubt = 0;
  int64_t Read() const { return Stored + Failed + Unmatched + InDoubt; }
};

// The accounting line of an item in the run's log, the one text for every end of a run:
// "Rows read: R, stored: S, failed rows: F, matched no key: U", with ", in doubt: D" when D > 0
// ("written" instead of "stored" for a script, whose rows the server may still refuse).
std::string RowCountsText(const TRowAccount& A, const std::string& TakenWord = "stored");

// From "config.ini", section "DBExport", key NotCreateEmptyExportFile; read on first use.
bool NotCreateEmptyExportFile();
// Tests and the start-up may set it directly.
void SetNotCreateEmptyExportFile(bool Value);
