#include "base/time_util.h"

#include "base/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>

qint64 TimeUtil::currentMilliseconds() {
    return Clock::nowMs();
}

QString TimeUtil::currentFormattedTime(const QString& format) {
    return TimeUtil::format(Clock::nowMs(), format);
}

namespace {
const QString minutesFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// "yyyy-MM-dd HH:mm", with ":ss" when `seconds`, of `ms` in local time, read from the C library
// as Qt reads it: the clock asks every second and a catalogue row on each save, and QDateTime
// goes through its time-zone machinery and its pattern parser. Nothing for a year the pattern
// cannot show in four digits, or a time the library cannot convert.
std::optional<QString> plainLocalText(qint64 ms, bool seconds) {
    const qint64 epochSeconds = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
    const std::time_t t = std::time_t(epochSeconds);
    if (qint64(t) != epochSeconds)
        return std::nullopt;
    // A zone changed since the last call is taken, as Qt takes it, within a second: without TZ
    // set, the C library looks at the zone file on every tzset().
    static std::atomic<qint64> zoneReadAtMs{-1};
    const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    const qint64 readAt = zoneReadAtMs.load(std::memory_order_relaxed);
    if (readAt < 0 || nowMs - readAt >= 1000) {
        tzset();
        zoneReadAtMs.store(nowMs, std::memory_order_relaxed);
    }
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    const int year = tm.tm_year + 1900;
    if (year < 1000 || year > 9999)
        return std::nullopt;
    const auto two = [](int n, char16_t* at) {
        at[0] = char16_t(u'0' + n / 10);
        at[1] = char16_t(u'0' + n % 10);
    };
    char16_t text[19] = {u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0',
                         u' ', u'0', u'0', u':', u'0', u'0', u':', u'0', u'0'};
    two(year / 100, text);
    two(year % 100, text + 2);
    two(tm.tm_mon + 1, text + 5);
    two(tm.tm_mday, text + 8);
    two(tm.tm_hour, text + 11);
    two(tm.tm_min, text + 14);
    two(std::min(tm.tm_sec, 59), text + 17);
    return QString::fromUtf16(text, seconds ? 19 : 16);
}
} // namespace

QString TimeUtil::format(qint64 ms, const QString& format) {
    const bool seconds = format == defaultFormat;
    if (seconds || format == minutesFormat)
        if (std::optional<QString> text = plainLocalText(ms, seconds))
            return *std::move(text);
    return QDateTime::fromMSecsSinceEpoch(ms).toString(format);
}

QString TimeUtil::dateTimeStr(qint64 ms) {
    return format(ms, minutesFormat);
}

QString TimeUtil::dateStr(qint64 ms) {
    return format(ms, QStringLiteral("yyyy-MM-dd"));
}

QString TimeUtil::timeStr(qint64 ms) {
    // The UTC clock time of `ms`: worked out by hand, since the status bar asks on every key and
    // a QDateTime goes through its time-zone machinery. Past a few million years QDateTime has
    // its own rules, and is asked.
    constexpr qint64 plainLimitMs = qint64(1) << 53;
    if (ms <= -plainLimitMs || ms >= plainLimitMs)
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("HH:mm:ss"));
    constexpr qint64 dayMs = 86'400'000;
    const qint64 seconds = ((ms % dayMs + dayMs) % dayMs) / 1000;
    const char16_t text[] = {
        char16_t(u'0' + seconds / 36000),      char16_t(u'0' + seconds / 3600 % 10), u':',
        char16_t(u'0' + seconds % 3600 / 600), char16_t(u'0' + seconds / 60 % 10),   u':',
        char16_t(u'0' + seconds % 60 / 10),    char16_t(u'0' + seconds % 10)};
    return QString::fromUtf16(text, 8);
}

QString TimeUtil::secondsToFormattedString(qint64 seconds) {
    const bool negative = seconds < 0;
    const quint64 s = negative ? quint64(0) - quint64(seconds) : quint64(seconds);
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(s / 3600)
                             .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
                             .arg(s % 60, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

bool TimeUtil::isSameDay(const QDateTime& a, const QDateTime& b) {
    return a.isValid() && b.isValid() && a.date() == b.date();
}

std::optional<qint64> TimeUtil::getFormattedTimeMilliseconds(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)? ?(?:([zZ])|([+-])(\d{2})(?::?(\d{2}))?)?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const bool hasTime = m.capturedLength(4) > 0;
    const bool hasZone = m.capturedLength(8) > 0 || m.capturedLength(9) > 0;
    // A zone only makes sense after a time; "2024-03-05Z" is not a form anyone writes.
    if (hasZone && !hasTime)
        return std::nullopt;
    int msec = 0;
    if (m.capturedLength(7) > 0)
        msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(hasTime ? m.capturedView(4).toInt() : 0, hasTime ? m.capturedView(5).toInt() : 0,
                     m.capturedLength(6) > 0 ? m.capturedView(6).toInt() : 0, msec);
    if (!time.isValid())
        return std::nullopt;
    if (m.capturedLength(8) > 0)
        return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    if (m.capturedLength(9) > 0) {
        const int hours = m.capturedView(10).toInt();
        const int minutes = m.capturedLength(11) > 0 ? m.capturedView(11).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = m.capturedView(9) == QLatin1String("-") ? -1 : 1;
        const qint64 offsetMs = sign * (qint64(hours) * 3600 + minutes * 60) * 1000;
        return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() - offsetMs;
    }
    const QDateTime local(date, time);
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // A wall time skipped by a daylight-saving change: read it with the offset in force before
    // the change, as a clock that was not moved forward would.
    const qint64 naive = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    const int before = QDateTime::fromMSecsSinceEpoch(naive - 86'400'000).offsetFromUtc();
    return naive - qint64(before) * 1000;
}

QDateTime TimeUtil::localMidnight(const QDate& date) {
    QDateTime start = date.startOfDay();
    return start.isValid() ? start : QDateTime(date, QTime(0, 0));
}

QList<QDateTime> TimeUtil::daysInMonth(const QDate& d) {
    QList<QDateTime> days;
    if (!d.isValid())
        return days;
    // Counted in calendar days: a month that holds a daylight-saving change is not a whole
    // multiple of 24 hours long, and dividing its length in time would lose its last day.
    const QDate first(d.year(), d.month(), 1);
    const int count = first.daysInMonth();
    days.reserve(count);
    for (int i = 0; i < count; ++i)
        days.append(localMidnight(first.addDays(i)));
    return days;
}

QList<QDateTime> TimeUtil::daysInWeek(const QDate& d) {
    QList<QDateTime> days;
    if (!d.isValid())
        return days;
    // dayOfWeek(): Monday 1 … Sunday 7.
    const QDate start = d.addDays(-((d.dayOfWeek() + 6) % 7));
    days.reserve(7);
    for (int i = 0; i < 7; ++i)
        days.append(localMidnight(start.addDays(i)));
    return days;
}

LocalDays::LocalDays()
    : zone_(QTimeZone::systemTimeZone()) {}

QDate LocalDays::dayOf(qint64 ms) {
    constexpr qint64 dayMs = 86'400'000;
    constexpr qint64 julianDayOfEpoch = 2'440'588;
    // Outside the 32-bit time_t range the local-time conversion takes its own way (it borrows
    // another year's rules): those times are converted one by one, as before.
    constexpr qint64 plainRangeEndMs = (qint64(1) << 31) * 1000;
    if (!zone_.isValid() || ms < 0 || ms >= plainRangeEndMs)
        return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    if (ms < from_ || ms >= to_) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        offsetMs_ = qint64(zone_.offsetFromUtc(at)) * 1000;
        from_ = ms;
        const QTimeZone::OffsetData next = zone_.nextTransition(at);
        to_ = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        if (to_ <= ms) // a zone that answers nothing later: this time alone
            to_ = ms + 1;
    }
    const qint64 local = ms + offsetMs_;
    const qint64 days = local / dayMs - (local % dayMs < 0 ? 1 : 0);
    return QDate::fromJulianDay(days + julianDayOfEpoch);
}
