/*
 * Checks time formatting, parsing and day arithmetic against known wall-clock values or against
 * Qt's own QDateTime. Most tests take a zone from their data row, set it through TZ with a
 * ZoneScope, and only then build instants with local(), which reads the zone in force; utc() gives
 * instants that do not depend on it. The scope puts the earlier TZ back when the test returns, so
 * one row does not affect the next. ManualClock fixes the time where the current time is asked
 * for.
 */
#include "base/clock.h"
#include "base/time_util.h"
#include "support/test_env.h"

#include <QTimeZone>

#include <algorithm>
#include <ctime>
#include <limits>
#include <random>

// Each calendar test runs under a zone with daylight saving and one without: the local-time rules
// are where the day arithmetic goes wrong.
class ZoneScope {
public:
    explicit ZoneScope(const QByteArray& zone)
        : previous_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // Changing the variable alone does not make the C library take up the new zone; tzset()
        // does, so it must follow the change.
        tzset();
    }
    ~ZoneScope() {
        // qgetenv() returns an empty array both for an unset and for an empty TZ; had_ tells them
        // apart so that an unset one is removed again.
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray previous_;
    bool had_;
};

class TestTimeUtil : public QObject {
    Q_OBJECT

    static void addZones() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Europe/Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai");
    }
    // Reads the zone in force at the call, so the same arguments can give different instants; call
    // it inside a ZoneScope.
    static qint64 local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
    }
    static qint64 utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc()).toMSecsSinceEpoch();
    }
    static void verifyMidnights(const QList<QDateTime>& days, const QDate& first, int count) {
        // Comes first, as a failed QCOMPARE returns and the loop would otherwise index past the
        // end of a short list.
        QCOMPARE(days.size(), count);
        for (int i = 0; i < count; ++i) {
            // Steps by calendar day, not by 24 hours: in Berlin, 24 hours after midnight on 31
            // March 2024 it is 01:00 on 1 April.
            QCOMPARE(days[i].date(), first.addDays(i));
            QCOMPARE(days[i].time(), QTime(0, 0));
            QCOMPARE(days[i].timeSpec(), Qt::LocalTime);
        }
    }

private Q_SLOTS:
    void durations() {
        // Takes seconds: 3725 is 1 x 3600 + 2 x 60 + 5. Hours are neither padded nor wrapped, so
        // 90000 gives 25.
        QCOMPARE(TimeUtil::secondsToFormattedString(3725), QStringLiteral("1:02:05"));
        QCOMPARE(TimeUtil::secondsToFormattedString(90000), QStringLiteral("25:00:00"));
        QCOMPARE(TimeUtil::secondsToFormattedString(0), QStringLiteral("0:00:00"));
        QCOMPARE(TimeUtil::secondsToFormattedString(59), QStringLiteral("0:00:59"));
        // The clock form ignores the local zone and wraps at a day.
        ZoneScope zone("Asia/Shanghai");
        // Takes milliseconds. Read in Shanghai's local time, 3725000 would give 09:02:05. Before
        // the epoch seconds round down, so -1 reads as 23:59:59.
        QCOMPARE(TimeUtil::timeStr(3725000), QStringLiteral("01:02:05"));
        QCOMPARE(TimeUtil::timeStr(25 * 3600 * 1000), QStringLiteral("01:00:00"));
        QCOMPARE(TimeUtil::timeStr(0), QStringLiteral("00:00:00"));
        // The same as Qt's own UTC clock form, before the epoch and far from it too.
        for (qint64 ms : {qint64(-1), qint64(-999), qint64(-1000), qint64(-86'400'000), qint64(-3'725'001),
                          qint64(86'399'999), qint64(1'700'000'123'456), qint64(-62'135'596'800'001),
                          (qint64(1) << 53) - 1, qint64(1) << 53, -(qint64(1) << 53),
                          std::numeric_limits<qint64>::max() / 2, std::numeric_limits<qint64>::min() / 2})
            QCOMPARE(
                TimeUtil::timeStr(ms),
                QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("HH:mm:ss")));
    }

    void formatsUseLocalTimeAndTheClock_data() { addZones(); }
    void formatsUseLocalTimeAndTheClock() {
        QFETCH(QByteArray, zone);
        ZoneScope scope(zone);
        // The zone really changed for Qt's local time.
        QCOMPARE(QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(),
                 zone == "Europe/Berlin" ? 7200 : 28800);
        // Both zones format to the same text although the instants differ, since local() and the
        // formatter read the same zone. The 120 ms are not shown.
        const qint64 ms = local(2024, 3, 5, 9, 7, 3, 120);
        QCOMPARE(TimeUtil::format(ms), QStringLiteral("2024-03-05 09:07:03"));
        QCOMPARE(TimeUtil::format(ms, QStringLiteral("yyyy-MM-dd HH-mm-ss")),
                 QStringLiteral("2024-03-05 09-07-03"));
        QCOMPARE(TimeUtil::dateTimeStr(ms), QStringLiteral("2024-03-05 09:07"));
        QCOMPARE(TimeUtil::dateStr(ms), QStringLiteral("2024-03-05"));
        ManualClock clock(QDateTime::fromMSecsSinceEpoch(ms));
        QCOMPARE(TimeUtil::currentMilliseconds(), ms);
        QCOMPARE(TimeUtil::currentFormattedTime(), QStringLiteral("2024-03-05 09:07:03"));
    }

    // The two patterns the clock and the catalogue show are made without QDateTime's pattern
    // parser: they read as Qt reads them, also around a daylight-saving change, before 1970, at
    // a second's edge and past the years four digits can show.
    void plainPatternsReadAsQt_data() { addZones(); }
    void plainPatternsReadAsQt() {
        QFETCH(QByteArray, zone);
        ZoneScope scope(zone);
        // In Berlin 01:59:59.999 on 31 March is followed by 03:00, and on 27 October 02:30 comes
        // twice; the utc() entry plus an hour, 01:30 UTC, is the second of them.
        QList<qint64> instants{0,
                               -1,
                               -999,
                               -1000,
                               -1001,
                               999,
                               local(2024, 3, 31, 1, 59, 59, 999),
                               local(2024, 3, 31, 3, 0, 0, 0),
                               local(2024, 10, 27, 2, 30, 0, 0),
                               utc(2024, 10, 27, 0, 30) + 3'600'000,
                               local(1969, 12, 31, 23, 59, 59, 500),
                               local(1900, 1, 1, 0, 0),
                               local(999, 12, 31, 23, 59, 59),
                               local(10000, 1, 1, 0, 0),
                               local(9999, 12, 31, 23, 59, 59, 999),
                               std::numeric_limits<qint64>::max() / 4};
        // Steps of ten minutes less one millisecond fall a little further short of the full minute
        // each time (23:09:59.999, 23:19:59.998) and carry the list over New Year.
        for (qint64 ms = local(2026, 12, 31, 23, 0); ms < local(2027, 1, 1, 1, 0); ms += 599'999)
            instants << ms;
        for (const qint64 ms : instants) {
            const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ms);
            QCOMPARE(TimeUtil::format(ms), qt.toString(TimeUtil::defaultFormat));
            QCOMPARE(TimeUtil::dateTimeStr(ms), qt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        }
    }

    void calendarDays_data() { addZones(); }
    // Weeks start on Monday, so Sunday 31 March belongs to the one of the 25th. Going back 6 x 24
    // hours would not do: from 23:30 on 27 October in Berlin it ends at 00:30 on the 22nd instead
    // of on the 21st.
    void calendarDays() {
        QFETCH(QByteArray, zone);
        ZoneScope scope(zone);
        // Sunday 31 March 2024 is the day Berlin moves its clocks forward.
        const QDateTime sunday(QDate(2024, 3, 31), QTime(23, 30));
        verifyMidnights(TimeUtil::daysInWeek(sunday), QDate(2024, 3, 25), 7);
        verifyMidnights(TimeUtil::daysInWeek(QDateTime(QDate(2024, 3, 25), QTime(0, 0))), QDate(2024, 3, 25),
                        7);
        // A Sunday late in the evening after the autumn change.
        verifyMidnights(TimeUtil::daysInWeek(QDateTime(QDate(2024, 10, 27), QTime(23, 30))),
                        QDate(2024, 10, 21), 7);
        verifyMidnights(TimeUtil::daysInWeek(QDate(2024, 12, 31)), QDate(2024, 12, 30), 7);

        verifyMidnights(TimeUtil::daysInMonth(QDateTime(QDate(2024, 2, 17), QTime(12, 0))), QDate(2024, 2, 1),
                        29);
        verifyMidnights(TimeUtil::daysInMonth(QDate(2023, 2, 28)), QDate(2023, 2, 1), 28);
        verifyMidnights(TimeUtil::daysInMonth(QDate(2024, 12, 5)), QDate(2024, 12, 1), 31);
        // Months that hold a clock change are 31 calendar days although not 31 x 24 hours long.
        verifyMidnights(TimeUtil::daysInMonth(QDate(2024, 3, 31)), QDate(2024, 3, 1), 31);
        verifyMidnights(TimeUtil::daysInMonth(QDate(2024, 10, 1)), QDate(2024, 10, 1), 31);
        // An invalid date has no month, so the list is empty.
        QVERIFY(TimeUtil::daysInMonth(QDate()).isEmpty());
    }

    void sameDay() {
        ZoneScope scope("Europe/Berlin");
        const QDateTime late(QDate(2024, 3, 5), QTime(23, 59));
        QVERIFY(!TimeUtil::isSameDay(late, QDateTime(QDate(2024, 3, 6), QTime(0, 1))));
        QVERIFY(TimeUtil::isSameDay(late, QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
        // Each side is read in its own zone: no conversion between them.
        const QDateTime utcLate(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc());
        // As an instant this is 4 March 17:00 UTC, and 23:30 UTC is already 6 March in Shanghai.
        // Converting either side would part them; read as written, both say 5 March.
        const QDateTime shanghaiEarly(QDate(2024, 3, 5), QTime(1, 0), QTimeZone("Asia/Shanghai"));
        QVERIFY(TimeUtil::isSameDay(utcLate, shanghaiEarly));
        QVERIFY(!TimeUtil::isSameDay(late, QDateTime()));
    }

    void parse_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1: must not parse
        for (const QByteArray& zone : {QByteArray("Europe/Berlin"), QByteArray("Asia/Shanghai")}) {
            // Needed here too, because expected values come from local() while the table is built.
            // The scope ends with the pass, and parse() sets the zone again from its column.
            ZoneScope scope(zone);
            const auto row = [&](const char* name, const char* text, qint64 expected) {
                QTest::addRow("%s %s", zone.constData(), name) << zone << QString::fromUtf8(text) << expected;
            };
            row("T", "2024-03-05T09:07:03", local(2024, 3, 5, 9, 7, 3));
            row("blank", "2024-03-05 09:07:03", local(2024, 3, 5, 9, 7, 3));
            row("no seconds", "2024-03-05 09:07", local(2024, 3, 5, 9, 7));
            row("date only", "2024-03-05", local(2024, 3, 5));
            // The digits are a decimal fraction of a second: .12 is 120 ms and not 12. Past the
            // third digit they are cut.
            row("fraction", "2024-03-05 09:07:03.12", local(2024, 3, 5, 9, 7, 3, 120));
            row("micro fraction", "2024-03-05T09:07:03.120456", local(2024, 3, 5, 9, 7, 3, 120));
            row("Z", "2024-03-05T09:07:03.5Z", utc(2024, 3, 5, 9, 7, 3, 500));
            // The offset is subtracted to get UTC: 09:07:03 at +08:00 is 01:07:03, and at -01:30
            // it is 10:37:03.
            row("offset", "2024-03-05T09:07:03+08:00", utc(2024, 3, 5, 1, 7, 3));
            row("compact offset", "2024-03-05T09:07:03-0130", utc(2024, 3, 5, 10, 37, 3));
            row("offset to previous day", "2024-01-01T01:00:00+02:00", utc(2023, 12, 31, 23));
            row("summer", "2024-07-01 12:00:00", local(2024, 7, 1, 12));
            // 02:30 does not exist in Berlin that night; it reads as 02:30 standard time.
            row("skipped hour", "2024-03-31 02:30",
                zone == "Europe/Berlin" ? utc(2024, 3, 31, 1, 30) : local(2024, 3, 31, 2, 30));
            row("empty", "", -1);
            row("words", "yesterday", -1);
            row("slashes", "2024/03/05", -1);
            row("month 13", "2024-13-01", -1);
            // Must fail, not roll over to 1 March.
            row("30 February", "2024-02-30", -1);
            row("hour 25", "2024-03-05T25:00:00", -1);
            row("zone without time", "2024-03-05Z", -1);
            row("trailing text", "2024-03-05T09:07:03 tomorrow", -1);
        }
    }
    // The day cutter must answer exactly what a per-time toLocalTime() answers, in zones with
    // midnight changes, half-hour offsets and a skipped day, for times in order and out of it.
    void localDaysMatchToLocalTime_data() {
        QTest::addColumn<QByteArray>("zone");
        for (const char* zone : {"Asia/Shanghai", "Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe",
                                 "Pacific/Apia", "America/St_Johns", "UTC"})
            QTest::newRow(zone) << QByteArray(zone);
    }
    void localDaysMatchToLocalTime() {
        QFETCH(QByteArray, zone);
        ZoneScope scope(zone);
        QList<qint64> times;
        const qint64 from = utc(1985, 1, 1), to = utc(2040, 1, 1);
        // A fixed seed gives the same times on each run, so a failure can be repeated.
        std::mt19937_64 random(7);
        for (int i = 0; i < 4000; ++i)
            times.append(from + qint64(random() % quint64(to - from)));
        // Follows TZ, so these are the clock changes of the zone under test.
        const QTimeZone system = QTimeZone::systemTimeZone();
        for (const QTimeZone::OffsetData& t :
             system.transitions(QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc()),
                                QDateTime::fromMSecsSinceEpoch(to, QTimeZone::utc()))) {
            const qint64 at = t.atUtc.toMSecsSinceEpoch();
            // One millisecond to either side of a change is where a day worked out with the wrong
            // offset would show.
            times << at - 1 << at << at + 1;
        }
        QList<qint64> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        // One object answers a whole list, so whatever it keeps between calls must hold both for
        // times that move forward and for jumps back and forth.
        for (const QList<qint64>& order : {sorted, times}) {
            LocalDays days;
            for (qint64 ms : order)
                QCOMPARE(days.dayOf(ms), QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date());
        }
    }
    void parse() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        ZoneScope scope(zone);
        const auto parsed = TimeUtil::getFormattedTimeMilliseconds(text);
        // The rows that parse lie after 1970, so a negative value is free to mean failure.
        if (expected < 0) {
            QVERIFY2(!parsed, qPrintable(QString::number(parsed.value_or(0))));
        } else {
            // Must come before the dereference, as a failed check returns here.
            QVERIFY(parsed);
            QCOMPARE(*parsed, expected);
        }
    }
};

QUILL_TEST_MAIN(TestTimeUtil)
#include "tst_time_util.moc"
