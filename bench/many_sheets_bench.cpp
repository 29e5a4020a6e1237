// Opening one sheet of a workbook of many sheets the way an import does (the source reader opens
// the file for the named sheet and reads its rows), on the file named by TABULON_BENCH_FILE; the
// sheet is TABULON_BENCH_SHEET (default "s1"). bench/many-sheets.sh makes the workbook and runs
// this; without the variable it is skipped. The time must not grow with the square of the number
// of sheets: a workbook of 20,000 sheets opens in well under 2 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "source/ExcelReader.h"
#include "spreadsheet/readers/SpreadFormats.h"

namespace {

void BM_OpenOneSheetOfMany(benchmark::State& state) {
  const char* file = std::getenv("TABULON_BENCH_FILE");
  const char* sheet = std::getenv("TABULON_BENCH_SHEET");
  if (!file || !*file) {
    state.SkipWithError("TABULON_BENCH_FILE names no file");
    return;
  }
  RegisterAllSpreadFormats();
  double rows = 0;
  for (auto _ : state) {
    TExcelReader reader;
    reader.SetFileName(file);
    reader.SetSheetName(sheet && *sheet ? sheet : "s1");
    reader.Open();
    rows = 0;
    while (reader.HasNext()) {
      reader.Next();
      ++rows;
    }
    reader.Close();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenOneSheetOfMany)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
