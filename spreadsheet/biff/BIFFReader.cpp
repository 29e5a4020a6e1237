#include "spreadsheet/biff/BIFFReader.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/encoding/TextConverter.h"
#include "platform/format/FloatText.h"
#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"

namespace {

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

[[noreturn]] void IndexError(uint64_t index) {
  throw EBIFFReader("List index (" + std::to_string(index) + ") out of bounds");
}

} // namespace

// ---- TBIFFRecord ------------------------------------------------------------------------------

double TBIFFRecord::F64() {
  std::string_view b = Take(8);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = (bits << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool TBIFFRecord::Continue() {
  if (NextHeader + 4 > Stream.size()) return false;
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(Stream[at]) |
                                 (static_cast<uint8_t>(Stream[at + 1]) << 8));
  };
  if (u16(NextHeader) != biff::CONTINUE) return false;
  size_t size = u16(NextHeader + 2);
  size_t body = NextHeader + 4;
  if (size > Stream.size() - body) size = Stream.size() - body;
  Body = Stream.substr(body, size);
  Pos = 0;
  NextHeader = body + size;
  return true;
}

// ---- reader -----------------------------------------------------------------------------------

TsSpreadBIFFReader::TsSpreadBIFFReader(TsBasicWorkbook* workbook)
    : TsCustomSpreadReader(workbook), Book(dynamic_cast<TsWorkbook*>(workbook)) {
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
  FirstNumFormatIndexInFile = 164;
  AddBuiltinBiffFormats(NumFormatList, FWorkbook->FormatSettings, FirstNumFormatIndexInFile - 1);
}

void TsSpreadBIFFReader::PopulatePalette() {
  Palette.Clear();
  Palette.AddBuiltinColors(false);
}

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
  default:
    if (value >= 1250 && value <= 1258) return "cp" + std::to_string(value);
    return "";
  }
}

double TsSpreadBIFFReader::DecodeRK(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  if (rk & 1) v /= 100;
  return v;
}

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
  const std::string_view s = WorkbookStream;
  if (StreamPos + 4 > s.size()) {
    StreamPos = s.size();
    return false;
  }
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
  };
  rec.Id = u16(StreamPos);
  RecordSize = u16(StreamPos + 2);
  rec.Offset = StreamPos;
  size_t body = StreamPos + 4;
  size_t size = RecordSize;
  if (size > s.size() - body) {
    RecordDamaged(rec, "it runs past the end of the stream");
    size = s.size() - body;
  }
  rec.Body = s.substr(body, size);
  rec.Pos = 0;
  rec.Stream = s;
  rec.NextHeader = body + size;
  StreamPos = body + size;
  return true;
}

void TsSpreadBIFFReader::RecordDamaged(const TBIFFRecord& rec, const std::string& reason) {
  ++FDamagedRecords;
  if (FDamagedRecords <= kMaxDamageMessages)
    Book->AddErrorMsg("Record 0x" + Hex4(rec.Id) + " at position " + std::to_string(rec.Offset) +
                      " is damaged (" + reason + "); it was skipped.");
  else if (FDamagedRecords == kMaxDamageMessages + 1)
    Book->AddErrorMsg("More damaged records were skipped.");
}

void TsSpreadBIFFReader::ReadSubstream(bool globals) {
  TBIFFRecord rec;
  int depth = 0;
  while (NextRecord(rec)) {
    if (rec.Id == biff::BOF) {
      ++depth;
      continue;
    }
    if (rec.Id == biff::EOF_) {
      if (depth <= 1) return;
      --depth;
      continue;
    }
    if (depth > 1) continue; // inside an embedded substream
    try {
      if (globals)
        ReadGlobalsRecord(rec);
      else
        ReadSheetRecord(rec);
    } catch (const EBIFFShortRecord& e) {
      RecordDamaged(rec, e.what());
    }
  }
}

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
}

void TsSpreadBIFFReader::ReadWorkbookGlobals() {
  ReadSubstream(true);
  FixColors();
}

void TsSpreadBIFFReader::ReadWorksheet() {
  FWorksheet = Book->GetWorksheetByIndex(SheetIndex);
  IncompleteCell = nullptr;
  FSkippedCells = 0;
  ReadSubstream(false);
  if (FSkippedCells > 0)
    Book->AddErrorMsg(std::to_string(FSkippedCells) + " cells of sheet \"" + FWorksheet->Name +
                      "\" lie beyond the format's limits and were skipped.");
  FixCols(FWorksheet);
  FixRows(FWorksheet);
}

void TsSpreadBIFFReader::ReadGlobalsRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::FILEPASS:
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
  default:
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
  default:
    break;
  }
}

// ---- globals ----------------------------------------------------------------------------------

void TsSpreadBIFFReader::ReadDateMode(TBIFFRecord& rec) {
  uint16_t v = rec.U16();
  if (v > 1) throw EBIFFReader("Error reading file. Got unknown date mode number " + std::to_string(v) + ".");
  DateMode = v;
}

void TsSpreadBIFFReader::ReadCodePage(TBIFFRecord& rec) {
  std::string name = CodePageName(rec.U16());
  if (!name.empty()) CodePage = name;
}

void TsSpreadBIFFReader::ReadPalette(TBIFFRecord& rec) {
  uint32_t count = rec.U16();
  if (count > rec.Left() / 4) count = static_cast<uint32_t>(rec.Left() / 4);
  Palette.Clear();
  Palette.AddBuiltinColors(false);
  for (uint32_t i = 0; i < count; ++i)
    Palette.AddColor(rec.U32());
  FixColors();
}

void TsSpreadBIFFReader::AddReaderFont(std::unique_ptr<TsFont> font) {
  if (FontList.empty()) Book->SetDefaultFont(font->FontName, font->Size);
  FontList.push_back(std::move(font));
  // Font index 4 does not exist in the files: the fifth font read is index 5.
  if (FontList.size() == 4) FontList.push_back(nullptr);
}

int TsSpreadBIFFReader::WorkbookFontOf(uint32_t biffFontIndex) {
  if (FontList.empty()) return 0;
  if (biffFontIndex >= FontList.size()) IndexError(biffFontIndex);
  const TsFont* f = FontList[biffFontIndex].get();
  if (!f) return -1;
  if (FFontToWorkbook.size() < FontList.size()) FFontToWorkbook.resize(FontList.size(), -1);
  int& wb = FFontToWorkbook[biffFontIndex];
  if (wb < 0) wb = Book->FindOrAddFont(f->FontName, f->Size, f->Style, f->Color, f->Position);
  return wb;
}

void TsSpreadBIFFReader::SetNumberFormat(TsCellFormat& fmt, uint32_t formatIndex) {
  if (formatIndex >= static_cast<uint32_t>(NumFormatList.Count())) IndexError(formatIndex);
  if (formatIndex == 0) return;
  const std::string text = NumFormatList.Get(static_cast<int>(formatIndex));
  if (text.empty() || strcasecmp(text.c_str(), "General") == 0) return;
  int nfi = Book->AddNumberFormat(text);
  const TsNumFormatParams* params = nfi >= 0 ? Book->GetNumberFormat(nfi) : nullptr;
  if (!params) return;
  fmt.NumberFormatIndex = nfi;
  fmt.NumberFormat = params->GetNumFormat();
  fmt.NumberFormatStr = text;
  fmt.Include(uffNumberFormat);
}

void TsSpreadBIFFReader::FixColors() {
  auto fix = [&](TsColor& c) {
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
  row = rec.U16();
  col = rec.U16();
  xf = rec.U16();
}

TCell* TsSpreadBIFFReader::NewCell(uint32_t row, uint32_t col, bool findExisting) {
  if (row >= kMaxRows || col >= kMaxCols) {
    ++FSkippedCells;
    return nullptr;
  }
  return findExisting ? FWorksheet->GetCell(row, col) : FWorksheet->AddCell(row, col);
}

const TsSpreadBIFFReader::XfCache& TsSpreadBIFFReader::XfInfo(uint32_t xfIndex) {
  if (xfIndex >= static_cast<uint32_t>(CellFormatList->Count())) IndexError(xfIndex);
  if (FXfCache.size() < static_cast<size_t>(CellFormatList->Count()))
    FXfCache.resize(static_cast<size_t>(CellFormatList->Count()));
  XfCache& cache = FXfCache[xfIndex];
  if (cache.FormatIndex < 0) {
    cache.FormatIndex = Book->AddCellFormat(*CellFormatList->Items(static_cast<int>(xfIndex)));
    const TsCellFormat* fmt = Book->GetPointerToCellFormat(cache.FormatIndex);
    const TsNumFormatParams* params = Book->GetNumberFormat(fmt->NumberFormatIndex);
    if (IsDateTimeParams(params))
      cache.Kind = IsTimeIntervalParams(params) ? 2 : 1;
    else if (IsTextParams(params))
      cache.Kind = 3;
    else
      cache.Kind = 0;
  }
  return cache;
}

void TsSpreadBIFFReader::ApplyCellFormatting(TCell* cell, uint32_t xfIndex) {
  if (cell) cell->FormatIndex = XfInfo(xfIndex).FormatIndex;
}

void TsSpreadBIFFReader::ExtractNumberFormat(uint32_t xfIndex, TsNumberFormat& kind,
                                             std::string& formatString) {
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
  if (!IsExcelDateSerial(value)) return false;
  if (kind == nfTimeInterval) {
    dateTime = value;
    return true;
  }
  bool isDate = kind >= nfShortDateTime && kind <= nfLongTimeAM;
  if (!isDate && !formatString.empty()) {
    int nfi = Book->AddNumberFormat(formatString);
    isDate = IsDateTimeParams(Book->GetNumberFormat(nfi));
  }
  if (isDate) dateTime = ConvertExcelDateTimeToDateTime(value, DateMode);
  return isDate;
}

void TsSpreadBIFFReader::WriteNumberCell(TCell* cell, uint32_t xfIndex, double value) {
  const XfCache& xf = XfInfo(xfIndex);
  switch (xf.Kind) {
  case 1:
    if (IsExcelDateSerial(value))
      FWorksheet->WriteDateTime(cell, ConvertExcelDateTimeToDateTime(value, DateMode));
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
    FWorksheet->WriteText(cell, FloatToStrGeneral(value, Book->FormatSettings, 15));
    break;
  default:
    FWorksheet->WriteNumber(cell, value);
    break;
  }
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
  if (kind == 0)
    FWorksheet->WriteBoolValue(cell, value != 0);
  else if (kind == 1)
    FWorksheet->WriteErrorValue(cell, ErrorCodeToValue(value));
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadNumber(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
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
  size_t count = rec.Left() >= 2 ? (rec.Left() - 2) / 2 : 0;
  for (size_t i = 0; i < count; ++i, ++col) {
    uint32_t xf = rec.U16();
    if (TCell* cell = NewCell(row, col)) {
      FWorksheet->WriteBlank(cell, false);
      ApplyCellFormatting(cell, xf);
    }
  }
}

void TsSpreadBIFFReader::ReadFormula(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  std::string_view result = rec.Take(8);
  rec.U16(); // options
  rec.Skip(4);
  TCell* cell = NewCell(row, col, true);
  if (!cell) return;
  Book->LockFormulas();
  struct Unlock {
    TsWorkbook* b;
    ~Unlock() { b->UnlockFormulas(); }
  } unlock{Book};
  auto byte = [&](size_t i) { return static_cast<uint8_t>(result[i]); };
  if (byte(6) == 0xFF && byte(7) == 0xFF) {
    switch (byte(0)) {
    case 0:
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
  } else {
    TBIFFRecord number;
    number.Body = result;
    double value = number.F64();
    const XfCache& info = XfInfo(xf);
    if ((info.Kind == 1 || info.Kind == 2) && IsExcelDateSerial(value))
      FWorksheet->WriteDateTime(cell,
                                info.Kind == 1 ? ConvertExcelDateTimeToDateTime(value, DateMode) : value);
    else
      FWorksheet->WriteNumber(cell, value);
  }
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadMergedCells(TBIFFRecord& rec) {
  uint32_t count = rec.U16();
  if (count > rec.Left() / 8) count = static_cast<uint32_t>(rec.Left() / 8);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t r1 = rec.U16(), r2 = rec.U16(), c1 = rec.U16(), c2 = rec.U16();
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    if (c2 >= kMaxCols || r2 >= kMaxRows) {
      Book->AddErrorMsg("A merged range of sheet \"" + FWorksheet->Name +
                        "\" lies beyond the format's limits; ignored.");
      continue;
    }
    if ((r1 == r2 && c1 == c2) || FWorksheet->MergedCells.Find(r1, c1)) continue;
    // A merge marks the cells it covers; it creates none.
    FWorksheet->MergedCells.AddRange(r1, c1, r2, c2);
    for (TCell* c : FWorksheet->Cells.GetRangeEnumerator(r1, c1, r2, c2))
      c->Flags |= cfMerged;
  }
}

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

// ---- texts ------------------------------------------------------------------------------------

void TsSpreadBIFFReader::NoteReplacedText() {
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
  if (!FConverter || FConverterName != name) {
    FConverter = std::make_unique<platform::encoding::TextConverter>(name);
    FConverterName = name;
  }
  bool replaced = false;
  std::string out = FConverter->ToUtf8(bytes, &replaced);
  if (replaced) NoteReplacedText();
  return out;
}

std::string TsSpreadBIFFReader::Utf16Text(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  bool replaced = false;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      replaced = true;
    }
    platform::encoding::AppendCodePoint(c, out);
  }
  if (replaced) NoteReplacedText();
  return out;
}

void TsSpreadBIFFReader::ApplyXFFill(TsCellFormat& fmt, uint32_t pattern, uint32_t colors) {
  if (pattern == 0) return;
  for (int i = 1; i < 19; ++i)
    if (ExcelFillPatternCodes[i] == pattern) {
      uint32_t fg = colors & 0x7F, bg = (colors >> 7) & 0x7F;
      fmt.Background.Style = static_cast<TsFillStyle>(i);
      fmt.Background.FgColor = fg == 64 ? TsColor(0) : PaletteIndexColor(fg);
      fmt.Background.BgColor = bg == 65 ? scTransparent : PaletteIndexColor(bg);
      fmt.Include(uffBackground);
      return;
    }
}

void TsSpreadBIFFReader::ApplyXFProtection(TsCellFormat& fmt, uint32_t type) {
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
  if (fmt.Protection != Bit(cpLockCell)) fmt.Include(uffProtection);
}
