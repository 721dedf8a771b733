#pragma once

#include "entity/statistic_entity.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

// The per-day sums of the writing sessions, keyed by calendar date alone, in the order the days
// were first written (chronological, as the mapper returns them).
class StatisticDayMap {
public:
    StatisticDayMap() = default;
    // A day given twice is added up, so a damaged list still counts every session once.
    explicit StatisticDayMap(const QList<StatisticEntity>& days);

    std::optional<StatisticEntity> find(const QDate& day) const;
    // The day's sum, or an empty row.
    StatisticEntity get(const QDate& day) const;
    const QList<StatisticEntity>& days() const { return days_; }
    bool isEmpty() const { return days_.isEmpty(); }

private:
    QList<StatisticEntity> days_;
    QHash<QDate, qsizetype> index_;
};

// What the statistics tab shows, computed from the day sums. Pure functions: "today" is always
// passed in, so the caller decides the clock and the time zone.
namespace StatisticFigures {

inline constexpr qint64 wordChartCap = 12'000;
inline constexpr qreal timeChartCapHours = 6;
inline constexpr qint64 speedCap = 10'000;
inline constexpr qreal weekBarWidth = 25;
inline constexpr qreal monthBarWidth = 5;

StatisticEntity emptyRow();
// The calendar day before `today`. Counted in days, not as 24 hours back: next to a
// daylight-saving change that would land on today or on the day before yesterday.
QDate yesterdayOf(const QDate& today);
// The Monday-to-Sunday week and the whole month that hold `day`.
QList<QDate> weekOf(const QDate& day);
QList<QDate> monthOf(const QDate& day);

// Characters and seconds added up over the listed days that have a sum.
StatisticEntity sum(const StatisticDayMap& map, const QList<QDate>& days);
StatisticEntity total(const StatisticDayMap& map);
// The day with the most characters (seconds). Of equal days the earliest wins; without any
// characters (seconds) the result is the empty row.
StatisticEntity maxWordCount(const StatisticDayMap& map);
StatisticEntity maxTime(const StatisticDayMap& map);

// Characters per hour, truncated, within 0..speedCap. No seconds at all count as a millisecond.
qint64 speed(const StatisticEntity& row);

struct HoursMinutes {
    qint64 hours = 0;
    qint64 minutes = 0;
};
// Whole hours and the whole minutes left over, as the best-day and total cards show them.
HoursMinutes hoursMinutes(qint64 seconds);
// Minutes rounded up, as the selected day's line shows them.
qint64 minutesRoundedUp(qint64 seconds);

// Bar heights of the word chart, one per listed day, capped at wordChartCap.
QList<qreal> barGroups(const StatisticDayMap& map, const QList<QDate>& days);
qreal barWidth(bool week);
// Points of the time chart in hours, capped at timeChartCapHours, for the listed days up to
// `today`: the line ends at today.
QList<QPointF> lineBarsData(const StatisticDayMap& map, const QList<QDate>& days, const QDate& today);

// The bottom axis label at x (truncated to an index) of a chart over `days`: "M/d" at every day
// in week mode; in month mode only at the first, the fifteenth and the last day; else "".
QString bottomLabel(const QList<QDate>& days, bool week, qreal x);
// The line under the calendar for the selected day.
QString selectedDayText(const QDate& day, const std::optional<StatisticEntity>& row);

} // namespace StatisticFigures
