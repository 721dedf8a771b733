/*
 * Checks how chapters and volumes are stored, listed, compared and deleted, including saves that
 * carry no text and the separate table for the server's copies. Tests create rows, change them
 * through the table classes or by raw SQL to imitate another writer, and read them back to see
 * which columns moved. Two write paths matter most: updateChapter saves a whole record, with or
 * without its text, and updateChapterText saves an editor's text while leaving placement and sync
 * columns alone. A ManualClock makes the stamps predictable. Since ids repeat between tests, init
 * empties the three tables before each one.
 */
#include "base/clock.h"
#include "base/log_util.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_conflict.h"
#include "data/local/tb_volume.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_env.h"

using quill_test::awaitTask;

namespace {

// wordCount is simply the number of UTF-16 units in the content, so the default text counts 2.
// Type 0 is an ordinary chapter; the filters test uses 1 and 3 for outline entries.
ChapterEntity makeChapter(const QString& id, const QString& volumeId, qint64 sort, qint64 type = 0,
                          const QString& content = "正文") {
    ChapterEntity c;
    c.id = id;
    c.bookId = QString("b");
    c.volumeId = volumeId;
    c.title = "title " + id;
    c.content = content;
    c.wordCount = content.size();
    c.type = type;
    c.sort = sort;
    return c;
}

VolumeEntity makeVolume(const QString& id, qint64 sort) {
    VolumeEntity v;
    v.id = id;
    v.bookId = QString("b");
    v.title = "volume " + id;
    v.sort = sort;
    return v;
}

// Keeps the order of the list, so comparing the result checks the sort order and the selection at
// once.
QStringList ids(const QList<ChapterPtr>& list) {
    QStringList out;
    for (const auto& c : list)
        out << c->id;
    return out;
}

// Expected stamps are written as this moment plus what the clock was advanced by.
const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));

} // namespace

class TestTBChapter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Logging has to be on because missingRowIsNotSaved counts captured messages. The conflict
    // table is emptied too: it may hold a row with the same id as a chapter.
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        for (const char* table : {"book_chapter", "book_chapter_conflict", "book_volume"})
            awaitTask(TBBase().rawDelete(QString("DELETE FROM ") + table));
    }

    // Covers the four outcomes of updateChapter on one row: saved without text, saved again,
    // skipped as unchanged, and taken over from the server. The clock moves by 1000 before each
    // local save, so the stamp shows whether that save wrote.
    void updateWithAndWithoutContent() {
        ManualClock clock(start);
        ChapterEntity created = makeChapter("c1", "", 1, 0, "stored text");
        awaitTask(TBChapter().createChapter(created));
        // createChapter fills in the flag and the stamps on the record it is given, not just in
        // the row.
        QCOMPARE(created.dirty, qint64(1));
        QCOMPARE(created.createdAt, start.toMSecsSinceEpoch());

        // The catalogue's copy carries no text; moving it must not wipe the stored text.
        ChapterPtr listed = awaitTask(TBChapter().findChapterList({.bookId = QString("b")})).first();
        QCOMPARE(listed->content, QString());
        clock.advance(1000);
        listed->sort = 7;
        QVERIFY(awaitTask(TBChapter().updateChapter(*listed)));
        QCOMPARE(listed->updatedAt, start.toMSecsSinceEpoch() + 1000);
        ChapterPtr stored = awaitTask(TBChapter().findChapter("c1"));
        QCOMPARE(stored->content, QString("stored text"));
        QCOMPARE(stored->sort, qint64(7));
        QCOMPARE(stored->updatedAt, start.toMSecsSinceEpoch() + 1000);

        // Without its text a record never equals a row that has one: written again.
        clock.advance(1000);
        // Nothing changed since the last save, yet the row is written and its stamp moves to start
        // + 2000. A caller that wants unchanged records skipped has to pass the text with
        // containsContent.
        QVERIFY(awaitTask(TBChapter().updateChapter(*listed)));
        QCOMPARE(listed->updatedAt, start.toMSecsSinceEpoch() + 2000);

        // The full row, unchanged: nothing written, the record keeps its stamps.
        stored = awaitTask(TBChapter().findChapter("c1"));
        awaitTask(TBBase().rawUpdate("UPDATE book_chapter SET dirty=0"));
        // The record was read before dirty was cleared in the table, so its own flag is reset to
        // match the row.
        ChapterEntity same = *stored;
        same.dirty = 0;
        clock.advance(1000);
        QVERIFY(!awaitTask(TBChapter().updateChapter(same, {.containsContent = true})));
        QCOMPARE(same.dirty, qint64(0));
        // The clock already stands at start + 3000; keeping 2000 proves that a skipped save leaves
        // the record's stamp alone.
        QCOMPARE(same.updatedAt, start.toMSecsSinceEpoch() + 2000);

        // From the server: stored clean with the server's time.
        same.content = "server text";
        // A value far from the clock's time, so that a stamp taken from the clock could not pass
        // for the server's.
        same.updatedAt = 42;
        QVERIFY(awaitTask(TBChapter().updateChapter(same, {.containsContent = true, .isSyncData = true})));
        stored = awaitTask(TBChapter().findChapter("c1"));
        QCOMPARE(stored->content, QString("server text"));
        QCOMPARE(stored->dirty, qint64(0));
        QCOMPARE(stored->updatedAt, qint64(42));
    }

    // An update never inserts: both write paths return false for an unknown id, log one message
    // each, hence the count of 2, and leave the table empty.
    void missingRowIsNotSaved() {
        LogCapture log;
        ChapterEntity ghost = makeChapter("ghost", "", 1);
        QVERIFY(!awaitTask(TBChapter().updateChapter(ghost, {.containsContent = true})));
        QVERIFY(!awaitTask(TBChapter().updateChapterText(ghost)));
        QCOMPARE(log.count("章节未保存，找不到章节: ghost"), 2);
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(0));
    }

    // The pane's record still says volume v1 and sort 1 when it saves. Writing the whole record
    // would undo the move to v2 and clear the conflict mark, so only the text with its count, the
    // dirty flag and the stamp may change.
    void editorSaveKeepsOtherColumns() {
        ManualClock clock(start);
        ChapterEntity pane = makeChapter("c1", "v1", 1, 0, "draft");
        awaitTask(TBChapter().createChapter(pane));
        // Meanwhile the catalogue moved it and a sync marked a conflict.
        awaitTask(
            TBBase().rawUpdate("UPDATE book_chapter SET volumeId='v2', sort=5, conflict=1, usn=9, dirty=0"));

        clock.advance(500);
        pane.content = "draft, longer";
        // The new text is 13 characters long; the count is supplied by the caller.
        pane.wordCount = 13;
        QVERIFY(awaitTask(TBChapter().updateChapterText(pane)));
        QCOMPARE(pane.dirty, qint64(1));
        QCOMPARE(pane.updatedAt, start.toMSecsSinceEpoch() + 500);
        const ChapterPtr stored = awaitTask(TBChapter().findChapter("c1"));
        QCOMPARE(stored->content, QString("draft, longer"));
        QCOMPARE(stored->wordCount, qint64(13));
        QCOMPARE(stored->volumeId, QString("v2"));
        QCOMPARE(stored->sort, qint64(5));
        QCOMPARE(stored->conflict, qint64(1));
        QCOMPARE(stored->usn, qint64(9));
        QCOMPARE(stored->dirty, qint64(1));

        // Same text again: nothing to save.
        clock.advance(500);
        QVERIFY(!awaitTask(TBChapter().updateChapterText(pane)));
        // The stamp stays at + 500 although the clock reached + 1000, as the unchanged text was
        // not written.
        QCOMPARE(pane.updatedAt, start.toMSecsSinceEpoch() + 500);

        // A text of blanks (count 0) emptied to a null text, with the same count: still a change.
        pane.content = QStringLiteral("   ");
        // The count is 0 both here and after the text is emptied, so a comparison by count alone
        // would miss the second change.
        pane.wordCount = 0;
        QVERIFY(awaitTask(TBChapter().updateChapterText(pane)));
        pane.content = QString();
        clock.advance(500);
        QVERIFY(awaitTask(TBChapter().updateChapterText(pane)));
        QVERIFY(awaitTask(TBChapter().findChapter("c1"))->content.isEmpty());
    }

    // The editor's save asks whether the row still holds a text it wrote: compared in the
    // database, with NULL (stored or given) as the empty text, as the text read out compared.
    void holdsTextComparesInTheDatabase() {
        ChapterEntity text = makeChapter("c1", "", 1, 0, "正文 text");
        awaitTask(TBChapter().createChapter(text));
        ChapterEntity empty = makeChapter("c2", "", 2, 0, "");
        awaitTask(TBChapter().createChapter(empty));
        // Creating with an empty text may not leave NULL in the columns, so it is put there
        // directly. Rows with NULL are then compared with both null and empty strings.
        awaitTask(TBBase().rawUpdate("UPDATE book_chapter SET title=NULL, content=NULL WHERE id='c2'"));
        using Texts = QList<std::pair<QString, QString>>;
        // The answer has three states: true if one of the pairs matches, false if none does, and
        // nullopt if the chapter has no row. Title and text must match together: the right text
        // under the title of c2 is a false.
        const struct {
            QString id;
            Texts texts;
            std::optional<bool> held;
        } cases[] = {
            {"c1", Texts{{"title c1", "正文 text"}}, true},
            {"c1", Texts{{"title c1", "正文 text!"}}, false},
            {"c1", Texts{{"title c2", "正文 text"}}, false},
            // A save still on its way, then the text the pane started from.
            {"c1", Texts{{"title c1", "older"}, {"title c1", "正文 text"}}, true},
            {"c1", Texts{}, false},
            {"c2", Texts{{QString(), QString()}}, true},
            {"c2", Texts{{"", ""}}, true},
            {"c2", Texts{{"", " "}}, false},
            {"gone", Texts{{"", ""}}, std::nullopt},
        };
        for (const auto& c : cases) {
            // Starts as false, so the case of the missing row passes only if holdsText really
            // hands back nullopt.
            std::optional<bool> held = false;
            // The lambda captures locals by reference, which works because awaitTask waits for the
            // transaction to end before they go out of scope.
            QVERIFY(awaitTask(TBBase::runTransaction(
                [&](SqlExecutor& ex) { held = TBChapter().holdsText(ex, c.id, c.texts); })));
            QVERIFY2(held == c.held, qPrintable(c.id + " " + QString::number(c.texts.size())));
        }
    }

    // The two sizes lie on either side of a page border: 10000 rows must not yield anything extra
    // after the full page, and 10001 must not lose the last row.
    void paging_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("exactly one page") << 10000;
        QTest::newRow("one row more") << 10001;
    }

    void paging() {
        QFETCH(int, rows);
        // All rows are inserted in one transaction, which spares a commit for each of the ten
        // thousand.
        QVERIFY(awaitTask(TBBase::runTransaction([rows](SqlExecutor& txn) {
            for (int i = 0; i < rows; ++i) {
                // Equal sorts everywhere: pages must still neither skip nor repeat a row.
                const QString id = QString("c%1").arg(i, 5, 10, QChar('0'));
                // With i % 3 there are just three sort values, each shared by over 3300 rows. Sort
                // alone therefore cannot say where a page ended. The id inside the text ties each
                // text to its row.
                ChapterEntity c = makeChapter(id, "", i % 3, 0, "正文" + id);
                TBChapter().createChapter(txn, c);
            }
        })));
        const QList<ChapterPtr> all = awaitTask(TBChapter().findChapterList({.bookId = QString("b")}));
        QCOMPARE(all.size(), rows);
        const QStringList got = ids(all);
        // As many different ids as rows means that none was repeated, and with the list size
        // checked before, that none was skipped.
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), rows);
        QCOMPARE(all.first()->sort, qint64(0));
        QCOMPARE(all.last()->sort, qint64(2));

        // Read with their texts, every page keeps each text with its own row.
        const QList<ChapterPtr> texts =
            awaitTask(TBChapter().findChapterList({.bookId = QString("b"), .containsContent = true}));
        // Reading the texts must not alter the order, so both reads have to give the same ids in
        // the same places.
        QCOMPARE(ids(texts), got);
        for (const ChapterPtr& c : texts)
            QCOMPARE(c->content, "正文" + c->id);
    }

    // Builds one row for each kind that a filter can separate, then compares whole id lists. Sorts
    // follow the order of creation from 1 to 7, which makes the expected order easy to read off.
    void filters() {
        ManualClock clock(start);
        const QList<ChapterEntity> rows = {
            makeChapter("loose", "", 1),        makeChapter("inVolume", "v1", 2),
            makeChapter("outline", "", 3, 3),   makeChapter("outlineInVolume", "v1", 4, 1),
            makeChapter("trashed", "", 5),      makeChapter("tombstone", "", 6),
            makeChapter("conflicted", "v1", 7),
        };
        // Each row is copied because createChapter writes stamps into its argument and the list is
        // const.
        for (ChapterEntity c : rows)
            awaitTask(TBChapter().createChapter(c));
        // A record whose volumeId was never set is a loose chapter too (stored as "", not NULL).
        ChapterEntity bare;
        // The sort is left unset as well, and the expected lists place this row ahead of "loose"
        // with sort 1.
        bare.id = QString("bare");
        bare.bookId = QString("b");
        bare.title = QString("bare");
        awaitTask(TBChapter().createChapter(bare));
        ChapterEntity other = makeChapter("otherBook", "", 0);
        other.bookId = QString("b2");
        // Created as sync data, this is the one row that is not dirty, which the "clean" case and
        // the count of 8 dirty rows rely on.
        awaitTask(TBChapter().createChapter(other, {.isSyncData = true}));
        // Both rows stay in the table: the first is merely trashed, the second becomes a
        // tombstone.
        awaitTask(TBChapter().softDeleteChapter("trashed"));
        awaitTask(TBChapter().hardDeleteChapter("tombstone", false));
        awaitTask(TBBase().rawUpdate("UPDATE book_chapter SET conflict=1 WHERE id='conflicted'"));
        // The server's copy of a chapter lives apart and takes part in none of the lists below.
        ChapterEntity serverCopy = makeChapter("loose", "", 99);
        awaitTask(TBChapterConflict().createChapter(serverCopy, {.isSyncData = true}));

        // A field that is not set does not restrict the list. An empty volumeId is set, and means
        // chapters outside a volume, whereas leaving it out means any volume. Trash needs
        // isExpunged false beside isDeleted true, since a tombstone carries a deletedAt too.
        const struct {
            const char* name;
            ChapterListFilter filter;
            QStringList expected;
        } cases[] = {
            {"no filter",
             {},
             {"bare", "otherBook", "loose", "inVolume", "outline", "outlineInVolume", "trashed", "tombstone",
              "conflicted"}},
            {"loose chapters",
             {.bookId = QString("b"), .volumeId = QString(""), .isOutline = false},
             {"bare", "loose", "trashed", "tombstone"}},
            {"live loose chapters",
             {.bookId = QString("b"), .volumeId = QString(""), .isOutline = false, .isDeleted = false},
             {"bare", "loose"}},
            {"outline of any volume",
             {.bookId = QString("b"), .isOutline = true},
             {"outline", "outlineInVolume"}},
            {"volume chapters",
             {.bookId = QString("b"), .volumeId = QString("v1"), .isOutline = false},
             {"inVolume", "conflicted"}},
            {"trash", {.bookId = QString("b"), .isDeleted = true, .isExpunged = false}, {"trashed"}},
            {"tombstones", {.isExpunged = true}, {"tombstone"}},
            {"conflicts", {.isConflict = true}, {"conflicted"}},
            {"clean", {.isDirty = false}, {"otherBook"}},
        };
        for (const auto& c : cases)
            QVERIFY2(ids(awaitTask(TBChapter().findChapterList(c.filter))) == c.expected, c.name);

        // Nine rows are the seven from the list plus "bare" and "otherBook"; the server's copy is
        // not among them.
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(9));
        QCOMPARE(awaitTask(TBChapter().getTotalRow({.isDirty = true})), qint64(8));
        QCOMPARE(awaitTask(TBChapter().getTotalRow({.isConflict = true, .volumeId = QString("v1")})),
                 qint64(1));
        // Trashed rows and tombstones still hold their place: the 6 comes from "tombstone", while
        // the highest live loose chapter has 1. Outline entries are numbered apart, and an unknown
        // volume gives 0.
        QCOMPARE(awaitTask(TBChapter().getChapterMaxSort("b", "", false)), qint64(6));
        QCOMPARE(awaitTask(TBChapter().getChapterMaxSort("b", "", true)), qint64(3));
        QCOMPARE(awaitTask(TBChapter().getChapterMaxSort("b", "empty volume", false)), qint64(0));

        // Trash and restore touch book_chapter only.
        awaitTask(TBChapter().softDeleteChapter("loose"));
        QVERIFY(awaitTask(TBChapter().findChapter("loose"))->deletedAt > 0);
        awaitTask(TBChapter().restoreChapter("loose"));
        QCOMPARE(awaitTask(TBChapter().findChapter("loose"))->deletedAt, qint64(0));
        // The copy has the same id as the chapter just trashed and restored. Its unchanged sort,
        // deletedAt and dirty show that neither step reached it.
        const ChapterPtr copy = awaitTask(TBChapterConflict().findChapter("loose"));
        QCOMPARE(copy->sort, qint64(99));
        QCOMPARE(copy->deletedAt, qint64(0));
        QCOMPARE(copy->dirty, qint64(0));

        const ChapterPtr tomb = awaitTask(TBChapter().findChapter("tombstone"));
        QCOMPARE(tomb->expunged, qint64(1));
        QCOMPARE(tomb->dirty, qint64(1));
        // The clock is never advanced in this test, so the delete is stamped with start itself.
        QCOMPARE(tomb->deletedAt, start.toMSecsSinceEpoch());
        QCOMPARE(awaitTask(TBChapter().hardDeleteChapter("otherBook", true)), qint64(1));
        QVERIFY(!awaitTask(TBChapter().findChapter("otherBook")));
        // An id without a row is passed over. Of nine rows, "otherBook" went before and two go
        // here, which leaves six.
        awaitTask(TBChapter().deleteBatchChapterFromDB({"loose", "inVolume", "missing"}));
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(6));
        // Deleting a chapter leaves the server's copy behind; it has to be removed through its own
        // class.
        QVERIFY(awaitTask(TBChapterConflict().findChapter("loose")));
        QCOMPARE(awaitTask(TBChapterConflict().deleteChapterFromDB("loose")), qint64(1));
    }

    // Takes one synced and one local volume through listing, update, trash, restore and deletion.
    // v1 has the higher sort but is created first, so v2 leading the list proves the ordering.
    void volumes() {
        ManualClock clock(start);
        VolumeEntity synced = makeVolume("v1", 2);
        synced.usn = 5;
        synced.updatedAt = 7;
        awaitTask(TBVolume().createVolume(synced, {.isSyncData = true}));
        VolumeEntity local = makeVolume("v2", 1);
        awaitTask(TBVolume().createVolume(local));

        // usn and expunged are TEXT columns: read back as numbers, filtered with bound integers.
        const VolumePtr read = awaitTask(TBVolume().findVolume("v1"));
        QCOMPARE(read->usn, qint64(5));
        QVERIFY(read->isSynced());
        const QList<VolumePtr> live =
            awaitTask(TBVolume().findVolumeList({.bookId = QString("b"), .isExpunged = false}));
        QCOMPARE(live.size(), 2);
        QCOMPARE(live.first()->id, QString("v2"));
        // The second argument asks for a trashed volume, so a live one is not found. After the
        // soft delete below, the same call succeeds.
        QVERIFY(!awaitTask(TBVolume().findVolume("v1", true)));
        // Only one of the two stored volumes is counted, so this is not the number of rows.
        QCOMPARE(awaitTask(TBVolume().getTotalRow()), qint64(1));
        QCOMPARE(awaitTask(TBVolume().getVolumeMaxSort("b")), qint64(2));
        QCOMPARE(awaitTask(TBVolume().getVolumeMaxSort("none")), qint64(0));

        // Unchanged: 0, stamps untouched; changed: written and stamped.
        VolumeEntity copy = *read;
        // The record equals its row, so nothing is written and dirty stays 0. The rename after it
        // is written at + 10.
        QCOMPARE(awaitTask(TBVolume().updateVolume(copy)), qint64(0));
        QCOMPARE(copy.dirty, qint64(0));
        clock.advance(10);
        copy.title = QString("renamed");
        QCOMPARE(awaitTask(TBVolume().updateVolume(copy)), qint64(1));
        QCOMPARE(copy.dirty, qint64(1));
        QCOMPARE(copy.updatedAt, start.toMSecsSinceEpoch() + 10);

        awaitTask(TBVolume().softDeleteVolume("v1"));
        QVERIFY(awaitTask(TBVolume().findVolume("v1", true)));
        QCOMPARE(awaitTask(TBVolume().findVolumeList({.isDeleted = true})).size(), 1);
        // The restore comes first so that the volume is live again before it is turned into a
        // tombstone.
        awaitTask(TBVolume().restoreVolume("v1"));
        awaitTask(TBVolume().hardDeleteVolume("v1", false));
        // nullopt leaves the trash state open and true asks for the tombstone. The clock has stood
        // at + 10 since the rename, hence the expected stamp.
        QCOMPARE(awaitTask(TBVolume().findVolume("v1", std::nullopt, true))->deletedAt,
                 start.toMSecsSinceEpoch() + 10);
        // With true the row goes at once, while the tombstone of v1 needs the batch delete that
        // follows. Only then is the table empty.
        QCOMPARE(awaitTask(TBVolume().hardDeleteVolume("v2", true)), qint64(1));
        awaitTask(TBVolume().deleteBatchVolumeFromDB({"v1"}));
        QVERIFY(awaitTask(TBVolume().findVolumeList()).isEmpty());
    }
};

// As the Q_OBJECT class is defined in this source file, its moc output has to be included here to
// be compiled with it.
QUILL_TEST_MAIN(TestTBChapter)
#include "tst_tb_chapter.moc"
