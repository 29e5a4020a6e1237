// Date-format detection: time per sample value (a value tried against the catalogue until one
// pattern fits, the worst case being a text that fits none), per column of 1,000 samples (every
// layout a sample fits, intersected over the column), and per prepared MySQL value.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "source/MysqlDateFormatParser.h"

namespace {

const std::vector<std::string>& Samples() {
  static const std::vector<std::string> v{"2020-01-31",
                                          "31/12/2020",
                                          "2020-01-31 10:20:30",
                                          "2020-01-31T10:20:30.123+01:00",
                                          "Tue, 31 Jan 2020 10:20:30 +0100",
                                          "45000.25",
                                          "10:20:30 PM",
                                          "Smith"};
  return v;
}

void DetectValue(benchmark::State& state) {
  TDateFormatDetector d;
  const std::string& v = Samples()[state.range(0)];
  for (auto _ : state)
    benchmark::DoNotOptimize(d.Detect(v));
  state.SetLabel(v);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DetectValue)->DenseRange(0, 7);

void DetectColumnOf1000(benchmark::State& state) {
  TMysqlDateFormatParser p;
  TSampleRows rows;
  for (int i = 0; i < 1000; ++i)
    rows.push_back({std::to_string(1 + i % 28) + "/" + std::to_string(1 + i % 12) + "/20" +
                    std::to_string(10 + i % 20)});
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.DetectColumnDBFormat(rows, 0, "d"));
    p.ClearWarnings();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(DetectColumnOf1000)->Unit(benchmark::kMillisecond);

void PrepareMysqlValue(benchmark::State& state) {
  TMysqlDateFormatParser p;
  const char* cases[][2] = {{"2020-01-31 10:20:30", "%Y-%m-%d %H:%i:%s"},
                            {"Tue, 31 Jan 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"}};
  const auto& c = cases[state.range(0)];
  for (auto _ : state)
    benchmark::DoNotOptimize(p.PrepareValue(c[0], c[1]));
  state.SetLabel(c[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PrepareMysqlValue)->DenseRange(0, 1);

} // namespace

BENCHMARK_MAIN();
