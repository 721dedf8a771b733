#pragma once

#include "event/event_bus.h"
#include "logic/base_logic.h"
#include "pages/statistic/logics/statistic_figures.h"

#include <QDate>
#include <QTimeZone>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The state of the statistics tab: the per-day sums, the calendar's selection and the charts'
// week/month choice. It reloads the sums at each switch to the tab; rows saved while the tab is
// open appear at the next switch. "Now" comes from Clock; the time zone that turns it into
// today's date is the local one unless a test sets another.
class StatisticLogic : public BaseLogic {
    Q_OBJECT
public:
    static constexpr int statisticTabIndex = 1;

    // Without a zone, today is the local date.
    explicit StatisticLogic(std::optional<QTimeZone> zone = std::nullopt, QObject* parent = nullptr);

    // Subscribes to the tab switches and starts the first load; the page calls it once.
    void start();
    // Where the day sums come from; TBStatistic by default.
    using Loader = std::function<QCoro::Task<QList<StatisticEntity>>()>;
    void setLoader(Loader loader) { loader_ = std::move(loader); }
    QDate today() const;

    // Reads every day's sum; when the selected day is today its sum follows. A failed read keeps
    // what was shown. Announces "" when done.
    QCoro::Task<> getAllStatisticList();

    const StatisticDayMap& dayStatistics() const { return dayStatistics_; }
    std::optional<StatisticEntity> getStatisticForDay(const QDate& day) const {
        return dayStatistics_.find(day);
    }

    QDate selectedDay() const { return selectedDay_; }
    QDate focusedDay() const { return focusedDay_; }
    const std::optional<StatisticEntity>& selectedDayStatistics() const { return selectedDayStatistics_; }
    const QList<QDate>& weekDays() const { return weekDays_; }
    const QList<QDate>& monthDays() const { return monthDays_; }
    int currentTabIndex() const { return currentTabIndex_; }
    bool isTimeChartWeek() const { return isTimeChartWeek_; }
    bool isWordChartWeek() const { return isWordChartWeek_; }

    // A day chosen in the calendar; `focusedDay` is the calendar's focused day. Choosing the
    // selected day again changes nothing and announces nothing. Announces "selection".
    void selectDay(const QDate& day, const QDate& focusedDay);
    // The calendar moved to another month; nothing is redrawn.
    void setFocusedDay(const QDate& day) { focusedDay_ = day; }
    // Announce "timeChart" / "wordChart" when the mode changes.
    void setTimeChartWeek(bool week);
    void setWordChartWeek(bool week);

    StatisticEntity todayStatistic() const;
    StatisticEntity yesterdayStatistic() const;
    StatisticEntity currentWeekStatistic() const;
    StatisticEntity currentMonthStatistic() const;
    StatisticEntity maxWordCountStatistic() const;
    StatisticEntity maxTimeStatistic() const;
    StatisticEntity totalStatistic() const;
    // The chart series of the days chosen by each chart's mode.
    const QList<QDate>& timeChartDays() const { return isTimeChartWeek_ ? weekDays_ : monthDays_; }
    const QList<QDate>& wordChartDays() const { return isWordChartWeek_ ? weekDays_ : monthDays_; }
    QList<QPointF> lineBarsData() const;
    QList<qreal> barGroups() const;

private:
    void onTabSwitch(int index);
    void computePeriods();

    std::optional<QTimeZone> zone_;
    Loader loader_;
    StatisticDayMap dayStatistics_;
    QDate selectedDay_;
    QDate focusedDay_;
    std::optional<StatisticEntity> selectedDayStatistics_;
    QList<QDate> weekDays_;
    QList<QDate> monthDays_;
    bool isTimeChartWeek_ = true;
    bool isWordChartWeek_ = true;
    int currentTabIndex_ = 0;
    EventBus::Subscription tabSwitch_;
};
