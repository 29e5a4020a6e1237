#include "spreadsheet/biff/BIFF8Reader.h"

#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"
#include "spreadsheet/biff/OLEStorage.h"

TsSpreadFormatID sfidExcel8 = sfidUnknown;

void RegisterBIFF8Format() {
  sfidExcel8 = RegisterSpreadFormat(sfExcel8, SpreadReaderClass<TsSpreadBIFF8Reader>("TsSpreadBIFF8Reader"),
                                    nullptr, "Excel 97-2003", "BIFF8", {".xls"});
}

TsSpreadBIFF8Reader::TsSpreadBIFF8Reader(TsBasicWorkbook* workbook) : TsSpreadBIFFReader(workbook) {
  PopulatePalette();
}

bool TsSpreadBIFF8Reader::CheckFileFormat(TStream& stream) {
  return CheckContainerContent(stream);
}

bool TsSpreadBIFF8Reader::CheckContainerContent(TStream& stream) {
  return TOLEStorage::StreamExists(stream, "Workbook");
}

void TsSpreadBIFF8Reader::PopulatePalette() {
  Palette.UseColors(PALETTE_BIFF8, 63, true);
}

void TsSpreadBIFF8Reader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  const std::string workbook = TOLEStorage::ReadOLEStream(stream, "Workbook");
  InternalReadFromStream(workbook);
}

void TsSpreadBIFF8Reader::ReadGlobalsRecord(TBIFFRecord& rec) {
  if (rec.Id == biff::SST)
    ReadSST(rec);
  else
    TsSpreadBIFFReader::ReadGlobalsRecord(rec);
}

void TsSpreadBIFF8Reader::ReadSheetRecord(TBIFFRecord& rec) {
  if (rec.Id == biff::LABELSST)
    ReadLabelSST(rec);
  else
    TsSpreadBIFFReader::ReadSheetRecord(rec);
}

std::string TsSpreadBIFF8Reader::ReadWideString(TBIFFRecord& rec, uint32_t count, bool full,
                                                TsRichTextParams* runs) {
  uint8_t options = rec.U8();
  uint32_t runCount = 0, extSize = 0;
  if (full && (options & 0x08)) runCount = rec.U16();
  if (full && (options & 0x04)) extSize = rec.U32();
  std::u16string text;
  // The characters go on in CONTINUE records, each starting with a new option byte: a text may
  // change between 8-bit and 16-bit characters at a record boundary.
  for (;;) {
    size_t want = count - text.size();
    if (options & 0x01) {
      size_t n = std::min(want, rec.Left() / 2);
      for (size_t i = 0; i < n; ++i)
        text += static_cast<char16_t>(rec.U16());
    } else {
      size_t n = std::min(want, rec.Left());
      std::string_view bytes = rec.Take(n);
      for (char c : bytes)
        text += static_cast<char16_t>(static_cast<uint8_t>(c));
    }
    if (text.size() >= count) break;
    if (!rec.Continue())
      throw EBIFFShortRecord("[TsSpreadBIFF8Reader.ReadWideString] CONTINUE record expected, but not found.");
    options = rec.U8();
  }
  // Runs and extended (phonetic) data carry no option byte where they cross into a CONTINUE.
  for (uint32_t i = 0; i < runCount; ++i) {
    if (rec.Left() == 0 && !rec.Continue())
      throw EBIFFShortRecord("[TsSpreadBIFF8Reader.ReadWideString] CONTINUE record expected, but not found.");
    TsRichTextParam run;
    run.FirstIndex = rec.U16() + 1;
    run.FontIndex = rec.U16();
    run.AuxIndex = -1;
    if (runs) runs->push_back(run);
  }
  while (extSize > 0) {
    if (rec.Left() == 0 && !rec.Continue())
      throw EBIFFShortRecord("[TsSpreadBIFF8Reader.ReadWideString] CONTINUE record expected, but not found.");
    size_t n = std::min<size_t>(extSize, rec.Left());
    rec.Skip(n);
    extSize -= static_cast<uint32_t>(n);
  }
  return Utf16Text(text);
}

void TsSpreadBIFF8Reader::ReadSST(TBIFFRecord& rec) {
  if (SSTRead) return; // later SST records are ignored
  SSTRead = true;
  rec.U32(); // total count
  uint32_t unique = rec.U32();
  // The unique count only bounds the loop: strings are added as they are read, so a count
  // larger than the record holds ends with the record.
  while (unique > 0) {
    if (rec.Left() == 0 && !rec.Continue()) break;
    uint32_t count = rec.U16();
    SharedString s;
    s.Text = ReadWideString(rec, count, true, &s.Runs);
    SharedStrings.push_back(std::move(s));
    --unique;
  }
}

void TsSpreadBIFF8Reader::ReadLabelSST(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint32_t index = rec.U32();
  TCell* cell = NewCell(row, col);
  if (!cell) return;
  if (index >= SharedStrings.size())
    throw EBIFFReader("Index " + std::to_string(index) + " in SST out of range (0-" +
                      std::to_string(static_cast<int64_t>(SharedStrings.size()) - 1) + ").");
  const SharedString& s = SharedStrings[index];
  if (s.Runs.empty())
    FWorksheet->WriteText(cell, s.Text);
  else
    FWorksheet->WriteText(cell, s.Text, MapRuns(s.Runs));
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF8Reader::ReadLabel(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint32_t count = rec.U16();
  TsRichTextParams runs;
  std::string text = ReadWideString(rec, count, true, &runs);
  if (TCell* cell = NewCell(row, col)) {
    FWorksheet->WriteText(cell, text, MapRuns(runs));
    ApplyCellFormatting(cell, xf);
  }
}

void TsSpreadBIFF8Reader::ReadRichString(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint32_t count = rec.U16();
  std::string text = ReadWideString(rec, count, false);
  TsRichTextParams runs;
  uint32_t runCount = rec.Left() >= 2 ? rec.U16() : 0;
  if (runCount > rec.Left() / 4) runCount = static_cast<uint32_t>(rec.Left() / 4);
  for (uint32_t i = 0; i < runCount; ++i) {
    TsRichTextParam run;
    run.FirstIndex = rec.U16() + 1;
    run.FontIndex = rec.U16();
    runs.push_back(run);
  }
  if (TCell* cell = NewCell(row, col)) {
    FWorksheet->WriteText(cell, text, MapRuns(runs));
    ApplyCellFormatting(cell, xf);
  }
}

void TsSpreadBIFF8Reader::ReadStringRecord(TBIFFRecord& rec) {
  TCell* cell = IncompleteCell;
  IncompleteCell = nullptr;
  uint32_t count = rec.U16();
  std::string text = ReadWideString(rec, count);
  if (cell && !text.empty()) FWorksheet->WriteText(cell, text);
}

void TsSpreadBIFF8Reader::ReadBoundSheet(TBIFFRecord& rec) {
  rec.U32(); // stream position: the substreams are read in file order
  uint8_t visibility = rec.U8();
  rec.U8(); // sheet type
  uint32_t count = rec.U8();
  std::string name = ReadWideString(rec, count, false);
  TsWorksheet* sheet = Book->AddWorksheet(name, true);
  if (visibility != 0) sheet->Options |= soHidden;
}

void TsSpreadBIFF8Reader::ReadFont(TBIFFRecord& rec) {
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
  if (rec.U16() == 700) font->Style |= fssBold;
  uint16_t escapement = rec.U16();
  font->Position = escapement <= 2 ? static_cast<TsFontPosition>(escapement) : fpNormal;
  if (rec.U8() != 0) font->Style |= fssUnderline;
  rec.Skip(3); // family, character set, reserved
  uint32_t count = rec.U8();
  font->FontName = ReadWideString(rec, count, false);
  AddReaderFont(std::move(font));
}

void TsSpreadBIFF8Reader::ReadFormat(TBIFFRecord& rec) {
  uint32_t index = rec.U16();
  uint32_t count = rec.U16();
  std::string text = ReadWideString(rec, count);
  if (index == 0) return;
  while (NumFormatList.Count() <= static_cast<int>(index))
    NumFormatList.Add("");
  NumFormatList.Put(static_cast<int>(index), text);
}

void TsSpreadBIFF8Reader::ReadXF(TBIFFRecord& rec) {
  uint32_t fontIndex = rec.U16();
  uint32_t formatIndex = rec.U16();
  uint16_t type = rec.U16();
  uint8_t align = rec.U8();
  uint8_t rotation = rec.U8();
  uint8_t indent = rec.U8();
  rec.U8(); // used-attribute flags
  uint32_t border1 = rec.U32();
  uint32_t border2 = rec.U32();
  uint16_t fill = rec.U16();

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
  case 2:
    fmt.VertAlignment = vaDefault;
    break;
  default:
    break;
  }
  if (fmt.VertAlignment != vaDefault) fmt.Include(uffVertAlign);
  uint8_t order = (indent >> 6) & 0x03;
  if (order <= 2) fmt.BiDiMode = static_cast<TsBiDiMode>(order);
  if (fmt.BiDiMode != bdDefault) fmt.Include(uffBiDi);
  fmt.TextRotation = rotation == 90    ? rt90DegreeCounterClockwiseRotation
                     : rotation == 180 ? rt90DegreeClockwiseRotation
                     : rotation == 255 ? rtStacked
                                       : trHorizontal;
  if (fmt.TextRotation != trHorizontal) fmt.Include(uffTextRotation);

  auto borderColor = [](uint32_t index) { return index > 63 ? TsColor(0) : PaletteIndexColor(index); };
  struct Side {
    TsCellBorder border;
    uint32_t style;
    uint32_t color;
  } sides[] = {{cbWest, border1 & 0x0F, (border1 >> 16) & 0x7F},
               {cbEast, (border1 >> 4) & 0x0F, (border1 >> 23) & 0x7F},
               {cbNorth, (border1 >> 8) & 0x0F, border2 & 0x7F},
               {cbSouth, (border1 >> 12) & 0x0F, (border2 >> 7) & 0x7F}};
  for (const Side& s : sides)
    if (s.style != 0) {
      fmt.Border |= 1u << s.border;
      fmt.BorderStyles[s.border].LineStyle =
          static_cast<TsLineStyle>(std::min<uint32_t>(s.style - 1, lsSlantDashDot));
      fmt.BorderStyles[s.border].Color = borderColor(s.color);
    }
  uint32_t diagonal = (border2 >> 21) & 0x0F;
  if (diagonal != 0) {
    TsLineStyle style = static_cast<TsLineStyle>(std::min<uint32_t>(diagonal - 1, lsSlantDashDot));
    TsColor color = borderColor((border2 >> 14) & 0x7F);
    for (TsCellBorder b : {cbDiagUp, cbDiagDown}) {
      fmt.BorderStyles[b].LineStyle = style;
      fmt.BorderStyles[b].Color = color;
    }
    if (border1 & 0x80000000u) fmt.Border |= 1u << cbDiagUp;
    if (border1 & 0x40000000u) fmt.Border |= 1u << cbDiagDown;
  }
  if (fmt.Border != 0) fmt.Include(uffBorder);

  ApplyXFFill(fmt, (border2 >> 26) & 0x3F, fill);
  ApplyXFProtection(fmt, type);
  CellFormatList->Add(fmt);
}
