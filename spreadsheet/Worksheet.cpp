#include "spreadsheet/Worksheet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/HTMLAnalyzer.h"
#include "spreadsheet/Images.h"
#include "spreadsheet/NumFormatParser.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/Workbook.h"

namespace {
const TsRichTextParams NoRuns;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///home/a%20b/x.xlsx" -> "/home/a b/x.xlsx". The path delimiter of this platform is "/"
// already, so only the scheme, an empty or "localhost" host and the escapes go.
std::string FileUriToFileName(const std::string& uri) {
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    rest.erase(0, 2);
    if (rest.compare(0, 9, "localhost") == 0 && (rest.size() == 9 || rest[9] == '/')) rest.erase(0, 9);
  }
  std::string out;
  out.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      out += rest[i] == '\\' ? '/' : rest[i];
    }
  }
  return out;
}

bool StartsWithLowerFile(const std::string& s) {
  if (s.size() < 5) return false;
  std::string head = s.substr(0, 5);
  for (char& c : head)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return head == "file:";
}

} // namespace

// ---- sheet handles -----------------------------------------------------------------------------

namespace {
// The living sheets by handle. A handle is reused once its sheet is gone. Looking one up takes
// no lock and the table never moves, so cells can be read on another thread than the one that
// makes and drops sheets.
class SheetTable {
public:
  uint32_t Add(TsWorksheet* sheet) {
    std::lock_guard<std::mutex> lock(Mutex);
    uint32_t handle;
    if (!Free.empty()) {
      handle = Free.back();
      Free.pop_back();
    } else {
      if (Next >= kChunk * kChunks) throw std::bad_alloc();
      handle = Next++;
      if (!Chunks[handle / kChunk].load(std::memory_order_relaxed))
        Chunks[handle / kChunk].store(new std::atomic<TsWorksheet*>[kChunk](), std::memory_order_release);
    }
    Chunks[handle / kChunk].load(std::memory_order_relaxed)[handle % kChunk].store(sheet,
                                                                                   std::memory_order_release);
    return handle;
  }

  void Remove(uint32_t handle) {
    std::lock_guard<std::mutex> lock(Mutex);
    Chunks[handle / kChunk].load(std::memory_order_relaxed)[handle % kChunk].store(nullptr,
                                                                                   std::memory_order_release);
    Free.push_back(handle);
  }

  TsWorksheet* Get(uint32_t handle) const {
    if (handle / kChunk >= kChunks) return nullptr;
    const std::atomic<TsWorksheet*>* chunk = Chunks[handle / kChunk].load(std::memory_order_acquire);
    return chunk ? chunk[handle % kChunk].load(std::memory_order_acquire) : nullptr;
  }

private:
  static constexpr uint32_t kChunk = 4096;
  static constexpr uint32_t kChunks = 4096; // sheets alive at once: 16 million
  std::mutex Mutex;
  std::vector<uint32_t> Free;
  uint32_t Next = 1; // 0 means no sheet
  std::atomic<std::atomic<TsWorksheet*>*> Chunks[kChunks] = {};
};

// Never destroyed: sheets of static workbooks may go after everything else.
SheetTable& Sheets() {
  static SheetTable* table = new SheetTable();
  return *table;
}
} // namespace

TsWorksheet* TsWorksheet::FromHandle(uint32_t handle) {
  return handle ? Sheets().Get(handle) : nullptr;
}

// ---- TCell -------------------------------------------------------------------------------------

TsWorksheet* TCell::Worksheet() const {
  return TsWorksheet::FromHandle(SheetHandle);
}

void TCell::SetWorksheet(const TsWorksheet* sheet) {
  SheetHandle = sheet ? sheet->Handle() : 0;
}

std::string_view TCell::TextValue() const {
  if (TextId == 0) return {};
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || !sheet->Workbook) return {};
  return sheet->Workbook->Strings().Get(TextId);
}

const TsRichTextParams& TCell::RichTextParams() const {
  if (!HasRuns) return NoRuns;
  const TsWorksheet* sheet = Worksheet();
  return sheet ? sheet->GetRichTextParams(this) : NoRuns;
}

// ---- construction ------------------------------------------------------------------------------

TsWorksheet::TsWorksheet() : PageLayout(std::make_unique<TsPageLayout>(this)) {
  Options = soShowGridLines | soShowHeaders | soAutoDetectCellType;
  Protection = spDefault;
  SheetHandle = Sheets().Add(this);
}

TsWorksheet::~TsWorksheet() {
  RemoveAllImages();
  RemoveAllRows();
  RemoveAllCols();
  Sheets().Remove(SheetHandle);
}

void TsWorksheet::SetName(const std::string& name) {
  if (name == Name || !Workbook) return;
  Name = name;
  Workbook->SheetRenamed(this);
  if (Workbook->ReadingFlag == 0) {
    // Formula texts that name this sheet would be rebuilt here while RenameLock is 0; formulas
    // are stored as written, so there is nothing to rebuild.
    if (Workbook->NotificationsEnabled() && Workbook->OnRenameWorksheet)
      Workbook->OnRenameWorksheet(Workbook, this);
  }
}

// ---- cells and extent --------------------------------------------------------------------------

TCell* TsWorksheet::GetCell(uint32_t row, uint32_t col) {
  return AddCell(row, col);
}

void TsWorksheet::Extend(ExtentCache& c, uint32_t index, bool first, uint32_t (TsWorksheet::*compute)(bool)) {
  if (!c.Valid) {
    (this->*compute)(true);
    return;
  }
  c.Value = first ? std::min(c.Value, index) : std::max(c.Value, index);
}

// A new cell of format 0 past every other cell (Cells.TryAppend made it), whose extent caches
// are computed: no cell lies in a later row, and the first row had a cell already.
inline void TsWorksheet::Appended(TCell* cell) {
  if (!(FirstCol.Valid & FirstRow.Valid & LastCol.Valid & LastRow.Valid)) {
    CellCreated(cell, 0);
    return;
  }
  FirstCol.Value = std::min(FirstCol.Value, cell->Col);
  LastCol.Value = std::max(LastCol.Value, cell->Col);
  LastRow.Value = std::max(LastRow.Value, cell->Row);
}

TCell* TsWorksheet::AddCell(uint32_t row, uint32_t col) {
  if (TCell* cell = Cells.TryAppend(row, col, SheetHandle)) {
    if (Rows.empty() && Cols.empty())
      Appended(cell);
    else
      CellCreated(cell, GetEffectiveFormatIndexOfNew(row, col));
    return cell;
  }
  bool created = false;
  TCell* cell = Cells.AddCell(row, col, &created);
  if (!created) return cell;
  CellCreated(cell, GetEffectiveFormatIndexOfNew(row, col));
  return cell;
}

int TsWorksheet::GetEffectiveFormatIndexOfNew(uint32_t row, uint32_t col) const {
  const int fi = GetRowFormatIndex(row);
  return fi != 0 ? fi : GetColFormatIndex(col);
}

TCell* TsWorksheet::AddCell(uint32_t row, uint32_t col, int formatIndex) {
  if (TCell* cell = Cells.TryAppend(row, col, SheetHandle)) {
    if (formatIndex == 0)
      Appended(cell);
    else
      CellCreated(cell, formatIndex);
    return cell;
  }
  bool created = false;
  TCell* cell = Cells.AddCell(row, col, &created);
  if (created) CellCreated(cell, formatIndex);
  return cell;
}

void TsWorksheet::CellCreated(TCell* cell, int formatIndex) {
  cell->FormatIndex = formatIndex;
  Extend(FirstCol, cell->Col, true, &TsWorksheet::GetFirstColIndex);
  Extend(FirstRow, cell->Row, true, &TsWorksheet::GetFirstRowIndex);
  Extend(LastCol, cell->Col, false, &TsWorksheet::GetLastColIndex);
  Extend(LastRow, cell->Row, false, &TsWorksheet::GetLastRowIndex);
}

TCell* TsWorksheet::FindNextCellInRow(uint32_t row, uint32_t col) const {
  // The next existing cell of the row, found by one ordered step instead of column by column.
  uint32_t last = LastCol.Valid ? LastCol.Value : GetLastOccupiedColIndex();
  if (Rows.size() || Cols.size()) last = std::max(last, Cols.empty() ? 0u : Cols.rbegin()->first);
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
  const TCell* c = Cells.GetLastCell();
  return c ? c->Row : 0;
}

uint32_t TsWorksheet::GetLastOccupiedColIndex() const {
  uint32_t m = 0;
  for (auto p = Cells.Map().First(); p.Valid(); p = TsRowColIndex<TCell>::Next(p))
    m = std::max(m, KeyCol(p.Key()));
  return m;
}

uint32_t TsWorksheet::GetLastRowIndex(bool force) {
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
    if (v == 0) break;
  }
  if (!Cols.empty()) v = std::min(v, Cols.begin()->first);
  FirstCol = {v, true};
  return v;
}

void TsWorksheet::UpdateCaches() {
  GetFirstColIndex(true);
  GetFirstRowIndex(true);
  GetLastColIndex(true);
  GetLastRowIndex(true);
}

void TsWorksheet::ChangedCell(uint32_t row, uint32_t col) {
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
  Cells.DeleteRows(first, last, [this](TCell* cell) {
    if (cell->HasRuns) Runs.erase(cell);
    if (cell->Flags & cfHasFormula) Formulas.DeleteFormula(cell);
  });
  // Their row records go too: a reader that gives every row a height (LibreOffice's files do)
  // would otherwise keep one record per row of the whole sheet.
  Rows.erase(Rows.lower_bound(first), last == 0xFFFFFFFFu ? Rows.end() : Rows.lower_bound(last + 1));
  FirstRow.Valid = FirstCol.Valid = LastRow.Valid = LastCol.Valid = false;
}

// ---- text storage ------------------------------------------------------------------------------

void TsWorksheet::SetText(TCell* cell, std::string_view text) {
  cell->TextId = Workbook ? Workbook->Strings().Intern(text) : 0;
}

void TsWorksheet::ReplaceRuns(TCell* cell, const TsRichTextParams& runs) {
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
  if (text.empty() && HasHyperlink(cell)) {
    if (const TsHyperlink* h = FindHyperlink(cell)) {
      linkText = h->Target;
      if (linkText.compare(0, 5, "file:") == 0) linkText = FileUriToFileName(linkText);
      text = linkText;
    }
  }
  DeleteFormula(cell);
  SetText(cell, text);
  if (text.empty()) {
    cell->ContentType = cctEmpty;
  } else {
    cell->ContentType = cctText;
    SetRuns(cell, runs);
  }
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WritePooledText(TCell* cell, uint32_t textId, const TsRichTextParams& runs) {
  if (!cell) return;
  if (textId == 0) { // the empty text, which may take a hyperlink's target
    WriteText(cell, std::string_view(), runs);
    return;
  }
  DeleteFormula(cell);
  cell->TextId = textId;
  cell->ContentType = cctText;
  SetRuns(cell, runs);
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteTextAt(uint32_t row, uint32_t col, std::string_view text,
                                const TsRichTextParams& runs) {
  TCell* c = GetCell(row, col);
  WriteText(c, text, runs);
  return c;
}

void TsWorksheet::WriteNumber(TCell* cell, double value) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctNumber;
  cell->NumberValue = value;
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteNumberAt(uint32_t row, uint32_t col, double value) {
  TCell* c = GetCell(row, col);
  WriteNumber(c, value);
  return c;
}

void TsWorksheet::SetNumberFormatString(TsCellFormat& fmt, const std::string& formatString) {
  fmt.NumberFormatIndex = Workbook->AddNumberFormat(formatString);
  fmt.Include(uffNumberFormat);
}

void TsWorksheet::RemoveNumberFormat(TsCellFormat& fmt) {
  fmt.NumberFormatIndex = -1;
  fmt.Exclude(uffNumberFormat);
}

void TsWorksheet::StoreFormat(TCell* cell, const TsCellFormat& fmt) {
  cell->FormatIndex = Workbook->AddCellFormat(fmt);
}

const TsCellFormat& TsWorksheet::CellFormatOf(const TCell* cell) const {
  return *Workbook->GetPointerToCellFormat(cell ? cell->FormatIndex : 0);
}

void TsWorksheet::WriteNumberWithDecimals(TCell* cell, double value, TsNumberFormat nf, uint8_t decimals,
                                          int32_t minIntDigits) {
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
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteNumberWithFormatString(TCell* cell, double value, TsNumberFormat nf,
                                              const std::string& formatString) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctNumber;
  cell->NumberValue = value;
  TsNumFormatParser parser(formatString, Workbook->FormatSettings);
  if (parser.Status() != nfpOk)
    throw ESpreadsheet(platform::rtl::Format1("No valid number format string (%s).", formatString));
  if (parser.IsDateTimeFormat()) throw ESpreadsheet("Trying to use an incompatible number format.");
  TsCellFormat fmt = CellFormatOf(cell);
  if (nf != nfGeneral)
    SetNumberFormatString(fmt, formatString);
  else
    RemoveNumberFormat(fmt);
  StoreFormat(cell, fmt);
  ChangedCell(cell->Row, cell->Col);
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
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteCurrencyWithSymbol(TCell* cell, double value, TsNumberFormat nf, int decimals,
                                          const std::string& currencySymbol, int posCurrFormat,
                                          int negCurrFormat) {
  const TFormatSettings& fs = Workbook->FormatSettings;
  if (decimals < 0) decimals = fs.CurrencyDecimals;
  std::string symbol = currencySymbol == "?" ? fs.CurrencyString : currencySymbol;
  if (posCurrFormat < 0) posCurrFormat = fs.CurrencyFormat;
  if (negCurrFormat < 0) negCurrFormat = fs.NegCurrFormat;
  AddCurrencySymbol(symbol);
  std::string f = BuildCurrencyFormatString(nf, fs, decimals, posCurrFormat, negCurrFormat, symbol, false);
  WriteCurrency(cell, value, nf, f);
}

void TsWorksheet::WriteBlank(TCell* cell, bool keepFormula) {
  if (!cell) return;
  if (!keepFormula) DeleteFormula(cell);
  if (HasHyperlink(cell)) {
    WriteText(cell, std::string_view());
    return;
  }
  cell->ContentType = cctEmpty;
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteBlankAt(uint32_t row, uint32_t col, bool keepFormula) {
  TCell* c = GetCell(row, col);
  WriteBlank(c, keepFormula);
  return c;
}

void TsWorksheet::WriteBoolValue(TCell* cell, bool value) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctBool;
  cell->BoolValue = value;
  ChangedCell(cell->Row, cell->Col);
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
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteDateTimeAt(uint32_t row, uint32_t col, double value) {
  TCell* c = GetCell(row, col);
  WriteDateTime(c, value);
  return c;
}

TsNumberFormat TsWorksheet::CheckDateTimeFormat(const std::string& f) {
  const TFormatSettings& fs = Workbook->FormatSettings;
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
  if (nf == nfGeneral) {
    if (std::trunc(value) == 0)
      nf = nfLongTime;
    else if (value - std::trunc(value) == 0)
      nf = nfShortDate;
  }
  std::string f = formatString;
  if (f.empty())
    f = BuildDateTimeFormatString(nf, Workbook->FormatSettings, "");
  else if (nf == nfTimeInterval)
    f = AddIntervalBrackets(f);
  if (!f.empty()) {
    const TsNumberFormat kind = CheckDateTimeFormat(f);
    if (nf == nfCustom) nf = kind;
  }
  TsCellFormat fmt = CellFormatOf(cell);
  fmt.Include(uffNumberFormat);
  fmt.NumberFormat = nf;
  fmt.NumberFormatStr = f;
  fmt.NumberFormatIndex = Workbook->AddNumberFormat(f);
  StoreFormat(cell, fmt);
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteErrorValue(TCell* cell, TsErrorValue value) {
  if (!cell) return;
  DeleteFormula(cell);
  cell->ContentType = cctError;
  cell->ErrorValue = value;
  ChangedCell(cell->Row, cell->Col);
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
  if (nf != nfGeneral) {
    wasText = fmt.Uses(uffNumberFormat) && IsTextParams(Workbook->GetNumberFormat(fmt.NumberFormatIndex));
    shown = ReadAsText(cell);
    fmt.Include(uffNumberFormat);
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
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteFractionFormat(TCell* cell, bool mixed, int numeratorDigits, int denominatorDigits) {
  if (!cell) return;
  TsCellFormat fmt = CellFormatOf(cell);
  SetNumberFormatString(fmt, BuildFractionFormatString(mixed, numeratorDigits, denominatorDigits));
  StoreFormat(cell, fmt);
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::DeleteFormulaOf(TCell* cell) {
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
  if (!(Workbook->Options & boIgnoreFormulas)) {
    // Formulas are kept as written (without the leading "="); nothing here evaluates them.
    std::string text = formula[0] == '=' ? formula.substr(1) : formula;
    Formulas.AddFormula(cell->Row, cell->Col, text);
    if (text.find('!') != std::string::npos)
      cell->Flags |= cf3dFormula;
    else
      cell->Flags &= ~cf3dFormula;
  }
  cell->ContentType = cctFormula;
  cell->Flags |= cfHasFormula;
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteFormulaAt(uint32_t row, uint32_t col, const std::string& formula, bool localized,
                                   bool r1c1) {
  TCell* c = GetCell(row, col);
  WriteFormula(c, formula, localized, r1c1);
  return c;
}

// ---- reading as text ---------------------------------------------------------------------------

std::string TsWorksheet::ReadAsText(const TCell* cell) const {
  std::string result;
  if (cell && Workbook) ReadAsTextChecked(cell, Workbook->FormatSettings, result);
  return result;
}

void TsWorksheet::ReadAsTextInto(const TCell* cell, std::string& out) const {
  out.clear();
  if (cell && Workbook) ReadAsTextChecked(cell, Workbook->FormatSettings, out);
}

std::string TsWorksheet::ReadAsTextWithSettings(const TCell* cell, const TFormatSettings& fs) const {
  std::string result;
  if (cell && Workbook) ReadAsTextChecked(cell, fs, result);
  return result;
}

void TsWorksheet::ReadAsTextChecked(const TCell* cell, const TFormatSettings& fs, std::string& result) const {
  try {
    ReadAsTextUnchecked(cell, fs, result);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // A value that its format cannot show (a fraction beyond range) reads as its general text.
    double v = cell->ContentType == cctDateTime ? cell->DateTimeValue : cell->NumberValue;
    result = std::isnan(v) ? std::string() : FormatGeneral(v, fs);
  }
}

namespace {

// Result comes in empty.
void ShowNumber(double v, const TsNumFormatParams* p, bool dateTime, const TFormatSettings& fs,
                std::string& result) {
  if (!dateTime || p) {
    ConvertFloatToStrInto(v, p, fs, result);
  } else if (!std::isnan(v)) {
    TsNumberFormat kind = nfShortDateTime;
    if (v - std::trunc(v) == 0)
      kind = nfShortDate;
    else if (std::trunc(v) == 0)
      kind = nfLongTime;
    result = FormatDateTime(BuildDateTimeFormatString(kind, fs, ""), v, fs);
  }
}

} // namespace

bool TsWorksheet::ReadAsTextOrDefer(const TCell* cell, std::string& out, TDeferredText& deferred) const {
  out.clear();
  if (!cell || !Workbook) return true;
  // A number with a hyperlink may show its target instead: shown at once, as any other cell.
  if ((cell->ContentType == cctNumber || cell->ContentType == cctDateTime) && !HasHyperlink(cell)) {
    const TsCellFormat* fmt = Workbook->GetPointerToCellFormat(cell->FormatIndex);
    deferred.Params = Workbook->GetNumberFormat(fmt->NumberFormatIndex);
    // The render plan is made now, with the model held: it is only read from then on.
    if (deferred.Params) deferred.Params->Compiled();
    deferred.DateTime = cell->ContentType == cctDateTime;
    deferred.Value = deferred.DateTime ? cell->DateTimeValue : cell->NumberValue;
    return false;
  }
  ReadAsTextChecked(cell, Workbook->FormatSettings, out);
  return true;
}

void TsWorksheet::ShowDeferred(const TDeferredText& deferred, const TFormatSettings& fs, std::string& out) {
  out.clear();
  try {
    ShowNumber(deferred.Value, deferred.Params, deferred.DateTime, fs, out);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // As ReadAsTextChecked: a value that its format cannot show reads as its general text.
    out = std::isnan(deferred.Value) ? std::string() : FormatGeneral(deferred.Value, fs);
  }
}

// Result comes in empty.
void TsWorksheet::ReadAsTextUnchecked(const TCell* cell, const TFormatSettings& fs,
                                      std::string& result) const {
  switch (cell->ContentType) {
  case cctText:
    result.assign(cell->TextValue());
    break;
  case cctNumber:
  case cctDateTime: {
    const TsCellFormat* fmt = Workbook->GetPointerToCellFormat(cell->FormatIndex);
    const bool dateTime = cell->ContentType == cctDateTime;
    ShowNumber(dateTime ? cell->DateTimeValue : cell->NumberValue,
               Workbook->GetNumberFormat(fmt->NumberFormatIndex), dateTime, fs, result);
    break;
  }
  case cctBool:
    result = cell->BoolValue ? "TRUE" : "FALSE";
    break;
  case cctError:
    result = GetErrorValueStr(cell->ErrorValue);
    break;
  case cctEmpty:
  case cctFormula:
    break;
  }
  if (result.empty() && HasHyperlink(cell))
    if (const TsHyperlink* h = FindHyperlink(cell)) result = h->Target;
}

// ---- copying -----------------------------------------------------------------------------------

void TsWorksheet::CopyCell(const TCell* source, TCell* dest) {
  if (!source || !dest) return;
  TsWorksheet* srcSheet = source->Worksheet();
  TsWorksheet* dstSheet = dest->Worksheet() ? dest->Worksheet() : this;
  TsWorkbook* dstBook = dstSheet->Workbook;
  dstBook->DisableNotifications();
  try {
    uint32_t row = dest->Row, col = dest->Col;
    const uint32_t sheetHandle = dest->SheetHandle;
    uint32_t oldFlags = dest->Flags;
    std::string_view text = source->TextValue();
    TsRichTextParams runs = source->RichTextParams();
    bool sameBook = srcSheet && srcSheet->Workbook == dstBook;
    *dest = *source;
    dest->Row = row;
    dest->Col = col;
    dest->SheetHandle = sheetHandle;
    // The text handle belongs to the source workbook's pool; the runs live beside the sheet.
    dest->TextId = dstBook->Strings().Intern(text);
    dest->HasRuns = false;
    // Flags of attached records follow the records copied below.
    dest->Flags = oldFlags & (cfHasComment | cfHyperlink | cfMerged);
    if (srcSheet) {
      if (const TsFormula* f = srcSheet->Formulas.FindFormula(source)) {
        dstSheet->Formulas.AddFormula(row, col, f->Text);
        dest->Flags |= source->Flags & (cfHasFormula | cf3dFormula);
      }
    }
    if (srcSheet && srcSheet != dstSheet) {
      dest->FormatIndex = 0;
      dstSheet->CopyCellFormat(source, dest);
    } else {
      dest->FormatIndex = source->FormatIndex;
    }
    if (srcSheet && srcSheet->IsMergeBase(source)) {
      uint32_t r1, c1, r2, c2;
      if (srcSheet->FindMergedRange(source, r1, c1, r2, c2))
        dstSheet->MergeCells(row, col, row + (r2 - r1), col + (c2 - c1));
    }
    if (srcSheet && srcSheet->HasComment(source)) dstSheet->WriteComment(dest, srcSheet->ReadComment(source));
    if (srcSheet && srcSheet->HasHyperlink(source)) {
      TsHyperlink h = srcSheet->ReadHyperlink(source);
      dstSheet->WriteHyperlink(dest, h.Target, h.Tooltip);
    }
    if (source->ContentType == cctText && !runs.empty()) {
      if (!sameBook && srcSheet) {
        for (TsRichTextParam& r : runs) {
          const TsFont* f = srcSheet->Workbook->GetFont(r.FontIndex);
          if (!f) continue;
          int i = dstBook->FindOrAddFont(f->FontName, f->Size, f->Style, f->Color, f->Position);
          r.FontIndex = i;
        }
      }
      dstSheet->SetRuns(dest, runs);
    }
  } catch (...) {
    dstBook->EnableNotifications();
    throw;
  }
  dstBook->EnableNotifications();
  dstSheet->ChangedCell(dest->Row, dest->Col);
  dstSheet->ChangedFont(dest->Row, dest->Col);
}

TCell* TsWorksheet::CopyCell(uint32_t fromRow, uint32_t fromCol, uint32_t toRow, uint32_t toCol,
                             TsWorksheet* fromSheet) {
  if (!fromSheet) fromSheet = this;
  const TCell* src = fromSheet->FindCell(fromRow, fromCol);
  TCell* dst = GetCell(toRow, toCol);
  if (src) CopyCell(src, dst);
  ChangedCell(dst->Row, dst->Col);
  ChangedFont(dst->Row, dst->Col);
  return dst;
}

// ---- cell formats and fonts --------------------------------------------------------------------

TsCellFormat TsWorksheet::ReadCellFormat(const TCell* cell) const {
  return CellFormatOf(cell);
}

int TsWorksheet::GetEffectiveCellFormatIndex(const TCell* cell) const {
  if (!cell) return 0;
  if (cell->FormatIndex != 0) return cell->FormatIndex;
  int i = GetRowFormatIndex(cell->Row);
  if (i != 0) return i;
  return GetColFormatIndex(cell->Col);
}

const TsCellFormat* TsWorksheet::GetPointerToEffectiveCellFormat(uint32_t row, uint32_t col) const {
  int index;
  if (const TCell* c = FindCell(row, col)) {
    index = c->FormatIndex;
  } else {
    index = GetRowFormatIndex(row);
    if (index == 0) index = GetColFormatIndex(col);
  }
  return Workbook->GetPointerToCellFormat(index);
}

TsFont* TsWorksheet::ReadCellFont(const TCell* cell) const {
  TsFont* f = nullptr;
  if (cell) f = Workbook->GetFont(CellFormatOf(cell).FontIndex);
  return f ? f : Workbook->GetDefaultFont();
}

void TsWorksheet::WriteCellFormat(TCell* cell, int index) {
  if (index >= Workbook->GetNumCellFormats())
    throw ESpreadsheet("[Worksheet.WriteCellFormat] Invalid cell format index.");
  if (!cell) return;
  if (index < 0) index = 0;
  cell->FormatIndex = index;
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteCellFormat(TCell* cell, const TsCellFormat& format) {
  WriteCellFormat(cell, Workbook->AddCellFormat(format));
}

void TsWorksheet::CopyCellFormat(const TCell* source, TCell* dest) {
  if (!source || !dest) return;
  TsWorksheet* srcSheet = source->Worksheet();
  TsWorksheet* dstSheet = dest->Worksheet() ? dest->Worksheet() : this;
  if (!srcSheet || !srcSheet->Workbook || srcSheet->Workbook == dstSheet->Workbook) {
    dest->FormatIndex = source->FormatIndex;
    return;
  }
  TsWorkbook* src = srcSheet->Workbook;
  TsWorkbook* dst = dstSheet->Workbook;
  TsCellFormat fmt = src->GetCellFormat(source->FormatIndex);
  if (fmt.Uses(uffFont)) {
    const TsFont* f = srcSheet->ReadCellFont(source);
    int i = dst->FindOrAddFont(f->FontName, f->Size, f->Style, f->Color, fpNormal);
    fmt.FontIndex = i;
  }
  if (fmt.Uses(uffNumberFormat))
    if (const TsNumFormatParams* p = src->GetNumberFormat(fmt.NumberFormatIndex))
      fmt.NumberFormatIndex = dst->AddNumberFormat(p->GetNumFormatStr());
  dstSheet->WriteCellFormat(dest, fmt);
}

int TsWorksheet::WriteFont(TCell* cell, const std::string& name, float size, TsFontStyles style,
                           TsColor color, TsFontPosition position) {
  if (!cell) return -1;
  int i = Workbook->FindOrAddFont(name, size, style, color, position);
  TsCellFormat fmt = CellFormatOf(cell);
  fmt.FontIndex = i;
  fmt.Include(uffFont);
  StoreFormat(cell, fmt);
  ChangedFont(cell->Row, cell->Col);
  return i;
}

void TsWorksheet::WriteFontIndex(TCell* cell, int index) {
  if (index < 0 || index >= Workbook->GetFontCount()) throw ESpreadsheet("Invalid font index");
  if (!cell) return;
  TsCellFormat fmt = CellFormatOf(cell);
  fmt.FontIndex = index;
  fmt.Include(uffFont);
  StoreFormat(cell, fmt);
  ChangedFont(cell->Row, cell->Col);
}

int TsWorksheet::WriteFontStyle(TCell* cell, TsFontStyles style) {
  if (!cell) return -1;
  const TsFont* f = ReadCellFont(cell);
  return WriteFont(cell, f->FontName, f->Size, style, f->Color, fpNormal);
}

int TsWorksheet::WriteFontStyleAt(uint32_t row, uint32_t col, TsFontStyles style) {
  return WriteFontStyle(GetCell(row, col), style);
}

int TsWorksheet::ChangeBackground(int formatIndex, TsFillStyle style, TsColor fgColor, TsColor bgColor) {
  TsCellFormat fmt = Workbook->GetCellFormat(formatIndex);
  if (style == fsNoFill || (fgColor == scTransparent && bgColor == scTransparent)) {
    fmt.Exclude(uffBackground);
  } else {
    fmt.Include(uffBackground);
    fmt.Background.Style = style;
    fmt.Background.FgColor = fgColor;
    if (style == fsSolidFill && fgColor == scTransparent)
      fmt.Background.FgColor = bgColor;
    else
      fmt.Background.BgColor = bgColor;
  }
  return Workbook->AddCellFormat(fmt);
}

void TsWorksheet::WriteBackground(TCell* cell, TsFillStyle style, TsColor fgColor, TsColor bgColor) {
  if (!cell) return;
  cell->FormatIndex = ChangeBackground(cell->FormatIndex, style, fgColor, bgColor);
  ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteBackgroundColor(TCell* cell, TsColor color) {
  if (!cell) return;
  if (color == scTransparent)
    WriteBackground(cell, fsNoFill, scTransparent, scTransparent);
  else
    WriteBackground(cell, fsSolidFill, color, color);
}

TCell* TsWorksheet::WriteBackgroundColorAt(uint32_t row, uint32_t col, TsColor color) {
  TCell* c = GetCell(row, col);
  WriteBackgroundColor(c, color);
  return c;
}

// ---- rows and columns --------------------------------------------------------------------------

TRow* TsWorksheet::FindRow(uint32_t row) const {
  auto it = Rows.find(row);
  return it == Rows.end() ? nullptr : it->second.get();
}

TCol* TsWorksheet::FindCol(uint32_t col) const {
  auto it = Cols.find(col);
  return it == Cols.end() ? nullptr : it->second.get();
}

TRow* TsWorksheet::GetRow(uint32_t row) {
  if (TRow* r = FindRow(row)) return r;
  return AddRow(row);
}

TCol* TsWorksheet::GetCol(uint32_t col) {
  if (TCol* c = FindCol(col)) return c;
  return AddCol(col);
}

TRow* TsWorksheet::AddRow(uint32_t row) {
  auto& slot = Rows[row];
  if (!slot) {
    slot = std::make_unique<TRow>();
    slot->Row = row;
  }
  Extend(FirstRow, row, true, &TsWorksheet::GetFirstRowIndex);
  Extend(LastRow, row, false, &TsWorksheet::GetLastRowIndex);
  return slot.get();
}

TCol* TsWorksheet::AddCol(uint32_t col) {
  auto& slot = Cols[col];
  if (!slot) {
    slot = std::make_unique<TCol>();
    slot->Col = col;
  }
  Extend(FirstCol, col, true, &TsWorksheet::GetFirstColIndex);
  Extend(LastCol, col, false, &TsWorksheet::GetLastColIndex);
  return slot.get();
}

int TsWorksheet::GetRowFormatIndex(uint32_t row) const {
  if (row == 0xFFFFFFFFu || Rows.empty()) return 0;
  const TRow* r = FindRow(row);
  return r ? r->FormatIndex : 0;
}

int TsWorksheet::GetColFormatIndex(uint32_t col) const {
  if (col == 0xFFFFFFFFu || Cols.empty()) return 0;
  const TCol* c = FindCol(col);
  return c ? c->FormatIndex : 0;
}

void TsWorksheet::WriteRowInfo(uint32_t row, const TRow& data) {
  TRow* r = GetRow(row);
  r->Height = data.Height;
  r->RowHeightType = data.RowHeightType;
  r->FormatIndex = data.FormatIndex;
  r->Options = data.Options;
  ChangedRow(row);
}

void TsWorksheet::WriteColInfo(uint32_t col, const TCol& data) {
  TCol* c = GetCol(col);
  c->Width = data.Width;
  c->ColWidthType = data.ColWidthType;
  c->FormatIndex = data.FormatIndex;
  c->Options = data.Options;
  ChangedCol(col);
}

void TsWorksheet::WriteRowFormatIndex(uint32_t row, int index) {
  if (row == 0xFFFFFFFFu) return;
  GetRow(row)->FormatIndex = index;
  ChangedRow(row);
}

void TsWorksheet::WriteColFormatIndex(uint32_t col, int index) {
  if (col == 0xFFFFFFFFu) return;
  GetCol(col)->FormatIndex = index;
  ChangedCol(col);
}

void TsWorksheet::WriteRowHeight(uint32_t row, float height, TsSizeUnits units, TsRowHeightType heightType) {
  if (row == 0xFFFFFFFFu) return;
  TRow* r = GetRow(row);
  if (r->Options & croHidden) return;
  r->Height = static_cast<float>(Workbook->ConvertUnits(height, units, Workbook->Units));
  r->RowHeightType = heightType;
  ChangedRow(row);
}

void TsWorksheet::WriteColWidth(uint32_t col, float width, TsSizeUnits units, TsColWidthType widthType) {
  if (col == 0xFFFFFFFFu) return;
  TCol* c = GetCol(col);
  if (c->Options & croHidden) return;
  c->Width = static_cast<float>(Workbook->ConvertUnits(width, units, Workbook->Units));
  c->ColWidthType = widthType;
  ChangedCol(col);
}

void TsWorksheet::HideRow(uint32_t row) {
  TRow* r = GetRow(row);
  if (r->Options & croHidden) return;
  r->Options |= croHidden;
  ChangedCell(row, 0);
}

void TsWorksheet::HideCol(uint32_t col) {
  TCol* c = GetCol(col);
  if (c->Options & croHidden) return;
  c->Options |= croHidden;
  ChangedCell(0, col);
}

void TsWorksheet::AddPageBreakToRow(uint32_t row) {
  GetRow(row)->Options |= croPageBreak;
  ChangedRow(row);
}

void TsWorksheet::AddPageBreakToCol(uint32_t col) {
  GetCol(col)->Options |= croPageBreak;
  ChangedCol(col);
}

void TsWorksheet::RemoveRow(uint32_t row) {
  Rows.erase(row);
}
void TsWorksheet::RemoveCol(uint32_t col) {
  Cols.erase(col);
}

void TsWorksheet::RemoveAllRows() {
  while (!Rows.empty())
    Rows.erase(std::prev(Rows.end()));
}

void TsWorksheet::RemoveAllCols() {
  while (!Cols.empty())
    Cols.erase(std::prev(Cols.end()));
}

void TsWorksheet::WriteDefaultRowHeight(float height, TsSizeUnits units) {
  DefaultRowHeight = static_cast<float>(Workbook->ConvertUnits(height, units, Workbook->Units));
}

void TsWorksheet::WriteDefaultColWidth(float width, TsSizeUnits units) {
  DefaultColWidth = static_cast<float>(Workbook->ConvertUnits(width, units, Workbook->Units));
}

float TsWorksheet::ReadDefaultRowHeight(TsSizeUnits units) const {
  return static_cast<float>(Workbook->ConvertUnits(DefaultRowHeight, Workbook->Units, units));
}

float TsWorksheet::ReadDefaultColWidth(TsSizeUnits units) const {
  return static_cast<float>(Workbook->ConvertUnits(DefaultColWidth, Workbook->Units, units));
}

float TsWorksheet::GetRowHeight(uint32_t row, TsSizeUnits units) const {
  const TRow* r = FindRow(row);
  float h = (r && r->RowHeightType != rhtDefault) ? r->Height : DefaultRowHeight;
  return static_cast<float>(Workbook->ConvertUnits(h, Workbook->Units, units));
}

float TsWorksheet::GetColWidth(uint32_t col, TsSizeUnits units) const {
  const TCol* c = FindCol(col);
  float w = (c && c->ColWidthType != cwtDefault) ? c->Width : DefaultColWidth;
  return static_cast<float>(Workbook->ConvertUnits(w, Workbook->Units, units));
}

float TsWorksheet::CalcAutoRowHeight(uint32_t row) const {
  float h = 0;
  for (TCell* c : Cells.GetRowEnumerator(row)) {
    const TsFont* f = ReadCellFont(c);
    if (f) h = std::max(h, f->Size);
  }
  if (h == 0) return 0;
  return static_cast<float>(Workbook->ConvertUnits(h, suPoints, Workbook->Units));
}

float TsWorksheet::GetEffectiveRowHeight(uint32_t row) const {
  const TRow* r = FindRow(row);
  if (!r || r->RowHeightType != rhtCustom) {
    float h = CalcAutoRowHeight(row);
    if (h != 0) return h;
  }
  return GetRowHeight(row, Workbook->Units);
}

// ---- merged cells ------------------------------------------------------------------------------

void TsWorksheet::MergeCells(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) {
  if (row1 == row2 && col1 == col2) return;
  if (TsCellRange* old = MergedCells.Find(row1, col1)) {
    for (TCell* c : Cells.GetRangeEnumerator(old->Row1, old->Col1, old->Row2, old->Col2))
      c->Flags &= ~cfMerged;
    old->Row2 = row2;
    old->Col2 = col2;
  } else {
    MergedCells.AddRange(row1, col1, row2, col2);
  }
  uint32_t rLo = std::min(row1, row2), rHi = std::max(row1, row2);
  uint32_t cLo = std::min(col1, col2), cHi = std::max(col1, col2);
  // Creating every missing cell of the range is bounded by the workbook's cell budget: a range
  // like A1:XFD1048576 marks the cells that exist and the anchor, and says so in the error log.
  // The whole unsigned range in both directions is 2^64 cells: the area saturates.
  uint64_t height = static_cast<uint64_t>(rHi - rLo) + 1, width = static_cast<uint64_t>(cHi - cLo) + 1;
  uint64_t area = height > UINT64_MAX / width ? UINT64_MAX : height * width;
  uint64_t inside = 0;
  for (TCell* c : Cells.GetRangeEnumerator(rLo, cLo, rHi, cHi)) {
    (void)c;
    ++inside;
  }
  uint64_t missing = area - inside;
  if (missing == 0 || Workbook->TakeCellBudget(missing)) {
    for (uint64_t r = rLo; r <= rHi; ++r)
      for (uint64_t c = cLo; c <= cHi; ++c)
        GetCell(static_cast<uint32_t>(r), static_cast<uint32_t>(c))->Flags |= cfMerged;
  } else {
    GetCell(row1, col1);
    for (TCell* c : Cells.GetRangeEnumerator(rLo, cLo, rHi, cHi))
      c->Flags |= cfMerged;
    Workbook->AddErrorMsgFmt("Merged range %s:%s exceeds the cell budget; its empty cells were not created.",
                             GetCellString(row1, col1).c_str(), GetCellString(row2, col2).c_str());
  }
  ChangedCell(row1, col1);
}

void TsWorksheet::MergeCellsFromString(const std::string& range) {
  uint32_t r1, c1, r2, c2;
  if (ParseCellRangeString(range, r1, c1, r2, c2)) MergeCells(r1, c1, r2, c2);
}

bool TsWorksheet::FindMergedRange(const TCell* cell, uint32_t& row1, uint32_t& col1, uint32_t& row2,
                                  uint32_t& col2) const {
  if (!IsMerged(cell)) return false;
  const TsCellRange* r = MergedCells.FindRangeWithCell(cell->Row, cell->Col);
  if (!r) return false;
  row1 = r->Row1;
  col1 = r->Col1;
  row2 = r->Row2;
  col2 = r->Col2;
  return true;
}

TCell* TsWorksheet::FindMergeBase(const TCell* cell) const {
  uint32_t r1, c1, r2, c2;
  if (!FindMergedRange(cell, r1, c1, r2, c2)) return nullptr;
  return FindCell(r1, c1);
}

bool TsWorksheet::IsMergeBase(const TCell* cell) const {
  return cell && FindMergeBase(cell) == cell;
}

// ---- comments ----------------------------------------------------------------------------------

void TsWorksheet::WriteComment(TCell* cell, const std::string& text) {
  if (!cell) return;
  if (text.empty()) {
    RemoveComment(cell);
    return;
  }
  Comments.AddComment(cell->Row, cell->Col, text);
  cell->Flags |= cfHasComment;
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteCommentAt(uint32_t row, uint32_t col, const std::string& text) {
  TCell* c = GetCell(row, col);
  WriteComment(c, text);
  return c;
}

TsComment* TsWorksheet::FindComment(const TCell* cell) const {
  return HasComment(cell) ? Comments.Find(cell->Row, cell->Col) : nullptr;
}

std::string TsWorksheet::ReadComment(const TCell* cell) const {
  const TsComment* c = FindComment(cell);
  return c ? c->Text : std::string();
}

void TsWorksheet::RemoveComment(TCell* cell) {
  if (!HasComment(cell)) return;
  Comments.DeleteComment(cell->Row, cell->Col);
  cell->Flags &= ~cfHasComment;
}

// ---- hyperlinks --------------------------------------------------------------------------------

std::string TsWorksheet::HyperlinkDisplayText(const std::string& target) const {
  size_t hash = target.find('#');
  std::string before = hash == std::string::npos ? target : target.substr(0, hash);
  std::string bookmark = hash == std::string::npos ? std::string() : target.substr(hash + 1);
  if (StartsWithLowerFile(target)) {
    std::string s = FileUriToFileName(before);
    if (!bookmark.empty()) s += "#" + bookmark;
    return s;
  }
  if (before.empty()) return bookmark;
  return target;
}

void TsWorksheet::WriteHyperlink(TCell* cell, const std::string& target, const std::string& tooltip) {
  if (!cell) return;
  TsCellFormat fmt = CellFormatOf(cell);
  if (target.empty()) {
    RemoveHyperlink(cell);
    if (fmt.FontIndex == 1) WriteFontIndex(cell, 0);
    return;
  }
  bool showedOldLink = false;
  if (HasHyperlink(cell) && cell->ContentType == cctText) {
    if (const TsHyperlink* old = FindHyperlink(cell))
      showedOldLink = ReadAsText(cell) == HyperlinkDisplayText(old->Target);
  }
  Hyperlinks.AddHyperlink(cell->Row, cell->Col, target, tooltip);
  cell->Flags |= cfHyperlink;
  if (cell->ContentType == cctEmpty || showedOldLink) {
    cell->ContentType = cctText;
    SetText(cell, HyperlinkDisplayText(target));
  }
  if (fmt.FontIndex == 0) {
    fmt.FontIndex = 1;
    fmt.Include(uffFont);
    StoreFormat(cell, fmt);
  }
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteHyperlinkAt(uint32_t row, uint32_t col, const std::string& target,
                                     const std::string& tooltip) {
  TCell* c = GetCell(row, col);
  WriteHyperlink(c, target, tooltip);
  return c;
}

TsHyperlink* TsWorksheet::FindHyperlink(const TCell* cell) const {
  return HasHyperlink(cell) ? Hyperlinks.Find(cell->Row, cell->Col) : nullptr;
}

TsHyperlink TsWorksheet::ReadHyperlink(const TCell* cell) const {
  if (const TsHyperlink* h = FindHyperlink(cell)) return *h;
  TsHyperlink h;
  if (cell) {
    h.Row = cell->Row;
    h.Col = cell->Col;
  }
  return h;
}

void TsWorksheet::RemoveHyperlink(TCell* cell) {
  if (!HasHyperlink(cell)) return;
  Hyperlinks.DeleteHyperlink(cell->Row, cell->Col);
  cell->Flags &= ~cfHyperlink;
}

// ---- picture anchors ---------------------------------------------------------------------------

int TsWorksheet::WriteImage(uint32_t row, uint32_t col, int embeddedObjIndex, double offsetX, double offsetY,
                            double scaleX, double scaleY) {
  auto img = std::make_unique<TsImage>();
  img->Row = row;
  img->Col = col;
  img->Index = embeddedObjIndex;
  img->OffsetX = offsetX;
  img->OffsetY = offsetY;
  img->ScaleX = scaleX;
  img->ScaleY = scaleY;
  Images.push_back(std::move(img));
  return GetImageCount() - 1;
}

TsImage TsWorksheet::GetImage(int index) const {
  const TsImage* p = GetPointerToImage(index);
  return p ? *p : TsImage();
}

TsImage* TsWorksheet::GetPointerToImage(int index) const {
  if (index < 0 || index >= GetImageCount()) return nullptr;
  return Images[static_cast<size_t>(index)].get();
}

void TsWorksheet::RemoveImage(int index) {
  if (index < 0 || index >= GetImageCount()) return;
  Images.erase(Images.begin() + index);
}

void TsWorksheet::RemoveAllImages() {
  for (int i = GetImageCount() - 1; i >= 0; --i)
    RemoveImage(i);
}

namespace {
// Steps over rows or columns from 0 while the position lies beyond the next one. Only the first
// `special` entries can differ from the default size; beyond them the walk is one division, so a
// hostile position cannot keep it going for billions of steps.
template <class SizeOf>
void WalkTo(double pos, int64_t lastSpecial, SizeOf sizeOf, double defaultSize, uint32_t& index,
            double& offset) {
  double sum = 0;
  int64_t i = 0;
  for (; i <= lastSpecial; ++i) {
    double sz = sizeOf(static_cast<uint32_t>(i));
    if (!(pos > sum + sz)) break;
    sum += sz;
  }
  if (i > lastSpecial && defaultSize > 0 && pos > sum + defaultSize) {
    double k = std::ceil((pos - sum) / defaultSize) - 1;
    k = std::min(k, static_cast<double>(0xFFFFFFFFll - i));
    sum += k * defaultSize;
    i += static_cast<int64_t>(k);
  }
  index = static_cast<uint32_t>(std::min<int64_t>(i, 0xFFFFFFFFll));
  offset = pos - sum;
}
} // namespace

void TsWorksheet::CalcImageCell(int embeddedObjIndex, double x, double y, double width, double height,
                                uint32_t& row, uint32_t& col, double& rowOffset, double& colOffset,
                                double& scaleX, double& scaleY) const {
  const TsSizeUnits u = Workbook->Units;
  int64_t lastCol = Cols.empty() ? -1 : static_cast<int64_t>(Cols.rbegin()->first);
  WalkTo(
      x, lastCol, [&](uint32_t c) { return static_cast<double>(GetColWidth(c, u)); },
      Workbook->ConvertUnits(DefaultColWidth, u, u), col, colOffset);
  int64_t lastRow = Rows.empty() ? -1 : static_cast<int64_t>(Rows.rbegin()->first);
  if (const TCell* last = Cells.GetLastCell()) lastRow = std::max<int64_t>(lastRow, last->Row);
  WalkTo(
      y, lastRow, [&](uint32_t r) { return static_cast<double>(GetEffectiveRowHeight(r)); },
      static_cast<double>(DefaultRowHeight), row, rowOffset);
  const TsEmbeddedObj* obj = Workbook->GetEmbeddedObj(embeddedObjIndex);
  scaleX = obj && obj->ImageWidth != 0 ? width / obj->ImageWidth : 1.0;
  scaleY = obj && obj->ImageHeight != 0 ? height / obj->ImageHeight : 1.0;
}

// ---- sheet settings ----------------------------------------------------------------------------

void TsWorksheet::SetBiDiMode(TsBiDiMode mode) {
  if (mode == BiDiMode) return;
  BiDiMode = mode;
  Workbook->ChangedWorksheet(this);
}

void TsWorksheet::Protect(bool on) {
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
  if (OnZoom) OnZoom(this);
}

void TsWorksheet::SelectCell(uint32_t row, uint32_t col) {
  if (const TCell* c = FindCell(row, col)) {
    uint32_t r1, c1, r2, c2;
    if (FindMergedRange(c, r1, c1, r2, c2)) col = c1;
  }
  ActiveCellRow = row;
  ActiveCellCol = col;
  if (Workbook->NotificationsEnabled() && OnSelectCell) OnSelectCell(this, row, col);
}

// ---- typed text --------------------------------------------------------------------------------

namespace {
int CountChar(const std::string& s, char c) {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}
} // namespace

void TsWorksheet::WriteCellValueAsString(TCell* cell, const std::string& text) {
  WriteCellValueAsString(cell, text, Workbook->FormatSettings);
}

TCell* TsWorksheet::WriteCellValueAsStringAt(uint32_t row, uint32_t col, const std::string& text) {
  TCell* c = GetCell(row, col);
  WriteCellValueAsString(c, text);
  return c;
}

namespace {

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Which of the recognisers after the currency one can take s, judged from its first bytes, so
// that the texts of a sheet are mostly ruled out without a parse. Each answer is only a
// necessary condition of the recogniser it stands for:
// - a fraction holds digits, spaces and a slash, nothing else;
// - a number starts, after blanks, with a sign, a digit or the decimal separator, and its first
//   digits are followed by the separator, an exponent or the end (blanks may trail);
// - a date or a time starts, after blanks, with a digit.
struct TsSpellCandidates {
  bool Fraction, Number, DateTime;
};

TsSpellCandidates SpellCandidates(std::string_view s, char decimal) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 33)
    ++i;
  const char first = i < s.size() ? s[i] : '\0';
  TsSpellCandidates may{};
  may.Fraction =
      !s.empty() && s.find('/') != std::string_view::npos &&
      std::all_of(s.begin(), s.end(), [](char c) { return IsAsciiDigit(c) || c == ' ' || c == '/'; });
  may.DateTime = IsAsciiDigit(first);
  if (first == '+' || first == '-') ++i;
  while (i < s.size() && IsAsciiDigit(s[i]))
    ++i;
  may.Number = (first == '+' || first == '-' || IsAsciiDigit(first) || first == decimal) &&
               (i == s.size() || s[i] == decimal || s[i] == 'e' || s[i] == 'E' ||
                static_cast<unsigned char>(s[i]) < 33);
  return may;
}

} // namespace

bool MaySpellValue(std::string_view text, const TFormatSettings& fs) {
  const size_t pc = text.find('%');
  if (pc != std::string_view::npos && pc == text.size() - 1) text.remove_suffix(1);
  if (HoldsCurrencySymbol(text)) return true;
  const TsSpellCandidates may = SpellCandidates(text, fs.DecimalSeparator);
  return may.Fraction || may.Number || may.DateTime;
}

TsSpelledValue SpellValueIfAny(std::string_view text, const TFormatSettings& fs, TsSpelling& out) {
  std::string_view s = text;
  const size_t pc = s.find('%');
  const bool percent = pc != std::string_view::npos && pc == s.size() - 1;
  if (percent) s.remove_suffix(1);
  // A currency is read only from a text that holds a symbol.
  const bool currency = HoldsCurrencySymbol(s);
  const TsSpellCandidates may = SpellCandidates(s, fs.DecimalSeparator);
  if (!currency && !may.Fraction && !may.Number && !may.DateTime) return TsSpelledValue::None;
  out.Text.assign(s);
  out.Percent = percent;
  out.Value = 0;
  out.Symbol.clear();
  if (currency && TryStrToCurrency(out.Text, out.Value, out.Symbol, fs)) return TsSpelledValue::Currency;
  if (may.Fraction && TryFractionStrToFloat(out.Text, out.Value, out.Mixed, out.Digits))
    return TsSpelledValue::Fraction;
  if (may.Number && TryStrToFloat(out.Text, out.Value, fs)) return TsSpelledValue::Number;
  if (may.DateTime && TryStrToDateTime(out.Text, out.Value, fs)) return TsSpelledValue::DateTime;
  return TsSpelledValue::None;
}

TsSpelledValue SpellValue(std::string_view text, const TFormatSettings& fs, TsSpelling& out) {
  out.Text.assign(text);
  size_t pc = out.Text.find('%');
  out.Percent = pc != std::string::npos && pc == out.Text.size() - 1;
  if (out.Percent) out.Text.pop_back();
  const std::string& s = out.Text;
  if (TryStrToCurrency(s, out.Value, out.Symbol, fs)) return TsSpelledValue::Currency;
  const TsSpellCandidates may = SpellCandidates(s, fs.DecimalSeparator);
  if (may.Fraction && TryFractionStrToFloat(s, out.Value, out.Mixed, out.Digits))
    return TsSpelledValue::Fraction;
  if (may.Number && TryStrToFloat(s, out.Value, fs)) return TsSpelledValue::Number;
  if (may.DateTime && TryStrToDateTime(s, out.Value, fs)) return TsSpelledValue::DateTime;
  return TsSpelledValue::None;
}

void TsWorksheet::WriteCellValueAsString(TCell* cell, const std::string& text, const TFormatSettings& fs) {
  WriteCellValueAsString(cell, text, fs, nullptr, TsSpelledValue::None);
}

void TsWorksheet::WriteSpelledValue(TCell* cell, const std::string& text, const TFormatSettings& fs,
                                    const TsSpelling& spelling, TsSpelledValue kind) {
  WriteCellValueAsString(cell, text, fs, &spelling, kind);
}

void TsWorksheet::WriteCellValueAsString(TCell* cell, const std::string& text, const TFormatSettings& fs,
                                         const TsSpelling* spelled, TsSpelledValue spelledKind) {
  if (!cell) return;
  DeleteFormula(cell);
  if (text.empty()) {
    WriteText(cell, std::string_view());
    return;
  }
  if (text[0] == '\'') {
    WriteText(cell, std::string_view(text).substr(1));
    return;
  }
  bool autoDetect = (Options & soAutoDetectCellType) != 0;
  cell->FormatIndex = GetEffectiveCellFormatIndex(cell);
  const TsCellFormat& fmt0 = CellFormatOf(cell);
  const TsNumFormatParams* p = Workbook->GetNumberFormat(fmt0.NumberFormatIndex);
  TsNumberFormat cellNf = fmt0.NumberFormat;
  bool textFormat = IsTextParams(p);
  if (!autoDetect && textFormat) {
    WriteText(cell, text);
    return;
  }
  TsSpelling own;
  const TsSpelledValue kind = spelled ? spelledKind : SpellValue(text, fs, own);
  const TsSpelling& spelling = spelled ? *spelled : own;
  const std::string& s = spelling.Text;
  const bool percent = spelling.Percent;
  double value = spelling.Value;
  const std::string& symbol = spelling.Symbol;
  const bool mixed = spelling.Mixed;
  const int digits = spelling.Digits;
  bool written = false;
  if (kind == TsSpelledValue::Currency) {
    if (autoDetect)
      WriteCurrencyWithSymbol(cell, value, nfCurrencyRed, -1, symbol, -1, -1);
    else
      WriteNumber(cell, value);
    written = true;
  } else if (kind == TsSpelledValue::Fraction) {
    WriteNumber(cell, value);
    if (autoDetect) WriteFractionFormat(cell, mixed, digits, digits);
    written = true;
  } else if (kind == TsSpelledValue::Number) {
    if (!autoDetect)
      WriteNumber(cell, value);
    else if (percent)
      WriteNumberWithDecimals(cell, value / 100, nfPercentage, 2, 1);
    else if (IsDateTimeParams(p))
      WriteNumberWithDecimals(cell, value, nfGeneral, 2, 1);
    else
      WriteNumber(cell, value);
    written = true;
  } else if (kind == TsSpelledValue::DateTime) {
    if (!autoDetect) {
      WriteDateTime(cell, value);
    } else if (value >= 1 || std::isnan(value)) {
      if (value - std::trunc(value) == 0)
        WriteDateTimeWithFormat(cell, value, s.find(' ') == std::string::npos ? nfShortDate : nfShortDateTime,
                                "");
      else if (IsDateTimeFormat(cellNf))
        WriteDateTime(cell, value);
      else
        WriteDateTimeWithFormat(cell, value, nfShortDateTime, "");
    } else if (IsTimeParams(p)) {
      WriteDateTime(cell, value);
    } else {
      std::string upper = s;
      for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      bool ampm = upper.find("AM") != std::string::npos || upper.find("PM") != std::string::npos;
      bool seconds = CountChar(s, fs.TimeSeparator) == 2;
      TsNumberFormat nf =
          ampm ? (seconds ? nfLongTimeAM : nfShortTimeAM) : (seconds ? nfLongTime : nfShortTime);
      WriteDateTimeWithFormat(cell, value, nf, "");
    }
    written = true;
  }
  if (!written) {
    std::string plain;
    TsRichTextParams runs;
    HTMLToRichText(Workbook, ReadCellFont(cell), text, plain, runs);
    WriteText(cell, plain, runs);
    return;
  }
  if (autoDetect && textFormat) {
    WriteNumberFormat(cell, nfText, "");
    WriteText(cell, text);
  }
}
