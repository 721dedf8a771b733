#include "base/clock.h"
#include "base/log_util.h"
#include "base/timing_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "pages/book/logics/chapter_save_queue.h"
#include "pages/book/logics/editor_intervals.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/batch_chapters.h"
#include "support/held_worker.h"
#include "support/log_capture.h"
#include "support/recording_editor_presenter.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using quill_test::awaitTask;
using quill_test::storedChapter;

namespace {
const QDateTime saveQueueStart(QDate(2026, 3, 1), QTime(10, 0));
} // namespace

// A pane's save queue against the database, without the pane: the test holds the shown chapter
// and changes its texts as the pane's fields would.
class TestChapterSaveQueue : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    RecordingEditorPresenter presenter;
    ChapterPtr shown;
    // The newer rows the queue handed back instead of writing over them.
    QList<ChapterPtr> conflicts;
    std::unique_ptr<ChapterSaveQueue> queue;

    // As the pane does after an edit; then the window paints, and a save let through by the
    // throttle starts.
    void type(const QString& text) {
        shown->content += text;
        queue->schedule();
        QCoreApplication::sendPostedEvents();
    }
    void erase(int count) {
        shown->content.chop(count);
        queue->schedule();
        QCoreApplication::sendPostedEvents();
    }
    // The database refuses every change of a chapter with that reason, until allowWrites().
    void refuseWrites(const QString& reason = QStringLiteral("database or disk is full")) {
        awaitTask(TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON book_chapter "
                                                    "BEGIN SELECT RAISE(ABORT, '%1'); END")
                                         .arg(reason)));
    }
    void allowWrites() { awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER IF EXISTS refuse"))); }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
    }
    // The pane shows chapter c1 as loaded from the store.
    void init() {
        allowWrites();
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter")));
        TimingUtil::reset();
        presenter = RecordingEditorPresenter();
        conflicts.clear();
        ChapterEntity c;
        c.id = QStringLiteral("c1");
        c.bookId = QStringLiteral("b1");
        c.title = QStringLiteral("第一章");
        c.content = QStringLiteral("　　原文");
        c.sort = 1;
        awaitTask(TBChapter().createChapter(c));
        shown = storedChapter(QStringLiteral("c1"));
        ChapterSaveQueue::Pane pane;
        pane.chapter = [this] { return shown; };
        pane.keepConflictingText = [this](QString, ChapterPtr stored) -> QCoro::Task<> {
            conflicts << stored;
            co_return;
        };
        queue = std::make_unique<ChapterSaveQueue>(std::move(pane), &presenter);
        queue->takeBase(*shown);
    }
    void cleanup() {
        queue.reset();
        EditorIntervals::reset();
        LogUtil::enabled = false;
    }

    // The first key is stored at once; the keys of the next 500 ms become one trailing save with
    // the newest text.
    void throttleCoalesces() {
        ManualClock clock(saveQueueStart);
        LogUtil::enabled = true;
        LogCapture log;
        type(QStringLiteral("一"));
        QTRY_COMPARE(storedChapter("c1")->content, QStringLiteral("　　原文一"));
        QVERIFY(!queue->hasUnsavedText());

        for (const QString key : {"二", "三", "四"}) {
            clock.advance(100);
            type(key);
        }
        QVERIFY(queue->hasPending());
        QVERIFY(queue->hasUnsavedText());
        // A save started by those keys would have been queued before this read.
        QCOMPARE(storedChapter("c1")->content, QStringLiteral("　　原文一"));
        clock.advance(500);
        TimingUtil::runDue();
        QTRY_COMPARE(storedChapter("c1")->content, QStringLiteral("　　原文一二三四"));
        QTRY_VERIFY(!queue->hasUnsavedText());
        QCOMPARE(log.count(QStringLiteral("保存章节内容")), 2);
        QCOMPARE(storedChapter("c1")->dirty, 1);
        QCOMPARE(shown->dirty, 1);
    }

    // A refused save keeps the text in the chapter, says why, and is retried until the database
    // takes it: the notice comes and goes once.
    void failedSaveKeepsTheTextAndRetries() {
        EditorIntervals::saveRetryMs = 10;
        EditorIntervals::saveRetryMaxMs = 40;
        QSignalSpy notices(queue.get(), &ChapterSaveQueue::failureChanged);
        refuseWrites();
        LogUtil::enabled = true;
        LogCapture log;
        type(QStringLiteral("甲"));
        QTRY_VERIFY(queue->failure().startsWith(QStringLiteral("保存失败：磁盘空间已满")));
        QTRY_VERIFY(log.count(QStringLiteral("runTransaction 失败")) >= 3);
        QVERIFY(queue->hasUnsavedText());
        QCOMPARE(shown->content, QStringLiteral("　　原文甲"));
        QCOMPARE(storedChapter("c1")->content, QStringLiteral("　　原文"));
        QCOMPARE(notices.size(), 1);

        allowWrites();
        QTRY_COMPARE(storedChapter("c1")->content, QStringLiteral("　　原文甲"));
        QTRY_VERIFY(queue->failure().isEmpty());
        QVERIFY(!queue->hasUnsavedText());
        QCOMPARE(notices.size(), 2);
    }

    // Leaving waits for the saves on their way and stores what waits in the throttle. Typed and
    // erased while the typed text is being written: the shown text equals the base, but the older
    // save would land on top of it, so it is still unsaved and stored again after it.
    // The save a key lets through starts once the window has painted that key (Qt posts the
    // paint at a low priority, before the save is asked for). A flush starts it at once, and
    // leaving the chapter drops it with what waits in the throttle.
    void aSaveStartsAfterThePaint_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("event loop") << "loop";
        QTest::newRow("flush") << "flush";
        QTest::newRow("cancel") << "cancel";
    }
    void aSaveStartsAfterThePaint() {
        QFETCH(QString, then);
        struct Paint : QObject {
            ChapterSaveQueue* queue = nullptr;
            std::optional<bool> pendingAtPaint;
            void customEvent(QEvent*) override { pendingAtPaint = queue->hasPending(); }
        } paint;
        paint.queue = queue.get();
        QCoreApplication::postEvent(&paint, new QEvent(QEvent::User), Qt::LowEventPriority);
        shown->content += QStringLiteral("甲");
        queue->schedule();
        QVERIFY(queue->hasPending());
        if (then == QLatin1String("flush")) {
            queue->flush();
            QVERIFY(!queue->hasPending());
        } else if (then == QLatin1String("cancel")) {
            queue->cancelPending();
            QVERIFY(!queue->hasPending());
        }
        QTRY_VERIFY(paint.pendingAtPaint.has_value());
        QCOMPARE(*paint.pendingAtPaint, then == QLatin1String("loop"));
        if (then == QLatin1String("cancel")) {
            QCoreApplication::sendPostedEvents();
            QVERIFY(queue->hasUnsavedText()); // nothing started: the text is still the pane's alone
            QCOMPARE(storedChapter("c1")->content, QStringLiteral("　　原文"));
            return;
        }
        QTRY_VERIFY(!queue->hasUnsavedText());
        QCOMPARE(storedChapter("c1")->content, QStringLiteral("　　原文甲"));
    }

    void leavingWaitsForTheSaveInFlight_data() {
        QTest::addColumn<bool>("eraseAgain");
        QTest::addColumn<QString>("left");
        QTest::newRow("typed on") << false << "　　原文甲乙";
        QTest::newRow("typed and erased") << true << "　　原文";
    }
    void leavingWaitsForTheSaveInFlight() {
        QFETCH(bool, eraseAgain);
        QFETCH(QString, left);
        ManualClock clock(saveQueueStart); // the second edit waits in the throttle
        HeldWorker worker;
        type(QStringLiteral("甲")); // its save waits behind the held worker
        if (eraseAgain)
            erase(1);
        else
            type(QStringLiteral("乙"));
        QCOMPARE(shown->content, left);
        QVERIFY(queue->hasPending());
        QVERIFY(queue->hasUnsavedText());

        auto leaving = queue->storeBeforeLeaving();
        QVERIFY(!leaving.isReady());
        worker.release();
        QVERIFY(awaitTask(std::move(leaving)));
        QCOMPARE(storedChapter("c1")->content, left);
        QVERIFY(!queue->hasPending());
        QVERIFY(!queue->hasUnsavedText());
        QVERIFY(presenter.unsavedPrompts.isEmpty());
    }

    // Leaving text that cannot be stored asks the author: keeping on editing stays (the text
    // still unsaved, the notice shown), their other answers let it go.
    void leavingAFailedSaveAsks_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("keep editing") << int(UnsavedChoice::keepEditing) << false;
        QTest::newRow("exported") << int(UnsavedChoice::exported) << true;
        QTest::newRow("discard") << int(UnsavedChoice::discard) << true;
    }
    void leavingAFailedSaveAsks() {
        QFETCH(int, choice);
        QFETCH(bool, leaves);
        EditorIntervals::saveRetryMs = 60000; // no retry while the test asks
        presenter.unsavedChoice = UnsavedChoice(choice);
        refuseWrites();
        type(QStringLiteral("甲"));
        QTRY_VERIFY(!queue->failure().isEmpty());

        QCOMPARE(awaitTask(queue->storeBeforeLeaving()), leaves);
        QCOMPARE(presenter.unsavedPrompts.size(), 1);
        QVERIFY(presenter.unsavedPrompts[0].reason.startsWith(QStringLiteral("保存失败：磁盘空间已满")));
        QCOMPARE(presenter.unsavedPrompts[0].content, QStringLiteral("　　原文甲"));
        QCOMPARE(queue->hasUnsavedText(), !leaves);
        QCOMPARE(queue->failure().isEmpty(), leaves);
        QCOMPARE(storedChapter("c1")->content, QStringLiteral("　　原文"));
    }

    // A text stored over the base meanwhile (a pull) is never written over: the pane gets the
    // stored row to show, and keeps its own text elsewhere.
    void newerStoredTextIsHandedBack() {
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("UPDATE book_chapter SET content = '　　别处' WHERE id = 'c1'")));
        type(QStringLiteral("甲"));
        QTRY_COMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts[0]->content, QStringLiteral("　　别处"));
        QCOMPARE(storedChapter("c1")->content, QStringLiteral("　　别处"));
    }
};

QUILL_TEST_MAIN(TestChapterSaveQueue)
#include "tst_chapter_save_queue.moc"
