#include "base/clock.h"
#include "data/local/tb_chapter_history.h"
#include "pages/book/logics/chapter_snapshot_keeper.h"
#include "pages/book/logics/editor_intervals.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/held_worker.h"
#include "support/test_env.h"

#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
ChapterPtr snapshotChapter(const QString& id, const QString& content) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = id;
    c->bookId = QStringLiteral("b1");
    c->title = QStringLiteral("第一章");
    c->content = content;
    c->wordCount = content.size();
    return c;
}
} // namespace

// A pane's history snapshots against the database, without the pane: the test holds the shown
// chapter.
class TestChapterSnapshotKeeper : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ChapterPtr shown;
    std::unique_ptr<ChapterSnapshotKeeper> keeper;

    QList<HistoryEntity> snapshots(const QString& id) {
        return awaitTask(TBChapterHistory().findHistoryListByChapterId(id));
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened); }
    void init() {
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter_history")));
        shown = snapshotChapter(QStringLiteral("c1"), QStringLiteral("　　有字"));
        keeper = std::make_unique<ChapterSnapshotKeeper>([this] { return shown; });
    }
    void cleanup() {
        keeper.reset();
        EditorIntervals::reset();
    }

    // Quick edits start a second snapshot while the first is still being written: both would find
    // no newer one and store the same text twice. A snapshot of another chapter is not held up.
    void oneSnapshotInFlightPerChapter() {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        HeldWorker worker;
        auto first = keeper->keep();
        auto second = keeper->keep();
        QVERIFY(second.isReady());
        QVERIFY(!first.isReady());
        const ChapterPtr c1 = shown;
        shown = snapshotChapter(QStringLiteral("c2"), QStringLiteral("　　别章"));
        auto other = keeper->keep();
        QVERIFY(!other.isReady());
        worker.release();
        awaitTask(std::move(first));
        awaitTask(std::move(other));
        QCOMPARE(snapshots("c1").size(), 1);
        QCOMPARE(snapshots("c2").size(), 1);

        // Once written, the chapter takes snapshots again (none of an unchanged text).
        shown = c1;
        awaitTask(keeper->keep());
        QCOMPARE(snapshots("c1").size(), 1);
        clock.advance(1000);
        shown->content += QStringLiteral("了");
        shown->wordCount += 1;
        awaitTask(keeper->keep());
        QCOMPARE(snapshots("c1").size(), 2);
    }

    // The first edit of a chapter without any snapshot keeps one at once while the step runs; a
    // chapter with one, an empty chapter or a stopped step keeps none.
    void firstEditKeepsOneSnapshot_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("stepRunning");
        QTest::addColumn<bool>("hadOne");
        QTest::addColumn<int>("kept");
        QTest::newRow("none yet") << "　　有字" << true << false << 1;
        QTest::newRow("step stopped") << "　　有字" << false << false << 0;
        QTest::newRow("has one") << "　　有字" << true << true << 1;
        QTest::newRow("empty chapter") << "" << true << false << 0;
    }
    void firstEditKeepsOneSnapshot() {
        QFETCH(QString, content);
        QFETCH(bool, stepRunning);
        QFETCH(bool, hadOne);
        QFETCH(int, kept);
        shown = snapshotChapter(QStringLiteral("c1"), content);
        if (hadOne) {
            HistoryEntity h;
            h.chapterId = QStringLiteral("c1");
            h.title = QStringLiteral("旧");
            h.content = QStringLiteral("旧文");
            h.wordCount = 2;
            awaitTask(TBChapterHistory().createHistory(h));
        }
        if (stepRunning)
            keeper->restartStep();
        QCOMPARE(keeper->isStepActive(), stepRunning);
        awaitTask(keeper->keepFirst());
        QCOMPARE(snapshots("c1").size(), kept);
        // Asked once: later edits find it known.
        awaitTask(keeper->keepFirst());
        QCOMPARE(snapshots("c1").size(), kept);
        keeper->stop();
        QVERIFY(!keeper->isStepActive());
    }
};

QUILL_TEST_MAIN(TestChapterSnapshotKeeper)
#include "tst_chapter_snapshot_keeper.moc"
