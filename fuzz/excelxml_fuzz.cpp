// Random bytes through the Excel 2003 XML reader: failures must be the reader's own exceptions,
// and no input may crash or run away with memory.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "fuzz/RenderCells.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/readers/ExcelXMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TsWorkbook book;
  book.SetCellBudget(100000);
  TsSpreadExcelXMLReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const Exception&) {
  }
  fuzzsupport::RenderCells(book);
  return 0;
}
