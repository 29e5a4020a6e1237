// Reading a 1,000,000-row semicolon-separated file (five fields a row: an integer, a decimal
// number, a quoted text with a delimiter, a boolean and a plain word) from memory.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/readers/CSVParser.h"
#include "spreadsheet/readers/CSVReader.h"

namespace {

constexpr int Rows = 1'000'000;
constexpr int FieldsPerRow = 5;

// Built on first call and shared by both benchmarks, so generating it stays outside every timed
// loop; row 5, for example, is 5;5.25;"item; 5";TRUE;word followed by CR LF.
const std::string& CsvText() {
  static const std::string text = [] {
    std::string s;
    // About 40 bytes a row is reserved up front, 40,000,000 in all, so appending rarely
    // reallocates.
    s.reserve(Rows * 40);
    for (int i = 0; i < Rows; ++i) {
      s += std::to_string(i);
      s += ';';
      s += std::to_string(i % 1000);
      s += ".25;\"item; ";
      s += std::to_string(i % 97);
      s += "\";";
      s += (i & 1) ? "TRUE" : "FALSE";
      s += ";word\r\n";
    }
    return s;
  }();
  return text;
}

void BM_CSVTokenize(benchmark::State& state) {
  const std::string& text = CsvText();
  for (auto _ : state) {
    // A new stream and parser each pass, so every pass reads the text from its first byte.
    TMemoryStream stream(text);
    TCSVParser parser;
    parser.Delimiter = ';';
    parser.SetSource(&stream);
    size_t bytes = 0;
    while (parser.ParseNextCell())
      bytes += parser.CurrentCell().size();
    benchmark::DoNotOptimize(bytes);
  }
  // The rate counts the fixed 5,000,000 cells a pass, not a figure the parser reports.
  state.counters["cells/s"] =
      benchmark::Counter(double(Rows) * FieldsPerRow * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

void BM_CSVReadWorkbook(benchmark::State& state) {
  const std::string& text = CsvText();
  for (auto _ : state) {
    TsWorkbook wb;
    TsCSVReader reader(&wb);
    TMemoryStream stream(text);
    reader.ReadFromStream(stream, "", 0);
    benchmark::DoNotOptimize(wb.GetWorksheetCount());
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(Rows) * FieldsPerRow * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

} // namespace

BENCHMARK(BM_CSVTokenize)->Unit(benchmark::kMillisecond);
// Only two iterations, since each pass builds a whole workbook of five million cells.
BENCHMARK(BM_CSVReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
