/*
 * Runs the chapter history, statistic and sync tables against a real database. Tests build
 * entities with small helpers, store them through the table classes and compare what comes back,
 * with a ManualClock wherever a stored time is checked. The tables are emptied before a test
 * starts, so the same short ids serve in several tests. Day grouping depends on the local time
 * zone, so the zone is set once before any session is grouped.
 */
#include "base/clock.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_sync.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QTimeZone>

#include <algorithm>
#include <ctime>
#include <random>

using quill_test::awaitTask;

namespace {

// The instant given to ManualClock; stored stamps are compared with its milliseconds.
const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));

// n goes into the title, the content and the word count, so a row read back can be recognised by
// wordCount alone. The id stays unset until createHistory fills it in.
HistoryEntity snapshot(const QString& chapterId, int n) {
    HistoryEntity h;
    h.chapterId = chapterId;
    h.title = QString("t%1").arg(n);
    h.content = QString("content %1").arg(n);
    h.wordCount = n;
    return h;
}

StatisticEntity session(const QString& id, qint64 createdAt, qint64 words, qint64 seconds) {
    StatisticEntity s;
    s.id = id;
    s.createdAt = createdAt;
    s.updatedAt = createdAt;
    s.inputWordCount = words;
    s.inputSeconds = seconds;
    return s;
}

// Names the zone outright, so the instant does not depend on TZ. Shanghai is 8 hours ahead of UTC:
// shanghai(2, 0, 10) is 16:10 UTC on 1 March, which a grouping in UTC would put on the wrong day.
qint64 shanghai(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Asia/Shanghai"))
        .toMSecsSinceEpoch();
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the one it
// is named after.
class TestTBStatistic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Days are cut in the local time zone.
        qputenv("TZ", "Asia/Shanghai");
        // qputenv changes only the environment; tzset makes the C library read TZ again.
        tzset();
    }

    // Qt Test calls this before every test function and every data row, so counts start from zero
    // and fixed ids cannot clash.
    void init() {
        for (const char* table : {"book_chapter_history", "book_statistic", "book_sync"})
            awaitTask(TBBase().rawDelete(QString("DELETE FROM ") + table));
    }

    void clearExcessHistory_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("deleted");
        // The first two rows sit on either side of the limit: 150 stored deletes nothing, 151
        // deletes one.
        QTest::newRow("150 kept of 150") << 150 << 150 << 0;
        QTest::newRow("the oldest of 151") << 151 << 150 << 1;
        QTest::newRow("10 kept of 12") << 12 << 10 << 2;
        QTest::newRow("keep none") << 5 << 0 << 5;
    }

    void clearExcessHistory() {
        QFETCH(int, stored);
        QFETCH(int, keep);
        QFETCH(int, deleted);
        ManualClock clock(start);
        // One transaction for all the inserts spares a commit for each of up to 151 rows.
        QVERIFY(awaitTask(TBBase::runTransaction([stored](SqlExecutor& txn) {
            for (int i = 0; i < stored; ++i) {
                HistoryEntity h = snapshot("c", i);
                TBChapterHistory().createHistory(txn, h);
                // Distinct times, in insertion order.
                h.createdAt = 1000 + i;
                // createHistory stamps the row from the clock, which stands still here, so the
                // time that decides the order is written afterwards by id.
                TBBase::rawUpdate(txn, "UPDATE book_chapter_history SET createdAt=? WHERE id=?",
                                  {h.createdAt, h.id.value()});
            }
            // A second chapter shows that the limit counts within one chapter: this row must
            // survive even when nothing of "c" is kept.
            HistoryEntity other = snapshot("other", 0);
            TBChapterHistory().createHistory(txn, other);
        })));
        QCOMPARE(awaitTask(TBChapterHistory().clearExcessHistory("c", keep)), qint64(deleted));
        const QList<HistoryEntity> left = awaitTask(TBChapterHistory().findHistoryListByChapterId("c"));
        QCOMPARE(left.size(), stored - deleted);
        if (!left.isEmpty()) {
            // Newest first, and the newest are the ones kept.
            QCOMPARE(left.first().wordCount, qint64(stored - 1));
            // Rows are numbered from 0, so the oldest one kept bears the number deleted. With 12
            // stored and 10 kept, 0 and 1 go, and the list runs from 11 down to 2.
            QCOMPARE(left.last().wordCount, qint64(deleted));
            QCOMPARE(awaitTask(TBChapterHistory().findLatestHistoryByChapterId("c"))->wordCount,
                     qint64(stored - 1));
        } else {
            // With no history left the result is empty rather than an error.
            QVERIFY(!awaitTask(TBChapterHistory().findLatestHistoryByChapterId("c")));
        }
        QCOMPARE(awaitTask(TBChapterHistory().findHistoryListByChapterId("other")).size(), 1);
    }

    void historyStamps() {
        ManualClock clock(start);
        HistoryEntity h = snapshot("c", 1);
        const qint64 id = awaitTask(TBChapterHistory().createHistory(h));
        QVERIFY(id > 0);
        // createHistory takes the entity by reference and writes the new row id and the stamp back
        // into it.
        QCOMPARE(h.id.value(), id);
        QCOMPARE(h.createdAt, start.toMSecsSinceEpoch());
        QCOMPARE(awaitTask(TBChapterHistory().findLatestHistoryByChapterId("c"))->content.value(),
                 QString("content 1"));
    }

    void dayGroups() {
        QVERIFY(awaitTask(TBStatistic().findStatisticListByDayGroup()).isEmpty());
        // b and c lie 20 minutes apart, on either side of midnight. isMergeData keeps the given
        // createdAt; without it the clock's time would replace it, as statisticRows shows.
        for (StatisticEntity s :
             {session("a", shanghai(1, 9, 0), 100, 60), session("b", shanghai(1, 23, 50), 50, 30),
              session("c", shanghai(2, 0, 10), 7, 5)})
            awaitTask(TBStatistic().createStatistic(s, {.isMergeData = true}));
        const QList<StatisticEntity> days = awaitTask(TBStatistic().findStatisticListByDayGroup());
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].day, QDate(2026, 3, 1));
        QCOMPARE(days[0].inputWordCount, qint64(150));
        QCOMPARE(days[0].inputSeconds, qint64(90));
        QCOMPARE(days[1].day, QDate(2026, 3, 2));
        QCOMPARE(days[1].inputWordCount, qint64(7));
        // A day is a sum over sessions and not a stored row, so it has no id and its usn stays 0.
        QVERIFY(!days[1].id.isSet());
        QCOMPARE(days[1].usn, qint64(0));
    }

    // Sums per day, in the order the days first appear, against the plain search-the-list
    // grouping, over sessions in creation order and shuffled.
    void groupByDayMatchesPlainGrouping() {
        // The fixed seed gives the same sessions on every run, so a failure can be repeated.
        std::mt19937_64 random(11);
        QList<StatisticEntity> rows;
        // The sessions spread over 400 days, more than a year, so some calendar days recur in a
        // second year. The ull matters: 400 times 86,400,000 does not fit in 32 bits.
        for (int i = 0; i < 3000; ++i)
            rows.append(session({}, shanghai(1, 0, 0) + qint64(random() % (400ull * 86'400'000)),
                                qint64(random() % 900), qint64(random() % 3000)));
        QList<StatisticEntity> sorted = rows;
        std::sort(sorted.begin(), sorted.end(), [](const StatisticEntity& a, const StatisticEntity& b) {
            return a.createdAt < b.createdAt;
        });
        // Sorted rows keep a day's sessions together, while in the random order a day comes back
        // after others. Comparing with the last group alone would pass the first and fail the
        // second.
        for (const QList<StatisticEntity>& order : {sorted, rows}) {
            QList<StatisticEntity> expected;
            for (const StatisticEntity& row : order) {
                const QDate date = QDateTime::fromMSecsSinceEpoch(row.createdAt).toLocalTime().date();
                auto it = std::find_if(expected.begin(), expected.end(),
                                       [&](const StatisticEntity& d) { return d.day == date; });
                if (it == expected.end()) {
                    expected.append(StatisticEntity{});
                    it = expected.end() - 1;
                    it->day = date;
                }
                it->inputWordCount += row.inputWordCount;
                it->inputSeconds += row.inputSeconds;
            }
            const QList<StatisticEntity> days = TBStatistic::groupByDay(order);
            QCOMPARE(days.size(), expected.size());
            for (qsizetype i = 0; i < days.size(); ++i) {
                QCOMPARE(days[i].day, expected[i].day);
                QCOMPARE(days[i].inputWordCount, expected[i].inputWordCount);
                QCOMPARE(days[i].inputSeconds, expected[i].inputSeconds);
            }
        }
    }

    void statisticRows() {
        ManualClock clock(start);
        StatisticEntity s = session("s", 5, 10, 20);
        awaitTask(TBStatistic().createStatistic(s));
        // A plain create overwrites the given createdAt of 5 with the clock's time.
        QCOMPARE(s.createdAt, start.toMSecsSinceEpoch());
        QCOMPARE(awaitTask(TBStatistic().getTotalRow()), qint64(1));

        // Unchanged: 0, and the stored dirty stays.
        StatisticEntity same = *awaitTask(TBStatistic().findStatistic("s"));
        // A different userId does not count as a change to the record.
        same.userId = 3;
        QCOMPARE(awaitTask(TBStatistic().updateStatistic(same)), qint64(0));
        QCOMPARE(awaitTask(TBStatistic().findStatistic("s"))->dirty, qint64(1));

        // Changed: stored clean whatever the record says, its updatedAt kept.
        same.usn = 12;
        same.updatedAt = 99;
        QCOMPARE(awaitTask(TBStatistic().updateStatistic(same)), qint64(1));
        QCOMPARE(same.dirty, qint64(0));
        const auto stored = awaitTask(TBStatistic().findStatistic("s"));
        QCOMPARE(stored->dirty, qint64(0));
        QCOMPARE(stored->updatedAt, qint64(99));
        QCOMPARE(stored->usn, qint64(12));
        // The row is clean now, so the list asked for with true is empty while the plain list
        // still has it.
        QCOMPARE(awaitTask(TBStatistic().findStatisticList(true)).size(), 0);
        QCOMPARE(awaitTask(TBStatistic().findStatisticList()).size(), 1);
    }

    void syncMark() {
        ManualClock clock(start);
        QCOMPARE(awaitTask(TBSync().getTotalRow()), qint64(0));
        // Reading the mark from an empty table gives 0 and stores a row; the second read must find
        // that row and not add another.
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(0));
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(0));
        QCOMPARE(awaitTask(TBSync().getTotalRow()), qint64(1));

        awaitTask(TBBase().rawDelete("DELETE FROM book_sync"));
        // Setting the mark with no row present creates one, still reports 1, and stamps it from
        // the clock.
        QCOMPARE(awaitTask(TBSync().updateSyncUsn(321)), qint64(1));
        QCOMPARE(awaitTask(TBSync().getTotalRow()), qint64(1));
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(321));
        const auto rows = awaitTask(TBBase().rawQuery("SELECT updatedAt FROM book_sync"));
        QCOMPARE(TBBase::firstInt(rows), start.toMSecsSinceEpoch());
    }
};

QUILL_TEST_MAIN(TestTBStatistic)
#include "tst_tb_statistic.moc"
