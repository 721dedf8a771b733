#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// Clock, date and duration texts and calendar days. Times are epoch milliseconds; "local" is the
// machine's time zone. "Now" comes from Clock, so tests can pin it.
class TimeUtil {
public:
    static inline const QString defaultFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    static qint64 currentMilliseconds();
    static QString currentFormattedTime(const QString& format = defaultFormat);
    // The local time of ms in the given pattern.
    static QString format(qint64 ms, const QString& format = defaultFormat);
    // "yyyy-MM-dd HH:mm", local.
    static QString dateTimeStr(qint64 ms);
    // "yyyy-MM-dd", local; also the name of the day's log file.
    static QString dateStr(qint64 ms);
    // A duration shown as a clock: ms read as a UTC instant, "HH:mm:ss"; a day or more wraps.
    static QString timeStr(qint64 ms);
    // "H:mm:ss" with unpadded hours that may pass 23 (3725 -> "1:02:05").
    static QString secondsToFormattedString(qint64 seconds);
    // Same year, month and day, each read in its own zone.
    static bool isSameDay(const QDateTime& a, const QDateTime& b);
    // Epoch milliseconds of "yyyy-MM-dd[(T| )HH:mm[:ss[.fff…]]][Z|±HH[:]mm]"; local time when no zone
    // is given. Nothing when the text does not parse.
    static std::optional<qint64> getFormattedTimeMilliseconds(const QString& text);
    // Local midnights of every day of d's month, from the 1st.
    static QList<QDateTime> daysInMonth(const QDate& d);
    static QList<QDateTime> daysInMonth(const QDateTime& d) { return daysInMonth(d.date()); }
    // Local midnights of the 7 days of d's week, Monday first.
    static QList<QDateTime> daysInWeek(const QDate& d);
    static QList<QDateTime> daysInWeek(const QDateTime& d) { return daysInWeek(d.date()); }

    // The local start of a calendar day. Where a zone skips midnight (a daylight-saving change at
    // 00:00) this is the first moment that exists on that day.
    static QDateTime localMidnight(const QDate& date);
};

// Local calendar days of many epoch-millisecond times, as QDateTime::toLocalTime() gives them,
// without asking the zone for every time: the zone's offset is looked up once per stretch between
// two of its transitions, so a run of times in order costs a few lookups a year.
class LocalDays {
public:
    LocalDays();
    QDate dayOf(qint64 ms);

private:
    QTimeZone zone_;
    qint64 from_ = 1; // [from_, to_) shares offsetMs_; empty at first
    qint64 to_ = 0;
    qint64 offsetMs_ = 0;
};
