// Reading a generated OpenDocument package whose content.xml looks like LibreOffice's output:
// every row ends in an empty cell repeated to the last column, and the table ends in one row
// repeated to the last row of the sheet. The time per row should stay flat as rows grow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSReader.h"
#include "tests/support/StoredZip.h"

namespace {

std::string StoredPackage(const std::string& content) {
  return testsupport::StoredZip({{"content.xml", content}});
}

std::string Content(int64_t rows) {
  std::string xml = "<office:document-content><office:body><office:spreadsheet><table:table table:name=\"T\">"
                    "<table:table-column table:number-columns-repeated=\"16384\"/>";
  for (int64_t r = 0; r < rows; ++r) {
    xml += "<table:table-row table:style-name=\"ro1\"><table:table-cell office:value-type=\"float\" "
           "office:value=\"";
    xml += std::to_string(r);
    xml += "\" calcext:value-type=\"float\"><text:p>";
    xml += std::to_string(r);
    xml += "</text:p></table:table-cell><table:table-cell office:value-type=\"string\" "
           "calcext:value-type=\"string\">"
           "<text:p>row<text:s/>text</text:p></table:table-cell><table:table-cell "
           "table:number-columns-repeated=\"16382\"/></table:table-row>";
  }
  xml += "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
         "table:number-columns-repeated=\"16384\"/></table:table-row></table:table></office:spreadsheet>"
         "</office:body></office:document-content>";
  return xml;
}

void BM_ReadOds(benchmark::State& state) {
  const std::string package = StoredPackage(Content(state.range(0)));
  for (auto _ : state) {
    TsWorkbook book;
    TsSpreadOpenDocReader reader(&book);
    reader.AddBuiltinNumFormats();
    TMemoryStream stream(package);
    reader.ReadFromStream(stream, "", 0);
    benchmark::DoNotOptimize(book.GetWorksheetByIndex(0)->Cells.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ReadOds)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
