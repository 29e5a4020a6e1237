/*
 * Reads a BIFF2 workbook stream into a single worksheet. CheckFileFormat matches the stream's
 * four-byte head. ReadFromStream takes the stream's bytes and ReadBIFF2Stream walks its records,
 * handing each to ReadSheetRecord. Cell records only carry an XF index: ReadXF resolves fonts and
 * number formats from the FONT and FORMAT records read before it, and each cell applies its XF
 * after its value is written, so those records must come earlier in the stream. Column and row
 * fixes run once the walk ends.
 */
#include "spreadsheet/biff/BIFF2Reader.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"

// Stays sfidUnknown until RegisterBIFF2Format has run.
TsSpreadFormatID sfidExcel2 = sfidUnknown;

void RegisterBIFF2Format() {
  sfidExcel2 = RegisterSpreadFormat(sfExcel2, SpreadReaderClass<TsSpreadBIFF2Reader>("TsSpreadBIFF2Reader"),
                                    nullptr, "Excel 2.1", "BIFF2", {".xls"});
}

TsSpreadBIFF2Reader::TsSpreadBIFF2Reader(TsBasicWorkbook* workbook) : TsSpreadBIFFReader(workbook, 2) {
  FLimitations.MaxPaletteSize = 8;
  FLimitations.MaxRowCount = kMaxRows2;
  MaxRows = kMaxRows2;
  DefaultFormatWithoutXF = true;
  PopulatePalette();
}

bool TsSpreadBIFF2Reader::CheckFileFormat(TStream& stream) {
  return ReadStreamHead(stream, 4) == std::string_view("\x09\x00\x04\x00", 4);
}

void TsSpreadBIFF2Reader::AddBuiltinNumFormats() {
  FirstNumFormatIndexInFile = 0;
  NumFormatList.Clear();
}

void TsSpreadBIFF2Reader::PopulatePalette() {
  Palette.Clear();
  Palette.AddBuiltinColors(false);
}

void TsSpreadBIFF2Reader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  std::string copy;
  // The whole parse happens inside this call, while copy, which StreamBytes is given to fill, is
  // still in scope.
  ReadBIFF2Stream(StreamBytes(stream, copy));
}

void TsSpreadBIFF2Reader::ReadBIFF2Stream(std::string_view stream) {
  // The first record must be the BOF; nothing of the workbook changes before that is known.
  if (stream.size() < 4 || stream[0] != 0x09 || stream[1] != 0x00) throw EBIFFReader("BOF record not found.");
  WorkbookStream = stream;
  StreamPos = 0;
  // A BIFF2 file holds one sheet, so every record after the BOF goes to this worksheet.
  FWorksheet = Book->AddWorksheet("Sheet", true);
  TBIFFRecord rec;
  // Further BOF records are skipped. EOF stops the walk, as does the end of the records.
  while (NextRecord(rec)) {
    if (rec.Id == biff2::BOF) continue;
    if (rec.Id == biff::EOF_) break;
    // A short record is reported as damaged and reading goes on with the next one. Index errors go
    // to RaiseRecordError. Other exceptions, such as the FILEPASS error, are not caught here.
    try {
      ReadSheetRecord(rec);
    } catch (const EBIFFShortRecord& e) {
      RecordDamaged(rec, e.what());
    } catch (const EBIFFIndexError& e) {
      RaiseRecordError(rec, false, e);
    }
  }
  // These run after every record, also when the stream ends without an EOF.
  FixCols(FWorksheet);
  FixRows(FWorksheet);
}

void TsSpreadBIFF2Reader::ReadSheetRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff2::BLANK:
    ReadBlank(rec);
    break;
  case biff2::INTEGER:
    ReadInteger(rec);
    break;
  case biff2::NUMBER:
    ReadNumber(rec);
    break;
  case biff2::LABEL:
    ReadLabel(rec);
    break;
  case biff2::BOOLERR:
    ReadBool(rec);
    break;
  case biff2::FORMULA:
    ReadFormula(rec);
    break;
  case biff2::STRING:
  case biff::STRING: // the id of the later versions, which some writers use
    ReadStringRecord(rec);
    break;
  case biff2::ROW:
    ReadRowInfo(rec);
    break;
  case biff::FILEPASS:
    throw EBIFFReader("encrypted workbook is not supported");
  case biff::PROTECT:
    ReadProtect2(rec);
    break;
  case biff::PASSWORD:
    ReadPassword2(rec);
    break;
  case biff2::FORMAT:
    ReadFormat(rec);
    break;
  case biff2::COLUMNDEFAULT:
    ReadColumnDefault(rec);
    break;
  case biff2::COLWIDTH:
    ReadColWidth(rec);
    break;
  case biff2::DEFAULTROWHEIGHT:
    // The height is in twentieths of a point, with the top bit masked off: 0x00FF and 0x80FF both
    // give 255 / 20 = 12.75 points.
    FWorksheet->WriteDefaultRowHeight(static_cast<float>((rec.U16() & 0x7FFF) / 20.0), suPoints);
    break;
  case biff::FONT:
    ReadFont(rec);
    break;
  case biff2::WINDOW2:
    ReadWindow2(rec);
    break;
  case biff2::XF:
    ReadXF(rec);
    break;
  case biff2::IXFE:
    // Cell records whose XF field is 63 take this index, so IXFE must precede them.
    IXFE = rec.U16();
    break;
  case biff2::FONTCOLOR:
    ReadFontColor(rec);
    break;
  case biff::DATEMODE:
    ReadDateMode(rec);
    break;
  case biff::CODEPAGE:
    ReadCodePage(rec);
    break;
  default:
    ReadSheetSettingsRecord(rec);
    break;
  }
}

// The first attribute byte carries the XF index in its low six bits: 0x45 gives 5, and 0x7F gives
// 63, which means IXFE. The last two bytes are skipped, so a cell's formatting comes only from its
// XF.
void TsSpreadBIFF2Reader::ReadRowColXF(TBIFFRecord& rec, uint32_t& row, uint32_t& col, uint32_t& xf) {
  row = rec.U16();
  col = rec.U16();
  xf = rec.U8() & 0x3F;
  if (xf == 63) xf = IXFE;
  rec.U8();
  rec.U8();
}

// The value is an unsigned 16-bit integer, 0 to 65535.
void TsSpreadBIFF2Reader::ReadInteger(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  WriteNumber2(row, col, xf, rec.U16());
}

void TsSpreadBIFF2Reader::ReadNumber(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  WriteNumber2(row, col, xf, rec.F64());
}

void TsSpreadBIFF2Reader::WriteNumber2(uint32_t row, uint32_t col, uint32_t xf, double value) {
  TCell* cell = NewCell(row, col);
  if (!cell) return;
  WriteNumberOrDate2(cell, xf, value);
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF2Reader::WriteNumberOrDate2(TCell* cell, uint32_t xf, double value) {
  TsNumberFormat kind;
  std::string formatString;
  ExtractNumberFormat(xf, kind, formatString);
  double dateTime;
  // BIFF2 knows no text format for numbers: a number stays a number. An integer in a date
  // format is a date, as Excel shows it.
  if (IsDateTime(value, kind, formatString, dateTime)) {
    FWorksheet->WriteDateTime(cell, dateTime);
    // Time intervals are not flagged. The flag lets the worksheet's text reading show 29 February
    // 1900, which the stored value cannot hold.
    if (kind != nfTimeInterval && IsExcelLeapDay(value, DateMode)) cell->Flags |= cfExcelLeapDay;
  } else
    FWorksheet->WriteNumber(cell, value);
}

void TsSpreadBIFF2Reader::ReadFormula(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  // The eight result bytes are the cached result. The formula tokens are not read, so the cell
  // keeps only this result.
  std::string_view result = rec.Take(8);
  rec.U8(); // recalculation flag; the tokens follow and are not read
  TCell* cell = NewCell(row, col);
  if (!cell) return;
  if (!WriteFormulaNonNumber(cell, result)) {
    TBIFFRecord number;
    // A temporary record over the eight bytes reuses F64 to decode a numeric result.
    number.Body = result;
    WriteNumberOrDate2(cell, xf, number.F64());
  }
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF2Reader::ReadFont(TBIFFRecord& rec) {
  auto font = std::make_unique<TsFont>();
  // The colour stays 0 until a FONTCOLOR record sets it. The first font read becomes the workbook
  // default.
  ReadFontSizeAndStyle(rec, *font);
  font->Color = 0;
  uint32_t length = rec.U8();
  // Font names are plain ASCII in these files; they are taken as they are.
  font->FontName = std::string(rec.Take(length));
  if (FontList.empty()) Book->SetDefaultFont(font->FontName, font->Size);
  CurrentFont = font.get();
  // No empty entry at index 4: the XF reader lowers indexes above 4 instead.
  FontList.push_back(std::move(font));
}

void TsSpreadBIFF2Reader::ReadFontColor(TBIFFRecord& rec) {
  uint16_t index = rec.U16();
  if (!CurrentFont) return;
  // The colour goes to the font read last. Without an earlier FONT the record is ignored, and
  // 0x7FFF gives colour 0.
  CurrentFont->Color = index == 0x7FFF ? TsColor(0) : Palette.GetColor(index);
}

void TsSpreadBIFF2Reader::ReadFormat(TBIFFRecord& rec) {
  uint32_t length = rec.U8();
  // FORMAT records are numbered from 0 in the order they arrive. Their text is decoded with the
  // current code page, so a CODEPAGE record must come first to take effect.
  NumFormatList.Add(CodePageText(rec.Take(length)));
}

int TsSpreadBIFF2Reader::FontOf(uint32_t fileIndex) {
  // File index 5 becomes 4, while 4 itself is kept. An unresolved font falls back to font 0.
  if (fileIndex > 4) --fileIndex;
  int font = WorkbookFontOf(fileIndex);
  return font < 0 ? 0 : font;
}

void TsSpreadBIFF2Reader::SetNumberFormat2(TsCellFormat& fmt, uint32_t formatIndex) {
  // A file without FORMAT records shows its numbers in the general format.
  if (NumFormatList.Count() == 0 && formatIndex == 0) return;
  if (formatIndex >= static_cast<uint32_t>(NumFormatList.Count()))
    throw EBIFFReader("List index (" + std::to_string(formatIndex) + ") out of bounds");
  // uffNumberFormat is set only when the text was applied and is not the general format.
  if (PutNumberFormatText(fmt, NumFormatList.Get(static_cast<int>(formatIndex))) &&
      fmt.NumberFormat != nfGeneral)
    fmt.Include(uffNumberFormat);
}

void TsSpreadBIFF2Reader::ApplyAttributes(TsCellFormat& fmt, uint8_t attributes) {
  // Values 4 to 7 leave the alignment as it was. Bits 3 to 6 are the west, east, north and south
  // borders: 0x28 gives west and north. Bit 7 adds gray 50% shading.
  uint8_t hor = attributes & 0x07;
  if (hor <= 3) fmt.HorAlignment = static_cast<TsHorAlignment>(hor);
  if (fmt.HorAlignment != haDefault) fmt.Include(uffHorAlign);
  const TsCellBorder sides[] = {cbWest, cbEast, cbNorth, cbSouth};
  for (int i = 0; i < 4; ++i)
    if (attributes & (0x08 << i)) fmt.Border |= 1u << sides[i];
  if (fmt.Border != 0) fmt.Include(uffBorder);
  if (attributes & 0x80) {
    fmt.Background.Style = fsGray50;
    fmt.Background.FgColor = 0;
    fmt.Background.BgColor = scTransparent;
    fmt.Include(uffBackground);
  }
}

void TsSpreadBIFF2Reader::ReadXF(TBIFFRecord& rec) {
  // The format byte holds the number format index in its low six bits and the protection in its
  // top two. The ID is the list's count before the add, so IDs follow file order.
  uint8_t fontIndex = rec.U8();
  rec.U8();
  uint8_t format = rec.U8();
  uint8_t attributes = rec.U8();
  TsCellFormat fmt;
  fmt.ID = CellFormatList->Count();
  fmt.FontIndex = FontOf(fontIndex);
  if (fmt.FontIndex > 0) fmt.Include(uffFont);
  SetNumberFormat2(fmt, format & 0x3F);
  ApplyXFProtection(fmt, format >> 6);
  ApplyAttributes(fmt, attributes);
  CellFormatList->Add(fmt);
}

void TsSpreadBIFF2Reader::ReadColumnDefault(TBIFFRecord& rec) {
  uint32_t first = rec.U16();
  // The range is exclusive and clamped to kMaxCols. When first is not below end, no column is
  // written.
  uint32_t end = std::min<uint32_t>(rec.U16(), kMaxCols); // last column + 1
  rec.U8();
  uint8_t fontAndFormat = rec.U8();
  uint8_t attributes = rec.U8();
  TsCellFormat fmt;
  // The font sits in the top two bits, so only file fonts 0 to 3 can be named here.
  fmt.FontIndex = FontOf(fontAndFormat >> 6);
  if (fmt.FontIndex > 0) fmt.Include(uffFont);
  SetNumberFormat2(fmt, fontAndFormat & 0x3F);
  ApplyAttributes(fmt, attributes);
  // The format goes to the workbook only: the file's XF numbering stays as it is.
  int index = Book->AddCellFormat(fmt);
  for (uint32_t c = first; c < end; ++c)
    FWorksheet->WriteColFormatIndex(c, index);
}

void TsSpreadBIFF2Reader::ReadColWidth(TBIFFRecord& rec) {
  uint32_t first = rec.U8();
  uint32_t last = rec.U8();
  uint32_t width = rec.U16();
  // The width is in 1/256 of a character: 2560 gives 10 characters, converted to the workbook's
  // units. A width within 0.001 of the default is skipped. Last is inclusive.
  float w = static_cast<float>(Book->ConvertUnits(width / 256.0, suChars, Book->Units));
  if (std::fabs(w - FWorksheet->DefaultColWidth) <= 0.001) return;
  for (uint32_t c = first; c <= last; ++c)
    FWorksheet->WriteColWidth(c, w, Book->Units, cwtCustom);
}

void TsSpreadBIFF2Reader::ReadRowInfo(TBIFFRecord& rec) {
  uint32_t row = rec.U16();
  rec.U16(); // first column
  rec.U16(); // last column + 1
  uint16_t height = rec.U16();
  rec.U16();
  uint8_t hasAttributes = rec.U8();
  // The whole record is read before rows past MaxRows are dropped.
  if (row >= MaxRows) return;
  float h = static_cast<float>(Book->ConvertUnits((height & 0x7FFF) / 20.0, suPoints, Book->Units));
  // A row at the default height is kept only when its attribute byte is 1. The top bit of height
  // marks an automatic height.
  if (std::fabs(h - FWorksheet->DefaultRowHeight) < 0.01 && hasAttributes != 1) return;
  TRow* r = FWorksheet->GetRow(row);
  r->Height = h;
  r->RowHeightType = (height & 0x8000) ? rhtAuto : rhtCustom;
  FWorksheet->ChangedRow(row);
}

void TsSpreadBIFF2Reader::ReadWindow2(TBIFFRecord& rec) {
  rec.U8(); // show formulas
  // A nonzero byte sets the option and zero clears it.
  auto flag = [&](uint8_t value, TsSheetOptions option) {
    if (value != 0)
      FWorksheet->Options |= option;
    else
      FWorksheet->Options &= ~option;
  };
  flag(rec.U8(), soShowGridLines);
  flag(rec.U8(), soShowHeaders);
  flag(rec.U8(), soHasFrozenPanes);
}

void TsSpreadBIFF2Reader::ReadProtect2(TBIFFRecord& rec) {
  ReadProtect(rec, true);
  // The sheet is protected only when ReadProtect left the workbook protection nonzero.
  FWorksheet->Protect(Book->Protection != 0);
}

void TsSpreadBIFF2Reader::ReadPassword2(TBIFFRecord& rec) {
  // Pos is rewound so that the second call reads the same bytes as the first.
  size_t at = rec.Pos;
  ReadPassword(rec, true);
  rec.Pos = at;
  ReadPassword(rec, false);
}
