// Random bytes through the OpenDocument reader. Input that starts like a zip package is read as
// a package; anything else becomes the content.xml of a stored package, so that the fuzzer
// works on the table markup. Failures must be the reader's own exceptions, and repeats and
// spans may not run away with time or memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/RenderCells.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/readers/ODSReader.h"
#include "tests/support/StoredZip.h"

namespace {

std::string StoredPackage(const std::string& content) {
  return testsupport::StoredZip({{"content.xml", content}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  TsWorkbook book;
  book.SetCellBudget(20000);
  TsSpreadOpenDocReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(input.compare(0, 2, "PK") == 0 ? input : StoredPackage(input));
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const Exception&) {
  }
  fuzzsupport::RenderCells(book);
  return 0;
}
