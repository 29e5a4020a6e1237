// Nanoseconds per rendered cell: the general format (full-precision values, and short ones), a fixed format
// with thousands, and a date format, each over a spread of values.
#include <benchmark/benchmark.h>

#include <vector>

#include "spreadsheet/NumFormatParser.h"
#include "spreadsheet/NumFormatRender.h"

namespace {

std::vector<double> Values() {
  std::vector<double> v;
  double x = 0.001234;
  for (int i = 0; i < 1024; ++i) {
    v.push_back(i % 3 == 0 ? -x : x);
    x = x * 1.37 + 0.5;
    if (x > 1e12) x = 0.001234 * (i + 1);
  }
  return v;
}

// What most sheets hold: whole numbers and amounts with a few decimals.
std::vector<double> ShortValues() {
  std::vector<double> v;
  for (int i = 0; i < 1024; ++i)
    v.push_back(i % 2 ? (i * 7919 % 100000) / 100.0 : i * 104729.0);
  return v;
}

std::vector<double> Dates() {
  std::vector<double> v;
  for (int i = 0; i < 1024; ++i)
    v.push_back(30000 + i * 17.123456789);
  return v;
}

void Render(benchmark::State& state, const char* format, const std::vector<double>& values) {
  const TFormatSettings fs;
  TsNumFormatParser parser(format, fs);
  TsNumFormatParams params(parser.Sections());
  const TsNumFormatParams* p = format[0] == '\0' ? nullptr : &params;
  size_t i = 0;
  for (auto _ : state) {
    std::string s = ConvertFloatToStr(values[i++ & 1023], p, fs);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_General(benchmark::State& state) {
  Render(state, "", Values());
}
void BM_GeneralShort(benchmark::State& state) {
  Render(state, "", ShortValues());
}
void BM_FixedThousands(benchmark::State& state) {
  Render(state, "#,##0.00", Values());
}
void BM_Date(benchmark::State& state) {
  Render(state, "yyyy-mm-dd hh:mm:ss", Dates());
}

BENCHMARK(BM_General);
BENCHMARK(BM_GeneralShort);
BENCHMARK(BM_FixedThousands);
BENCHMARK(BM_Date);

} // namespace

BENCHMARK_MAIN();
