// The look over a sheet part that a streamed xlsx import makes before its first row, next to the
// inflate of the same part alone (the floor of any whole-part look), on the file named by
// TABULON_BENCH_FILE (the part: TABULON_BENCH_PART, default "xl/worksheets/sheet1.xml"). The two
// run in the same process, so their ratio holds on a loaded machine; compare CPU times. An .ods
// file gets the look over its tables instead, next to the inflate of content.xml.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/Stream.h"
#include "platform/zip/Archive.h"
#include "platform/zip/ReadAhead.h"
#include "spreadsheet/readers/ODSTableScan.h"
#include "spreadsheet/readers/OOXMLRowScan.h"

namespace {

bool OpenDoc(const std::string& file) {
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".ods") == 0;
}

bool Named(benchmark::State& state, std::string& file, std::string& part) {
  const char* f = std::getenv("TABULON_BENCH_FILE");
  const char* p = std::getenv("TABULON_BENCH_PART");
  if (!f || !*f) {
    state.SkipWithError("TABULON_BENCH_FILE names no file");
    return false;
  }
  file = f;
  part = p && *p ? p : OpenDoc(file) ? "content.xml" : "xl/worksheets/sheet1.xml";
  return true;
}

// The same for an xlsx file's sheet part.
bool SheetPartNamed(benchmark::State& state, std::string& file, std::string& part) {
  if (!Named(state, file, part)) return false;
  if (!OpenDoc(file)) return true;
  state.SkipWithError("an OpenDocument file has no sheet parts");
  return false;
}

void BM_LookOverSheetPart(benchmark::State& state) {
  std::string file, part;
  if (!SheetPartNamed(state, file, part)) return;
  for (auto _ : state) {
    TsOOXMLRowScan scan = ScanOOXMLSheetRows(file, part);
    if (!scan.InOrder) state.SkipWithError(("the part is not in order: " + scan.Why).c_str());
    state.counters["rows"] = double(scan.LastRow + 1);
  }
}

void BM_InflateSheetPartAlone(benchmark::State& state) {
  std::string file, part;
  if (!Named(state, file, part)) return;
  for (auto _ : state) {
    TFileStream stream(file, fmOpenRead | fmShareDenyNone);
    platform::zip::Archive archive(
        platform::zip::Archive::File{file, static_cast<uint64_t>(stream.GetSize())});
    auto entry = archive.Open(part, platform::zip::EntryUse::Streamed);
    std::string buffer(1 << 20, '\0');
    size_t bytes = 0;
    while (size_t n = entry->Read(buffer.data(), buffer.size()))
      bytes += n;
    state.counters["MB"] = double(bytes) / 1e6;
  }
}

// The look alone, over the part's text inflated beforehand and handed over in the inflater's
// pieces: what the look costs its own thread, apart from the inflate beside it.
void BM_LookOverSheetText(benchmark::State& state) {
  std::string file, part;
  if (!SheetPartNamed(state, file, part)) return;
  std::string text;
  {
    TFileStream stream(file, fmOpenRead | fmShareDenyNone);
    platform::zip::Archive archive(
        platform::zip::Archive::File{file, static_cast<uint64_t>(stream.GetSize())});
    auto entry = archive.Open(part, platform::zip::EntryUse::Streamed);
    std::string buffer(1 << 20, '\0');
    while (size_t n = entry->Read(buffer.data(), buffer.size()))
      text.append(buffer.data(), n);
  }
  for (auto _ : state) {
    TsOOXMLRowScan scan = ScanOOXMLSheetText(text, platform::zip::ReadAhead::PieceSize);
    if (!scan.InOrder) state.SkipWithError(("the part is not in order: " + scan.Why).c_str());
    state.counters["rows"] = double(scan.LastRow + 1);
  }
  state.counters["MB"] = double(text.size()) / 1e6;
}

void BM_LookOverOpenDocTables(benchmark::State& state) {
  std::string file, part;
  if (!Named(state, file, part)) return;
  if (!OpenDoc(file)) {
    state.SkipWithError("not an OpenDocument file");
    return;
  }
  for (auto _ : state) {
    TsODSTableScan scan = ScanODSTables(file);
    if (!scan.Fit || scan.Tables.empty())
      state.SkipWithError(("the tables do not fit: " + scan.Why).c_str());
    else
      state.counters["rows"] = double(scan.Tables[0].LastValueRow + 1);
  }
}

BENCHMARK(BM_InflateSheetPartAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookOverSheetPart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookOverSheetText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookOverOpenDocTables)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
