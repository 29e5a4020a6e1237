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

TsSpreadBIFF5Reader::TsSpreadBIFF5Reader(TsBasicWorkbook* workbook) : TsSpreadBIFFReader(workbook) {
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

void TsSpreadBIFF5Reader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  const std::string book = TOLEStorage::ReadOLEStream(stream, "Book");
  InternalReadFromStream(book);
}

void TsSpreadBIFF5Reader::ReadLabel(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint32_t length = rec.U16();
  std::string text = CodePageText(rec.Take(length));
  if (TCell* cell = NewCell(row, col)) {
    FWorksheet->WriteText(cell, text);
    ApplyCellFormatting(cell, xf);
  }
}

void TsSpreadBIFF5Reader::ReadRichString(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint32_t length = rec.U16();
  std::string text = CodePageText(rec.Take(length));
  uint32_t runCount = rec.Left() >= 1 ? rec.U8() : 0;
  if (runCount > rec.Left() / 2) runCount = static_cast<uint32_t>(rec.Left() / 2);
  TsRichTextParams runs;
  for (uint32_t i = 0; i < runCount; ++i) {
    TsRichTextParam run;
    run.FirstIndex = rec.U8() + 1;
    run.FontIndex = rec.U8();
    runs.push_back(run);
  }
  if (TCell* cell = NewCell(row, col)) {
    FWorksheet->WriteText(cell, text, MapRuns(runs));
    ApplyCellFormatting(cell, xf);
  }
}

void TsSpreadBIFF5Reader::ReadStringRecord(TBIFFRecord& rec) {
  TCell* cell = IncompleteCell;
  IncompleteCell = nullptr;
  uint32_t length = rec.U16();
  std::string text = CodePageText(rec.Take(length));
  if (cell && !text.empty()) FWorksheet->WriteText(cell, text);
}

void TsSpreadBIFF5Reader::ReadBoundSheet(TBIFFRecord& rec) {
  rec.U32(); // stream position: the substreams are read in file order
  uint8_t visibility = rec.U8();
  rec.U8(); // sheet type
  uint32_t length = rec.U8();
  std::string name = CodePageText(rec.Take(length));
  TsWorksheet* sheet = Book->AddWorksheetAsNamed(name);
  if (visibility != 0) sheet->Options |= soHidden;
}

void TsSpreadBIFF5Reader::ReadFont(TBIFFRecord& rec) {
  auto font = std::make_unique<TsFont>();
  font->Size = static_cast<float>(rec.U16() / 20.0);
  uint16_t attributes = rec.U16();
  if (attributes & 0x01) font->Style |= fssBold;
  if (attributes & 0x02) font->Style |= fssItalic;
  if (attributes & 0x04) font->Style |= fssUnderline;
  if (attributes & 0x08) font->Style |= fssStrikeOut;
  uint16_t color = rec.U16();
  if (color <= 7)
    font->Color = Palette.GetColor(color);
  else if (color == 0x7FFF)
    font->Color = 0;
  else
    font->Color = PaletteIndexColor(color);
  if (rec.U16() > 699) font->Style |= fssBold;
  uint16_t escapement = rec.U16();
  font->Position = escapement == 1 ? fpSuperscript : escapement == 2 ? fpSubscript : fpNormal;
  if (rec.U8() != 0) font->Style |= fssUnderline;
  rec.Skip(3); // family, character set, reserved
  uint32_t length = rec.U8();
  font->FontName = CodePageText(rec.Take(length));
  AddReaderFont(std::move(font));
}

void TsSpreadBIFF5Reader::ReadFormat(TBIFFRecord& rec) {
  uint32_t index = rec.U16();
  uint32_t length = rec.U8();
  std::string text = CodePageText(rec.Take(length));
  while (NumFormatList.Count() <= static_cast<int>(index))
    NumFormatList.Add("");
  NumFormatList.Put(static_cast<int>(index), text);
}

void TsSpreadBIFF5Reader::ReadXF(TBIFFRecord& rec) {
  uint32_t fontIndex = rec.U16();
  uint32_t formatIndex = rec.U16();
  uint16_t type = rec.U16();
  uint8_t align = rec.U8();
  uint8_t orientation = rec.U8();
  uint32_t v1 = rec.U32();
  uint32_t v2 = rec.U32();

  TsCellFormat fmt;
  fmt.ID = CellFormatList->Count();
  int font = WorkbookFontOf(fontIndex);
  fmt.FontIndex = font < 0 ? 0 : font;
  if (font > 1) fmt.Include(uffFont);
  SetNumberFormat(fmt, formatIndex);

  uint8_t hor = align & 0x07;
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
  default:
    break;
  }
  if (fmt.VertAlignment != vaDefault) fmt.Include(uffVertAlign);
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

  auto borderColor = [](uint32_t index) { return index > 63 ? TsColor(0) : PaletteIndexColor(index); };
  struct Side {
    TsCellBorder border;
    uint32_t style;
    uint32_t color;
  } sides[] = {{cbSouth, (v1 >> 22) & 0x07, (v1 >> 25) & 0x7F},
               {cbNorth, v2 & 0x07, (v2 >> 9) & 0x7F},
               {cbWest, (v2 >> 3) & 0x07, (v2 >> 16) & 0x7F},
               {cbEast, (v2 >> 6) & 0x07, (v2 >> 23) & 0x7F}};
  for (const Side& s : sides)
    if (s.style != 0) {
      fmt.Border |= 1u << s.border;
      fmt.BorderStyles[s.border].LineStyle = static_cast<TsLineStyle>(s.style - 1);
      fmt.BorderStyles[s.border].Color = borderColor(s.color);
    }
  if (fmt.Border != 0) fmt.Include(uffBorder);

  ApplyXFFill(fmt, (v1 >> 16) & 0x3F, v1);
  ApplyXFProtection(fmt, type);
  CellFormatList->Add(fmt);
}

void TsSpreadBIFF5Reader::ReadGlobalsRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::EXTERNCOUNT:
    ReadExternCount(rec);
    break;
  case biff::EXTERNSHEET:
    ReadExternSheet5(rec);
    break;
  case biff::NAME:
    ReadDefinedName(rec);
    break;
  default:
    TsSpreadBIFFReader::ReadGlobalsRecord(rec);
    break;
  }
}

void TsSpreadBIFF5Reader::ReadSheetRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::EXTERNCOUNT:
    ReadExternCount(rec);
    break;
  case biff::EXTERNSHEET:
    ReadExternSheet5(rec);
    break;
  case biff::STANDARDWIDTH:
    FWorksheet->WriteDefaultColWidth(static_cast<float>(rec.U16() / 256.0), suChars);
    break;
  default:
    TsSpreadBIFFReader::ReadSheetRecord(rec);
    break;
  }
}

void TsSpreadBIFF5Reader::ReadDefinedName(TBIFFRecord& rec) {
  uint16_t options = rec.U16();
  if (!(options & 0x0020)) return; // only built-in names
  rec.U8();                        // keyboard shortcut
  uint32_t nameLength = rec.U8();
  uint32_t formulaSize = rec.U16();
  rec.U16(); // index of the EXTERNSHEET record
  int32_t sheet = static_cast<int32_t>(rec.U16()) - 1;
  rec.Skip(4); // lengths of menu, description, help and status texts
  TsBIFFDefinedName name;
  name.Name = CodePageText(rec.Take(nameLength));
  name.SheetIndex = sheet;
  if (ReadNameTokens(rec, formulaSize, sheet, name.Formula)) DefinedNames.push_back(std::move(name));
}

bool TsSpreadBIFF5Reader::ReadRPNSheetIndex(TBIFFRecord& rec, int32_t& firstSheet, int32_t& lastSheet) {
  int16_t index = static_cast<int16_t>(rec.U16());
  firstSheet = lastSheet = -1;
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
