#include "base/string_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/chapter_batch_edit_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/batch_chapters.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QSignalSpy>

using quill_test::awaitTask;
using quill_test::shortIds;
using quill_test::storeBatchBook;
using quill_test::storedChapter;

namespace {

// The chapter of the mode's copy with this short id ("a1", "l2", ...).
ChapterPtr chapterOf(const ChapterBatchEditLogic& logic, const QString& shortId) {
    const QString id = logic.bookId() + "-" + shortId;
    for (const auto& volume : logic.book()->volumeList)
        for (const auto& c : volume->chapterList)
            if (c->id == id)
                return c;
    for (const auto& c : logic.book()->chapterList)
        if (c->id == id)
            return c;
    return nullptr;
}

// Selects those of the chapters that the copy still holds.
void selectChapters(ChapterBatchEditLogic& logic, const QStringList& chapters) {
    for (const QString& id : chapters)
        if (const ChapterPtr chapter = chapterOf(logic, id))
            logic.toggleChapter(chapter);
}

// A trigger that makes the database refuse a statement on chapter rows ("UPDATE", "INSERT"),
// for the rows matched by `when` if given.
void refuse(const QString& statement, const QString& when) {
    awaitTask(TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON book_chapter %2 "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                     .arg(statement, when.isEmpty() ? QString() : "WHEN " + when)));
}

void allow() {
    awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER IF EXISTS refuse")));
}
} // namespace

class TestChapterBatchEditLogic : public QObject {
    Q_OBJECT

    ControllerRegistry& registry = ControllerRegistry::instance();

    // The mode over a freshly seeded book, read.
    static std::unique_ptr<ChapterBatchEditLogic> open(const QString& bookId) {
        storeBatchBook(bookId);
        auto logic = std::make_unique<ChapterBatchEditLogic>(bookId);
        awaitTask(logic->reload());
        return logic;
    }

private Q_SLOTS:
    void init() { registry.put(new EditorConfigLogic, {}, true); }
    void cleanup() {
        allow();
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Chapters and volume boxes select in any order; the selection reads in visiting order
    // (volumes, then loose chapters). A volume box fills a partial volume and clears a full one;
    // "全选" selects all, then clears all. A fresh read keeps open volumes open and clears the
    // selection. Trashed chapters and a book that is gone take no part.
    void selectionRules() {
        auto logic = open(QStringLiteral("sel"));
        const VolumePtr a = logic->book()->volumeList.at(0);
        const VolumePtr b = logic->book()->volumeList.at(1);
        QSignalSpy changes(logic.get(), &BaseLogic::changed);
        QVERIFY(!logic->canStartAction());

        selectChapters(*logic, {"l2"});
        logic->toggleVolumeSelection(b);
        QCOMPARE(shortIds(logic->selectedChapters(), "sel"), (QStringList{"b1", "l2"}));
        selectChapters(*logic, {"a2"});
        QCOMPARE(shortIds(logic->selectedChapters(), "sel"), (QStringList{"a2", "b1", "l2"}));
        logic->toggleVolumeSelection(a);
        QCOMPARE(shortIds(logic->selectedChapters(), "sel"), (QStringList{"a1", "a2", "b1", "l2"}));
        logic->toggleVolumeSelection(a);
        QCOMPARE(shortIds(logic->selectedChapters(), "sel"), (QStringList{"b1", "l2"}));
        QVERIFY(logic->canStartAction());
        QVERIFY(!logic->isAllSelected());
        logic->selectAll();
        QCOMPARE(shortIds(logic->selectedChapters(), "sel"), (QStringList{"a1", "a2", "b1", "l1", "l2"}));
        QVERIFY(logic->isAllSelected());
        logic->selectAll();
        QVERIFY(!logic->isSomethingSelected());
        QCOMPARE(changes.count(), 7); // the view redraws after each

        logic->toggleExpand(a);
        selectChapters(*logic, {"l1"});
        awaitTask(logic->reload());
        QVERIFY(logic->book()->volumeList.at(0)->isExpanded);
        QVERIFY(!logic->book()->volumeList.at(1)->isExpanded);
        QVERIFY(!logic->isSomethingSelected());

        ChapterBatchEditLogic gone(QStringLiteral("no-such-book"));
        awaitTask(gone.reload());
        QVERIFY(!gone.book());
        gone.selectAll();
        QVERIFY(!gone.isAllSelected());
        QVERIFY(!gone.canStartAction());
    }

    // A merge stores one new chapter holding each selected chapter's stored title and text in
    // visiting order, last in the last volume that held one of them (after trashed rows too),
    // outside volumes when none did; the originals stay and the selection is cleared.
    void mergeStoresOneNewChapter_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<qint64>("sort");
        QTest::addColumn<QString>("content");
        QTest::newRow("across volumes")
            << QStringList{"b1", "a1"} << "B" << qint64(8) << "标题a1\n内容a1\n标题b1\n内容b1\n";
        QTest::newRow("volume and loose")
            << QStringList{"l1", "a2"} << "A" << qint64(3) << "标题a2\n内容a2\n标题l1\n改过l1\n";
        QTest::newRow("loose only") << QStringList{"l2", "l1"} << "" << qint64(3)
                                    << "标题l1\n改过l1\n标题l2\n内容l2\n";
    }
    void mergeStoresOneNewChapter() {
        QFETCH(QStringList, selection);
        QFETCH(QString, volume);
        QFETCH(qint64, sort);
        QFETCH(QString, content);
        const QString bookId = QStringLiteral("mrg ") + QTest::currentDataTag();
        auto logic = open(bookId);
        // Saved by a pane after the mode read the book.
        ChapterPtr l1 = storedChapter(bookId + "-l1");
        l1->content = QStringLiteral("改过l1");
        awaitTask(TBChapter().updateChapterText(*l1));
        selectChapters(*logic, selection);
        QSignalSpy reads(logic.get(), &ChapterBatchEditLogic::reloaded);

        awaitTask(logic->mergeSelected(QStringLiteral("合集")));
        QCOMPARE(reads.count(), 1);
        const auto all = awaitTask(TBChapter().findChapterList(
            ChapterListFilter{.bookId = bookId, .isDeleted = false, .containsContent = true}));
        QCOMPARE(all.size(), 6);
        ChapterPtr merged;
        for (const auto& c : all)
            if (c->title == QStringLiteral("合集"))
                merged = c;
        QVERIFY(merged);
        QCOMPARE(merged->volumeId, volume.isEmpty() ? QString() : bookId + "-" + volume);
        QCOMPARE(merged->sort, sort);
        QCOMPARE(merged->content, content);
        QCOMPARE(merged->wordCount, StringUtil::getTextContentCount(content));
        QCOMPARE(merged->type, qint64(ChapterEntity::chapterType));
        QCOMPARE(merged->dirty, 1);
        QVERIFY(!logic->isSomethingSelected());
    }

    // A move appends the chapters from elsewhere after the target's last row in visiting order,
    // keeping what a pane stored meanwhile; a chapter already there is not touched. A pane showing
    // a moved chapter takes its new columns. While it stores, no other action starts.
    void moveAppendsAndRefreshesPanes() {
        storeBatchBook(QStringLiteral("mov"));
        BookEntity routeBook;
        routeBook.id = QStringLiteral("mov");
        routeBook.name = QStringLiteral("mov");
        EditorSession session(routeBook);
        QTRY_VERIFY(session.bookEditor()->isReady());
        awaitTask(session.pane("1")->updateEditChapterInfo(QStringLiteral("mov-a2"), true));
        const ChapterPtr before = storedChapter(QStringLiteral("mov-b1"));

        ChapterBatchEditLogic logic(QStringLiteral("mov"));
        awaitTask(logic.reload());
        selectChapters(logic, {"l2", "b1", "a2", "a1"});
        ChapterPtr a2 = storedChapter(QStringLiteral("mov-a2"));
        a2->content = QStringLiteral("窗格存过");
        awaitTask(TBChapter().updateChapterText(*a2));

        auto move = logic.moveSelectedTo(QStringLiteral("mov-B"));
        QVERIFY(!logic.canStartAction());
        awaitTask(logic.mergeSelected(QStringLiteral("合集")));
        awaitTask(std::move(move));

        QCOMPARE(shortIds(logic.book()->volumeList.at(1)->chapterList, "mov"),
                 (QStringList{"b1", "a1", "a2", "l2"}));
        QVERIFY(logic.book()->volumeList.at(0)->chapterList.isEmpty());
        QCOMPARE(shortIds(logic.book()->chapterList, "mov"), QStringList{"l1"}); // no merged chapter
        QCOMPARE(storedChapter("mov-a1")->sort, 8);
        QCOMPARE(storedChapter("mov-a2")->sort, 9);
        QCOMPARE(storedChapter("mov-l2")->sort, 10);
        QCOMPARE(storedChapter("mov-a2")->content, QStringLiteral("窗格存过"));
        const ChapterPtr after = storedChapter(QStringLiteral("mov-b1"));
        QCOMPARE(after->sort, before->sort);
        QCOMPARE(after->updatedAt, before->updatedAt);
        QVERIFY(!logic.isSomethingSelected());
        QTRY_COMPARE(session.pane("1")->chapter()->volumeId, QStringLiteral("mov-B"));
        QCOMPARE(session.pane("1")->chapter()->sort, 9);
    }

    // Delete trashes each chapter, tells the panes of each in visiting order and clears the
    // book's recent chapter only when that one goes.
    void deleteTrashesAndClearsTheRecentChapter() {
        auto logic = open(QStringLiteral("del"));
        QStringList deleted;
        auto sub = EventBus::instance().on<EditorDeleteChapterEvent>(
            [&deleted](const EditorDeleteChapterEvent& e) { deleted << e.chapterId; });
        auto recent = [] {
            return awaitTask(TBBook().findBook(QStringLiteral("del"), false))->recentChapterId;
        };

        selectChapters(*logic, {"l1"});
        awaitTask(logic->deleteSelected());
        QCOMPARE(recent(), QStringLiteral("del-a1"));
        selectChapters(*logic, {"l2", "a1"});
        awaitTask(logic->deleteSelected());
        QTRY_COMPARE(deleted, (QStringList{"del-l1", "del-a1", "del-l2"}));
        for (const char* id : {"del-l1", "del-a1", "del-l2"})
            QVERIFY(storedChapter(id)->deletedAt > 0);
        QCOMPARE(recent(), QString());
        QCOMPARE(shortIds(logic->book()->volumeList.first()->chapterList, "del"), QStringList{"a2"});
        QVERIFY(logic->book()->chapterList.isEmpty());
    }

    // A refused row: a move or a merge stores nothing at all, a delete still trashes the others;
    // each shows its failure once, and the mode takes the next action.
    void refusedRowShowsTheFailure_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("statement"); // what the trigger refuses
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("trashed");
        const QString l2 = QStringLiteral("OLD.id LIKE '%-l2'");
        QTest::newRow("move") << "move"
                              << "UPDATE" << l2 << ChapterBatchEditLogic::moveFailedToast << QStringList{};
        QTest::newRow("merge") << "merge"
                               << "INSERT" << QString() << ChapterBatchEditLogic::mergeFailedToast
                               << QStringList{};
        QTest::newRow("delete") << "delete"
                                << "UPDATE" << l2 << ChapterBatchEditLogic::deleteFailedToast
                                << QStringList{"l1"};
    }
    void refusedRowShowsTheFailure() {
        QFETCH(QString, action);
        QFETCH(QString, statement);
        QFETCH(QString, when);
        QFETCH(QString, toast);
        QFETCH(QStringList, trashed);
        const QString bookId = QStringLiteral("fail-") + action;
        auto logic = open(bookId);
        RecordingHud hud;
        QStringList deleted;
        auto sub = EventBus::instance().on<EditorDeleteChapterEvent>(
            [&deleted](const EditorDeleteChapterEvent& e) { deleted << e.chapterId; });
        auto run = [&] {
            selectChapters(*logic, {"l1", "l2"});
            if (action == "move")
                awaitTask(logic->moveSelectedTo(bookId + "-B"));
            else if (action == "merge")
                awaitTask(logic->mergeSelected(QStringLiteral("合集")));
            else
                awaitTask(logic->deleteSelected());
        };

        refuse(statement, when);
        run();
        QCOMPARE(hud.toasts, QStringList{toast});
        QStringList gone;
        for (const char* id : {"l1", "l2"})
            if (storedChapter(bookId + "-" + id)->deletedAt > 0)
                gone << id;
        QCOMPARE(gone, trashed);
        QCOMPARE(storedChapter(bookId + "-l1")->volumeId, QString());
        QCOMPARE(logic->book()->chapterList.size(), 2 - trashed.size());
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(deleted.size(), trashed.size());

        allow();
        run();
        QCOMPARE(hud.toasts.size(), 1);
        if (action == "move")
            QCOMPARE(shortIds(logic->book()->volumeList.at(1)->chapterList, bookId),
                     (QStringList{"b1", "l1", "l2"}));
        else if (action == "merge")
            QCOMPARE(logic->book()->chapterList.size(), 3);
        else
            QVERIFY(storedChapter(bookId + "-l2")->deletedAt > 0);
    }

    // Export reads the selected chapters again: the titles and texts stored now, in visiting order;
    // the copy shows the new title.
    void exportReadsStoredTexts() {
        auto logic = open(QStringLiteral("exp"));
        ChapterPtr l1 = storedChapter(QStringLiteral("exp-l1"));
        l1->title = QStringLiteral("新标题");
        l1->content = QStringLiteral("新内容");
        awaitTask(TBChapter().updateChapterText(*l1));
        selectChapters(*logic, {"l1", "b1"});
        const QList<ChapterPtr> list = awaitTask(logic->readSelectedForExport());
        QCOMPARE(shortIds(list, "exp"), (QStringList{"b1", "l1"}));
        QCOMPARE(list.at(1)->title, QStringLiteral("新标题"));
        QCOMPARE(list.at(1)->content, QStringLiteral("新内容"));
        QCOMPARE(chapterOf(*logic, "l1")->title, QStringLiteral("新标题"));
        QCOMPARE(shortIds(logic->selectedChapters(), "exp"), (QStringList{"b1", "l1"}));
    }
};

QUILL_TEST_MAIN(TestChapterBatchEditLogic)
#include "tst_chapter_batch_edit_logic.moc"
