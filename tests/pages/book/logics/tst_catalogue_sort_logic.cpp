/*
 * Exercises drag sorting of a book's catalogue and outline from three sides: the order in memory,
 * the rows written to the database, and the open editor panes. The in-memory tests load a fixture
 * book into a sort model, move entries with reorder() and read the result back as text or as
 * placements. The storage tests first put the same book in the tables, load the model from there,
 * then pass its placements to SortOrderStore and compare rows, dirty flags and stamps. Both kinds
 * need the model loaded before any reorder, and volumes expanded before their chapters are
 * dragged.
 */
#include "data/local/db_worker.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/catalogue_sort_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
// An empty volumeId makes the chapter a loose one. The title equals the id, so a later change of
// title is easy to tell from the fixture value.
ChapterPtr chapter(const QString& id, const QString& volumeId, qint64 sort, qint64 type = 0) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = id;
    c->bookId = QStringLiteral("b1");
    c->volumeId = volumeId;
    c->title = id;
    c->sort = sort;
    c->type = type;
    return c;
}

// Chapters are numbered from 1 in list order by the pre-incremented counter, so {"a1", "a2", "a3"}
// gets sorts 1, 2 and 3, each carrying this volume's id.
VolumePtr volume(const QString& id, qint64 sort, const QStringList& chapters) {
    auto v = std::make_shared<VolumeEntity>();
    v->id = id;
    v->bookId = QStringLiteral("b1");
    v->title = id;
    v->sort = sort;
    qint64 s = 0;
    for (const QString& c : chapters)
        v->chapterList << chapter(c, id, ++s);
    return v;
}

// Volumes A (a1 a2 a3), B (b1 b2) and the empty C, then the loose x y z.
BookEntity fixtureBook() {
    BookEntity book;
    book.id = QStringLiteral("b1");
    book.name = QStringLiteral("书");
    book.volumeList << volume("A", 1, {"a1", "a2", "a3"}) << volume("B", 2, {"b1", "b2"})
                    << volume("C", 3, {});
    book.chapterList << chapter("x", {}, 1) << chapter("y", {}, 2) << chapter("z", {}, 3);
    return book;
}

// The order as text: "A[a1,a2] x"; an expanded volume is marked with "+".
QString layout(const ChapterSortModel& model) {
    // Chapters are listed whether or not the volume is expanded, so a collapsed volume still shows
    // its full content and a chapter lost in a move is noticed. An empty volume prints as "C[]".
    QStringList parts;
    for (const BookItem& item : model.items()) {
        if (const auto* v = std::get_if<VolumePtr>(&item)) {
            QStringList ids;
            for (const ChapterPtr& c : (*v)->chapterList)
                ids << c->id;
            parts << (*v)->id + ((*v)->isExpanded ? QStringLiteral("+") : QString()) + QLatin1Char('[') +
                         ids.join(QLatin1Char(',')) + QLatin1Char(']');
        } else {
            parts << std::get<ChapterPtr>(item)->id;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Builds the row key the model expects from a bare fixture id. A single capital letter is a
// volume, so "A" gives "v:A"; everything else is a chapter, so "a1" gives "c:a1" and the unknown
// "nope" gives "c:nope".
QString key(const QString& name) {
    return (name.size() == 1 && name[0].isUpper() ? QStringLiteral("v:") : QStringLiteral("c:")) + name;
}

qint64 scalar(const QString& sql) {
    return TBBase::firstInt(awaitTask(TBBase().rawQuery(sql)));
}
} // namespace

// The database is shared by the tests, so each test that reads or writes rows calls storeFixture()
// first and depends on nothing left by an earlier one. Tests working on a model alone build the
// book in memory and skip that step.
class TestCatalogueSortLogic : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The book of fixtureBook() stored, every row clean and stamped 1000.
    void storeFixture() {
        // The fixture ids are the same in every run, so rows of a previous test have to go before
        // they are inserted again.
        awaitTask(TBBase().rawQuery(QStringLiteral("DELETE FROM book_chapter")));
        awaitTask(TBBase().rawQuery(QStringLiteral("DELETE FROM book_volume")));
        awaitTask(TBBase().rawQuery(QStringLiteral("DELETE FROM book")));
        BookEntity book = fixtureBook();
        awaitTask(TBBook().createBook(book));
        for (const VolumePtr& v : book.volumeList) {
            awaitTask(TBVolume().createVolume(*v));
            for (const ChapterPtr& c : v->chapterList)
                awaitTask(TBChapter().createChapter(*c));
        }
        for (const ChapterPtr& c : book.chapterList)
            awaitTask(TBChapter().createChapter(*c));
        // The outline entries get types that run against their sort: o1 has sort 1 and type 3, o3
        // has sort 3 and type 1. An order by type would therefore differ from the order by sort
        // that outlineDropStored() expects.
        for (int type = 1; type <= 3; ++type) {
            ChapterPtr entry = chapter(QStringLiteral("o%1").arg(type), {}, type, 4 - type);
            awaitTask(TBChapter().createChapter(*entry));
        }
        // Runs after all inserts, so whatever flags and times they set are replaced by one known
        // state. Any row later found dirty or with another stamp was touched by the code under
        // test.
        awaitTask(TBBase().rawQuery(QStringLiteral("UPDATE book_chapter SET dirty = 0, updatedAt = 1000")));
        awaitTask(TBBase().rawQuery(QStringLiteral("UPDATE book_volume SET dirty = 0, updatedAt = 1000")));
    }

    // Callers dereference the result directly, so storeFixture() must have run before.
    BookPtr readBook() {
        BookFindOptions options;
        options.isDeleted = false;
        options.isExpunged = false;
        return awaitTask(TBBook().findBook(QStringLiteral("b1"), true, options));
    }

    // "id:sort:volumeId:dirty" of every chapter row, by id.
    QStringList chapterRows() {
        // Ordering by id keeps the list stable when sorts change, so expectations differ only in
        // the rows that moved. A loose chapter has nothing between the second and third colon, as
        // in "x:1::0".
        QStringList out;
        for (const auto& row : awaitTask(TBBase().rawQuery(
                 QStringLiteral("SELECT id, sort, volumeId, dirty FROM book_chapter ORDER BY id"))))
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(QString::fromStdString(row["id"].get<std::string>()))
                       .arg(row["sort"].get<qint64>())
                       .arg(QString::fromStdString(row["volumeId"].get<std::string>()))
                       .arg(row["dirty"].get<qint64>());
        return out;
    }

private Q_SLOTS:
    // Runs once before the other tests. The settings go to a temporary directory that lives as
    // long as the test object, so no real user settings are read or changed.
    void initTestCase() { QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened); }

    // Every rule of a drag passing over a row; a refused pass leaves the order as it was.
    void chapterReorderRules_data() {
        QTest::addColumn<QStringList>("expanded");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("after");
        // The expected text for refused moves with no volume expanded. Refused moves with an
        // expanded volume spell out their own text, because the "+" mark differs.
        const QString same = QStringLiteral("A[a1,a2,a3] B[b1,b2] C[] x y z");
        const QStringList all{"A", "B", "C"};
        QTest::newRow("volume down over a collapsed volume")
            << QStringList{} << "A"
            << "C" << true << "B[b1,b2] C[] A[a1,a2,a3] x y z";
        QTest::newRow("volume up over a collapsed volume") << QStringList{} << "C"
                                                           << "A" << true << "C[] A[a1,a2,a3] B[b1,b2] x y z";
        QTest::newRow("volume over an expanded volume") << QStringList{"B"} << "A"
                                                        << "B" << false << "A[a1,a2,a3] B+[b1,b2] C[] x y z";
        QTest::newRow("expanded volume dragged") << QStringList{"A"} << "A"
                                                 << "B" << false << "A+[a1,a2,a3] B[b1,b2] C[] x y z";
        // Within one list the direction decides the side: dragging down lands after the target,
        // dragging up lands before it. So x over y gives y x z, while z over x gives z x y.
        QTest::newRow("loose down: after the target") << QStringList{} << "x"
                                                      << "y" << true << "A[a1,a2,a3] B[b1,b2] C[] y x z";
        QTest::newRow("loose up: before the target") << QStringList{} << "z"
                                                     << "x" << true << "A[a1,a2,a3] B[b1,b2] C[] z x y";
        QTest::newRow("loose into a volume: before the target")
            << all << "x"
            << "a2" << true << "A+[a1,x,a2,a3] B+[b1,b2] C+[] y z";
        QTest::newRow("out of a volume: after the loose target")
            << all << "a2"
            << "y" << true << "A+[a1,a3] B+[b1,b2] C+[] x y a2 z";
        QTest::newRow("within a volume, down") << all << "a1"
                                               << "a2" << true << "A+[a2,a1,a3] B+[b1,b2] C+[] x y z";
        QTest::newRow("within a volume, up") << all << "a3"
                                             << "a1" << true << "A+[a3,a1,a2] B+[b1,b2] C+[] x y z";
        // Entering another volume places the chapter before the target even when the drag goes
        // down: a1 over b2 gives B[b1,a1,b2], not B[b1,b2,a1]. Leaving a volume for the loose
        // list, as in the case of a2 over y, places it after the target.
        QTest::newRow("into a lower volume: before the target")
            << all << "a1"
            << "b2" << true << "A+[a2,a3] B+[b1,a1,b2] C+[] x y z";
        QTest::newRow("into a higher volume: before the target")
            << all << "b1"
            << "a3" << true << "A+[a1,a2,b1,a3] B+[b2] C+[] x y z";
        // An empty volume has no chapter row to aim at, so its own row takes the drop. A volume
        // that already has chapters refuses this, as the case of x over A shows.
        QTest::newRow("loose onto the empty volume opens it")
            << QStringList{} << "z"
            << "C" << true << "A[a1,a2,a3] B[b1,b2] C+[z] x y";
        QTest::newRow("volume chapter onto the empty volume")
            << QStringList{"A"} << "a3"
            << "C" << true << "A+[a1,a2] B[b1,b2] C+[a3] x y z";
        QTest::newRow("chapter onto a volume with chapters") << QStringList{} << "x"
                                                             << "A" << false << same;
        QTest::newRow("volume over a chapter") << QStringList{} << "A"
                                               << "x" << false << same;
        QTest::newRow("unknown key") << QStringList{} << "x"
                                     << "nope" << false << same;
        QTest::newRow("onto itself") << QStringList{} << "x"
                                     << "x" << false << same;
    }
    void chapterReorderRules() {
        QFETCH(QStringList, expanded);
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        QFETCH(QString, after);
        ChapterSortModel model;
        model.load(fixtureBook());
        // Expansion comes before the move because it affects the outcome: a volume drag is refused
        // when either the dragged or the target volume is open.
        for (const QString& v : expanded)
            QVERIFY(model.switchExpand(key(v)));
        // The return value and the order are checked separately, so a move that reports refusal
        // but still shifts something fails on the second comparison.
        QCOMPARE(model.reorder(key(dragged), key(target)), accepted);
        QCOMPARE(layout(model), after);
    }

    // The rows shown follow the expanded flags; the numbering runs per section.
    void rowsAndPlacements() {
        ChapterSortModel model;
        model.load(fixtureBook());
        QCOMPARE(model.rowKeys(), (QStringList{"v:A", "v:B", "v:C", "c:x", "c:y", "c:z"}));
        // Only the opened volume contributes its chapter rows, directly below its own row; A stays
        // collapsed and shows one row.
        model.switchExpand(QStringLiteral("v:B"));
        QCOMPARE(model.rowKeys(), (QStringList{"v:A", "v:B", "c:b1", "c:b2", "v:C", "c:x", "c:y", "c:z"}));
        QVERIFY(model.reorder(QStringLiteral("v:C"), QStringLiteral("v:A")));
        QVERIFY(model.reorder(QStringLiteral("c:b1"), QStringLiteral("c:y")));
        QStringList placed;
        for (const SortPlacement& p : model.placements())
            placed << QStringLiteral("%1=%2%3").arg(p.id).arg(p.sort).arg(
                p.volumeId.isEmpty() ? QString() : "@" + p.volumeId);
        // Volumes count 1 to 3 across the book, chapters restart at 1 inside each volume, and
        // loose chapters restart at 1 again. C moved to the front gives C=1, A=2, B=3; b1 dropped
        // after y leaves b2 as 1 in B and becomes loose number 3, pushing z to 4.
        QCOMPARE(placed, (QStringList{"C=1", "A=2", "a1=1@A", "a2=2@A", "a3=3@A", "B=3", "b2=1@B", "x=1",
                                      "y=2", "b1=3", "z=4"}));
        // The move also updates the chapter entity held by the model, not just the computed
        // placement.
        QCOMPARE(model.chapter(QStringLiteral("c:b1"))->volumeId, QString());
    }

    void outlineReorder_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("down: after the target") << "o1"
                                                << "o3" << true << QStringList{"o2", "o3", "o1"};
        QTest::newRow("up: before the target") << "o3"
                                               << "o2" << true << QStringList{"o1", "o3", "o2"};
        QTest::newRow("onto itself") << "o2"
                                     << "o2" << false << QStringList{"o1", "o2", "o3"};
        QTest::newRow("unknown") << "o2"
                                 << "x" << false << QStringList{"o1", "o2", "o3"};
    }
    void outlineReorder() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        QFETCH(QStringList, after);
        BookEntity book;
        // The second entry is given a volume and every entry a different type. Neither may
        // influence the result: the outline is one flat list, so the placements checked below must
        // have no volume.
        for (int i = 1; i <= 3; ++i)
            book.outlineList << chapter(QStringLiteral("o%1").arg(i),
                                        i == 2 ? QStringLiteral("A") : QString(), i, i);
        OutlineSortModel model;
        model.load(book);
        QCOMPARE(model.reorder("c:" + dragged, "c:" + target), accepted);
        QStringList ids;
        for (const ChapterPtr& e : model.entries())
            ids << e->id;
        QCOMPARE(ids, after);
        // Numbers must run 1, 2, 3 without gaps in the order shown, also after a refused move.
        qint64 sort = 0;
        for (const SortPlacement& p : model.placements()) {
            QCOMPARE(p.sort, ++sort);
            QVERIFY(p.volumeId.isEmpty());
        }
        QVERIFY(model.entries()[1]->volumeId.isEmpty());
    }

    // A drop stores only the rows whose place changed, in one go; the others keep their clean
    // state and time, and a title written meanwhile by a pane stays.
    void dropWritesOnlyChangedRows() {
        storeFixture();
        ChapterSortModel model;
        model.load(*readBook());
        // Changes the title behind the model's back, after it was loaded. The model still holds
        // the old title, so a write that stored whole entities instead of only the placement would
        // undo this change.
        awaitTask(
            TBBase().rawQuery(QStringLiteral("UPDATE book_chapter SET title = '新标题' WHERE id = 'a2'")));
        model.switchExpand(QStringLiteral("v:A"));
        QVERIFY(model.reorder(QStringLiteral("c:a2"), QStringLiteral("c:y")));
        const SortOrderStore::Result result = awaitTask(SortOrderStore::write(model.placements()));
        QVERIFY(result.ok);
        QStringList written = result.chapterIds;
        written.sort();
        // Dropping a2 after y changes three numbers: a2 goes from 2 in A to loose 3, a3 from 3 to
        // 2, and z from 3 to 4. The lists are sorted first so that the order of writing does not
        // matter.
        QCOMPARE(written, (QStringList{"a2", "a3", "z"}));
        QVERIFY(result.volumeIds.isEmpty());
        QCOMPARE(chapterRows(), (QStringList{"a1:1:A:0", "a2:3::1", "a3:2:A:1", "b1:1:B:0", "b2:2:B:0",
                                             "o1:1::0", "o2:2::0", "o3:3::0", "x:1::0", "y:2::0", "z:4::1"}));
        // Of the 11 stored chapter rows, 8 of the book's and 3 of the outline, the three written
        // ones have a new stamp, which leaves 8 at 1000.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE updatedAt = 1000")), 8);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM book_volume WHERE dirty = 1")), 0);
        const auto title =
            awaitTask(TBBase().rawQuery(QStringLiteral("SELECT title FROM book_chapter WHERE id = 'a2'")));
        QCOMPARE(QString::fromStdString(title.front()["title"].get<std::string>()), QStringLiteral("新标题"));
        QCOMPARE(result.updatedAt.value(QStringLiteral("z")) > 1000, true);

        // A volume moved: only the volumes whose number changed are written.
        QVERIFY(model.reorder(QStringLiteral("v:C"), QStringLiteral("v:B")));
        const auto second = awaitTask(SortOrderStore::write(model.placements()));
        QStringList volumes = second.volumeIds;
        volumes.sort();
        QCOMPARE(volumes, (QStringList{"B", "C"}));
        QVERIFY(second.chapterIds.isEmpty());
    }

    // A pane showing a chapter that a drop moved takes its new place (its copy of the columns
    // other than the texts), so its next save cannot put the chapter back; a pane on an unmoved
    // chapter is left alone.
    void panesShowingMovedChaptersRefresh() {
        storeFixture();
        auto& registry = ControllerRegistry::instance();
        // The editor configuration is registered before the session is built and stays registered
        // until the session has ended.
        registry.put(new EditorConfigLogic, {}, true);
        {
            EditorSession session(*readBook());
            // Waiting this way keeps the event loop running, so the editor can finish its start
            // before the panes are given chapters.
            QVERIFY(QTest::qWaitFor([&] { return session.bookEditor()->isReady(); }));
            awaitTask(session.pane(QStringLiteral("1"))->updateEditChapterInfo(QStringLiteral("a2"), true));
            awaitTask(session.pane(QStringLiteral("2"))->updateEditChapterInfo(QStringLiteral("x"), true));
            const ChapterPtr left = session.pane(QStringLiteral("1"))->chapter();
            const ChapterPtr right = session.pane(QStringLiteral("2"))->chapter();
            QVERIFY(left && right);

            ChapterSortModel model;
            model.load(*readBook());
            model.switchExpand(QStringLiteral("v:A"));
            QVERIFY(model.reorder(QStringLiteral("c:a2"), QStringLiteral("c:z")));
            awaitTask(SortOrderStore::write(model.placements()));
            // The pane takes the new place some time after the write has finished, so the first
            // check polls. The sorts are then compared at once: a2 dropped after z is the fourth
            // loose chapter, and x in the other pane keeps 1.
            QTRY_COMPARE(session.pane(QStringLiteral("1"))->chapter()->volumeId, QString());
            QCOMPARE(session.pane(QStringLiteral("1"))->chapter()->sort, 4);
            QCOMPARE(session.pane(QStringLiteral("2"))->chapter()->sort, 1);
        }
        // The inner block has ended the session by now, so nothing in it outlives the controllers
        // dropped here. The next call carries out pending deferred deletions now instead of
        // leaving them to a later test.
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A drop where nothing moved writes nothing.
    void noOpDropWritesNothing() {
        storeFixture();
        ChapterSortModel model;
        model.load(*readBook());
        // The placements are computed as for a real drop, so the store has to find by comparison
        // with the rows that nothing differs.
        const auto result = awaitTask(SortOrderStore::write(model.placements()));
        QVERIFY(result.ok);
        QVERIFY(result.chapterIds.isEmpty() && result.volumeIds.isEmpty());
        // Checks flag and stamp together, so a row given a new time without being marked dirty is
        // also caught.
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE dirty = 1 OR updatedAt <> 1000")),
            0);
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM book_volume WHERE dirty = 1 OR updatedAt <> 1000")),
            0);
    }

    // Outline entries of every type are numbered 1..n in the order shown.
    void outlineDropStored() {
        storeFixture();
        OutlineSortModel model;
        model.load(*readBook());
        QStringList ids;
        for (const ChapterPtr& e : model.entries())
            ids << e->id;
        QCOMPARE(ids, (QStringList{"o1", "o2", "o3"}));
        // o3 moves up before o1, giving o3 o1 o2. All three numbers change (3 to 1, 1 to 2, 2 to
        // 3), so all three rows must be written.
        QVERIFY(model.reorder(QStringLiteral("c:o3"), QStringLiteral("c:o1")));
        const auto result = awaitTask(SortOrderStore::write(model.placements()));
        QStringList written = result.chapterIds;
        written.sort();
        QCOMPARE(written, (QStringList{"o1", "o2", "o3"}));
        QCOMPARE(chapterRows().filter(QRegularExpression("^o")),
                 (QStringList{"o1:2::1", "o2:3::1", "o3:1::1"}));
    }

    // A drop while the previous one is still being written is stored after it, from the order as
    // it then stands: the last order wins and every request ends in one idle.
    void dropDuringWriteIsQueued() {
        storeFixture();
        ChapterSortModel model;
        model.load(*readBook());
        // The store asks this callback for the order instead of receiving a copy of it. It refers
        // to the model, which therefore has to be declared first so that it outlives the store.
        SortOrderStore store([&model] { return model.placements(); });
        QSignalSpy stored(&store, &SortOrderStore::stored);
        QSignalSpy idle(&store, &SortOrderStore::idle);
        // The database is held until all three requests are made, so that the first write is
        // still running when the second and third come.
        auto gate = std::make_shared<QSemaphore>(0);
        // The task waits on the semaphore and so blocks the database work queued behind it. Its
        // own shared pointer keeps the semaphore alive for as long as the task needs it.
        auto held = DbWorker::run([gate] { gate->acquire(); });
        QVERIFY(model.reorder(QStringLiteral("c:x"), QStringLiteral("c:z")));
        store.request();
        QVERIFY(store.isRunning());
        // The first move gives y z x, and this one drops y after x, giving z x y. The second order
        // exists only after the first request was made.
        QVERIFY(model.reorder(QStringLiteral("c:y"), QStringLiteral("c:x")));
        store.request();
        store.request();
        // The gate must open before the held task is awaited, otherwise that wait would never end.
        gate->release();
        awaitTask(std::move(held));
        QTRY_COMPARE(idle.size(), 1);
        // Three requests lead to two writes: the first one, then a single follow-up that covers
        // both requests made while it was running. The rows end as z=1, x=2, y=3, the order after
        // the second move.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(chapterRows().filter(QRegularExpression("^[xyz]:")),
                 (QStringList{"x:2::1", "y:3::1", "z:1::1"}));
    }
};

// The moc output included below is needed because the class with Q_OBJECT is defined in this
// source file and not in a header.
QUILL_TEST_MAIN(TestCatalogueSortLogic)
#include "tst_catalogue_sort_logic.moc"
