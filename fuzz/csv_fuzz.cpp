// Reads arbitrary bytes as a delimited text file, renders every stored cell as the import does,
// and checks the tokenizer's positions against the text it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DebugHelper.h"
#include "fuzz/RenderCells.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/CSVParser.h"
#include "spreadsheet/readers/CSVReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // A quote never closed takes the rest of the text, or only the rest of its line.
  for (bool endAtLine : {false, true}) {
    TMemoryStream stream(bytes);
    TCSVParser parser;
    parser.Delimiter = ';';
    parser.EndUnclosedQuoteAtLine = endAtLine;
    parser.SetSource(&stream);
    size_t total = 0;
    while (parser.ParseNextCell()) {
      total += parser.CurrentCellText().size();
      if (parser.CurrentRow() < 0 || parser.CurrentCol() < 0) __builtin_trap();
    }
    if (total > 2 * size + 2) __builtin_trap(); // CR LF for each lone CR or LF at most
    if (parser.BytesRead() != static_cast<int64_t>(size)) __builtin_trap();
  }
  TsWorkbook wb;
  TsCSVReader reader(&wb);
  TMemoryStream stream(bytes);
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const ESpreadsheetReader&) {
    // A first line wider than a sheet is refused.
  }
  fuzzsupport::RenderCells(wb);
  // Each read logs the encoding it chose; a debug log that keeps growing looks like a leak to
  // the fuzzer, which then scans the heap after every input.
  TDebugHelper::Clear();
  return 0;
}
