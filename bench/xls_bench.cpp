// Loads a generated .xls of 65,000 rows x 10 columns (numbers, RK integers, shared strings,
// dates, booleans) through the Excel 97-2003 reader, from the compound document to the finished
// cells. The file is about 9 MB, so its FAT is listed through extra DIFAT sectors. Reports cells
// per second and the peak memory the reading needs beyond the finished workbook (peak resident
// size during the read minus the resident size with the workbook loaded); the Office Open XML
// benchmark (ooxml_bench) reports the same figures for comparison.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "bench/ProcMemory.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/BIFF8Reader.h"
#include "tests/support/CompoundFile.h"

namespace {

using namespace testsupport;

constexpr int kRows = 65000;
constexpr int kCols = 10;

using bench::ResetPeak;
using bench::StatusKb;

std::string MakeFile() {
  // Shared strings in SST records of at most 8224 bytes, the rest in CONTINUE records.
  std::string sst;
  Body body;
  body.U32(kRows * 2).U32(1000);
  bool first = true;
  for (int i = 0; i < 1000; ++i) {
    std::string text = "text number " + std::to_string(i);
    Body s;
    s.U16(static_cast<uint32_t>(text.size())).Chars8(text);
    if (body.b.size() + s.b.size() > 8224) {
      sst += Record(first ? 0x00FC : 0x003C, body);
      first = false;
      body = Body();
    }
    body.Bytes(s.b);
  }
  sst += Record(first ? 0x00FC : 0x003C, body);

  std::string cells;
  cells.reserve(size_t(kRows) * 150);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      switch (c % 5) {
      case 0:
        cells += RKRec(r, c, 0, (static_cast<uint32_t>(r * 7 + c) << 2) | 2);
        break;
      case 1:
        cells += NumberRec(r, c, 0, r + c * 0.111);
        break;
      case 2:
        cells += Record(0x00FD, Body().U16(r).U16(c).U16(0).U32(r % 1000));
        break;
      case 3:
        cells += RKRec(r, c, 1, (static_cast<uint32_t>(40000 + r % 5000) << 2) | 2);
        break;
      default:
        cells += Record(0x0205, Body().U16(r).U16(c).U16(0).U8(r & 1).U8(0));
        break;
      }
    }
  }
  return CompoundFile({{"Workbook", BiffWorkbook(true, {{"Big", cells}}, sst)}});
}

void BM_XlsLoad65000x10(benchmark::State& state) {
  static const std::string file = MakeFile();
  long beyondKb = 0, peakKb = 0, afterKb = 0;
  for (auto _ : state) {
    auto book = std::make_unique<TsWorkbook>();
    ResetPeak();
    {
      TsSpreadBIFF8Reader reader(book.get());
      reader.AddBuiltinNumFormats();
      TMemoryStream stream(file);
      reader.ReadFromStream(stream, "", 0);
    }
    long peak = StatusKb("VmHWM");
    long after = StatusKb("VmRSS");
    beyondKb = peak - after;
    peakKb = peak;
    afterKb = after;
    benchmark::DoNotOptimize(book->GetWorksheetByIndex(0)->FindCell(kRows - 1, kCols - 1));
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(kRows) * kCols * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["MB_beyond_model"] = double(beyondKb) / 1024.0;
  state.counters["file_MB"] = double(file.size()) / 1048576.0;
  state.counters["peak_RSS_MB"] = double(peakKb) / 1024.0;
  state.counters["RSS_after_MB"] = double(afterKb) / 1024.0;
}

BENCHMARK(BM_XlsLoad65000x10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
