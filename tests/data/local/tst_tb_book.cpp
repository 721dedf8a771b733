/*
 * Checks how books and shelf groups are stored, counted, compared, trashed and deleted, working
 * through the SQL tables themselves. A test puts rows in with the create calls, waits for each
 * task with awaitTask so that the next step sees its result, and reads back through the finders or
 * raw SQL. Where stamps are compared, a ManualClock supplies the time. All tests share the same
 * tables, so init has to empty them before each one; that is what lets several tests reuse the
 * book id "b".
 */
#include "base/clock.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_volume.h"
#include "support/await_task.h"
#include "support/test_env.h"

using quill_test::awaitTask;

namespace {

// Base for the stamp checks: a ManualClock begins here and is advanced by a few milliseconds, so
// an expected stamp is written as this value plus the advance, such as start + 5.
const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));

BookEntity makeBook(const QString& id, const QString& groupId, qint64 sort) {
    BookEntity b;
    b.id = id;
    b.name = "book " + id;
    b.groupId = groupId;
    b.sort = sort;
    return b;
}

GroupEntity makeGroup(const QString& id, qint64 sort) {
    GroupEntity g;
    g.id = id;
    g.name = "group " + id;
    g.sort = sort;
    return g;
}

// The text is the letter x repeated as often as there are words, so its length equals the word
// count and a check such as content.size() == 300 tells which chapter was read. A trashed chapter
// is created first and soft-deleted afterwards, so its row stays in the table.
void addChapter(const QString& id, const QString& volumeId, qint64 words, qint64 type, qint64 sort,
                bool trashed = false) {
    ChapterEntity c;
    c.id = id;
    c.bookId = QString("b");
    c.volumeId = volumeId;
    c.title = id;
    c.content = QString(int(words), QChar('x'));
    c.wordCount = words;
    c.type = type;
    c.sort = sort;
    awaitTask(TBChapter().createChapter(c));
    if (trashed)
        awaitTask(TBChapter().softDeleteChapter(id));
}

// A trashed volume keeps its row too, which is why figuresAndTree finds it in the tree but not in
// the count.
void addVolume(const QString& id, qint64 sort, bool trashed = false) {
    VolumeEntity v;
    v.id = id;
    v.bookId = QString("b");
    v.title = id;
    v.sort = sort;
    awaitTask(TBVolume().createVolume(v));
    if (trashed)
        awaitTask(TBVolume().softDeleteVolume(id));
}

} // namespace

// Qt Test runs the private slots as tests, except that init runs before each test and each data
// row, and a slot ending in _data supplies the rows for the slot of the same name.
class TestTBBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Chapters and volumes are cleared along with the books because a book's figures depend on
    // them: rows left under "b" by one test would change the counts in the next.
    void init() {
        for (const char* table : {"book", "book_group", "book_chapter", "book_volume"})
            awaitTask(TBBase().rawDelete(QString("DELETE FROM ") + table));
    }

    // The figures and the lists follow different rules. Figures leave trashed rows out: two
    // volumes without "gone", and 100 + 200 + 300 = 600 words without the 1000 of "trashed". The
    // outline entry (type 3) is counted apart, with its own 50 words. The lists hold trashed rows
    // unless the options exclude them.
    void figuresAndTree() {
        BookEntity book = makeBook("b", "", 1);
        awaitTask(TBBook().createBook(book));
        BookEntity empty = makeBook("empty", "", 2);
        awaitTask(TBBook().createBook(empty));
        addVolume("v2", 2);
        addVolume("v1", 1);
        addVolume("gone", 3, true);
        addChapter("c100", "v1", 100, 0, 2);
        addChapter("c200", "v1", 200, 0, 1);
        addChapter("c300", "", 300, 0, 1);
        addChapter("trashed", "", 1000, 0, 2, true);
        addChapter("outline", "v2", 50, 3, 1);

        const BookPtr read = awaitTask(TBBook().findBook("b", true));
        QCOMPARE(read->volumeCount, qint64(2));
        QCOMPARE(read->chapterCount, qint64(3));
        QCOMPARE(read->chapterWordCount, qint64(600));
        QCOMPARE(read->outlineCount, qint64(1));
        QCOMPARE(read->outlineWordCount, qint64(50));

        // The tree, in sort order, without text unless asked.
        QCOMPARE(read->volumeList.size(), 3);
        // v2 was inserted before v1, and c100 before c200, so these checks would fail if rows came
        // back in insertion order.
        QCOMPARE(read->volumeList.first()->id, QString("v1"));
        QCOMPARE(read->volumeList.first()->chapterList.size(), 2);
        QCOMPARE(read->volumeList.first()->chapterList.first()->id, QString("c200"));
        QCOMPARE(read->volumeList.first()->chapterList.first()->content, QString());
        // Only chapters outside a volume hang directly on the book: c300 and "trashed". The
        // outline entry belongs to v2 and yet is expected in the book's own outlineList.
        QCOMPARE(read->chapterList.size(), 2);
        QCOMPARE(read->outlineList.size(), 1);
        QCOMPARE(read->outlineList.first()->id, QString("outline"));

        // With isDeleted false, "gone" and "trashed" drop out, leaving two volumes and the loose
        // c300, whose 300 characters show that containsContent brought the text along.
        const BookPtr live =
            awaitTask(TBBook().findBook("b", true, {.containsContent = true, .isDeleted = false}));
        QCOMPARE(live->volumeList.size(), 2);
        QCOMPARE(live->chapterList.size(), 1);
        QCOMPARE(live->chapterList.first()->content.size(), 300);

        // A book without chapters or volumes must report 0 for its figures. The JSON is searched
        // as text so that a missing key or a null fails as well, which reading the fields alone
        // would not reveal.
        const BookPtr none = awaitTask(TBBook().findBook("empty", false));
        const std::string json = none->toJson().json.dump();
        for (const char* key : {"\"volumeCount\":0", "\"chapterCount\":0", "\"outlineCount\":0",
                                "\"chapterWordCount\":0", "\"outlineWordCount\":0"})
            QVERIFY2(json.find(key) != std::string::npos, key);
        QVERIFY(none->volumeList.isEmpty());
        QVERIFY(!awaitTask(TBBook().findBook("missing", true)));
    }

    // The catalogue and the backup read a book's rows in their order through indexes, never
    // through a temporary sort tree (which spills a whole book's text to a file).
    void treeReadsSortNothing_data() {
        QTest::addColumn<bool>("backup");
        QTest::newRow("catalogue") << false;
        QTest::newRow("backup") << true;
    }

    // Records the statements that findBook runs, then asks the database for the plan of each. Both
    // reads of the tree are covered, because other filters and the text column can lead to another
    // index or to a sort.
    void treeReadsSortNothing() {
        QFETCH(bool, backup);
        BookEntity book = makeBook("b", "", 1);
        awaitTask(TBBook().createBook(book));
        addVolume("v1", 1);
        addChapter("c1", "v1", 10, 0, 1);
        addChapter("o1", "", 10, 1, 1);

        struct Statement {
            QString sql;
            QVariantList arguments;
        };
        // The hook holds a share of this list, so the list stays alive as long as the hook does.
        auto seen = std::make_shared<QList<Statement>>();
        SqlExecutor::setTraceHook([seen](const QString& sql, const QVariantList& arguments) {
            seen->append({sql, arguments});
        });
        // The backup takes texts and leaves out trashed and expunged rows; the catalogue uses the
        // default options.
        const BookFindOptions options =
            backup ? BookFindOptions{.containsContent = true, .isDeleted = false, .isExpunged = false}
                   : BookFindOptions{};
        const BookPtr read = awaitTask(TBBook().findBook("b", true, options));
        // The hook is removed before the plans are queried, so that nothing can be appended to the
        // list while the loop below walks it. It also comes before the first check, since a failed
        // QVERIFY returns at once and would leave the hook in place.
        SqlExecutor::setTraceHook({});
        QVERIFY(read);
        QCOMPARE(read->volumeList.first()->chapterList.size(), 1);

        int checked = 0;
        for (const Statement& s : std::as_const(*seen)) {
            // The few outline entries of a book are found by type and sorted: cheaper than walking
            // every chapter of the book in order to skip all but them.
            if (backup && s.sql.contains("type > ?"))
                continue;
            // The original arguments are bound again because the statement still has its
            // placeholders. Each row of the answer is one plan step, and SQLite names a temporary
            // sort as TEMP B-TREE in the detail column.
            const auto plan = awaitTask(TBBase().rawQuery("EXPLAIN QUERY PLAN " + s.sql, s.arguments));
            for (const auto& step : plan) {
                const QString detail = QString::fromStdString(step.at("detail").get<std::string>());
                QVERIFY2(!detail.contains("TEMP B-TREE"), qPrintable(s.sql + " -> " + detail));
            }
            ++checked;
        }
        // Guards against an empty pass: if the hook had recorded nothing, the loop would check
        // nothing and still succeed. Skipped outline statements do not count towards the four.
        QVERIFY(checked >= 4);
    }

    // updateBook writes only when the record differs from what is stored, and the computed figures
    // take part in that comparison. Clearing dirty by hand first means that a later 1 can only
    // come from updateBook.
    void updateComparesTheFigures() {
        ManualClock clock(start);
        BookEntity book = makeBook("b", "", 1);
        awaitTask(TBBook().createBook(book, {.isSyncData = true}));
        addChapter("c1", "", 10, 0, 1);
        awaitTask(TBBase().rawUpdate("UPDATE book SET dirty=0"));

        BookPtr stored = awaitTask(TBBook().findBook("b", false));
        stored->userId = 77; // userId is no column and takes no part
        clock.advance(5);
        QCOMPARE(awaitTask(TBBook().updateBook(*stored)), qint64(0));
        QCOMPARE(stored->dirty, qint64(0));

        // The stored book has one chapter, so 0 here counts as a difference and the row is
        // written. The record passed in gets the new dirty flag and stamp as well.
        stored->chapterCount = 0; // stale in memory
        QCOMPARE(awaitTask(TBBook().updateBook(*stored)), qint64(1));
        QCOMPARE(stored->dirty, qint64(1));
        QCOMPARE(stored->updatedAt, start.toMSecsSinceEpoch() + 5);
        QCOMPARE(awaitTask(TBBook().findBook("b", false))->dirty, qint64(1));

        QCOMPARE(awaitTask(TBBook().updateBookRecentChapterId("b", "c1")), qint64(1));
        QCOMPARE(awaitTask(TBBook().findBook("b", false))->recentChapterId, QString("c1"));
    }

    // Phrases are joined with ";" and split at it again, without escaping. So "x;y" and " z " are
    // stored as "x;y; z " and come back as three phrases. Blanks around a phrase survive, but a
    // stored text of blanks alone reads as no phrases.
    void quickInput_data() {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("empty middle phrase")
            << QStringList{"a", "", "b"} << "a;;b" << QStringList{"a", "", "b"};
        QTest::newRow("blanks only") << QStringList{"   "} << "   " << QStringList{};
        QTest::newRow("no phrases") << QStringList{} << "" << QStringList{};
        QTest::newRow("a phrase with ;")
            << QStringList{"x;y", " z "} << "x;y; z " << QStringList{"x", "y", " z "};
    }

    void quickInput() {
        QFETCH(QStringList, saved);
        QFETCH(QString, stored);
        QFETCH(QStringList, read);
        BookEntity book = makeBook("b", "", 1);
        awaitTask(TBBook().createBook(book));
        QCOMPARE(awaitTask(TBBook().updateBookQuickInputList("b", saved)), qint64(1));
        QCOMPARE(awaitTask(TBBook().findBook("b", false))->quickInput, stored);
        QCOMPARE(awaitTask(TBBook().findBookQuickInputList("b")), read);
        // An unknown book gives an empty list, the same answer as a book without phrases.
        QCOMPARE(awaitTask(TBBook().findBookQuickInputList("missing")), QStringList{});
    }

    // Follows sort places and then two books through trash, restore and deletion. The steps build
    // on each other: later counts rely on "root" staying in the trash while "grouped" is restored.
    void shelfSortAndTrash() {
        QCOMPARE(awaitTask(TBGroup().getZeroGroupBookAndGroupSort()), qint64(0));
        for (int i = 1; i <= 5; ++i) {
            GroupEntity g = makeGroup(QString("g%1").arg(i), i);
            awaitTask(TBGroup().createGroup(g));
        }
        // The sorts are chosen so that each result has one source: groups reach 5, the root book 9
        // and the grouped book 20. The root shelf must give 9, not 5 or 20.
        BookEntity rootBook = makeBook("root", "", 9);
        awaitTask(TBBook().createBook(rootBook));
        BookEntity grouped = makeBook("grouped", "g1", 20);
        awaitTask(TBBook().createBook(grouped));
        awaitTask(TBBook().softDeleteBook("root"));
        // A trashed root book still holds its place; a grouped book does not count on the root shelf.
        QCOMPARE(awaitTask(TBGroup().getZeroGroupBookAndGroupSort()), qint64(9));
        QCOMPARE(awaitTask(TBBook().getBookMaxSort("g1")), qint64(20));
        QCOMPARE(awaitTask(TBBook().getBookMaxSort("g9")), qint64(0));

        awaitTask(TBBook().softDeleteBook("grouped"));
        QCOMPARE(awaitTask(TBBook().findBookList({.isDeleted = true, .isExpunged = false})).size(), 2);
        awaitTask(TBBook().restoreBook("grouped"));
        const BookPtr back = awaitTask(TBBook().findBook("grouped", false));
        // Restoring puts the book on the root shelf instead of back into g1, while its sort of 20
        // is kept.
        QCOMPARE(back->groupId, QString(""));
        QCOMPARE(back->deletedAt, qint64(0));
        QCOMPARE(back->sort, qint64(20));
        const QList<BookPtr> root =
            awaitTask(TBBook().findBookList({.groupId = QString(""), .isDeleted = false}));
        QCOMPARE(root.size(), 1);
        QCOMPARE(root.first()->id, QString("grouped"));

        // With false the row remains as a tombstone, marked dirty and expunged; with true, as for
        // "grouped" below, the row itself is removed.
        awaitTask(TBBook().hardDeleteBook("root", false));
        const BookPtr tomb = awaitTask(TBBook().findBook("root", false, {.isExpunged = true}));
        QVERIFY(tomb && tomb->dirty == 1 && tomb->deletedAt > 0);
        // Without an argument the tombstone is counted too. With one, rows are counted by their
        // dirty flag: "root" is the dirty one and "grouped" the clean one.
        QCOMPARE(awaitTask(TBBook().getTotalRow()), qint64(2));
        awaitTask(TBBase().rawUpdate("UPDATE book SET dirty=0 WHERE id='grouped'"));
        QCOMPARE(awaitTask(TBBook().getTotalRow(true)), qint64(1));
        QCOMPARE(awaitTask(TBBook().getTotalRow(false)), qint64(1));
        QCOMPARE(awaitTask(TBBook().hardDeleteBook("grouped", true)), qint64(1));
        awaitTask(TBBook().deleteBatchBookFromDB({"root"}));
        QCOMPARE(awaitTask(TBBook().getTotalRow()), qint64(0));
    }

    // One group arrives as sync data and stays clean, the other is created locally, which makes
    // the isDirty filter tell them apart.
    void groups() {
        ManualClock clock(start);
        GroupEntity g = makeGroup("g", 3);
        g.usn = 4;
        awaitTask(TBGroup().createGroup(g, {.isSyncData = true}));
        GroupEntity local = makeGroup("h", 1);
        awaitTask(TBGroup().createGroup(local));
        // Two groups are stored, yet this count is 1, so unlike the count for books it must not be
        // taken as the number of rows.
        QCOMPARE(awaitTask(TBGroup().getTotalRow()), qint64(1));
        QCOMPARE(awaitTask(TBGroup().findGroupList({.isDirty = false})).size(), 1);
        const QList<GroupPtr> all = awaitTask(TBGroup().findGroupList());
        QCOMPARE(all.first()->id, QString("h"));

        // A copy is edited so that the update is compared with the stored row: unchanged it gives
        // 0, renamed it gives 1 and a stamp of start + 3.
        GroupEntity copy = *awaitTask(TBGroup().findGroup("g"));
        QCOMPARE(awaitTask(TBGroup().updateGroup(copy)), qint64(0));
        copy.name = QString("renamed");
        clock.advance(3);
        QCOMPARE(awaitTask(TBGroup().updateGroup(copy)), qint64(1));
        QCOMPARE(copy.updatedAt, start.toMSecsSinceEpoch() + 3);

        clock.advance(3);
        awaitTask(TBGroup().hardDeleteGroup("g", false));
        // findGroup without further arguments also returns tombstones, so a caller has to look at
        // expunged. The stamp is start + 6, the moment of the delete.
        const GroupPtr tomb = awaitTask(TBGroup().findGroup("g"));
        QCOMPARE(tomb->expunged, qint64(1));
        QCOMPARE(tomb->dirty, qint64(1));
        QCOMPARE(tomb->updatedAt, start.toMSecsSinceEpoch() + 6);
        QCOMPARE(awaitTask(TBGroup().findGroupList({.isExpunged = false})).size(), 1);
        QCOMPARE(awaitTask(TBGroup().hardDeleteGroup("h", true)), qint64(1));
        // "h" is already gone here; an id without a row does no harm in the batch.
        awaitTask(TBGroup().deleteBatchGroupFromDB({"g", "h"}));
        QVERIFY(awaitTask(TBGroup().findGroupList()).isEmpty());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not in a header.
QUILL_TEST_MAIN(TestTBBook)
#include "tst_tb_book.moc"
