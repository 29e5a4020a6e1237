#include "source/ExcelObject.h"

#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/DataReader.h"
#include "source/WorkbookReadThread.h"
#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SheetLookup.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSTableScan.h"
#include "spreadsheet/readers/OOXMLRowScan.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The number, or the date, time or duration a cell holds, the latter told apart by the format
// that shows it: elapsed time ([h]:mm), a time without a date, or a date (with or without its
// time).
bool ValueOfCell(const TsWorksheet& Sheet, const TCell* Cell, TCellValue& Out) {
  if (!Cell || (Cell->ContentType != cctDateTime && Cell->ContentType != cctNumber) || !Sheet.Workbook)
    return false;
  // Text files (CSV, HTML, wiki tables) hold texts: a number or date recognised in one is still
  // the text the file holds, which the column's own notation or date format reads.
  if (Sheet.Workbook->ReadingText) return false;
  Out.ExcelLeapDay = false;
  if (Cell->ContentType == cctNumber) {
    // Also a number that is not finite: the column that would take it fails its row.
    Out.Kind = TCellValue::Number;
    Out.Value = Cell->NumberValue;
    return true;
  }
  const TsCellFormat* Format = Sheet.Workbook->GetPointerToCellFormat(Cell->FormatIndex);
  const TsNumFormatParams* Params =
      Format ? Sheet.Workbook->GetNumberFormat(Format->NumberFormatIndex) : nullptr;
  const TsNumberFormat Kind = Format ? Format->NumberFormat : nfGeneral;
  Out.Value = Cell->DateTimeValue;
  Out.ExcelLeapDay = (Cell->Flags & cfExcelLeapDay) != 0;
  if (Kind == nfTimeInterval || IsTimeIntervalParams(Params))
    Out.Kind = TCellValue::Duration;
  else if ((Kind >= nfShortTime && Kind <= nfLongTimeAM) || IsTimeParams(Params) ||
           (!Params && Kind == nfGeneral && Out.Value >= 0 && Out.Value < 1))
    Out.Kind = TCellValue::TimeOfDay;
  else
    Out.Kind = TCellValue::Moment;
  return true;
}

// The decimals a number cell shows when its format fixes their count (ShownFixedDecimals); -1
// for any other cell. Text files hold texts, whatever numbers a reader recognised in them.
int DecimalsOfCell(const TsWorksheet& Sheet, const TCell* Cell) {
  if (!Cell || Cell->ContentType != cctNumber || !Sheet.Workbook) return -1;
  if (Sheet.Workbook->ReadingText) return -1;
  const TsCellFormat* Format = Sheet.Workbook->GetPointerToCellFormat(Cell->FormatIndex);
  if (!Format) return -1;
  return ShownFixedDecimals(Cell->NumberValue, Sheet.Workbook->GetNumberFormat(Format->NumberFormatIndex));
}

bool EndsWithUpper(const std::string& Upper, const char* Tail) {
  size_t N = std::char_traits<char>::length(Tail);
  return Upper.size() >= N && Upper.compare(Upper.size() - N, N, Tail) == 0;
}

// A cell is data when it shows something: a value, or a hyperlink that an empty cell shows.
bool HoldsValue(const TCell& Cell) {
  return Cell.ContentType != cctEmpty || (Cell.Flags & cfHyperlink) != 0;
}

// A row let go once imported is never read as empty: going back to it is an error.
[[noreturn]] void RaiseDropped(const TsWorksheet& Sheet, uint32_t Row) {
  throw Exception("Row " + std::to_string(Row + 1) + " of sheet \"" + Sheet.Name +
                  "\" was imported already and is no longer held.");
}

} // namespace

// ---- TExcelObject ----

void TExcelObject::Open(const std::string& AFileName) {
  RowCounts.clear();
  FirstRows.clear();
  SheetNames.clear();
  AllSheetNames.clear();
  TotalRows = 0;
  FileName = AFileName;
  OpenFile();
  LoadSheetInfo();
}

void TExcelObject::LoadSheetInfo() {
  LoadSheetNames();
  AllSheetNames = SheetNames;
  AfterLoadSheetNames();
  FillRowCounts();
  FillFirstRows();
  RemoveEmptySheets();
  CountTotalRows();
}

void TExcelObject::FillRowCounts() {
  for (int I = 0; I < static_cast<int>(SheetNames.size()); ++I)
    RowCounts[SheetNames[I]] = GetRowCount(I);
}

void TExcelObject::FillFirstRows() {
  for (int I = 0; I < static_cast<int>(SheetNames.size()); ++I)
    FirstRows[SheetNames[I]] = ReadFirstRow(I);
}

void TExcelObject::RemoveEmptySheets() {
  for (int I = static_cast<int>(SheetNames.size()) - 1; I >= 0; --I)
    if (IsSheetEmpty(I)) {
      RowCounts.erase(SheetNames[I]);
      FirstRows.erase(SheetNames[I]);
      SheetNames.erase(SheetNames.begin() + I);
      SheetRemoved(I);
    }
}

void TExcelObject::CountTotalRows() {
  long long Sum = 0;
  for (const auto& Name : SheetNames)
    Sum += RowCounts[Name];
  TotalRows = static_cast<int>(std::min<long long>(Sum, 0x7FFFFFFF));
}

bool TExcelObject::IsSheetEmpty(int Index) {
  auto It = RowCounts.find(NameAt(Index));
  return It == RowCounts.end() || It->second == 0;
}

const std::string& TExcelObject::NameAt(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(SheetNames.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return SheetNames[Index];
}

std::string TExcelObject::GetCurrentSheetName() const {
  return NameAt(CurrentSheet);
}

const std::vector<std::string>& TExcelObject::GetCurrentFirstRow() const {
  return FirstRows.at(NameAt(CurrentSheet));
}

int TExcelObject::GetCurrentRowCount() const {
  return RowCounts.at(NameAt(CurrentSheet));
}

bool TExcelObject::HasHeaderRow() const {
  for (const auto& Text : GetCurrentFirstRow()) {
    const std::string Upper = platform::rtl::UpperCase(Text);
    if (EndsWithUpper(Upper, "ID") || EndsWithUpper(Upper, "NAME") || EndsWithUpper(Upper, "DATE"))
      return true;
  }
  return false;
}

int TExcelObject::IndexOfSheet(const std::string& Name) const {
  for (size_t I = 0; I < SheetNames.size(); ++I)
    if (platform::rtl::SameText(SheetNames[I], Name)) return static_cast<int>(I);
  return -1;
}

int TExcelObject::IndexOfAnySheet(const std::string& Name) const {
  for (size_t I = 0; I < AllSheetNames.size(); ++I)
    if (platform::rtl::SameText(AllSheetNames[I], Name)) return static_cast<int>(I);
  return -1;
}

// ---- TWorkbookExcelObject ----

TWorkbookExcelObject::TWorkbookExcelObject() : Workbook(std::make_unique<TsWorkbook>()) {}

TWorkbookExcelObject::~TWorkbookExcelObject() {
  ScanStopper.Release();
  StopReading();
}

bool TWorkbookExcelObject::ReadUnderWay() {
  if (!Reading) return false;
  // The reading thread holds the model only for a row at a time once rows stream; while it
  // holds it longer, its read is under way.
  std::unique_lock<std::mutex> Lock(Reading->Mutex, std::try_to_lock);
  return !Lock.owns_lock() || !Reading->Done;
}

void TWorkbookExcelObject::FollowStop(TStopRequest* Stop) {
  RunStop = Stop;
  ScanStopper.Release();
  if (Reading) Reading->FollowStop(Stop);
  if (!Stop) return;
  ScanStopper = Stop->OnRequest([this] { ScanStop = true; });
  if (Stop->Requested()) ScanStop = true;
}

void TWorkbookExcelObject::OpenFile() {
  StreamFailure = nullptr;
  WorkbookIndexes.clear();
  RowSheet = nullptr;
  CachedRow = -1;
  RowCells.clear();
  ResetStream();
  // An unchanged file is read once: a read still in progress is taken up where it is.
  std::optional<TFileStamp> Stamp = StampOf(FileName);
  const std::string For =
      OnlyStreamSheet && !platform::rtl::SameText(StreamSheet, "ALL") ? StreamSheet : std::string();
  if (Stamp && LoadedFrom == Stamp && (LoadedFor.empty() || platform::rtl::SameText(LoadedFor, For))) return;
  StopReading();
  LoadedFrom.reset();
  Extents.clear();
  DropScan();
  DroppedSheet = nullptr;
  DroppedFrom = DroppedEnd = 0;
  Dropped = TExtent();
  MessagesTaken = false;
  ReadName = FileName;
  Reading = std::make_unique<TWorkbookReadThread>(
      [this, For](TsReadObserver& Observer) {
        // A subclass may put another workbook in place; only the one followed is told to stop.
        TsWorkbook* Book = Workbook.get();
        Book->ReadObserver = &Observer;
        Book->OnlySheet = For;
        try {
          ReadWorkbook();
        } catch (...) {
          if (Workbook.get() == Book) Book->ReadObserver = nullptr;
          throw;
        }
        if (Workbook.get() == Book) Book->ReadObserver = nullptr;
      },
      ReadAhead);
  // Without a run's stop, the stop of the work that opens the file (a session being loaded).
  if (TStopRequest* Stop = RunStop ? RunStop : TStopScope::Current()) Reading->FollowStop(Stop);
  LoadedFrom = Stamp;
  LoadedFor = For;
}

void TWorkbookExcelObject::ResetStream() {
  StreamTarget = nullptr;
  StreamFaults.clear();
  StreamCount = 0;
  StreamKnownEnd = 0;
}

bool TWorkbookExcelObject::JoinReading(std::exception_ptr& Error) {
  Error = Reading->Join();
  const bool Abandoned = Reading->Abandoned;
  Reading.reset();
  // A read that ended early leaves a part of the workbook: the next Open reads it again.
  if (Error || Abandoned) {
    LoadedFrom.reset();
    Extents.clear();
    DropScan();
    StreamTarget = nullptr;
  }
  return Abandoned;
}

void TWorkbookExcelObject::StopReading() {
  DropScan();
  if (!Reading) return;
  Reading->Stop();
  std::exception_ptr Error;
  JoinReading(Error);
  ResetStream();
}

void TWorkbookExcelObject::FinishReading() {
  if (!Reading) return;
  Reading->Join();
  std::string Broken;
  {
    std::lock_guard<std::mutex> Lock(Reading->Mutex);
    Broken = Reading->Broken;
  }
  std::exception_ptr Error;
  const bool Abandoned = JoinReading(Error);
  if (Error) std::rethrow_exception(Error);
  if (Abandoned && !Broken.empty()) throw Exception(Broken);
  // Otherwise only the run's stop ends a read that is waited for (StopReading waits for none).
  if (Abandoned) throw EReadStopped("The reading of " + FileName + " was stopped.");
}

void TWorkbookExcelObject::LoadSheetInfo() {
  ResetStream();
  // No sheet named: a text file's one sheet streams (a workbook's first sheet with data is known
  // only once it has been read).
  if (Reading && !platform::rtl::SameText(StreamSheet, "ALL") && LoadStreamingInfo()) return;
  FinishReading();
  TExcelObject::LoadSheetInfo();
}

bool TWorkbookExcelObject::NamesItsOwnSheets() const {
  return Workbook->ReadingText;
}

int TWorkbookExcelObject::ChooseStreamSheet(const std::vector<std::string>& Names) const {
  // The sheet that SelectSheet will choose: the first of the names a run finds a sheet by that
  // the workbook has. Anything less plain waits for the whole workbook.
  if (StreamSheet.empty() || StreamsTextFile) return Names.size() == 1 ? 0 : -1;
  for (const std::string& Name : SheetNameCandidates(StreamSheet))
    for (size_t I = 0; I < Names.size(); ++I)
      if (platform::rtl::SameText(Names[I], Name)) return static_cast<int>(I);
  return -1;
}

void TWorkbookExcelObject::StartScan(const std::string& Part, std::vector<std::string> Tables) {
  // A session opens its source several times while one read goes on: the unchanged part is
  // looked over once.
  if ((Scanned || ScanTask.valid()) && ScannedPart == Part && ScannedTables == Tables) return;
  DropScan();
  ScannedPart = Part;
  ScannedTables = std::move(Tables);
  // A text file's lines need no look: the verdict takes its width from the reader (TextVerdict).
  if (Part == TsTextRowsPart) {
    Scanned = TsOOXMLRowScan{true, "", -1, -1, -1};
    return;
  }
  ScanStop = false;
  // A stop that came before this look ends it as well.
  if (RunStop && RunStop->Requested()) ScanStop = true;
  // The look over a big part takes about as long as the shared strings take to be read, or
  // longer: on a thread of its own it keeps the first rows from waiting for it.
  ScanTask = std::async(std::launch::async, [this, Part] { return LookOver(Part, ScanStop); });
}

const TsOOXMLRowScan& TWorkbookExcelObject::AwaitScan() {
  if (ScanTask.valid()) {
    TsOOXMLRowScan Scan;
    try {
      Scan = ScanTask.get();
    } catch (const std::exception& E) {
      RethrowIfOutOfMemory(E);
      // The read itself reports what is wrong with the file.
      Scan.Why = E.what();
    }
    Scanned = std::move(Scan);
  }
  if (!Scanned) Scanned = TsOOXMLRowScan{false, "the part was not looked over"};
  return *Scanned;
}

TsOOXMLRowScan TWorkbookExcelObject::LookOver(const std::string& Part, const std::atomic<bool>& Stop) {
  if (ScannedTables.empty()) return ScanOOXMLSheetRows(ReadName, Part, {}, &Stop);
  const TsODSTableScan Scan = ScanODSTables(ReadName, {}, &Stop);
  // The sheets up to the chosen one must be the tables looked over (a name the workbook had to
  // change, such as one given twice, is read whole).
  const size_t Target = ScannedTables.size() - 1;
  if (!Scan.Fit) return TsOOXMLRowScan{false, Scan.Why};
  for (size_t I = 0; I <= Target; ++I)
    if (I >= Scan.Tables.size() || Scan.Tables[I].Name != ScannedTables[I])
      return TsOOXMLRowScan{false, "its tables are not the sheets read"};
  const TsODSTable& Table = Scan.Tables[Target];
  return TsOOXMLRowScan{true, "", Table.LastCol, -1, Table.LastValueRow};
}

void TWorkbookExcelObject::DropScan() {
  if (ScanTask.valid()) {
    ScanStop = true;
    ScanTask.wait();
    ScanTask = {};
  }
  Scanned.reset();
  ScannedTables.clear();
  ScannedPart.clear();
  StreamConfirmed = false;
  LookedEarly = false;
  PeekedSheet.clear();
  PeekedHeader.clear();
  Peeked.clear();
}

namespace {

// The last column of the first row that holds a value, -1 for none.
int64_t LastHeaderColumn(TsWorksheet& Sheet) {
  int64_t Last = -1;
  for (const TCell* Cell : Sheet.Cells.GetRowEnumerator(0))
    if (HoldsValue(*Cell)) Last = std::max<int64_t>(Last, Cell->Col);
  return Last;
}

// Whether the look over the part lets the sheet stream, with Width columns: every row final once
// read, and the rightmost cell that may hold a value anywhere in the sheet the first row's last
// value, so that a whole read finds the same width.
// SharedTexts: the items of the workbook's shared-text table. A cell that names one past its
// end fails a whole read, and must fail the import before it takes a row, however far the
// rows were read when the table's end became known.
bool ScanFits(const TsOOXMLRowScan& Scan, int64_t HeaderLast, int64_t LastValueCol, int64_t SharedTexts) {
  return Scan.InOrder && Scan.LastCol >= 0 && Scan.LastCol < 16384 && Scan.LastCol == HeaderLast &&
         LastValueCol <= Scan.LastCol && Scan.LastShared < SharedTexts;
}

std::string WhyWhole(const TsOOXMLRowScan& Scan, int64_t SharedTexts) {
  if (!Scan.Why.empty()) return Scan.Why;
  if (Scan.InOrder && Scan.LastShared >= SharedTexts)
    return "a cell names a shared text past the table's end";
  return "it has values beyond its first row's";
}

int RowCountOf(const TWorkbookReadThread::TSheetState& S) {
  return static_cast<int>(std::min<int64_t>(std::max(S.LastRow, S.LastValueRow) + 1, 0x7FFFFFFF));
}

} // namespace

bool TWorkbookExcelObject::OpenDocRowsBegan() {
  if (Workbook->GetWorksheetCount() == 0) return false;
  const TWorkbookReadThread::TSheetState* S = Reading->StateOf(Workbook->GetWorksheetByIndex(0));
  return S && S->Part == "content.xml";
}

bool TWorkbookExcelObject::LoadStreamingInfo() {
  TWorkbookReadThread& R = *Reading;
  // The look over the whole part of the chosen sheet, beside the read, tells whether every row
  // will be final once read and how wide the sheet is. It begins as soon as the part is known,
  // while the shared strings are still being read.
  {
    std::vector<std::string> Names, Parts;
    for (auto& Told : R.WaitSheetParts()) {
      Names.push_back(std::move(Told.Sheet));
      Parts.push_back(std::move(Told.Part));
    }
    StreamsTextFile = Parts.size() == 1 && Parts[0] == TsTextRowsPart;
    if (StreamSheet.empty() && !StreamsTextFile) return false;
    // A small text file is read whole: its rows are counted before the first is imported.
    if (Parts.size() == 1 && Parts[0] == TsTextRowsPart &&
        (!LoadedFrom || LoadedFrom->Size < TextStreamBytes))
      return false;
    const int Told = ChooseStreamSheet(Names);
    if (Told >= 0) StartScan(Parts[static_cast<size_t>(Told)]);
  }
  std::unique_lock<std::mutex> Lock(R.Mutex);
  auto Over = [&] { return R.Done || R.Restarted || !R.Broken.empty(); };
  R.WaitUntil(Lock, [&] { return R.Listed || OpenDocRowsBegan(); });
  if (Over()) return false;
  const bool OpenDoc = !R.Listed;
  std::vector<std::string> Names;
  if (OpenDoc) {
    // An OpenDocument file names its sheets only as their tables begin, one after another: the
    // sheet wanted is the first one named so (ignoring letter case) once its rows began, and the
    // look over the tables, beside the first rows, gives the verdict. A sheet named only in
    // another spelling is read whole.
    // The wait wakes as each table begins: only the sheets named since the last look are
    // compared, so that a workbook of many tables is not gone over once per table.
    int Looked = 0, Named = -1;
    auto Begun = [&] {
      for (; Named < 0 && Looked < Workbook->GetWorksheetCount(); ++Looked)
        if (platform::rtl::SameText(Workbook->GetWorksheetByIndex(Looked)->Name, StreamSheet)) Named = Looked;
      return Named >= 0 && R.StateOf(Workbook->GetWorksheetByIndex(Named)) ? Named : -1;
    };
    R.WaitUntil(Lock, [&] { return Begun() >= 0; });
    if (Over()) return false;
    for (int I = 0; I <= Begun(); ++I)
      Names.push_back(Workbook->GetWorksheetByIndex(I)->Name);
  } else {
    for (int I = 0; I < Workbook->GetWorksheetCount(); ++I)
      Names.push_back(Workbook->GetWorksheetByIndex(I)->Name);
  }
  const int Target = ChooseStreamSheet(Names);
  if (Target < 0) return false;
  R.WaitUntil(Lock, [&] {
    return Workbook->GetWorksheetCount() > Target &&
           R.StateOf(Workbook->GetWorksheetByIndex(Target)) != nullptr;
  });
  if (Over()) return false;
  TsWorksheet* Sheet = Workbook->GetWorksheetByIndex(Target);
  // The sheets up to the chosen one are those the look over found (a name the workbook had to
  // change, such as one given twice, is read whole).
  for (int I = 0; I <= Target; ++I)
    if (Workbook->GetWorksheetByIndex(I)->Name != Names[static_cast<size_t>(I)]) return false;
  if (R.StateOf(Sheet)->Frozen || R.StateOf(Sheet)->Part.empty()) return false;
  if (OpenDoc) {
    Lock.unlock();
    StartScan("content.xml", Names);
    Lock.lock();
  } else if (ScannedPart != R.StateOf(Sheet)->Part) {
    const std::string Part = R.StateOf(Sheet)->Part;
    Lock.unlock();
    StartScan(Part);
    Lock.lock();
  }
  // Wait for the header row and the first data row (so that an empty sheet or a sheet of only
  // a header is never taken for one with rows), or for anything that rules streaming out.
  R.WaitUntil(Lock, [&] {
    const auto* S = R.StateOf(Sheet);
    return !S || S->Frozen || (S->Final >= 1 && S->LastValueRow >= 1);
  });
  if (Over()) return false;
  TWorkbookReadThread::TSheetState* S = R.StateOf(Sheet);
  if (!S || S->Frozen) return false;
  const int64_t HeaderLast = LastHeaderColumn(*Sheet);
  if (HeaderLast < 0 || S->LastValueCol > HeaderLast) return false;
  // The first look at the first rows of a big sheet whose declared used range is as wide as its
  // first row (and long enough for the rows wanted) goes without the look-over's verdict. Any
  // later Open waits for it: a session looks at its first rows again before it imports, and
  // takes its fields and samples from that look, so that a sheet the look-over rules out (with a
  // value beyond that width, say) is imported as a whole read shows it.
  // An OpenDocument file declares no range: a package of a few bytes per row of a run is big.
  const bool Big = OpenDoc ? LoadedFrom && LoadedFrom->Size >= 16 * static_cast<uintmax_t>(RowBatch)
                           : S->LastCol == HeaderLast && S->LastRow >= static_cast<int64_t>(RowBatch);
  const bool Early = FirstRowsOnly && !StreamConfirmed && !LookedEarly && Big && ScanTask.valid() &&
                     ScanTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  // What an earlier Open showed is shown again by this one.
  PeekedSheet.clear();
  PeekedHeader.clear();
  Peeked.clear();
  if (!Early) {
    Lock.unlock();
    TsOOXMLRowScan Scan = AwaitScan();
    Lock.lock();
    // The shared texts must have been read whole too: a table that fails fails the read before
    // any row is the import's.
    R.WaitForTexts(Lock);
    if (Over()) return false;
    S = R.StateOf(Sheet);
    if (!S || S->Frozen) return false;
    // A text file's reader tells its width, and the row count it expects from its first lines.
    if (S->Part == TsTextRowsPart) {
      Scan.LastCol = S->LastCol;
      Scan.LastValueRow = S->LastRow;
    }
    if (!ScanFits(Scan, HeaderLast, S->LastValueCol, R.SharedTexts)) {
      TLog::GetGlobalLogger()->Debug("Sheet \"" + StreamSheet +
                                     "\" is read whole: " + WhyWhole(Scan, R.SharedTexts));
      return false;
    }
    S->LastCol = Scan.LastCol;
    S->LastRow = Scan.LastValueRow;
  }

  AllSheetNames = Names;
  // The sheets before the chosen one are read whole already.
  for (int I = 0; I < Target; ++I) {
    if (ExtentOfSheet(I).Rows == 0 && !Workbook->GetWorksheetByIndex(I)->CellsNotRead) continue;
    SheetNames.push_back(Workbook->GetWorksheetByIndex(I)->Name);
    WorkbookIndexes.push_back(I);
    int Index = static_cast<int>(SheetNames.size()) - 1;
    RowCounts[SheetNames.back()] = GetRowCount(Index);
    FirstRows[SheetNames.back()] = ReadFirstRow(Index);
  }
  int Width = static_cast<int>(HeaderLast) + 1;
  std::vector<std::string> Header(static_cast<size_t>(Width));
  for (TCell* Cell : Sheet->Cells.GetRowEnumerator(0, 0, static_cast<uint32_t>(Width - 1)))
    Header[Cell->Col] = Sheet->ReadAsText(Cell);
  SheetNames.push_back(Sheet->Name);
  WorkbookIndexes.push_back(Target);
  RowCounts[Sheet->Name] = RowCountOf(*S);
  if (!Early && !StreamConfirmed) {
    StreamConfirmed = true;
    // The rows taken from here on are the import's: a change to one of them breaks it.
    S->Width = Width;
    S->Taken = std::max<uint32_t>(S->Taken, 1);
  }
  if (Early) {
    LookedEarly = true;
    PeekedSheet = Sheet->Name;
    PeekedHeader = Header;
  }
  FirstRows[Sheet->Name] = std::move(Header);
  CountTotalRows();
  StreamTarget = Sheet;
  StreamWidth = static_cast<size_t>(Width);
  return true;
}

void TWorkbookExcelObject::ConfirmStream() {
  if (!StreamTarget || StreamConfirmed) return;
  const TsOOXMLRowScan& Scan = AwaitScan();
  {
    TWorkbookReadThread& R = *Reading;
    std::unique_lock<std::mutex> Lock(R.Mutex);
    R.WaitForTexts(Lock);
    TWorkbookReadThread::TSheetState* S = R.StateOf(StreamTarget);
    const int64_t HeaderLast = static_cast<int64_t>(StreamWidth) - 1;
    if (S && !S->Frozen && !R.Restarted && R.Broken.empty() && !R.TextsPending &&
        ScanFits(Scan, HeaderLast, S->LastValueCol, R.SharedTexts)) {
      StreamConfirmed = true;
      PeekedSheet.clear();
      PeekedHeader.clear();
      Peeked.clear();
      S->LastCol = Scan.LastCol;
      S->LastRow = Scan.LastValueRow;
      S->Width = static_cast<int>(StreamWidth);
      // The rows copied so far are the import's now, as if taken after the look-over.
      S->Taken = std::max<uint32_t>(
          S->Taken, std::max<uint32_t>(1, static_cast<uint32_t>(StreamFirst - 1 + StreamCount)));
      R.Changed.notify_all();
      RowCounts[SheetNames.back()] = RowCountOf(*S);
      CountTotalRows();
      return;
    }
    if (!Scan.InOrder || Scan.LastCol != HeaderLast || Scan.LastShared >= R.SharedTexts)
      TLog::GetGlobalLogger()->Debug("Sheet \"" + StreamSheet +
                                     "\" is read whole: " + WhyWhole(Scan, R.SharedTexts));
  }
  ReadWholeInstead();
}

void TWorkbookExcelObject::ReadWholeInstead() {
  TsWorksheet* Target = StreamTarget;
  ResetStream();
  RowSheet = nullptr;
  CachedRow = -1;
  FinishReading();
  LoadWholeSheetInfo(Target);
  CheckPeeked();
}

void TWorkbookExcelObject::LoadWholeSheetInfo(const TsWorksheet* Target) {
  // Every sheet is known now; the chosen one keeps its index (the sheets before it are the same).
  RowCounts.clear();
  FirstRows.clear();
  SheetNames.clear();
  AllSheetNames.clear();
  WorkbookIndexes.clear();
  TExcelObject::LoadSheetInfo();
  if (SheetAt(CurrentSheet) != Target)
    throw Exception("The sheets of " + FileName + " changed while it was read.");
}

void TWorkbookExcelObject::CheckPeeked() {
  if (PeekedSheet.empty()) return;
  const std::string Name = std::move(PeekedSheet);
  const std::vector<std::string> Header = std::move(PeekedHeader);
  const std::unordered_map<int, std::vector<std::string>> Rows = std::move(Peeked);
  PeekedSheet.clear();
  PeekedHeader.clear();
  Peeked.clear();
  // What was shown of the first rows must be what the whole read shows, else the caller went on
  // from texts that the file does not hold.
  const int Index = IndexOfSheet(Name);
  TsWorksheet* Sheet = SheetAt(Index);
  bool Same = Sheet && ReadFirstRow(Index) == Header;
  for (auto It = Rows.begin(); Same && It != Rows.end(); ++It)
    for (size_t Col = 0; Same && Col < It->second.size(); ++Col)
      Same = Sheet->ReadAsTextAt(static_cast<uint32_t>(It->first - 1), static_cast<uint32_t>(Col)) ==
             It->second[Col];
  if (!Same)
    throw Exception("The first rows of sheet \"" + Name + "\" in " + FileName +
                    " read otherwise once the whole sheet was read (later rows change them); open the "
                    "sheet again to read it as it is.");
}

bool TWorkbookExcelObject::WaitRow(int Row) {
  // Before the look-over has ended, the first run of rows is all that is handed out.
  if (StreamTarget && !StreamConfirmed && Row > static_cast<int>(RowBatch)) ConfirmStream();
  // A row copied already, and known to hold or precede a value, exists: no lock needed.
  if (StreamTarget && Row >= 0 && Row < StreamKnownEnd && Row + 1 >= StreamFirst &&
      Row + 1 < StreamFirst + StreamCount)
    return true;
  if (StreamTarget && Row >= 0) {
    TWorkbookReadThread& R = *Reading;
    std::unique_lock<std::mutex> Lock(R.Mutex);
    auto Ready = [&] {
      if (R.Restarted) return false;
      const auto* S = R.StateOf(StreamTarget);
      return S && !S->Frozen && static_cast<uint32_t>(Row) < S->Final && Row <= S->LastValueRow;
    };
    // Woken for a run of rows rather than for each, unless the read ends or changes course.
    R.WaitForRows(Lock, static_cast<uint32_t>(Row) + (StreamConfirmed ? RowBatch : FirstLookBatch), Ready);
    if (R.Broken.empty() && Ready()) {
      // The row is taken now, so that reading its values never waits or fails.
      if (Row + 1 < StreamFirst || Row + 1 >= StreamFirst + StreamCount) {
        CopyRowsLocked(*R.StateOf(StreamTarget), static_cast<uint32_t>(Row));
        Lock.unlock();
        ShowCopiedNumbers();
      }
      return true;
    }
    Lock.unlock();
    EndStreaming();
  }
  if (StreamFailure) std::rethrow_exception(StreamFailure);
  return Row < GetCurrentRowCount();
}

void TWorkbookExcelObject::EndStreaming() {
  if (!StreamTarget) return;
  // Whatever ends the streaming with an error ends the import: later waits raise it again.
  try {
    FinishStreaming();
  } catch (...) {
    StreamFailure = std::current_exception();
    throw;
  }
}

void TWorkbookExcelObject::FinishStreaming() {
  // Nothing was taken yet: the sheet is read whole, as if it had never streamed.
  if (!StreamConfirmed) return ReadWholeInstead();
  std::string Broken;
  bool RestartedAfterTaken = false;
  {
    std::lock_guard<std::mutex> Lock(Reading->Mutex);
    Broken = Reading->Broken;
    RestartedAfterTaken = Reading->RestartedAfterTaken;
  }
  TsWorksheet* Target = StreamTarget;
  int Width = static_cast<int>(StreamWidth);
  ResetStream();
  RowSheet = nullptr;
  CachedRow = -1;
  if (!Broken.empty()) {
    StopReading();
    throw Exception(Broken);
  }
  FinishReading();
  if (RestartedAfterTaken) {
    LoadedFrom.reset();
    throw Exception("The workbook " + FileName + " was read again after its first rows had been imported.");
  }
  LoadWholeSheetInfo(Target);
  if (ExtentOf(CurrentSheet).Columns > Width)
    throw Exception("Sheet \"" + Target->Name + "\" has values in column " +
                    std::to_string(ExtentOf(CurrentSheet).Columns) + ", beyond the " + std::to_string(Width) +
                    " columns that the sheet declares and the import started with.");
}

void TWorkbookExcelObject::CopyStreamedRows(int Row) {
  TWorkbookReadThread& R = *Reading;
  std::unique_lock<std::mutex> Lock(R.Mutex);
  uint32_t First = static_cast<uint32_t>(Row - 1);
  auto Ready = [&] {
    if (R.Restarted) return false;
    const auto* S = R.StateOf(StreamTarget);
    return S && First < S->Final;
  };
  // Rows below the watermark stay as they are, whatever else happens to the read.
  R.WaitUntil(Lock, Ready);
  if (!Ready()) {
    Lock.unlock();
    EndStreaming();
    return;
  }
  CopyRowsLocked(*R.StateOf(StreamTarget), First);
  Lock.unlock();
  ShowCopiedNumbers();
}

void TWorkbookExcelObject::CopyRowsLocked(TWorkbookReadThread::TSheetState& S, uint32_t First) {
  if (DroppedSheet == StreamTarget && First >= DroppedFrom && First < DroppedEnd)
    RaiseDropped(*StreamTarget, First);
  // The rows before this run were copied and taken: the model lets them go.
  // The first run of rows stays, so that the first rows a session shows and its import read
  // from the same read; the rows after it that were copied and passed are let go.
  const uint32_t From = DroppedSheet ? DroppedEnd : RowBatch + 1;
  if (std::min(First, S.Taken) > From) DropTakenRows(From, std::min(First, S.Taken));
  // A run of final rows per lock, so that the reading thread rarely waits for this one.
  uint32_t End = std::min(S.Final, First + (StreamConfirmed ? RowBatch : FirstLookBatch));
  // The texts of the previous run keep their buffers for this one: no allocation per cell.
  const size_t Count = static_cast<size_t>(End - First) * StreamWidth;
  if (StreamTexts.size() < Count) StreamTexts.resize(Count);
  if (StreamValues.size() < Count) StreamValues.resize(Count);
  for (size_t I = 0; I < Count; ++I) {
    StreamTexts[I].clear();
    StreamValues[I].Holds = false;
  }
  // Numbers and dates are shown once the model is let go (ShowCopiedNumbers), so that the reading
  // thread goes on meanwhile; what they need is taken now.
  StreamNumbers.clear();
  ShownSettings = Workbook->FormatSettings;
  // The whole run in one walk through the cells (one look-up for the run, not one per row): this
  // runs under the lock that the reading thread needs for every row it stores.
  if (End > First)
    for (TCell* Cell : TsCellEnumerator(&StreamTarget->Cells, First, 0, End - 1,
                                        static_cast<uint32_t>(StreamWidth - 1), false)) {
      const size_t At = static_cast<size_t>(Cell->Row - First) * StreamWidth + Cell->Col;
      // Numbers and dates keep their value beside their text, for the columns that take them.
      StreamValues[At].Holds = ValueOfCell(*StreamTarget, Cell, StreamValues[At].Value);
      TDeferredNumber Number;
      if (!StreamTarget->ReadAsTextOrDefer(Cell, StreamTexts[At], Number.Shown)) {
        Number.Index = At;
        StreamNumbers.push_back(Number);
      }
    }
  // The faulty lines of a text file among them go with them.
  StreamFaults.clear();
  const auto& Faults = StreamTarget->RowFaults;
  for (auto It = Faults.lower_bound(First); It != Faults.end() && It->first < End; ++It)
    StreamFaults.emplace(static_cast<int>(It->first), TRowFaultCopy{It->second.Reason, It->second.Extra});
  // Rows copied before the look-over has ended are not the import's yet: they may still change.
  if (StreamConfirmed) {
    S.Taken = std::max(S.Taken, End);
    Reading->Changed.notify_all(); // a reading thread held back may go on
  }
  StreamKnownEnd = static_cast<int>(std::min<int64_t>(S.LastValueRow + 1, 0x7FFFFFFF));
  StreamFirst = static_cast<int>(First) + 1;
  StreamCount = static_cast<int>(End - First);
}

void TWorkbookExcelObject::ShowCopiedNumbers() {
  for (const TDeferredNumber& Number : StreamNumbers)
    TsWorksheet::ShowDeferred(Number.Shown, ShownSettings, StreamTexts[Number.Index]);
  StreamNumbers.clear();
}

void TWorkbookExcelObject::DropTakenRows(uint32_t From, uint32_t End) {
  // Their extent still counts for the sheet's row count and width once the read ends.
  auto& Faults = StreamTarget->RowFaults;
  for (const TCell* Cell : TsCellEnumerator(&StreamTarget->Cells, From, 0, End - 1, 0xFFFFFFFFu, false)) {
    if (!HoldsValue(*Cell)) continue;
    Dropped.Rows = std::max(Dropped.Rows, static_cast<int>(std::min<uint32_t>(Cell->Row, 0x7FFFFFFE)) + 1);
    // A faulty line's values past the sheet's columns do not widen it (as in ExtentOfSheet).
    if (StreamTarget->RowHasExtraValues(Cell->Row)) continue;
    Dropped.Columns =
        std::max(Dropped.Columns, static_cast<int>(std::min<uint32_t>(Cell->Col, 0x7FFFFFFE)) + 1);
  }
  // A faulty row is a row even without a value (as in ExtentOfSheet).
  const auto FirstFault = Faults.lower_bound(From), EndFault = Faults.lower_bound(End);
  if (FirstFault != EndFault)
    Dropped.Rows = std::max(Dropped.Rows,
                            static_cast<int>(std::min<uint32_t>(std::prev(EndFault)->first, 0x7FFFFFFE)) + 1);
  StreamTarget->DropRows(From, End - 1);
  Faults.erase(FirstFault, EndFault);
  if (!DroppedSheet) DroppedFrom = From;
  DroppedSheet = StreamTarget;
  DroppedEnd = End;
  // The model no longer holds the whole sheet: the next Open reads the file again.
  LoadedFrom.reset();
}

std::vector<std::string> TWorkbookExcelObject::TakeReadMessages() {
  std::vector<std::string> Out;
  // An import that took fewer rows than the streamed sheet holds still owes the user what the
  // whole read finds (a whole read would have found it before the first row): the read ends first.
  // Asked before any row was taken (as an import asks right after opening), the stream goes on:
  // ending it there would read the whole sheet into memory before the first row.
  if (StreamTarget && StreamCount > 0) EndStreaming();
  if (Reading || StreamTarget || MessagesTaken || !Workbook) return Out;
  MessagesTaken = true;
  for (const std::string& Note : Workbook->NoteLog)
    Out.push_back(Note + " (" + FileName + ")");
  // Messages that differ only in their numbers (positions, counts) are one kind.
  struct TKind {
    std::string First;
    int Count = 0;
  };
  std::vector<TKind> Kinds;
  std::unordered_map<std::string, size_t> ByShape;
  for (const std::string& Text : Workbook->ErrorLog) {
    std::string Shape;
    for (char C : Text)
      if (C < '0' || C > '9')
        Shape += C;
      else if (Shape.empty() || Shape.back() != '#')
        Shape += '#';
    auto [It, Added] = ByShape.emplace(Shape, Kinds.size());
    if (Added) Kinds.push_back({Text, 0});
    ++Kinds[It->second].Count;
  }
  for (const TKind& K : Kinds) {
    std::string Line = "Warning: " + K.First + " (" + FileName + ")";
    if (K.Count > 1) Line += " (" + std::to_string(K.Count) + " times, the first shown)";
    Out.push_back(Line);
  }
  return Out;
}

std::optional<TWorkbookExcelObject::TFileStamp> TWorkbookExcelObject::StampOf(const std::string& Name) {
  // No stamp (and so a fresh read every time) for what cannot be looked at, such as a name
  // that is no file: the reader itself then reports why.
  std::error_code Error;
  TFileStamp Stamp;
  Stamp.Path = std::filesystem::canonical(Name, Error).string();
  if (Error) return std::nullopt;
  Stamp.Size = std::filesystem::file_size(Stamp.Path, Error);
  if (Error) return std::nullopt;
  Stamp.Modified = std::filesystem::last_write_time(Stamp.Path, Error);
  if (Error) return std::nullopt;
  return Stamp;
}

void TWorkbookExcelObject::ReadWorkbook() {
  Workbook->ReadFromFile(ReadName);
}

void TWorkbookExcelObject::LoadSheetNames() {
  int Count = Workbook->GetWorksheetCount();
  for (int I = 0; I < Count; ++I) {
    SheetNames.push_back(Workbook->GetWorksheetByIndex(I)->Name);
    WorkbookIndexes.push_back(I);
  }
}

bool TWorkbookExcelObject::IsSheetEmpty(int Index) {
  const TsWorksheet* Sheet = SheetAt(Index);
  if (Sheet && Sheet->CellsNotRead) return false;
  return TExcelObject::IsSheetEmpty(Index);
}

void TWorkbookExcelObject::SheetRemoved(int Index) {
  WorkbookIndexes.erase(WorkbookIndexes.begin() + Index);
}

bool TWorkbookExcelObject::RowFault(int Row, std::string& Reason, std::vector<std::string>& Extra) {
  // Only text files have faulty rows. A sheet still being read (its workbook changing on the
  // reading thread) is not looked at: its faults were copied with the rows.
  if (StreamTarget) {
    auto It = StreamFaults.find(Row - 1);
    if (It == StreamFaults.end()) return false;
    Reason = It->second.Reason;
    Extra = It->second.Extra;
    return true;
  }
  const TsWorksheet* Sheet = SheetAt(CurrentSheet);
  if (!Sheet || Sheet->RowFaults.empty() || Row < 1) return false;
  auto It = Sheet->RowFaults.find(static_cast<uint32_t>(Row - 1));
  if (It == Sheet->RowFaults.end()) return false;
  Reason = It->second.Reason;
  Extra = It->second.Extra;
  return true;
}

TsWorksheet* TWorkbookExcelObject::SheetAt(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(WorkbookIndexes.size())) return nullptr;
  return Workbook->GetWorksheetByIndex(WorkbookIndexes[Index]);
}

TWorkbookExcelObject::TExtent TWorkbookExcelObject::ExtentOf(int Index) {
  int WorkbookIndex =
      Index >= 0 && Index < static_cast<int>(WorkbookIndexes.size()) ? WorkbookIndexes[Index] : -1;
  return ExtentOfSheet(WorkbookIndex);
}

TWorkbookExcelObject::TExtent TWorkbookExcelObject::ExtentOfSheet(int WorkbookIndex) {
  auto It = Extents.find(WorkbookIndex);
  if (It != Extents.end()) return It->second;
  TExtent Extent;
  if (TsWorksheet* Sheet = WorkbookIndex >= 0 ? Workbook->GetWorksheetByIndex(WorkbookIndex) : nullptr) {
    // One walk over the sheet's cells, once per open.
    long long LastRow = -1, LastCol = -1;
    const auto& Map = Sheet->Cells.Map();
    for (auto P = Map.First(); P.Valid(); P = std::remove_reference_t<decltype(Map)>::Next(P)) {
      const TCell* Cell = P.Value();
      if (!HoldsValue(*Cell)) continue;
      LastRow = std::max<long long>(LastRow, Cell->Row);
      // A row with more values than the source's lines (a faulty line of a text file) fails on
      // its own; it does not widen the rows around it.
      if (Sheet->RowHasExtraValues(Cell->Row)) continue;
      LastCol = std::max<long long>(LastCol, Cell->Col);
    }
    // A faulty row fails as a row, also when it holds no value (a line of empty fields).
    if (!Sheet->RowFaults.empty()) LastRow = std::max<long long>(LastRow, Sheet->RowFaults.rbegin()->first);
    Extent.Rows = static_cast<int>(std::min<long long>(LastRow + 1, 0x7FFFFFFF));
    Extent.Columns = static_cast<int>(std::min<long long>(LastCol + 1, 0x7FFFFFFF));
    if (Sheet == DroppedSheet) {
      Extent.Rows = std::max(Extent.Rows, Dropped.Rows);
      Extent.Columns = std::max(Extent.Columns, Dropped.Columns);
    }
  }
  Extents[WorkbookIndex] = Extent;
  return Extent;
}

int TWorkbookExcelObject::GetRowCount(int Index) {
  return ExtentOf(Index).Rows;
}

std::vector<std::string> TWorkbookExcelObject::ReadFirstRow(int Index) {
  std::vector<std::string> Texts;
  TsWorksheet* Sheet = SheetAt(Index);
  if (!Sheet) return Texts;
  int Width = ExtentOf(Index).Columns;
  if (Width <= 0) return Texts;
  Texts.resize(static_cast<size_t>(Width));
  for (TCell* Cell : Sheet->Cells.GetRowEnumerator(0, 0, static_cast<uint32_t>(Width - 1)))
    if (static_cast<int>(Cell->Col) < Width) Texts[Cell->Col] = Sheet->ReadAsText(Cell);
  return Texts;
}

void TWorkbookExcelObject::SetCurrentSheet(int Index) {
  TExcelObject::SetCurrentSheet(Index);
  RowSheet = nullptr;
  CachedRow = -1;
}

void TWorkbookExcelObject::LoadRow(int Row) {
  RowSheet = SheetAt(CurrentSheet);
  if (RowSheet && RowSheet == DroppedSheet && static_cast<uint32_t>(Row - 1) >= DroppedFrom &&
      static_cast<uint32_t>(Row - 1) < DroppedEnd)
    RaiseDropped(*RowSheet, static_cast<uint32_t>(Row - 1));
  CachedRow = Row;
  std::fill(RowCells.begin(), RowCells.end(), nullptr);
  if (!RowSheet) return;
  auto It = FirstRows.find(SheetNames[CurrentSheet]);
  size_t Width = It == FirstRows.end() ? 0 : It->second.size();
  RowCells.resize(Width);
  if (Width == 0) return;
  for (TCell* Cell :
       RowSheet->Cells.GetRowEnumerator(static_cast<uint32_t>(Row - 1), 0, static_cast<uint32_t>(Width - 1)))
    RowCells[Cell->Col] = Cell;
}

std::string TWorkbookExcelObject::GetCellText(int Row, int Col) {
  std::string Text;
  ReadCellInto(Row, Col, Text);
  return Text;
}

void TWorkbookExcelObject::ReadCellInto(int Row, int Col, std::string& Out) {
  const std::string& Text = CellTextRef(Row, Col, Out);
  if (&Text != &Out) Out.assign(Text);
}

const std::string& TWorkbookExcelObject::CellTextRef(int Row, int Col, std::string& Buffer) {
  Buffer.clear();
  if (Row < 1 || Col < 1) return Buffer;
  if (StreamTarget && CurrentSheet == static_cast<int>(SheetNames.size()) - 1) {
    // Before the look-over has ended, the first run of rows is all that is handed out.
    if (!StreamConfirmed && Row - 1 > static_cast<int>(RowBatch)) ConfirmStream();
    if (StreamTarget && (Row < StreamFirst || Row >= StreamFirst + StreamCount)) CopyStreamedRows(Row);
    if (StreamTarget) {
      const std::string* Texts = StreamTexts.data() + static_cast<size_t>(Row - StreamFirst) * StreamWidth;
      if (!StreamConfirmed && !Peeked.count(Row))
        Peeked.emplace(Row, std::vector<std::string>(Texts, Texts + StreamWidth));
      // The streamed rows' texts were rendered once under the model lock: handed over as they are.
      return static_cast<size_t>(Col - 1) < StreamWidth ? Texts[Col - 1] : Buffer;
    }
  }
  TsWorksheet* Sheet = SheetAt(CurrentSheet);
  if (!Sheet) return Buffer;
  Sheet->ReadAsTextInto(CellOfSheet(*Sheet, Row, Col), Buffer);
  return Buffer;
}

const TCell* TWorkbookExcelObject::CellOfSheet(TsWorksheet& Sheet, int Row, int Col) {
  if (Row != CachedRow || &Sheet != RowSheet) LoadRow(Row);
  return static_cast<size_t>(Col - 1) < RowCells.size()
             ? RowCells[static_cast<size_t>(Col - 1)]
             : Sheet.FindCell(static_cast<uint32_t>(Row - 1), static_cast<uint32_t>(Col - 1));
}

bool TWorkbookExcelObject::CellValue(int Row, int Col, TCellValue& Out) {
  if (Row < 1 || Col < 1) return false;
  if (StreamTarget && CurrentSheet == static_cast<int>(SheetNames.size()) - 1) {
    // The same rows as the texts: copied under the model lock, read here without it.
    if (!StreamConfirmed && Row - 1 > static_cast<int>(RowBatch)) ConfirmStream();
    if (StreamTarget && (Row < StreamFirst || Row >= StreamFirst + StreamCount)) CopyStreamedRows(Row);
    if (StreamTarget) {
      if (static_cast<size_t>(Col - 1) >= StreamWidth) return false;
      const TStreamValue& V =
          StreamValues[static_cast<size_t>(Row - StreamFirst) * StreamWidth + static_cast<size_t>(Col - 1)];
      if (V.Holds) Out = V.Value;
      return V.Holds;
    }
  }
  TsWorksheet* Sheet = SheetAt(CurrentSheet);
  if (!Sheet) return false;
  return ValueOfCell(*Sheet, CellOfSheet(*Sheet, Row, Col), Out);
}

int TWorkbookExcelObject::CellDecimals(int Row, int Col) {
  if (Row < 1 || Col < 1) return -1;
  if (StreamTarget && CurrentSheet == static_cast<int>(SheetNames.size()) - 1) {
    // Asked for the few sampled rows only, after their texts: the copied rows carry no formats,
    // so the cell is looked up in the model, which keeps the first rows of a stream.
    if (Row < StreamFirst || Row >= StreamFirst + StreamCount) return -1;
    std::lock_guard<std::mutex> Lock(Reading->Mutex);
    // A read that started again (a failed format tried as another) emptied the model: the sheet
    // the rows were copied from is gone.
    if (Reading->Restarted || !Reading->StateOf(StreamTarget)) return -1;
    if (DroppedSheet == StreamTarget && static_cast<uint32_t>(Row - 1) >= DroppedFrom &&
        static_cast<uint32_t>(Row - 1) < DroppedEnd)
      return -1;
    return DecimalsOfCell(*StreamTarget, StreamTarget->FindCell(static_cast<uint32_t>(Row - 1),
                                                                static_cast<uint32_t>(Col - 1)));
  }
  TsWorksheet* Sheet = SheetAt(CurrentSheet);
  if (!Sheet) return -1;
  return DecimalsOfCell(*Sheet, CellOfSheet(*Sheet, Row, Col));
}
