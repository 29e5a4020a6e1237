// The whole .xls open path on a stream: the content checks of the registered readers, then the
// read by each reader that claimed the input, and every cell rendered as the import reads it.
// An input whose first byte is even is taken as the file itself (a compound document or an Excel
// 2.1 record stream); otherwise the rest is a BIFF record stream that is put into a compound
// document built here (as "Workbook" when bit 1 of the first byte is clear, else as "Book"), so
// that mutations reach the records instead of dying in the container. Every failure must be an Exception;
// nothing may crash, leak or run away.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "fuzz/RenderCells.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/WorkbookOpen.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/support/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  RegisterAllSpreadFormats();
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string file =
      (data[0] & 1) == 0 ? input : testsupport::CompoundFile({{(data[0] & 2) ? "Book" : "Workbook", input}});
  TMemoryStream stream(file);
  TsSpreadFormatIDArray formats;
  try {
    formats = GetFormatFromFileHeader(&stream);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Exception&) {
    return 0;
  }
  for (TsSpreadFormatID id : formats) {
    if (id != sfExcel2 && id != sfExcel5 && id != sfExcel8) continue;
    TsWorkbook book;
    book.SetCellBudget(200000);
    try {
      auto reader = CreateSpreadReader(&book, id);
      stream.SetPosition(0);
      reader->ReadFromStream(stream, "", 0);
      book.PrepareAfterReading();
      fuzzsupport::RenderCells(book);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const Exception&) {
    }
  }
  return 0;
}
