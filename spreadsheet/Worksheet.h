#pragma once
// One sheet of a workbook: its cells in an ordered (row, column) tree, row and column records,
// merged ranges, comments, hyperlinks, picture anchors and view settings, with the operations
// that the format readers fill it through and the one that renders a cell as text.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/CellContainers.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/Workbook.h"

class TsWorkbook;
class TsPageLayout;

class TsBasicWorksheet {
public:
  TsBasicWorksheet() = default;
  virtual ~TsBasicWorksheet() = default;
  TsBasicWorksheet(const TsBasicWorksheet&) = delete;
  TsBasicWorksheet& operator=(const TsBasicWorksheet&) = delete;

  virtual void SetName(const std::string& name) = 0;

  // Written only through SetName.
  std::string Name;
  TsSheetOptions Options = 0;
  uint32_t LeftPaneWidth = 0; // frozen columns
  uint32_t TopPaneHeight = 0; // frozen rows
  TsWorksheetProtections Protection = spDefault;
};

// Which value a text typed into a cell spells: the recognisers tried in the order that decides
// the cell's type, on the text without a trailing '%' (Percent then holds).
enum class TsSpelledValue { None, Currency, Fraction, Number, DateTime };
struct TsSpelling {
  std::string Text; // the text tried: without its trailing '%'
  bool Percent = false;
  double Value = 0;
  std::string Symbol; // of a currency
  bool Mixed = false; // a fraction with a whole part
  int Digits = 0;     // of a fraction's denominator
};
TsSpelledValue SpellValue(std::string_view text, const TFormatSettings& fs, TsSpelling& out);
// False only where SpellValue answers None, without its copies: most texts of a sheet are ruled
// out from their first bytes.
bool MaySpellValue(std::string_view text, const TFormatSettings& fs);
// MaySpellValue and then SpellValue, without reading the text twice: None, and out untouched,
// where MaySpellValue is false.
TsSpelledValue SpellValueIfAny(std::string_view text, const TFormatSettings& fs, TsSpelling& out);
// The same for a caller that knows YearComesFirst(fs) already.
TsSpelledValue SpellValueIfAny(std::string_view text, const TFormatSettings& fs, bool yearFirst,
                               TsSpelling& out);

class TsWorksheet : public TsBasicWorksheet {
public:
  TsWorksheet();
  ~TsWorksheet() override;
  TsWorksheet(const TsWorksheet&) = delete;
  TsWorksheet& operator=(const TsWorksheet&) = delete;

  // A number that names this sheet among the living ones (never 0); cells keep it instead of
  // a pointer. FromHandle gives the sheet back, nullptr once it is gone.
  uint32_t Handle() const { return SheetHandle; }
  static TsWorksheet* FromHandle(uint32_t handle);

  void SetName(const std::string& name) override;

  // A row that cannot be imported as it is (a line of a text file with more fields than its
  // first line, a quote in it never closed, a line cut by a change of the file): why, and the
  // values past the sheet's columns, which are not cells.
  struct TRowFault {
    std::string Reason;
    std::vector<std::string> Extra;
  };
  // By 0-based row; only the faulty rows are here. A faulty row is a row even when it holds no
  // value (a line of empty fields).
  std::map<uint32_t, TRowFault> RowFaults;
  // Whether the row is a faulty one with values past the sheet's columns, which do not widen the
  // sheet.
  bool RowHasExtraValues(uint32_t row) const {
    if (RowFaults.empty()) return false;
    auto it = RowFaults.find(row);
    return it != RowFaults.end() && !it->second.Extra.empty();
  }
  // The read listed this sheet without reading its cells (a read for another sheet, see
  // TsWorkbook::OnlySheet): whether it holds values is not known.
  bool CellsNotRead = false;

  // ---- cells and extent ----
  TCell* FindCell(uint32_t row, uint32_t col) const { return Cells.FindCell(row, col); }
  TCell* GetCell(uint32_t row, uint32_t col);
  // The cell at the position, created when missing; a second call for the same position gives
  // the same cell.
  TCell* AddCell(uint32_t row, uint32_t col) {
    // Readers add nearly every cell past the last one, to a sheet without row or column records:
    // that cell is made here without a call (see AppendPlain).
    if (Rows.empty() && Cols.empty())
      if (TCell* cell = AppendPlain(row, col)) return cell;
    return AddCellAnyhow(row, col);
  }
  // The same for a reader that gives each cell its own format: a new cell takes formatIndex
  // instead of its row's or column's format, which spares two look-ups per cell.
  TCell* AddCell(uint32_t row, uint32_t col, int formatIndex) {
    if (formatIndex == 0)
      if (TCell* cell = AppendPlain(row, col)) return cell;
    return AddCellAnyhow(row, col, formatIndex);
  }
  // A new cell past every other one in a sheet without row or column records, when it can be made
  // without a search: AddCell's cell, which then has format 0 and no value. nullptr where AddCell
  // must make it (or find it).
  TCell* AppendNewCell(uint32_t row, uint32_t col) {
    return Rows.empty() && Cols.empty() ? AppendPlain(row, col) : nullptr;
  }
  TCell* FindNextCellInRow(uint32_t row, uint32_t col) const;
  TCell* FindNextCellInCol(uint32_t row, uint32_t col) const;
  uint32_t GetFirstRowIndex(bool force = false);
  uint32_t GetFirstColIndex(bool force = false);
  uint32_t GetLastRowIndex(bool force = false);
  uint32_t GetLastColIndex(bool force = false);
  uint32_t GetLastOccupiedRowIndex() const;
  uint32_t GetLastOccupiedColIndex() const;
  void UpdateCaches();

  void ChangedCell(uint32_t row, uint32_t col);
  // How a value writer ends. A read makes the bulk of all writes and tells no one: that is decided
  // here, without a call.
  [[gnu::always_inline]] void NoteChanged(const TCell* cell) {
    if (Workbook && Workbook->ReadingFlag != 1) ChangedCell(cell->Row, cell->Col);
  }
  // Drops the cells of rows first..last with their text runs and formulas (their records are
  // used again for later cells), and the rows' own records (heights, formats, visibility): a
  // streamed import keeps only the rows it has not taken yet.
  void DropRows(uint32_t first, uint32_t last);
  void ChangedFont(uint32_t row, uint32_t col);
  void ChangedRow(uint32_t row);
  void ChangedCol(uint32_t col);

  // ---- cell values ----
  void WriteText(TCell* cell, std::string_view text, const TsRichTextParams& runs = {});
  // WriteText for a text the workbook's pool holds already (textId from Strings().Intern):
  // a reader that meets one text in many cells looks it up once.
  // Inline, as WriteNumber and WriteBoolValue: readers write most cells through them, and the
  // rare ways (a formula to drop, runs, a change to tell, the empty text) are calls of their own.
  [[gnu::always_inline]] void WritePooledText(TCell* cell, uint32_t textId,
                                              const TsRichTextParams& runs = {}) {
    if (!cell) return;
    if (textId == 0) { // the empty text, which may take a hyperlink's target
      WriteText(cell, std::string_view(), runs);
      return;
    }
    DeleteFormula(cell);
    cell->TextId = textId;
    cell->ContentType = cctText;
    SetRuns(cell, runs);
    NoteChanged(cell);
  }
  TCell* WriteTextAt(uint32_t row, uint32_t col, std::string_view text, const TsRichTextParams& runs = {});
  [[gnu::always_inline]] void WriteNumber(TCell* cell, double value) {
    if (!cell) return;
    DeleteFormula(cell);
    cell->ContentType = cctNumber;
    cell->NumberValue = value;
    NoteChanged(cell);
  }
  TCell* WriteNumberAt(uint32_t row, uint32_t col, double value);
  void WriteNumberWithDecimals(TCell* cell, double value, TsNumberFormat nf, uint8_t decimals = 2,
                               int32_t minIntDigits = 1);
  void WriteNumberWithFormatString(TCell* cell, double value, TsNumberFormat nf,
                                   const std::string& formatString);
  void WriteCurrency(TCell* cell, double value, TsNumberFormat nf, const std::string& formatString);
  void WriteCurrencyWithSymbol(TCell* cell, double value, TsNumberFormat nf, int decimals,
                               const std::string& currencySymbol, int posCurrFormat = -1,
                               int negCurrFormat = -1);
  void WriteBlank(TCell* cell, bool keepFormula = false);
  TCell* WriteBlankAt(uint32_t row, uint32_t col, bool keepFormula = false);
  [[gnu::always_inline]] void WriteBoolValue(TCell* cell, bool value) {
    if (!cell) return;
    DeleteFormula(cell);
    cell->ContentType = cctBool;
    cell->BoolValue = value;
    NoteChanged(cell);
  }
  TCell* WriteBoolValueAt(uint32_t row, uint32_t col, bool value);
  void WriteDateTime(TCell* cell, double value);
  TCell* WriteDateTimeAt(uint32_t row, uint32_t col, double value);
  void WriteDateTimeWithFormat(TCell* cell, double value, TsNumberFormat nf,
                               const std::string& formatString = "");
  void WriteErrorValue(TCell* cell, TsErrorValue value);
  TCell* WriteErrorValueAt(uint32_t row, uint32_t col, TsErrorValue value);
  void WriteCellValueAsString(TCell* cell, const std::string& text);
  void WriteCellValueAsString(TCell* cell, const std::string& text, const TFormatSettings& fs);
  // The same for a text that SpellValue has read already under fs (kind and spelling are its
  // answer), so that the recognisers do not run twice.
  void WriteSpelledValue(TCell* cell, const std::string& text, const TFormatSettings& fs,
                         const TsSpelling& spelling, TsSpelledValue kind);
  TCell* WriteCellValueAsStringAt(uint32_t row, uint32_t col, const std::string& text);
  void WriteNumberFormat(TCell* cell, TsNumberFormat nf, const std::string& formatString = "");
  void WriteFractionFormat(TCell* cell, bool mixed, int numeratorDigits, int denominatorDigits);
  // Inline: every value writer calls it, and few cells hold a formula.
  void DeleteFormula(TCell* cell) {
    if (cell && (cell->Flags & cfHasFormula)) DeleteFormulaOf(cell);
  }
  void WriteFormula(TCell* cell, const std::string& formula, bool localized = false, bool r1c1 = false);
  TCell* WriteFormulaAt(uint32_t row, uint32_t col, const std::string& formula, bool localized = false,
                        bool r1c1 = false);

  std::string ReadAsText(const TCell* cell) const;
  // The same text into Out, whose buffer is reused: for callers that read cell after cell.
  void ReadAsTextInto(const TCell* cell, std::string& out) const;
  std::string ReadAsTextWithSettings(const TCell* cell, const TFormatSettings& fs) const;
  std::string ReadAsTextAt(uint32_t row, uint32_t col) const { return ReadAsText(FindCell(row, col)); }
  // ReadAsTextInto in two steps, for a caller that copies cells while it holds the model and shows
  // them after letting it go: the first takes from the cell and the workbook what a number or a
  // date-time needs to be shown (false; Out stays empty) and gives any other cell's text at once
  // (true); the second shows the number from that alone, touching no cell and no workbook.
  struct TDeferredText {
    double Value = 0;
    const TsNumFormatParams* Params = nullptr; // none: the general format (a date-time: its kind)
    bool DateTime = false;
    bool ExcelLeapDay = false; // the date is Excel's 29 February 1900 (cfExcelLeapDay)
  };
  bool ReadAsTextOrDefer(const TCell* cell, std::string& out, TDeferredText& deferred) const;
  static void ShowDeferred(const TDeferredText& deferred, const TFormatSettings& fs, std::string& out);

  void CopyCell(const TCell* source, TCell* dest);
  TCell* CopyCell(uint32_t fromRow, uint32_t fromCol, uint32_t toRow, uint32_t toCol,
                  TsWorksheet* fromSheet = nullptr);

  // The runs of a text cell, empty when it has none.
  const TsRichTextParams& GetRichTextParams(const TCell* cell) const;

  // ---- cell formats and fonts ----
  TsCellFormat ReadCellFormat(const TCell* cell) const;
  int GetEffectiveCellFormatIndex(const TCell* cell) const;
  const TsCellFormat* GetPointerToEffectiveCellFormat(uint32_t row, uint32_t col) const;
  TsFont* ReadCellFont(const TCell* cell) const;
  void WriteCellFormat(TCell* cell, int index);
  void WriteCellFormat(TCell* cell, const TsCellFormat& format);
  void CopyCellFormat(const TCell* source, TCell* dest);
  int WriteFont(TCell* cell, const std::string& name, float size, TsFontStyles style, TsColor color,
                TsFontPosition position = fpNormal);
  void WriteFontIndex(TCell* cell, int index);
  int WriteFontStyle(TCell* cell, TsFontStyles style);
  int WriteFontStyleAt(uint32_t row, uint32_t col, TsFontStyles style);
  int ChangeBackground(int formatIndex, TsFillStyle style, TsColor fgColor, TsColor bgColor);
  void WriteBackground(TCell* cell, TsFillStyle style, TsColor fgColor, TsColor bgColor);
  void WriteBackgroundColor(TCell* cell, TsColor color);
  TCell* WriteBackgroundColorAt(uint32_t row, uint32_t col, TsColor color);

  // ---- rows and columns ----
  TRow* FindRow(uint32_t row) const;
  TCol* FindCol(uint32_t col) const;
  TRow* GetRow(uint32_t row);
  TCol* GetCol(uint32_t col);
  TRow* AddRow(uint32_t row);
  TCol* AddCol(uint32_t col);
  int GetRowFormatIndex(uint32_t row) const;
  int GetColFormatIndex(uint32_t col) const;
  void WriteRowInfo(uint32_t row, const TRow& data);
  void WriteColInfo(uint32_t col, const TCol& data);
  void WriteRowFormatIndex(uint32_t row, int index);
  void WriteColFormatIndex(uint32_t col, int index);
  void WriteRowHeight(uint32_t row, float height, TsSizeUnits units, TsRowHeightType heightType = rhtCustom);
  void WriteColWidth(uint32_t col, float width, TsSizeUnits units, TsColWidthType widthType = cwtCustom);
  void HideRow(uint32_t row);
  void HideCol(uint32_t col);
  void AddPageBreakToRow(uint32_t row);
  void AddPageBreakToCol(uint32_t col);
  void RemoveRow(uint32_t row);
  void RemoveCol(uint32_t col);
  void RemoveAllRows();
  void RemoveAllCols();
  void WriteDefaultRowHeight(float height, TsSizeUnits units);
  void WriteDefaultColWidth(float width, TsSizeUnits units);
  float ReadDefaultRowHeight(TsSizeUnits units) const;
  float ReadDefaultColWidth(TsSizeUnits units) const;
  float GetDefaultColWidth() const { return ReadDefaultColWidth(suChars); }
  float GetRowHeight(uint32_t row, TsSizeUnits units) const;
  float GetColWidth(uint32_t col, TsSizeUnits units) const;
  float CalcAutoRowHeight(uint32_t row) const;
  float GetEffectiveRowHeight(uint32_t row) const;
  size_t GetRowCount() const { return Rows.size(); }
  size_t GetColCount() const { return Cols.size(); }

  // ---- merged cells ----
  void MergeCells(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2);
  void MergeCellsFromString(const std::string& range);
  bool IsMerged(const TCell* cell) const { return cell && (cell->Flags & cfMerged); }
  bool FindMergedRange(const TCell* cell, uint32_t& row1, uint32_t& col1, uint32_t& row2,
                       uint32_t& col2) const;
  TCell* FindMergeBase(const TCell* cell) const;
  bool IsMergeBase(const TCell* cell) const;

  // ---- comments ----
  void WriteComment(TCell* cell, const std::string& text);
  TCell* WriteCommentAt(uint32_t row, uint32_t col, const std::string& text);
  bool HasComment(const TCell* cell) const { return cell && (cell->Flags & cfHasComment); }
  TsComment* FindComment(const TCell* cell) const;
  std::string ReadComment(const TCell* cell) const;
  void RemoveComment(TCell* cell);

  // ---- hyperlinks ----
  void WriteHyperlink(TCell* cell, const std::string& target, const std::string& tooltip = "");
  TCell* WriteHyperlinkAt(uint32_t row, uint32_t col, const std::string& target,
                          const std::string& tooltip = "");
  bool HasHyperlink(const TCell* cell) const { return cell && (cell->Flags & cfHyperlink); }
  TsHyperlink* FindHyperlink(const TCell* cell) const;
  TsHyperlink ReadHyperlink(const TCell* cell) const;
  void RemoveHyperlink(TCell* cell);

  // ---- picture anchors ----
  int WriteImage(uint32_t row, uint32_t col, int embeddedObjIndex, double offsetX = 0, double offsetY = 0,
                 double scaleX = 1, double scaleY = 1);
  TsImage GetImage(int index) const;
  TsImage* GetPointerToImage(int index) const;
  int GetImageCount() const { return static_cast<int>(Images.size()); }
  void RemoveImage(int index);
  void RemoveAllImages();
  void CalcImageCell(int embeddedObjIndex, double x, double y, double width, double height, uint32_t& row,
                     uint32_t& col, double& rowOffset, double& colOffset, double& scaleX,
                     double& scaleY) const;

  // ---- sheet settings ----
  void SetBiDiMode(TsBiDiMode mode);
  void Protect(bool on);
  void SetTabColor(TsColor color);
  void SetZoomFactor(double factor);
  void SelectCell(uint32_t row, uint32_t col);
  void SetSelection(const TsCellRangeArray& ranges) { Selection = ranges; }

  // ---- fields ----
  TsWorkbook* Workbook = nullptr;
  TsCells Cells{this, true};
  TsComments Comments;
  TsMergedCells MergedCells;
  TsHyperlinks Hyperlinks;
  TsFormulas Formulas;
  std::vector<std::unique_ptr<TsImage>> Images;
  std::map<uint32_t, std::unique_ptr<TRow>> Rows;
  std::map<uint32_t, std::unique_ptr<TCol>> Cols;
  uint32_t ActiveCellRow = 0xFFFFFFFFu;
  uint32_t ActiveCellCol = 0xFFFFFFFFu;
  TsCellRangeArray Selection;
  float DefaultColWidth = 25.4f;
  float DefaultRowHeight = 5.2916665f;
  TsBiDiMode BiDiMode = bdDefault;
  TsCryptoInfo CryptoInfo;
  std::unique_ptr<TsPageLayout> PageLayout; // created with the sheet
  double ZoomFactor = 1.0;
  TsColor TabColor = scNotDefined;

  std::function<void(TsWorksheet*, uint32_t, uint32_t)> OnChangeCell;
  std::function<void(TsWorksheet*, uint32_t, uint32_t)> OnChangeFont;
  std::function<void(TsWorksheet*, uint32_t)> OnChangeCol;
  std::function<void(TsWorksheet*, uint32_t)> OnChangeRow;
  std::function<void(TsWorksheet*)> OnZoom;
  std::function<void(TsWorksheet*, uint32_t, uint32_t)> OnSelectCell;
  std::function<void(TsWorksheet*, uint32_t, uint32_t, TCell*)> OnWriteCellData;

private:
  // An extent cache; Valid false means "not computed", so that every 32-bit index, the
  // all-ones value included, can be a real position.
  struct ExtentCache {
    uint32_t Value = 0;
    bool Valid = false;
  };
  void Extend(ExtentCache& c, uint32_t index, bool first, uint32_t (TsWorksheet::*compute)(bool));
  void CellCreated(TCell* cell, int formatIndex);
  // A new cell of format 0 past every other cell, when the arena block and the last leaf of the
  // index have room: what AddCell's general way makes of it, with no search and no call. nullptr
  // when the general way must make it.
  TCell* AppendPlain(uint32_t row, uint32_t col) {
    TCell* cell = Cells.TryAppend(row, col, SheetHandle);
    if (!cell) return nullptr;
    ++CellsMade;
    // No cell lies in a later row, and the first row had a cell already. An extent not computed
    // yet stays so (its value means nothing): it is worked out from the cells when asked for.
    // Stored only when they change, which is seldom for cells that follow each other in a row.
    if (col < FirstCol.Value) FirstCol.Value = col;
    if (col > LastCol.Value) LastCol.Value = col;
    if (row > LastRow.Value) LastRow.Value = row;
    return cell;
  }
  TCell* AddCellAnyhow(uint32_t row, uint32_t col);
  TCell* AddCellAnyhow(uint32_t row, uint32_t col, int formatIndex);
  // The format a new cell takes: its row's, else its column's.
  int GetEffectiveFormatIndexOfNew(uint32_t row, uint32_t col) const;
  void SetText(TCell* cell, std::string_view text);
  // Inline: every text writer calls it, and few cells have runs.
  void SetRuns(TCell* cell, const TsRichTextParams& runs) {
    if (!runs.empty() || cell->HasRuns) ReplaceRuns(cell, runs);
  }
  void ReplaceRuns(TCell* cell, const TsRichTextParams& runs);
  void DeleteFormulaOf(TCell* cell);
  std::string HyperlinkDisplayText(const std::string& target) const;
  void ReadAsTextUnchecked(const TCell* cell, const TFormatSettings& fs, std::string& result) const;
  void ReadAsTextChecked(const TCell* cell, const TFormatSettings& fs, std::string& result) const;
  void StoreFormat(TCell* cell, const TsCellFormat& fmt);
  void SetNumberFormatString(TsCellFormat& fmt, const std::string& formatString);
  void RemoveNumberFormat(TsCellFormat& fmt);
  const TsCellFormat& CellFormatOf(const TCell* cell) const;

  ExtentCache FirstRow, FirstCol, LastRow, LastCol;
  // The extent caches were computed from the whole sheet at a point; each cell AddCell makes
  // after it extends them, so they stay exact while no cell, row or column record has left and
  // every new cell came through AddCell. UpdateCaches then keeps them rather than rescanning
  // every cell after a read.
  struct ExactPoint {
    bool Set = false;
    uint64_t Removals = 0;       // of the cells' index
    uint64_t RowColRemovals = 0; // of RowColRemovals
    size_t Cells = 0;
    uint64_t Made = 0; // of CellsMade
  };
  ExactPoint Exact;
  uint64_t CellsMade = 0;      // cells AddCell made
  uint64_t RowColRemovals = 0; // row and column records taken out
  void NoteExtentsExact();
  bool ExtentsStillExact() const;
  std::unordered_map<const TCell*, TsRichTextParams> Runs;
  uint32_t SheetHandle = 0;
  // The date/time format texts found valid, with the kind they parse to, under the settings
  // they were parsed with: a reader writes a few formats for millions of cells, and parsing
  // one again for each cell cost more than the rest of the cell. At most a handful are kept.
  struct CheckedDateFormat {
    std::string Text;
    TsNumberFormat Kind;
  };
  std::vector<CheckedDateFormat> CheckedDateFormats;
  TFormatSettings CheckedDateSettings;
  TsNumberFormat CheckDateTimeFormat(const std::string& formatString);
  void WriteCellValueAsString(TCell* cell, const std::string& text, const TFormatSettings& fs,
                              const TsSpelling* spelled, TsSpelledValue spelledKind);
};
