/*
 * Keeps the tab's sums, selection and chart modes, and answers each figure by running
 * StatisticFigures over them when asked, so no result is cached. A load replaces the whole day map
 * once the awaited list arrives; the week and month lists are refreshed separately, at
 * construction and on a switch to the tab. Views learn of changes through changed(), whose text
 * says which part moved, with an empty text for a general update.
 */
#include "pages/statistic/logics/statistic_logic.h"

#include "base/async.h"
#include "base/clock.h"
#include "data/local/tb_statistic.h"
#include "event/events.h"

#include <QPointer>

StatisticLogic::StatisticLogic(std::optional<QTimeZone> zone, QObject* parent)
    : BaseLogic(parent)
    , zone_(std::move(zone)) {
    // today() reads zone_, so it can run only after the initialiser list has stored it.
    selectedDay_ = today();
    focusedDay_ = selectedDay_;
    computePeriods();
}

void StatisticLogic::start() {
    if (tabSwitch_.active())
        return;
    tabSwitch_ = eventBus().on<MainPageTabSwitchEvent>(
        [this](const MainPageTabSwitchEvent& event) { onTabSwitch(event.index); });
    fireAndForget(getAllStatisticList(), QStringLiteral("load writing statistics"));
}

// The zone decides the date: 20:00 UTC on 1 May is already 2 May at UTC+8.
QDate StatisticLogic::today() const {
    const qint64 now = Clock::nowMs();
    return (zone_ ? QDateTime::fromMSecsSinceEpoch(now, *zone_) : QDateTime::fromMSecsSinceEpoch(now)).date();
}

// The clock is read once, so the week and the month cannot fall on different sides of midnight.
void StatisticLogic::computePeriods() {
    const QDate day = today();
    weekDays_ = StatisticFigures::weekOf(day);
    monthDays_ = StatisticFigures::monthOf(day);
}

QCoro::Task<> StatisticLogic::getAllStatisticList() {
    // The object may be destroyed while the load is awaited, so no member is touched afterwards
    // until this pointer has been checked.
    QPointer<StatisticLogic> self(this);
    auto task = loader_ ? loader_() : TBStatistic().findStatisticListByDayGroup();
    const QList<StatisticEntity> days = co_await std::move(task);
    if (!self)
        co_return;
    dayStatistics_ = StatisticDayMap(days);
    const QDate now = today();
    // The selected day's sum is a copy, so a new map does not change it; a selection on another
    // day keeps the copy made by selectDay.
    if (selectedDay_ == now)
        selectedDayStatistics_ = dayStatistics_.find(now);
    Q_EMIT changed(QString());
}

void StatisticLogic::onTabSwitch(int index) {
    if (index == statisticTabIndex) {
        // The date may have changed since the last visit, so the periods are renewed first. While
        // a load is waiting, the announcement below already shows them with the old sums.
        computePeriods();
        fireAndForget(getAllStatisticList(), QStringLiteral("reload writing statistics"));
    }
    currentTabIndex_ = index;
    Q_EMIT changed(QString());
}

void StatisticLogic::selectDay(const QDate& day, const QDate& focusedDay) {
    if (day == selectedDay_)
        return;
    selectedDay_ = day;
    focusedDay_ = focusedDay;
    selectedDayStatistics_ = dayStatistics_.find(day);
    Q_EMIT changed(QStringLiteral("selection"));
}

void StatisticLogic::setTimeChartWeek(bool week) {
    if (week == isTimeChartWeek_)
        return;
    isTimeChartWeek_ = week;
    Q_EMIT changed(QStringLiteral("timeChart"));
}

void StatisticLogic::setWordChartWeek(bool week) {
    if (week == isWordChartWeek_)
        return;
    isWordChartWeek_ = week;
    Q_EMIT changed(QStringLiteral("wordChart"));
}

StatisticEntity StatisticLogic::todayStatistic() const {
    return dayStatistics_.get(today());
}

StatisticEntity StatisticLogic::yesterdayStatistic() const {
    return dayStatistics_.get(StatisticFigures::yesterdayOf(today()));
}

StatisticEntity StatisticLogic::currentWeekStatistic() const {
    return StatisticFigures::sum(dayStatistics_, weekDays_);
}

StatisticEntity StatisticLogic::currentMonthStatistic() const {
    return StatisticFigures::sum(dayStatistics_, monthDays_);
}

StatisticEntity StatisticLogic::maxWordCountStatistic() const {
    return StatisticFigures::maxWordCount(dayStatistics_);
}

StatisticEntity StatisticLogic::maxTimeStatistic() const {
    return StatisticFigures::maxTime(dayStatistics_);
}

StatisticEntity StatisticLogic::totalStatistic() const {
    return StatisticFigures::total(dayStatistics_);
}

QList<QPointF> StatisticLogic::lineBarsData() const {
    // On a Wednesday the week's line has three points, while barGroups still gives seven bars.
    return StatisticFigures::lineBarsData(dayStatistics_, timeChartDays(), today());
}

QList<qreal> StatisticLogic::barGroups() const {
    return StatisticFigures::barGroups(dayStatistics_, wordChartDays());
}
