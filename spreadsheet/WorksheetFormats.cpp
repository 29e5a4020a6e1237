// TsWorksheet: copying cells, and the cell formats and fonts of cells.
#include "spreadsheet/Worksheet.h"

#include "spreadsheet/Workbook.h"

// ---- copying -----------------------------------------------------------------------------------

void TsWorksheet::CopyCell(const TCell* source, TCell* dest) {
  if (!source || !dest) return;
  TsWorksheet* srcSheet = source->Worksheet();
  // A destination cell that has no sheet is treated as belonging to this sheet.
  TsWorksheet* dstSheet = dest->Worksheet() ? dest->Worksheet() : this;
  TsWorkbook* dstBook = dstSheet->Workbook;
  // Notifications are held back during the many writes below. The catch block turns them back on
  // before it rethrows. After success, one ChangedCell and one ChangedFont are sent for the whole
  // copy.
  dstBook->DisableNotifications();
  try {
    // The destination's position and sheet handle are saved first, because the struct copy below
    // overwrites every field.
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
    dest->Flags |= source->Flags & cfExcelLeapDay; // belongs to the value
    if (srcSheet) {
      // The formula is copied as text into the destination sheet at the destination position. Its
      // flags are copied only when a formula record exists.
      if (const TsFormula* f = srcSheet->Formulas.FindFormula(source)) {
        dstSheet->Formulas.AddFormula(row, col, f->Text);
        dest->Flags |= source->Flags & (cfHasFormula | cf3dFormula);
      }
    }
    // Across sheets the index is reset and CopyCellFormat resolves it. Within one workbook that
    // keeps the index, and across workbooks it rebuilds the format.
    if (srcSheet && srcSheet != dstSheet) {
      dest->FormatIndex = 0;
      dstSheet->CopyCellFormat(source, dest);
    } else {
      dest->FormatIndex = source->FormatIndex;
    }
    // Only a merge base carries its range, and the size is kept. Source B2:D3 (rows 1..2, columns
    // 1..3) copied to row 10, column 0 merges rows 10..11 and columns 0..2.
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
    // When the workbooks differ, each run's font is matched or added in the destination workbook.
    // Runs whose font is not found keep their index.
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
  // A null fromSheet means copying within this sheet. A missing source cell leaves the destination
  // as GetCell returned it, but it is still notified.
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

// The cell's own index wins, then the row's, then the column's. A result of 0 means no level set
// one.
int TsWorksheet::GetEffectiveCellFormatIndex(const TCell* cell) const {
  if (!cell) return 0;
  if (cell->FormatIndex != 0) return cell->FormatIndex;
  int i = GetRowFormatIndex(cell->Row);
  if (i != 0) return i;
  return GetColFormatIndex(cell->Col);
}

// Unlike GetEffectiveCellFormatIndex, an existing cell's FormatIndex is used even when it is 0.
// The row and column fallbacks apply only where there is no cell.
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
  // Falls back to the workbook's default font when the cell is null or its font index is unknown.
  return f ? f : Workbook->GetDefaultFont();
}

void TsWorksheet::WriteCellFormat(TCell* cell, int index) {
  // The index is checked before the null check, so an index at or above the format count throws
  // even for a null cell. A negative index is clamped to 0.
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
  // With no source sheet, or with both sheets in one workbook, the format index is shared as it
  // is.
  if (!srcSheet || !srcSheet->Workbook || srcSheet->Workbook == dstSheet->Workbook) {
    dest->FormatIndex = source->FormatIndex;
    return;
  }
  TsWorkbook* src = srcSheet->Workbook;
  TsWorkbook* dst = dstSheet->Workbook;
  TsCellFormat fmt = src->GetCellFormat(source->FormatIndex);
  // The font is found again or added in the destination workbook, with its position forced to
  // fpNormal.
  if (fmt.Uses(uffFont)) {
    const TsFont* f = srcSheet->ReadCellFont(source);
    int i = dst->FindOrAddFont(f->FontName, f->Size, f->Style, f->Color, fpNormal);
    fmt.FontIndex = i;
  }
  // The number format is carried over by its format string, because its index is only meaningful
  // in the source workbook.
  if (fmt.Uses(uffNumberFormat))
    if (const TsNumFormatParams* p = src->GetNumberFormat(fmt.NumberFormatIndex))
      fmt.NumberFormatIndex = dst->AddNumberFormat(p->GetNumFormatStr());
  dstSheet->WriteCellFormat(dest, fmt);
}

// Returns the font index that was used, or -1 for a null cell.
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
  // Like WriteCellFormat, a bad index throws before a null cell is ignored.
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
  // Keeps the current name, size and colour and replaces the style. The position is reset to
  // fpNormal.
  const TsFont* f = ReadCellFont(cell);
  return WriteFont(cell, f->FontName, f->Size, style, f->Color, fpNormal);
}

int TsWorksheet::WriteFontStyleAt(uint32_t row, uint32_t col, TsFontStyles style) {
  return WriteFontStyle(GetCell(row, col), style);
}

// Works on a copy of the format and returns the index of the resulting format, leaving the format
// at formatIndex as it was. No fill, or both colours transparent, drops the background entirely.
int TsWorksheet::ChangeBackground(int formatIndex, TsFillStyle style, TsColor fgColor, TsColor bgColor) {
  TsCellFormat fmt = Workbook->GetCellFormat(formatIndex);
  if (style == fsNoFill || (fgColor == scTransparent && bgColor == scTransparent)) {
    fmt.Exclude(uffBackground);
  } else {
    fmt.Include(uffBackground);
    fmt.Background.Style = style;
    fmt.Background.FgColor = fgColor;
    // A solid fill paints with the foreground colour. A transparent foreground is therefore
    // replaced by bgColor, and the stored BgColor is left as it was.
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
  // Transparent means no fill. Any other colour becomes a solid fill in that colour.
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
