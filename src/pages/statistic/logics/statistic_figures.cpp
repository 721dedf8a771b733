/*
 * Turns daily typing records into the figures, chart points and texts of the statistics.
 * StatisticDayMap first merges the records into one row per date; the functions below then read it
 * through find(), get() or days() and change nothing. Sums are clamped instead of overflowing, and
 * chart values are capped. Dates without a row are skipped in sums and read as an empty row in the
 * charts.
 */
#include "pages/statistic/logics/statistic_figures.h"

#include "base/time_util.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Counters come from synced rows; a hostile pair of huge values must not overflow the sums.
qint64 addClamped(qint64 a, qint64 b) {
    qint64 r = 0;
    if (!qAddOverflow(a, b, &r))
        return r;
    // Addition overflows only when both numbers have the same sign, so the sign of `b` tells which
    // end was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Adds the two counters only; the other fields of `into`, such as its day, stay as they were.
void addInto(StatisticEntity& into, const StatisticEntity& row) {
    into.inputWordCount = addClamped(into.inputWordCount, row.inputWordCount);
    into.inputSeconds = addClamped(into.inputSeconds, row.inputSeconds);
}

QList<QDate> datesOf(const QList<QDateTime>& midnights) {
    QList<QDate> dates;
    dates.reserve(midnights.size());
    for (const QDateTime& m : midnights)
        dates.append(m.date());
    return dates;
}

template <typename Value>
StatisticEntity maxBy(const StatisticDayMap& map, Value value) {
    StatisticEntity best = StatisticFigures::emptyRow();
    for (const StatisticEntity& day : map.days()) {
        // Strictly greater, so the first of several equal days wins. If no day beats the empty
        // row, that row is returned.
        if (value(day) > value(best))
            best = day;
    }
    return best;
}

} // namespace

// `index_` maps a date to its position in `days_`. Rows are only appended, so positions stay
// valid, and the order is that of each date's first appearance.
StatisticDayMap::StatisticDayMap(const QList<StatisticEntity>& days) {
    days_.reserve(days.size());
    for (const StatisticEntity& day : days) {
        const auto it = index_.constFind(day.day);
        if (it != index_.constEnd()) {
            addInto(days_[*it], day);
            continue;
        }
        // The size before the append is the position the new row will get, so these two lines must
        // keep their order.
        index_.insert(day.day, days_.size());
        days_.append(day);
    }
}

std::optional<StatisticEntity> StatisticDayMap::find(const QDate& day) const {
    const auto it = index_.constFind(day);
    if (it == index_.constEnd())
        return std::nullopt;
    return days_.at(*it);
}

// Use find() where a missing day must be told apart from an empty one.
StatisticEntity StatisticDayMap::get(const QDate& day) const {
    return find(day).value_or(StatisticFigures::emptyRow());
}

namespace StatisticFigures {

StatisticEntity emptyRow() {
    return StatisticEntity{};
}

QDate yesterdayOf(const QDate& today) {
    return today.addDays(-1);
}

QList<QDate> weekOf(const QDate& day) {
    return datesOf(TimeUtil::daysInWeek(day));
}

QList<QDate> monthOf(const QDate& day) {
    return datesOf(TimeUtil::daysInMonth(day));
}

// A date listed twice is counted twice.
StatisticEntity sum(const StatisticDayMap& map, const QList<QDate>& days) {
    StatisticEntity out = emptyRow();
    for (const QDate& day : days) {
        if (const auto row = map.find(day))
            addInto(out, *row);
    }
    return out;
}

StatisticEntity total(const StatisticDayMap& map) {
    StatisticEntity out = emptyRow();
    for (const StatisticEntity& day : map.days())
        addInto(out, day);
    return out;
}

StatisticEntity maxWordCount(const StatisticDayMap& map) {
    return maxBy(map, [](const StatisticEntity& r) { return r.inputWordCount; });
}

StatisticEntity maxTime(const StatisticDayMap& map) {
    return maxBy(map, [](const StatisticEntity& r) { return r.inputSeconds; });
}

qint64 speed(const StatisticEntity& row) {
    // The lower bound avoids dividing by zero or a negative time. 500 words in 1800 s give 1000
    // per hour; clamping before the cast keeps the value in range for qint64.
    const double seconds = std::max(double(row.inputSeconds), 0.001);
    const double perHour = double(row.inputWordCount) / seconds * 3600.0;
    return qint64(std::clamp(perHour, 0.0, double(speedCap)));
}

HoursMinutes hoursMinutes(qint64 seconds) {
    // Drops the odd seconds: 3725 s are 1 hour and 2 minutes.
    return {seconds / 3600, seconds % 3600 / 60};
}

qint64 minutesRoundedUp(qint64 seconds) {
    // 60 s give 1 and 61 s give 2. Adding 59 before dividing could overflow near the maximum.
    return seconds / 60 + (seconds % 60 > 0 ? 1 : 0);
}

QList<qreal> barGroups(const StatisticDayMap& map, const QList<QDate>& days) {
    QList<qreal> bars;
    bars.reserve(days.size());
    // One bar per date, missing days included, so a bar's index matches its date.
    for (const QDate& day : days)
        bars.append(qreal(std::min(map.get(day).inputWordCount, wordChartCap)));
    return bars;
}

qreal barWidth(bool week) {
    return week ? weekBarWidth : monthBarWidth;
}

QList<QPointF> lineBarsData(const StatisticDayMap& map, const QList<QDate>& days, const QDate& today) {
    QList<QPointF> points;
    for (qsizetype i = 0; i < days.size(); ++i) {
        // Days after today get no point, but x remains the index in `days`, so the others keep
        // their place under the labels.
        if (days[i] > today)
            continue;
        const qreal hours = qreal(map.get(days[i]).inputSeconds) / 3600.0;
        points.append(QPointF(qreal(i), std::min(hours, timeChartCapHours)));
    }
    return points;
}

QString bottomLabel(const QList<QDate>& days, bool week, qreal x) {
    if (!std::isfinite(x))
        return {};
    // The range is checked while still a floating-point number, as casting one that does not fit
    // an integer is undefined.
    const qreal index = std::trunc(x);
    if (index < 0 || index >= qreal(days.size()))
        return {};
    const qsizetype i = qsizetype(index);
    // A month labels only its first, 15th and last entries; a week labels all of them.
    if (!week && i != 0 && i != 14 && i != days.size() - 1)
        return {};
    const QDate& day = days[i];
    return QStringLiteral("%1/%2").arg(day.month()).arg(day.day());
}

QString selectedDayText(const QDate& day, const std::optional<StatisticEntity>& row) {
    const QString date = QStringLiteral("【%1年%2月%3日】").arg(day.year()).arg(day.month()).arg(day.day());
    // Only a missing row gets this text; a row with zero counts is printed with its numbers.
    if (!row)
        return date + QStringLiteral("尚未码字，加油哦~");
    return date + QStringLiteral("码字%1字，码字时长%2分钟")
                      .arg(row->inputWordCount)
                      .arg(minutesRoundedUp(row->inputSeconds));
}

} // namespace StatisticFigures
