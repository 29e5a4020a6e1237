// Reads arbitrary bytes as an HTML page; failures must be the system's own exceptions (bad
// span integers, font sizes, colours), never a crash; every stored cell renders as text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/RenderCells.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/HTMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TsWorkbook wb;
  TsHTMLReader reader(&wb);
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const Exception&) {
    return 0;
  }
  fuzzsupport::RenderCells(wb);
  return 0;
}
