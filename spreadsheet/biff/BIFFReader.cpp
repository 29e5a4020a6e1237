/*
 * Reads an Excel binary workbook stream into a TsWorkbook: the globals substream comes first, then
 * one substream per sheet, taken in file order. NextRecord cuts each record into a TBIFFRecord,
 * and the Read* methods consume its fields through U8, U16, U32, F64 and Take. Globals records
 * fill reader-side tables: fonts, number formats, XFs, the palette, the code page and built-in
 * names. Sheet records later map these into workbook fonts and cell formats through caches filled
 * on first use. A short record is reported and skipped, while an index past its table ends the
 * read naming the record and sheet. Per-sheet state is reset before each sheet, and print ranges
 * from built-in names are applied once every sheet is read.
 */
#include "spreadsheet/biff/BIFFReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/encoding/TextConverter.h"
#include "platform/format/FloatText.h"
#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/PaperSize.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"

namespace {

// Formats a record id as four uppercase hex digits for messages, e.g. 0x0203 gives "0203".
std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// The message names the table twice, e.g. XF index 9 with 5 XFs gives "XF index 9 is past the end
// of the XF table (5 entries)"; ReadSubstream catches it and rethrows with the record and sheet
// added.
[[noreturn]] void IndexError(const char* table, uint64_t index, uint64_t count) {
  throw EBIFFIndexError(std::string(table) + " index " + std::to_string(index) + " is past the end of the " +
                        table + " table (" + std::to_string(count) + " entries)");
}

} // namespace

// ---- TBIFFRecord ------------------------------------------------------------------------------

double TBIFFRecord::F64() {
  // The eight bytes are little-endian: the loop starts at byte 7 so it ends up most significant,
  // and the bit pattern is then copied into the double whatever the host byte order.
  std::string_view b = Take(8);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = (bits << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Switches the record's body to the CONTINUE record right after the current one; without a
// complete header there, or with another record id, it returns false and the body stays as it was.
bool TBIFFRecord::Continue() {
  if (NextHeader + 4 > Stream.size()) return false;
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(Stream[at]) |
                                 (static_cast<uint8_t>(Stream[at + 1]) << 8));
  };
  if (u16(NextHeader) != biff::CONTINUE) return false;
  size_t size = u16(NextHeader + 2);
  size_t body = NextHeader + 4;
  // A CONTINUE that claims more bytes than the stream holds is cut at the stream's end.
  if (size > Stream.size() - body) size = Stream.size() - body;
  Body = Stream.substr(body, size);
  // Reads restart at the new body, and NextHeader moves past it so repeated calls chain through
  // consecutive CONTINUE records.
  Pos = 0;
  NextHeader = body + size;
  return true;
}

// ---- reader -----------------------------------------------------------------------------------

TsSpreadBIFFReader::TsSpreadBIFFReader(TsBasicWorkbook* workbook, int version)
    : TsCustomSpreadReader(workbook), Book(dynamic_cast<TsWorkbook*>(workbook)), Version(version) {
  // Only a full TsWorkbook can be read into; a basic workbook fails the dynamic_cast and is
  // refused here.
  if (!Book) throw EBIFFReader("The Excel readers need a workbook.");
  CellFormatList = std::make_unique<TsCellFormatList>(true);
  FLimitations.MaxRowCount = kMaxRows;
  FLimitations.MaxColCount = kMaxCols;
  FLimitations.MaxPaletteSize = 64;
  FLimitations.MaxSheetNameLength = 31;
  FLimitations.MaxCharsInTextCell = 32000;
}

TsSpreadBIFFReader::~TsSpreadBIFFReader() = default;

void TsSpreadBIFFReader::AddBuiltinNumFormats() {
  // Formats defined by the file begin at index 164, so the built-in formats fill the list up to
  // index 163.
  FirstNumFormatIndexInFile = 164;
  AddBuiltinBiffFormats(NumFormatList, FWorkbook->FormatSettings, FirstNumFormatIndexInFile - 1);
}

void TsSpreadBIFFReader::PopulatePalette() {
  Palette.Clear();
  Palette.AddBuiltinColors(false);
}

// Maps a CODEPAGE value to the name CodePageText converts with; an empty result means unknown. For
// example, 1251 gives "cp1251", and 1200 gives "ucs2le", which CodePageText reads as cp1252
// because these texts are 8-bit.
std::string TsSpreadBIFFReader::CodePageName(uint16_t value) {
  switch (value) {
  case 437:
    return "cp437";
  case 850:
    return "cp850";
  case 852:
    return "cp852";
  case 866:
    return "cp866";
  case 874:
    return "cp874";
  case 1200:
    return "ucs2le";
  case 32769:
    return "cp1252";
  case 367:
    return "ASCII";
  case 1361:
    return "JOHAB";
  case 10000:
  case 32768:
    return "MACINTOSH";
  case 10007:
    return "MACCYRILLIC";
  case 10029:
    return "MAC-CENTRALEUROPE";
  case 10079:
    return "MACIS";
  default:
    // Values 1250 to 1258 all map to "cp" plus the number.
    if (value >= 1250 && value <= 1258) return "cp" + std::to_string(value);
    // Every other page by iconv's own name for it, double-byte pages included.
    if (platform::encoding::CodePageDecoder("CP" + std::to_string(value)).Known())
      return "CP" + std::to_string(value);
    // Unknown to every decoder: ReadCodePage reports it and keeps the code page it had.
    return "";
  }
}

// Bit 1 marks a 30-bit signed integer, and bit 0 a value stored times 100. For example, rk 402 has
// bit 1 set and bit 0 clear, so it gives 402 >> 2 = 100; rk 403 gives 100 / 100 = 1.0.
double TsSpreadBIFFReader::DecodeRK(uint32_t rk) {
  double v;
  if (rk & 2) {
    // The cast to int32_t makes the shift carry the sign, so negative integers stay negative.
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // Without the integer bit, the 30 high bits are the top of a double whose low 32 bits are
    // zero.
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  if (rk & 1) v /= 100;
  return v;
}

// Codes not listed map to errOK.
TsErrorValue TsSpreadBIFFReader::ErrorCodeToValue(uint8_t code) {
  switch (code) {
  case 0x00:
    return errEmptyIntersection;
  case 0x07:
    return errDivideByZero;
  case 0x0F:
    return errWrongType;
  case 0x17:
    return errIllegalRef;
  case 0x1D:
    return errWrongName;
  case 0x24:
    return errOverflow;
  case 0x2A:
    return errArgError;
  default:
    return errOK;
  }
}

// ---- record loop --------------------------------------------------------------------------------

bool TsSpreadBIFFReader::NextRecord(TBIFFRecord& rec) {
  // A record is a 16-bit id and a 16-bit body size, both little-endian, then the body.
  const std::string_view s = WorkbookStream;
  if (StreamPos + 4 > s.size()) {
    // Fewer than four bytes left ends the stream: the position moves to its end, so the sheet loop
    // in InternalReadFromStream stops too.
    StreamPos = s.size();
    return false;
  }
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
  };
  rec.Id = u16(StreamPos);
  RecordSize = u16(StreamPos + 2);
  // Id and Offset are set before the size check because RecordDamaged names them in its message.
  rec.Offset = StreamPos;
  size_t body = StreamPos + 4;
  size_t size = RecordSize;
  // An oversized record is reported but still returned, cut at the stream's end, so its reader
  // gets whatever bytes exist.
  if (size > s.size() - body) {
    RecordDamaged(rec, "it runs past the end of the stream");
    size = s.size() - body;
  }
  rec.Body = s.substr(body, size);
  rec.Pos = 0;
  // Stream and NextHeader let Continue find a CONTINUE record that follows this one.
  rec.Stream = s;
  rec.NextHeader = body + size;
  StreamPos = body + size;
  return true;
}

// Counts every damaged record. Each of the first kMaxDamageMessages gets its own message, the next
// one adds a single summary, and any after that add nothing.
void TsSpreadBIFFReader::RecordDamaged(const TBIFFRecord& rec, const std::string& reason) {
  ++FDamagedRecords;
  if (FDamagedRecords <= kMaxDamageMessages)
    Book->AddErrorMsg("Record 0x" + Hex4(rec.Id) + " at position " + std::to_string(rec.Offset) +
                      (FWorksheet ? " of sheet \"" + FWorksheet->Name + "\"" : std::string()) +
                      " is damaged (" + reason + "); it was skipped.");
  else if (FDamagedRecords == kMaxDamageMessages + 1)
    Book->AddErrorMsg("More damaged records were skipped.");
}

// depth counts open BOFs: depth 1 is the substream being read, and deeper levels are embedded
// substreams whose records are skipped until their own EOF.
void TsSpreadBIFFReader::ReadSubstream(bool globals) {
  TBIFFRecord rec;
  int depth = 0;
  while (NextRecord(rec)) {
    // Checked on every record, so a long read can be stopped between records.
    TsCheckStillWanted(Book->ReadObserver);
    if (rec.Id == biff::BOF) {
      if (globals && depth == 1) {
        // The globals hold no substream: a BOF here is the first sheet's, and the globals lack
        // their EOF. The sheets are read from it on.
        Book->AddErrorMsg("The workbook globals end without their EOF record at position " +
                          std::to_string(rec.Offset) + "; the sheets are read from there.");
        // Rewinding to this BOF lets the first ReadWorksheet read it again as its own substream's
        // start.
        StreamPos = rec.Offset;
        return;
      }
      ++depth;
      continue;
    }
    if (rec.Id == biff::EOF_) {
      // The substream's own EOF ends it, and so does an EOF met before any BOF.
      if (depth <= 1) return;
      --depth;
      continue;
    }
    if (depth > 1) continue; // inside an embedded substream
    // A short record only loses that record; an index error ends the whole read, with its position
    // added.
    try {
      if (globals)
        ReadGlobalsRecord(rec);
      else
        ReadSheetRecord(rec);
    } catch (const EBIFFShortRecord& e) {
      RecordDamaged(rec, e.what());
    } catch (const EBIFFIndexError& e) {
      RaiseRecordError(rec, globals, e);
    }
  }
}

void TsSpreadBIFFReader::RaiseRecordError(const TBIFFRecord& rec, bool globals, const std::exception& e) {
  // Thrown from inside the handler, so it leaves ReadSubstream and the reading stops. A sheet
  // record with no current sheet is named as part of the globals.
  throw EBIFFReader("Record 0x" + Hex4(rec.Id) + " at position " + std::to_string(rec.Offset) +
                    (globals || !FWorksheet ? std::string(" of the workbook globals")
                                            : " of sheet \"" + FWorksheet->Name + "\"") +
                    ": " + e.what() + ".");
}

// Sheets are matched to substreams by position: sheet i gets the i-th one after the globals. The
// loop stops when the stream ends or every BOUNDSHEET sheet has been read, so any further
// substreams are not read.
void TsSpreadBIFFReader::InternalReadFromStream(std::string_view stream) {
  if (stream.empty())
    throw EBIFFReader("[TsSpreadBIFFReader.InternalReadFromStream] Reading of OLE document failed");
  WorkbookStream = stream;
  StreamPos = 0;
  SheetIndex = 0;
  ReadWorkbookGlobals();
  int count = Book->GetWorksheetCount();
  while (StreamPos < WorkbookStream.size() && SheetIndex < count) {
    ReadWorksheet();
    ++SheetIndex;
  }
  // Runs last because the names refer to sheets by index, and those sheets must already hold their
  // records.
  ApplyPrintNames();
}

void TsSpreadBIFFReader::ReadWorkbookGlobals() {
  ReadSubstream(true);
  // Once every globals record has been read, colors stored as palette indexes are resolved against
  // the palette the file ends up with.
  FixColors();
}

void TsSpreadBIFFReader::ReadWorksheet() {
  // The state of the previous sheet is dropped: a pending formula string or note never carries
  // over into another sheet.
  FWorksheet = Book->GetWorksheetByIndex(SheetIndex);
  IncompleteCell = nullptr;
  IncompleteNote = PendingNote();
  ActivePane = 0;
  FSkippedCells = 0;
  FPlainRows.clear();
  try {
    ReadSubstream(false);
  } catch (...) {
    // If a record ends the read, the rows buffered so far are written before the error goes on.
    WritePlainRows(); // the sheet read so far keeps its rows
    throw;
  }
  if (FSkippedCells > 0)
    Book->AddErrorMsg(std::to_string(FSkippedCells) + " cells of sheet \"" + FWorksheet->Name +
                      "\" lie beyond the format's limits and were skipped.");
  // FixCols and SettleRows run only when the sheet was read to its end.
  FixCols(FWorksheet);
  SettleRows();
}

// Writes the buffered rows from index from up to, but not including, to. The buffer is cleared
// only when the whole of it was written, so SettleRows can still reach the rows it held back.
void TsSpreadBIFFReader::WritePlainRows(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    TRow r;
    r.Row = FPlainRows[i].Row;
    r.Height = FPlainRows[i].Height;
    r.RowHeightType = FPlainRows[i].HeightType;
    FWorksheet->WriteRowInfo(r.Row, r);
  }
  if (from == 0 && to == FPlainRows.size()) FPlainRows.clear();
}

// With fewer than three buffered rows, or rows of differing heights, every row is written before
// FixRows. For example, rows 2, 5 and 9 all 18 pt high: rows 2 and 9 are written, FixRows runs,
// and row 5 follows only if row 2 survived.
void TsSpreadBIFFReader::SettleRows() {
  const size_t n = FPlainRows.size();
  bool oneHeight = n >= 3;
  for (size_t i = 1; oneHeight && i < n; ++i)
    oneHeight = FPlainRows[i].Height == FPlainRows[0].Height;
  if (!oneHeight) {
    WritePlainRows();
    FixRows(FWorksheet);
    return;
  }
  // The first and the last held row stand for all of them in FixRows: they give the rows'
  // extent, and the others have their height. When FixRows keeps them, it keeps every row,
  // and the others are written after it; when it drops them, it would have dropped them all.
  WritePlainRows(0, 1);
  WritePlainRows(n - 1, n);
  FixRows(FWorksheet);
  // Row 2 of that example still existing means FixRows kept them, so the middle rows are written
  // too.
  if (FWorksheet->FindRow(FPlainRows[0].Row)) WritePlainRows(1, n - 1);
  FPlainRows.clear();
}

void TsSpreadBIFFReader::ReadGlobalsRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::FILEPASS:
    // An EBIFFReader that is neither a short record nor an index error is not caught by
    // ReadSubstream, so this ends the read.
    throw EBIFFReader("encrypted workbook is not supported");
  case biff::DATEMODE:
    ReadDateMode(rec);
    break;
  case biff::CODEPAGE:
    ReadCodePage(rec);
    break;
  case biff::PALETTE:
    ReadPalette(rec);
    break;
  case biff::FONT:
    ReadFont(rec);
    break;
  case biff::FORMAT:
    ReadFormat(rec);
    break;
  case biff::XF:
    ReadXF(rec);
    break;
  case biff::BOUNDSHEET:
    ReadBoundSheet(rec);
    break;
  case biff::NAME:
    ReadDefinedName(rec);
    break;
  default:
    // Any record id not listed goes here; ids that are not protection records are ignored there.
    ReadWorkbookProtectionRecord(rec);
    break;
  }
}

void TsSpreadBIFFReader::ReadSheetRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::BLANK:
    ReadBlank(rec);
    break;
  case biff::BOOLERR:
    ReadBool(rec);
    break;
  case biff::NUMBER:
    ReadNumber(rec);
    break;
  case biff::RK:
    ReadRK(rec);
    break;
  case biff::MULRK:
    ReadMulRK(rec);
    break;
  case biff::MULBLANK:
    ReadMulBlank(rec);
    break;
  case biff::FORMULA:
    ReadFormula(rec);
    break;
  case biff::STRING:
    ReadStringRecord(rec);
    break;
  case biff::LABEL:
    ReadLabel(rec);
    break;
  case biff::RSTRING:
    ReadRichString(rec);
    break;
  case biff::MERGEDCELLS:
    // A BIFF8 record, which some programs (Gnumeric) also write into BIFF5 files.
    ReadMergedCells(rec);
    break;
  case biff::COLINFO:
    ReadColInfo(rec);
    break;
  case biff::WSBOOL:
    // The flag is cleared as well as set, so the last WSBOOL record of a sheet decides.
    if (rec.U16() & 0x0100)
      FWorksheet->PageLayout->Options |= 1u << poFitPages;
    else
      FWorksheet->PageLayout->Options &= ~(1u << poFitPages);
    break;
  case biff::HCENTER:
    // Only a value of 1 sets the flag; nothing here clears it.
    if (rec.U16() == 1) FWorksheet->PageLayout->Options |= 1u << poHorCentered;
    break;
  case biff::VCENTER:
    if (rec.U16() == 1) FWorksheet->PageLayout->Options |= 1u << poVertCentered;
    break;
  case biff::SCL:
    ReadScl(rec);
    break;
  case biff::SETUP:
    ReadSetup(rec);
    break;
  case biff::ROW:
    ReadRowInfo(rec);
    break;
  case biff::WINDOW2:
    ReadWindow2(rec);
    break;
  default:
    // Ids that are not sheet settings return false there and are ignored.
    ReadSheetSettingsRecord(rec);
    break;
  }
}

// ---- globals ----------------------------------------------------------------------------------

void TsSpreadBIFFReader::ReadDateMode(TBIFFRecord& rec) {
  uint16_t v = rec.U16();
  // Only date modes 0 and 1 exist; anything else ends the read.
  if (v > 1) throw EBIFFReader("Error reading file. Got unknown date mode number " + std::to_string(v) + ".");
  DateMode = v;
}

void TsSpreadBIFFReader::ReadCodePage(TBIFFRecord& rec) {
  const uint16_t value = rec.U16();
  std::string name = CodePageName(value);
  // An unknown code page leaves CodePage unchanged; while it is empty, CodePageText uses cp1252.
  if (!name.empty())
    CodePage = name;
  else
    Book->AddErrorMsg("Unknown code page " + std::to_string(value) + "; the texts are read as cp1252.");
}

void TsSpreadBIFFReader::ReadPalette(TBIFFRecord& rec) {
  // The count is clipped to the 4-byte colors actually present, e.g. a count of 56 with 100 bytes
  // left reads 25 colors.
  uint32_t count = rec.U16();
  if (count > rec.Left() / 4) count = static_cast<uint32_t>(rec.Left() / 4);
  // The palette is rebuilt as the built-in colors followed by those of the file, and colors
  // already read are resolved against it again.
  Palette.Clear();
  Palette.AddBuiltinColors(false);
  for (uint32_t i = 0; i < count; ++i)
    Palette.AddColor(rec.U32());
  FixColors();
}

void TsSpreadBIFFReader::ReadBoundSheet(TBIFFRecord& rec) {
  // The stream position is ignored: sheets and substreams are matched by order alone.
  rec.U32(); // stream position: the substreams are read in file order
  uint8_t visibility = rec.U8();
  rec.U8(); // sheet type
  uint32_t length = rec.U8();
  std::string name = ReadText(rec, length, false);
  TsWorksheet* sheet = Book->AddWorksheetAsNamed(name);
  // Any nonzero visibility, not only 1, hides the sheet.
  if (visibility != 0) sheet->Options |= soHidden;
}

void TsSpreadBIFFReader::ReadFontSizeAndStyle(TBIFFRecord& rec, TsFont& font) {
  // The size is in twentieths of a point, e.g. 240 gives 12.0.
  font.Size = static_cast<float>(rec.U16() / 20.0);
  uint16_t attributes = rec.U16();
  if (attributes & 0x01) font.Style |= fssBold;
  if (attributes & 0x02) font.Style |= fssItalic;
  if (attributes & 0x04) font.Style |= fssUnderline;
  if (attributes & 0x08) font.Style |= fssStrikeOut;
}

void TsSpreadBIFFReader::ReadFont(TBIFFRecord& rec) {
  auto font = std::make_unique<TsFont>();
  ReadFontSizeAndStyle(rec, *font);
  uint16_t color = rec.U16();
  // Indexes 0 to 7 are taken from the palette at once; 0x7FFF gives color 0; any other index goes
  // through PaletteIndexColor.
  if (color <= 7)
    font->Color = Palette.GetColor(color);
  else if (color == 0x7FFF)
    font->Color = 0;
  else
    font->Color = PaletteIndexColor(color);
  // BIFF8 files are bold at exactly the bold weight; BIFF5 files at any heavier one too.
  uint16_t weight = rec.U16();
  // This test can only add bold; a bold attribute bit read before stays set whatever the weight.
  if (Version == 8 ? weight == 700 : weight > 699) font->Style |= fssBold;
  uint16_t escapement = rec.U16();
  // Escapements 0 to 2 are cast to a position; any other value is read as normal.
  font->Position = escapement <= 2 ? static_cast<TsFontPosition>(escapement) : fpNormal;
  // Any nonzero underline type underlines, so all underline kinds come out the same.
  if (rec.U8() != 0) font->Style |= fssUnderline;
  rec.Skip(3); // family, character set, reserved
  uint32_t length = rec.U8();
  font->FontName = ReadText(rec, length, false);
  AddReaderFont(std::move(font));
}

void TsSpreadBIFFReader::ReadFormat(TBIFFRecord& rec) {
  uint32_t index = rec.U16();
  // The format text's length is 16 bits in BIFF8 and 8 bits in earlier versions.
  uint32_t length = Version == 8 ? rec.U16() : rec.U8();
  std::string text = ReadText(rec, length);
  // A BIFF8 file cannot redefine format 0 (General).
  if (Version == 8 && index == 0) return;
  // Gaps become empty entries, which PutNumberFormatText treats as General. For example, index 170
  // with 164 entries adds 7 entries, then puts the text at 170.
  while (NumFormatList.Count() <= static_cast<int>(index))
    NumFormatList.Add("");
  NumFormatList.Put(static_cast<int>(index), text);
}

void TsSpreadBIFFReader::AddReaderFont(std::unique_ptr<TsFont> font) {
  // The first font read becomes the workbook's default font.
  if (FontList.empty()) Book->SetDefaultFont(font->FontName, font->Size);
  FontList.push_back(std::move(font));
  // Font index 4 does not exist in the files: the fifth font read is index 5.
  if (FontList.size() == 4) FontList.push_back(nullptr);
}

// Maps a file font index to a workbook font, adding that font only when first asked for.
// FFontToWorkbook holds -1 for an index not yet mapped. It returns 0 when no font was read, and -1
// for the missing index 4.
int TsSpreadBIFFReader::WorkbookFontOf(uint32_t biffFontIndex) {
  if (FontList.empty()) return 0;
  if (biffFontIndex >= FontList.size()) IndexError("FONT", biffFontIndex, FontList.size());
  const TsFont* f = FontList[biffFontIndex].get();
  if (!f) return -1;
  // The cache grows lazily because fonts can be read after earlier lookups; entries already mapped
  // keep their values.
  if (FFontToWorkbook.size() < FontList.size()) FFontToWorkbook.resize(FontList.size(), -1);
  int& wb = FFontToWorkbook[biffFontIndex];
  if (wb < 0) wb = Book->FindOrAddFont(f->FontName, f->Size, f->Style, f->Color, f->Position);
  return wb;
}

void TsSpreadBIFFReader::SetNumberFormat(TsCellFormat& fmt, uint32_t formatIndex) {
  if (formatIndex >= static_cast<uint32_t>(NumFormatList.Count()))
    IndexError("FORMAT", formatIndex, static_cast<uint64_t>(NumFormatList.Count()));
  // Format 0 is General: the format gets no number format at all.
  if (formatIndex == 0) return;
  if (PutNumberFormatText(fmt, NumFormatList.Get(static_cast<int>(formatIndex))))
    fmt.Include(uffNumberFormat);
}

bool TsSpreadBIFFReader::PutNumberFormatText(TsCellFormat& fmt, const std::string& text) {
  // An empty text or "General", in any letter case, sets no number format.
  if (text.empty() || strcasecmp(text.c_str(), "General") == 0) return false;
  int nfi = Book->AddNumberFormat(text);
  const TsNumFormatParams* params = nfi >= 0 ? Book->GetNumberFormat(nfi) : nullptr;
  // No parameters for the text means the format is not applied, and the caller does not mark it as
  // used.
  if (!params) return false;
  fmt.NumberFormatIndex = nfi;
  fmt.NumberFormat = params->GetNumFormat();
  fmt.NumberFormatStr = text;
  return true;
}

void TsSpreadBIFFReader::FixColors() {
  auto fix = [&](TsColor& c) {
    // Colors with the 0x80000000 bit hold a palette index in their low 24 bits and are replaced by
    // that palette color; other colors are left as they are.
    if (c & 0x80000000u) c = Palette.GetColor(static_cast<int>(c & 0xFFFFFF));
  };
  for (auto& f : FontList)
    if (f) fix(f->Color);
  for (int i = 0; i < Book->GetFontCount(); ++i)
    if (TsFont* f = Book->GetFont(i)) fix(f->Color);
  for (int i = 0; i < CellFormatList->Count(); ++i) {
    TsCellFormat* fmt = CellFormatList->Items(i);
    fix(fmt->Background.FgColor);
    fix(fmt->Background.BgColor);
    for (auto& b : fmt->BorderStyles)
      fix(b.Color);
  }
}

// ---- cells ------------------------------------------------------------------------------------

void TsSpreadBIFFReader::ReadRowColXF(TBIFFRecord& rec, uint32_t& row, uint32_t& col, uint32_t& xf) {
  // The common start of cell records: row, column and XF index, each 16 bits.
  row = rec.U16();
  col = rec.U16();
  xf = rec.U16();
}

TCell* TsSpreadBIFFReader::NewCell(uint32_t row, uint32_t col) {
  // Cells beyond the limits are counted, not stored; ReadWorksheet reports the count once the
  // sheet ends.
  if (row >= MaxRows || col >= kMaxCols) {
    ++FSkippedCells;
    return nullptr;
  }
  // Every cell record formats its cell from its XF once the value is written, so a new cell
  // needs no format of its row or column. A cell that exists already is given back as it is.
  return FWorksheet->AddCell(row, col, 0);
}

// Each XF gets one cache entry, filled on its first use: the workbook format index, and a Kind
// that is 0 for numbers, 1 for dates or times, 2 for time intervals and 3 for text formats.
// ShowsDate is false for formats showing a time alone. An entry whose FormatIndex is negative is
// not filled yet.
const TsSpreadBIFFReader::XfCache& TsSpreadBIFFReader::NewXfInfo(uint32_t xfIndex) {
  // When no XF was read and DefaultFormatWithoutXF is set, every cell shares the default format 0
  // instead of raising an index error.
  if (DefaultFormatWithoutXF && CellFormatList->Count() == 0) {
    static const XfCache kDefault{0, 0};
    return kDefault;
  }
  if (xfIndex >= static_cast<uint32_t>(CellFormatList->Count()))
    IndexError("XF", xfIndex, static_cast<uint64_t>(CellFormatList->Count()));
  if (FXfCache.size() < static_cast<size_t>(CellFormatList->Count()))
    FXfCache.resize(static_cast<size_t>(CellFormatList->Count()));
  XfCache& cache = FXfCache[xfIndex];
  if (cache.FormatIndex < 0) {
    // The XF's format is added to the workbook only now, so XFs no cell uses never reach the
    // workbook.
    cache.FormatIndex = Book->AddCellFormat(*CellFormatList->Items(static_cast<int>(xfIndex)));
    const TsCellFormat* fmt = Book->GetPointerToCellFormat(cache.FormatIndex);
    const TsNumFormatParams* params = Book->GetNumberFormat(fmt->NumberFormatIndex);
    if (IsDateTimeParams(params))
      cache.Kind = IsTimeIntervalParams(params) ? 2 : 1;
    else if (IsTextParams(params))
      cache.Kind = 3;
    else
      cache.Kind = 0;
    cache.ShowsDate = cache.Kind == 1 && !IsTimeParams(params);
  }
  return cache;
}

void TsSpreadBIFFReader::ApplyCellFormatting(TCell* cell, uint32_t xfIndex) {
  // A null cell, one skipped by NewCell, is ignored.
  if (cell) cell->FormatIndex = XfInfo(xfIndex).FormatIndex;
}

void TsSpreadBIFFReader::ExtractNumberFormat(uint32_t xfIndex, TsNumberFormat& kind,
                                             std::string& formatString) {
  // An XF out of range, or one without a number format, gives General and an empty format string.
  kind = nfGeneral;
  formatString.clear();
  if (xfIndex >= static_cast<uint32_t>(CellFormatList->Count())) return;
  const TsCellFormat* fmt = CellFormatList->Items(static_cast<int>(xfIndex));
  if (!fmt->Uses(uffNumberFormat)) return;
  kind = fmt->NumberFormat;
  formatString = fmt->NumberFormatStr;
}

bool TsSpreadBIFFReader::IsDateTime(double value, TsNumberFormat kind, const std::string& formatString,
                                    double& dateTime) {
  // Time intervals are checked against date mode 0; other kinds against the file's date mode.
  if (!IsExcelDateSerial(value, kind == nfTimeInterval ? 0 : DateMode)) return false;
  if (kind == nfTimeInterval) {
    dateTime = value;
    return true;
  }
  // The built-in kinds from nfShortDateTime to nfLongTimeAM are dates or times; those from
  // nfShortTime on show a time only, so their serial gets no date part.
  bool isDate = kind >= nfShortDateTime && kind <= nfLongTimeAM;
  bool showsDate = isDate && (kind < nfShortTime || kind > nfLongTimeAM);
  // Any other kind with a format string is decided by parsing that string through the workbook.
  if (!isDate && !formatString.empty()) {
    const TsNumFormatParams* params = Book->GetNumberFormat(Book->AddNumberFormat(formatString));
    isDate = IsDateTimeParams(params);
    showsDate = isDate && !IsTimeParams(params);
  }
  if (isDate) dateTime = ConvertExcelDateToDateTime(value, DateMode, showsDate);
  return isDate;
}

// cell must not be null; every caller checks what NewCell returned.
void TsSpreadBIFFReader::WriteNumberCell(TCell* cell, uint32_t xfIndex, double value) {
  const XfCache& xf = XfInfo(xfIndex);
  switch (xf.Kind) {
  case 1:
    // A date format with a value outside the date range is written as a plain number.
    if (IsExcelDateSerial(value, DateMode))
      WriteExcelDate(*FWorksheet, cell, value, DateMode, xf.ShowsDate);
    else
      FWorksheet->WriteNumber(cell, value);
    break;
  case 2:
    if (IsExcelDateSerial(value))
      FWorksheet->WriteDateTime(cell, value);
    else
      FWorksheet->WriteNumber(cell, value);
    break;
  case 3:
    // Under a text format, the number is written as its text, formatted with FloatToStrGeneral.
    FWorksheet->WriteText(cell, FloatToStrGeneral(value, Book->FormatSettings, 15));
    break;
  default:
    FWorksheet->WriteNumber(cell, value);
    break;
  }
  // The format is assigned after the value, so the XF's format is the one the cell keeps.
  cell->FormatIndex = xf.FormatIndex;
}

void TsSpreadBIFFReader::ReadBlank(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  if (TCell* cell = NewCell(row, col)) {
    FWorksheet->WriteBlank(cell, false);
    ApplyCellFormatting(cell, xf);
  }
}

void TsSpreadBIFFReader::ReadBool(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint8_t value = rec.U8();
  uint8_t kind = rec.U8();
  TCell* cell = NewCell(row, col);
  if (!cell) return;
  // Kind 0 is a Boolean and kind 1 an error code; any other kind writes no value, but the cell
  // still gets its format.
  if (kind == 0)
    FWorksheet->WriteBoolValue(cell, value != 0);
  else if (kind == 1)
    FWorksheet->WriteErrorValue(cell, ErrorCodeToValue(value));
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadNumber(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  // The value is read before the limit check, so a short record is reported even for a cell that
  // would be skipped.
  double value = rec.F64();
  if (TCell* cell = NewCell(row, col)) WriteNumberCell(cell, xf, value);
}

void TsSpreadBIFFReader::ReadRK(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  double value = DecodeRK(rec.U32());
  if (TCell* cell = NewCell(row, col)) WriteNumberCell(cell, xf, value);
}

void TsSpreadBIFFReader::ReadMulRK(TBIFFRecord& rec) {
  uint32_t row = rec.U16();
  uint32_t col = rec.U16();
  // (XF, RK) pairs of 6 bytes, then the last column; the pairs present decide the count.
  size_t count = rec.Left() >= 2 ? (rec.Left() - 2) / 6 : 0;
  for (size_t i = 0; i < count; ++i, ++col) {
    uint32_t xf = rec.U16();
    double value = DecodeRK(rec.U32());
    if (TCell* cell = NewCell(row, col)) WriteNumberCell(cell, xf, value);
  }
}

void TsSpreadBIFFReader::ReadMulBlank(TBIFFRecord& rec) {
  uint32_t row = rec.U16();
  uint32_t col = rec.U16();
  // Each cell is a 2-byte XF index, e.g. 10 bytes left give 4 blank cells.
  size_t count = rec.Left() >= 2 ? (rec.Left() - 2) / 2 : 0;
  for (size_t i = 0; i < count; ++i, ++col) {
    uint32_t xf = rec.U16();
    if (TCell* cell = NewCell(row, col)) {
      FWorksheet->WriteBlank(cell, false);
      ApplyCellFormatting(cell, xf);
    }
  }
}

// Returns false when the 8 result bytes hold a number for the caller to decode. It returns true
// for every other result type, including ones not listed, which write no value.
bool TsSpreadBIFFReader::WriteFormulaNonNumber(TCell* cell, std::string_view result) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(result[i]); };
  // A number fills all eight bytes; 0xFFFF in the last two marks a text, Boolean, error or empty
  // result in the first.
  if (byte(6) != 0xFF || byte(7) != 0xFF) return false;
  switch (byte(0)) {
  case 0:
    // The cell is written when the STRING record arrives, through ReadStringRecord.
    IncompleteCell = cell; // the text follows in a STRING record
    break;
  case 1:
    FWorksheet->WriteBoolValue(cell, byte(2) == 1);
    break;
  case 2:
    FWorksheet->WriteErrorValue(cell, ErrorCodeToValue(byte(2)));
    break;
  case 3:
    FWorksheet->WriteBlank(cell, false);
    break;
  default:
    break;
  }
  return true;
}

void TsSpreadBIFFReader::ReadFormula(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  // Only the cached result is used: once options and 4 more bytes are skipped, the rest of the
  // record is not read.
  std::string_view result = rec.Take(8);
  rec.U16(); // options
  rec.Skip(4);
  TCell* cell = NewCell(row, col);
  if (!cell) return;
  // The guard below unlocks formulas on every way out, including an index error thrown by XfInfo.
  Book->LockFormulas();
  struct Unlock {
    TsWorkbook* b;
    ~Unlock() { b->UnlockFormulas(); }
  } unlock{Book};
  if (!WriteFormulaNonNumber(cell, result)) {
    // A temporary record over the 8 result bytes decodes them the same way as NUMBER records.
    TBIFFRecord number;
    number.Body = result;
    double value = number.F64();
    const XfCache& info = XfInfo(xf);
    if (info.Kind == 1 && IsExcelDateSerial(value, DateMode))
      WriteExcelDate(*FWorksheet, cell, value, DateMode, info.ShowsDate);
    else if (info.Kind == 2 && IsExcelDateSerial(value, 0))
      FWorksheet->WriteDateTime(cell, value);
    else
      FWorksheet->WriteNumber(cell, value);
  }
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadMergedCells(TBIFFRecord& rec) {
  uint32_t count = rec.U16();
  // The count is clipped to the 8-byte ranges present.
  if (count > rec.Left() / 8) count = static_cast<uint32_t>(rec.Left() / 8);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t r1 = rec.U16(), r2 = rec.U16(), c1 = rec.U16(), c2 = rec.U16();
    // Corners given in reverse order are swapped, so r1 <= r2 and c1 <= c2 from here on.
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    // Every out-of-range merge adds its own message, and the sheet keeps none of it.
    if (c2 >= kMaxCols || r2 >= MaxRows) {
      Book->AddErrorMsg("A merged range of sheet \"" + FWorksheet->Name +
                        "\" lies beyond the format's limits; ignored.");
      continue;
    }
    // A single cell is no merge, and a range whose top-left cell is already merged is dropped as a
    // duplicate or overlap.
    if ((r1 == r2 && c1 == c2) || FWorksheet->MergedCells.Find(r1, c1)) continue;
    // A merge marks the cells it covers; it creates none.
    FWorksheet->MergedCells.AddRange(r1, c1, r2, c2);
    for (TCell* c : FWorksheet->Cells.GetRangeEnumerator(r1, c1, r2, c2))
      c->Flags |= cfMerged;
  }
}

// Each run keeps its first character and has its file font mapped to a workbook font; the missing
// font index 4 maps to -1.
TsRichTextParams TsSpreadBIFFReader::MapRuns(const TsRichTextParams& fileRuns) {
  TsRichTextParams runs;
  runs.reserve(fileRuns.size());
  for (const TsRichTextParam& r : fileRuns) {
    TsRichTextParam p;
    p.FirstIndex = r.FirstIndex;
    p.FontIndex = WorkbookFontOf(static_cast<uint32_t>(r.FontIndex));
    p.AuxIndex = -1;
    runs.push_back(p);
  }
  return runs;
}

void TsSpreadBIFFReader::ReadLabel(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  // BIFF2 gives the text length in 8 bits, later versions in 16.
  uint32_t length = Version == 2 ? rec.U8() : rec.U16();
  TsRichTextParams runs;
  // ReadText as defined in this file leaves runs empty.
  std::string text = ReadText(rec, length, true, &runs);
  if (TCell* cell = NewCell(row, col)) {
    FWorksheet->WriteText(cell, text, MapRuns(runs));
    ApplyCellFormatting(cell, xf);
  }
}

void TsSpreadBIFFReader::ReadRichString(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint32_t length = rec.U16();
  std::string text = ReadText(rec, length, false);
  // The runs follow the text: a count, then (first character, font) pairs, in bytes or, in
  // BIFF8, in 16-bit words.
  const size_t unit = Version == 8 ? 2 : 1;
  auto next = [&]() -> uint32_t { return unit == 2 ? rec.U16() : rec.U8(); };
  // For example, in BIFF8 a run count of 5 with 12 bytes left is clipped to 12 / 4 = 3 runs.
  uint32_t runCount = rec.Left() >= unit ? next() : 0;
  if (runCount > rec.Left() / (2 * unit)) runCount = static_cast<uint32_t>(rec.Left() / (2 * unit));
  TsRichTextParams runs;
  for (uint32_t i = 0; i < runCount; ++i) {
    TsRichTextParam run;
    // File positions start at 0 and are stored here from 1: a BIFF5 pair (3, 6) becomes a run from
    // character 4 with file font 6.
    run.FirstIndex = next() + 1;
    run.FontIndex = next();
    runs.push_back(run);
  }
  if (TCell* cell = NewCell(row, col)) {
    FWorksheet->WriteText(cell, text, MapRuns(runs));
    ApplyCellFormatting(cell, xf);
  }
}

void TsSpreadBIFFReader::ReadStringRecord(TBIFFRecord& rec) {
  // The pending cell is taken and cleared, so a STRING record without a text formula before it
  // writes nothing.
  TCell* cell = IncompleteCell;
  IncompleteCell = nullptr;
  uint32_t length = Version == 2 ? rec.U8() : rec.U16();
  std::string text = ReadText(rec, length);
  // An empty result text leaves the formula's cell as it is, but in BIFF2, where it is written.
  if (cell && (Version == 2 || !text.empty())) FWorksheet->WriteText(cell, text);
}

// ---- texts ------------------------------------------------------------------------------------

std::string TsSpreadBIFFReader::ReadText(TBIFFRecord& rec, uint32_t count, bool, TsRichTextParams*) {
  // Decodes count bytes with the code page; the text flag and the run list are not used here.
  return CodePageText(rec.Take(count));
}

void TsSpreadBIFFReader::NoteReplacedText() {
  // Only the first replaced text adds the message; later ones add nothing.
  if (FReplacedText) return;
  FReplacedText = true;
  Book->AddErrorMsg("Some texts of the file hold bytes that are not valid in its code page (" +
                    (CodePage.empty() ? std::string("cp1252") : CodePage) +
                    "); they were replaced by U+FFFD.");
}

std::string TsSpreadBIFFReader::CodePageText(std::string_view bytes) {
  // Without a CODEPAGE record the texts are those of Western Windows systems. An 8-bit text
  // cannot be UTF-16: such a code page is read as cp1252 too.
  std::string name = CodePage.empty() || CodePage == "ucs2le" ? "cp1252" : CodePage;
  // The converter is kept between calls and built anew only when the code page name changes, e.g.
  // after a CODEPAGE record, or when none exists yet.
  if (FConverterName != name || (!FConverter && !FDecoder)) {
    FConverter.reset();
    FDecoder.reset();
    // The single-byte pages go through their byte tables; the others through iconv.
    if (!platform::encoding::EncodingCanonicalName(name).empty())
      FConverter = std::make_unique<platform::encoding::TextConverter>(name);
    else
      FDecoder = std::make_unique<platform::encoding::CodePageDecoder>(name);
    FConverterName = name;
  }
  bool replaced = false;
  // Exactly one of the two exists here: the block above always builds one of them.
  std::string out = FConverter ? FConverter->ToUtf8(bytes, &replaced) : FDecoder->ToUtf8(bytes, &replaced);
  if (replaced) NoteReplacedText();
  return out;
}

std::string TsSpreadBIFFReader::Utf16Text(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  // Each UTF-16 unit is fed in order; Finish turns a high surrogate left at the end into U+FFFD.
  TUtf16ToUtf8 utf8(out);
  for (char16_t c : text)
    utf8.Unit(c);
  if (utf8.Finish()) NoteReplacedText();
  return out;
}

void TUtf16ToUtf8::Wide(char16_t c) {
  // A high surrogate waiting from the last call pairs with a low one. For example, D83D then DE00
  // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  if (High != 0) {
    const char16_t high = High;
    High = 0;
    if (c >= 0xDC00 && c <= 0xDFFF) {
      platform::encoding::AppendCodePoint(0x10000 + ((high - 0xD800u) << 10) + (c - 0xDC00u), Out);
      return;
    }
    // An unpaired high surrogate becomes U+FFFD, and c is then handled on its own below.
    platform::encoding::AppendCodePoint(0xFFFD, Out);
    Replaced = true;
  }
  if (c >= 0xD800 && c <= 0xDBFF) {
    // Nothing is written yet: the pair is finished by the next unit, or replaced by Finish.
    High = c;
  } else if (c >= 0xDC00 && c <= 0xDFFF) {
    platform::encoding::AppendCodePoint(0xFFFD, Out);
    Replaced = true;
  } else {
    platform::encoding::AppendCodePoint(c, Out);
  }
}

// Each byte is a UTF-16 unit with a zero high byte, so bytes from 0x80 on become U+0080 to U+00FF
// through Wide.
void TUtf16ToUtf8::Bytes(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII are copied whole; they are found eight bytes at a time.
    size_t j = i;
    // The ASCII shortcut is taken only with no surrogate pending, so a pending one is replaced
    // before any byte after it is appended.
    if (High == 0) {
      for (uint64_t w; j + 8 <= bytes.size(); j += 8) {
        std::memcpy(&w, bytes.data() + j, 8);
        // The mask tests the top bit of all eight bytes at once; the byte loop below finds the
        // exact end of the run.
        if (w & 0x8080808080808080u) break;
      }
      while (j < bytes.size() && static_cast<uint8_t>(bytes[j]) < 0x80)
        ++j;
    }
    Out.append(bytes.data() + i, j - i);
    if (j == bytes.size()) break;
    Wide(static_cast<uint8_t>(bytes[j]));
    i = j + 1;
  }
}

// Reports whether any replacement happened since the converter was made, not only at the end.
bool TUtf16ToUtf8::Finish() {
  if (High != 0) {
    High = 0;
    platform::encoding::AppendCodePoint(0xFFFD, Out);
    Replaced = true;
  }
  return Replaced;
}

void TsSpreadBIFFReader::ApplyXFFill(TsCellFormat& fmt, uint32_t pattern, uint32_t colors) {
  // Pattern 0 means no fill; a code not found in the table also leaves the background unset.
  if (pattern == 0) return;
  for (int i = 1; i < 19; ++i)
    if (ExcelFillPatternCodes[i] == pattern) {
      // Two 7-bit palette indexes: foreground index 64 gives color 0, and background index 65
      // gives transparent.
      uint32_t fg = colors & 0x7F, bg = (colors >> 7) & 0x7F;
      fmt.Background.Style = static_cast<TsFillStyle>(i);
      fmt.Background.FgColor = fg == 64 ? TsColor(0) : PaletteIndexColor(fg);
      fmt.Background.BgColor = bg == 65 ? scTransparent : PaletteIndexColor(bg);
      fmt.Include(uffBackground);
      return;
    }
}

void TsSpreadBIFFReader::ApplyXFProtection(TsCellFormat& fmt, uint32_t type) {
  // Values 4 to 7 of the low three bits leave Protection as it was.
  switch (type & 0x07) {
  case 0:
    fmt.Protection = 0;
    break;
  case 1:
    fmt.Protection = Bit(cpLockCell);
    break;
  case 2:
    fmt.Protection = Bit(cpHideFormulas);
    break;
  case 3:
    fmt.Protection = Bit(cpLockCell) | Bit(cpHideFormulas);
    break;
  default:
    break;
  }
  // Lock-only protection is not marked as used, e.g. type 1 adds nothing while type 0 marks an
  // unlocked cell.
  if (fmt.Protection != Bit(cpLockCell)) fmt.Include(uffProtection);
}

TsCellFormat TsSpreadBIFFReader::NewXF(uint32_t fontIndex, uint32_t formatIndex, uint8_t align) {
  TsCellFormat fmt;
  // The ID is the position the XF will take in CellFormatList through AddXF.
  fmt.ID = CellFormatList->Count();
  int font = WorkbookFontOf(fontIndex);
  // The missing font index 4 maps to -1 and falls back to workbook font 0; only workbook fonts
  // above 1 mark the font as used.
  fmt.FontIndex = font < 0 ? 0 : font;
  if (font > 1) fmt.Include(uffFont);
  SetNumberFormat(fmt, formatIndex);

  uint8_t hor = align & 0x07;
  // Horizontal values 4 to 7 keep the default alignment.
  if (hor <= 3) fmt.HorAlignment = static_cast<TsHorAlignment>(hor);
  if (fmt.HorAlignment != haDefault) fmt.Include(uffHorAlign);
  if (align & 0x08) fmt.Include(uffWordWrap);
  switch ((align >> 4) & 0x07) {
  case 0:
    fmt.VertAlignment = vaTop;
    break;
  case 1:
    fmt.VertAlignment = vaCenter;
    break;
  default: // 2 is the bottom, the default
    break;
  }
  if (fmt.VertAlignment != vaDefault) fmt.Include(uffVertAlign);
  return fmt;
}

void TsSpreadBIFFReader::ApplyXFBorderSides(TsCellFormat& fmt, std::initializer_list<XFBorderSide> sides) {
  for (const XFBorderSide& s : sides)
    if (s.Style != 0) {
      // A style of 0 draws no line. Style n becomes line style n - 1, capped at lsSlantDashDot,
      // e.g. style 2 gives line style 1.
      fmt.Border |= 1u << s.Border;
      fmt.BorderStyles[s.Border].LineStyle =
          static_cast<TsLineStyle>(std::min<uint32_t>(s.Style - 1, lsSlantDashDot));
      fmt.BorderStyles[s.Border].Color = XFBorderColor(s.Color);
    }
}

void TsSpreadBIFFReader::AddXF(TsCellFormat& fmt, uint32_t pattern, uint32_t colors, uint32_t type) {
  // Borders are marked only once every side has been applied, then the fill and protection are
  // added, and the XF is appended last, so its index matches the ID set by NewXF.
  if (fmt.Border != 0) fmt.Include(uffBorder);
  ApplyXFFill(fmt, pattern, colors);
  ApplyXFProtection(fmt, type);
  CellFormatList->Add(fmt);
}

// ---- sheet settings, layout and notes ---------------------------------------------------------

size_t TsBIFFLinkListItem::Add(const std::string& name) {
  // A name already present gives back its index, so duplicates share one entry.
  for (size_t i = 0; i < Sheets.size(); ++i)
    if (Sheets[i] == name) return i;
  Sheets.push_back(name);
  return Sheets.size() - 1;
}

// Returns whether the record was a workbook protection record; any other id is ignored.
bool TsSpreadBIFFReader::ReadWorkbookProtectionRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::PROTECT:
    ReadProtect(rec, true);
    return true;
  case biff::PASSWORD:
    ReadPassword(rec, true);
    return true;
  case biff::WINDOWPROTECT:
    ReadWindowProtect(rec);
    return true;
  default:
    return false;
  }
}

bool TsSpreadBIFFReader::ReadSheetSettingsRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::PROTECT:
    ReadProtect(rec, false);
    break;
  case biff::PASSWORD:
    ReadPassword(rec, false);
    break;
  case biff::WINDOWPROTECT:
    ReadWindowProtect(rec);
    break;
  case biff::HEADER:
  case biff::FOOTER:
    // A HEADER or FOOTER with an empty body is skipped.
    if (rec.Body.size() > 0) ReadHeaderFooter(rec, rec.Id == biff::HEADER);
    break;
  case biff::VERTICALPAGEBREAKS:
  case biff::HORIZONTALPAGEBREAKS:
    ReadPageBreaks(rec, rec.Id == biff::HORIZONTALPAGEBREAKS);
    break;
  case biff::SELECTION:
    ReadSelection(rec);
    break;
  case biff::NOTE:
    ReadNote(rec);
    break;
  case biff::LEFTMARGIN:
  case biff::RIGHTMARGIN:
  case biff::TOPMARGIN:
  case biff::BOTTOMMARGIN:
    ReadMargin(rec);
    break;
  case biff::PRINTHEADERS:
    if (rec.U16() == 1) FWorksheet->PageLayout->Options |= 1u << poPrintHeaders;
    break;
  case biff::PRINTGRIDLINES:
    if (rec.U16() == 1) FWorksheet->PageLayout->Options |= 1u << poPrintGridLines;
    break;
  case biff::PANE:
    ReadPane(rec);
    break;
  case biff::DEFCOLWIDTH:
    FWorksheet->WriteDefaultColWidth(rec.U16(), suChars);
    break;
  case biff::OBJPROTECT:
    // Any nonzero value protects the objects, and zero clears the flag.
    if (rec.U16() != 0)
      FWorksheet->Protection |= spObjects;
    else
      FWorksheet->Protection &= ~spObjects;
    break;
  default:
    return false;
  }
  return true;
}

void TsSpreadBIFFReader::ReadProtect(TBIFFRecord& rec, bool globals) {
  uint16_t v = rec.U16();
  if (globals) {
    // Globals protection sets or clears bit 1 of the workbook's Protection.
    if (v == 1)
      Book->Protection |= 1u << 1;
    else
      Book->Protection &= ~(1u << 1);
    return;
  }
  // Only the value 1 sets spCells; any other value unprotects the sheet without clearing spCells.
  if (v == 1) {
    FWorksheet->Protection |= spCells;
    FWorksheet->Protect(true);
  } else {
    FWorksheet->Protect(false);
  }
}

void TsSpreadBIFFReader::ReadPassword(TBIFFRecord& rec, bool globals) {
  uint16_t v = rec.U16();
  // A zero verifier means no password, and the crypto info is left unchanged.
  if (v == 0) return;
  char hex[8];
  // The verifier is stored as four uppercase hex digits, e.g. 0xCE4B gives "CE4B".
  std::snprintf(hex, sizeof hex, "%.4X", v);
  TsCryptoInfo info;
  info.PasswordHash = hex;
  info.Algorithm = 1; // Excel's 16-bit verifier
  if (globals)
    Book->CryptoInfo = info;
  else
    FWorksheet->CryptoInfo = info;
}

void TsSpreadBIFFReader::ReadWindowProtect(TBIFFRecord& rec) {
  // Sets or clears bit 2 of the workbook's Protection.
  if (rec.U16() != 0)
    Book->Protection |= 1u << 2;
  else
    Book->Protection &= ~(1u << 2);
}

void TsSpreadBIFFReader::ReadHeaderFooter(TBIFFRecord& rec, bool isHeader) {
  uint32_t length = rec.U8();
  // The 8-bit length is clipped to the bytes left in the record.
  std::string text = CodePageText(rec.Take(std::min<size_t>(length, rec.Left())));
  TsPageLayout& layout = *FWorksheet->PageLayout;
  if (isHeader) {
    // The text goes in slot 1, slot 2 is emptied, and different odd and even pages are switched
    // off.
    layout.SetHeaders(1, text);
    layout.SetHeaders(2, "");
  } else {
    layout.SetFooters(1, text);
    layout.SetFooters(2, "");
  }
  layout.Options &= ~(1u << poDifferentOddEven);
}

void TsSpreadBIFFReader::ReadPageBreaks(TBIFFRecord& rec, bool rows) {
  // Buffered rows are written first, so no later buffered WriteRowInfo comes after a break set on
  // one of those rows.
  if (rows) WritePlainRows();
  const size_t entry = PageBreakEntrySize();
  // The count is clipped to the entries present, each PageBreakEntrySize bytes long; the index is
  // read and the rest of the entry skipped.
  size_t count = std::min<size_t>(rec.U16(), rec.Left() / entry);
  for (size_t i = 0; i < count; ++i) {
    uint32_t index = rec.U16();
    rec.Skip(entry - 2);
    if (rows) {
      // Indexes beyond the limits are dropped.
      if (index < MaxRows) FWorksheet->AddPageBreakToRow(index);
    } else if (index < kMaxCols) {
      FWorksheet->AddPageBreakToCol(index);
    }
  }
}

void TsSpreadBIFFReader::ReadSelection(TBIFFRecord& rec) {
  uint8_t pane = rec.U8();
  uint32_t activeRow = rec.U16();
  uint32_t activeCol = rec.U16();
  rec.U16(); // index of the active range
  size_t count = std::min<size_t>(rec.U16(), rec.Left() / 6);
  // Only the selection of the pane PANE made active counts; ActivePane is 0 when no PANE record
  // came first.
  if (pane != ActivePane) return;
  TsCellRangeArray ranges;
  ranges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TsCellRange r;
    r.Row1 = rec.U16();
    r.Row2 = rec.U16();
    r.Col1 = rec.U8();
    r.Col2 = rec.U8();
    ranges.push_back(r);
  }
  // The active cell is selected even when the record lists no ranges.
  if (!ranges.empty()) FWorksheet->SetSelection(ranges);
  FWorksheet->SelectCell(activeRow, activeCol);
}

void TsSpreadBIFFReader::ReadMargin(TBIFFRecord& rec) {
  // Inches to millimetres: 0.75 gives 19.05 mm. A value that is not finite leaves the margin as it
  // was.
  double mm = rec.F64() * 25.4;
  if (!std::isfinite(mm)) return;
  TsPageLayout& layout = *FWorksheet->PageLayout;
  switch (rec.Id) {
  case biff::LEFTMARGIN:
    layout.LeftMargin = mm;
    break;
  case biff::RIGHTMARGIN:
    layout.RightMargin = mm;
    break;
  case biff::TOPMARGIN:
    layout.TopMargin = mm;
    break;
  default:
    // Every other id that reaches this method is BOTTOMMARGIN.
    layout.BottomMargin = mm;
    break;
  }
}

void TsSpreadBIFFReader::ReadPane(TBIFFRecord& rec) {
  uint32_t x = rec.U16();
  uint32_t y = rec.U16();
  rec.U16(); // top row of the lower pane
  rec.U16(); // left column of the right pane
  uint8_t active = rec.U8();
  FWorksheet->LeftPaneWidth = x;
  FWorksheet->TopPaneHeight = y;
  // Zero splits clear the frozen flag, whatever WINDOW2 set before.
  if (x == 0 && y == 0) FWorksheet->Options &= ~soHasFrozenPanes;
  // SELECTION records after this use the pane to choose their selection.
  ActivePane = active;
}

int TsSpreadBIFFReader::ColRowFormatIndex(uint32_t xfIndex) {
  // Out of range gives format 0 instead of an index error, unlike cell records.
  if (xfIndex >= static_cast<uint32_t>(CellFormatList->Count())) return 0;
  return XfInfo(xfIndex).FormatIndex;
}

void TsSpreadBIFFReader::ReadColInfo(TBIFFRecord& rec) {
  uint32_t first = rec.U16();
  uint32_t last = rec.U16();
  // The width is in 1/256 of a character: 2560 gives 10 characters, converted to the workbook's
  // units.
  uint32_t width = rec.U16();
  uint32_t xf = rec.U16();
  uint16_t options = rec.U16();
  // Column loops stop at the last column of the format (Excel writes 256 for "to the end").
  if (last >= kMaxCols) last = kMaxCols - 1;
  if (first > last) return;
  float w = static_cast<float>(Book->ConvertUnits(width / 256.0, suChars, Book->Units));
  bool isDefault = std::fabs(w - FWorksheet->DefaultColWidth) < 0.01;
  int formatIndex = ColRowFormatIndex(xf);
  bool hidden = options & 0x0001;
  // Columns that have the default width, no format and are not hidden are not stored.
  if (formatIndex < 1 && isDefault && !hidden) return;
  for (uint32_t c = first; c <= last; ++c) {
    TCol col;
    col.Col = c;
    col.Width = w;
    col.ColWidthType = isDefault ? cwtDefault : cwtCustom;
    col.FormatIndex = formatIndex;
    // A page break already set on the column is kept; any other options are replaced.
    if (const TCol* old = FWorksheet->FindCol(c)) col.Options = old->Options & croPageBreak;
    if (hidden) col.Options |= croHidden;
    FWorksheet->WriteColInfo(c, col);
  }
}

void TsSpreadBIFFReader::ReadRowInfo(TBIFFRecord& rec) {
  uint32_t row = rec.U16();
  rec.U16(); // first column
  rec.U16(); // last column + 1
  // The height is in twips, and bit 15 is dropped: 300 gives 15 pt.
  uint32_t twips = rec.U16() & 0x7FFF;
  rec.U16();
  rec.U16();
  uint32_t options = rec.U32();
  if (row >= MaxRows) return;
  float h = static_cast<float>(Book->ConvertUnits(twips / 20.0, suPoints, Book->Units));
  int formatIndex = 0;
  // The row's XF, in bits 16 to 27, counts only when bit 0x80 is set; XF 15 gives no row format.
  if (options & 0x80) {
    uint32_t xf = (options >> 16) & 0x0FFF;
    if (xf != 15) formatIndex = ColRowFormatIndex(xf);
  }
  const TsRowHeightType heightType = (options & 0x40) ? rhtCustom : rhtAuto;
  // Rows with no format that are not hidden, come in ascending order and are new to the sheet are
  // buffered for SettleRows. One with the default height is not stored at all.
  if (formatIndex == 0 && !(options & 0x20) && (FPlainRows.empty() || row > FPlainRows.back().Row) &&
      !FWorksheet->FindRow(row)) {
    if (std::fabs(h - FWorksheet->DefaultRowHeight) >= 0.01) FPlainRows.push_back({row, h, heightType});
    return;
  }
  // Any other row first flushes the buffer, so rows reach the sheet in file order.
  WritePlainRows();
  TsColRowOptions rowOptions = 0;
  if (const TRow* old = FWorksheet->FindRow(row)) rowOptions = old->Options & croPageBreak;
  if (options & 0x20) rowOptions |= croHidden;
  // A row that differs from the default in nothing is not stored.
  if (std::fabs(h - FWorksheet->DefaultRowHeight) < 0.01 && formatIndex == 0 && rowOptions == 0) return;
  TRow r;
  r.Row = row;
  r.Height = h;
  r.RowHeightType = heightType;
  r.FormatIndex = formatIndex;
  r.Options = rowOptions;
  FWorksheet->WriteRowInfo(row, r);
}

void TsSpreadBIFFReader::ReadWindow2(TBIFFRecord& rec) {
  uint16_t options = rec.U16();
  auto flag = [&](uint16_t bit, TsSheetOptions option) {
    // Each flag is set or cleared, so the last WINDOW2 record decides.
    if (options & bit)
      FWorksheet->Options |= option;
    else
      FWorksheet->Options &= ~option;
  };
  flag(0x0002, soShowGridLines);
  flag(0x0004, soShowHeaders);
  flag(0x0008, soHasFrozenPanes);
  // Bit 0x0400 makes this the workbook's selected sheet, and bit 0x0040 shows it right to left.
  if (options & 0x0400) Book->SelectSheet(FWorksheet);
  if (options & 0x0040) FWorksheet->SetBiDiMode(bdRTL);
}

void TsSpreadBIFFReader::ReadScl(TBIFFRecord& rec) {
  uint16_t num = rec.U16();
  uint16_t den = rec.U16();
  // A zero denominator gives no zoom at all: the record is ignored.
  if (den == 0) return;
  // For example, 3/4 gives a zoom of 0.75.
  FWorksheet->SetZoomFactor(static_cast<double>(num) / den);
}

void TsSpreadBIFFReader::ReadSetup(TBIFFRecord& rec) {
  TsPageLayout& layout = *FWorksheet->PageLayout;
  uint16_t paper = rec.U16();
  double w, h;
  // Codes PaperSizeOfCode does not know keep the page size as it was.
  if (PaperSizeOfCode(paper, w, h)) {
    layout.PageWidth = w;
    layout.PageHeight = h;
  }
  layout.SetScalingFactor(rec.U16());
  layout.SetStartPageNumber(static_cast<int16_t>(rec.U16()));
  layout.SetFitWidthToPages(rec.U16());
  layout.SetFitHeightToPages(rec.U16());
  uint16_t options = rec.U16();
  if (options & 0x0001) layout.Options |= 1u << poPrintPagesByRows;
  // Bit 0x0002 set means portrait, clear means landscape.
  layout.Orientation = (options & 0x0002) ? spoPortrait : spoLandscape;
  if (options & 0x0008) layout.Options |= 1u << poMonochrome;
  if (options & 0x0010) layout.Options |= 1u << poDraftQuality;
  if (options & 0x0020) layout.Options |= 1u << poPrintCellComments;
  if (options & 0x0040) layout.Options |= 1u << poDefaultOrientation;
  if (options & 0x0080) layout.Options |= 1u << poUseStartPageNumber;
  if (options & 0x0200) layout.Options |= 1u << poCommentsAtEnd;
  if (rec.Left() < 4 + 16) return; // BIFF5 files of some writers end here
  rec.U16();                       // horizontal resolution
  rec.U16();                       // vertical resolution
  // Header and footer margins are in inches too; values that are not finite are ignored.
  double headerMargin = rec.F64() * 25.4, footerMargin = rec.F64() * 25.4;
  if (std::isfinite(headerMargin)) layout.HeaderMargin = headerMargin;
  if (std::isfinite(footerMargin)) layout.FooterMargin = footerMargin;
  // Copies are read only when two bytes remain.
  if (rec.Left() >= 2) layout.Copies = rec.U16();
}

std::string TsSpreadBIFFReader::NormalizeNoteText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR, LF and CR LF each become one CR LF. For example, "a\nb\n" gives "a\r\nb": a break that
      // ends the text is dropped.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (i + 1 < text.size()) out += "\r\n"; // the final line break goes
    } else {
      out += c;
    }
  }
  return out;
}

void TsSpreadBIFFReader::ReadNote(TBIFFRecord& rec) {
  uint32_t row = rec.U16();
  uint32_t col = rec.U16();
  uint32_t length = rec.U16();
  // length is the whole text's length, which can be more than this record holds.
  size_t n = std::min<size_t>(length, rec.Left());
  // Row 0xFFFF marks a continuation; with no note pending it is ignored.
  if (row == 0xFFFF) {
    // A continuation: the bytes go on the pending note, never beyond its announced length.
    PendingNote& note = IncompleteNote;
    if (!note.Cell) return;
    // For example, a pending note of 300 bytes holding 200 takes at most 100 from this record,
    // however many it offers.
    n = std::min(n, note.Length - note.Bytes.size());
    note.Bytes.append(rec.Take(n));
    if (note.Bytes.size() >= note.Length) {
      // The text is decoded only once all of it is present, so no character is split between
      // records.
      FWorksheet->WriteComment(note.Cell, NormalizeNoteText(CodePageText(note.Bytes)));
      note = PendingNote();
    }
    return;
  }
  if (row >= MaxRows || col >= kMaxCols) return;
  // A note longer than its record becomes pending, replacing any note not yet finished; GetCell
  // gives the cell it will be attached to.
  if (rec.Left() < length) {
    IncompleteNote.Bytes.assign(rec.Take(rec.Left()));
    IncompleteNote.Length = static_cast<uint16_t>(length);
    IncompleteNote.Cell = FWorksheet->GetCell(row, col);
    return;
  }
  FWorksheet->WriteCommentAt(row, col, NormalizeNoteText(CodePageText(rec.Take(n))));
}

// ---- names and links --------------------------------------------------------------------------

bool TsSpreadBIFFReader::ReadRPNSheetIndex(TBIFFRecord&, int32_t& firstSheet, int32_t& lastSheet) {
  firstSheet = lastSheet = -1;
  return false;
}

// Accepts only formulas made of reference tokens and exactly size bytes long. Each cell or area is
// added to refs, with open ends turned into kWhole. A formula longer than the record, or holding
// any other token, gives false.
bool TsSpreadBIFFReader::ReadNameTokens(TBIFFRecord& rec, size_t size, int32_t nameSheet,
                                        std::vector<TsBIFFNameRef>& refs) {
  if (size > rec.Left()) return false;
  const size_t end = rec.Pos + size;
  const bool biff8 = Version == 8;
  // BIFF8 gives 16-bit rows and 16-bit columns with 14 bits used; earlier versions give 14-bit
  // rows and 8-bit columns.
  auto col = [&]() -> uint32_t { return biff8 ? (rec.U16() & 0x3FFF) : rec.U8(); };
  auto row = [&]() -> uint32_t { return biff8 ? rec.U16() : (rec.U16() & 0x3FFF); };
  auto finish = [&](TsBIFFNameRef& r) {
    // Whole rows and whole columns keep their open end.
    if (r.IsArea) {
      // A row end at its format's maximum, or a column end at 0xFF or above, means the whole row
      // or column.
      if (r.Row2 >= (biff8 ? 0xFFFFu : 0x3FFFu)) r.Row2 = TsBIFFNameRef::kWhole;
      if (r.Col2 >= 0xFF) r.Col2 = TsBIFFNameRef::kWhole;
    }
    refs.push_back(r);
  };
  while (rec.Pos < end) {
    uint8_t token = rec.U8();
    switch (token) {
    case 0x10: // union
    case 0x15: // parentheses
    case 0x16: // missing argument
      break;
    case 0x29: // the size of a reference subexpression that follows
    case 0x49:
    case 0x69:
      rec.U16();
      break;
    case 0x24: // cell reference of the name's own sheet
    case 0x44:
    case 0x64: {
      TsBIFFNameRef r;
      r.FirstSheet = r.LastSheet = nameSheet;
      r.Row1 = r.Row2 = row();
      r.Col1 = r.Col2 = col();
      finish(r);
      break;
    }
    case 0x25: // area of the name's own sheet
    case 0x45:
    case 0x65: {
      TsBIFFNameRef r;
      r.IsArea = true;
      r.FirstSheet = r.LastSheet = nameSheet;
      r.Row1 = row();
      r.Row2 = row();
      r.Col1 = col();
      r.Col2 = col();
      finish(r);
      break;
    }
    case 0x3A: // 3-D cell reference
    case 0x5A:
    case 0x7A:
    case 0x3B: // 3-D area
    case 0x5B:
    case 0x7B: {
      TsBIFFNameRef r;
      // Tokens 0x3B, 0x5B and 0x7B share low bits 0x1B and are areas; the others are single cells.
      r.IsArea = (token & 0x1F) == 0x1B;
      if (!ReadRPNSheetIndex(rec, r.FirstSheet, r.LastSheet)) return false;
      if (r.IsArea) {
        r.Row1 = row();
        r.Row2 = row();
        r.Col1 = col();
        r.Col2 = col();
      } else {
        r.Row1 = r.Row2 = row();
        r.Col1 = r.Col2 = col();
      }
      finish(r);
      break;
    }
    default:
      return false; // a token that is no reference: the name is not a print range
    }
  }
  // Stopping exactly at the formula's end is required; a token reading past it fails.
  return rec.Pos == end;
}

// A sheet with no EXTERNCOUNT has no list, and gives null.
TsBIFFLinkListItem* TsSpreadBIFFReader::LinkListOf(TsWorksheet* sheet) {
  for (TsBIFFLinkListItem& item : LinkLists)
    if (item.Worksheet == sheet) return &item;
  return nullptr;
}

void TsSpreadBIFFReader::ReadExternCount(TBIFFRecord& rec) {
  // The new list is attached to the current sheet, or to none while the globals are read.
  rec.U16(); // the count is not needed: the EXTERNSHEET records follow
  TsBIFFLinkListItem item;
  item.Worksheet = FWorksheet;
  LinkLists.push_back(std::move(item));
}

// Returns whether the record was one of the two handled here.
bool TsSpreadBIFFReader::ReadExternRecord5(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::EXTERNCOUNT:
    ReadExternCount(rec);
    return true;
  case biff::EXTERNSHEET:
    ReadExternSheet5(rec);
    return true;
  default:
    return false;
  }
}

void TsSpreadBIFFReader::ReadExternSheet5(TBIFFRecord& rec) {
  TsBIFFLinkListItem* item = LinkListOf(FWorksheet);
  // An EXTERNSHEET before any EXTERNCOUNT for its sheet is ignored.
  if (!item) return;
  uint32_t length = rec.U8();
  uint8_t type = rec.U8();
  // Only type 3 is kept; each name is added once, because Add returns an existing entry.
  if (type != 3) return; // a sheet of another workbook, or of no workbook
  std::string name = CodePageText(rec.Take(std::min<size_t>(length, rec.Left())));
  item->Add(name);
}

void TsSpreadBIFFReader::ReadDefinedName(TBIFFRecord& rec) {
  uint16_t options = rec.U16();
  // Options bit 0x0020 marks a built-in name; every other name is skipped.
  if (!(options & 0x0020)) return; // only built-in names
  rec.U8();                        // keyboard shortcut
  uint32_t nameLength = rec.U8();
  uint32_t formulaSize = rec.U16();
  rec.U16(); // index of the EXTERNSHEET record
  // The stored sheet is counted from 1, so 0 gives -1, a name of no sheet.
  int32_t sheet = static_cast<int32_t>(rec.U16()) - 1;
  rec.Skip(4); // lengths of menu, description, help and status texts
  TsBIFFDefinedName name;
  name.Name = ReadText(rec, nameLength, false);
  name.SheetIndex = sheet;
  // A name whose formula does not parse as references is dropped.
  if (ReadNameTokens(rec, formulaSize, sheet, name.Formula)) DefinedNames.push_back(std::move(name));
}

void TsSpreadBIFFReader::ApplyPrintNames() {
  int count = Book->GetWorksheetCount();
  for (const TsBIFFDefinedName& name : DefinedNames) {
    // Only one-character names 6 and 7 are used: 6 adds print ranges, 7 sets repeated rows or
    // columns.
    if (name.Name.size() != 1 || (name.Name[0] != 6 && name.Name[0] != 7)) continue;
    // Names of no sheet, or of a sheet index past the sheets read, are skipped.
    if (name.SheetIndex < 0 || name.SheetIndex >= count) continue;
    TsWorksheet* sheet = Book->GetWorksheetByIndex(name.SheetIndex);
    TsPageLayout& layout = *sheet->PageLayout;
    for (const TsBIFFNameRef& r : name.Formula) {
      if (name.Name[0] == 6) {
        // A single cell prints that cell.
        uint32_t r2 = r.Row2 == TsBIFFNameRef::kWhole ? MaxRows - 1 : r.Row2;
        uint32_t c2 = r.Col2 == TsBIFFNameRef::kWhole ? kMaxCols - 1 : r.Col2;
        layout.AddPrintRange(r.Row1, r.Col1, r2, c2);
      } else if (r.Col2 == TsBIFFNameRef::kWhole && r.Row2 != TsBIFFNameRef::kWhole) {
        layout.SetRepeatedRows(r.Row1, r.Row2);
      } else if (r.Col2 != TsBIFFNameRef::kWhole) {
        layout.SetRepeatedCols(r.Col1, r.Col2);
      }
    }
  }
}
