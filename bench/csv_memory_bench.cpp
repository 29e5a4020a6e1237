// Peak memory of reading a CSV file whose one field is huge: a closed quoted field, and a quote
// that is never closed (the field takes the rest of the file). Each case writes its file to the
// temp folder and opens it as the import does. Run one case at a time, e.g.
//   /usr/bin/time -v build/release/bench/csv_memory_bench --benchmark_filter='Unclosed/260'
// and compare "Maximum resident set size" with the field size; peak_rss_MB reports the same
// from inside (getrusage).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/SpreadFormats.h"

namespace {

// A header line, then a quoted field of mb megabytes holding delimiters and line breaks,
// closed or not, then one more field.
std::string WriteFile(int64_t mb, bool closed) {
  std::string path =
      std::string(P_tmpdir) + "/tabulon-csv-memory-" + std::to_string(mb) + (closed ? "c" : "u") + ".csv";
  std::ofstream out(path, std::ios::binary);
  out << "name;text;after\r\n"
      << "one;\"";
  std::string block(1 << 20, 'x');
  for (size_t i = 0; i < block.size(); i += 100)
    block[i] = i % 300 == 0 ? '\n' : ';';
  for (int64_t i = 0; i < mb; ++i)
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  out << (closed ? "\";z\r\n" : "\r\n");
  return path;
}

double PeakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void Read(benchmark::State& state, bool closed) {
  RegisterAllSpreadFormats();
  std::string path = WriteFile(state.range(0), closed);
  size_t length = 0;
  for (auto _ : state) {
    TsWorkbook wb;
    wb.ReadFromFile(path);
    length = wb.GetWorksheetByIndex(0)->FindCell(1, 1)->TextValue().size();
  }
  std::remove(path.c_str());
  state.counters["field_MB"] = static_cast<double>(length) / (1 << 20);
  state.counters["peak_rss_MB"] = PeakRssMB();
}

void BM_CSVMemoryClosed(benchmark::State& state) {
  Read(state, true);
}
void BM_CSVMemoryUnclosed(benchmark::State& state) {
  Read(state, false);
}

} // namespace

BENCHMARK(BM_CSVMemoryClosed)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVMemoryUnclosed)->Arg(260)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
