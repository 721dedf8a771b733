/*
 * Drives the shelf's sub-pages as a user would, with clicks, menus, drags and dialogs inside a
 * real container page, and checks the outcome in the database. init() opens a host, empties the
 * shelf and puts in a container whose navigator starts at the root shelf; push() opens a sub-page
 * there and waits for its first load. Tests choose menu rows and confirm dialogs through the
 * helpers, then look at the navigator's depth, the grid's cells and the stored rows. Loading is
 * asynchronous, so results are mostly waited for.
 */
#include "app/studio_presenters.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "pages/bookshelf/widgets/bookshelf_batch_edit_page.h"
#include "pages/bookshelf/widgets/bookshelf_container_page.h"
#include "pages/bookshelf/widgets/bookshelf_group_page.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/bookshelf_page.h"
#include "pages/bookshelf/widgets/bookshelf_sort_page.h"
#include "pages/bookshelf/widgets/bookshelf_trash_page.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "platform/file_picker.h"
#include "services/book_io/book_ie_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/shelf_rows.h"
#include "support/test_env.h"
#include "widget/reorderable_list.h"

#include <QFile>
#include <QSignalSpy>

using quill_test::addShelfBook;
using quill_test::addShelfGroup;
using quill_test::awaitTask;

namespace {
void click(QWidget* w) {
    // A failed check ends this helper and marks the test as failed, but the calling test goes on
    // with its next line.
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
}

BookPtr readBook(const QString& id) {
    // With false, trashed books are found too, so deletedAt can be read after a deletion.
    return awaitTask(TBBook().findBook(id, false));
}
} // namespace

class TestShelfSubPages : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // bookMenu() puts a second container in place of the first. The navigator is therefore fetched
    // through this pointer at each use and not kept.
    BookshelfContainerPage* container = nullptr;

    BookshelfNavigator* nav() const { return container->navigator(); }
    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }

    // The visible row of an open popover menu.
    MouseHover* menuRow(const QString& text) const { return quill_test::menuRow(*host, text); }
    // Waits for the row to appear before the click and to vanish after it, so that a following
    // lookup can't hit the menu that is closing.
    void chooseFromMenu(QWidget* opener, const QString& row) {
        click(opener);
        QTRY_VERIFY(menuRow(row));
        click(menuRow(row));
        QTRY_VERIFY(!menuRow(row));
    }
    void confirmTopDialog() {
        QTRY_VERIFY(topCard());
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        // Waits until no dialog is left at all, so it fits places where the confirmation is the
        // sole open dialog.
        QTRY_COMPARE(host->dialogCount(), 0);
    }
    template <typename Page>
    Page* push(const QString& route, const QString& argument) {
        nav()->push(route, argument);
        auto* page = qobject_cast<Page*>(nav()->currentPage());
        // Returns null when the route opened another type of page or the first load didn't finish
        // in time. Past this point the grid shows loaded rows.
        if (page && !QTest::qWaitFor([page] { return page->logic()->loadCount() > 0; }))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("shelf_sub_pages_hive"));
        QVERIFY(host);
        // The shelf is emptied before the container is built, because the root page reads its rows
        // as soon as it exists.
        quill_test::clearShelf();
        container = new BookshelfContainerPage(std::make_shared<StudioShelfPresenter>(host.get()));
        host->setContent(container);
    }
    void cleanup() {
        // The picker is set globally, so a fake left in place would answer in later tests as well.
        FilePicker::setOpen({});
        // The widgets go before the settings store is closed.
        host.reset();
        HiveUtil::close();
    }

    // Without its group the page shows an empty name and grid; the group's own entries do nothing,
    // "新建书籍" still opens its dialog.
    void groupMissing() {
        auto* page = push<BookshelfGroupPage>(QStringLiteral("/bookGroup"), QStringLiteral("gone"));
        QVERIFY(page);
        QCOMPARE(page->backButton()->title(), QString());
        QVERIFY(page->grid()->cells().isEmpty());
        // The placeholder belongs to a group that exists but has no books; a missing group shows
        // neither cells nor placeholder.
        QVERIFY(!page->showsPlaceholder());
        for (const char* row : {"作品排序", "批量操作", "修改分组", "解散分组"}) {
            chooseFromMenu(page->moreButton(), QString::fromUtf8(row));
            // These entries should have no effect, which leaves nothing to wait for; the short
            // pause gives an unwanted page or dialog time to show up.
            QTest::qWait(10);
            QCOMPARE(nav()->currentPage(), page);
            QCOMPARE(host->dialogCount(), 0);
        }
        chooseFromMenu(page->moreButton(), QStringLiteral("新建书籍"));
        QTRY_VERIFY(topCard());
    }

    // Sub-pages pushed from the group get its id and reload it when popped; dissolving asks, then
    // pops the page, and the books stand on the root shelf with their sorts.
    void groupPushesAndDissolves() {
        addShelfGroup(QStringLiteral("g"), 1);
        addShelfBook(QStringLiteral("a"), 4, QStringLiteral("g"));
        addShelfBook(QStringLiteral("b"), 2, QStringLiteral("g"));
        auto* page = push<BookshelfGroupPage>(QStringLiteral("/bookGroup"), QStringLiteral("g"));
        QCOMPARE(page->backButton()->title(), QStringLiteral("组g"));
        QCOMPARE(page->grid()->cells().size(), 2);
        // Cells follow the sort and not the order of adding: b has 2 and a has 4.
        QCOMPARE(std::get<BookPtr>(page->grid()->cells().first()->item())->id, QStringLiteral("b"));

        chooseFromMenu(page->moreButton(), QStringLiteral("作品排序"));
        auto* sort = qobject_cast<BookshelfSortPage*>(nav()->currentPage());
        QVERIFY(sort);
        QCOMPARE(sort->logic()->groupId(), QStringLiteral("g"));
        // Counted while the sort page is open, so the one extra load expected below is the one
        // caused by going back.
        const int loads = page->logic()->loadCount();
        click(sort->backButton());
        QTRY_COMPARE(page->logic()->loadCount(), loads + 1);

        chooseFromMenu(page->moreButton(), QStringLiteral("解散分组"));
        QTRY_VERIFY(topCard());
        // While the question is open the group page stays in front; leaving it happens after the
        // confirmation.
        QCOMPARE(nav()->currentPage(), page);
        confirmTopDialog();
        // Depth 1 means that only the root shelf remains on the navigator.
        QTRY_COMPARE(nav()->depth(), 1);
        QVERIFY(!awaitTask(TBGroup().findGroup(QStringLiteral("g"))));
        QCOMPARE(readBook(QStringLiteral("a"))->groupId, QString());
        QCOMPARE(readBook(QStringLiteral("a"))->sort, 4);
    }

    // An empty group shows "暂无书籍" and dissolves without asking; an import from it lands on the
    // root shelf.
    void emptyGroupImportAndDissolve() {
        addShelfGroup(QStringLiteral("g"), 1);
        auto* page = push<BookshelfGroupPage>(QStringLiteral("/bookGroup"), QStringLiteral("g"));
        QVERIFY(page->showsPlaceholder());
        const QString file = quill_test::sandboxRoot() + QStringLiteral("/导入.txt");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("第一章 开始\n正文。\n").toUtf8());
        // Closing writes the buffered text to disk, so the import finds the whole file.
        out.close();
        // Takes the place of the system's file dialog and answers at once with the path. The
        // lambda holds its own copy of the path.
        FilePicker::setOpen(
            [file](QString, QStringList) -> QCoro::Task<std::optional<QString>> { co_return file; });
        const int loads = page->logic()->loadCount();
        chooseFromMenu(page->moreButton(), QStringLiteral("导入书籍"));
        // The group page reloads after the import although the new book goes to the root shelf, so
        // its grid is expected to be still empty.
        QTRY_COMPARE(page->logic()->loadCount(), loads + 1);
        const auto books = awaitTask(TBBook().findBookList());
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.first()->groupId, QString());
        QVERIFY(page->grid()->cells().isEmpty());

        chooseFromMenu(page->moreButton(), QStringLiteral("解散分组"));
        QTRY_COMPARE(nav()->depth(), 1);
        // A group without books has nothing to lose, so no question is asked and the page closes
        // by itself.
        QCOMPARE(host->dialogCount(), 0);
    }

    // A drag on the sort page is stored at once.
    void sortPageStoresDrag() {
        addShelfBook(QStringLiteral("a"), 1);
        addShelfGroup(QStringLiteral("g"), 2);
        addShelfBook(QStringLiteral("c"), 3);
        auto* page = push<BookshelfSortPage>(QStringLiteral("/bookSort"), QString());
        ReorderableList* list = page->list();
        // Without animation the items take their places at once, so the drop doesn't depend on
        // timing.
        list->setAnimationMs(0);
        QCOMPARE(list->items().size(), 3);
        QWidget* last = list->items().last();
        QTest::mousePress(last, Qt::LeftButton, {}, QPoint(20, 20));
        // The target is the middle of the first slot in screen coordinates. It is converted again
        // for the release, because the dragged item may have moved under the mouse and its local
        // coordinates with it.
        const QPoint target = list->widget()->mapToGlobal(list->slotRect(0).center());
        QTest::mouseMove(last, last->mapFromGlobal(target));
        QTest::mouseRelease(last, Qt::LeftButton, {}, last->mapFromGlobal(target));
        // Moving c to the front gives c 1, a 2 and g 3. Waiting on the stored value shows that no
        // save button is involved.
        QTRY_COMPARE(readBook(QStringLiteral("c"))->sort, 1);
        QCOMPARE(readBook(QStringLiteral("a"))->sort, 2);
        QCOMPARE(awaitTask(TBGroup().findGroup(QStringLiteral("g")))->sort, 3);
    }

    // The header actions work only with a selection; a click marks a tile; delete asks first.
    void batchSelectionAndDelete() {
        RecordingHud hud;
        addShelfBook(QStringLiteral("a"), 1);
        addShelfBook(QStringLiteral("b"), 2);
        addShelfGroup(QStringLiteral("g"), 3);
        auto* page = push<BookshelfBatchEditPage>(QStringLiteral("/bookBatchEdit"), QString());
        // Three items are on the shelf but two cells are shown: batch editing lists books and
        // leaves groups out.
        QCOMPARE(page->grid()->cells().size(), 2);
        QVERIFY(!page->moveButton()->isActive());
        QCOMPARE(page->deleteButton()->cursor().shape(), Qt::ArrowCursor);
        // Both actions are clicked while inactive, and neither may open a dialog.
        click(page->moveButton());
        click(page->deleteButton());
        QTest::qWait(10);
        QCOMPARE(host->dialogCount(), 0);

        ShelfCell* first = page->grid()->cells().first();
        click(first->cover());
        QVERIFY(first->cover()->findChild<SelectionMark*>()->isVisible());
        QVERIFY(page->deleteButton()->isActive());
        QCOMPARE(page->deleteButton()->cursor().shape(), Qt::PointingHandCursor);
        click(page->deleteButton());
        confirmTopDialog();
        // The deletion reloads the page, which also clears the selection, and so the button turns
        // inactive again.
        QTRY_COMPARE(page->grid()->cells().size(), 1);
        // The book is moved to the trash: its row is still there, now with a deletion time.
        QVERIFY(readBook(QStringLiteral("a"))->deletedAt > 0);
        QVERIFY(!page->deleteButton()->isActive());
        QVERIFY(hud.toasts.isEmpty());
    }

    // The book menu is the same on the root shelf and in a group: "导出书籍" goes to the tab's
    // presenter with the book, "移动分组" asks the presenter for the group and moves the book
    // there, "删除书籍" asks, trashes the book and reloads the page.
    void bookMenu_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("root shelf") << "/";
        QTest::newRow("group") << "/bookGroup";
    }
    void bookMenu() {
        QFETCH(QString, route);
        const bool inGroup = route == QLatin1String("/bookGroup");
        addShelfGroup(QStringLiteral("g"), 1);
        addShelfBook(QStringLiteral("a"), 2, inGroup ? QStringLiteral("g") : QString());
        addShelfBook(QStringLiteral("b"), 3, inGroup ? QStringLiteral("g") : QString());
        QStringList exported;
        std::function<void(const QString&)> moveTo;
        struct Recording : ShelfPresenter {
            using ShelfPresenter::ShelfPresenter;
            // The constructors are inherited, so these pointers are filled in after construction.
            // Both must be set before the first menu click, since the overrides write through them
            // without a check.
            QStringList* exported = nullptr;
            std::function<void(const QString&)>* moveTo = nullptr;
            void exportBook(const BookEntity& book) override { *exported << book.id; }
            // Keeps the callback instead of opening a dialog, so the test decides when and which
            // group is chosen.
            void pickGroup(std::function<void(const QString&)> chosen, std::function<void()>) override {
                *moveTo = std::move(chosen);
            }
        };
        auto presenter = std::make_shared<Recording>(host.get());
        presenter->exported = &exported;
        presenter->moveTo = &moveTo;
        // Replaces the container from init(), whose presenter would open the real dialogs.
        container = new BookshelfContainerPage(presenter);
        host->setContent(container);
        ShelfBooksPage* page = nullptr;
        if (inGroup) {
            page = push<BookshelfGroupPage>(route, QStringLiteral("g"));
        } else {
            // The root shelf is already the current page and isn't pushed, so its first load is
            // waited for here.
            auto* shelf = qobject_cast<BookshelfPage*>(nav()->currentPage());
            QVERIFY(shelf);
            QTRY_VERIFY(shelf->logic()->loadCount() > 0);
            page = shelf;
        }
        QVERIFY(page);
        // Cells are looked up by id each time, since a reload may build new ones. Groups on the
        // root shelf are passed over, and null means that the book has left the page.
        const auto bookCell = [page](const QString& id) -> ShelfCell* {
            for (ShelfCell* cell : page->grid()->cells())
                if (const auto* book = std::get_if<BookPtr>(&cell->item()); book && (*book)->id == id)
                    return cell;
            return nullptr;
        };
        QVERIFY(bookCell(QStringLiteral("a")));
        QTest::mouseClick(bookCell(QStringLiteral("a"))->cover(), Qt::RightButton, {}, QPoint(2, 2));
        QTRY_VERIFY(menuRow(QStringLiteral("导出书籍")));
        click(menuRow(QStringLiteral("导出书籍")));
        QTRY_COMPARE(exported, QStringList{QStringLiteral("a")});
        QCOMPARE(host->dialogCount(), 0);

        QTest::mouseClick(bookCell(QStringLiteral("b"))->cover(), Qt::RightButton, {}, QPoint(2, 2));
        QTRY_VERIFY(menuRow(QStringLiteral("删除书籍")));
        click(menuRow(QStringLiteral("删除书籍")));
        confirmTopDialog();
        QTRY_VERIFY(!bookCell(QStringLiteral("b")));
        QVERIFY(bookCell(QStringLiteral("a")));
        QVERIFY(readBook(QStringLiteral("b"))->deletedAt > 0);
        QCOMPARE(exported.size(), 1);

        // The target is always somewhere else: from the group to the root shelf, which has the
        // empty id, and from the root shelf to g. Either way the book has to leave the current
        // page.
        const QString target = inGroup ? QString() : QStringLiteral("g");
        QTest::mouseClick(bookCell(QStringLiteral("a"))->cover(), Qt::RightButton, {}, QPoint(2, 2));
        QTRY_VERIFY(menuRow(QStringLiteral("移动分组")));
        click(menuRow(QStringLiteral("移动分组")));
        // An empty std::function tests as false, so this waits until the presenter has been asked
        // for a group.
        QTRY_VERIFY(moveTo);
        QCOMPARE(host->dialogCount(), 0);
        // Calling the kept callback plays the part of the user choosing a group.
        moveTo(target);
        QTRY_VERIFY(!bookCell(QStringLiteral("a")));
        QCOMPARE(readBook(QStringLiteral("a"))->groupId, target);
    }

    // Each tile tells its time left; a left click opens nothing; restore and empty go through the menu
    // and the confirmation.
    void trashPage() {
        RecordingHud hud;
        addShelfBook(QStringLiteral("a"), 1, {}, true);
        addShelfBook(QStringLiteral("b"), 2, {}, true);
        // An hour into the period, so the days left do not depend on the millisecond the page is built.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book SET deletedAt = deletedAt - 3600000")));
        auto* page = push<BookshelfTrashPage>(QStringLiteral("/bookTrash"), QString());
        QCOMPARE(page->grid()->cells().size(), 2);
        ShelfCell* cell = page->grid()->cells().first();
        QCOMPARE(cell->caption(), QStringLiteral("剩余保留时间: 29天"));
        click(cell->cover());
        QTest::qWait(10);
        QCOMPARE(host->dialogCount(), 0);
        // The id is copied first, because the reload after restoring may destroy the cell.
        const QString restored = std::get<BookPtr>(cell->item())->id;
        page->showBookMenu(std::get<BookPtr>(cell->item()), QPoint(100, 100));
        QTRY_VERIFY(menuRow(QStringLiteral("恢复书籍")));
        click(menuRow(QStringLiteral("恢复书籍")));
        QTRY_COMPARE(hud.toasts, QStringList{QStringLiteral("恢复成功")});
        QCOMPARE(page->grid()->cells().size(), 1);
        QCOMPARE(readBook(restored)->deletedAt, 0);

        click(page->cleanButton());
        confirmTopDialog();
        // The toast of the restore is still in the list, so the emptying brings it to two.
        QTRY_COMPARE(hud.toasts.size(), 2);
        QCOMPARE(hud.toasts.last(), QStringLiteral("操作成功"));
        QVERIFY(page->grid()->cells().isEmpty());
        click(page->shelfLink());
        // The link leads back to the root shelf by leaving the trash page, not by opening another
        // shelf on top of it.
        QCOMPARE(nav()->depth(), 1);
    }
};

QUILL_TEST_MAIN(TestShelfSubPages)
#include "tst_shelf_sub_pages.moc"
