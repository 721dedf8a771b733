#include "bm_db_await.h"
#include "data/local/tb_statistic.h"
#include "pages/statistic/logics/statistic_figures.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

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
BENCHMARK(BM_StatisticsFigures)
    ->Arg(26'280)
    ->Arg(262'800)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The floor: the same sums as one SQL GROUP BY over local days, through the same worker.
static void BM_StatisticsGroupByBareSql(benchmark::State& state) {
    StoredSessions& sessions = StoredSessions::of(state.range(0));
    if (!sessions.stored) {
        state.SkipWithError("the sessions could not be stored");
        return;
    }
    std::size_t days = 0;
    for (auto _ : state) {
        const TBBase::Rows rows = awaitTask(
            TBBase(sessions.bench.db)
                .rawQuery(QStringLiteral("SELECT date(createdAt / 1000, 'unixepoch', 'localtime') AS day, "
                                         "SUM(inputWordCount), SUM(inputSeconds) FROM book_statistic "
                                         "GROUP BY day ORDER BY day")));
        days = rows.size();
        benchmark::DoNotOptimize(days);
    }
    state.counters["days"] = double(days);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsGroupByBareSql)
    ->Arg(26'280)
    ->Arg(262'800)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
