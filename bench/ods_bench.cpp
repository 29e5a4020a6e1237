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

namespace {

uint32_t Crc32(const std::string& s) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      table[i] = c;
    }
    ready = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : s)
    crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void Put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string StoredPackage(const std::string& content) {
  const std::string name = "content.xml";
  uint32_t crc = Crc32(content), size = static_cast<uint32_t>(content.size());
  std::string out, central;
  Put(out, 0x04034b50, 4), Put(out, 20, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4), Put(out, crc, 4);
  Put(out, size, 4), Put(out, size, 4), Put(out, static_cast<uint32_t>(name.size()), 2), Put(out, 0, 2);
  out += name + content;
  Put(central, 0x02014b50, 4), Put(central, 20, 2), Put(central, 20, 2), Put(central, 0, 2),
      Put(central, 0, 2);
  Put(central, 0, 4), Put(central, crc, 4), Put(central, size, 4), Put(central, size, 4);
  Put(central, static_cast<uint32_t>(name.size()), 2), Put(central, 0, 2), Put(central, 0, 2),
      Put(central, 0, 2);
  Put(central, 0, 2), Put(central, 0, 4), Put(central, 0, 4);
  central += name;
  uint32_t cdOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put(out, 0x06054b50, 4), Put(out, 0, 2), Put(out, 0, 2), Put(out, 1, 2), Put(out, 1, 2);
  Put(out, static_cast<uint32_t>(central.size()), 4), Put(out, cdOffset, 4), Put(out, 0, 2);
  return out;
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
