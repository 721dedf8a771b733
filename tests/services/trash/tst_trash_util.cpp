/*
 * Stores rows directly in the local database, lets TrashUtil clean up, delete or restore, and
 * reads back what became of each row. The rule behind most expectations is that a row with usn 0
 * is removed physically, while a synced one stays as a dirty tombstone to be pushed. Ages are
 * counted back from a fixed moment, and the clean-up tests hold the clock there with ManualClock.
 * The retention period comes from the user in the shared Account, which init clears together with
 * the tables, so each test starts with an empty database and nobody logged in.
 */
#include "account/account.h"
#include "base/clock.h"
#include "base/log_util.h"
#include "data/local/db_worker.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_group.h"
#include "data/local/tb_volume.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "services/trash/trash_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QSemaphore>

using quill_test::awaitTask;
using namespace std::chrono_literals;

namespace {

// Taken from the class under test, so the ages below are measured with the same day as the
// retention.
constexpr qint64 day = TrashUtil::dayMs;
constexpr qint64 hour = 3600000;
constexpr qint64 minute = 60000;
// The moment at which ManualClock is started; now is the same moment in milliseconds. Tests
// without a ManualClock use it merely to get deletion times that are not zero and have a known
// order.
const QDateTime start(QDate(2026, 3, 10), QTime(12, 0));
const qint64 now = start.toMSecsSinceEpoch();

// Rows are stored exactly as given (the server's form), so each test sets usn, dirty and the
// deletion time itself.
void addBook(const QString& id, qint64 usn, qint64 deletedAt, const QString& groupId = {}) {
    // In all these helpers usn 0 means never synced and deletedAt 0 means live. Any other
    // deletedAt puts the row in the trash as of that time.
    BookEntity b;
    b.id = id;
    b.name = "书" + id;
    b.groupId = groupId;
    b.usn = usn;
    b.deletedAt = deletedAt;
    awaitTask(TBBook().createBook(b, {.isSyncData = true}));
}

void addVolume(const QString& id, const QString& bookId, qint64 usn, qint64 deletedAt) {
    VolumeEntity v;
    v.id = id;
    v.bookId = bookId;
    v.title = "卷" + id;
    v.usn = usn;
    v.deletedAt = deletedAt;
    awaitTask(TBVolume().createVolume(v, {.isSyncData = true}));
}

// Hands back the entity as it was stored, because hardDeleteChapter and restoreChapter take the
// chapter itself and not its id.
ChapterEntity addChapter(const QString& id, const QString& bookId, const QString& volumeId, qint64 usn,
                         qint64 deletedAt) {
    ChapterEntity c;
    c.id = id;
    c.bookId = bookId;
    c.volumeId = volumeId;
    c.title = "章" + id;
    c.content = "正文" + id;
    c.usn = usn;
    c.deletedAt = deletedAt;
    awaitTask(TBChapter().createChapter(c, {.isSyncData = true}));
    return c;
}

void addGroup(const QString& id, qint64 usn) {
    GroupEntity g;
    g.id = id;
    g.name = "组" + id;
    g.usn = usn;
    awaitTask(TBGroup().createGroup(g, {.isSyncData = true}));
}

void addHistory(const QString& chapterId) {
    HistoryEntity h;
    h.chapterId = chapterId;
    h.title = QStringLiteral("旧");
    h.content = QStringLiteral("旧文");
    awaitTask(TBChapterHistory().createHistory(h));
}

qint64 historyCount(const QString& chapterId) {
    return awaitTask(TBChapterHistory().findHistoryListByChapterId(chapterId)).size();
}

// "gone", "live", "trash" or "tombstone", with " dirty" when the row is dirty.
QString state(const QString& table, const QString& id) {
    // Groups have no deletedAt column and so no trash state. Naming the column for them would make
    // the whole query fail.
    const bool hasDeletedAt = table != QLatin1String("book_group");
    // Raw SQL shows the row as it is stored, whatever the table classes leave out of their own
    // results.
    const auto rows =
        awaitTask(TBBase().rawQuery(QStringLiteral("SELECT dirty, expunged%1 FROM %2 WHERE id=?")
                                        .arg(hasDeletedAt ? QStringLiteral(", deletedAt") : QString(), table),
                                    {id}));
    if (rows.empty())
        return QStringLiteral("gone");
    const auto& row = rows.front();
    // The tombstone test comes first because a tombstone can still carry its deletion time, as the
    // rows do that tests mark with expunged=1. Asked the other way round, they would read as
    // "trash".
    QString text = TBBase::intValue(row, "expunged")                        ? QStringLiteral("tombstone")
                   : hasDeletedAt && TBBase::intValue(row, "deletedAt") > 0 ? QStringLiteral("trash")
                                                                            : QStringLiteral("live");
    if (TBBase::intValue(row, "dirty"))
        text += QStringLiteral(" dirty");
    return text;
}

QString bookState(const QString& id) {
    return state(QStringLiteral("book"), id);
}
QString volumeState(const QString& id) {
    return state(QStringLiteral("book_volume"), id);
}
QString chapterState(const QString& id) {
    return state(QStringLiteral("book_chapter"), id);
}

// Covers three kinds of user: one without a level record (withLevel false), one whose level has no
// period (nullopt) and one with a period. It writes straight into the shared Account and leaves
// the token alone; the login test sets that itself.
void setTrashPeriod(std::optional<qint64> period, bool withLevel = true) {
    UserEntity user;
    user.id = 7;
    if (withLevel) {
        VipLevelEntity vip;
        vip.trashPeriod = period;
        user.vip = vip;
    }
    Account::_getInstance().user = user;
}

} // namespace

class TestTrashUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // Several tests count log lines, so logging has to be on and at a level that lets the
        // clean-up's messages through.
        LogUtil::enabled = true;
        LogUtil::level = 4;
        Account::_getInstance().user.reset();
        // The database is shared by all tests of this class. Expired rows left behind by one of
        // them would be removed, logged and counted in another.
        for (const char* table :
             {"book", "book_volume", "book_chapter", "book_group", "book_chapter_history"})
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + table));
    }

    void cleanup() {
        Account::_getInstance().user.reset();
        // A token left here would make the next test's TrashUtil begin as logged in and hold back
        // its full pass until a sync.
        Account::_getInstance().token.reset();
    }

    // Logged in without a successful sync in this login, a pass removes only never-synced items
    // that had expired before the login; a failed sync changes nothing; the first successful one
    // runs the full pass.
    void loginWithoutSyncCleansOnlyLocalItems() {
        ManualClock clock(start);
        setTrashPeriod(30);
        Account::_getInstance().token = QStringLiteral("token");
        // The token must be set before this line for the object to begin as logged in. The
        // one-hour delays keep its own timer out of the test, so passes come only from direct
        // calls and from the sync events fired below.
        TrashUtil trash(1h, 1h); // logged in when the run began
        addBook("old0", 0, now - 40 * day);
        addBook("old5", 5, now - 40 * day);
        // 29 days old at the login and 31 at the pass two days later. By the clock it has expired,
        // but the pass before a sync measures against the login, where 29 is less than 30.
        addBook("new0", 0, now - 29 * day);
        addBook("D", 2, 0);
        addChapter("c0", "D", "", 0, now - 31 * day);
        addChapter("c5", "D", "", 5, now - 31 * day);
        clock.advance(2 * day);
        awaitTask(trash.checkTrashData());
        QCOMPARE(bookState("old0"), QString("gone"));
        QCOMPARE(chapterState("c0"), QString("gone"));
        QCOMPARE(bookState("old5"), QString("trash"));
        QCOMPARE(chapterState("c5"), QString("trash"));
        QCOMPARE(bookState("new0"), QString("trash")); // expired only after the login

        eventBus().fire(SyncStateUpdateEvent{SyncStatus::started, {}, {}, {}});
        // "finished" follows an error as well, so it does not by itself mean success. TrashUtil
        // has to remember the error that came between "started" and "finished".
        eventBus().fire(SyncStateUpdateEvent{SyncStatus::error, {}, {}, {}});
        eventBus().fire(SyncStateUpdateEvent{SyncStatus::finished, {}, {}, {}});
        // A clean-up started by these would have run its reads and writes by now.
        QVERIFY(quill_test::drainEventBus());
        quill_test::settleDatabase(4);
        QCOMPARE(bookState("old5"), QString("trash"));
        QCOMPARE(bookState("new0"), QString("trash"));

        // A new "started" must wipe out the error of the run before, or this run would not count
        // as successful either.
        eventBus().fire(SyncStateUpdateEvent{SyncStatus::started, {}, {}, {}});
        eventBus().fire(SyncStateUpdateEvent{SyncStatus::finished, {}, {}, {}});
        // The event starts the pass and leaves no task to await, so the result is polled for. The
        // full pass now takes both kinds: new0 with usn 0 disappears, old5 with usn 5 becomes a
        // tombstone.
        QTRY_COMPARE(bookState("new0"), QString("gone"));
        QTRY_COMPARE(bookState("old5"), QString("tombstone dirty"));
        QCOMPARE(chapterState("c5"), QString("tombstone dirty"));
    }

    void remainingTime_data() {
        QTest::addColumn<int>("level");  // -1 no user, -2 user without level record, -3 no period
        QTest::addColumn<qint64>("age"); // now - deletedAt
        QTest::addColumn<QString>("expected");
        // The retention that applies without a user, without a level or without a usable period.
        // Rows written as month minus something name the time that is left, not the age.
        const qint64 month = 30 * day;
        // The largest whole unit is shown and the rest is cut off: 3 days and 5 hours left give 3
        // days.
        QTest::newRow("3d5h") << -1 << month - (3 * day + 5 * hour) << "3天";
        QTest::newRow("5h30m") << -1 << month - (5 * hour + 30 * minute) << "5小时";
        QTest::newRow("40m10s") << -1 << month - (40 * minute + 10000) << "40分钟";
        // Less than a minute still reads as zero minutes. The text changes to expired when nothing
        // at all is left, as the row with exactly 30 days shows.
        QTest::newRow("30s") << -1 << month - 30000 << "0分钟";
        QTest::newRow("1ms") << -1 << month - 1 << "0分钟";
        QTest::newRow("exactly the period") << -1 << month << "已过期";
        QTest::newRow("past the period") << -1 << month + 1 << "已过期";
        QTest::newRow("just trashed") << -1 << qint64(0) << "30天";
        // A period set by the level replaces the 30 days: 7 - 6 leaves one day.
        QTest::newRow("level 7, 6 days") << 7 << 6 * day << "1天";
        QTest::newRow("level 7, 7 days") << 7 << 7 * day << "已过期";
        QTest::newRow("level 90") << 90 << 60 * day << "30天";
        QTest::newRow("no level record") << -2 << 29 * day << "1天";
        QTest::newRow("level without period") << -3 << 29 * day << "1天";
        // A period below one day would empty the trash at once; it counts as none.
        QTest::newRow("period 0") << 0 << 29 * day << "1天";
        QTest::newRow("negative period") << -5 << 29 * day << "1天";
    }

    void remainingTime() {
        QFETCH(int, level);
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        ManualClock clock(start);
        // The codes -1, -2 and -3 choose a kind of user. The values 0 and -5 match none of them
        // and go into the level as its period, which is how the rows with an unusable period are
        // made.
        if (level == -2)
            setTrashPeriod(std::nullopt, false);
        else if (level == -3)
            setTrashPeriod(std::nullopt);
        else if (level != -1)
            setTrashPeriod(level);
        QCOMPARE(TrashUtil::getRemainingTime(now - age), expected);
    }

    void listsNewestDeletionFirst() {
        addBook("old", 0, now - 3 * day);
        addBook("new", 0, now - day);
        addBook("live", 0, 0);
        addBook("stone", 0, now - 2 * day);
        // Only expunged changes, so this row still has a deletion time between the other two. It
        // would be listed in the middle if the query looked at deletedAt alone.
        awaitTask(TBBase().rawUpdate("UPDATE book SET expunged=1 WHERE id='stone'"));
        addChapter("c1", "live", "", 0, now - 5 * day);
        addChapter("c2", "live", "", 0, now - day);
        // Its book is in the trash as well. The chapter still appears in the list of all deleted
        // chapters, in its place by time: 1, 2 and 5 days ago give c2, c3, c1.
        addChapter("c3", "old", "", 0, now - 2 * day);
        addChapter("c4", "live", "", 0, 0);

        QStringList ids;
        for (const auto& b : awaitTask(TrashUtil::instance().getDeletedBooks()))
            ids << b->id;
        QCOMPARE(ids, (QStringList{"new", "old"}));
        ids.clear();
        for (const auto& c : awaitTask(TrashUtil::instance().getAllDeletedChapters())) {
            ids << c->id;
            // The chapters were stored with text, so an empty content shows that the list leaves
            // it out.
            QVERIFY(c->content.isEmpty());
        }
        QCOMPARE(ids, (QStringList{"c2", "c3", "c1"}));
        ids.clear();
        for (const auto& c : awaitTask(TrashUtil::instance().getDeletedChaptersByBookId("live")))
            ids << c->id;
        QCOMPARE(ids, (QStringList{"c2", "c1"}));
    }

    // Expired items go (never-synced ones physically, synced ones as tombstones for the next push);
    // the rest stays; each event is posted once per pass that removed something.
    void cleanUpExpired() {
        ManualClock clock(start);
        addBook("A", 0, now - 31 * day); // never synced, expired
        addVolume("vA", "A", 0, 0);
        // Neither trashed nor expired itself; it goes because its book goes.
        addChapter("cA1", "A", "vA", 0, 0);
        // Expired on its own and also part of an expired book. It is removed with the book and
        // does not count among the expired chapters, which is why the chapter total below is 2 and
        // not 3.
        addChapter("cA2", "A", "", 0, now - 40 * day);
        addHistory("cA1");
        // An age equal to the period already counts as expired, so 30 days to the millisecond is
        // enough.
        addBook("B", 5, now - 30 * day); // synced, expired to the millisecond
        addVolume("vB", "B", 3, 0);
        addChapter("cB1", "B", "vB", 3, 0);
        // Never synced inside a synced book. The choice between removal and tombstone is made for
        // each row by its own usn: cB2 disappears while cB1 and vB stay as tombstones.
        addChapter("cB2", "B", "vB", 0, 0);
        addBook("C", 0, now - 29 * day); // not yet
        addChapter("cC", "C", "", 0, 0);
        addBook("D", 2, 0); // live
        addChapter("cD1", "D", "", 2, now - 31 * day);
        addChapter("cD2", "D", "", 0, now - 31 * day);
        addHistory("cD2");
        addChapter("cD3", "D", "", 0, now - day);
        addChapter("cD4", "D", "", 0, 0);

        int bookEvents = 0;
        int chapterEvents = 0;
        auto onBooks = eventBus().on<AutoCleanBookTrashEvent>([&](const auto&) { ++bookEvents; });
        auto onChapters = eventBus().on<AutoCleanChapterTrashEvent>([&](const auto&) { ++chapterEvents; });

        LogCapture log;
        TrashUtil trash(1h, 1h);
        awaitTask(trash.checkTrashData());
        // Delivers the events the pass has posted, so that the counters are up to date before they
        // are compared.
        QCoreApplication::processEvents();

        QCOMPARE(bookState("A"), QString("gone"));
        QCOMPARE(volumeState("vA"), QString("gone"));
        QCOMPARE(chapterState("cA1"), QString("gone"));
        QCOMPARE(chapterState("cA2"), QString("gone"));
        QCOMPARE(historyCount("cA1"), qint64(1)); // a book's removal leaves the history alone

        QCOMPARE(bookState("B"), QString("tombstone dirty"));
        QCOMPARE(volumeState("vB"), QString("tombstone dirty"));
        QCOMPARE(chapterState("cB1"), QString("tombstone dirty"));
        QCOMPARE(chapterState("cB2"), QString("gone"));

        QCOMPARE(bookState("C"), QString("trash"));
        QCOMPARE(chapterState("cC"), QString("live"));
        QCOMPARE(bookState("D"), QString("live"));
        QCOMPARE(chapterState("cD1"), QString("tombstone dirty"));
        QCOMPARE(chapterState("cD2"), QString("gone"));
        // A chapter removed on its own takes its history along, unlike cA1, which went with its
        // book.
        QCOMPARE(historyCount("cD2"), qint64(0));
        QCOMPARE(chapterState("cD3"), QString("trash"));
        QCOMPARE(chapterState("cD4"), QString("live"));

        // One event for the whole pass, although two books were removed.
        QCOMPARE(bookEvents, 1);
        QCOMPARE(chapterEvents, 1);
        QCOMPARE(log.count("清理过期书籍，id=A，书籍名称=书A"), 1);
        QCOMPARE(log.count("清理过期书籍，id=B，书籍名称=书B"), 1);
        QCOMPARE(log.count("清理过期章节:cD1，标题=章cD1"), 1);
        QCOMPARE(log.count("清理了2条过期书籍数据"), 1);
        // The two are cD1 and cD2. Chapters that went with book A or B are not part of this
        // figure.
        QCOMPARE(log.count("清理了2条过期章节数据"), 1);

        // An hour later nothing has expired: a pass without removals posts nothing.
        clock.advance(hour);
        log.clear();
        awaitTask(trash.checkTrashData());
        QCoreApplication::processEvents();
        QCOMPARE(bookEvents, 1);
        QCOMPARE(chapterEvents, 1);
        QCOMPARE(log.count("清理了"), 0);

        // The retention follows the user logged in at the time of the check.
        setTrashPeriod(7);
        awaitTask(trash.checkTrashData());
        QCoreApplication::processEvents();
        QCOMPARE(bookState("C"), QString("gone"));
        QCOMPARE(chapterState("cC"), QString("gone"));
        QCOMPARE(chapterState("cD3"), QString("trash"));
        QCOMPARE(bookEvents, 2);
        QCOMPARE(chapterEvents, 1);
    }

    // A removal whose transaction fails leaves its rows as they were, is not counted and posts
    // nothing; the pass goes on with the next item.
    void failedRemovalIsSkipped() {
        ManualClock clock(start);
        addBook("D", 0, 0);
        addChapter("bad", "D", "", 0, now - 31 * day);
        addChapter("good", "D", "", 0, now - 32 * day);
        int chapterEvents = 0;
        auto onChapters = eventBus().on<AutoCleanChapterTrashEvent>([&](const auto&) { ++chapterEvents; });

        // The history step fails for every chapter while its table is away.
        awaitTask(TBBase().rawUpdate("ALTER TABLE book_chapter_history RENAME TO history_away"));
        TrashUtil trash(1h, 1h);
        // The failure is reported as false and not thrown. The pass relies on this to carry on
        // with the next chapter.
        QVERIFY(!awaitTask(trash.hardDeleteChapter(*awaitTask(TBChapter().findChapter("bad")))));
        QCOMPARE(chapterState("bad"), QString("trash"));
        awaitTask(trash.checkTrashData());
        QCoreApplication::processEvents();
        QCOMPARE(chapterEvents, 0);
        QCOMPARE(chapterState("good"), QString("trash"));
        // The table has to return under its own name for the retry below, and also because init
        // deletes from it before the next test.
        awaitTask(TBBase().rawUpdate("ALTER TABLE history_away RENAME TO book_chapter_history"));

        // A failed removal leaves no trace in the object, so the next pass finds both chapters
        // expired again. Both go in one pass, hence one event.
        awaitTask(trash.checkTrashData());
        QCoreApplication::processEvents();
        QCOMPARE(chapterState("bad"), QString("gone"));
        QCOMPARE(chapterState("good"), QString("gone"));
        QCOMPARE(chapterEvents, 1);
    }

    // A pass that starts while another is still running does nothing: both would otherwise
    // remove, log and count the same items.
    void overlappingPassesRunOnce() {
        ManualClock clock(start);
        addBook("A", 0, now - 31 * day);
        addBook("B", 0, now - 32 * day);
        int bookEvents = 0;
        auto onBooks = eventBus().on<AutoCleanBookTrashEvent>([&](const auto&) { ++bookEvents; });
        LogCapture log;
        TrashUtil trash(1h, 1h);
        // Neither call is awaited yet. The first is suspended on its database work when the second
        // begins, and that is the overlap the test needs.
        auto first = trash.checkTrashData();
        auto second = trash.checkTrashData();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCoreApplication::processEvents();
        QCOMPARE(bookState("A"), QString("gone"));
        QCOMPARE(bookState("B"), QString("gone"));
        QCOMPARE(bookEvents, 1);
        // One line for each book. Had the second pass worked through the same list, there would be
        // more than two.
        QCOMPARE(log.count("清理过期书籍"), 2);
        QCOMPARE(log.count("清理了2条过期书籍数据"), 1);
    }

    // The pass reads its lists once; a book restored (by the user or a pull) before its turn
    // comes must survive it with its volumes and chapters.
    void restoredDuringThePassSurvives() {
        ManualClock clock(start);
        // Both books are past 30 days, so both are in the list that the pass reads at the start. B
        // is the one restored in between.
        addBook("A", 3, now - 32 * day);
        addBook("B", 3, now - 31 * day);
        addVolume("vB", "B", 3, 0);
        addChapter("cB", "B", "vB", 3, 0);
        LogCapture log;
        TrashUtil trash(1h, 1h);
        // The database is held until both are queued, so that the restore lands behind the
        // pass's first read and ahead of its removals.
        auto gate = std::make_shared<QSemaphore>(0);
        auto held = DbWorker::run([gate] { gate->acquire(); });
        // Queues the pass's read behind the blocked job. Its removals can be queued only once that
        // read has come back through the event loop, and by then the restore on the next line is
        // already waiting in front of them.
        auto pass = trash.checkTrashData();
        auto restore = TBBook().restoreBook(QStringLiteral("B"));
        gate->release();
        awaitTask(std::move(held));
        awaitTask(std::move(pass));
        awaitTask(std::move(restore));
        QCOMPARE(bookState("A"), QString("tombstone dirty"));
        // Dirty because of the restore, which has to be pushed. The volume and the chapter were
        // not in the trash themselves and come out exactly as they were stored.
        QCOMPARE(bookState("B"), QString("live dirty"));
        QCOMPARE(volumeState("vB"), QString("live"));
        QCOMPARE(chapterState("cB"), QString("live"));
        // B was in the list but had been restored by its turn, so it is neither removed nor
        // counted.
        QCOMPARE(log.count("清理了1条过期书籍数据"), 1);
    }

    // The clean-up's chapter removal decides from the row as stored when its turn comes.
    void expiredChapterRemovalRechecks_data() {
        // removed is the value the call returns, after the state of the row. They are checked
        // separately because "already a tombstone" ends as a tombstone and still has to return
        // false.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("after");
        QTest::newRow("still expired") << "" << true << "tombstone dirty";
        QTest::newRow("restored") << "UPDATE book_chapter SET deletedAt=0 WHERE id='c'" << false << "live";
        // The row stays without the dirty mark: nothing was done to it, so there is nothing new to
        // push.
        QTest::newRow("already a tombstone")
            << "UPDATE book_chapter SET expunged=1 WHERE id='c'" << false << "tombstone";
        // Deleted one day ago, which is later than the limit of now minus 30 days. The chapter is
        // in the trash again, but its time has started over.
        QTest::newRow("trashed again later")
            << QString("UPDATE book_chapter SET deletedAt=%1 WHERE id='c'").arg(now - day) << false
            << "trash";
    }

    void expiredChapterRemovalRechecks() {
        QFETCH(QString, change);
        QFETCH(bool, removed);
        QFETCH(QString, after);
        ManualClock clock(start);
        addBook("D", 2, 0);
        addChapter("c", "D", "", 3, now - 31 * day);
        // Stands for a change made after the pass read its list and before this chapter's turn.
        if (!change.isEmpty())
            awaitTask(TBBase().rawUpdate(change));
        TrashUtil trash(1h, 1h);
        // The second argument is the limit: a deletion at or before it has expired. The chapter
        // was deleted 31 days ago and the limit lies 30 days back, so the unchanged row is
        // removed.
        QCOMPARE(awaitTask(trash.removeExpiredChapter(QStringLiteral("c"), now - 30 * day, false)), removed);
        QCOMPARE(chapterState("c"), after);
    }

    // The first check runs after the first delay, the next ones on every interval.
    void schedule() {
        // Runs on the real clock, as the delays are real. A deletion time of 1 is one millisecond
        // after the epoch and therefore long expired.
        addBook("D", 0, 0);
        addChapter("c1", "D", "", 0, 1);
        TrashUtil trash(20ms, 80ms);
        QTRY_COMPARE(chapterState("c1"), QString("gone"));
        // Added once c1 has gone, so the first check has already read its list. Only a repeated
        // check can still find c2.
        addChapter("c2", "D", "", 0, 1);
        QTRY_COMPARE(chapterState("c2"), QString("gone"));
    }

    void hardDeleteChapter_data() {
        QTest::addColumn<qint64>("chapterUsn");
        QTest::addColumn<qint64>("volumeUsn");
        QTest::addColumn<bool>("volumeTrashed");
        QTest::addColumn<bool>("sibling"); // another row (a tombstone) still names the volume
        QTest::addColumn<QString>("chapterAfter");
        QTest::addColumn<QString>("volumeAfter");
        // A synced chapter stays behind as a tombstone that still names the volume, so the volume
        // is kept.
        QTest::newRow("synced chapter keeps its trashed volume")
            << qint64(4) << qint64(0) << true << false << "tombstone dirty"
            << "trash";
        // Here the row really disappears and no other names the volume. A trashed volume then
        // follows by its own usn: removed at 0, turned into a tombstone at 3 in the next row.
        QTest::newRow("never-synced last chapter takes the volume")
            << qint64(0) << qint64(0) << true << false << "gone"
            << "gone";
        QTest::newRow("synced volume becomes a tombstone")
            << qint64(0) << qint64(3) << true << false << "gone"
            << "tombstone dirty";
        QTest::newRow("a tombstone still names the volume")
            << qint64(0) << qint64(0) << true << true << "gone"
            << "trash";
        // Being left without chapters does not remove a volume that the user has not deleted.
        QTest::newRow("live volume stays") << qint64(0) << qint64(0) << false << false << "gone"
                                           << "live";
    }

    void hardDeleteChapter() {
        QFETCH(qint64, chapterUsn);
        QFETCH(qint64, volumeUsn);
        QFETCH(bool, volumeTrashed);
        QFETCH(bool, sibling);
        QFETCH(QString, chapterAfter);
        QFETCH(QString, volumeAfter);
        addBook("b", 0, 0);
        addVolume("v", "b", volumeUsn, volumeTrashed ? now - day : 0);
        // Only one day in the trash. Deleting by hand does not ask whether the period has passed;
        // that check belongs to removeExpiredChapter.
        const ChapterEntity chapter = addChapter("c", "b", "v", chapterUsn, now - day);
        if (sibling) {
            addChapter("s", "b", "v", 2, now - day);
            // The sibling becomes a tombstone through SQL, so the code under test meets it as an
            // existing row and has no part in making it.
            awaitTask(TBBase().rawUpdate("UPDATE book_chapter SET expunged=1 WHERE id='s'"));
        }
        addHistory("c");
        addHistory("c");

        QVERIFY(awaitTask(TrashUtil::instance().hardDeleteChapter(chapter)));
        QCOMPARE(chapterState("c"), chapterAfter);
        QCOMPARE(volumeState("v"), volumeAfter);
        // The history goes in both cases, also when the chapter itself remains as a tombstone.
        QCOMPARE(historyCount("c"), qint64(0));
    }

    void restoreChapter() {
        addBook("b", 0, 0);
        addVolume("trashed", "b", 1, now - day);
        addVolume("live", "b", 1, 0);
        const ChapterEntity inTrashed = addChapter("c1", "b", "trashed", 1, now - day);
        const ChapterEntity inLive = addChapter("c2", "b", "live", 1, now - day);

        // The volume comes back together with the chapter, which would otherwise be live inside a
        // volume that is still in the trash. Both are marked dirty so that the next push carries
        // them.
        QVERIFY(awaitTask(TrashUtil::instance().restoreChapter(inTrashed)));
        QCOMPARE(chapterState("c1"), QString("live dirty"));
        QCOMPARE(volumeState("trashed"), QString("live dirty"));

        QVERIFY(awaitTask(TrashUtil::instance().restoreChapter(inLive)));
        QCOMPARE(chapterState("c2"), QString("live dirty"));
        QCOMPARE(volumeState("live"), QString("live")); // untouched
    }

    void deleteVolume_data() {
        QTest::addColumn<qint64>("volumeUsn");
        QTest::addColumn<int>("liveChapters");
        QTest::addColumn<bool>("trashedChapter"); // a chapter of the volume already in the trash
        QTest::addColumn<QString>("volumeAfter");
        // An empty volume has nothing to bring back and skips the trash. Its usn decides what is
        // left of it: nothing at 0, a tombstone at 6.
        QTest::newRow("empty, never synced") << qint64(0) << 0 << false << "gone";
        QTest::newRow("empty, synced") << qint64(6) << 0 << false << "tombstone dirty";
        // The usn is 0 here too, yet the volume goes to the trash and is not removed, because its
        // chapters go there with it and can be restored into it.
        QTest::newRow("with chapters") << qint64(0) << 2 << false << "trash dirty";
        // A chapter that was trashed earlier is enough to keep the volume, even if no live one is
        // left.
        QTest::newRow("only trashed chapters") << qint64(0) << 0 << true << "trash dirty";
    }

    void deleteVolume() {
        QFETCH(qint64, volumeUsn);
        QFETCH(int, liveChapters);
        QFETCH(bool, trashedChapter);
        QFETCH(QString, volumeAfter);
        // With the clock standing still, the deletion time of the chapters can be compared with
        // now exactly.
        ManualClock clock(start);
        addBook("b", 0, 0);
        addVolume("v", "b", volumeUsn, 0);
        VolumeEntity volume = *awaitTask(TBVolume().findVolume("v"));
        for (int i = 0; i < liveChapters; ++i)
            volume.chapterList << std::make_shared<ChapterEntity>(
                addChapter(QString::number(i), "b", "v", 1, 0));
        // Stored in the database but not added to chapterList. deleteVolume therefore cannot judge
        // from the list it is given whether the volume is empty.
        if (trashedChapter)
            addChapter("old", "b", "v", 1, now - day);
        // Same book but outside the volume; it shows that the deletion is limited to the volume's
        // own chapters.
        addChapter("other", "b", "", 1, 0);

        QVERIFY(awaitTask(TrashUtil::instance().deleteVolume(volume)));
        QCOMPARE(volumeState("v"), volumeAfter);
        for (int i = 0; i < liveChapters; ++i) {
            QCOMPARE(chapterState(QString::number(i)), QString("trash dirty"));
            QCOMPARE(awaitTask(TBChapter().findChapter(QString::number(i)))->deletedAt, now);
        }
        QCOMPARE(chapterState("other"), QString("live"));
    }

    void deleteGroup_data() {
        QTest::addColumn<qint64>("groupUsn");
        QTest::addColumn<QString>("groupAfter");
        QTest::newRow("never synced") << qint64(0) << "gone";
        QTest::newRow("synced") << qint64(4) << "tombstone dirty";
    }

    void deleteGroup() {
        QFETCH(qint64, groupUsn);
        QFETCH(QString, groupAfter);
        addGroup("g", groupUsn);
        addGroup("h", 1);
        addBook("in1", 1, 0, "g");
        // Already in the trash, and it must lose its group all the same. Otherwise restoring it
        // later would return it to a group that no longer exists.
        addBook("in2", 1, now - day, "g");
        addBook("elsewhere", 1, 0, "h");
        GroupEntity group = *awaitTask(TBGroup().findGroup("g"));

        QVERIFY(awaitTask(TrashUtil::instance().deleteGroup(group)));
        QCOMPARE(state("book_group", "g"), groupAfter);
        QCOMPARE(state("book_group", "h"), QString("live"));
        for (const QString id : {"in1", "in2"}) {
            const BookPtr book = awaitTask(TBBook().findBook(id, false));
            QCOMPARE(book->groupId, QString());
            // Leaving the group is a change to the book, which the next push has to send. The book
            // in group h stays at 0 because nothing about it was written.
            QCOMPARE(book->dirty, qint64(1));
        }
        // Deleting the group detaches its books and does nothing else to them: in2 stays in the
        // trash and is not brought back.
        QCOMPARE(bookState("in2"), QString("trash dirty"));
        const BookPtr other = awaitTask(TBBook().findBook("elsewhere", false));
        QCOMPARE(other->groupId, QString("h"));
        QCOMPARE(other->dirty, qint64(0));
    }
};

QUILL_TEST_MAIN(TestTrashUtil)
#include "tst_trash_util.moc"
