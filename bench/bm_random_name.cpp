#include "bench_sandbox.h"
#include "services/names/db_random_name.h"
#include "services/names/random_name_util.h"

#include <benchmark/benchmark.h>

// The first start of the studio fills the name database from the shipped CSV (about 33,000 rows)
// while the window comes up; the database worker is busy for that long.
static void BM_RandomNameFill(benchmark::State& state) {
    bench::sandbox();
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::awaitTask(DBRandomName::clearAllData());
        state.ResumeTiming();
        bench::awaitTask(RandomNameUtil::initData());
        state.PauseTiming();
        rows = bench::awaitTask(DBRandomName::getTotalRow());
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(qint64(state.iterations()) * rows);
}
QUILL_BENCHMARK(BM_RandomNameFill)->Unit(benchmark::kMillisecond);
