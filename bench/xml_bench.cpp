// Streaming parse of a large generated sheetData part: throughput in bytes and rows.
#include "platform/xml/Parser.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace platform::xml;

namespace {

// Built once on first use and shared by both benchmarks, so the large text is neither rebuilt per
// iteration nor counted in their timings.
const std::string& SheetXml() {
  static const std::string xml = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<dimension ref=\"A1:D1000000\"/><sheetData>";
    // Each of the 1,000,000 rows holds four cells: a shared-string index (r % 97), a number such
    // as "7.25" for row 7, a styled 45000 and an inline string.
    for (int r = 1; r <= 1000000; ++r) {
      std::string n = std::to_string(r);
      s += "<row r=\"" + n + "\" spans=\"1:4\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 97) +
           "</v></c><c r=\"B" + n + "\"><v>" + n + ".25</v></c><c r=\"C" + n +
           "\" s=\"1\"><v>45000</v></c><c r=\"D" + n + "\" t=\"inlineStr\"><is><t>text " + n +
           "</t></is></c></row>";
    }
    s += "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>";
    return s;
  }();
  return xml;
}

// With sheetData named as a stream container, each child of sheetData arrives in OnItem; only row
// elements are counted.
struct RowCounter : StreamHandler {
  std::size_t rows = 0;
  std::size_t cells = 0;
  void OnItem(const Node&, const Node& item, std::size_t) override {
    if (item.Name() != "row") return;
    ++rows;
    // A child counts as a cell only when it has attributes, and every generated c element carries
    // r, so each row adds 4.
    for (const Node* c = item.FirstChild(); c; c = c->NextSibling())
      cells += c->Attributes().size() ? 1 : 0;
  }
};

void BM_StreamSheetData(benchmark::State& state) {
  const std::string& xml = SheetXml();
  std::size_t rows = 0;
  for (auto _ : state) {
    ParseOptions options;
    options.streamContainers = {"sheetData"};
    RowCounter counter;
    Parser p(options, &counter);
    // Fed in 64 KiB pieces as a zip entry would arrive.
    for (std::size_t i = 0; i < xml.size(); i += 65536)
      p.Feed(std::string_view(xml).substr(i, 65536));
    Document outer = p.Finish();
    benchmark::DoNotOptimize(outer.DocumentElement());
    // Summed over all iterations, so the kIsRate counter below divides total rows by total time.
    rows += counter.rows;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamSheetData)->Unit(benchmark::kMillisecond);

void BM_WholeTreeSheetData(benchmark::State& state) {
  const std::string& xml = SheetXml();
  for (auto _ : state) {
    Document d = Parse(xml);
    benchmark::DoNotOptimize(d.DocumentElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  // The sheet always has 1,000,000 rows, so the count comes from the iteration count rather than
  // from the tree.
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 1000000.0), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeTreeSheetData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
