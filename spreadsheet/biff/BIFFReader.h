#pragma once
// The common base of the Excel binary (BIFF) readers: the record loop, the reader state that
// the workbook globals set for every sheet (date system, code page, palette, fonts, number
// formats, cell formats), the cell records that the versions share and the decision between
// number, date and text of a cell value.
//
// Records are hostile input: each record reader sees only its own record's bytes (through
// TBIFFRecord); a record whose contents run past them is skipped with a line in the workbook's
// error log, and the next record is read; counts are clamped to the bytes present; a bad XF,
// font or number-format index raises EBIFFReader instead of reading outside a list.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/encoding/CodePageText.h"
#include "platform/encoding/TextConverter.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/biff/BIFFError.h"
#include "spreadsheet/biff/Palette.h"

class TsWorkbook;
class TsWorksheet;

// A record whose contents run past its bytes; the record loop logs it and goes on.
class EBIFFShortRecord : public EBIFFReader {
public:
  using EBIFFReader::EBIFFReader;
};

// A BIFF8 text that runs past its record with no CONTINUE record after it. Where a record's own
// text is cut, the record is skipped like any short one; the shared-string table and RSTRING
// cells make it the reader's error (TsSpreadBIFF8Reader).
class EBIFFStringCut : public EBIFFShortRecord {
public:
  using EBIFFShortRecord::EBIFFShortRecord;
};

// Record identifiers of the BIFF5 and BIFF8 streams that the readers act on.
namespace biff {
constexpr uint16_t FORMULA = 0x0006;
constexpr uint16_t EOF_ = 0x000A;
constexpr uint16_t DATEMODE = 0x0022;
constexpr uint16_t FILEPASS = 0x002F;
constexpr uint16_t FONT = 0x0031;
constexpr uint16_t CONTINUE = 0x003C;
constexpr uint16_t CODEPAGE = 0x0042;
constexpr uint16_t BOUNDSHEET = 0x0085;
constexpr uint16_t PALETTE = 0x0092;
constexpr uint16_t MULRK = 0x00BD;
constexpr uint16_t MULBLANK = 0x00BE;
constexpr uint16_t RSTRING = 0x00D6;
constexpr uint16_t XF = 0x00E0;
constexpr uint16_t MERGEDCELLS = 0x00E5;
constexpr uint16_t SST = 0x00FC;
constexpr uint16_t LABELSST = 0x00FD;
constexpr uint16_t BLANK = 0x0201;
constexpr uint16_t NUMBER = 0x0203;
constexpr uint16_t LABEL = 0x0204;
constexpr uint16_t BOOLERR = 0x0205;
constexpr uint16_t STRING = 0x0207;
constexpr uint16_t RK = 0x027E;
constexpr uint16_t FORMAT = 0x041E;
constexpr uint16_t BOF = 0x0809;
// Sheet settings, names, links and notes.
constexpr uint16_t PROTECT = 0x0012;
constexpr uint16_t PASSWORD = 0x0013;
constexpr uint16_t HEADER = 0x0014;
constexpr uint16_t FOOTER = 0x0015;
constexpr uint16_t EXTERNCOUNT = 0x0016;
constexpr uint16_t EXTERNSHEET = 0x0017;
constexpr uint16_t NAME = 0x0018;
constexpr uint16_t WINDOWPROTECT = 0x0019;
constexpr uint16_t VERTICALPAGEBREAKS = 0x001A;
constexpr uint16_t HORIZONTALPAGEBREAKS = 0x001B;
constexpr uint16_t NOTE = 0x001C;
constexpr uint16_t SELECTION = 0x001D;
constexpr uint16_t LEFTMARGIN = 0x0026;
constexpr uint16_t RIGHTMARGIN = 0x0027;
constexpr uint16_t TOPMARGIN = 0x0028;
constexpr uint16_t BOTTOMMARGIN = 0x0029;
constexpr uint16_t PRINTHEADERS = 0x002A;
constexpr uint16_t PRINTGRIDLINES = 0x002B;
constexpr uint16_t PANE = 0x0041;
constexpr uint16_t DEFCOLWIDTH = 0x0055;
constexpr uint16_t OBJ = 0x005D;
constexpr uint16_t OBJPROTECT = 0x0063;
constexpr uint16_t COLINFO = 0x007D;
constexpr uint16_t WSBOOL = 0x0081;
constexpr uint16_t HCENTER = 0x0083;
constexpr uint16_t VCENTER = 0x0084;
constexpr uint16_t STANDARDWIDTH = 0x0099;
constexpr uint16_t SCL = 0x00A0;
constexpr uint16_t SETUP = 0x00A1;
constexpr uint16_t SUPBOOK = 0x01AE;
constexpr uint16_t TXO = 0x01B6;
constexpr uint16_t HLINK = 0x01B8;
constexpr uint16_t ROW = 0x0208;
constexpr uint16_t WINDOW2 = 0x023E;
constexpr uint16_t HLINKTOOLTIP = 0x0800;
constexpr uint16_t SHEETEXT = 0x0862;
} // namespace biff

// One reference of a built-in name (print area, print titles): a cell or an area of the sheets
// FirstSheet to LastSheet. An area that spans all rows has Row2 kWhole, all columns Col2 kWhole.
struct TsBIFFNameRef {
  static constexpr uint32_t kWhole = 0xFFFFFFFFu;
  int32_t FirstSheet = -1;
  int32_t LastSheet = -1;
  uint32_t Row1 = 0;
  uint32_t Col1 = 0;
  uint32_t Row2 = 0;
  uint32_t Col2 = 0;
  bool IsArea = false;
};

// A built-in name of the file: Name is its one-character code (6 print area, 7 print titles).
// Only its references are kept: nothing else of a name reaches the workbook.
struct TsBIFFDefinedName {
  std::string Name;
  std::vector<TsBIFFNameRef> Formula;
  int32_t SheetIndex = -1; // -1: the whole workbook
};

// The sheet names that the BIFF5 EXTERNSHEET records of one context (the globals: Worksheet
// null, or a sheet) list.
struct TsBIFFLinkListItem {
  TsWorksheet* Worksheet = nullptr;
  std::vector<std::string> Sheets;
  // Adds a name that is not present yet (names compare exactly) and returns its index.
  size_t Add(const std::string& name);
};

// One record as its reader sees it: a cursor over the record's own bytes. Reading past them
// raises EBIFFShortRecord. Strings of BIFF8 may go on in the CONTINUE records that follow;
// Continue moves the cursor into the next one.
class TBIFFRecord {
public:
  uint16_t Id = 0;
  size_t Offset = 0; // stream position of the record header
  std::string_view Body;
  size_t Pos = 0;
  std::string_view Stream; // the whole workbook stream
  size_t NextHeader = 0;   // stream position after the current body

  size_t Left() const { return Body.size() - Pos; }
  uint8_t U8() {
    Need(1);
    return static_cast<uint8_t>(Body[Pos++]);
  }
  uint16_t U16() {
    Need(2);
    uint16_t v =
        static_cast<uint16_t>(static_cast<uint8_t>(Body[Pos]) | (static_cast<uint8_t>(Body[Pos + 1]) << 8));
    Pos += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  double F64();
  std::string_view Take(size_t n) {
    Need(n);
    std::string_view v = Body.substr(Pos, n);
    Pos += n;
    return v;
  }
  void Skip(size_t n) { Take(n); }
  // When the next record of the stream is CONTINUE, the cursor moves to its first byte and
  // true is returned; otherwise nothing changes.
  bool Continue();
  void Need(size_t n) const {
    if (Left() < n) throw EBIFFShortRecord("the record ends before its contents");
  }
};

// UTF-16 code units to UTF-8 as a record yields them: the characters of a BIFF8 text come in
// pieces (8-bit or 16-bit, split over CONTINUE records, where a surrogate pair may be cut in
// two), and decoding them straight into the UTF-8 text spares a UTF-16 copy of every string.
// An unpaired surrogate becomes U+FFFD.
class TUtf16ToUtf8 {
public:
  explicit TUtf16ToUtf8(std::string& out) : Out(out) {}
  void Unit(char16_t c) {
    if (High == 0 && c < 0x80) {
      Out.push_back(static_cast<char>(c));
      return;
    }
    Wide(c);
  }
  // 8-bit characters: the code units 0-255.
  void Bytes(std::string_view bytes);
  // Ends the text; true when a surrogate was replaced.
  bool Finish();

private:
  void Wide(char16_t c);
  std::string& Out;
  char16_t High = 0; // a high surrogate waiting for its low half
  bool Replaced = false;
};

class TsSpreadBIFFReader : public TsCustomSpreadReader {
public:
  // version: 2, 5 or 8, the BIFF version of the subclass's files.
  TsSpreadBIFFReader(TsBasicWorkbook* workbook, int version);
  ~TsSpreadBIFFReader() override;

  // The cells that a BIFF5 or BIFF8 sheet can hold.
  static constexpr uint32_t kMaxRows = 65536;
  static constexpr uint32_t kMaxCols = 256;
  // Error-log lines about damaged records per read; further ones are counted in one last line.
  static constexpr int kMaxDamageMessages = 100;

  const std::vector<TsBIFFDefinedName>& GetDefinedNames() const { return DefinedNames; }

  void AddBuiltinNumFormats() override;

  // Reads a whole BIFF5 or BIFF8 workbook stream: the globals, then the sheet substreams in
  // file order, bound to the sheets in BOUNDSHEET order.
  void InternalReadFromStream(std::string_view stream);

  int32_t GetDateMode() const { return DateMode; }
  const std::string& GetCodePage() const { return CodePage; }
  const TsPalette& GetPalette() const { return Palette; }

  // RK number decoding and the error-code map of BOOLERR and FORMULA results.
  static double DecodeRK(uint32_t rk);
  static TsErrorValue ErrorCodeToValue(uint8_t code);
  // The code-page name of a CODEPAGE value; empty for values that leave the code page as it is.
  static std::string CodePageName(uint16_t value);

  using TsCustomSpreadReader::ReadBlank;
  using TsCustomSpreadReader::ReadBool;
  using TsCustomSpreadReader::ReadFormula;
  using TsCustomSpreadReader::ReadLabel;
  using TsCustomSpreadReader::ReadNumber;

protected:
  // ---- record loop ----
  // The next record from the stream position, or false at the end of the stream.
  bool NextRecord(TBIFFRecord& rec);
  // The records of one substream, up to the EOF that closes its BOF; records of nested
  // substreams (an embedded chart) are passed over.
  void ReadSubstream(bool globals);
  virtual void ReadWorkbookGlobals();
  virtual void ReadWorksheet();
  // Dispatch of one record of the globals or of a sheet; unknown records do nothing.
  virtual void ReadGlobalsRecord(TBIFFRecord& rec);
  virtual void ReadSheetRecord(TBIFFRecord& rec);
  void RecordDamaged(const TBIFFRecord& rec, const std::string& reason);
  // Raises the reader error for an index error of a record, naming the record and its sheet.
  [[noreturn]] void RaiseRecordError(const TBIFFRecord& rec, bool globals, const std::exception& e);
  // The records of sheet settings, layout and notes that the versions share; false when rec is
  // none of them.
  bool ReadSheetSettingsRecord(TBIFFRecord& rec);
  // PROTECT, PASSWORD and WINDOWPROTECT of the globals: the workbook's protection.
  bool ReadWorkbookProtectionRecord(TBIFFRecord& rec);

  // ---- sheet settings and layout ----
  void ReadProtect(TBIFFRecord& rec, bool globals);
  void ReadPassword(TBIFFRecord& rec, bool globals);
  void ReadWindowProtect(TBIFFRecord& rec);
  virtual void ReadHeaderFooter(TBIFFRecord& rec, bool isHeader);
  // Entries of 2 bytes (BIFF2, BIFF5) or 6 bytes (BIFF8).
  virtual size_t PageBreakEntrySize() const { return 2; }
  void ReadPageBreaks(TBIFFRecord& rec, bool rows);
  void ReadSelection(TBIFFRecord& rec);
  void ReadMargin(TBIFFRecord& rec);
  void ReadPane(TBIFFRecord& rec);
  void ReadColInfo(TBIFFRecord& rec);
  void ReadSetup(TBIFFRecord& rec);
  void ReadScl(TBIFFRecord& rec);
  virtual void ReadRowInfo(TBIFFRecord& rec);
  virtual void ReadWindow2(TBIFFRecord& rec);
  // NOTE of BIFF2 and BIFF5: the text in the record, continued by NOTE records of row 0xFFFF.
  virtual void ReadNote(TBIFFRecord& rec);
  // A note text with every line break as CR LF and no final line break.
  static std::string NormalizeNoteText(const std::string& text);
  // The workbook cell format of an XF for a column or row (0 for an XF that does not exist).
  int ColRowFormatIndex(uint32_t xfIndex);

  // ---- names and links ----
  // Reads the token array of a built-in name; false (the name is dropped) at a token that
  // gives no reference or at a reference that leaves the workbook.
  bool ReadNameTokens(TBIFFRecord& rec, size_t size, int32_t nameSheet, std::vector<TsBIFFNameRef>& refs);
  // The sheets of a 3-D reference: false when it leads outside the workbook.
  virtual bool ReadRPNSheetIndex(TBIFFRecord& rec, int32_t& firstSheet, int32_t& lastSheet);
  // Print areas and print titles of every sheet, from the names read.
  void ApplyPrintNames();
  void ReadExternCount(TBIFFRecord& rec);
  void ReadExternSheet5(TBIFFRecord& rec);
  // EXTERNCOUNT and EXTERNSHEET of BIFF5 (the globals' or a sheet's); false for other records.
  bool ReadExternRecord5(TBIFFRecord& rec);
  // A NAME record of BIFF5 or BIFF8: only built-in names are kept.
  void ReadDefinedName(TBIFFRecord& rec);
  TsBIFFLinkListItem* LinkListOf(TsWorksheet* sheet);

  // ---- records of the globals ----
  void ReadDateMode(TBIFFRecord& rec);
  void ReadCodePage(TBIFFRecord& rec);
  void ReadPalette(TBIFFRecord& rec);
  // FONT, FORMAT and BOUNDSHEET as BIFF5 and BIFF8 store them; BIFF2 has its own FONT and FORMAT.
  virtual void ReadFont(TBIFFRecord& rec);
  // The size and the style bits that open a FONT record of every version.
  static void ReadFontSizeAndStyle(TBIFFRecord& rec, TsFont& font);
  virtual void ReadFormat(TBIFFRecord& rec);
  virtual void ReadXF(TBIFFRecord& rec) = 0;
  virtual void ReadBoundSheet(TBIFFRecord& rec);
  virtual void PopulatePalette();

  // ---- cell records ----
  // Row, column and XF index at the start of a cell record; BIFF2 packs the XF differently.
  virtual void ReadRowColXF(TBIFFRecord& rec, uint32_t& row, uint32_t& col, uint32_t& xf);
  virtual void ReadBlank(TBIFFRecord& rec);
  virtual void ReadBool(TBIFFRecord& rec);
  virtual void ReadFormula(TBIFFRecord& rec);
  // The cached result of a formula when it is no number (text to follow, Boolean, error, empty);
  // false for a number, which the caller writes with its version's format rules.
  bool WriteFormulaNonNumber(TCell* cell, std::string_view result);
  virtual void ReadNumber(TBIFFRecord& rec);
  // LABEL, RSTRING and STRING: their texts read by ReadText, their lengths of the version.
  virtual void ReadLabel(TBIFFRecord& rec);
  virtual void ReadRichString(TBIFFRecord& rec);
  virtual void ReadStringRecord(TBIFFRecord& rec);
  void ReadRK(TBIFFRecord& rec);
  void ReadMulRK(TBIFFRecord& rec);
  void ReadMulBlank(TBIFFRecord& rec);
  void ReadMergedCells(TBIFFRecord& rec);

  // ---- cells and formats ----
  // The cell at (row, col), or nullptr (counted for the sheet's log line) beyond the limits.
  // A new cell has format 0 until its record gives it the format of its XF.
  TCell* NewCell(uint32_t row, uint32_t col);
  void ApplyCellFormatting(TCell* cell, uint32_t xfIndex);
  // The number road of NUMBER, RK and MULRK: date, text or number by the XF's number format.
  void WriteNumberCell(TCell* cell, uint32_t xfIndex, double value);
  // The number format kind and text of an XF (nfGeneral and "" when it has none).
  void ExtractNumberFormat(uint32_t xfIndex, TsNumberFormat& kind, std::string& formatString);
  // Whether value shown in that format is a date or time, and its date-time value.
  bool IsDateTime(double value, TsNumberFormat kind, const std::string& formatString, double& dateTime);
  // The workbook font of a font of the file (-1 for the empty entry at index 4).
  int WorkbookFontOf(uint32_t biffFontIndex);
  // The workbook's number format of an XF's format index, filled into fmt.
  void SetNumberFormat(TsCellFormat& fmt, uint32_t formatIndex);
  // The workbook's number format of a format text into fmt; false (fmt unchanged) for General
  // or a text the workbook does not take.
  bool PutNumberFormatText(TsCellFormat& fmt, const std::string& text);
  // Appends a reader font (BIFF5 and BIFF8 keep an empty entry at index 4).
  void AddReaderFont(std::unique_ptr<TsFont> font);
  // A colour of a palette index as stored until the palette is final.
  static TsColor PaletteIndexColor(uint32_t index) { return 0x80000000u | index; }
  // The fill of an XF from its pattern code and its colours (foreground palette index in bits
  // 0-6, background in bits 7-13), and its protection from the XF's type bits: the parts of an XF
  // that BIFF5 and BIFF8 store alike once unpacked.
  static void ApplyXFFill(TsCellFormat& fmt, uint32_t pattern, uint32_t colors);
  static void ApplyXFProtection(TsCellFormat& fmt, uint32_t type);
  // A new cell format for the next XF of BIFF5 or BIFF8, with what both store alike: its font,
  // number format, and the horizontal and vertical alignment and word wrap of the alignment byte.
  TsCellFormat NewXF(uint32_t fontIndex, uint32_t formatIndex, uint8_t align);
  // One border side of an XF: the line style code (0: no line) and the palette index of its colour.
  struct XFBorderSide {
    TsCellBorder Border;
    uint32_t Style;
    uint32_t Color;
  };
  static void ApplyXFBorderSides(TsCellFormat& fmt, std::initializer_list<XFBorderSide> sides);
  // The colour of a border's palette index (black beyond the palette).
  static TsColor XFBorderColor(uint32_t index) { return index > 63 ? TsColor(0) : PaletteIndexColor(index); }
  // Adds the XF to the file's cell formats, with its borders, fill and protection settled.
  void AddXF(TsCellFormat& fmt, uint32_t pattern, uint32_t colors, uint32_t type);
  void FixColors();
  // Runs of a text cell: font indexes of the file mapped to workbook fonts.
  TsRichTextParams MapRuns(const TsRichTextParams& fileRuns);

  // ---- texts ----
  // A text of count characters as the version stores it: BIFF2 and BIFF5 in 8-bit characters of
  // the code page. BIFF8 overrides it for its Unicode strings, where full also reads the
  // rich-text runs (into runs, when given) and the extended data.
  virtual std::string ReadText(TBIFFRecord& rec, uint32_t count, bool full = true,
                               TsRichTextParams* runs = nullptr);
  // An 8-bit text of the file's code page (cp1252 without a CODEPAGE record) as UTF-8.
  std::string CodePageText(std::string_view bytes);
  // UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
  std::string Utf16Text(const std::u16string& text);
  void NoteReplacedText();

  TsWorkbook* Book = nullptr;
  int32_t FirstNumFormatIndexInFile = 164;
  int32_t DateMode = 0;
  std::string CodePage;
  uint16_t RecordSize = 0;
  TCell* IncompleteCell = nullptr;
  TsPalette Palette;
  int32_t SheetIndex = 0;
  std::string_view WorkbookStream;
  size_t StreamPos = 0;
  uint32_t MaxRows = kMaxRows;
  // 2, 5 or 8, for where the records the versions share differ: BIFF2 gives the texts of LABEL
  // and STRING an 8-bit length; BIFF8 gives the texts of FORMAT a 16-bit one, keeps format 0,
  // takes only the exact bold weight, has 16-bit rich-text runs and its own token layout of names
  // (BIFF5: 8-bit columns, 3-D references of 17/20 bytes).
  const int Version;
  uint8_t ActivePane = 0;
  struct PendingNote {
    std::string Bytes; // code-page bytes collected so far
    TCell* Cell = nullptr;
    uint16_t Length = 0;
  } IncompleteNote;
  std::vector<TsBIFFDefinedName> DefinedNames;
  std::vector<TsBIFFLinkListItem> LinkLists;
  // Files of simple writers have no XF record at all: their cells then keep the default format.
  bool DefaultFormatWithoutXF = false;

private:
  struct XfCache {
    int FormatIndex = -1;   // workbook cell format
    int Kind = 0;           // 0 number, 1 date/time, 2 time interval, 3 text
    bool ShowsDate = false; // a date/time format with a date part
  };
  // Asked for every cell: an XF met before is answered from the cache without further checks.
  const XfCache& XfInfo(uint32_t xfIndex) {
    if (xfIndex < FXfCache.size() && FXfCache[xfIndex].FormatIndex >= 0) return FXfCache[xfIndex];
    return NewXfInfo(xfIndex);
  }
  const XfCache& NewXfInfo(uint32_t xfIndex);

  // Rows that carry only a height (no format, not hidden, no page break), held back in row
  // order while the sheet is read. Writers give every row of a sheet such a record, usually all
  // of one height, which FixRows then turns into the sheet's default height and drops: held
  // back, they are never created. Anything else that touches rows writes them first, so the
  // sheet sees its rows in file order.
  struct PlainRow {
    uint32_t Row;
    float Height;
    TsRowHeightType HeightType;
  };
  std::vector<PlainRow> FPlainRows;
  void WritePlainRows(size_t from, size_t to);
  void WritePlainRows() { WritePlainRows(0, FPlainRows.size()); }
  // FixRows over the rows written and the rows held.
  void SettleRows();

  std::vector<XfCache> FXfCache;
  std::vector<int> FFontToWorkbook;
  uint64_t FSkippedCells = 0;
  int FDamagedRecords = 0;
  bool FReplacedText = false;
  std::unique_ptr<platform::encoding::TextConverter> FConverter;
  std::unique_ptr<platform::encoding::CodePageDecoder> FDecoder;
  std::string FConverterName;
};
