// Reads one workbook file, named by TABULON_BENCH_FILE, the way the import opens it (format
// detection, then the reader), and reports the reading speed and memory: cells per second,
// the peak resident size of the process during the read, what stays once the workbook is
// loaded, and the peak per cell beyond the bytes of the distinct texts. Run by
// bench/import-million.sh for the workbook-alone figures; without the variable it is skipped.
// A CSV file is read with the delimiter in TABULON_BENCH_DELIMITER (default ",").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/ProcMemory.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/CSVReader.h"
#include "spreadsheet/readers/SpreadFormats.h"

namespace {

using bench::ResetPeak;
using bench::StatusKb;

void BM_ReadWorkbookFile(benchmark::State& state) {
  const char* file = std::getenv("TABULON_BENCH_FILE");
  if (!file || !*file) {
    state.SkipWithError("TABULON_BENCH_FILE names no file");
    return;
  }
  RegisterAllSpreadFormats();
  const char* delimiter = std::getenv("TABULON_BENCH_DELIMITER");
  CSVParams().Delimiter = delimiter && *delimiter ? delimiter[0] : ',';
  double cells = 0, textBytes = 0;
  long baseKb = 0, peakKb = 0, afterKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    baseKb = StatusKb("VmRSS");
    ResetPeak();
    state.ResumeTiming();
    auto book = std::make_unique<TsWorkbook>();
    book->ReadFromFile(file);
    state.PauseTiming();
    peakKb = StatusKb("VmHWM");
    afterKb = StatusKb("VmRSS");
    cells = 0;
    for (int i = 0; i < book->GetWorksheetCount(); ++i)
      cells += double(book->GetWorksheetByIndex(i)->Cells.Count());
    textBytes = 0;
    for (uint32_t id = 1; id <= book->Strings().Count(); ++id)
      textBytes += double(book->Strings().Get(id).size());
    book.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = cells;
  state.counters["cells/s"] =
      benchmark::Counter(cells * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = double(peakKb - baseKb) / 1024.0;
  state.counters["after_MB"] = double(afterKb - baseKb) / 1024.0;
  state.counters["peak_B/cell"] = cells > 0 ? (double(peakKb - baseKb) * 1024.0 - textBytes) / cells : 0;
  state.counters["after_B/cell"] = cells > 0 ? (double(afterKb - baseKb) * 1024.0 - textBytes) / cells : 0;
}

BENCHMARK(BM_ReadWorkbookFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
