/*
 * Drives the catalogue's working views (chapter sorting, outline sorting, trash) with mouse events
 * and direct calls, then compares both the rows on screen and the stored tables. Each test starts
 * from cleared tables and fills them through the add helpers, so its SQL checks see only its own
 * rows. Writes and reads run as tasks, so the tests wait on a signal, a read count or the task
 * itself before they query. The last tests place the views inside BookMenuWidget and check the
 * switch between tabs and working view.
 */
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/catalogue_mode_common.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_chapter_sort_widget.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/book_outline_sort_widget.h"
#include "pages/book/widgets/book_trash_widget.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/recording_editor_presenter.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/reorderable_list.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>

using quill_test::awaitTask;

namespace {
const QString bookId = QStringLiteral("b1");

// Blocks until the query is done and returns its first integer, which suits COUNT(*) and
// single-column lookups.
qint64 scalar(const QString& sql) {
    return TBBase::firstInt(awaitTask(TBBase().rawQuery(sql)));
}

// Chapter history is cleared too, since trashHardDelete counts the whole history table without a
// filter.
void clearTables() {
    for (const char* table : {"book_chapter", "book_volume", "book", "book_chapter_history"})
        awaitTask(TBBase().rawQuery(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
}

void addBook() {
    BookEntity b;
    b.id = bookId;
    b.name = QStringLiteral("书");
    awaitTask(TBBook().createBook(b));
}

// A deletedAt of 0 means the volume is not in the trash; a time in milliseconds puts it there.
void addVolume(const QString& id, qint64 sort, qint64 deletedAt = 0) {
    VolumeEntity v;
    v.id = id;
    v.bookId = bookId;
    v.title = QStringLiteral("卷") + id;
    v.sort = sort;
    v.deletedAt = deletedAt;
    awaitTask(TBVolume().createVolume(v, {.isSyncData = true}));
}

// An empty volumeId places the chapter outside all volumes, where the sort view lists it after
// them.
void addChapter(const QString& id, const QString& volumeId, qint64 sort, qint64 type = 0, qint64 usn = 0,
                qint64 deletedAt = 0) {
    ChapterEntity c;
    c.id = id;
    c.bookId = bookId;
    c.volumeId = volumeId;
    c.title = QStringLiteral("章") + id;
    c.content = QStringLiteral("正文");
    // Matches the two characters of the content; trashRestore expects to see it as "2字".
    c.wordCount = 2;
    c.sort = sort;
    c.type = type;
    c.usn = usn;
    c.deletedAt = deletedAt;
    // The fixture must not leave its chapters marked dirty: chapterSortDrag counts dirty rows and
    // expects just the two that its drag changed.
    awaitTask(TBChapter().createChapter(c, {.isSyncData = true}));
}

QStringList rowKeys(ReorderableList* list) {
    return list->keys();
}

// Presses the handle of the row `from`, moves over the row `to` in steps and releases there.
void dragHandle(ReorderableList* list, const QString& from, const QString& to) {
    auto* row = qobject_cast<CatalogueModeRow*>(list->row(from));
    QVERIFY(row);
    const QPoint grab = row->handleRect().center();
    QTest::mousePress(row, Qt::LeftButton, {}, grab);
    QWidget* canvas = list->widget();
    // Start and end are held in canvas coordinates, because the row may move under the pointer
    // during the drag. Each point is mapped back into the row's own coordinates only when its
    // event is sent.
    const QPoint start = canvas->mapFromGlobal(row->mapToGlobal(grab));
    // Read once before the first move, so rows that make way during the drag do not shift the
    // goal.
    const QPoint end = list->row(to)->geometry().center();
    for (int step = 1; step <= 10; ++step) {
        // Covers the path in tenths: over a distance of 100 pixels, step 3 lies 30 pixels from the
        // start and step 10 exactly on the end.
        const QPoint p = start + (end - start) * step / 10;
        QTest::mouseMove(row, row->mapFromGlobal(canvas->mapToGlobal(p)));
    }
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(canvas->mapToGlobal(end)));
}
} // namespace

class TestCatalogueModeViews : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    ControllerRegistry& registry = ControllerRegistry::instance();

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("catalogue-mode-views"));
        QVERIFY(host);
    }
    // Runs before each test and each data row, so rows left by a failed test cannot affect the
    // next one.
    void init() { clearTables(); }
    void cleanup() {
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Dragging by the handle stores the new order once the row has settled; a press beside the
    // handle opens the volume instead of dragging it.
    void chapterSortDrag() {
        addBook();
        addVolume(QStringLiteral("A"), 1);
        addVolume(QStringLiteral("B"), 2);
        addChapter(QStringLiteral("a1"), QStringLiteral("A"), 1);
        addChapter(QStringLiteral("x"), {}, 1);
        addChapter(QStringLiteral("y"), {}, 2);
        int closed = 0;
        BookChapterSortWidget view(
            bookId, [&closed] { ++closed; }, registry.find<EditorConfigLogic>());
        view.resize(250, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.isLoaded());
        // Without an animation the dropped row takes its slot at once, which the geometry check
        // below relies on.
        view.list()->setAnimationMs(0);
        // Keys carry "v:" for volumes and "c:" for chapters. Chapter a1 is absent because its
        // volume A is still collapsed.
        QCOMPARE(rowKeys(view.list()), (QStringList{"v:A", "v:B", "c:x", "c:y"}));

        QTest::mouseClick(view.list()->row(QStringLiteral("v:A")), Qt::LeftButton, {}, QPoint(40, 25));
        QCOMPARE(rowKeys(view.list()), (QStringList{"v:A", "c:a1", "v:B", "c:x", "c:y"}));
        QVERIFY(!view.list()->isDragging());

        // Created after the volume was opened and before the drag, so the count of 1 belongs to
        // the drag alone.
        QSignalSpy idle(view.store(), &SortOrderStore::idle);
        dragHandle(view.list(), QStringLiteral("c:y"), QStringLiteral("c:a1"));
        // The order is written in the background; the queries below would race with those writes
        // if they did not wait for idle.
        QTRY_COMPARE(idle.size(), 1);
        QCOMPARE(rowKeys(view.list()), (QStringList{"v:A", "c:y", "c:a1", "v:B", "c:x"}));
        // Dropping y on a1 moves it into volume A at position 1 and pushes a1 to 2. Chapter x
        // keeps its place, so two rows end up dirty, not three.
        QCOMPARE(scalar("SELECT sort FROM book_chapter WHERE id = 'y' AND volumeId = 'A'"), 1);
        QCOMPARE(scalar("SELECT sort FROM book_chapter WHERE id = 'a1' AND volumeId = 'A'"), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM book_chapter WHERE dirty = 1"), 2);
        for (const QString& key : view.list()->keys())
            QCOMPARE(view.list()->row(key)->geometry(),
                     view.list()->slotRect(int(view.list()->keys().indexOf(key))));

        // An expanded volume has no handle: it cannot be dragged.
        dragHandle(view.list(), QStringLiteral("v:A"), QStringLiteral("v:B"));
        // Gives an unwanted store time to show itself before the idle count is checked to be still
        // 1.
        QTest::qWait(20);
        QCOMPARE(idle.size(), 1);
        QCOMPARE(rowKeys(view.list()).first(), QStringLiteral("v:A"));

        QTest::mouseClick(view.header()->doneButton(), Qt::LeftButton);
        QCOMPARE(closed, 1);
    }

    void outlineSortDrag() {
        addBook();
        // The types come out as 5, 3 and 1 for o1, o2 and o3, so the drag moves an entry among
        // entries of other types.
        for (int i = 1; i <= 3; ++i)
            addChapter(QStringLiteral("o%1").arg(i), {}, i, 7 - 2 * i);
        BookOutlineSortWidget view(
            bookId, [] {}, registry.find<EditorConfigLogic>());
        view.resize(250, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.isLoaded());
        view.list()->setAnimationMs(0);
        QSignalSpy idle(view.store(), &SortOrderStore::idle);
        dragHandle(view.list(), QStringLiteral("c:o1"), QStringLiteral("c:o3"));
        QTRY_COMPARE(idle.size(), 1);
        QCOMPARE(rowKeys(view.list()), (QStringList{"c:o2", "c:o3", "c:o1"}));
        // Reads the order back from the table, which shows that the drag was stored and not merely
        // displayed.
        const auto rows = awaitTask(TBBase().rawQuery("SELECT id FROM book_chapter ORDER BY sort"));
        QStringList order;
        for (const auto& r : rows)
            order << QString::fromStdString(r["id"].get<std::string>());
        QCOMPARE(order, (QStringList{"o2", "o3", "o1"}));
    }

    // Restoring a chapter whose volume is in the trash brings both back; the list is read again.
    void trashRestore() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        addBook();
        addVolume(QStringLiteral("v"), 1, now - 1000);
        // Chapter and volume are both deleted one second ago; c2 is deleted half a second later
        // and therefore has to be listed first.
        addChapter(QStringLiteral("c1"), QStringLiteral("v"), 1, 0, 0, now - 1000);
        addChapter(QStringLiteral("c2"), {}, 1, 4, 0, now - 500);
        BookEditorPresenter editor(host.get());
        BookTrashWidget view(
            bookId, [] {}, registry.find<EditorConfigLogic>(),
            std::make_shared<CataloguePresenter>(nullptr, &editor));
        view.resize(250, 500);
        view.show();
        QTRY_COMPARE(view.readCount(), 1);
        QCOMPARE(view.rows().size(), 2);
        // Newest deletion first; an outline entry shows its type, a volume's chapter its volume.
        auto* first = qobject_cast<CatalogueModeRow*>(view.rows()[0]);
        auto* second = qobject_cast<CatalogueModeRow*>(view.rows()[1]);
        QCOMPARE(first->look().trailing, QStringLiteral("灵感记录"));
        QVERIFY(first->look().titleSuffix.isEmpty());
        QCOMPARE(second->look().titleSuffix, QStringLiteral(" - 卷v"));
        // The title suffix comes from the deleted volume's own title. One second after deletion
        // the remaining time is already given as 29 days.
        QVERIFY(second->look().subtitle.startsWith(QStringLiteral("2字   剩余保留时间: 29天")));

        // The deleted list has the same order as the rows, so index 1 is c1, the chapter whose
        // volume is also in the trash.
        awaitTask(view.restoreChapter(view.deletedList()[1]));
        QCOMPARE(view.rows().size(), 1);
        QCOMPARE(scalar("SELECT deletedAt FROM book_chapter WHERE id = 'c1'"), 0);
        QCOMPARE(scalar("SELECT deletedAt FROM book_volume WHERE id = 'v'"), 0);
    }

    // Deleting a synced chapter for good, confirmed in the dialog, leaves a tombstone and no history.
    void trashHardDelete() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        addBook();
        // The usn of 7 is what sets this chapter apart from those in trashEmptyReportsFailures:
        // its row stays in the table with expunged set to 1, while chapters with usn 0 are removed
        // from it.
        addChapter(QStringLiteral("c1"), {}, 1, 0, 7, now - 1000);
        HistoryEntity h;
        h.chapterId = QStringLiteral("c1");
        h.title = QStringLiteral("旧");
        h.content = QStringLiteral("旧文");
        awaitTask(TBChapterHistory().createHistory(h));
        BookEditorPresenter editor(host.get());
        BookTrashWidget view(
            bookId, [] {}, registry.find<EditorConfigLogic>(),
            std::make_shared<CataloguePresenter>(nullptr, &editor));
        // The first read happens without the view being shown. The count reaches 2 once the
        // confirmed deletion has made the view read its list again.
        QTRY_COMPARE(view.readCount(), 1);
        view.showHardDeleteDialog(view.deletedList().first());
        DialogCard* card = quill_test::topDialogCard(*host);
        QVERIFY(card);
        QTest::mouseClick(quill_test::dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
        QTRY_COMPARE(view.readCount(), 2);
        QVERIFY(view.rows().isEmpty());
        QCOMPARE(scalar("SELECT expunged FROM book_chapter WHERE id = 'c1'"), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM book_chapter_history"), 0);
    }

    // Emptying with a deletion that fails says how many were not deleted and keeps their rows;
    // without a failure it says "清空成功". The loading layer closes either way.
    void trashEmptyReportsFailures() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        addBook();
        addChapter(QStringLiteral("c1"), {}, 1, 0, 0, now - 3000);
        addChapter(QStringLiteral("c2"), {}, 2, 0, 0, now - 2000);
        addChapter(QStringLiteral("c3"), {}, 3, 0, 0, now - 1000);
        awaitTask(
            TBBase().rawQuery(QStringLiteral("CREATE TRIGGER keep_c2 BEFORE DELETE ON book_chapter "
                                             "WHEN old.id = 'c2' BEGIN SELECT RAISE(ABORT, 'kept'); END")));
        RecordingHud hud;
        BookEditorPresenter editor(host.get());
        BookTrashWidget view(
            bookId, [] {}, registry.find<EditorConfigLogic>(),
            std::make_shared<CataloguePresenter>(nullptr, &editor));
        QTRY_COMPARE(view.readCount(), 1);
        QCOMPARE(view.rows().size(), 3);
        // Drops the trigger if a failed check leaves the test early; otherwise it would also abort
        // the DELETE that clears the tables for the next test. IF EXISTS is needed because the
        // normal path has already dropped it by then.
        const auto dropTrigger = qScopeGuard(
            [] { awaitTask(TBBase().rawQuery(QStringLiteral("DROP TRIGGER IF EXISTS keep_c2"))); });
        awaitTask(view.cleanTrash());
        // Comparing the whole list also proves that a partial failure gives one toast and no
        // success message beside it.
        QCOMPARE(hud.toasts, (QStringList{"有1条记录未能删除"}));
        QCOMPARE(hud.loadingTexts, (QStringList{"加载中"}));
        QCOMPARE(view.rows().size(), 1);
        QCOMPARE(view.deletedList().first()->id, QStringLiteral("c2"));
        awaitTask(TBBase().rawQuery(QStringLiteral("DROP TRIGGER keep_c2")));

        awaitTask(view.cleanTrash());
        // Only the last toast is compared, as the list still holds the failure message from the
        // first run.
        QCOMPARE(hud.toasts.last(), BookTrashWidget::cleanedToast);
        QVERIFY(view.rows().isEmpty());
        QCOMPARE(scalar("SELECT COUNT(*) FROM book_chapter"), 0);
    }

    // The catalogue shows each working view in place of its header and tabs; the view's "完成"
    // returns to the tabs and reloads the book.
    void catalogueHostsModeViews_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("viewClass");
        QTest::newRow("outline sort") << 1 << "BookOutlineSortWidget";
        QTest::newRow("chapter sort") << 2 << "BookChapterSortWidget";
        QTest::newRow("batch edit") << 3 << "BatchStandIn";
        QTest::newRow("trash") << 4 << "BookTrashWidget";
    }
    void catalogueHostsModeViews() {
        QFETCH(int, mode);
        QFETCH(QString, viewClass);
        addBook();
        addChapter(QStringLiteral("x"), {}, 1);
        std::function<void()> batchClose;
        RecordingEditorPresenter presenter;
        // Stands in for the batch-edit view and keeps the close callback, which the test calls
        // later in place of a "完成" button.
        presenter.batchEditView = [&batchClose](QString, std::function<void()> onClose, QWidget* parent) {
            batchClose = onClose;
            auto* w = new QWidget(parent);
            w->setObjectName(QStringLiteral("BatchStandIn"));
            return w;
        };
        registry.put(new EditorConfigLogic, {}, true);
        BookEntity routeBook;
        routeBook.id = bookId;
        EditorSession session(routeBook);
        QTRY_VERIFY(session.bookEditor()->isReady());
        // The book is loaded in full before the menu is built, and before the spy below starts
        // counting changes.
        awaitTask(session.bookEditor()->getBook());
        BookMenuWidget menu(session.bookMenu(), EditorPageParts::catalogue(session), &presenter);
        menu.resize(250, 600);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        auto* tabs = menu.findChild<QStackedWidget*>();
        QVERIFY(tabs && tabs->isVisible());

        session.bookMenu()->setMenuMode(mode);
        QWidget* view = menu.modeView();
        QVERIFY(view);
        const QString name =
            view->objectName().isEmpty() ? view->metaObject()->className() : view->objectName();
        QCOMPARE(name, viewClass);
        QVERIFY(view->isVisible());
        QVERIFY(!tabs->isVisible());

        // One reload of the book when the view closes.
        QSignalSpy reloads(session.bookEditor(), &BaseLogic::changed);
        if (auto* header = view->findChild<CatalogueModeHeader*>())
            QTest::mouseClick(header->doneButton(), Qt::LeftButton);
        else
            batchClose();
        // Mode 0 is the state with the tabs showing. It is checked without waiting, so closing has
        // to switch back at once, while the reload after it may take time.
        QCOMPARE(session.bookMenu()->menuMode(), 0);
        QVERIFY(!menu.modeView());
        QVERIFY(tabs->isVisible());
        QTRY_VERIFY(reloads.size() >= 1);
    }

    // Without a presenter to build the batch-edit view the catalogue stays on its tabs.
    void batchModeWithoutView() {
        addBook();
        registry.put(new EditorConfigLogic, {}, true);
        BookEntity routeBook;
        routeBook.id = bookId;
        EditorSession session(routeBook);
        QTRY_VERIFY(session.bookEditor()->isReady());
        // No presenter is passed, so setting the batch-edit mode must leave modeView null.
        BookMenuWidget menu(session.bookMenu(), EditorPageParts::catalogue(session));
        session.bookMenu()->setMenuMode(BookMenuLogic::batchEdit);
        QVERIFY(!menu.modeView());
    }
};

QUILL_TEST_MAIN(TestCatalogueModeViews)
#include "tst_catalogue_mode_views.moc"
