// What the Excel reader adds to the workbook model: every cell of a loaded 1,000,000 x 10 sheet
// read as row texts through the reader (as the converter loop reads them), against the model's
// own walk over the same cells (FindCell and ReadAsText). Also the memory the reader keeps beside
// the model after Open (it keeps no copy of the sheet as texts).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "source/ExcelReader.h"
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

// Row 0 holds the field names; below it numbers (two with a number format), texts and a date.
std::unique_ptr<TsWorkbook> Build() {
  auto wb = std::make_unique<TsWorkbook>();
  TsWorksheet* ws = wb->AddWorksheet("Data");
  wb->ReadingFlag = 1;
  TsCellFormat money;
  money.Include(uffNumberFormat);
  money.NumberFormatIndex = wb->AddNumberFormat("#,##0.00");
  int moneyIndex = wb->AddCellFormat(money);
  for (uint32_t c = 0; c < Cols; ++c)
    ws->WriteText(ws->AddCell(0, c), "Field" + std::to_string(c));
  std::string s;
  for (uint32_t r = 1; r < Rows; ++r) {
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
  wb->ReadingFlag = 0;
  ws->UpdateCaches();
  return wb;
}

// Hands the reader the prepared workbook instead of reading a file.
class TPreparedExcelObject : public TWorkbookExcelObject {
public:
  std::unique_ptr<TsWorkbook> Prepared;

protected:
  void ReadWorkbook() override {
    if (Prepared) Workbook = std::move(Prepared);
  }
};

struct TSetup {
  TExcelReader Reader;
  TsWorksheet* Sheet = nullptr;
  double ReaderBytes = 0;
  TSetup() {
    std::string File = "/tmp/excel_reader_bench.xlsx";
    std::ofstream(File) << "x";
    auto Object = std::make_unique<TPreparedExcelObject>();
    Object->Prepared = Build();
    TPreparedExcelObject* O = Object.get();
    Reader.ExcelObject = std::move(Object);
    Reader.SetFileName(File);
    Reader.SetSheetName("Data");
    Reader.SetHasHeader(true);
    size_t Before = ResidentBytes();
    Reader.Open();
    ReaderBytes = static_cast<double>(ResidentBytes()) - static_cast<double>(Before);
    Sheet = O->Workbook->GetWorksheetByIndex(0);
  }
};

TSetup& Setup() {
  static TSetup S;
  return S;
}

void BM_ModelReadAsTextWalk(benchmark::State& state) {
  TsWorksheet* ws = Setup().Sheet;
  for (auto _ : state) {
    size_t bytes = 0;
    for (uint32_t r = 1; r < Rows; ++r)
      for (uint32_t c = 0; c < Cols; ++c)
        bytes += ws->ReadAsText(ws->FindCell(r, c)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["cells_per_second"] = benchmark::Counter(
      static_cast<double>(Rows - 1) * Cols * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelReadAsTextWalk)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ExcelReaderRows(benchmark::State& state) {
  TExcelReader& R = Setup().Reader;
  for (auto _ : state) {
    size_t bytes = 0;
    R.GotoIndex(0);
    int n = R.GetFieldCount();
    while (R.HasNext()) {
      R.Next();
      for (int i = 0; i < n; ++i)
        bytes += R.FilteredValue(i).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["cells_per_second"] = benchmark::Counter(
      static_cast<double>(Rows - 1) * Cols * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["reader_bytes_after_open"] = Setup().ReaderBytes;
}
BENCHMARK(BM_ExcelReaderRows)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
