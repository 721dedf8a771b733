/*
 * Checks the logic behind the shelf's group, sort, batch and trash pages directly on the local
 * database, without widgets. A test adds rows, lets a logic load them with getData(), awaits one
 * action and then compares the logic's own list with the rows read back from the tables. The two
 * can differ, since a logic works on copies taken at its last load. settle() makes later writes
 * visible through dirty and updatedAt, and FailingTable makes the database refuse them so that
 * rollback and error toasts can be checked.
 */
#include "base/clock.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/bookshelf/logics/book_batch_edit_logic.h"
#include "pages/bookshelf/logics/book_group_logic.h"
#include "pages/bookshelf/logics/book_sort_logic.h"
#include "pages/bookshelf/logics/book_trash_logic.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/recording_hud.h"
#include "support/shelf_rows.h"
#include "support/test_env.h"

using quill_test::addShelfBook;
using quill_test::addShelfGroup;
using quill_test::awaitTask;

namespace {
// With false the lookup also returns trashed books, which the tests need to read the sort and
// dirty flag of a book in the trash.
BookPtr readBook(const QString& id) {
    return awaitTask(TBBook().findBook(id, false));
}

// Gives null once the group is gone, which is how the dissolving test recognises success.
GroupPtr readGroup(const QString& id) {
    return awaitTask(TBGroup().findGroup(id));
}

QStringList idsOf(const QList<ShelfItem>& items) {
    QStringList out;
    for (const ShelfItem& item : items)
        out << std::visit([](const auto& p) { return QString(p->id); }, item);
    return out;
}

QStringList idsOf(const QList<BookPtr>& books) {
    QStringList out;
    for (const BookPtr& b : books)
        out << b->id;
    return out;
}

// Makes every write to a table fail inside the database until dropped: a real refusal, rolled back.
struct FailingTable {
    // ABORT undoes the refused statement and raises an error; taking back earlier statements of
    // the same transaction is left to the code under test. The trigger fires per row and for one
    // kind of statement, so inserts still pass, and so does an update that matches no row.
    explicit FailingTable(const QString& table, const QString& when = QStringLiteral("UPDATE")) {
        awaitTask(TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %1 BEGIN SELECT "
                                                    "RAISE(ABORT, 'refused'); END")
                                         .arg(table, when)));
        name = QStringLiteral("refuse_") + table;
    }
    // Dropping the trigger at the end of a block lets the same test write to the table again, and
    // keeps the refusal from reaching later tests.
    ~FailingTable() { awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER IF EXISTS ") + name)); }
    QString name;
};

// Marks every row clean with a known time, so that a later write shows.
void settle() {
    // 1 is far from any real time, so a row that still has it was not written again.
    awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book SET dirty = 0, updatedAt = 1")));
    awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book_group SET dirty = 0, updatedAt = 1")));
}
} // namespace

class TestShelfSubLogics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { quill_test::clearShelf(); }

    // Without its group the page lists nothing, and renaming and dissolving do nothing.
    void groupMissing() {
        BookGroupLogic logic(QStringLiteral("gone"));
        awaitTask(logic.getData());
        QVERIFY(!logic.group());
        QCOMPARE(logic.groupName(), QString());
        QVERIFY(logic.books().isEmpty());
        QVERIFY(!logic.dissolveNeedsConfirm());
        // Renaming a missing group must not create one: the group table is still empty at the end.
        awaitTask(logic.renameGroup(QStringLiteral("新名")));
        QVERIFY(!awaitTask(logic.dissolve()));
        QVERIFY(awaitTask(TBGroup().findGroupList()).isEmpty());
    }

    // The group's live books by sort; a move into its own group puts the book last.
    void groupListsAndMoves() {
        addShelfGroup(QStringLiteral("g"), 1);
        addShelfBook(QStringLiteral("b"), 5, QStringLiteral("g"));
        addShelfBook(QStringLiteral("a"), 2, QStringLiteral("g"));
        addShelfBook(QStringLiteral("c"), 9, QStringLiteral("g"));
        // The trashed book has the lowest sort in the group, so it would come first if the list
        // failed to leave it out.
        addShelfBook(QStringLiteral("t"), 1, QStringLiteral("g"), true);
        addShelfBook(QStringLiteral("root"), 3);
        BookGroupLogic logic(QStringLiteral("g"));
        awaitTask(logic.getData());
        QCOMPARE(idsOf(logic.books()), (QStringList{"a", "b", "c"}));
        QVERIFY(logic.dissolveNeedsConfirm());
        // The new sort is the highest in the target group plus one: 9 + 1 = 10. The book's own
        // group gets no special treatment, so "a" goes from first to last.
        awaitTask(logic.moveBook(logic.books().first(), QStringLiteral("g")));
        QCOMPARE(readBook(QStringLiteral("a"))->sort, 10);
        // The list is already current when the awaited move returns, so no second getData() is
        // needed.
        QCOMPARE(idsOf(logic.books()), (QStringList{"b", "c", "a"}));
        awaitTask(logic.renameGroup(QStringLiteral("新名")));
        QCOMPARE(logic.groupName(), QStringLiteral("新名"));
    }

    // Dissolving sends the books to the root shelf with the sorts they had.
    void groupDissolve() {
        addShelfGroup(QStringLiteral("g"), 1);
        // The sorts are out of step with the order of adding, so a renumbering to 1 and 2 on the
        // way to the root shelf would show.
        addShelfBook(QStringLiteral("x"), 7, QStringLiteral("g"));
        addShelfBook(QStringLiteral("y"), 3, QStringLiteral("g"));
        BookGroupLogic logic(QStringLiteral("g"));
        awaitTask(logic.getData());
        QVERIFY(awaitTask(logic.dissolve()));
        QVERIFY(!readGroup(QStringLiteral("g")));
        QCOMPARE(readBook(QStringLiteral("x"))->groupId, QString());
        QCOMPARE(readBook(QStringLiteral("x"))->sort, 7);
        QCOMPARE(readBook(QStringLiteral("y"))->sort, 3);
    }

    void applyMoves_data() {
        QTest::addColumn<QList<int>>("moves"); // old, new pairs
        QTest::addColumn<QStringList>("order");
        QTest::newRow("none") << QList<int>{} << QStringList{"a", "b", "c", "d"};
        QTest::newRow("last to front") << QList<int>{3, 0} << QStringList{"d", "a", "b", "c"};
        // The new index is the final position, counted after the item has been taken out: "a"
        // moved to 3 ends up last of four.
        QTest::newRow("front to back") << QList<int>{0, 3} << QStringList{"b", "c", "d", "a"};
        // Moves are applied one after another. 0 to 3 gives b, c, d, a; then 0 to 1 acts on that
        // result and gives c, b, d, a.
        QTest::newRow("on the previous result") << QList<int>{0, 3, 0, 1} << QStringList{"c", "b", "d", "a"};
        // With four items the index 4 and the index -1 are out of range, so those moves are
        // skipped. The last one still counts and exchanges b and c.
        QTest::newRow("outside ignored") << QList<int>{4, 0, -1, 2, 1, 2} << QStringList{"a", "c", "b", "d"};
    }
    void applyMoves() {
        QFETCH(QList<int>, moves);
        QFETCH(QStringList, order);
        QList<ShelfItem> items;
        for (const char* id : {"a", "b", "c", "d"}) {
            auto b = std::make_shared<BookEntity>();
            b->id = QString::fromLatin1(id);
            items.append(b);
        }
        QList<BookSortLogic::Move> list;
        // The flat list is read two numbers at a time; the bound keeps an odd number at the end
        // from being read past the list.
        for (int i = 0; i + 1 < moves.size(); i += 2)
            list.append({moves[i], moves[i + 1]});
        // Works on the list in memory alone, so plain entities with an id are enough and no row is
        // needed.
        BookSortLogic::applyMoves(items, list);
        QCOMPARE(idsOf(items), order);
    }

    // The root shelf renumbers books and groups together 1..n; rows whose sort stays are untouched;
    // the trash keeps its sorts.
    void sortRootRenumbers() {
        addShelfBook(QStringLiteral("a"), 1);
        addShelfGroup(QStringLiteral("g"), 2);
        addShelfBook(QStringLiteral("in"), 4, QStringLiteral("g"));
        addShelfBook(QStringLiteral("c"), 3);
        addShelfBook(QStringLiteral("d"), 6);
        addShelfBook(QStringLiteral("t"), 5, {}, true);
        // Adding rows may leave them dirty, so they are cleaned before the reorder whose writes
        // are to be seen.
        settle();
        BookSortLogic logic{QString()};
        awaitTask(logic.getData());
        // Books and groups share one sequence. "in" doesn't appear by itself but inside its
        // group's bookList, and "t" is in the trash.
        QCOMPARE(idsOf(logic.items()), (QStringList{"a", "g", "c", "d"}));
        QCOMPARE(std::get<GroupPtr>(logic.items()[1])->bookList.size(), 1);
        // The last to the front: it gets 1, the others 2..n in their former order.
        QVERIFY(awaitTask(logic.reorder({{3, 0}})));
        QCOMPARE(idsOf(logic.items()), (QStringList{"d", "a", "g", "c"}));
        QCOMPARE(readBook(QStringLiteral("d"))->sort, 1);
        QCOMPARE(readBook(QStringLiteral("a"))->sort, 2);
        QCOMPARE(readGroup(QStringLiteral("g"))->sort, 3);
        QCOMPARE(readBook(QStringLiteral("c"))->sort, 4);
        // The trashed book isn't part of the numbering, so it keeps 5 although the live items now
        // run from 1 to 4.
        QCOMPARE(readBook(QStringLiteral("t"))->sort, 5);
        QCOMPARE(readBook(QStringLiteral("in"))->sort, 4);
        QCOMPARE(readBook(QStringLiteral("d"))->dirty, 1);
        QCOMPARE(readBook(QStringLiteral("t"))->dirty, 0);
        // A swap of the first two after a sync cleaned the rows: the rest keep their sorts, so they
        // stay clean with their time.
        settle();
        // Before the swap d has 1 and a has 2, afterwards the reverse. g stays at 3 and c at 4, so
        // neither gets a write, as the unchanged updatedAt of c shows.
        QVERIFY(awaitTask(logic.reorder({{0, 1}})));
        QCOMPARE(readBook(QStringLiteral("a"))->sort, 1);
        QCOMPARE(readBook(QStringLiteral("d"))->sort, 2);
        QCOMPARE(readBook(QStringLiteral("a"))->dirty, 1);
        QCOMPARE(readBook(QStringLiteral("c"))->dirty, 0);
        QCOMPARE(readBook(QStringLiteral("c"))->updatedAt, 1);
        QCOMPARE(readGroup(QStringLiteral("g"))->dirty, 0);
        // Two successful reorders and still one load: the logic rearranges the list it has and
        // doesn't read the tables again.
        QCOMPARE(logic.loadCount(), 1);
    }

    // Inside a group only its books are renumbered; the group's own place stays.
    void sortInsideGroup() {
        addShelfGroup(QStringLiteral("g"), 8);
        addShelfBook(QStringLiteral("x"), 4, QStringLiteral("g"));
        addShelfBook(QStringLiteral("y"), 6, QStringLiteral("g"));
        // Its 5 lies between the two live sorts, so a renumbering that included trashed books
        // would change it or leave a gap.
        addShelfBook(QStringLiteral("gone"), 5, QStringLiteral("g"), true);
        addShelfBook(QStringLiteral("root"), 1);
        settle();
        BookSortLogic logic(QStringLiteral("g"));
        awaitTask(logic.getData());
        QCOMPARE(idsOf(logic.items()), (QStringList{"x", "y"}));
        // Numbering starts at 1 inside the group: y moves from index 1 to 0 and gets 1, x gets 2.
        // The old 4 and 6 are not reused.
        QVERIFY(awaitTask(logic.reorder({{1, 0}})));
        QCOMPARE(readBook(QStringLiteral("y"))->sort, 1);
        QCOMPARE(readBook(QStringLiteral("x"))->sort, 2);
        QCOMPARE(readGroup(QStringLiteral("g"))->sort, 8);
        QCOMPARE(readGroup(QStringLiteral("g"))->dirty, 0);
        QCOMPARE(readBook(QStringLiteral("gone"))->sort, 5);
        QCOMPARE(readBook(QStringLiteral("root"))->dirty, 0);
    }

    // A refused transaction leaves every row as it was, reloads the stored order and says so.
    void sortFailureReloads() {
        RecordingHud hud;
        addShelfBook(QStringLiteral("a"), 1);
        addShelfBook(QStringLiteral("b"), 2);
        addShelfGroup(QStringLiteral("g"), 3);
        settle();
        BookSortLogic logic{QString()};
        awaitTask(logic.getData());
        int announced = 0;
        // Connected after the first load, so the count covers the reorder alone.
        connect(&logic, &BookSortLogic::changed, this, [&] { ++announced; });
        {
            // Moving g to the front would give g 1, a 2 and b 3, but just the write to the group
            // table is refused. The book rows belong to the same transaction, so a must still have
            // sort 1 and dirty 0 afterwards.
            FailingTable refuse(QStringLiteral("book_group"));
            QVERIFY(!awaitTask(logic.reorder({{2, 0}})));
        }
        QCOMPARE(hud.toasts, QStringList{BookSortLogic::saveFailed});
        QCOMPARE(announced, 1);
        // The order read back is the stored one, so the page doesn't keep showing a move that was
        // never saved.
        QCOMPARE(idsOf(logic.items()), (QStringList{"a", "b", "g"}));
        QCOMPARE(readBook(QStringLiteral("a"))->sort, 1);
        QCOMPARE(readBook(QStringLiteral("a"))->dirty, 0);
        QCOMPARE(readGroup(QStringLiteral("g"))->sort, 3);
    }

    // Selection toggles; three books moved into a group whose top sort is 7 get 8, 9, 10 in list
    // order; books already there are skipped; a reload clears the selection.
    void batchMove() {
        addShelfGroup(QStringLiteral("g"), 1);
        addShelfBook(QStringLiteral("top"), 7, QStringLiteral("g"));
        addShelfBook(QStringLiteral("a"), 1);
        addShelfBook(QStringLiteral("b"), 2);
        addShelfBook(QStringLiteral("c"), 3);
        addShelfBook(QStringLiteral("d"), 4);
        BookBatchEditLogic logic{QString()};
        awaitTask(logic.getData());
        QCOMPARE(idsOf(logic.books()), (QStringList{"a", "b", "c", "d"}));
        QVERIFY(!logic.hasSelection());
        // With nothing selected the call returns without reloading, so the load count stays at 1.
        awaitTask(logic.moveSelected(QStringLiteral("g")));
        QCOMPARE(logic.loadCount(), 1);
        logic.toggle(QStringLiteral("d"));
        QVERIFY(logic.hasSelection());
        logic.toggle(QStringLiteral("d"));
        QVERIFY(!logic.hasSelection());
        // Marked in the order c, a, b on purpose: the new sorts follow the order of the list, so a
        // gets 8, b 9 and c 10.
        for (const char* id : {"c", "a", "b"})
            logic.toggle(QString::fromLatin1(id));
        awaitTask(logic.moveSelected(QStringLiteral("g")));
        QCOMPARE(readBook(QStringLiteral("a"))->sort, 8);
        QCOMPARE(readBook(QStringLiteral("b"))->sort, 9);
        QCOMPARE(readBook(QStringLiteral("c"))->sort, 10);
        QCOMPARE(readBook(QStringLiteral("c"))->groupId, QStringLiteral("g"));
        QCOMPARE(idsOf(logic.books()), QStringList{"d"});
        QVERIFY(!logic.hasSelection());

        // The second case runs inside the target group. "top" is already there and keeps 7 instead
        // of going to 8, yet the selection is still cleared.
        BookBatchEditLogic inGroup(QStringLiteral("g"));
        awaitTask(inGroup.getData());
        inGroup.toggle(QStringLiteral("top"));
        awaitTask(inGroup.moveSelected(QStringLiteral("g")));
        QCOMPARE(readBook(QStringLiteral("top"))->sort, 7);
        QVERIFY(!inGroup.hasSelection());
    }

    // Deleted books leave the page and are listed in the trash, newest first.
    void batchDeleteAndTrash() {
        addShelfBook(QStringLiteral("a"), 1);
        addShelfBook(QStringLiteral("b"), 2);
        addShelfBook(QStringLiteral("c"), 3);
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        BookBatchEditLogic logic{QString()};
        awaitTask(logic.getData());
        logic.toggle(QStringLiteral("a"));
        logic.toggle(QStringLiteral("c"));
        awaitTask(logic.deleteSelected());
        QCOMPARE(idsOf(logic.books()), QStringList{"b"});
        BookTrashLogic trash;
        awaitTask(trash.getData());
        QCOMPARE(trash.books().size(), 2);
        // A book in the trash is an ordinary row with deletedAt above 0; a live one has 0, as the
        // restoring test checks.
        QVERIFY(trash.books().first()->deletedAt > 0);
    }

    // A restored book returns to the root shelf, not its group, with its sort.
    void trashRestore() {
        RecordingHud hud;
        addShelfGroup(QStringLiteral("g"), 1);
        addShelfBook(QStringLiteral("a"), 6, QStringLiteral("g"), true);
        BookTrashLogic trash;
        awaitTask(trash.getData());
        QCOMPARE(idsOf(trash.books()), QStringList{"a"});
        // The restored book loses its group id even though group g still exists. Its sort 6 is
        // taken over unchanged, not recomputed for the root shelf.
        awaitTask(trash.restoreBook(trash.books().first()));
        const BookPtr back = readBook(QStringLiteral("a"));
        QCOMPARE(back->groupId, QString());
        QCOMPARE(back->sort, 6);
        QCOMPARE(back->deletedAt, 0);
        // The trash has already read its rows again when the awaited call returns.
        QVERIFY(trash.books().isEmpty());
        QCOMPARE(hud.toasts, QStringList{BookTrashLogic::restored});
    }

    // Removals for good: success, a refused transaction (the row stays listed and the failure is
    // told), and emptying, also an empty trash.
    void trashRemovals() {
        RecordingHud hud;
        addShelfBook(QStringLiteral("a"), 1, {}, true);
        addShelfBook(QStringLiteral("b"), 2, {}, true);
        addShelfBook(QStringLiteral("c"), 3, {}, true);
        BookTrashLogic trash;
        awaitTask(trash.getData());
        QVERIFY(awaitTask(trash.hardDeleteBook(trash.books().last())));
        QCOMPARE(trash.books().size(), 2);
        QCOMPARE(hud.toasts.last(), BookTrashLogic::deleted);
        QVERIFY(!hud.loading || hud.loadingTexts.size() == 1);
        {
            // The refusal covers DELETE, the statement a final removal depends on. Both the single
            // removal and the emptying must fail, each with its own toast, and keep two books
            // listed.
            FailingTable refuse(QStringLiteral("book"), QStringLiteral("DELETE"));
            QVERIFY(!awaitTask(trash.hardDeleteBook(trash.books().first())));
            QCOMPARE(hud.toasts.last(), BookTrashLogic::deleteFailed);
            QCOMPARE(trash.books().size(), 2);
            QVERIFY(!awaitTask(trash.cleanTrash()));
            QCOMPARE(hud.toasts.last(), BookTrashLogic::cleanFailed);
            QCOMPARE(trash.books().size(), 2);
        }
        // The block above has ended and its trigger is gone, so the same call now succeeds.
        QVERIFY(awaitTask(trash.cleanTrash()));
        QCOMPARE(hud.toasts.last(), BookTrashLogic::cleaned);
        QVERIFY(trash.books().isEmpty());
        QVERIFY(awaitTask(TBBook().findBookList()).isEmpty());
        // Nothing is left to delete, but an empty trash counts as success and gives the same
        // toast.
        QVERIFY(awaitTask(trash.cleanTrash()));
        QCOMPARE(hud.toasts.last(), BookTrashLogic::cleaned);
    }

    // Every page acts on copies read when it loaded; a sync pull that wrote the rows since
    // (name, cover, usn) must survive a move or a rename, which change only their own fields.
    void actionsKeepWhatASyncWrote_data() {
        QTest::addColumn<QString>("action");
        for (const char* a : {"root move", "group move", "batch move", "root rename", "group rename"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    void actionsKeepWhatASyncWrote() {
        QFETCH(QString, action);
        addShelfGroup(QStringLiteral("g"), 1);
        addShelfGroup(QStringLiteral("h"), 2);
        addShelfBook(QStringLiteral("b"), 3, QStringLiteral("g"));
        // Rows start clean, so dirty 1 at the end can come only from the action under test.
        settle();
        BookshelfLogic root;
        BookGroupLogic group(QStringLiteral("g"));
        BookBatchEditLogic batch(QStringLiteral("g"));
        // All three logics load before the raw updates below, so each holds a copy with the old
        // name, cover, usn and sort.
        awaitTask(root.getData());
        awaitTask(group.getData());
        awaitTask(batch.getData());
        // Plain SQL stands in for the sync's write and fires no event. The pages therefore don't
        // reload, and their copies stay out of date when the action runs.
        awaitTask(TBBase().rawUpdate(QStringLiteral(
            "UPDATE book SET name = 'SyncedName', cover = 'remote/key.jpg', usn = 7 WHERE id = 'b'")));
        awaitTask(
            TBBase().rawUpdate(QStringLiteral("UPDATE book_group SET usn = 9, sort = 4 WHERE id = 'g'")));
        if (action == QLatin1String("root move")) {
            // The book passed in is the group page's old copy. Saving it whole would bring back
            // the old name and usn.
            awaitTask(root.moveBook(group.books().first(), QStringLiteral("h")));
        } else if (action == QLatin1String("group move")) {
            awaitTask(group.moveBook(group.books().first(), QStringLiteral("h")));
        } else if (action == QLatin1String("batch move")) {
            batch.toggle(QStringLiteral("b"));
            awaitTask(batch.moveSelected(QStringLiteral("h")));
        } else if (action == QLatin1String("root rename")) {
            // The first entry is still g: the list was read when g had sort 1, and the later
            // change to 4, which puts it behind h, hasn't reached it.
            awaitTask(root.renameGroup(std::get<GroupPtr>(root.shelfList().first()), QStringLiteral("新名")));
        } else {
            awaitTask(group.renameGroup(QStringLiteral("新名")));
        }
        const BookPtr book = readBook(QStringLiteral("b"));
        QCOMPARE(book->name.value(), QStringLiteral("SyncedName"));
        QCOMPARE(book->cover, QStringLiteral("remote/key.jpg"));
        QCOMPARE(book->usn, 7);
        const GroupPtr g = readGroup(QStringLiteral("g"));
        QCOMPARE(g->usn, 9);
        // A rename that saved the whole old copy would set the sort back to 1 and the usn to its
        // earlier value.
        QCOMPARE(g->sort, 4);
        if (action.endsWith(QLatin1String("move"))) {
            QCOMPARE(book->groupId, QStringLiteral("h"));
            // Group h has no books, so the first one moved in gets 1.
            QCOMPARE(book->sort, 1);
            QCOMPARE(book->dirty, 1);
        } else {
            QCOMPARE(g->name.value(), QStringLiteral("新名"));
            QCOMPARE(g->dirty, 1);
        }
    }

    // The group and batch pages read their rows again when a sync finishes; the batch page keeps
    // the selected books that are still there.
    void subPagesReloadAfterSync() {
        addShelfGroup(QStringLiteral("g"), 1);
        addShelfBook(QStringLiteral("a"), 1, QStringLiteral("g"));
        addShelfBook(QStringLiteral("b"), 2, QStringLiteral("g"));
        BookGroupLogic group(QStringLiteral("g"));
        BookBatchEditLogic batch(QStringLiteral("g"));
        awaitTask(group.getData());
        awaitTask(batch.getData());
        batch.toggle(QStringLiteral("a"));
        batch.toggle(QStringLiteral("b"));
        // One selected book changes and the other disappears, so the reload has to both refresh a
        // row and drop an id from the selection.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book SET name = 'SyncedName' WHERE id = 'a'")));
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book WHERE id = 'b'")));
        eventBus().fire(SyncStateUpdateEvent{SyncStatus::syncing, {}, {}, {}});
        eventBus().fire(SyncStateUpdateEvent{SyncStatus::finished, {}, {}, {}});
        // The handler starts a load that ends later, so the test waits for the count: one load by
        // getData() and one after the sync.
        QTRY_COMPARE(group.loadCount(), 2);
        QTRY_COMPARE(batch.loadCount(), 2);
        QCOMPARE(group.books().size(), 1);
        QCOMPARE(group.books().first()->name.value(), QStringLiteral("SyncedName"));
        QCOMPARE(batch.books().size(), 1);
        QVERIFY(batch.isSelected(QStringLiteral("a")));
        // Without dropping the id, a later batch action would still count a book that no longer
        // exists.
        QVERIFY(!batch.isSelected(QStringLiteral("b")));
    }

    // The trash's own clean-up reloads the page; after close it no longer does.
    void trashFollowsCleanUp() {
        BookTrashLogic trash;
        // Listening begins in onInit() and ends in onClose(). No page is there to call them, so
        // the test does.
        trash.onInit();
        awaitTask(trash.getData());
        eventBus().fire(AutoCleanBookTrashEvent{});
        QTRY_COMPARE(trash.loadCount(), 2);
        trash.onClose();
        eventBus().fire(AutoCleanBookTrashEvent{});
        // The event has to be delivered, and database work it might have started has to finish,
        // before the count is compared. Otherwise the check would pass simply by being too early.
        QVERIFY(quill_test::drainEventBus());
        quill_test::settleDatabase();
        QCOMPARE(trash.loadCount(), 2);
    }
};

QUILL_TEST_MAIN(TestShelfSubLogics)
#include "tst_shelf_sub_logics.moc"
