/*
 * Checks the figures worked out from daily writing sums: periods, best days, speed, chart series
 * and texts, plus the logic object that loads and reloads them. The calculation tests call
 * StatisticFigures directly with hand-made day sums. The tests of periods, series and a failed
 * read give StatisticLogic a replacement loader, and one test goes through the real database and
 * the event bus. A slot ending in _data supplies the rows for the slot of the same name. Tests
 * that depend on the current day pin a ManualClock before they build the logic and keep it alive
 * until the checks are done.
 */
#include "base/clock.h"
#include "base/time_util.h"
#include "data/local/tb_statistic.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/statistic/logics/statistic_logic.h"
#include "pages/statistic/stored_session.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <ctime>

using quill_test::awaitTask;
using statistic_test::storeSession;

namespace {

// One day's sum as the mapper gives it.
StatisticEntity daySum(const QDate& day, qint64 words, qint64 seconds) {
    StatisticEntity s;
    s.day = day;
    s.inputWordCount = words;
    s.inputSeconds = seconds;
    return s;
}

using Days = QList<StatisticEntity>;

// Words written on each of these days: enough to tell every period sum apart.
Days spread(const QList<QDate>& dates) {
    // The words double from day to day and the seconds are ten times the words, so a sum of either
    // names its days: with seven dates, 62 words can only be 2+4+8+16+32, the second to the sixth.
    Days days;
    qint64 words = 1;
    for (const QDate& d : dates) {
        days.append(daySum(d, words, words * 10));
        words *= 2;
    }
    return days;
}

// Takes the list by value because a coroutine keeps its parameters in its own frame; with a
// reference, the task could outlive the list it returns.
QCoro::Task<Days> giveBack(Days days) {
    co_return days;
}

// The loader captures its own copy of the days, so it stays usable after this function returns and
// can be called more than once. The read is awaited here, so callers get a logic whose figures are
// already filled, without calling start() or touching the database.
std::unique_ptr<StatisticLogic> loadedLogic(const QTimeZone& zone, const Days& days) {
    auto logic = std::make_unique<StatisticLogic>(zone);
    logic->setLoader([days] { return giveBack(days); });
    awaitTask(logic->getAllStatisticList());
    return logic;
}

} // namespace

class TestStatisticLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The mapper cuts days in the local zone; the database test runs where clocks change.
        qputenv("TZ", "Europe/Berlin");
        // Setting the variable alone may not reach the C library, which keeps its own zone state;
        // tzset makes it read TZ again. Both happen before the first test, so no local time is
        // converted under the old zone.
        tzset();
    }

    // Speed is words per hour, words * 3600 / seconds, cut to a whole number and held between 0
    // and 10000. For 3000 words in 7200 seconds that is 1500.
    void speed_data() {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("speed");
        QTest::newRow("two hours") << qint64(3000) << qint64(7200) << qint64(1500);
        QTest::newRow("18,000 an hour is capped") << qint64(5) << qint64(1) << qint64(10000);
        // Zero seconds must not lead to a division: some words then count as the top speed, while
        // no words at all give 0.
        QTest::newRow("no seconds, some words") << qint64(3) << qint64(0) << qint64(10000);
        QTest::newRow("nothing at all") << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("truncated") << qint64(1) << qint64(7) << qint64(514); // 514.28…
        // The plain formula would give -3000 here; the result has to stop at 0.
        QTest::newRow("negative words") << qint64(-50) << qint64(60) << qint64(0);
        // Multiplying this count by 3600 would overflow qint64, so the cap has to hold without a
        // wrapped product.
        QTest::newRow("huge counters") << std::numeric_limits<qint64>::max() << qint64(1) << qint64(10000);
    }

    void speed() {
        QFETCH(qint64, words);
        QFETCH(qint64, seconds);
        QFETCH(qint64, speed);
        QCOMPARE(StatisticFigures::speed(daySum({}, words, seconds)), speed);
    }

    // The same seconds are shown in three ways that round differently. 61 seconds are 2 minutes
    // when rounded up, but 0 hours 1 minute when split, where the odd second is dropped. Hours
    // don't wrap at 24: 90061 is 25 * 3600 + 60 + 1, so 25:01:01.
    void durations_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("minutesUp");
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("clock");
        QTest::newRow("none") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "0:00:00";
        QTest::newRow("61 s") << qint64(61) << qint64(2) << qint64(0) << qint64(1) << "0:01:01";
        QTest::newRow("a whole minute") << qint64(120) << qint64(2) << qint64(0) << qint64(2) << "0:02:00";
        QTest::newRow("past a day") << qint64(90061) << qint64(1502) << qint64(25) << qint64(1) << "25:01:01";
    }

    void durations() {
        QFETCH(qint64, seconds);
        QFETCH(qint64, minutesUp);
        QFETCH(qint64, hours);
        QFETCH(qint64, minutes);
        QFETCH(QString, clock);
        QCOMPARE(StatisticFigures::minutesRoundedUp(seconds), minutesUp);
        const auto hm = StatisticFigures::hoursMinutes(seconds);
        QCOMPARE(hm.hours, hours);
        QCOMPARE(hm.minutes, minutes);
        QCOMPARE(TimeUtil::secondsToFormattedString(seconds), clock);
    }

    // Today, yesterday, week and month from a pinned clock in a given zone. Each row names the
    // days that must land in each period; the words written on a day are a power of two, so a
    // sum tells exactly which days it holds.
    void periods_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("now"); // wall time in the zone
        QTest::addColumn<QList<QDate>>("written");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("yesterday");
        QTest::addColumn<QDate>("monday");
        QTest::addColumn<int>("monthLength");

        const QList<QDate> aroundMarch = {{2024, 2, 25}, {2024, 2, 26}, {2024, 2, 29}, {2024, 3, 1},
                                          {2024, 3, 2},  {2024, 3, 3},  {2024, 3, 4}};
        // 2 March 2024 is a Saturday, so its week runs from 26 February to 3 March and sums to
        // 2+4+8+16+32 = 62. The month sums to 8+16+32+64 = 120: it takes in 4 March although that
        // day is still to come.
        QTest::newRow("week across two months")
            << "Asia/Shanghai" << QDateTime(QDate(2024, 3, 2), QTime(10, 0)) << aroundMarch
            << QDate(2024, 3, 2) << QDate(2024, 3, 1) << QDate(2024, 2, 26) << 31;
        // 1 January 2025 is a Wednesday. Yesterday and the week's Monday lie in the old year, and
        // 29 December, a Sunday, falls just outside the week. The week gives 2+4+8+16 = 30, the
        // month only 8+16 = 24.
        QTest::newRow("first minute of a year")
            << "Asia/Shanghai" << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 30))
            << QList<QDate>{{2024, 12, 29}, {2024, 12, 30}, {2024, 12, 31}, {2025, 1, 1}, {2025, 1, 5}}
            << QDate(2025, 1, 1) << QDate(2024, 12, 31) << QDate(2024, 12, 30) << 31;
        // The last second of 29 February still belongs to that day. The week reaches into March
        // (2+4+8 = 14), while the month stops at its 29th day (1+2+4 = 7).
        QTest::newRow("leap day") << "Asia/Shanghai" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))
                                  << QList<QDate>{{2024, 2, 1}, {2024, 2, 28}, {2024, 2, 29}, {2024, 3, 1}}
                                  << QDate(2024, 2, 29) << QDate(2024, 2, 28) << QDate(2024, 2, 26) << 29;
        // After a 23-hour day, 24 hours back is already the day before yesterday.
        QTest::newRow("after clocks go forward")
            << "Europe/Berlin" << QDateTime(QDate(2024, 4, 1), QTime(0, 30))
            << QList<QDate>{{2024, 3, 30}, {2024, 3, 31}, {2024, 4, 1}} << QDate(2024, 4, 1)
            << QDate(2024, 3, 31) << QDate(2024, 4, 1) << 30;
        // On a 25-hour day, 24 hours back from its last hour is still the same day.
        QTest::newRow("end of the day clocks go back")
            << "Europe/Berlin" << QDateTime(QDate(2024, 10, 27), QTime(23, 30))
            << QList<QDate>{{2024, 10, 26}, {2024, 10, 27}, {2024, 10, 28}} << QDate(2024, 10, 27)
            << QDate(2024, 10, 26) << QDate(2024, 10, 21) << 31;
        // São Paulo skipped the midnight of 4 November 2018.
        QTest::newRow("a day without midnight")
            << "America/Sao_Paulo" << QDateTime(QDate(2018, 11, 4), QTime(1, 0))
            << QList<QDate>{{2018, 10, 29}, {2018, 11, 3}, {2018, 11, 4}, {2018, 11, 5}} << QDate(2018, 11, 4)
            << QDate(2018, 11, 3) << QDate(2018, 10, 29) << 30;
    }

    void periods() {
        QFETCH(QString, zone);
        QFETCH(QDateTime, now);
        QFETCH(QList<QDate>, written);
        QFETCH(QDate, today);
        QFETCH(QDate, yesterday);
        QFETCH(QDate, monday);
        QFETCH(int, monthLength);
        const QTimeZone tz(zone.toLatin1());
        // A system without data for this zone yields an invalid QTimeZone; stopping here keeps
        // that apart from a wrong period.
        QVERIFY(tz.isValid());
        // The row's date-time was built in the local zone, so only its wall date and time are
        // taken and read again in the row's zone.
        ManualClock clock(QDateTime(now.date(), now.time(), tz));
        const Days days = spread(written);
        const auto logic = loadedLogic(tz, days);

        QCOMPARE(logic->today(), today);
        QCOMPARE(logic->weekDays().size(), 7);
        QCOMPARE(logic->weekDays().first(), monday);
        QCOMPARE(logic->weekDays().last(), monday.addDays(6));
        QCOMPARE(logic->monthDays().size(), monthLength);
        QCOMPARE(logic->monthDays().first(), QDate(today.year(), today.month(), 1));

        // Works out the expected sum from the raw days with a plain date test, independently of
        // how the logic picks its periods.
        const auto wordsOn = [&](auto inPeriod) {
            qint64 sum = 0;
            for (const StatisticEntity& d : days)
                sum += inPeriod(d.day) ? d.inputWordCount : 0;
            return sum;
        };
        QCOMPARE(logic->todayStatistic().inputWordCount, wordsOn([&](QDate d) { return d == today; }));
        QCOMPARE(logic->yesterdayStatistic().inputWordCount,
                 wordsOn([&](QDate d) { return d == yesterday; }));
        QCOMPARE(logic->currentWeekStatistic().inputWordCount,
                 wordsOn([&](QDate d) { return d >= monday && d <= monday.addDays(6); }));
        const StatisticEntity month = logic->currentMonthStatistic();
        QCOMPARE(month.inputWordCount,
                 wordsOn([&](QDate d) { return d.year() == today.year() && d.month() == today.month(); }));
        // Holds only if words and seconds were summed over the same days, since spread() gives
        // each day ten seconds per word.
        QCOMPARE(month.inputSeconds, month.inputWordCount * 10);
        QCOMPARE(logic->totalStatistic().inputWordCount, wordsOn([](QDate) { return true; }));
    }

    void bestDays_data() {
        QTest::addColumn<Days>("days");
        QTest::addColumn<QDate>("mostWords");
        QTest::addColumn<QDate>("longest");
        const QDate a(2024, 3, 1), b(2024, 3, 2), c(2024, 3, 3);
        QTest::newRow("no days") << Days{} << QDate() << QDate();
        // Days b and c are equal in both words and time, so b must win both.
        QTest::newRow("ties go to the earlier day")
            << Days{daySum(a, 10, 5), daySum(b, 30, 60), daySum(c, 30, 60)} << b << b;
        // Day c misses each record by one, 499 words against 500 and 7199 seconds against 7200, so
        // words and time must be compared separately.
        QTest::newRow("words and time on other days")
            << Days{daySum(a, 500, 60), daySum(b, 20, 7200), daySum(c, 499, 7199)} << a << b;
        // A day with zero words is no best day for words, even when time was spent on it; the
        // result then has a null date. The 61 seconds still make it the longest day.
        QTest::newRow("time without words") << Days{daySum(a, 0, 61), daySum(b, 0, 0)} << QDate() << a;
    }

    void bestDays() {
        QFETCH(Days, days);
        QFETCH(QDate, mostWords);
        QFETCH(QDate, longest);
        const StatisticDayMap map(days);
        const StatisticEntity words = StatisticFigures::maxWordCount(map);
        const StatisticEntity time = StatisticFigures::maxTime(map);
        QCOMPARE(words.day, mostWords);
        QCOMPARE(time.day, longest);
        if (!mostWords.isValid())
            QCOMPARE(words.inputWordCount, qint64(0));
    }

    void sumsStayWithinSixtyFourBits() {
        // This is 2^62, so two of them make 2^63, one more than qint64 can hold. The total must
        // stop at the maximum and not wrap to a negative number.
        const qint64 big = std::numeric_limits<qint64>::max() / 2 + 1;
        const StatisticDayMap map(
            Days{daySum({2024, 3, 1}, big, 3'000'000'000LL), daySum({2024, 3, 2}, big, 3'000'000'000LL)});
        const StatisticEntity total = StatisticFigures::total(map);
        QCOMPARE(total.inputWordCount, std::numeric_limits<qint64>::max());
        QCOMPARE(total.inputSeconds, 6'000'000'000LL); // past 32 bits
        // A day listed twice counts both of its parts.
        const StatisticDayMap twice(Days{daySum({2024, 3, 1}, 2, 1), daySum({2024, 3, 1}, 3, 1)});
        // Rows with the same date are merged into one entry, 2 + 3 = 5 words, so neither row
        // replaces the other.
        QCOMPARE(twice.days().size(), 1);
        QCOMPARE(twice.get({2024, 3, 1}).inputWordCount, qint64(5));
    }

    // Week mode over 4–10 March 2024 with today the 6th; month mode over March.
    void series_data() {
        QTest::addColumn<bool>("week");
        QTest::addColumn<QList<qreal>>("bars");
        QTest::addColumn<QList<QPointF>>("points");
        // Bars are cut off at 12000 words and points at 6 hours: 25,000 words become 12000 and 8
        // hours become 6, while 11,999 and 1.5 stay as they are. A point's x is the day's index
        // from 0, and the line ends at today, index 2 for Wednesday the 6th.
        const QList<qreal> weekBars = {0, 12000, 11999, 0, 0, 0, 0};
        QTest::newRow("week") << true << weekBars << QList<QPointF>{{0, 0}, {1, 6}, {2, 1.5}};
        QList<qreal> monthBars(31, 0);
        // Indexes start at 0, so the 5th is index 4 and the 6th is index 5.
        monthBars[4] = 12000;
        monthBars[5] = 11999;
        QTest::newRow("month of 31 days")
            << false << monthBars << QList<QPointF>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 6}, {5, 1.5}};
    }

    void series() {
        QFETCH(bool, week);
        QFETCH(QList<qreal>, bars);
        QFETCH(QList<QPointF>, points);
        const QTimeZone tz("Asia/Shanghai");
        ManualClock clock(QDateTime(QDate(2024, 3, 6), QTime(12, 0), tz));
        // 25,000 words and 8 hours on the 5th; 11,999 and 1.5 hours today; a row after today.
        const auto logic =
            loadedLogic(tz, Days{daySum({2024, 3, 5}, 25000, 8 * 3600), daySum({2024, 3, 6}, 11999, 5400),
                                 daySum({2024, 3, 7}, 7, 7200)});
        // The time chart and the word chart have separate mode switches; both are set alike so
        // that one row covers both series.
        logic->setTimeChartWeek(week);
        logic->setWordChartWeek(week);
        QList<qreal> expectedBars = bars;
        // The 7th is index 3 counted from Monday the 4th and index 6 counted from the 1st.
        expectedBars[week ? 3 : 6] = 7; // the 7th has characters, but no point on the line
        QCOMPARE(logic->barGroups(), expectedBars);
        QCOMPARE(logic->lineBarsData(), points);
        QCOMPARE(StatisticFigures::barWidth(week), week ? 25.0 : 5.0);
    }

    // The x value is cut down to an index into the days, and an index outside the list gives an
    // empty label. Week mode labels the days tested here; month mode leaves some blank, such as
    // the 2nd and the 30th, to be seen beside the labelled 1st, 15th and 31st.
    void bottomLabel_data() {
        QTest::addColumn<bool>("week");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<QString>("label");
        QTest::newRow("week, first day") << true << 0.0 << "3/4";
        // 5.9 becomes index 5, which is the 9th in a week that starts on the 4th.
        QTest::newRow("week, truncated") << true << 5.9 << "3/9";
        QTest::newRow("week, last") << true << 6.0 << "3/10";
        QTest::newRow("week, past the end") << true << 7.0 << "";
        QTest::newRow("negative") << true << -1.0 << "";
        QTest::newRow("month, 1st") << false << 0.0 << "3/1";
        QTest::newRow("month, 2nd") << false << 1.0 << "";
        QTest::newRow("month, 15th") << false << 14.0 << "3/15";
        QTest::newRow("month, 30th") << false << 29.0 << "";
        QTest::newRow("month, 31st") << false << 30.0 << "3/31";
        // Converting NaN to an integer is undefined in C++, so it has to be caught before the
        // index is formed.
        QTest::newRow("not a number") << false << qQNaN() << "";
    }

    void bottomLabel() {
        QFETCH(bool, week);
        QFETCH(qreal, x);
        QFETCH(QString, label);
        const QDate day(2024, 3, 9);
        const QList<QDate> days = week ? StatisticFigures::weekOf(day) : StatisticFigures::monthOf(day);
        QCOMPARE(StatisticFigures::bottomLabel(days, week, x), label);
    }

    // A missing row and a row of zeros differ: the first gives the encouraging text, the second
    // gives figures of 0. Minutes are rounded up, so 61 seconds read as 2.
    void selectedDayText_data() {
        QTest::addColumn<std::optional<StatisticEntity>>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing written")
            << std::optional<StatisticEntity>{} << QStringLiteral("【2024年3月9日】尚未码字，加油哦~");
        QTest::newRow("61 seconds") << std::optional(daySum({2024, 3, 9}, 1234, 61))
                                    << QStringLiteral("【2024年3月9日】码字1234字，码字时长2分钟");
        QTest::newRow("a day with a zero sum") << std::optional(daySum({2024, 3, 9}, 0, 0))
                                               << QStringLiteral("【2024年3月9日】码字0字，码字时长0分钟");
    }

    void selectedDayText() {
        QFETCH(std::optional<StatisticEntity>, row);
        QFETCH(QString, text);
        QCOMPARE(StatisticFigures::selectedDayText(QDate(2024, 3, 9), row), text);
    }

    // The stored rows: days cut at local midnight, the reload at each switch to the tab, and the
    // selected day's figures following a reload only while it is today.
    void reloadFromTheDatabase() {
        // Rows left in the table would be added to the sums below, so it is emptied first.
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_statistic")));
        const QDateTime now(QDate(2024, 3, 31), QTime(12, 0)); // Berlin's 23-hour day
        ManualClock clock(now);
        // The cut must follow local midnight: 00:01 in Berlin is still 23:01 UTC on the 30th, so a
        // cut in UTC would move the 7 words of "early" to the wrong day. Cut locally, the 30th has
        // 100 words and the 31st has 7 + 3 = 10.
        storeSession("late", QDateTime(QDate(2024, 3, 30), QTime(23, 59)), 100, 60);
        storeSession("early", QDateTime(QDate(2024, 3, 31), QTime(0, 1)), 7, 5);
        storeSession("after the change", QDateTime(QDate(2024, 3, 31), QTime(3, 30)), 3, 5);

        StatisticLogic logic;
        // The spy is attached before start(), so the signal of the first load is counted. The
        // later counts build on this one.
        QSignalSpy changed(&logic, &StatisticLogic::changed);
        logic.start();
        // The load finishes through the event loop, which QTRY_COMPARE keeps running until the
        // signal arrives or the wait times out.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(logic.dayStatistics().days().size(), 2);
        QCOMPARE(logic.yesterdayStatistic().inputWordCount, qint64(100));
        QCOMPARE(logic.todayStatistic().inputWordCount, qint64(10));
        QCOMPARE(logic.currentWeekStatistic().inputWordCount, qint64(110)); // both in Mon 25 – Sun 31
        QCOMPARE(logic.currentMonthStatistic().inputSeconds, qint64(70));
        QCOMPARE(logic.selectedDay(), QDate(2024, 3, 31));
        QCOMPARE(logic.selectedDayStatistics()->inputWordCount, qint64(10));

        // Today stays selected: a new session shows at the next switch to the tab, not before.
        storeSession("more", now, 90, 600);
        // Switching to tab 0 sends a single signal and reads nothing, so today still shows 10
        // although the 90 new words are stored.
        eventBus().fire(MainPageTabSwitchEvent{0});
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(logic.currentTabIndex(), 0);
        QCOMPARE(logic.todayStatistic().inputWordCount, qint64(10));
        eventBus().fire(MainPageTabSwitchEvent{1});
        QTRY_COMPARE(changed.size(), 4); // the switch, then the reload
        QCOMPARE(logic.currentTabIndex(), 1);
        // The reload brings today to 10 + 90 = 100, and the selected day follows because it is
        // today.
        QCOMPARE(logic.selectedDayStatistics()->inputWordCount, qint64(100));

        // An earlier day keeps the figures it had when it was chosen.
        logic.selectDay(QDate(2024, 3, 30), QDate(2024, 3, 30));
        // Selecting a day signals at once, so a plain compare is enough here.
        QCOMPARE(changed.size(), 5);
        QCOMPARE(changed.last().first().toString(), QStringLiteral("selection"));
        logic.selectDay(QDate(2024, 3, 30), QDate(2024, 3, 30));
        QCOMPARE(changed.size(), 5); // the same day again: nothing
        storeSession("late again", QDateTime(QDate(2024, 3, 30), QTime(22, 0)), 1, 1);
        // Tab 1 is already current, yet firing its event again still sends two signals and
        // reloads. Yesterday grows to 100 + 1 = 101, while the selected day keeps 100.
        eventBus().fire(MainPageTabSwitchEvent{1});
        QTRY_COMPARE(changed.size(), 7);
        QCOMPARE(logic.yesterdayStatistic().inputWordCount, qint64(101));
        QCOMPARE(logic.selectedDayStatistics()->inputWordCount, qint64(100));
        QCOMPARE(logic.focusedDay(), QDate(2024, 3, 30));

        // The next week: the periods are worked out again at the switch.
        clock.setWall(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
        eventBus().fire(MainPageTabSwitchEvent{1});
        QTRY_COMPARE(changed.size(), 9);
        // 1 April 2024 is a Monday, so the new week has no words yet, April has 30 days, and
        // yesterday is now the 31st with its 100 words.
        QCOMPARE(logic.weekDays().first(), QDate(2024, 4, 1));
        QCOMPARE(logic.monthDays().size(), 30);
        QCOMPARE(logic.yesterdayStatistic().inputWordCount, qint64(100));
        QCOMPARE(logic.currentWeekStatistic().inputWordCount, qint64(0));
    }

    void aFailedReadKeepsTheFigures() {
        const QTimeZone tz("Asia/Shanghai");
        ManualClock clock(QDateTime(QDate(2024, 3, 6), QTime(12, 0), tz));
        const auto logic = loadedLogic(tz, Days{daySum({2024, 3, 6}, 5, 5)});
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore kept in the task and comes out when it is awaited, as with a read
        // that fails midway, and not at the call itself.
        logic->setLoader([]() -> QCoro::Task<Days> {
            throw std::runtime_error("disk gone");
            co_return Days{};
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(logic->getAllStatisticList()));
        // The figures of the earlier successful load must survive, so a failed read may not clear
        // them first.
        QCOMPARE(logic->todayStatistic().inputWordCount, qint64(5));
    }
};

// The test class has Q_OBJECT inside a .cpp file, so moc's output is included at the end, where
// the class is already fully declared.
QUILL_TEST_MAIN(TestStatisticLogic)
#include "tst_statistic_logic.moc"
