#include "data/local/tb_statistic.h"
#include "pages/statistic/logics/statistic_figures.h"

#include <benchmark/benchmark.h>

// Each switch to the statistics tab cuts every stored session into days and works out the cards
// and both charts. A heavy writer: three years of one session per hour, 26,280 rows.
static QList<StatisticEntity> hourlySessions() {
    QList<StatisticEntity> rows;
    const qint64 start = QDateTime(QDate(2023, 1, 1), QTime(0, 30)).toMSecsSinceEpoch();
    const qint64 hours = 3 * 365 * 24;
    rows.reserve(hours);
    for (qint64 h = 0; h < hours; ++h) {
        StatisticEntity s;
        s.createdAt = start + h * 3'600'000;
        s.inputWordCount = 100 + (h * 37) % 900;
        s.inputSeconds = 60 + (h * 53) % 3000;
        rows.append(s);
    }
    return rows;
}

static void BM_StatisticsFigures(benchmark::State& state) {
    static const QList<StatisticEntity> rows = hourlySessions();
    const QDate today = QDateTime::fromMSecsSinceEpoch(rows.last().createdAt).date();
    const QList<QDate> week = StatisticFigures::weekOf(today);
    const QList<QDate> month = StatisticFigures::monthOf(today);
    qint64 check = 0;
    for (auto _ : state) {
        const StatisticDayMap map(TBStatistic::groupByDay(rows));
        check =
            map.get(today).inputWordCount + map.get(StatisticFigures::yesterdayOf(today)).inputWordCount +
            StatisticFigures::sum(map, week).inputWordCount + StatisticFigures::sum(map, month).inputSeconds +
            StatisticFigures::maxWordCount(map).inputWordCount + StatisticFigures::maxTime(map).inputSeconds +
            StatisticFigures::speed(StatisticFigures::total(map));
        for (bool weekMode : {true, false}) {
            const QList<QDate>& days = weekMode ? week : month;
            check += StatisticFigures::barGroups(map, days).size();
            check += StatisticFigures::lineBarsData(map, days, today).size();
        }
        benchmark::DoNotOptimize(check);
    }
    state.counters["rows"] = double(rows.size());
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_StatisticsFigures)->Unit(benchmark::kMillisecond);
