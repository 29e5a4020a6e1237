// Memory and speed of the workbook model at the size of an ordinary large file: 1,000,000 rows by
// 10 columns, filled row by row with numbers and short texts, then read back cell by cell through
// FindCell and ReadAsText as the import does.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

namespace {

constexpr uint32_t Rows = 1'000'000;
constexpr uint32_t Cols = 10;

size_t ResidentBytes() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

const char* const Cities[] = {"Berlin", "Paris", "Rome", "Madrid", "Vienna", "Prague", "Oslo", "Lisbon"};

// Columns 0-5 numbers (two of them with a number format), 6 a unique short text per row, 7 and
// 8 texts from small vocabularies, 9 a date.
void Fill(TsWorksheet* ws, size_t& uniqueTextBytes) {
  // Distinct texts: "Item <row>" per row, eight cities, 500 groups.
  uniqueTextBytes = 0;
  for (uint32_t r = 0; r < Rows; ++r)
    uniqueTextBytes += 5 + std::to_string(r).size();
  for (const char* c : Cities)
    uniqueTextBytes += std::string(c).size();
  for (int g = 0; g < 500; ++g)
    uniqueTextBytes += 6 + std::to_string(g).size();
  TsCellFormat money;
  money.Include(uffNumberFormat);
  money.NumberFormatIndex = ws->Workbook->AddNumberFormat("#,##0.00");
  int moneyIndex = ws->Workbook->AddCellFormat(money);
  std::string s;
  for (uint32_t r = 0; r < Rows; ++r) {
    for (uint32_t c = 0; c < 6; ++c) {
      TCell* cell = ws->AddCell(r, c);
      ws->WriteNumber(cell, r * 1.25 + c);
      if (c >= 4) cell->FormatIndex = moneyIndex;
    }
    s = "Item " + std::to_string(r);
    ws->WriteText(ws->AddCell(r, 6), s);
    ws->WriteText(ws->AddCell(r, 7), Cities[r % 8]);
    s = "Group " + std::to_string(r % 500);
    ws->WriteText(ws->AddCell(r, 8), s);
    ws->WriteDateTime(ws->AddCell(r, 9), 44000 + (r % 3650));
  }
}

void BM_FillTenMillionCells(benchmark::State& state) {
  for (auto _ : state) {
    size_t before = ResidentBytes();
    auto wb = std::make_unique<TsWorkbook>();
    TsWorksheet* ws = wb->AddWorksheet("Data");
    size_t unique = 0;
    wb->ReadingFlag = 1; // as during a read: no change events
    Fill(ws, unique);
    wb->ReadingFlag = 0;
    ws->UpdateCaches();
    size_t after = ResidentBytes();
    double cells = static_cast<double>(Rows) * Cols;
    state.counters["cells"] = cells;
    state.counters["unique_text_bytes"] = static_cast<double>(unique);
    state.counters["rss_bytes_per_cell"] = (static_cast<double>(after) - before) / cells;
    state.counters["bytes_per_cell_without_texts"] = (static_cast<double>(after) - before - unique) / cells;
    state.PauseTiming();
    wb.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FillTenMillionCells)->Iterations(1)->Unit(benchmark::kMillisecond);

TsWorkbook* Filled() {
  static std::unique_ptr<TsWorkbook> wb = [] {
    auto w = std::make_unique<TsWorkbook>();
    size_t unique = 0;
    TsWorksheet* ws = w->AddWorksheet("Data");
    Fill(ws, unique);
    ws->UpdateCaches();
    return w;
  }();
  return wb.get();
}

// The import's walk: row count from GetLastRowIndex, each cell by FindCell, rendered as text.
void BM_ReadAsTextWalk(benchmark::State& state) {
  TsWorksheet* ws = Filled()->GetWorksheetByIndex(0);
  for (auto _ : state) {
    size_t bytes = 0;
    uint32_t rows = ws->GetLastRowIndex() + 1;
    uint32_t cols = ws->GetLastColIndex() + 1;
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t c = 0; c < cols; ++c)
        bytes += ws->ReadAsText(ws->FindCell(r, c)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(Rows) * Cols * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAsTextWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same cells in tree order through the enumerator, for comparison.
void BM_EnumeratorWalk(benchmark::State& state) {
  TsWorksheet* ws = Filled()->GetWorksheetByIndex(0);
  for (auto _ : state) {
    size_t bytes = 0;
    for (TCell* c : ws->Cells.GetEnumerator())
      bytes += ws->ReadAsText(c).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(Rows) * Cols * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnumeratorWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
