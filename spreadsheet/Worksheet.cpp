/*
 * Keeps one sheet's cells, text runs, formulas, extents and view settings, and registers each
 * living sheet in a process-wide handle table so that a cell can find its sheet from a 32-bit
 * number instead of a pointer. Cells are made through AddCell's paths, which end in CellCreated or
 * AppendPlain and keep the four extent caches and the CellsMade counter current. Value writers
 * drop any formula first, set the content, store a format through the workbook's format lists
 * where one changes, and end in NoteChanged, which reaches the change callbacks only outside a
 * read. The constructor must register the handle before any cell is made, and the destructor frees
 * it only after images, rows and columns are gone.
 */
#include "spreadsheet/Worksheet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/rtl/StrUtils.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/NumFormatParser.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"

namespace {
// One shared empty run list, returned by reference wherever a cell has no runs, so that the
// reference stays valid after the call returns.
const TsRichTextParams NoRuns;
} // namespace

// ---- sheet handles -----------------------------------------------------------------------------

namespace {
// The living sheets by handle. A handle is reused once its sheet is gone. Looking one up takes
// no lock and the table never moves, so cells can be read on another thread than the one that
// makes and drops sheets.
class SheetTable {
public:
  // Reuses the most recently freed handle first, else takes the next new one; a chunk of 4096
  // slots is allocated the first time a handle falls in it. For example, handle 4097 lives in
  // chunk 1, slot 1.
  uint32_t Add(TsWorksheet* sheet) {
    std::lock_guard<std::mutex> lock(Mutex);
    uint32_t handle;
    if (!Free.empty()) {
      handle = Free.back();
      Free.pop_back();
    } else {
      // Next only grows and handle 0 is never given out, so at most 16,777,215 handles can be
      // issued before this throws.
      if (Next >= kChunk * kChunks) throw std::bad_alloc();
      handle = Next++;
      // The chunk is value-initialised, so every slot starts as nullptr; the release store pairs
      // with Get's acquire load, so a reader that sees the chunk also sees those null slots. Chunk
      // pointers are written only here under the mutex, which is why the relaxed load above is
      // enough.
      if (!Chunks[handle / kChunk].load(std::memory_order_relaxed))
        Chunks[handle / kChunk].store(new std::atomic<TsWorksheet*>[kChunk](), std::memory_order_release);
    }
    Chunks[handle / kChunk].load(std::memory_order_relaxed)[handle % kChunk].store(sheet,
                                                                                   std::memory_order_release);
    return handle;
  }

  // The slot is cleared before the handle joins the free list, so Get gives nullptr for it until
  // Add hands it out again.
  void Remove(uint32_t handle) {
    std::lock_guard<std::mutex> lock(Mutex);
    Chunks[handle / kChunk].load(std::memory_order_relaxed)[handle % kChunk].store(nullptr,
                                                                                   std::memory_order_release);
    Free.push_back(handle);
  }

  // Takes no lock: a handle past the table or in a chunk never allocated gives nullptr, and chunks
  // are never freed, so the chunk pointer read here stays valid.
  TsWorksheet* Get(uint32_t handle) const {
    if (handle / kChunk >= kChunks) return nullptr;
    const std::atomic<TsWorksheet*>* chunk = Chunks[handle / kChunk].load(std::memory_order_acquire);
    return chunk ? chunk[handle % kChunk].load(std::memory_order_acquire) : nullptr;
  }

private:
  static constexpr uint32_t kChunk = 4096;
  // 4096 chunks of 4096 slots is 16,777,216 slots.
  static constexpr uint32_t kChunks = 4096; // sheets alive at once: 16 million
  std::mutex Mutex;
  std::vector<uint32_t> Free;
  uint32_t Next = 1; // 0 means no sheet
  // Zero-initialised, so every chunk pointer starts as nullptr until Add allocates it.
  std::atomic<std::atomic<TsWorksheet*>*> Chunks[kChunks] = {};
};

// Never destroyed: sheets of static workbooks may go after everything else.
SheetTable& Sheets() {
  // Allocated and never deleted, so the table outlives every static object whose destructor may
  // still call Remove.
  static SheetTable* table = new SheetTable();
  return *table;
}
} // namespace

TsWorksheet* TsWorksheet::FromHandle(uint32_t handle) {
  // Handle 0 is the "no sheet" value and is answered without touching the table.
  return handle ? Sheets().Get(handle) : nullptr;
}

// ---- TCell -------------------------------------------------------------------------------------

TsWorksheet* TCell::Worksheet() const {
  // Resolves through the handle table, so a cell whose sheet has been destroyed gets nullptr
  // rather than a dangling pointer.
  return TsWorksheet::FromHandle(SheetHandle);
}

void TCell::SetWorksheet(const TsWorksheet* sheet) {
  SheetHandle = sheet ? sheet->Handle() : 0;
}

std::string_view TCell::TextValue() const {
  // TextId 0 stands for no text; other ids index the workbook's shared string pool, so a cell
  // without a sheet or workbook reads as empty.
  if (TextId == 0) return {};
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || !sheet->Workbook) return {};
  return sheet->Workbook->Strings().Get(TextId);
}

const TsRichTextParams& TCell::RichTextParams() const {
  // The HasRuns flag spares the hash look-up for the many cells that have no runs.
  if (!HasRuns) return NoRuns;
  const TsWorksheet* sheet = Worksheet();
  return sheet ? sheet->GetRichTextParams(this) : NoRuns;
}

// ---- construction ------------------------------------------------------------------------------

TsWorksheet::TsWorksheet() : PageLayout(std::make_unique<TsPageLayout>(this)) {
  Options = soShowGridLines | soShowHeaders | soAutoDetectCellType;
  Protection = spDefault;
  // Registered last, after the members are set up; cells made afterwards store this handle.
  SheetHandle = Sheets().Add(this);
}

TsWorksheet::~TsWorksheet() {
  // Images, rows and columns are removed while the handle still resolves, and the handle is freed
  // before the members, Cells included, are destroyed.
  RemoveAllImages();
  RemoveAllRows();
  RemoveAllCols();
  Sheets().Remove(SheetHandle);
}

void TsWorksheet::SetName(const std::string& name) {
  // An unchanged name, or a sheet not yet attached to a workbook, leaves Name untouched and
  // notifies no one.
  if (name == Name || !Workbook) return;
  Name = name;
  Workbook->SheetRenamed(this);
  // The workbook is told of the rename in every case; the rename callback runs only outside a read
  // and with notifications enabled.
  if (Workbook->ReadingFlag == 0) {
    // Formula texts that name this sheet would be rebuilt here while RenameLock is 0; formulas
    // are stored as written, so there is nothing to rebuild.
    if (Workbook->NotificationsEnabled() && Workbook->OnRenameWorksheet)
      Workbook->OnRenameWorksheet(Workbook, this);
  }
}

// ---- cells and extent --------------------------------------------------------------------------

TCell* TsWorksheet::GetCell(uint32_t row, uint32_t col) {
  // Never a plain look-up: a missing cell is created (FindCell is the look-up).
  return AddCell(row, col);
}

// A cache not yet computed is filled by a full scan through compute(true), which sets Valid
// itself; a computed one is only widened. For example, LastCol 5 and a new cell in column 9 give
// 9, while a new cell in column 3 leaves 5.
void TsWorksheet::Extend(ExtentCache& c, uint32_t index, bool first, uint32_t (TsWorksheet::*compute)(bool)) {
  if (!c.Valid) {
    (this->*compute)(true);
    return;
  }
  c.Value = first ? std::min(c.Value, index) : std::max(c.Value, index);
}

// What AddCell makes where AppendPlain could not: a cell past the last one still goes without a
// search where the arena block and the last leaf have room, but its extents are worked out in full.
TCell* TsWorksheet::AddCellAnyhow(uint32_t row, uint32_t col) {
  bool created = true;
  // TryAppend can still succeed here when row or column records exist, because AddCell skips
  // AppendPlain in that case. created stays true for an appended cell, while Cells.AddCell sets it
  // false when it finds an existing cell.
  TCell* cell = Cells.TryAppend(row, col, SheetHandle);
  if (!cell) cell = Cells.AddCell(row, col, &created);
  // Only a new cell gets a format and extends the extents; an existing cell keeps its own.
  if (created) CellCreated(cell, GetEffectiveFormatIndexOfNew(row, col));
  return cell;
}

int TsWorksheet::GetEffectiveFormatIndexOfNew(uint32_t row, uint32_t col) const {
  // Row formats take precedence: 0 means the row has none, and only then is the column's format
  // used.
  const int fi = GetRowFormatIndex(row);
  return fi != 0 ? fi : GetColFormatIndex(col);
}

TCell* TsWorksheet::AddCellAnyhow(uint32_t row, uint32_t col, int formatIndex) {
  bool created = true;
  TCell* cell = Cells.TryAppend(row, col, SheetHandle);
  if (!cell) cell = Cells.AddCell(row, col, &created);
  if (created) CellCreated(cell, formatIndex);
  return cell;
}

// Called after the cell is already in Cells, so a full scan run through Extend counts the new cell
// too.
void TsWorksheet::CellCreated(TCell* cell, int formatIndex) {
  cell->FormatIndex = formatIndex;
  ++CellsMade;
  // With none of them computed, all four are computed now from the same sheet.
  const bool none = !(FirstCol.Valid | FirstRow.Valid | LastCol.Valid | LastRow.Valid);
  Extend(FirstCol, cell->Col, true, &TsWorksheet::GetFirstColIndex);
  Extend(FirstRow, cell->Row, true, &TsWorksheet::GetFirstRowIndex);
  Extend(LastCol, cell->Col, false, &TsWorksheet::GetLastColIndex);
  Extend(LastRow, cell->Row, false, &TsWorksheet::GetLastRowIndex);
  if (none) NoteExtentsExact();
}

void TsWorksheet::NoteExtentsExact() {
  // Records the counters at the moment the caches matched the whole sheet; ExtentsStillExact
  // compares against them later.
  Exact = {true, Cells.Map().RemovalCount(), RowColRemovals, Cells.Count(), CellsMade};
}

// The cell count must have grown by exactly as many cells as AddCell made, so any cell added
// another way or any removal forces a rescan. Unsigned subtraction is fine because both counts
// only grow while the removal counters stay equal.
bool TsWorksheet::ExtentsStillExact() const {
  // Row and column records may be changed from outside the sheet's own calls: a sheet with any
  // is always computed again.
  return Exact.Set && FirstCol.Valid && FirstRow.Valid && LastCol.Valid && LastRow.Valid && Rows.empty() &&
         Cols.empty() && Exact.Removals == Cells.Map().RemovalCount() &&
         Exact.RowColRemovals == RowColRemovals && Cells.Count() - Exact.Cells == CellsMade - Exact.Made;
}

TCell* TsWorksheet::FindNextCellInRow(uint32_t row, uint32_t col) const {
  // The next existing cell of the row, found by one ordered step instead of column by column.
  uint32_t last = LastCol.Valid ? LastCol.Value : GetLastOccupiedColIndex();
  // Only the last column record is used to widen the bound; row records change nothing here.
  if (Rows.size() || Cols.size()) last = std::max(last, Cols.empty() ? 0u : Cols.rbegin()->first);
  // With col at or past the bound, no later cell can exist. For example, a row with cells in
  // columns 2 and 7 and a start column 2 enumerates columns 3 to 7 and returns the cell in column
  // 7.
  if (col >= last) return nullptr;
  auto e = Cells.GetRowEnumerator(row, col + 1, last);
  return e.MoveNext() ? e.Current() : nullptr;
}

TCell* TsWorksheet::FindNextCellInCol(uint32_t row, uint32_t col) const {
  uint32_t last = LastRow.Valid ? LastRow.Value : GetLastOccupiedRowIndex();
  if (!Rows.empty()) last = std::max(last, Rows.rbegin()->first);
  if (row >= last) return nullptr;
  auto e = Cells.GetColEnumerator(col, row + 1, last);
  return e.MoveNext() ? e.Current() : nullptr;
}

uint32_t TsWorksheet::GetLastOccupiedRowIndex() const {
  // The tree is ordered by row first, so its last cell has the greatest row. An empty sheet gives
  // 0, the same answer as a sheet whose only cells are in row 0.
  const TCell* c = Cells.GetLastCell();
  return c ? c->Row : 0;
}

uint32_t TsWorksheet::GetLastOccupiedColIndex() const {
  // Each cell must be visited, because in row-first order the widest column can be in any row.
  uint32_t m = 0;
  for (auto p = Cells.Map().First(); p.Valid(); p = TsRowColIndex<TCell>::Next(p))
    m = std::max(m, KeyCol(p.Key()));
  return m;
}

uint32_t TsWorksheet::GetLastRowIndex(bool force) {
  // force rescans even a valid cache; row records count as occupied rows too.
  if (!force && LastRow.Valid) return LastRow.Value;
  uint32_t v = GetLastOccupiedRowIndex();
  if (!Rows.empty()) v = std::max(v, Rows.rbegin()->first);
  LastRow = {v, true};
  return v;
}

uint32_t TsWorksheet::GetLastColIndex(bool force) {
  if (!force && LastCol.Valid) return LastCol.Value;
  uint32_t v = GetLastOccupiedColIndex();
  if (!Cols.empty()) v = std::max(v, Cols.rbegin()->first);
  LastCol = {v, true};
  return v;
}

uint32_t TsWorksheet::GetFirstRowIndex(bool force) {
  if (!force && FirstRow.Valid) return FirstRow.Value;
  const TCell* c = Cells.GetFirstCell();
  // An empty sheet with no row records gives 0xFFFFFFFF, which, being marked Valid, is still a
  // real answer.
  uint32_t v = c ? c->Row : 0xFFFFFFFFu;
  if (!Rows.empty()) v = std::min(v, Rows.begin()->first);
  FirstRow = {v, true};
  return v;
}

uint32_t TsWorksheet::GetFirstColIndex(bool force) {
  if (!force && FirstCol.Valid) return FirstCol.Value;
  uint32_t v = 0xFFFFFFFFu;
  for (auto p = Cells.Map().First(); p.Valid(); p = TsRowColIndex<TCell>::Next(p)) {
    v = std::min(v, KeyCol(p.Key()));
    // Column 0 cannot be beaten, so the scan stops early.
    if (v == 0) break;
  }
  if (!Cols.empty()) v = std::min(v, Cols.begin()->first);
  FirstCol = {v, true};
  return v;
}

void TsWorksheet::UpdateCaches() {
  // Skips the four full scans when nothing has happened since the last exact point that could have
  // made the caches stale.
  if (ExtentsStillExact()) return;
  GetFirstColIndex(true);
  GetFirstRowIndex(true);
  GetLastColIndex(true);
  GetLastRowIndex(true);
  NoteExtentsExact();
}

void TsWorksheet::ChangedCell(uint32_t row, uint32_t col) {
  // Only ReadingFlag equal to 1 silences changes; any other value notifies.
  if (!Workbook || Workbook->ReadingFlag == 1) return;
  // Automatic calculation (CalcLock 0 and boAutoCalc) has no formulas to evaluate here.
  if (Workbook->NotificationsEnabled() && OnChangeCell) OnChangeCell(this, row, col);
}

void TsWorksheet::ChangedFont(uint32_t row, uint32_t col) {
  if (Workbook && Workbook->ReadingFlag != 1 && Workbook->NotificationsEnabled() && OnChangeFont)
    OnChangeFont(this, row, col);
}

void TsWorksheet::ChangedRow(uint32_t row) {
  if (Workbook && Workbook->ReadingFlag != 1 && Workbook->NotificationsEnabled() && OnChangeRow)
    OnChangeRow(this, row);
}

void TsWorksheet::ChangedCol(uint32_t col) {
  if (Workbook && Workbook->ReadingFlag != 1 && Workbook->NotificationsEnabled() && OnChangeCol)
    OnChangeCol(this, col);
}

void TsWorksheet::DropRows(uint32_t first, uint32_t last) {
  if (first > last) return;
  // The callback runs for each cell before its record is released, so its runs and formula entries
  // are dropped while the pointer still identifies them.
  Cells.DeleteRows(first, last, [this](TCell* cell) {
    if (cell->HasRuns) Runs.erase(cell);
    if (cell->Flags & cfHasFormula) Formulas.DeleteFormula(cell);
  });
  // Their row records go too: a reader that gives every row a height (LibreOffice's files do)
  // would otherwise keep one record per row of the whole sheet.
  Rows.erase(Rows.lower_bound(first), last == 0xFFFFFFFFu ? Rows.end() : Rows.lower_bound(last + 1));
  // Bumping the counter and clearing Valid both force the next UpdateCaches into a full rescan.
  ++RowColRemovals;
  FirstRow.Valid = FirstCol.Valid = LastRow.Valid = LastCol.Valid = false;
}

// ---- text storage ------------------------------------------------------------------------------

void TsWorksheet::SetText(TCell* cell, std::string_view text) {
  // Identical texts share one pool id; without a workbook the cell gets id 0 and reads back as
  // empty.
  cell->TextId = Workbook ? Workbook->Strings().Intern(text) : 0;
}

void TsWorksheet::ReplaceRuns(TCell* cell, const TsRichTextParams& runs) {
  // An empty list removes the entry and clears the flag, keeping HasRuns equal to whether Runs
  // holds the cell.
  if (runs.empty()) {
    if (cell->HasRuns) Runs.erase(cell);
    cell->HasRuns = false;
    return;
  }
  Runs[cell] = runs;
  cell->HasRuns = true;
}

const TsRichTextParams& TsWorksheet::GetRichTextParams(const TCell* cell) const {
  if (!cell || !cell->HasRuns) return NoRuns;
  auto it = Runs.find(cell);
  return it == Runs.end() ? NoRuns : it->second;
}

// ---- value writers -----------------------------------------------------------------------------

void TsWorksheet::WriteText(TCell* cell, std::string_view text, const TsRichTextParams& runs) {
  if (!cell) return;
  std::string linkText;
  // An empty text on a hyperlinked cell shows the link target instead; a "file:" target is turned
  // into a file name first. linkText stays in scope because text then points into it.
  if (text.empty() && HasHyperlink(cell)) {
    if (const TsHyperlink* h = FindHyperlink(cell)) {
      linkText = h->Target;
      if (linkText.compare(0, 5, "file:") == 0) linkText = FileUriToFileName(linkText);
      text = linkText;
    }
  }
  // The formula goes first, so the cell holds a plain value afterwards.
  DeleteFormula(cell);
  SetText(cell, text);
  // An empty text makes the cell empty; runs are set only on non-empty text.
  if (text.empty()) {
    cell->ContentType = cctEmpty;
  } else {
    cell->ContentType = cctText;
    SetRuns(cell, runs);
  }
  NoteChanged(cell);
}

TCell* TsWorksheet::WriteTextAt(uint32_t row, uint32_t col, std::string_view text,
                                const TsRichTextParams& runs) {
  TCell* c = GetCell(row, col);
  WriteText(c, text, runs);
  return c;
}

TCell* TsWorksheet::WriteNumberAt(uint32_t row, uint32_t col, double value) {
  TCell* c = GetCell(row, col);
  WriteNumber(c, value);
  return c;
}

void TsWorksheet::SetNumberFormatString(TsCellFormat& fmt, const std::string& formatString) {
  // The workbook returns the index of the format string, shared with other cells that use the same
  // string.
  fmt.NumberFormatIndex = Workbook->AddNumberFormat(formatString);
  fmt.Include(uffNumberFormat);
}

void TsWorksheet::RemoveNumberFormat(TsCellFormat& fmt) {
  // -1 marks "no number format", together with the cleared uffNumberFormat flag.
  fmt.NumberFormatIndex = -1;
  fmt.Exclude(uffNumberFormat);
}

void TsWorksheet::StoreFormat(TCell* cell, const TsCellFormat& fmt) {
  // The format is added to the workbook's list, which gives back the index stored in the cell.
  cell->FormatIndex = Workbook->AddCellFormat(fmt);
}

const TsCellFormat& TsWorksheet::CellFormatOf(const TCell* cell) const {
  // A null cell reads format 0.
  return *Workbook->GetPointerToCellFormat(cell ? cell->FormatIndex : 0);
}

void TsWorksheet::WriteNumberWithDecimals(TCell* cell, double value, TsNumberFormat nf, uint8_t decimals,
                                          int32_t minIntDigits) {
  // Checked before the null test, so an incompatible kind throws even for a null cell.
  if (IsCurrencyFormat(nf) || IsDateTimeFormat(nf))
    throw ESpreadsheet("Trying to use an incompatible number format.");
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctNumber;
  cell->NumberValue = value;
  TsCellFormat fmt = CellFormatOf(cell);
  fmt.NumberFormat = nf;
  if (nf == nfGeneral) {
    RemoveNumberFormat(fmt);
  } else if (nf == nfFraction) {
    int d = decimals == 0 ? 1 : decimals;
    std::string q(static_cast<size_t>(d), '?');
    SetNumberFormatString(fmt, "# " + q + "/" + q);
  } else {
    SetNumberFormatString(fmt, BuildNumberFormatString(nf, Workbook->FormatSettings, decimals, minIntDigits));
  }
  StoreFormat(cell, fmt);
  NoteChanged(cell);
}

void TsWorksheet::WriteNumberWithFormatString(TCell* cell, double value, TsNumberFormat nf,
                                              const std::string& formatString) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctNumber;
  cell->NumberValue = value;
  // The string is parsed under the workbook's settings; an unparsable or date-time string throws
  // after the value has already been written to the cell.
  TsNumFormatParser parser(formatString, Workbook->FormatSettings);
  if (parser.Status() != nfpOk)
    throw ESpreadsheet(platform::rtl::Format1("No valid number format string (%s).", formatString));
  if (parser.IsDateTimeFormat()) throw ESpreadsheet("Trying to use an incompatible number format.");
  TsCellFormat fmt = CellFormatOf(cell);
  // With nfGeneral the string is ignored and the number format removed.
  if (nf != nfGeneral)
    SetNumberFormatString(fmt, formatString);
  else
    RemoveNumberFormat(fmt);
  StoreFormat(cell, fmt);
  NoteChanged(cell);
}

void TsWorksheet::WriteCurrency(TCell* cell, double value, TsNumberFormat nf,
                                const std::string& formatString) {
  if (!IsCurrencyFormat(nf))
    throw ESpreadsheet("[TsWorksheet.WriteCurrency] ANumFormat can only be nfCurrency or nfCurrencyRed");
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctNumber;
  cell->NumberValue = value;
  TsCellFormat fmt = CellFormatOf(cell);
  SetNumberFormatString(fmt, formatString);
  StoreFormat(cell, fmt);
  NoteChanged(cell);
}

void TsWorksheet::WriteCurrencyWithSymbol(TCell* cell, double value, TsNumberFormat nf, int decimals,
                                          const std::string& currencySymbol, int posCurrFormat,
                                          int negCurrFormat) {
  const TFormatSettings& fs = Workbook->FormatSettings;
  // Each negative argument, and the symbol "?", falls back to the workbook's format settings.
  if (decimals < 0) decimals = fs.CurrencyDecimals;
  std::string symbol = currencySymbol == "?" ? fs.CurrencyString : currencySymbol;
  if (posCurrFormat < 0) posCurrFormat = fs.CurrencyFormat;
  if (negCurrFormat < 0) negCurrFormat = fs.NegCurrFormat;
  // The symbol is passed to AddCurrencySymbol before the format string is built from it.
  AddCurrencySymbol(symbol);
  std::string f = BuildCurrencyFormatString(nf, fs, decimals, posCurrFormat, negCurrFormat, symbol, false);
  WriteCurrency(cell, value, nf, f);
}

void TsWorksheet::WriteBlank(TCell* cell, bool keepFormula) {
  if (!cell) return;
  if (!keepFormula) DeleteFormula(cell);
  // A hyperlinked cell is not blanked: it goes through WriteText, which shows the link target.
  if (HasHyperlink(cell)) {
    WriteText(cell, std::string_view());
    return;
  }
  cell->ContentType = cctEmpty;
  NoteChanged(cell);
}

TCell* TsWorksheet::WriteBlankAt(uint32_t row, uint32_t col, bool keepFormula) {
  TCell* c = GetCell(row, col);
  WriteBlank(c, keepFormula);
  return c;
}

TCell* TsWorksheet::WriteBoolValueAt(uint32_t row, uint32_t col, bool value) {
  TCell* c = GetCell(row, col);
  WriteBoolValue(c, value);
  return c;
}

void TsWorksheet::WriteDateTime(TCell* cell, double value) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctDateTime;
  cell->DateTimeValue = value;
  // A value written here is never flagged as Excel's 29 February 1900.
  cell->Flags &= ~cfExcelLeapDay;
  NoteChanged(cell);
}

TCell* TsWorksheet::WriteDateTimeAt(uint32_t row, uint32_t col, double value) {
  TCell* c = GetCell(row, col);
  WriteDateTime(c, value);
  return c;
}

TsNumberFormat TsWorksheet::CheckDateTimeFormat(const std::string& f) {
  const TFormatSettings& fs = Workbook->FormatSettings;
  // A change of the workbook settings empties the cache, since the same text may parse to another
  // kind under other settings.
  if (!(CheckedDateSettings == fs)) {
    CheckedDateFormats.clear();
    CheckedDateSettings = fs;
  }
  for (const CheckedDateFormat& known : CheckedDateFormats)
    if (known.Text == f) return known.Kind;
  TsNumFormatParser parser(f, fs);
  if (parser.Status() != nfpOk)
    throw ESpreadsheet(platform::rtl::Format1("No valid number format string (%s).", f));
  if (!parser.IsDateTimeFormat())
    throw ESpreadsheet(platform::rtl::Format1("Trying to use an incompatible date/time format (%s).", f));
  // At most 8 entries are kept; the oldest goes first.
  if (CheckedDateFormats.size() == 8) CheckedDateFormats.erase(CheckedDateFormats.begin());
  CheckedDateFormats.push_back({f, parser.GetNumFormat()});
  return parser.GetNumFormat();
}

void TsWorksheet::WriteDateTimeWithFormat(TCell* cell, double value, TsNumberFormat nf,
                                          const std::string& formatString) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctDateTime;
  cell->DateTimeValue = value;
  // Under nfGeneral the kind follows the value: no whole part (0.5, or 0) gives nfLongTime, no
  // fraction part (45000.0) gives nfShortDate, and anything else (45000.25) stays general.
  if (nf == nfGeneral) {
    if (std::trunc(value) == 0)
      nf = nfLongTime;
    else if (value - std::trunc(value) == 0)
      nf = nfShortDate;
  }
  std::string f = formatString;
  // With no string given, one is built from the kind; a given interval string gets its hour
  // brackets added.
  if (f.empty())
    f = BuildDateTimeFormatString(nf, Workbook->FormatSettings, "");
  else if (nf == nfTimeInterval)
    f = AddIntervalBrackets(f);
  if (!f.empty()) {
    const TsNumberFormat kind = CheckDateTimeFormat(f);
    // nfCustom takes the kind the parser found in the string.
    if (nf == nfCustom) nf = kind;
  }
  TsCellFormat fmt = CellFormatOf(cell);
  fmt.Include(uffNumberFormat);
  fmt.NumberFormat = nf;
  fmt.NumberFormatStr = f;
  fmt.NumberFormatIndex = Workbook->AddNumberFormat(f);
  StoreFormat(cell, fmt);
  NoteChanged(cell);
}

void TsWorksheet::WriteErrorValue(TCell* cell, TsErrorValue value) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctError;
  cell->ErrorValue = value;
  NoteChanged(cell);
}

TCell* TsWorksheet::WriteErrorValueAt(uint32_t row, uint32_t col, TsErrorValue value) {
  TCell* c = GetCell(row, col);
  WriteErrorValue(c, value);
  return c;
}

void TsWorksheet::WriteNumberFormat(TCell* cell, TsNumberFormat nf, const std::string& formatString) {
  if (!cell) return;
  TsCellFormat fmt = CellFormatOf(cell);
  bool wasText = false;
  bool isTextNow = false;
  std::string shown;
  // The text shown under the old format is taken before the format changes, so switching to "@"
  // keeps what the cell displayed as its text.
  if (nf != nfGeneral) {
    wasText = fmt.Uses(uffNumberFormat) && IsTextParams(Workbook->GetNumberFormat(fmt.NumberFormatIndex));
    shown = ReadAsText(cell);
    fmt.Include(uffNumberFormat);
    // Without a format string, one is built from the kind with decimals -1 and one integer digit.
    std::string f =
        formatString.empty() ? BuildNumberFormatString(nf, Workbook->FormatSettings, -1, 1) : formatString;
    isTextNow = f == "@";
    fmt.NumberFormatIndex = Workbook->AddNumberFormat(f);
  } else {
    RemoveNumberFormat(fmt);
  }
  StoreFormat(cell, fmt);
  if (isTextNow) {
    WriteText(cell, shown);
  } else if (wasText) {
    std::string text(cell->TextValue());
    WriteCellValueAsString(cell, text, Workbook->FormatSettings);
  }
  NoteChanged(cell);
}

void TsWorksheet::WriteFractionFormat(TCell* cell, bool mixed, int numeratorDigits, int denominatorDigits) {
  if (!cell) return;
  TsCellFormat fmt = CellFormatOf(cell);
  SetNumberFormatString(fmt, BuildFractionFormatString(mixed, numeratorDigits, denominatorDigits));
  StoreFormat(cell, fmt);
  NoteChanged(cell);
}

void TsWorksheet::DeleteFormulaOf(TCell* cell) {
  // While the workbook's FormulaLock is nonzero, or without a workbook, the formula and its flags
  // stay.
  if (!Workbook || Workbook->FormulaLock != 0) return;
  Formulas.DeleteFormula(cell);
  cell->Flags &= ~(cfHasFormula | cf3dFormula);
}

void TsWorksheet::WriteFormula(TCell* cell, const std::string& formula, bool /*localized*/, bool /*r1c1*/) {
  if (!cell) return;
  if (formula.empty()) {
    DeleteFormula(cell);
    return;
  }
  // With boIgnoreFormulas the text is not stored, yet the cell is still marked as a formula below.
  if (!(Workbook->Options & boIgnoreFormulas)) {
    // Formulas are kept as written (without the leading "="); nothing here evaluates them.
    std::string text = formula[0] == '=' ? formula.substr(1) : formula;
    Formulas.AddFormula(cell->Row, cell->Col, text);
    // A '!' marks a reference to another sheet: "=Sheet2!A1" is stored as "Sheet2!A1" with
    // cf3dFormula set.
    if (text.find('!') != std::string::npos)
      cell->Flags |= cf3dFormula;
    else
      cell->Flags &= ~cf3dFormula;
  }
  cell->ContentType = cctFormula;
  cell->Flags |= cfHasFormula;
  NoteChanged(cell);
}

TCell* TsWorksheet::WriteFormulaAt(uint32_t row, uint32_t col, const std::string& formula, bool localized,
                                   bool r1c1) {
  TCell* c = GetCell(row, col);
  WriteFormula(c, formula, localized, r1c1);
  return c;
}

// ---- sheet settings ----------------------------------------------------------------------------

void TsWorksheet::SetBiDiMode(TsBiDiMode mode) {
  // Unchanged values return early and do not notify the workbook.
  if (mode == BiDiMode) return;
  BiDiMode = mode;
  Workbook->ChangedWorksheet(this);
}

void TsWorksheet::Protect(bool on) {
  // Unlike the other setters, the workbook is notified even when the protection does not change.
  if (on)
    Options |= soProtected;
  else
    Options &= ~soProtected;
  Workbook->ChangedWorksheet(this);
}

void TsWorksheet::SetTabColor(TsColor color) {
  if (color == TabColor) return;
  TabColor = color;
  Workbook->ChangedWorksheet(this);
}

void TsWorksheet::SetZoomFactor(double factor) {
  if (factor == ZoomFactor) return;
  ZoomFactor = factor;
  // The zoom callback does not check whether notifications are enabled.
  if (OnZoom) OnZoom(this);
}

void TsWorksheet::SelectCell(uint32_t row, uint32_t col) {
  if (const TCell* c = FindCell(row, col)) {
    uint32_t r1, c1, r2, c2;
    // Inside a merged range only the column moves, to the range's first column; the row stays as
    // given.
    if (FindMergedRange(c, r1, c1, r2, c2)) col = c1;
  }
  ActiveCellRow = row;
  ActiveCellCol = col;
  if (Workbook->NotificationsEnabled() && OnSelectCell) OnSelectCell(this, row, col);
}
