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

// styled: the row and cell styles LibreOffice writes (every row has a row style with its
// optimal height; the number column has a date style; columns name a default cell style).
std::string Content(int64_t rows, bool styled = false) {
  std::string xml = "<office:document-content>";
  if (styled)
    xml +=
        "<office:automatic-styles><number:date-style style:name=\"N1\"><number:year number:style=\"long\"/>"
        "<number:text>-</number:text><number:month number:style=\"long\"/><number:text>-</number:text>"
        "<number:day number:style=\"long\"/></number:date-style>"
        "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
        "style:column-width=\"0.889in\"/></style:style>"
        "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties "
        "style:row-height=\"0.178in\" style:use-optimal-row-height=\"true\"/></style:style>"
        "<style:style style:name=\"Default\" style:family=\"table-cell\"/>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Default\" "
        "style:data-style-name=\"N1\"/></office:automatic-styles>";
  xml += "<office:body><office:spreadsheet><table:table table:name=\"T\">"
         "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"16384\" "
         "table:default-cell-style-name=\"Default\"/>";
  for (int64_t r = 0; r < rows; ++r) {
    xml += styled ? "<table:table-row table:style-name=\"ro1\"><table:table-cell table:style-name=\"ce1\" "
                    "office:value-type=\"float\" office:value=\""
                  : "<table:table-row table:style-name=\"ro1\"><table:table-cell office:value-type=\"float\" "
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
  const std::string package = StoredPackage(Content(state.range(0), state.range(1) != 0));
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

BENCHMARK(BM_ReadOds)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "styled"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
