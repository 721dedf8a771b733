#include "bm_db_await.h"
#include "data/local/tb_statistic.h"
#include "pages/statistic/logics/statistic_figures.h"
#include "sqlite_floor.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <vector>

// Each switch to the statistics tab reads every stored session, cuts them into local days and
// works out the cards and both charts. A heavy writer over three years: one session an hour
// (26,280 rows), and ten an hour (262,800 rows).
namespace {
const qint64 firstSession = QDateTime(QDate(2023, 1, 1), QTime(0, 30)).toMSecsSinceEpoch();

struct StoredSessions {
    BenchDatabase bench;
    bool stored = false;
    qint64 last = 0;

    explicit StoredSessions(qint64 count) {
        const qint64 step = 3 * 365 * 24 * 3'600'000LL / count;
        last = firstSession + (count - 1) * step;
        stored = awaitTask(TBBase::runTransaction(bench.db, [count, step](SqlExecutor& txn) {
            for (qint64 i = 0; i < count; ++i) {
                StatisticEntity s;
                s.id = QStringLiteral("s%1").arg(i);
                s.createdAt = firstSession + i * step;
                s.updatedAt = s.createdAt;
                s.inputWordCount = 100 + (i * 37) % 900;
                s.inputSeconds = 60 + (i * 53) % 3000;
                TBStatistic().createStatistic(txn, s, {.isMergeData = true});
            }
        }));
    }

    static StoredSessions& of(qint64 count) {
        static std::map<qint64, std::unique_ptr<StoredSessions>> kept;
        auto& slot = kept[count];
        if (!slot)
            slot = std::make_unique<StoredSessions>(count);
        return *slot;
    }
};
} // namespace

// The tab's whole load: the read on the database worker, the days, every card and both charts.
static void BM_StatisticsFigures(benchmark::State& state) {
    StoredSessions& sessions = StoredSessions::of(state.range(0));
    if (!sessions.stored) {
        state.SkipWithError("the sessions could not be stored");
        return;
    }
    const QDate today = QDateTime::fromMSecsSinceEpoch(sessions.last).date();
    const QList<QDate> week = StatisticFigures::weekOf(today);
    const QList<QDate> month = StatisticFigures::monthOf(today);
    qint64 check = 0;
    qsizetype days = 0;
    for (auto _ : state) {
        const StatisticDayMap map(awaitTask(TBStatistic(sessions.bench.db).findStatisticListByDayGroup()));
        days = map.days().size();
        check =
            map.get(today).inputWordCount + map.get(StatisticFigures::yesterdayOf(today)).inputWordCount +
            StatisticFigures::sum(map, week).inputWordCount + StatisticFigures::sum(map, month).inputSeconds +
            StatisticFigures::maxWordCount(map).inputWordCount + StatisticFigures::maxTime(map).inputSeconds +
            StatisticFigures::speed(StatisticFigures::total(map));
        for (bool weekMode : {true, false}) {
            const QList<QDate>& shown = weekMode ? week : month;
            check += StatisticFigures::barGroups(map, shown).size();
            check += StatisticFigures::lineBarsData(map, shown, today).size();
        }
        benchmark::DoNotOptimize(check);
    }
    state.counters["days"] = double(days);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
QUILL_BENCHMARK(BM_StatisticsFigures)
    ->Arg(26'280)
    ->Arg(262'800)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The floor: the same three columns of the same file read in C through the sqlite3 API, each
// session added to its local day as it comes (sessions arrive in time order; localtime_r places a
// session that falls outside the last day's 24 hours).
static void BM_StatisticsGroupByDayCFloor(benchmark::State& state) {
    StoredSessions& sessions = StoredSessions::of(state.range(0));
    floor_sql::Connection db(sessions.bench.dir.path() + QStringLiteral("/bench.db"));
    if (!sessions.stored || !db.ok()) {
        state.SkipWithError("the sessions could not be stored or opened");
        return;
    }
    floor_sql::Statement select(
        db, "SELECT createdAt, inputWordCount, inputSeconds FROM book_statistic ORDER BY createdAt");
    struct Day {
        std::int64_t key = 0; // year * 10000 + month * 100 + day
        std::int64_t words = 0;
        std::int64_t seconds = 0;
    };
    std::vector<Day> days;
    for (auto _ : state) {
        days.clear();
        std::map<std::int64_t, std::size_t> index;
        std::int64_t dayFrom = 1;
        std::int64_t dayTo = 0;
        std::size_t current = 0;
        while (select.step()) {
            const std::int64_t ms = select.integer(0);
            if (ms < dayFrom || ms >= dayTo) {
                const time_t seconds = time_t(ms / 1000);
                tm local{};
                localtime_r(&seconds, &local);
                const std::int64_t key =
                    (local.tm_year + 1900) * 10000LL + (local.tm_mon + 1) * 100 + local.tm_mday;
                const std::int64_t sinceMidnight = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
                dayFrom = (std::int64_t(seconds) - sinceMidnight) * 1000;
                dayTo = dayFrom + 86'400'000;
                const auto [at, added] = index.try_emplace(key, days.size());
                if (added)
                    days.push_back({key, 0, 0});
                current = at->second;
            }
            days[current].words += select.integer(1);
            days[current].seconds += select.integer(2);
        }
        benchmark::DoNotOptimize(days.data());
    }
    state.counters["days"] = double(days.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
QUILL_BENCHMARK(BM_StatisticsGroupByDayCFloor)
    ->Arg(26'280)
    ->Arg(262'800)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
