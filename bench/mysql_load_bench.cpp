// Loads 1,000,000 rows x 10 mixed columns, given as texts the way a reader hands them over, into
// the local MariaDB through the MySQL writer by each load type, and the same data by LOAD DATA
// LOCAL INFILE in the same run, for the ratios. Rows per second are reported as "rows/s".
// The CPU column is the whole client process's, all its threads; "load1" is the machine's load average.
// Connection from TABULON_TEST_MYSQL_HOST, _PORT, _SOCKET, _USER, _PASSWORD, _DATABASE.
#include "database/UniDBWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Loader.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include <string>

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

constexpr int kRows = 1000000;
const char* const kTable = "bench_load";
const std::vector<std::string> kNames = {"id",   "qty",  "price", "amount", "at",
                                         "name", "city", "flag",  "code",   "note"};

std::unique_ptr<TUniConnection> Connect() {
  auto c = std::make_unique<TUniConnection>();
  c->SetProviderName("MySQL");
  c->SetServer(Env("TABULON_TEST_MYSQL_HOST"));
  c->SetPort(std::atoi(Env("TABULON_TEST_MYSQL_PORT").c_str()));
  c->SetUsername(Env("TABULON_TEST_MYSQL_USER"));
  c->SetPassword(Env("TABULON_TEST_MYSQL_PASSWORD"));
  c->SetDatabase(Env("TABULON_TEST_MYSQL_DATABASE"));
  if (c->Server().empty()) c->SpecificOptions["UnixSocket"] = Env("TABULON_TEST_MYSQL_SOCKET");
  // TABULON_BENCH_BULK=0 sends array executions as multi-row statement texts instead of the
  // server's bulk protocol, to compare the two.
  if (Env("TABULON_BENCH_BULK") == "0") c->SpecificOptions["UseBulkBinding"] = "False";
  // TABULON_BENCH_CONNECTIONS sets how many connections an update or upsert may run its batches on.
  if (!Env("TABULON_BENCH_CONNECTIONS").empty())
    c->SpecificOptions["LoadConnections"] = Env("TABULON_BENCH_CONNECTIONS");
  c->Connect();
  return c;
}

void CreateTable(TUniConnection& c) {
  c.ExecSQL(std::string("DROP TABLE IF EXISTS ") + kTable);
  c.ExecSQL(
      std::string("CREATE TABLE ") + kTable +
      " (id BIGINT PRIMARY KEY, qty INT, price DOUBLE, amount DECIMAL(12,2), at DATETIME, name VARCHAR(40), "
      "city VARCHAR(100), flag TINYINT, code CHAR(8), note TEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

// The texts of row r, as a spreadsheet reader delivers them.
void RowTexts(int64_t r, int variant, std::vector<std::string>& v) {
  v[0] = std::to_string(r + 1);
  v[1] = std::to_string((r + variant) % 1000);
  v[2] = std::to_string(r % 977) + "." + std::to_string(r % 100);
  v[3] = std::to_string(r % 100000) + ".25";
  v[4] = "2021-" + std::to_string(1 + r % 12) + "-" + std::to_string(1 + r % 28) + " 12:34:56";
  v[5] = "customer " + std::to_string(r);
  v[6] = r % 10 == 0 ? "null" : "Z\xC3\xBCrich 'Altstadt'";
  v[7] = std::to_string(r % 2);
  v[8] = "C" + std::to_string(r % 9999999);
  v[9] = "note for row " + std::to_string(r);
}

// The machine's load over the last minute, beside each figure: the machine may be shared.
void ReportLoad(benchmark::State& state) {
  double l[1] = {0};
  if (getloadavg(l, 1) == 1) state.counters["load1"] = l[0];
}

void Load(benchmark::State& state, const std::string& loadType) {
  std::unique_ptr<TUniConnection> c;
  try {
    c = Connect();
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("no test MariaDB: ") + e.what()).c_str());
    return;
  }
  TTableStruct s;
  s.SetDBType("MySQL");
  s.TableName = kTable;
  s.FieldNames = kNames;
  s.FieldTypes = {{"id", ftLargeint}, {"qty", ftInteger}, {"price", ftFloat}, {"amount", ftBCD},
                  {"at", ftDateTime}, {"name", ftString}, {"city", ftString}, {"flag", ftSmallint},
                  {"code", ftString}, {"note", ftMemo}};
  s.DateFormats.AddLine("at=%Y-%m-%d %H:%i:%s");
  s.LoadType = loadType;
  s.UpdateKey = "id";
  std::vector<std::string> v(kNames.size());
  for (auto _ : state) {
    state.PauseTiming();
    CreateTable(*c);
    if (loadType == "Update" || loadType == "Upsert") {
      // The rows exist (Upsert: every other one), loaded beforehand by an Append.
      TMysqlWriter pre;
      pre.SetConnection(c.get());
      TTableStruct ps;
      ps.SetDBType("MySQL");
      ps.TableName = kTable;
      ps.FieldNames = kNames;
      ps.FieldTypes = s.FieldTypes;
      ps.DateFormats.AddLine("at=%Y-%m-%d %H:%i:%s");
      ps.LoadType = "Append";
      pre.SetTableStruct(&ps);
      pre.BeforeWork();
      for (int64_t r = 0; r < kRows; ++r) {
        if (loadType == "Upsert" && r % 2) continue;
        RowTexts(r, 0, v);
        pre.BeginRow();
        for (size_t i = 0; i < v.size(); ++i)
          pre.SetValue(static_cast<int>(i), v[i]);
        pre.Write();
      }
      pre.FlushBatch();
      pre.AfterWork();
    }
    TMysqlWriter w;
    w.SetConnection(c.get());
    w.SetTableStruct(&s);
    state.ResumeTiming();
    w.BeforeWork();
    for (int64_t r = 0; r < kRows; ++r) {
      RowTexts(r, 1, v);
      w.BeginRow();
      for (size_t i = 0; i < v.size(); ++i)
        w.SetValue(static_cast<int>(i), v[i]);
      w.Write();
    }
    w.FlushBatch();
    w.AfterWork();
  }
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  ReportLoad(state);
}

void LoadData(benchmark::State& state) {
  std::unique_ptr<TUniConnection> c;
  try {
    c = Connect();
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("no test MariaDB: ") + e.what()).c_str());
    return;
  }
  std::vector<std::string> v(kNames.size());
  for (auto _ : state) {
    state.PauseTiming();
    CreateTable(*c);
    state.ResumeTiming();
    // The same values, already in the server's own notation, handed over in blocks.
    TUniLoader loader(c.get());
    loader.TableName = kTable;
    TMemTable t;
    t.FieldNames = kNames;
    const int block = 100000;
    for (int64_t r = 0; r < kRows; ++r) {
      RowTexts(r, 1, v);
      std::vector<std::optional<std::string>> row(v.begin(), v.end());
      if (v[6] == "null") row[6].reset();
      t.Append(std::move(row));
      if (static_cast<int>(t.RecordCount()) == block) {
        loader.LoadFromDataSet(t);
        t.Clear();
      }
    }
    if (t.RecordCount()) loader.LoadFromDataSet(t);
  }
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  ReportLoad(state);
}

} // namespace

BENCHMARK_CAPTURE(Load, Append, std::string("Append"))
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(Load, Replace, std::string("Replace"))
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(Load, Update, std::string("Update"))
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(Load, Upsert, std::string("Upsert"))
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(LoadData)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
