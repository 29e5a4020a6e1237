// Reads arbitrary bytes as a pipe-syntax wiki table; failures must be the system's own
// exceptions (wrong character, malformed colour), never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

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
  TsWorksheet* ws = wb.GetWorksheetByIndex(0);
  if (!ws->Cells.GetFirstCell()) return 0;
  for (uint32_t r = 0, last = ws->GetLastRowIndex(); r <= last; ++r)
    for (auto e = ws->Cells.GetRowEnumerator(r); e.MoveNext();)
      (void)ws->ReadAsText(e.Current());
  return 0;
}
