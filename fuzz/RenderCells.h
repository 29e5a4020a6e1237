#pragma once
// Renders every stored cell of every sheet as the import reads it, so that the fuzz targets also
// exercise the formats and values a reader produced, not only the reading.
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

namespace fuzzsupport {

inline void RenderCells(TsWorkbook& book) {
  for (int i = 0; i < book.GetWorksheetCount(); ++i) {
    TsWorksheet* ws = book.GetWorksheetByIndex(i);
    for (TCell* cell : ws->Cells.GetEnumerator())
      (void)ws->ReadAsText(cell);
  }
}

} // namespace fuzzsupport
