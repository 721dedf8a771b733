/*
 * Tests the batch edit view of a book by clicking through it over a seeded database: selecting
 * chapters, then moving, merging, deleting or exporting them. open() stores a book with volumes A
 * and B and two loose chapters, shows the view and waits until the book is read. Tests then click
 * rows by their index among the visible rows, so expanding a volume changes the index of the rows
 * below it. An action that writes ends with the reloaded signal, and its spy must exist before the
 * click that starts the writing. The dialog host and the presenter are shared by the tests, and
 * cleanup() closes what is still open.
 */
#include "base/string_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/export_book_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_batch_edit_widget.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "support/await_task.h"
#include "support/batch_chapters.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/themed_label.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>

using quill_test::awaitTask;
using quill_test::dialogButton;
using quill_test::shortIds;
using quill_test::storeBatchBook;
using quill_test::storedChapter;
using quill_test::topDialogCard;

namespace {
// Chinese text arrives as an input-method commit.
void commit(QWidget* field, const QString& text) {
    // The event is sent to the field directly and handled before sendEvent() returns, so the text
    // is there for the next statement and the event may live on the stack.
    field->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

} // namespace

class TestBookBatchEditWidget : public QObject {
    Q_OBJECT

    using MoveTargetPicker =
        std::function<void(QString bookId, std::function<void(QString volumeId)> chosen)>;
    // The editor's presenter whose move-target question a test answers; the export opens as in the
    // studio.
    struct MovePresenter : BookEditorPresenter {
        // An empty picker leaves the question unanswered: chosen is then not called.
        MoveTargetPicker pick;
        using BookEditorPresenter::BookEditorPresenter;
        void pickMoveTarget(QString bookId, std::function<void(QString volumeId)> chosen,
                            std::function<void()>) override {
            if (pick)
                pick(std::move(bookId), std::move(chosen));
        }
    };

    // Declared before the presenter, which is built on it, so that it is destroyed after the
    // presenter.
    std::unique_ptr<OverlayHost> host;
    ControllerRegistry& registry = ControllerRegistry::instance();
    std::unique_ptr<MovePresenter> presenter;

    // A shown view of a freshly seeded book, read.
    std::unique_ptr<BookBatchEditWidget> open(const QString& bookId, int* closes = nullptr,
                                              MoveTargetPicker picker = {}) {
        // The rows have to be stored before the view is made, because the view reads the book by
        // its id.
        storeBatchBook(bookId);
        // Replaced on each call, with an empty one too. This drops the picker of an earlier test,
        // which may refer to local variables of that test.
        presenter->pick = std::move(picker);
        auto view = std::make_unique<BookBatchEditWidget>(
            bookId,
            [closes] {
                // The counter is optional; tests that do not press "完成" pass none.
                if (closes)
                    ++*closes;
            },
            registry.find<EditorConfigLogic>(), presenter.get());
        view->resize(300, 600);
        view->show();
        // The result is null if the window does not show or the book is not read in time, so
        // callers check it before clicking.
        if (!QTest::qWaitForWindowExposed(view.get()) ||
            !QTest::qWaitFor([&] { return view->book() != nullptr; }))
            return nullptr;
        return view;
    }

    static QWidget* rows(BookBatchEditWidget* view) {
        return view->findChild<QWidget*>(QStringLiteral("batchRows"));
    }
    static void clickRow(BookBatchEditWidget* view, int index, bool checkArea = false) {
        QWidget* list = rows(view);
        // A row has two click areas. The strip at the right edge selects, for a volume all of its
        // chapters; x = 60 lies in the other part, where a click expands a volume or selects a
        // chapter.
        const int x = checkArea ? list->width() - BookBatchEditWidget::checkAreaWidth / 2 : 60;
        // The rows share one widget, so a row is hit by its height: index 2 is clicked 25 px below
        // the top of the third visible row, volumes included.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(x, index * BookBatchEditWidget::rowHeight + 25));
    }
    static void clickAction(BookBatchEditWidget* view, const QString& text) {
        // The cells carry their visible label in the object name, so a changed label makes the
        // lookup fail, and the next line reports which one.
        auto* cell = view->findChild<QWidget*>(QStringLiteral("batchAction:") + text);
        QVERIFY2(cell, qPrintable(text));
        QTest::mouseClick(cell, Qt::LeftButton);
    }
    static void clickPill(BookBatchEditWidget* view, const QString& text) {
        QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("batchPill:") + text), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("batch-edit"));
        presenter = std::make_unique<MovePresenter>(host.get());
        QVERIFY(host);
    }
    void init() { registry.put(new EditorConfigLogic, {}, true); }
    // Dialogs are closed one by one, each awaited, so that one left open by a test does not
    // receive the clicks of the next. Only then is the registry emptied.
    void cleanup() {
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Volume check boxes, chapter rows and "全选" select; the actions visit volumes in order, then
    // the loose chapters, whatever the order of the clicks. "完成" runs the close callback.
    void selectionFollowsTheCatalogue() {
        int closes = 0;
        auto view = open(QStringLiteral("sel"), &closes);
        QVERIFY(view);
        // Collapsed: A, B, l1, l2.
        clickRow(view.get(), 3);
        clickRow(view.get(), 1, true);
        // b1 was selected through the box of the collapsed volume B. It comes first although l2
        // was clicked before it.
        QCOMPARE(shortIds(view->selectedChapters(), "sel"), (QStringList{"b1", "l2"}));
        clickRow(view.get(), 0); // expands A: A, a1, a2, B, l1, l2
        QVERIFY(view->book()->volumeList.first()->isExpanded);
        clickRow(view.get(), 2);
        QCOMPARE(shortIds(view->selectedChapters(), "sel"), (QStringList{"a2", "b1", "l2"}));
        // Some of A selected: its box selects the rest; again, it clears them all.
        clickRow(view.get(), 0, true);
        QCOMPARE(shortIds(view->selectedChapters(), "sel"), (QStringList{"a1", "a2", "b1", "l2"}));
        clickRow(view.get(), 0, true);
        QCOMPARE(shortIds(view->selectedChapters(), "sel"), (QStringList{"b1", "l2"}));
        QVERIFY(!view->isAllSelected());
        // This pill toggles: with a part selected it selects everything, and with everything
        // selected it clears.
        clickPill(view.get(), QStringLiteral("全选"));
        QCOMPARE(shortIds(view->selectedChapters(), "sel"), (QStringList{"a1", "a2", "b1", "l1", "l2"}));
        QVERIFY(view->isAllSelected());
        clickPill(view.get(), QStringLiteral("全选"));
        QVERIFY(!view->isSomethingSelected());
        clickPill(view.get(), QStringLiteral("完成"));
        QCOMPARE(closes, 1);
    }

    // With nothing selected none of the four actions opens a dialog, asks for a volume or writes.
    void nothingSelectedIsInert() {
        int picks = 0;
        auto view = open(QStringLiteral("idle"), nullptr,
                         [&picks](QString, std::function<void(QString)>) { ++picks; });
        QVERIFY(view);
        QStringList deleted;
        auto sub = EventBus::instance().on<EditorDeleteChapterEvent>(
            [&deleted](const EditorDeleteChapterEvent& e) { deleted << e.chapterId; });
        QSignalSpy reads(view.get(), &BookBatchEditWidget::reloaded);
        for (const char* action : {"移至分卷", "合并章节", "导出", "删除"})
            clickAction(view.get(), action);
        // There is no event to wait for when nothing should happen, so a fixed pause gives a wrong
        // late effect the time to show.
        QTest::qWait(30);
        QCOMPARE(host->dialogCount(), 0);
        QCOMPARE(picks, 0);
        QCOMPARE(reads.count(), 0);
        QVERIFY(deleted.isEmpty());
        auto all =
            awaitTask(TBChapter().findChapterList(ChapterListFilter{.bookId = QStringLiteral("idle")}));
        // The five chapters of the view and the trashed one: no row was added.
        QCOMPARE(all.size(), 6);
    }

    // Merging a chapter of A and one of B makes a new last chapter of B holding both title lines
    // and texts; the originals stay; open volumes stay open, the selection is cleared.
    void mergeAcrossVolumes() {
        auto view = open(QStringLiteral("mrg"));
        QVERIFY(view);
        clickRow(view.get(), 0); // A, a1, a2, B, l1, l2
        clickRow(view.get(), 3); // B: A, a1, a2, B, b1, l1, l2
        clickRow(view.get(), 4);
        // a1 is clicked after b1, yet the merged text starts with a1, because the merge follows
        // the catalogue and not the clicks.
        clickRow(view.get(), 1);
        clickAction(view.get(), QStringLiteral("合并章节"));
        DialogCard* card = topDialogCard(*host);
        QVERIFY(card);
        // The spaces around the name are there on purpose: the stored title has to come out
        // trimmed.
        commit(card->findChild<QLineEdit*>(), QStringLiteral(" 合集 "));
        QSignalSpy reads(view.get(), &BookBatchEditWidget::reloaded);
        QTest::mouseClick(dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
        QTRY_COMPARE(reads.count(), 1);

        // The new chapter goes into the volume of the last selected chapter in catalogue order,
        // here B. The volume is read from the reloaded book.
        const VolumePtr b = view->book()->volumeList.at(1);
        QCOMPARE(b->chapterList.size(), 2);
        const ChapterPtr merged = storedChapter(b->chapterList.last()->id);
        const QString text = QStringLiteral("标题a1\n内容a1\n标题b1\n内容b1\n");
        QCOMPARE(merged->title, QStringLiteral("合集"));
        QCOMPARE(merged->content, text);
        QCOMPARE(merged->wordCount, StringUtil::getTextContentCount(text));
        QCOMPARE(merged->sort, 8); // after the trashed row too
        QCOMPARE(merged->dirty, 1);
        // A still has both of its chapters, so the merge copied a1 and did not take it out.
        QCOMPARE(view->book()->volumeList.at(0)->chapterList.size(), 2);
        QVERIFY(view->book()->volumeList.at(0)->isExpanded && b->isExpanded);
        QVERIFY(!view->isSomethingSelected());

        // Only loose chapters: the new chapter goes outside volumes.
        clickRow(view.get(), 6);
        // With the merged chapter in B the rows are A, a1, a2, B, b1, the merged one, l1, l2, so
        // the loose chapters are now at 6 and 7.
        clickRow(view.get(), 7);
        clickAction(view.get(), QStringLiteral("合并章节"));
        card = topDialogCard(*host);
        commit(card->findChild<QLineEdit*>(), QStringLiteral("散章"));
        QTest::mouseClick(dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
        // The same spy goes on counting, so the second merge brings it to 2.
        QTRY_COMPARE(reads.count(), 2);
        QCOMPARE(view->book()->chapterList.size(), 3);
        const ChapterPtr loose = storedChapter(view->book()->chapterList.last()->id);
        QCOMPARE(loose->volumeId, QString());
        QCOMPARE(loose->content, QStringLiteral("标题l1\n内容l1\n标题l2\n内容l2\n"));
    }

    // A move appends the other chapters after the target's last one in visiting order and
    // leaves the ones already there alone; a pane showing a moved chapter takes its new columns.
    void moveAppendsAndRefreshesPanes() {
        // Does by hand what open() does, because an editor pane has to show a2 before the view
        // moves it.
        storeBatchBook(QStringLiteral("mov"));
        BookEntity routeBook;
        routeBook.id = QStringLiteral("mov");
        routeBook.name = QStringLiteral("mov");
        EditorSession session(routeBook);
        QTRY_VERIFY(session.bookEditor()->isReady());
        awaitTask(session.pane("1")->updateEditChapterInfo(QStringLiteral("mov-a2"), true));
        // A snapshot of the chapter that is already in the target volume, compared after the move
        // to show that its row was not written.
        const ChapterPtr before = storedChapter(QStringLiteral("mov-b1"));

        QStringList asked;
        // Answers at once with volume B, so no dialog appears, and records which book the question
        // was about.
        presenter->pick = [&asked](QString bookId, std::function<void(QString)> chosen) {
            asked << bookId;
            chosen(QStringLiteral("mov-B"));
        };
        BookBatchEditWidget view(QStringLiteral("mov"), {}, registry.find<EditorConfigLogic>(),
                                 presenter.get());
        view.resize(300, 600);
        view.show();
        QTRY_VERIFY(view.book());
        clickRow(&view, 3);       // l2
        clickRow(&view, 0, true); // all of A
        clickRow(&view, 1, true); // all of B
        QSignalSpy reads(&view, &BookBatchEditWidget::reloaded);
        clickAction(&view, QStringLiteral("移至分卷"));
        QTRY_COMPARE(reads.count(), 1);
        QCOMPARE(asked, QStringList{"mov"});

        // b1 was selected as well but is already in B, so it keeps its place. The others follow in
        // catalogue order, although l2 was clicked first.
        QCOMPARE(shortIds(view.book()->volumeList.at(1)->chapterList, "mov"),
                 (QStringList{"b1", "a1", "a2", "l2"}));
        QCOMPARE(view.book()->volumeList.at(0)->chapterList.size(), 0);
        // The appended chapters get rising sort values in that same order, 8, 9 and 10.
        QCOMPARE(storedChapter("mov-a1")->sort, 8);
        QCOMPARE(storedChapter("mov-a2")->sort, 9);
        QCOMPARE(storedChapter("mov-l2")->sort, 10);
        QCOMPARE(storedChapter("mov-a2")->content, QStringLiteral("内容a2"));
        const ChapterPtr after = storedChapter(QStringLiteral("mov-b1"));
        QCOMPARE(after->sort, before->sort);
        QCOMPARE(after->updatedAt, before->updatedAt);
        QVERIFY(!view.isSomethingSelected());
        // The pane is told of the move apart from the view's own reload, so its new volume is
        // waited for.
        QTRY_COMPARE(session.pane("1")->chapter()->volumeId, QStringLiteral("mov-B"));
        // The same sort that was stored for a2 above.
        QCOMPARE(session.pane("1")->chapter()->sort, 9);
    }

    // Delete asks first; "确定" trashes each chapter, clears the recent chapter when it goes, and
    // posts one event per chapter in visiting order.
    void deleteTrashesAndTellsThePanes() {
        auto view = open(QStringLiteral("del"));
        QVERIFY(view);
        QStringList deleted;
        auto sub = EventBus::instance().on<EditorDeleteChapterEvent>(
            [&deleted](const EditorDeleteChapterEvent& e) { deleted << e.chapterId; });
        // l1 is selected first, but the events below come as a1, then l1.
        clickRow(view.get(), 2); // l1
        clickRow(view.get(), 0); // A, a1, a2, B, l1, l2
        clickRow(view.get(), 1); // a1
        clickAction(view.get(), QStringLiteral("删除"));
        DialogCard* card = topDialogCard(*host);
        QVERIFY(card);
        QVERIFY(host->dialogCount() == 1);
        // The mask does not close it; cancel changes nothing.
        QTest::mouseClick(dialogButton(card, QStringLiteral("取消")), Qt::LeftButton);
        QTRY_COMPARE(host->dialogCount(), 0);
        // 0 means not in the trash; a deleted chapter holds a positive value here.
        QCOMPARE(storedChapter("del-a1")->deletedAt, 0);

        // The cancelled delete kept the selection, so the action can be clicked again without
        // selecting anew.
        clickAction(view.get(), QStringLiteral("删除"));
        card = topDialogCard(*host);
        QSignalSpy reads(view.get(), &BookBatchEditWidget::reloaded);
        QTest::mouseClick(dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
        QTRY_COMPARE(reads.count(), 1);
        // Waited for separately, since the reload alone does not show that the events have
        // arrived.
        QTRY_COMPARE(deleted, (QStringList{"del-a1", "del-l1"}));
        QVERIFY(storedChapter("del-a1")->deletedAt > 0);
        QVERIFY(storedChapter("del-l1")->deletedAt > 0);
        QCOMPARE(awaitTask(TBBook().findBook(QStringLiteral("del"), false))->recentChapterId, QString());
        QCOMPARE(shortIds(view->book()->volumeList.first()->chapterList, "del"), QStringList{"a2"});
        QCOMPARE(shortIds(view->book()->chapterList, "del"), QStringList{"l2"});
        QVERIFY(view->book()->volumeList.first()->isExpanded);
        QVERIFY(!view->isSomethingSelected());
    }

    // A database error during an action shows the failure and leaves the view usable: once the
    // database answers again the same action goes through.
    void failedActionLeavesTheViewUsable_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("blocked"); // the statement the failing trigger stops
        QTest::addColumn<QString>("toast");
        QTest::newRow("move") << "移至分卷"
                              << "UPDATE" << ChapterBatchEditLogic::moveFailedToast;
        QTest::newRow("merge") << "合并章节"
                               << "INSERT" << ChapterBatchEditLogic::mergeFailedToast;
        // Deleting moves a chapter to the trash by setting a column, so like the move it is
        // stopped at UPDATE. Only the merge inserts a row.
        QTest::newRow("delete") << "删除"
                                << "UPDATE" << ChapterBatchEditLogic::deleteFailedToast;
    }
    void failedActionLeavesTheViewUsable() {
        QFETCH(QString, action);
        QFETCH(QString, blocked);
        QFETCH(QString, toast);
        // The three rows of data share one database, so each gets a book of its own, such as
        // "failmove".
        const QString bookId = QStringLiteral("fail") + QTest::currentDataTag();
        // The id is captured by value because the presenter keeps this picker after the test has
        // returned.
        auto view = open(bookId, nullptr,
                         [bookId](QString, std::function<void(QString)> chosen) { chosen(bookId + "-B"); });
        QVERIFY(view);
        RecordingHud hud;
        QSignalSpy reads(view.get(), &BookBatchEditWidget::reloaded);
        // One run covers the three actions. A move opens no dialog, since the picker answers it; a
        // merge also needs a name; a delete needs only the confirmation.
        auto run = [&] {
            clickRow(view.get(), 2); // l1
            clickAction(view.get(), action);
            if (DialogCard* card = topDialogCard(*host)) {
                if (auto* field = card->findChild<QLineEdit*>())
                    commit(field, QStringLiteral("合集"));
                QTest::mouseClick(dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
            }
        };
        // RAISE(ABORT) in a BEFORE trigger makes SQLite fail the blocked statement and take back
        // its changes, so the action meets a real database error.
        awaitTask(TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON book_chapter "
                                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                         .arg(blocked)));
        run();
        QTRY_COMPARE(hud.toasts, QStringList{toast});
        // The view reads the book again after a failure too, so it shows what is really stored.
        QTRY_COMPARE(reads.count(), 1);
        // Has to go before the second run, or that would be refused in the same way.
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER IF EXISTS refuse")));
        QCOMPARE(storedChapter(bookId + "-l1")->volumeId, QString());
        QCOMPARE(storedChapter(bookId + "-l1")->deletedAt, 0);

        run();
        QTRY_COMPARE(reads.count(), 2);
        // Still the one toast of the first run: the second run reported no failure.
        QCOMPARE(hud.toasts.size(), 1);
        const ChapterPtr l1 = storedChapter(bookId + "-l1");
        // The sign of success depends on the action: l1 is in volume B, l1 is in the trash, or the
        // merged chapter has joined l1 and l2 as a third loose one.
        const bool done = action == QStringLiteral("移至分卷") ? l1->volumeId == bookId + "-B"
                          : action == QStringLiteral("删除")   ? l1->deletedAt > 0
                                                               : view->book()->chapterList.size() == 3;
        QVERIFY(done);
    }

    // Export hands the selected chapters to the export dialog and keeps the selection.
    void exportOpensTheDialog() {
        auto view = open(QStringLiteral("exp"));
        QVERIFY(view);
        clickRow(view.get(), 3);
        clickAction(view.get(), QStringLiteral("导出"));
        QTRY_VERIFY(topDialogCard(*host));
        // A single chapter lends its title to the file name. With several, as below, the field
        // starts empty.
        QCOMPARE(topDialogCard(*host)->findChild<QLineEdit*>(QStringLiteral("exportFileName"))->text(),
                 QStringLiteral("标题l2"));
        awaitTask(host->close());
        // Adds b1 through the box of B. l2 is still selected from the first export, which makes
        // the two chapters in the dialog's title.
        clickRow(view.get(), 1, true);
        clickAction(view.get(), QStringLiteral("导出"));
        QTRY_VERIFY(topDialogCard(*host));
        bool titled = false;
        for (auto* label : topDialogCard(*host)->findChildren<ThemedLabel*>())
            titled = titled || label->text() == QStringLiteral("导出 2 章");
        QVERIFY(titled);
        QCOMPARE(topDialogCard(*host)->findChild<QLineEdit*>(QStringLiteral("exportFileName"))->text(),
                 QString());
        QCOMPARE(shortIds(view->selectedChapters(), "exp"), (QStringList{"b1", "l2"}));
    }
};

QUILL_TEST_MAIN(TestBookBatchEditWidget)
#include "tst_book_batch_edit_widget.moc"
