// Reading a generated Excel 2003 XML file laid out as Excel writes it: styles first, then
// worksheets of at most 50000 rows (the format holds 65536 rows a sheet) with five cells a
// row (number, text, date, styled number, formula). The time per row should stay flat as rows
// grow, and the memory the read needs beyond the loaded workbook should not grow with them.
//
// Counters: "peak_extra_MB" is the largest heap in use during the read minus the heap in use
// once it returned (the workbook still loaded); "model_MB" is that loaded workbook.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ExcelXMLReader.h"

namespace {

// Heap bytes handed out by operator new and not yet returned, and the largest such figure
// since the last reset. Expat's own buffers come from malloc and are not counted; they hold
// one fed piece of text, not the document.
std::atomic<int64_t> gInUse{0};
std::atomic<int64_t> gPeak{0};

void Count(int64_t delta) {
  int64_t now = gInUse.fetch_add(delta, std::memory_order_relaxed) + delta;
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

} // namespace

// Every block carries its size in front so that delete can count it off.
void* operator new(std::size_t size) {
  void* p = std::malloc(size + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  Count(static_cast<int64_t>(size));
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - 16;
  Count(-static_cast<int64_t>(*reinterpret_cast<std::size_t*>(block)));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

constexpr int64_t kRowsPerSheet = 50000;

std::string Document(int64_t rows, bool stylesLast) {
  std::string xml = "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
                    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
                    " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
                    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
                    " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n";
  const std::string styles =
      " <Styles>\n"
      "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/><Font "
      "ss:FontName=\"Arial\"/></Style>\n"
      "  <Style ss:ID=\"s21\"><NumberFormat ss:Format=\"Short Date\"/></Style>\n"
      "  <Style ss:ID=\"s22\"><Font ss:Bold=\"1\"/><NumberFormat ss:Format=\"Fixed\"/></Style>\n"
      " </Styles>\n";
  if (!stylesLast) xml += styles;
  for (int64_t first = 0, sheet = 1; first < rows; first += kRowsPerSheet, ++sheet) {
    int64_t count = std::min(kRowsPerSheet, rows - first);
    xml += " <Worksheet ss:Name=\"Sheet" + std::to_string(sheet) + "\">\n  <Table>\n";
    xml += "   <Column ss:Width=\"60\"/><Column ss:Index=\"3\" ss:StyleID=\"s21\" ss:Width=\"80\"/>\n";
    for (int64_t r = first; r < first + count; ++r) {
      std::string n = std::to_string(r);
      xml += "   <Row>\n    <Cell><Data ss:Type=\"Number\">" + n +
             "</Data></Cell>\n    <Cell><Data ss:Type=\"String\">row " + n +
             "</Data></Cell>\n    <Cell ss:StyleID=\"s21\"><Data "
             "ss:Type=\"DateTime\">2021-03-04T05:06:07.000</Data></Cell>\n"
             "    <Cell ss:StyleID=\"s22\"><Data ss:Type=\"Number\">" +
             n + ".25</Data></Cell>\n    <Cell ss:Formula=\"=RC[-4]*2\"><Data ss:Type=\"Number\">" +
             std::to_string(2 * r) + "</Data></Cell>\n   </Row>\n";
    }
    xml += "  </Table>\n  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"
           "<Selected/><FreezePanes/></WorksheetOptions>\n </Worksheet>\n";
  }
  if (stylesLast) xml += styles;
  xml += "</Workbook>\n";
  return xml;
}

// range(1) 1: the Styles element after the worksheets, which costs a first pass that only
// looks for the styles.
void BM_ReadExcelXML(benchmark::State& state) {
  const std::string xml = Document(state.range(0), state.range(1) != 0);
  double peakExtra = 0, model = 0;
  for (auto _ : state) {
    TsWorkbook book;
    TsSpreadExcelXMLReader reader(&book);
    reader.AddBuiltinNumFormats();
    TMemoryStream stream(xml);
    int64_t before = gInUse.load();
    gPeak.store(before);
    reader.ReadFromStream(stream, "", 0);
    int64_t after = gInUse.load();
    peakExtra = std::max(peakExtra, double(gPeak.load() - after));
    model = double(after - before);
    benchmark::DoNotOptimize(book.GetWorksheetByIndex(0)->Cells.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["rows"] = double(state.range(0));
  state.counters["file_MB"] = double(xml.size()) / 1e6;
  state.counters["model_MB"] = model / 1e6;
  state.counters["peak_extra_MB"] = peakExtra / 1e6;
  state.counters["time_per_row"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ReadExcelXML)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
