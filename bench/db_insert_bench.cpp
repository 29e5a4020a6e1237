// Inserts 1,000,000 rows of 10 mixed columns into the local MariaDB through array executions,
// once by bulk binding and once by multi-row statements (the path for MySQL servers).
// Connection from TABULON_TEST_MYSQL_HOST, _PORT, _SOCKET, _USER, _PASSWORD, _DATABASE.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Empty when the variable is unset, so a missing host leaves Server empty and a missing port
// becomes 0 through atoi.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

constexpr int64_t kRows = 1000000;

void InsertRows(benchmark::State& state, bool bulk) {
  TUniConnection c;
  c.SetProviderName("MySQL");
  c.SetServer(Env("TABULON_TEST_MYSQL_HOST"));
  c.SetPort(std::atoi(Env("TABULON_TEST_MYSQL_PORT").c_str()));
  c.SetUsername(Env("TABULON_TEST_MYSQL_USER"));
  c.SetPassword(Env("TABULON_TEST_MYSQL_PASSWORD"));
  c.SetDatabase(Env("TABULON_TEST_MYSQL_DATABASE"));
  // With no host, the connection goes through the Unix socket named by TABULON_TEST_MYSQL_SOCKET.
  if (c.Server().empty()) c.SpecificOptions["UnixSocket"] = Env("TABULON_TEST_MYSQL_SOCKET");
  // This option is the only difference between the two benchmarks.
  c.SpecificOptions["UseBulkBinding"] = bulk ? "True" : "False";
  // A failed connect skips the benchmark with the error text instead of aborting the whole run.
  try {
    c.Connect();
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("no test MariaDB: ") + e.what()).c_str());
    return;
  }
  // range(0) is the array size, the rows bound per Execute: 1000 or 5000 as registered below.
  const size_t block = static_cast<size_t>(state.range(0));
  const std::string table = bulk ? "bench_insert_bulk" : "bench_insert_multirow";
  for (auto _ : state) {
    // Re-creating the table and preparing the statement stay untimed; the new table each pass
    // keeps ids from clashing with an earlier pass's primary keys.
    state.PauseTiming();
    c.ExecSQL("DROP TABLE IF EXISTS " + table);
    c.ExecSQL("CREATE TABLE " + table +
              " (id BIGINT PRIMARY KEY, qty INT, price DOUBLE, amount DECIMAL(12,2), at DATETIME, name "
              "VARCHAR(40), city VARCHAR(100), flag TINYINT, code CHAR(8), note TEXT) ENGINE=InnoDB");
    TUniQuery q(&c);
    q.SetSQL("insert into " + table +
             " (id, qty, price, amount, at, name, city, flag, code, note) values (:id, :qty, :price, "
             ":amount, :at, "
             ":name, :city, :flag, :code, :note)");
    // Every parameter holds block values, one per array row, filled by index i below.
    q.Params().SetValueCount(block);
    TParam& id = q.ParamByName("id");
    TParam& qty = q.ParamByName("qty");
    TParam& price = q.ParamByName("price");
    TParam& amount = q.ParamByName("amount");
    TParam& at = q.ParamByName("at");
    TParam& name = q.ParamByName("name");
    TParam& city = q.ParamByName("city");
    TParam& flag = q.ParamByName("flag");
    TParam& code = q.ParamByName("code");
    TParam& note = q.ParamByName("note");
    state.ResumeTiming();
    for (int64_t done = 0; done < kRows;) {
      // n is the smaller of block and the rows left; 1,000,000 divides by both 1000 and 5000, so
      // every chunk here is full.
      const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block), kRows - done));
      for (size_t i = 0; i < n; ++i) {
        const int64_t r = done + static_cast<int64_t>(i);
        // Ids run 1 to 1,000,000, each once, matching the BIGINT primary key.
        id.SetValue(i, platform::db::Value::FromInt(r + 1));
        qty.SetValue(i, platform::db::Value::FromInt(r % 1000));
        price.SetValue(i, platform::db::Value::FromFloat(static_cast<double>(r) * 0.37));
        // At most five digits plus ".25", which fits DECIMAL(12,2).
        amount.SetValue(i, platform::db::Value::FromText(std::to_string(r % 100000) + ".25"));
        at.SetValue(i, platform::db::Value::FromDateTime(40000.0 + static_cast<double>(r % 5000) + 0.5));
        name.SetValue(i, platform::db::Value::FromText("customer " + std::to_string(r)));
        // Every tenth row binds a default-constructed Value; the others bind a text with a
        // non-ASCII letter and single quotes.
        city.SetValue(i, r % 10 == 0 ? platform::db::Value{}
                                     : platform::db::Value::FromText("Zürich 'Altstadt'"));
        flag.SetValue(i, platform::db::Value::FromInt(r % 2));
        // r % 9999999 has at most seven digits, so with the "C" the text fits CHAR(8), e.g.
        // C9999998.
        code.SetValue(i, platform::db::Value::FromText(std::string("C").append(std::to_string(r % 9999999))));
        note.SetValue(i, platform::db::Value::FromText("note for row " + std::to_string(r)));
      }
      // Runs the statement once over the first n array rows.
      q.Execute(n);
      done += static_cast<int64_t>(n);
    }
  }
  // Items are rows: 1,000,000 per iteration.
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRows), benchmark::Counter::kIsRate);
  // Dropped after the run, so no benchmark table stays in the test database.
  c.ExecSQL("DROP TABLE IF EXISTS " + table);
}

void BM_InsertBulkBinding(benchmark::State& state) {
  InsertRows(state, true);
}
void BM_InsertMultiRowStatements(benchmark::State& state) {
  InsertRows(state, false);
}

// One iteration each, timed by the wall clock, since the server's work falls outside this
// process's CPU time.
BENCHMARK(BM_InsertBulkBinding)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_InsertMultiRowStatements)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
