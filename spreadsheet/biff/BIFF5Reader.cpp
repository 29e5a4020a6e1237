/*
 * Reads Excel 5 workbooks by pulling the "Book" stream out of a compound document and handing its
 * bytes to the shared BIFF record loop, then overriding the records whose layout differs in BIFF5.
 * Detection and reading both depend only on that stream's name. Global and sheet records first
 * pass through ReadExternRecord5, and the base reader gets only the records it declines. The
 * palette is filled in the constructor, before any XF or FONT record can look up a colour.
 */
#include "spreadsheet/biff/BIFF5Reader.h"

#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"
#include "spreadsheet/biff/OLEStorage.h"

TsSpreadFormatID sfidExcel5 = sfidUnknown;

void RegisterBIFF5Format() {
  sfidExcel5 = RegisterSpreadFormat(sfExcel5, SpreadReaderClass<TsSpreadBIFF5Reader>("TsSpreadBIFF5Reader"),
                                    nullptr, "Excel 5", "BIFF5", {".xls"});
}

TsSpreadBIFF5Reader::TsSpreadBIFF5Reader(TsBasicWorkbook* workbook) : TsSpreadBIFFReader(workbook, 5) {
  PopulatePalette();
}

bool TsSpreadBIFF5Reader::CheckFileFormat(TStream& stream) {
  return CheckContainerContent(stream);
}

bool TsSpreadBIFF5Reader::CheckContainerContent(TStream& stream) {
  return TOLEStorage::StreamExists(stream, "Book");
}

void TsSpreadBIFF5Reader::PopulatePalette() {
  Palette.UseColors(PALETTE_BIFF5, 63, true);
}

// The password and stream parameters are not used: the whole "Book" stream is read into memory and
// parsed in one pass.
void TsSpreadBIFF5Reader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  const std::string book = TOLEStorage::ReadOLEStream(stream, "Book");
  InternalReadFromStream(book);
}

void TsSpreadBIFF5Reader::ReadXF(TBIFFRecord& rec) {
  uint32_t fontIndex = rec.U16();
  uint32_t formatIndex = rec.U16();
  uint16_t type = rec.U16();
  uint8_t align = rec.U8();
  uint8_t orientation = rec.U8();
  uint32_t v1 = rec.U32();
  uint32_t v2 = rec.U32();

  TsCellFormat fmt = NewXF(fontIndex, formatIndex, align);
  // Only the two low bits of the orientation byte count: 0 stays horizontal, 1 is stacked, 2 turns
  // counter-clockwise and 3 turns clockwise.
  switch (orientation & 0x03) {
  case 1:
    fmt.TextRotation = rtStacked;
    break;
  case 2:
    fmt.TextRotation = rt90DegreeCounterClockwiseRotation;
    break;
  case 3:
    fmt.TextRotation = rt90DegreeClockwiseRotation;
    break;
  default:
    break;
  }
  if (fmt.TextRotation != trHorizontal) fmt.Include(uffTextRotation);
  // Each side has a 3-bit style and a 7-bit colour index. For example, v2 = 0x201 gives the top
  // side style 1 and colour (0x201 >> 9) & 0x7F = 1.
  ApplyXFBorderSides(fmt, {{cbSouth, (v1 >> 22) & 0x07, (v1 >> 25) & 0x7F},
                           {cbNorth, v2 & 0x07, (v2 >> 9) & 0x7F},
                           {cbWest, (v2 >> 3) & 0x07, (v2 >> 16) & 0x7F},
                           {cbEast, (v2 >> 6) & 0x07, (v2 >> 23) & 0x7F}});
  AddXF(fmt, (v1 >> 16) & 0x3F, v1, type);
}

void TsSpreadBIFF5Reader::ReadGlobalsRecord(TBIFFRecord& rec) {
  if (!ReadExternRecord5(rec)) TsSpreadBIFFReader::ReadGlobalsRecord(rec);
}

void TsSpreadBIFF5Reader::ReadSheetRecord(TBIFFRecord& rec) {
  if (ReadExternRecord5(rec)) return;
  // The width is stored in 1/256 of a character, so 0x0A00 = 2560 gives 10.0 characters.
  if (rec.Id == biff::STANDARDWIDTH)
    FWorksheet->WriteDefaultColWidth(static_cast<float>(rec.U16() / 256.0), suChars);
  else
    TsSpreadBIFFReader::ReadSheetRecord(rec);
}

bool TsSpreadBIFF5Reader::ReadRPNSheetIndex(TBIFFRecord& rec, int32_t& firstSheet, int32_t& lastSheet) {
  int16_t index = static_cast<int16_t>(rec.U16());
  firstSheet = lastSheet = -1;
  // A negative index is followed by 8 skipped bytes, then the first and last sheet as signed
  // values, which the caller receives with true.
  if (index < 0) {
    rec.Skip(8);
    firstSheet = static_cast<int16_t>(rec.U16());
    lastSheet = static_cast<int16_t>(rec.U16());
    return true;
  }
  // A reference through an EXTERNSHEET entry (1-based) of the current context's list. An index
  // that names no entry drops the name; one that does leads to a sheet by name, which is taken
  // as another workbook's.
  rec.Skip(12);
  const TsBIFFLinkListItem* item = LinkListOf(FWorksheet);
  if (!item || index == 0 || static_cast<size_t>(index) > item->Sheets.size()) return false;
  Book->AddErrorMsg("External links are not supported.");
  return false;
}
