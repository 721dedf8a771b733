/*
 * Runs the pull half of the synchronisation against a fake server and checks what ends up in the
 * local tables. A test puts records on the server, or replaces a reply by a raw body, calls one
 * category's pull or the whole _doPull, and then reads the tables, the requests the server saw and
 * the events that were announced. Much rests on the usn, the number the server gives each change:
 * it decides what a request returns, whether a stored row is already up to date, and which mark
 * the next pull starts from. The event log is not handed to the engine, so it has to exist before
 * the pull whose events it should hold.
 */
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_conflict.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_group.h"
#include "data/local/tb_sync.h"
#include "data/local/tb_volume.h"
#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/group_entity.h"
#include "entity/volume_entity.h"
#include "services/sync/sync_util.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/test_env.h"

using json = nlohmann::ordered_json;
using quill_test::awaitTask;

namespace {

ChapterEntity chapter(const QString& id, const QString& title, const QString& content, qint64 updatedAt) {
    // The usn and the flags keep their defaults; a test that needs others sets them afterwards.
    // updatedAt is a parameter because the conflict rule compares it.
    ChapterEntity c;
    c.id = id;
    c.bookId = QStringLiteral("b1");
    c.title = title;
    c.content = content;
    c.wordCount = content.size();
    c.createdAt = 1;
    c.updatedAt = updatedAt;
    return c;
}

json groupJson(const QString& id) {
    GroupEntity group;
    group.id = id;
    group.name = QStringLiteral("分组") + id;
    return group.toJson().json;
}

} // namespace

// One fixture serves the whole class, but it is started and stopped around each test and each data
// row, so the server's numbers begin anew and the first record put there gets usn 1.
class TestSyncPull : public QObject {
    Q_OBJECT

    FakeSyncFixture fx;

    // Puts a chapter on the server with exactly the given usn.
    void serverChapter(const ChapterEntity& c, qint64 usn) {
        // Putting a record takes the next number, so the counter is set one below the wanted one:
        // for usn 5 it is set to 4. Several calls in one test have to use rising numbers, as the
        // counter is simply overwritten.
        fx.state().usn = usn - 1;
        FakeSync::put(*fx.user, QStringLiteral("chapter"), c.toJson().json);
    }

    // `count` chapters on the server; storing the one at `refused` fails in the local table.
    void putRefusedChapter(int count, int refused) {
        for (int i = 0; i < count; ++i) {
            // On a fresh server the chapter at index i gets usn i + 1 and a three-digit id such as
            // c007. With pages of 100, index 120 has usn 121 and falls into the second page.
            const QString title =
                i == refused ? QStringLiteral("毒") : QStringLiteral("章") + QString::number(i);
            FakeSync::put(*fx.user, QStringLiteral("chapter"),
                          chapter(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), title,
                                  QStringLiteral("文"), 10)
                              .toJson()
                              .json);
        }
        // The trigger looks only at the title, so the other chapters can be inserted. The one
        // refused insert makes the transaction of its page fail, and with it the other chapters of
        // that page.
        awaitTask(
            TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON book_chapter WHEN "
                                              "NEW.title = '毒' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }

private slots:
    void initTestCase() { FakeSyncFixture::initOnce(); }
    void init() { QVERIFY(fx.start()); }
    void cleanup() { fx.stop(); }

    void conflictRule_data() {
        QTest::addColumn<bool>("localDirty");
        QTest::addColumn<bool>("localInConflict");
        QTest::addColumn<qint64>("localUsn");
        QTest::addColumn<qint64>("remoteUpdatedAt"); // the local row was saved at 2000
        QTest::addColumn<QString>("remoteContent");
        // Expected afterwards:
        QTest::addColumn<QString>("content");
        QTest::addColumn<qint64>("dirty");
        QTest::addColumn<qint64>("conflict");
        QTest::addColumn<qint64>("usn");
        // A dash and not an empty text marks a missing row, since an empty text could be the
        // content of a parked chapter.
        QTest::addColumn<QString>("parked"); // content of the conflict row, "-" when none
        QTest::addColumn<int>("snapshots");

        // The local row is later, 2000 against 1000, but it holds nothing unsent, so the time
        // plays no part.
        QTest::newRow("clean local takes the server copy")
            << false << false << qint64(1) << qint64(1000) << "服务器"
            << "服务器" << qint64(0) << qint64(0) << qint64(5) << "-" << 0;
        // The unsent local text is the later one and differs, so neither side may win: the local
        // text stays, the server's is parked. The usn still moves to 5, which marks this server
        // copy as seen.
        QTest::newRow("dirty, later, different: conflict")
            << true << false << qint64(1) << qint64(1000) << "服务器"
            << "本地" << qint64(1) << qint64(1) << qint64(5) << "服务器" << 0;
        // With equal texts there is nothing to decide, so the dirty flag is dropped although the
        // local save is the later one.
        QTest::newRow("dirty, later, same text: server copy, clean")
            << true << false << qint64(1) << qint64(1000) << "本地"
            << "本地" << qint64(0) << qint64(0) << qint64(5) << "-" << 0;
        // Now the server copy is later, 3000 against 2000, and replaces the unsent text. The one
        // snapshot keeps that text from being lost.
        QTest::newRow("dirty, earlier, different: server copy, local text kept in history")
            << true << false << qint64(1) << qint64(3000) << "服务器"
            << "服务器" << qint64(0) << qint64(0) << qint64(5) << "-" << 1;
        // The stored row already has usn 5, the number of the server copy. Without this check the
        // unsent text would be put in conflict with a copy it has already been compared with.
        QTest::newRow("same usn: nothing written")
            << true << false << qint64(5) << qint64(1000) << "服务器"
            << "本地" << qint64(1) << qint64(0) << qint64(5) << "-" << 0;
        // The server copy is later here too, but an open conflict outweighs the time: it must not
        // overwrite the text the author has still to decide about, and no snapshot is needed.
        QTest::newRow("already in conflict: only the parked copy follows")
            << true << true << qint64(3) << qint64(3000) << "服务器"
            << "本地" << qint64(1) << qint64(1) << qint64(5) << "服务器" << 0;
    }
    void conflictRule() {
        QFETCH(bool, localDirty);
        QFETCH(bool, localInConflict);
        QFETCH(qint64, localUsn);
        QFETCH(qint64, remoteUpdatedAt);
        QFETCH(QString, remoteContent);

        ChapterEntity local =
            chapter(QStringLiteral("c1"), QStringLiteral("第一章"), QStringLiteral("本地"), 2000);
        local.usn = localUsn;
        local.dirty = localDirty ? 1 : 0;
        local.conflict = localInConflict ? 1 : 0;
        awaitTask(TBChapter().createChapter(local, {.isSyncData = true}));
        // A plain update changes the one column and leaves the usn and the saved time, which the
        // rule compares, as they were stored.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book_chapter SET dirty=? WHERE id='c1'"),
                                     {localDirty ? 1 : 0}));
        // A conflict has two halves, the flag on the chapter and the server's text in a table of
        // its own. The older parked text lets the test see that it is replaced.
        if (localInConflict) {
            ChapterEntity old =
                chapter(QStringLiteral("c1"), QStringLiteral("第一章"), QStringLiteral("旧"), 1500);
            old.usn = localUsn;
            awaitTask(TBChapterConflict().createChapter(old, {.isSyncData = true}));
        }
        serverChapter(chapter(QStringLiteral("c1"), QStringLiteral("第一章"), remoteContent, remoteUpdatedAt),
                      5);

        auto engine = quietSyncEngine();
        SyncEventLog log;
        // The pull asks from 0 and not from the local row's usn, so the server sends the chapter
        // in every row of the table, also where the stored copy is already the current one.
        QVERIFY(awaitTask(engine->_pullChapter(0, false)));
        // The chapter is announced even in the row where nothing is written: the event tells what
        // the page named, not what changed.
        QCOMPARE(log.flush().events, QStringList{QStringLiteral("syncing chapter c1")});

        const ChapterPtr after = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        QVERIFY(after);
        QTEST(after->content, "content");
        QTEST(after->dirty, "dirty");
        QTEST(after->conflict, "conflict");
        QTEST(after->usn, "usn");
        const ChapterPtr parked = awaitTask(TBChapterConflict().findChapter(QStringLiteral("c1")));
        QTEST(parked ? parked->content : QStringLiteral("-"), "parked");
        if (parked)
            QCOMPARE(parked->dirty, qint64(0));
        const auto history = awaitTask(TBChapterHistory().findHistoryListByChapterId(QStringLiteral("c1")));
        QTEST(int(history.size()), "snapshots");
        // What goes into the history is the local text that was overwritten, not the server's.
        if (!history.isEmpty())
            QCOMPARE(QString(history.first().content), QStringLiteral("本地"));

        // Pulling the same server copy again writes nothing.
        QVERIFY(awaitTask(engine->_pullChapter(0, false)));
        const ChapterPtr again = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        // The whole record is compared, so a second run that only touched a time or a flag would
        // be noticed as well.
        QCOMPARE(again->toJson().json.dump(), after->toJson().json.dump());
    }

    // A later server copy replaces the parked one; the chapter keeps its flag and its text.
    void laterServerCopyReplacesTheParkedOne() {
        ChapterEntity local =
            chapter(QStringLiteral("c1"), QStringLiteral("第一章"), QStringLiteral("本地"), 2000);
        local.usn = 1;
        awaitTask(TBChapter().createChapter(local, {.isSyncData = true}));
        // The save time is set a minute ahead of the clock, so the local text is later than both
        // server copies, which carry 1000 and 1200.
        awaitTask(
            TBBase().rawUpdate(QStringLiteral("UPDATE book_chapter SET dirty=1, updatedAt=? WHERE id='c1'"),
                               {QDateTime::currentMSecsSinceEpoch() + 60'000}));
        serverChapter(
            chapter(QStringLiteral("c1"), QStringLiteral("第一章"), QStringLiteral("服务器一"), 1000), 5);
        auto engine = quietSyncEngine();
        QVERIFY(awaitTask(engine->_pullChapter(0, false)));
        serverChapter(
            chapter(QStringLiteral("c1"), QStringLiteral("第一章"), QStringLiteral("服务器二"), 1200), 9);
        // This pull asks only for what follows usn 5, the number of the first copy, and so
        // receives the second one at 9.
        QVERIFY(awaitTask(engine->_pullChapter(5, false)));
        const ChapterPtr after = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        QCOMPARE(after->content, QStringLiteral("本地"));
        QCOMPARE(after->conflict, qint64(1));
        // The usn follows the parked copy although the chapter's own text did not change. Left at
        // 5, it would make the copy at 9 look new on a later pull.
        QCOMPARE(after->usn, qint64(9));
        QCOMPARE(awaitTask(TBChapterConflict().findChapter(QStringLiteral("c1")))->content,
                 QStringLiteral("服务器二"));
    }

    void pagingAtExactlyOneHundred() {
        for (int i = 0; i < 100; ++i)
            FakeSync::put(*fx.user, QStringLiteral("group"), groupJson(QString::number(i)));
        auto engine = quietSyncEngine();
        SyncEventLog log;
        QVERIFY(awaitTask(engine->_pullGroup(0, false)));
        const auto requests = fx.server->requestsTo(QStringLiteral("/app/sync/pull/group"));
        // A page of exactly 100 cannot be told from one with more behind it, so a second request
        // has to go out. It asks after usn 100, the last number received, and comes back empty.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].query.queryItemValue(QStringLiteral("count")), QStringLiteral("100"));
        QCOMPARE(requests[1].query.queryItemValue(QStringLiteral("afterUsn")), QStringLiteral("100"));
        // The empty second page is not announced.
        QCOMPARE(log.statuses(), QStringList{QStringLiteral("syncing")});
        QCOMPARE(awaitTask(TBGroup().findGroupList()).size(), 100);
    }

    void fullPullAsksNoTrashAndSaysIsFull() {
        FakeSync::put(*fx.user, QStringLiteral("group"), groupJson(QStringLiteral("g1")));
        auto engine = quietSyncEngine();
        // No number is given as third argument here, unlike in the tests below that pass 150 and
        // find that number as the mark afterwards.
        QVERIFY(awaitTask(engine->_doPull(0, true)));
        // A removal on the server is asked for only when the pull is not a full one.
        QVERIFY(fx.server->requestsTo(QStringLiteral("/app/sync/pull/trash")).isEmpty());
        for (const char* category : {"group", "book", "volume", "chapter", "statistic"}) {
            const auto request =
                fx.server->lastRequest(QStringLiteral("/app/sync/pull/") + QLatin1String(category));
            QVERIFY2(request, category);
            QCOMPARE(request->query.queryItemValue(QStringLiteral("isFull")), QStringLiteral("true"));
        }
        QCOMPARE(fx.server->lastRequest(QStringLiteral("/app/sync/pull/chapter"))
                     ->query.queryItemValue(QStringLiteral("minSize")),
                 QStringLiteral("2097152"));
        // Without a number read beforehand the mark comes from the final state request.
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(1));
    }

    // The second page fails in its transaction: the first stays, the mark does not move, and the
    // next pull converges once the cause is gone.
    void failingPageKeepsEarlierPages() {
        // Index 120 lies in the second page, so the first 100 chapters are stored and the
        // transaction of the other 50 fails.
        putRefusedChapter(150, 120);
        auto engine = quietSyncEngine();
        SyncEventLog log;
        QVERIFY(!awaitTask(engine->_doPull(0, true, 150)));
        // The first page is announced as usual; the failure of the second follows as a separate
        // event and does not take the first back.
        QCOMPARE(log.statuses(), (QStringList{"syncing", "error"}));
        QCOMPARE(log.events.last(), QStringLiteral("error 事务操作失败"));
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(100));
        // Had the mark moved, the next pull would start behind the 50 chapters that were never
        // stored, and they would stay missing.
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(0));
        // The failed chapters end the whole pull, so the category after them is not asked for at
        // all.
        QVERIFY(fx.server->requestsTo(QStringLiteral("/app/sync/pull/statistic")).isEmpty());

        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER refuse")));
        // The second run starts from 0 again and meets the 100 chapters already stored. They must
        // be recognised by their ids, as 150 rows and not 250 are expected.
        QVERIFY(awaitTask(engine->_doPull(0, true, 150)));
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(150));
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(150));
    }

    // A page is stored while the next one is asked for: a page whose transaction fails keeps every
    // later page out, already fetched or not, and only the pages stored are announced.
    void failingPageStopsTheLaterOnes_data() {
        QTest::addColumn<int>("poisoned");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("statuses");
        // Index 50 is in the very first page: nothing is stored, so there is no "syncing" before
        // the error.
        QTest::newRow("first page") << 50 << 0 << QStringList{"error"};
        // Index 150 is in the second of three pages, which hold 100, 100 and 50 chapters; only the
        // first page remains.
        QTest::newRow("middle page") << 150 << 100 << QStringList{"syncing", "error"};
    }

    // The number of requests follows from the failing page: for index 50 it is 50 / 100 + 2 = 2,
    // the failing page and the one fetched alongside it. For index 150 it is 3, which is all the
    // pages there are.
    void failingPageStopsTheLaterOnes() {
        QFETCH(int, poisoned);
        QFETCH(int, stored);
        QFETCH(QStringList, statuses);
        putRefusedChapter(250, poisoned);
        auto engine = quietSyncEngine();
        SyncEventLog log;
        QVERIFY(!awaitTask(engine->_pullChapter(0, true)));
        QCOMPARE(log.statuses(), statuses);
        QCOMPARE(log.events.last(), QStringLiteral("error 事务操作失败"));
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(stored));
        // No page after the failing one was asked for beyond the one already in flight.
        QCOMPARE(fx.server->requestsTo(QStringLiteral("/app/sync/pull/chapter")).size(), poisoned / 100 + 2);
        // A trigger is part of the database and stays until it is dropped; it would refuse the
        // same title again in a later row.
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER refuse")));
    }

    // A category's pages are read into the memory the page before it was read into: a short page
    // after long ones is read whole and nothing more, compressed or not.
    void shortPageAfterLongOnesIsReadWhole_data() {
        QTest::addColumn<bool>("gzip");
        QTest::newRow("gzip") << true;
        QTest::newRow("plain") << false;
    }
    void shortPageAfterLongOnesIsReadWhole() {
        QFETCH(bool, gzip);
        fx.server->setGzipReplies(gzip);
        for (int i = 0; i < 150; ++i) {
            // Chapters 0 to 99 fill the first page with texts repeated 50 times, chapters 100 to
            // 149 make a second page of half as many short ones. Bytes left over from the first
            // page would lie right behind the end of the second.
            const QString text = QStringLiteral("第%1章").arg(i).repeated(i < 100 ? 50 : 1);
            FakeSync::put(
                *fx.user, QStringLiteral("chapter"),
                chapter(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("章"), text, 10)
                    .toJson()
                    .json);
        }
        auto engine = quietSyncEngine();
        QVERIFY(awaitTask(engine->_pullChapter(0, true)));
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(150));
        // The last chapter of the short page is the one next to any leftover bytes.
        QCOMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("c149")))->content,
                 QStringLiteral("第149章"));
        // The last chapter of the long page shows that reading the second page into the same
        // memory did not disturb texts of the first one.
        QCOMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("c099")))->content,
                 QStringLiteral("第99章").repeated(50));
    }

    // A chapter outside any volume is stored with an empty volume, as one written here is,
    // whether the server names none or leaves the member out: the loose chapters of a book are
    // the rows whose volume is "".
    void pulledLooseChapterIsListedAsLoose_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("empty volume") << true;
        QTest::newRow("no volume member") << false;
    }
    void pulledLooseChapterIsListedAsLoose() {
        QFETCH(bool, named);
        json record =
            chapter(QStringLiteral("c1"), QStringLiteral("楔子"), QStringLiteral("文"), 10).toJson().json;
        // Taking the member out of the JSON differs from sending it empty: the reading side then
        // has to supply the value itself.
        if (!named)
            record.erase("volumeId");
        FakeSync::put(*fx.user, QStringLiteral("chapter"), record);
        auto engine = quietSyncEngine();
        QVERIFY(awaitTask(engine->_pullChapter(0, true)));
        ChapterListFilter loose;
        loose.bookId = QStringLiteral("b1");
        // The filter asks for rows whose volume equals the empty text. In SQL a NULL is not equal
        // to it, so a chapter stored with NULL would be missing from the list without any error.
        loose.volumeId = QStringLiteral("");
        const QList<ChapterPtr> listed = awaitTask(TBChapter().findChapterList(loose));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first()->id, QStringLiteral("c1"));
    }

    void badPagesFailTheCategory_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("data is an object")
            << QByteArray("{\"status\":200,\"message\":\"ok\",\"data\":{\"id\":1}}");
        QTest::newRow("item is no object")
            << QByteArray("{\"status\":200,\"message\":\"ok\",\"data\":[1,2]}");
        QTest::newRow("data missing") << QByteArray("{\"status\":200,\"message\":\"ok\"}");
    }
    // Chapter pages are read from the reply's text where they can be: a bad one fails as any.
    void badPagesFailTheCategory() {
        QFETCH(QByteArray, body);
        // Both categories get the same bad body, since they are read in different ways and have to
        // fail alike.
        fx.server->injectFault(QStringLiteral("/app/sync/pull/volume"),
                               FakeFault{FakeFault::Kind::rawBody, 200, body, -1});
        fx.server->injectFault(QStringLiteral("/app/sync/pull/chapter"),
                               FakeFault{FakeFault::Kind::rawBody, 200, body, -1});
        {
            // The first engine and its log end with this block, so the second log holds the
            // chapter pull's events alone.
            auto engine = quietSyncEngine();
            SyncEventLog log;
            QVERIFY(!awaitTask(engine->_pullVolume(0, false)));
            // The text after "error" is the reply's own message. It reads "ok" because the
            // envelope claims success and only its data is wrong.
            QCOMPARE(log.flush().events, QStringList{QStringLiteral("error ok")});
        }
        auto engine = quietSyncEngine();
        SyncEventLog log;
        QVERIFY(!awaitTask(engine->_pullChapter(0, false)));
        QCOMPARE(log.flush().events, QStringList{QStringLiteral("error ok")});
        // In the row with [1,2] and in the others alike, nothing of a bad page may reach the
        // table.
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(0));
    }

    // The rows a page names are looked up together before it is applied: a chapter named twice
    // in one page is applied twice in order, the second time over what the first wrote.
    void chapterNamedTwiceInOnePage() {
        // Neither chapter is in the table beforehand, so the lookup for the page finds no c1. The
        // third record still has to see the c1 that the first one inserted, or it would be
        // inserted a second time.
        ChapterEntity first = chapter(QStringLiteral("c1"), QStringLiteral("初稿"), QStringLiteral("一"), 10);
        first.usn = 1;
        ChapterEntity other =
            chapter(QStringLiteral("c2"), QStringLiteral("另一章"), QStringLiteral("二"), 10);
        other.usn = 2;
        ChapterEntity second =
            chapter(QStringLiteral("c1"), QStringLiteral("定稿"), QStringLiteral("三"), 20);
        second.usn = 3;
        const json envelope{
            {"status", 200},
            {"message", "ok"},
            {"data", json::array({first.toJson().json, other.toJson().json, second.toJson().json})}};
        // The fake server keeps its rows by id and could not list c1 twice, so the page is given
        // as a raw body.
        fx.server->injectFault(
            QStringLiteral("/app/sync/pull/chapter"),
            FakeFault{FakeFault::Kind::rawBody, 200, QByteArray::fromStdString(envelope.dump()), -1});
        auto engine = quietSyncEngine();
        SyncEventLog log;
        QVERIFY(awaitTask(engine->_pullChapter(0, false)));
        // The announcement keeps the page's order and names the repeated chapter twice, while the
        // table ends up with two rows.
        QCOMPARE(log.flush().events, QStringList{QStringLiteral("syncing chapter c1,c2,c1")});
        const ChapterPtr c1 = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        QVERIFY(c1);
        QCOMPARE(c1->title.value(), QStringLiteral("定稿"));
        QCOMPARE(c1->content, QStringLiteral("三"));
        QCOMPARE(c1->usn, qint64(3));
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(2));
    }

    // A new chapter's text is stored as the server sent it, whatever its characters; one stored
    // here already is compared and replaced as before (the text then read into the record).
    void pulledTextsAreStoredAsSent() {
        // The cases are line breaks, quotes, a backslash, a tab and wide spaces; characters of
        // four, three and two UTF-8 bytes; control characters; a zero character in front, where a
        // reader of C strings would see an empty text; a byte order mark in the middle; and a null
        // string.
        const QString texts[] = {
            QStringLiteral("　　第一段\n\n　　第二段：\"引号\"、反斜杠\\、制表\t、回车\r。"),
            QString::fromUtf8("笑 \xF0\x9F\x98\x80 与 \xE2\x82\xAC 及 \xC3\xA9"),
            QStringLiteral("控制字符 \x01 与 \x1f 和 \x7f"),
            QString(QChar(0)) + QStringLiteral("在开头"),
            QStringLiteral("中间的\uFEFF标记"),
            QString(),
        };
        qint64 usn = 0;
        for (const QString& text : texts) {
            const QString id = QStringLiteral("c%1").arg(usn);
            // The id was made from the old value and the increment comes after it, so c0 gets usn
            // 1 and c5 gets usn 6.
            serverChapter(chapter(id, QStringLiteral("章"), text, 10), ++usn);
        }
        // Only c0 is in the table already, so it goes the way of a replaced chapter while c1 to c5
        // are inserted as new ones.
        ChapterEntity local = chapter(QStringLiteral("c0"), QStringLiteral("章"), QStringLiteral("旧稿"), 1);
        awaitTask(TBChapter().createChapter(local, {.isSyncData = true}));
        auto engine = quietSyncEngine();
        QVERIFY(awaitTask(engine->_pullChapter(0, false)));
        for (qint64 at = 0; at < usn; ++at) {
            const ChapterPtr stored = awaitTask(TBChapter().findChapter(QStringLiteral("c%1").arg(at)));
            QVERIFY(stored);
            // A null and an empty QString compare equal, so the last text may come back from the
            // table as either.
            QCOMPARE(stored->content, texts[at]);
        }
    }

    // A server that ignores the page size sends more chapters than one lookup asks for: every
    // stored one is still found and updated, none inserted twice.
    void pageLongerThanAskedFor() {
        // The page size asked for is 100, so this one reply holds more than twelve times as many
        // chapters.
        constexpr int count = 1201;
        json items = json::array();
        QList<ChapterEntity> stored;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
            ChapterEntity local = chapter(id, QStringLiteral("旧"), QStringLiteral("旧文"), 10);
            local.usn = 1;
            stored.append(local);
            ChapterEntity remote = chapter(id, QStringLiteral("新"), QStringLiteral("新文"), 20);
            // The numbers run from 2 to 1202 and all lie above the local usn 1, so each stored row
            // counts as outdated.
            remote.usn = 2 + i;
            items.push_back(remote.toJson().json);
        }
        // All rows are stored in one transaction through the executor it hands in, not in 1201
        // separate ones. The lambda is mutable because it passes its own copies on as changeable
        // records.
        QVERIFY(awaitTask(TBBase::runTransaction([stored](SqlExecutor& ex) mutable {
            for (ChapterEntity& c : stored)
                TBChapter().createChapter(ex, c, {.isSyncData = true});
        })));
        const json envelope{{"status", 200}, {"message", "ok"}, {"data", items}};
        // The fault answers a single request. The page is longer than asked for, so another
        // request follows, and the fake server answers that one from its own rows, of which it has
        // none.
        fx.server->injectFault(
            QStringLiteral("/app/sync/pull/chapter"),
            FakeFault{FakeFault::Kind::rawBody, 200, QByteArray::fromStdString(envelope.dump()), 1});
        auto engine = quietSyncEngine();
        QVERIFY(awaitTask(engine->_pullChapter(0, false)));
        QCOMPARE(awaitTask(TBChapter().getTotalRow()), qint64(count));
        // The row count alone would also be right if nothing had been updated, so the new title
        // and a usn above 1 are counted too.
        const auto titles = awaitTask(TBBase().rawQuery(
            QStringLiteral("SELECT COUNT(*) AS n FROM book_chapter WHERE title='新' AND usn > 1")));
        QCOMPARE(TBBase::firstInt(titles), qint64(count));
    }

    // A full page whose numbers do not move forward would be asked for again for ever.
    void stuckPagingEnds() {
        json page = json::array();
        for (int i = 0; i < 100; ++i) {
            json g = groupJson(QString::number(i));
            // The pull starts after 0 and the last record of this full page has usn 0 as well, so
            // the next request would be the same as the first.
            g["usn"] = 0;
            page.push_back(g);
        }
        const json envelope{{"status", 200}, {"message", "ok"}, {"data", page}};
        fx.server->injectFault(
            QStringLiteral("/app/sync/pull/group"),
            FakeFault{FakeFault::Kind::rawBody, 200, QByteArray::fromStdString(envelope.dump()), -1});
        auto engine = quietSyncEngine();
        // The pull must report a failure and not an end of the list: taking the page for the last
        // one would hide records behind it.
        QVERIFY(!awaitTask(engine->_pullGroup(0, false)));
        QCOMPARE(fx.server->requestsTo(QStringLiteral("/app/sync/pull/group")).size(), 1);
    }

    void trashPullRemovesEveryKind() {
        GroupEntity group;
        group.id = QStringLiteral("g1");
        group.name = QStringLiteral("组");
        awaitTask(TBGroup().createGroup(group, {.isSyncData = true}));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book, {.isSyncData = true}));
        VolumeEntity volume;
        volume.id = QStringLiteral("v1");
        volume.bookId = QStringLiteral("b1");
        volume.title = QStringLiteral("卷");
        awaitTask(TBVolume().createVolume(volume, {.isSyncData = true}));
        ChapterEntity c = chapter(QStringLiteral("c1"), QStringLiteral("章"), QStringLiteral("文"), 10);
        // The chapter gets a parked copy and a history entry as well, to see which of the rows
        // belonging to it a removal leaves alone.
        awaitTask(TBChapter().createChapter(c, {.isSyncData = true}));
        awaitTask(TBChapterConflict().createChapter(c, {.isSyncData = true}));
        HistoryEntity snapshot;
        snapshot.chapterId = QStringLiteral("c1");
        snapshot.title = QStringLiteral("章");
        snapshot.content = QStringLiteral("旧文");
        awaitTask(TBChapterHistory().createHistory(snapshot));

        // Removals pushed by another device, listed out of kind order.
        FakeSync::remove(*fx.user, QStringLiteral("chapter"), QStringLiteral("c1"));
        FakeSync::remove(*fx.user, QStringLiteral("volume"), QStringLiteral("v1"));
        FakeSync::remove(*fx.user, QStringLiteral("group"), QStringLiteral("g1"));
        FakeSync::remove(*fx.user, QStringLiteral("book"), QStringLiteral("b1"));
        fx.sync->looseTypes = true;

        auto engine = quietSyncEngine();
        SyncEventLog log;
        QVERIFY(awaitTask(engine->_pullTrash(0, false)));
        // The removals were made in the order chapter, volume, group, book, but they are applied
        // and announced by kind, from the group down to the chapter.
        QCOMPARE(log.flush().events, (QStringList{"syncing group g1", "syncing book b1", "syncing volume v1",
                                                  "syncing chapter c1"}));
        QVERIFY(!awaitTask(TBGroup().findGroup(QStringLiteral("g1"))));
        QVERIFY(!awaitTask(TBBook().findBook(QStringLiteral("b1"), false)));
        QVERIFY(!awaitTask(TBVolume().findVolume(QStringLiteral("v1"))));
        QVERIFY(!awaitTask(TBChapter().findChapter(QStringLiteral("c1"))));
        // Only the chapter's own row goes. Its parked copy and its history stay, so a text can
        // still be found after the removal.
        QVERIFY(awaitTask(TBChapterConflict().findChapter(QStringLiteral("c1"))));
        QCOMPARE(awaitTask(TBChapterHistory().findHistoryListByChapterId(QStringLiteral("c1"))).size(), 1);
        // The trash list is asked for in pages of 1000, not in the 100 of the group request.
        QCOMPARE(fx.server->lastRequest(QStringLiteral("/app/sync/pull/trash"))
                     ->query.queryItemValue(QStringLiteral("count")),
                 QStringLiteral("1000"));
    }

    // A removal from the server (its trash list, or a tombstone row in a page) takes a chapter
    // edited here since the last sync; the text typed here stays in the chapter's history.
    void removalKeepsUnsentText_data() {
        QTest::addColumn<bool>("viaTrash");
        QTest::addColumn<bool>("localDirty");
        QTest::addColumn<int>("snapshots");
        // The number of snapshots depends on the unsent text alone: both ways of removal give 1
        // for a dirty chapter and 0 for a clean one.
        QTest::newRow("trash list, dirty") << true << true << 1;
        QTest::newRow("trash list, clean") << true << false << 0;
        QTest::newRow("tombstone row, dirty") << false << true << 1;
        QTest::newRow("tombstone row, clean") << false << false << 0;
    }

    void removalKeepsUnsentText() {
        QFETCH(bool, viaTrash);
        QFETCH(bool, localDirty);
        ChapterEntity c = chapter(QStringLiteral("c1"), QStringLiteral("章"), QStringLiteral("同步过的"), 10);
        c.usn = 1;
        awaitTask(TBChapter().createChapter(c, {.isSyncData = true}));
        if (localDirty) {
            c.content = QStringLiteral("刚写的一段");
            // A save of this kind leaves the chapter with unsent text, while the row created as
            // sync data above counts as clean.
            awaitTask(TBChapter().updateChapterText(c));
        }
        if (viaTrash) {
            // The counter stands at 1, so the removal is numbered after the mark 1 from which the
            // pull starts; with a lower number it would not be sent.
            fx.state().usn = 1;
            FakeSync::remove(*fx.user, QStringLiteral("chapter"), QStringLiteral("c1"));
        } else {
            json gone = chapter(QStringLiteral("c1"), QStringLiteral("章"), QString(), 20).toJson().json;
            gone["expunged"] = 1;
            // Sets the server's counter and the tombstone's own number to 2 in one go, so the page
            // request after 1 includes the row.
            gone["usn"] = fx.state().usn = 2;
            fx.state().rows[QStringLiteral("chapter")][QStringLiteral("c1")] = gone;
        }

        auto engine = quietSyncEngine();
        // The pull is not a full one, so it asks for the trash list as well as the pages, and the
        // same call covers both ways.
        QVERIFY(awaitTask(engine->_doPull(1, false)));
        QVERIFY(!awaitTask(TBChapter().findChapter(QStringLiteral("c1"))));
        const auto history = awaitTask(TBChapterHistory().findHistoryListByChapterId(QStringLiteral("c1")));
        QTEST(int(history.size()), "snapshots");
        if (!history.isEmpty())
            QCOMPARE(QString(history.first().content), QStringLiteral("刚写的一段"));
    }

    // Records of every kind and the server's tombstones, pulled into an empty file.
    void pullOfEveryCategory() {
        json book = json{{"id", "b1"}, {"name", "书"}, {"updatedAt", 5}};
        // Each put takes the next number: the book has 1, the volume 2, the chapter 3 and the
        // statistic 4. The checks at the end build on this order.
        FakeSync::put(*fx.user, QStringLiteral("book"), book);
        FakeSync::put(*fx.user, QStringLiteral("volume"),
                      json{{"id", "v1"}, {"bookId", "b1"}, {"title", "卷一"}});
        FakeSync::put(
            *fx.user, QStringLiteral("chapter"),
            chapter(QStringLiteral("c1"), QStringLiteral("章"), QStringLiteral("正文"), 7).toJson().json);
        FakeSync::put(*fx.user, QStringLiteral("statistic"),
                      json{{"id", "s1"}, {"inputSeconds", 60}, {"inputWordCount", 300}});
        json gone = groupJson(QStringLiteral("gx"));
        gone["expunged"] = 1;
        fx.state().rows[QStringLiteral("group")][QStringLiteral("gx")] = gone; // a tombstone row
        // The tombstone is written past put(), so it has to draw its number by hand; it gets 5,
        // the highest on the server.
        fx.state().rows[QStringLiteral("group")][QStringLiteral("gx")]["usn"] = ++fx.state().usn;
        fx.sync->looseTypes = true;

        auto engine = quietSyncEngine();
        SyncEventLog log;
        QVERIFY(awaitTask(engine->_doPull(0, true)));
        // Categories come in a fixed order whatever their numbers, so the group with usn 5 is
        // first. It is announced although there was no local row to remove.
        QCOMPARE(log.flush().events, (QStringList{"syncing group gx", "syncing book b1", "syncing volume v1",
                                                  "syncing chapter c1", "syncing statistic s1"}));
        QVERIFY(!awaitTask(TBGroup().findGroup(QStringLiteral("gx"))));
        const ChapterPtr c = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        QVERIFY(c);
        QCOMPARE(c->content, QStringLiteral("正文"));
        // A pulled chapter must not look like local work, or the next push would send it back.
        QCOMPARE(c->dirty, qint64(0));
        QCOMPARE(c->usn, qint64(3));
        // The mark is the server's highest number, here the tombstone's 5, and not the 4 of the
        // record pulled last.
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(5));
    }
};

QUILL_TEST_MAIN(TestSyncPull)
#include "tst_sync_pull.moc"
