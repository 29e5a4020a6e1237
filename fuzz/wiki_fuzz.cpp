// Reads arbitrary bytes as a pipe-syntax wiki table; failures must be the system's own
// exceptions (wrong character, malformed colour), never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/RenderCells.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/WikiTableReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TsWorkbook wb;
  TsWikiTable_PipesReader reader(&wb);
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const Exception&) {
  }
  if (wb.GetWorksheetCount() != 1) __builtin_trap();
  fuzzsupport::RenderCells(wb);
  return 0;
}
