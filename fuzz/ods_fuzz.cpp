// Random bytes through the OpenDocument reader. Input that starts like a zip package is read as
// a package; anything else becomes the content.xml of a stored package, so that the fuzzer
// works on the table markup. Failures must be the reader's own exceptions, and repeats and
// spans may not run away with time or memory. Each input is read twice, through the quick scan
// of the tables and through the parser alone, and both reads must give the same cells, log and
// error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

std::string Read(const std::string& package, bool quick) {
  TsWorkbook book;
  book.SetCellBudget(20000);
  TsSpreadOpenDocReader reader(&book);
  reader.QuickScan = quick;
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(package);
  std::string out;
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const Exception& e) {
    out = std::string("error ") + e.what() + "\n";
  }
  fuzzsupport::RenderCells(book);
  for (int i = 0; i < book.GetWorksheetCount(); ++i) {
    TsWorksheet* ws = book.GetWorksheetByIndex(i);
    out += "sheet " + ws->Name + "\n";
    for (TCell* cell : ws->Cells.GetEnumerator())
      out += std::to_string(cell->Row) + "," + std::to_string(cell->Col) + " " +
             std::to_string(cell->ContentType) + " " + std::to_string(cell->FormatIndex) + " " +
             ws->ReadAsText(cell) + "\n";
  }
  for (const std::string& line : book.ErrorLog)
    out += "log " + line + "\n";
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  const std::string package = input.compare(0, 2, "PK") == 0 ? input : StoredPackage(input);
  const std::string quick = Read(package, true), parser = Read(package, false);
  if (quick != parser) {
    std::fprintf(stderr, "quick scan:\n%s\nparser alone:\n%s\n", quick.c_str(), parser.c_str());
    std::abort();
  }
  return 0;
}
