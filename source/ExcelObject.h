#pragma once
// The one place where an import reads a workbook: it opens the file through the workbook model,
// keeps the sheet names, the row count and the texts of the first row of every sheet, keeps one
// sheet current and hands out the display texts of its cells by 1-based row and column.
//
// Only cells with a value are data: a sheet whose cells hold formatting only (or that has no
// cells) has no rows and is left out of SheetNames, and the row count and the row width end at
// the last cell with a value, so the padding that writers add after the data reads as nothing.
#include "platform/format/FormatSettings.h"
#include "session/CellValue.h"
#include "source/WorkbookReadThread.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSTableScan.h"
#include "spreadsheet/readers/OOXMLRowScan.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TsWorkbook;
class TsWorksheet;
struct TCell;

class TExcelObject {
public:
  TExcelObject() = default;
  TExcelObject(const TExcelObject&) = delete;
  TExcelObject& operator=(const TExcelObject&) = delete;
  virtual ~TExcelObject() = default;

  std::string FileName;
  int CurrentSheet = 0;                   // index into SheetNames; Open leaves it unchanged
  std::vector<std::string> SheetNames;    // workbook order, sheets with data only
  std::vector<std::string> AllSheetNames; // workbook order, every sheet
  int TotalRows = 0;
  std::unordered_map<std::string, int> RowCounts;
  std::unordered_map<std::string, std::vector<std::string>> FirstRows;

  // Reads the file again and rebuilds the sheet bookkeeping; the model's errors propagate.
  void Open(const std::string& AFileName);
  void NextSheet() { SetCurrentSheet(CurrentSheet + 1); }
  // These three raise EListError when CurrentSheet is outside SheetNames.
  std::string GetCurrentSheetName() const;
  const std::vector<std::string>& GetCurrentFirstRow() const;
  int GetCurrentRowCount() const;
  // True when a first-row text of the current sheet ends with "ID", "NAME" or "DATE".
  bool HasHeaderRow() const;
  // Position of Name in SheetNames ignoring ASCII letter case, -1 when absent.
  int IndexOfSheet(const std::string& Name) const;
  // The same in AllSheetNames.
  int IndexOfAnySheet(const std::string& Name) const;
  // The file is of a kind whose sheets its author does not name (a text file's one sheet is
  // named after the file, HTML and wiki tables by their place): a sheet name chosen in another
  // file of a folder cannot be expected in it. Known once Open has begun the read.
  virtual bool NamesItsOwnSheets() const { return false; }

  virtual void OpenFile() = 0;
  virtual bool IsSheetEmpty(int Index);
  virtual void LoadSheetNames() = 0;
  virtual void AfterLoadSheetNames() {}
  virtual int GetRowCount(int Index) = 0;
  virtual std::vector<std::string> ReadFirstRow(int Index) = 0;
  virtual void SetCurrentSheet(int Index) { CurrentSheet = Index; }
  virtual void BeginRead() {}
  virtual void EndRead() {}
  virtual std::string GetCellValue(int Row, int Col) { return GetCellText(Row, Col); }
  // Row and Col are 1-based; '' where there is no cell.
  virtual std::string GetCellText(int Row, int Col) = 0;
  virtual std::string ReadCell(int Row, int Col) { return GetCellText(Row, Col); }
  // ReadCell into Out, whose buffer is reused from cell to cell.
  virtual void ReadCellInto(int Row, int Col, std::string& Out) { Out = ReadCell(Row, Col); }
  // The same text, valid until the next read: an object that holds the text already hands it
  // over without a copy; others fill Buffer.
  virtual const std::string& CellTextRef(int Row, int Col, std::string& Buffer) {
    ReadCellInto(Row, Col, Buffer);
    return Buffer;
  }
  // The number, date, time or duration the cell holds (Row and Col 1-based), read after its
  // text; false for a cell that holds none (a text, a Boolean, an error, a cell of a text file).
  virtual bool CellValue(int /*Row*/, int /*Col*/, TCellValue& /*Out*/) { return false; }
  // The count of decimals of the number the cell shows when its format fixes it (a
  // percentage's value has two more than it shows), read after its text; -1 for any other
  // cell. For the sampled first rows only: it may look into the model under its lock.
  virtual int CellDecimals(int /*Row*/, int /*Col*/) { return -1; }
  // Why row Row (1-based) of the current sheet cannot be imported as it is, and its values past
  // the sheet's columns; false for a sound row.
  virtual bool RowFault(int /*Row*/, std::string& /*Reason*/, std::vector<std::string>& /*Extra*/) {
    return false;
  }

protected:
  virtual void LoadSheetInfo();
  void FillRowCounts();
  void FillFirstRows();
  void RemoveEmptySheets();
  void CountTotalRows();
  // Called for every removed sheet, so that subclasses keep their per-sheet lists in step.
  virtual void SheetRemoved(int /*Index*/) {}
  const std::string& NameAt(int Index) const;
};

// The workbook is read on a thread of its own. Open waits for the whole workbook, except when
// StreamSheet names a sheet that can be handed over row by row while the rest is read (an Office
// Open XML sheet whose rows, looked over on a thread of their own, come in ascending order, never
// change afterwards and reach no column beyond the first row's last value, and that has data
// rows; or an OpenDocument table whose rows reach no such column and that the reader goes through
// once, looked over likewise; or the one sheet of a text file of TextStreamBytes or more whose
// first line's last field holds a value, named or not): then the sheet list ends with that sheet, its row
// count is an estimate (IsRowCountEstimated) until the read ends, and WaitRow tells when a row can be read.
// The first Open of a read for the first rows only (FirstRowsOnly) of a big sheet whose declared used range
// agrees with its first row (for OpenDocument, which declares none, a big package) does not wait
// for the look-over; any later Open, and any read past the first run of rows, does, so that an
// import takes no row before the look-over has confirmed the stream.
class TWorkbookExcelObject : public TExcelObject {
public:
  TWorkbookExcelObject();
  ~TWorkbookExcelObject() override;

  std::unique_ptr<TsWorkbook> Workbook;
  // The sheet the caller will read row by row ('' for the first sheet with data, which streams
  // only for a text file; "ALL" for none); set before Open.
  std::string StreamSheet;
  // The caller needs no sheet but StreamSheet (a run that imports that sheet): the read lists
  // every sheet but reads the cells of that one only, where the format lets it skip the others.
  // Set before Open; a later Open that needs more reads the file again.
  bool OnlyStreamSheet = false;
  // Streamed rows are copied RowBatch at a time, and read at most ReadAhead rows ahead of the
  // rows copied: with the rows copied and passed dropped from the model, a streamed import
  // holds about ReadAhead + RowBatch rows whatever the size of the sheet (the texts of the rows
  // dropped stay in the workbook's string pool). Set before Open.
  uint32_t RowBatch = 4096;
  // A text file streams from this size on; a smaller one is read whole (a whole read holds about
  // five times the file), so that its row count is known from the start. Set before Open.
  uintmax_t TextStreamBytes = uintmax_t(16) << 20;
  uint32_t ReadAhead = 1u << 14;
  // Before the look-over has confirmed the stream, rows are handed to a session looking at its
  // first few: they are copied this many at a time, as rendering a whole RowBatch of texts
  // would cost more than the look itself.
  static constexpr uint32_t FirstLookBatch = 64;
  // The caller reads the first rows only (a session showing or sampling them): they may stream
  // before the look over the sheet has ended. Set before Open.
  bool FirstRowsOnly = false;

  // True while the current sheet's rows are still being read; its row count is then the
  // declared one.
  bool IsRowCountEstimated() const { return StreamTarget != nullptr; }
  // True when the current sheet has a row Row (0-based, header included); waits until that is
  // known. Raises the read's own error, or why the rows cannot be imported while being read.
  bool WaitRow(int Row);
  // Ends a read in progress (its model is dropped) and a look over its rows, and waits for their
  // threads.
  void StopReading();
  // A run's stop (none: no longer): its request ends the read in progress and the look over its
  // rows at once, as StopReading does, without waiting for this thread; a read that ended so
  // raises EReadStopped where its end is waited for.
  void FollowStop(TStopRequest* Stop);
  // The read has not come to its end yet.
  bool ReadUnderWay();
  // Once the workbook has been read whole: the warnings and notes of the read for the run's
  // log, naming the file, once per kind with a count where one repeats; each read's messages
  // are handed over once. A sheet still streaming whose rows the import began to take is read to
  // its end first (raising what ends the streaming); empty while the read goes on otherwise.
  std::vector<std::string> TakeReadMessages();

  void OpenFile() override;
  void LoadSheetNames() override;
  int GetRowCount(int Index) override;
  std::vector<std::string> ReadFirstRow(int Index) override;
  void SetCurrentSheet(int Index) override;
  std::string GetCellText(int Row, int Col) override;
  void ReadCellInto(int Row, int Col, std::string& Out) override;
  const std::string& CellTextRef(int Row, int Col, std::string& Buffer) override;
  bool CellValue(int Row, int Col, TCellValue& Out) override;
  int CellDecimals(int Row, int Col) override;
  bool RowFault(int Row, std::string& Reason, std::vector<std::string>& Extra) override;

  // The worksheet of an index into SheetNames (none when out of range).
  TsWorksheet* SheetAt(int Index) const;
  bool NamesItsOwnSheets() const override;

protected:
  void SheetRemoved(int Index) override;
  // A sheet whose cells the read left out (a run for another sheet) stays listed: unknown is not
  // empty.
  bool IsSheetEmpty(int Index) override;
  void LoadSheetInfo() override;
  // Fills Workbook from the file being opened (the workbook model detects the format). Runs on
  // the reading thread.
  virtual void ReadWorkbook();
  // Looks over the rows of a part of the file being read, on a thread of its own; ends early
  // once Stop is set.
  virtual TsOOXMLRowScan LookOver(const std::string& Part, const std::atomic<bool>& Stop);

private:
  struct TExtent {
    int Rows = 0;    // last row with a value + 1, 0 without values
    int Columns = 0; // last column with a value + 1
  };
  TExtent ExtentOf(int Index);
  TExtent ExtentOfSheet(int WorkbookIndex);
  void LoadRow(int Row);
  // The cell of a whole-read sheet (Row and Col 1-based), through the cells of the row last loaded.
  const TCell* CellOfSheet(TsWorksheet& Sheet, int Row, int Col);
  // Sheet information for a sheet whose rows stream; false when it must wait for the whole read.
  bool LoadStreamingInfo();
  // The rows of an OpenDocument file's first table began (under the lock).
  bool OpenDocRowsBegan();
  // Index in Names of the sheet StreamSheet names, -1 for none. A text file's one sheet is the
  // sheet whatever the name (SelectSheet takes it so).
  int ChooseStreamSheet(const std::vector<std::string>& Names) const;
  bool StreamsTextFile = false; // the read being followed is of a text file
  // Starts the look over the rows of a part of the file on a thread of its own (once per read).
  // Tables: the sheets of an OpenDocument file up to the streamed one, whose look-over gives the
  // verdict on the last (none for a sheet part of its own).
  void StartScan(const std::string& Part, std::vector<std::string> Tables = {});
  // Waits for the look over ScannedPart and gives its result.
  const TsOOXMLRowScan& AwaitScan();
  // Ends a look still running and forgets its result.
  void DropScan();
  // The streamed sheet's rows flow before the look-over has ended: waits for it, and then the
  // stream goes on confirmed, or the sheet is read whole.
  void ConfirmStream();
  // The look-over rules the stream out: the sheet is read whole, and the texts handed out
  // before must be what the whole read shows.
  void ReadWholeInstead();
  // Once the read has ended: the information of every sheet, the streamed one still current.
  void LoadWholeSheetInfo(const TsWorksheet* Target);
  // After a whole read: raises when it shows the texts handed out of the stream otherwise.
  void CheckPeeked();
  // Waits for the end of the read and raises its error; the model is then this thread's alone.
  void FinishReading();
  // Waits for the reading thread and drops it; true when the read was abandoned. A read that
  // failed or was abandoned is forgotten, so that the next Open reads the file again.
  bool JoinReading(std::exception_ptr& Error);
  // No sheet streams any more.
  void ResetStream();
  // The streamed sheet's read ended: exact row count, every sheet known.
  void EndStreaming();
  void FinishStreaming();
  void CopyStreamedRows(int Row);
  // Copies a run of rows from First on into StreamTexts under the model lock, all but their numbers
  // and dates, which ShowCopiedNumbers then shows without the lock.
  void CopyRowsLocked(TWorkbookReadThread::TSheetState& State, uint32_t First);
  void ShowCopiedNumbers();
  // Drops the streamed sheet's rows From to End - 1 from the model (under the lock).
  void DropTakenRows(uint32_t From, uint32_t End);

  std::unique_ptr<TWorkbookReadThread> Reading;
  std::string ReadName;                // the file the reading thread reads
  TsWorksheet* StreamTarget = nullptr; // the sheet whose rows stream, until its read ends
  // Texts of streamed rows copied under the model lock, StreamWidth per row.
  int StreamFirst = 0; // 1-based row of the first copied row
  int StreamCount = 0;
  int StreamKnownEnd = 0; // rows (0-based) below exist: the last value seen when rows were copied
  size_t StreamWidth = 0;
  std::vector<std::string> StreamTexts;
  // Beside each copied text: the number or date value of its cell, when it holds one.
  struct TStreamValue {
    bool Holds = false;
    TCellValue Value;
  };
  std::vector<TStreamValue> StreamValues;
  // The numbers and dates of the rows copied last, still to be shown into StreamTexts[Index].
  struct TDeferredNumber {
    size_t Index = 0;
    TsWorksheet::TDeferredText Shown;
  };
  std::vector<TDeferredNumber> StreamNumbers;
  TFormatSettings ShownSettings; // the workbook's, as the rows were copied
  // The faults of the copied rows (a text file's lines with more fields than its first), by
  // 0-based row.
  struct TRowFaultCopy {
    std::string Reason;
    std::vector<std::string> Extra;
  };
  std::map<int, TRowFaultCopy> StreamFaults;
  std::exception_ptr StreamFailure; // what ended the streaming, raised again by WaitRow
  // Rows of the streamed sheet that the import took and went past are dropped from the model,
  // so that a streamed import holds only the rows it has not imported yet: rows DroppedFrom to
  // DroppedEnd - 1 (the header row and the first run of rows stay), whose values reached Dropped.
  TsWorksheet* DroppedSheet = nullptr;
  uint32_t DroppedFrom = 0, DroppedEnd = 0;

  // What the loaded Workbook was read from: a session opens its source several times (to show
  // the first rows, to prepare, to convert), and the same unchanged file is read only once.
  struct TFileStamp {
    std::string Path; // canonical
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Modified{};
    bool operator==(const TFileStamp&) const = default;
  };
  static std::optional<TFileStamp> StampOf(const std::string& Name);
  std::optional<TFileStamp> LoadedFrom;
  // The sheet the loaded Workbook was read for alone ('' when every sheet was read).
  std::string LoadedFor;
  // The look over the streamed sheet's part in the loaded file, by part name: running (ScanTask)
  // or ended (Scanned).
  std::optional<TsOOXMLRowScan> Scanned;
  std::atomic<bool> ScanStop{false}; // before ScanTask, whose thread reads it
  std::future<TsOOXMLRowScan> ScanTask;
  TStopRequest* RunStop = nullptr;         // not owned (FollowStop)
  TStopRequest::TRegistration ScanStopper; // RunStop's request sets ScanStop
  std::string ScannedPart;
  // The OpenDocument sheets up to the streamed one, whose tables ScannedPart's look-over follows.
  std::vector<std::string> ScannedTables;
  // The look-over has confirmed the stream of this read (or was waited for before it began).
  bool StreamConfirmed = false;
  bool LookedEarly = false; // an Open of this read went without the verdict
  // What this Open handed out of the stream before it was confirmed: the first row, and the texts of
  // the rows read (1-based row -> texts), to be checked against a whole read.
  std::string PeekedSheet;
  std::vector<std::string> PeekedHeader;
  std::unordered_map<int, std::vector<std::string>> Peeked;
  bool MessagesTaken = false; // the loaded read's messages went to the log

  std::vector<int> WorkbookIndexes;         // parallel to SheetNames
  std::unordered_map<int, TExtent> Extents; // by workbook index, filled once per Open
  TExtent Dropped;
  // The cells of the row last read, by column, so that a row's values cost one walk of the
  // cell tree instead of a search per value.
  TsWorksheet* RowSheet = nullptr;
  int CachedRow = -1;
  std::vector<const TCell*> RowCells;
};
