/*
 * Runs the sync engine's _doPush() against a local fake server and checks both ends: which
 * requests arrived, and what the local tables hold afterwards. A typical test writes dirty rows
 * through the table classes, builds an engine, clears the request log, waits for the push and then
 * compares paths, bodies, dirty flags and usn numbers. The fixture holds the server, its user and
 * its stored rows, and is started and stopped around each test. The log has to be cleared just
 * before the push, because the assertions count requests. Tests that need an edit in mid-push or
 * an incomplete reply replace a push route with answerPushesAt().
 */
#include "base/async.h"
#include "base/file_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_sync.h"
#include "data/local/tb_volume.h"
#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/group_entity.h"
#include "entity/statistic_entity.h"
#include "entity/volume_entity.h"
#include "services/sync/sync_util.h"
#include "support/fake_server/fake_qny.h"
#include "support/fake_server/fake_storage.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThreadPool>

#include <optional>

using json = nlohmann::ordered_json;
using quill_test::awaitTask;

namespace {

// Keeps arrival order and duplicates, so comparing the result with a full list proves the order
// and also that nothing else was requested.
QStringList paths(const QList<FakeRequest>& requests) {
    QStringList out;
    for (const FakeRequest& r : requests)
        out.append(r.path);
    return out;
}

// Both arguments are pasted into the SQL as text, so a caller writes its own quotes inside the
// condition. The default condition of 1 is true for each row and counts the whole table.
qint64 rowCount(const QString& table, const QString& where = QStringLiteral("1")) {
    const auto rows = awaitTask(
        TBBase().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where)));
    return TBBase::firstInt(rows);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestSyncPush : public QObject {
    Q_OBJECT

    FakeSyncFixture fx;
    // A member rather than a local of the route handler, because the handler returns while the
    // save it started may still be running.
    ChapterEntity typed; // written by a save that runs while a request is out

    // Waits for the insert, so the row is stored before the next statement. Without the isSyncData
    // option the new row counts as a local change, and the next push picks it up.
    void createChapter(ChapterEntity c) { awaitTask(TBChapter().createChapter(c)); }

    // Answers a push like the fake sync module, after `before` ran and without the ids in `omit`.
    void answerPushesAt(const QString& path, std::function<void(const json&)> before, QStringList omit = {}) {
        // Both chapter paths store under "chapter", so their names can't be used as the category.
        // For other paths the last segment is the category: "/app/sync/push/group" gives "group".
        const bool reduce = path.endsWith(QLatin1String("reduceChapter"));
        const QString category = path.contains(QLatin1String("Chapter")) ? QStringLiteral("chapter")
                                                                         : path.section(QLatin1Char('/'), -1);
        // The arguments are captured by value because the handler runs later, when this function
        // has already returned. The fixture's user is looked up through this when a request comes
        // in.
        fx.server->route(QStringLiteral("post"), path,
                         [this, before, omit, reduce, category](FakeRequest& request) {
                             // Runs ahead of any numbering and before the reply exists, so
                             // whatever it starts begins while the client is still waiting.
                             if (before)
                                 before(*request.json);
                             json answer = json::object();
                             for (json row : *request.json) {
                                 // The request that carries tombstones needs the mark set here, so
                                 // that the server's copy is stored as deleted.
                                 if (reduce)
                                     row["expunged"] = 1;
                                 // The id is copied out before the row is moved into the store;
                                 // after the move the row could no longer be read for it.
                                 const std::string id = row["id"].get<std::string>();
                                 const qint64 usn = FakeSync::put(*fx.user, category, std::move(row));
                                 // An omitted row is still stored and numbered on the server. Just
                                 // its entry in the reply is missing, so the client can't learn
                                 // the number.
                                 if (!omit.contains(QString::fromStdString(id)))
                                     answer[id] = usn;
                             }
                             return FakeReply::ok(std::move(answer));
                         });
    }

private slots:
    void initTestCase() { FakeSyncFixture::initOnce(); }
    // Runs before each test and each data row. If the start fails, Qt Test skips the test that
    // would have followed.
    void init() { QVERIFY(fx.start()); }
    void cleanup() { fx.stop(); }

    void nothingDirtySendsNothing() {
        auto engine = quietSyncEngine();
        // Cleared after the engine is built, so that only requests made by the push itself are
        // counted. An empty push must succeed without contacting the server.
        fx.server->clearRequests();
        QVERIFY(awaitTask(engine->_doPush()));
        QCOMPARE(fx.server->requests().size(), 0);
    }

    // One dirty row of each kind, tombstones included: the requests go in the fixed order, the
    // rows come back clean with the server's numbers and the tombstones are gone.
    void roundTrip() {
        GroupEntity group;
        group.id = QStringLiteral("g1");
        group.name = QStringLiteral("长篇");
        awaitTask(TBGroup().createGroup(group));
        GroupEntity gone;
        gone.id = QStringLiteral("g2");
        gone.name = QStringLiteral("旧");
        // Created as synced data with a number, then deleted: the delete leaves a dirty tombstone
        // instead of removing the row. That is why the group request below holds two rows, g1 and
        // g2, while the table ends with one.
        gone.usn = 1;
        awaitTask(TBGroup().createGroup(gone, {.isSyncData = true}));
        awaitTask(TBGroup().hardDeleteGroup(gone.id, false));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        VolumeEntity volume;
        volume.id = QStringLiteral("v1");
        volume.bookId = QStringLiteral("b1");
        volume.title = QStringLiteral("第一卷");
        awaitTask(TBVolume().createVolume(volume));
        createChapter(syncChapter(QStringLiteral("c1"), QStringLiteral("正文")));
        ChapterEntity removed = syncChapter(QStringLiteral("c2"), QStringLiteral("删掉的正文"));
        // Same setup as g2, but a chapter tombstone travels apart from the live chapters, in the
        // reduceChapter request that goes out before updateChapter.
        removed.usn = 1;
        awaitTask(TBChapter().createChapter(removed, {.isSyncData = true}));
        awaitTask(TBChapter().hardDeleteChapter(removed.id, false));
        StatisticEntity stat;
        stat.id = QStringLiteral("s1");
        stat.inputWordCount = 12;
        awaitTask(TBStatistic().createStatistic(stat));

        auto engine = quietSyncEngine();
        SyncEventLog log;
        fx.server->clearRequests();
        QVERIFY(awaitTask(engine->_doPush()));

        // Checked before the lookups below: a failed comparison leaves the test, so lastRequest()
        // is dereferenced only when the path is known to have been requested.
        QCOMPARE(paths(fx.server->requests()),
                 (QStringList{"/app/sync/push/group", "/app/sync/push/book", "/app/sync/push/volume",
                              "/app/sync/push/reduceChapter", "/app/sync/push/updateChapter",
                              "/app/sync/push/statistic"}));
        const FakeRequest reduce = *fx.server->lastRequest(QStringLiteral("/app/sync/push/reduceChapter"));
        QVERIFY(reduce.bodyInflated);
        QCOMPARE(reduce.json->size(), std::size_t(1));
        // The chapter was created with text, so the empty content and the zero count show that the
        // push strips a tombstone before sending it.
        QVERIFY((*reduce.json)[0]["content"] == json(""));
        QVERIFY((*reduce.json)[0]["wordCount"] == json(0));
        const FakeRequest update = *fx.server->lastRequest(QStringLiteral("/app/sync/push/updateChapter"));
        QVERIFY(update.bodyInflated);
        QVERIFY((*update.json)[0]["content"] == json("正文"));
        const FakeRequest groups = *fx.server->lastRequest(QStringLiteral("/app/sync/push/group"));
        QCOMPARE(groups.json->size(), std::size_t(2));
        for (const json& row : *groups.json)
            QVERIFY(row["userId"] == json(*Account::_getInstance().user->id));

        for (const char* table : {"book_group", "book", "book_volume", "book_chapter", "book_statistic"})
            QCOMPARE(rowCount(QLatin1String(table), QStringLiteral("dirty = 1")), qint64(0));
        QCOMPARE(rowCount(QStringLiteral("book_group")), qint64(1));
        QCOMPARE(rowCount(QStringLiteral("book_chapter")), qint64(1));
        const ChapterPtr c1 = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        // The local number must be the one the server gave this row, read here from the fake's own
        // store.
        QCOMPARE(c1->usn, FakeSync::state(*fx.user).rows["chapter"]["c1"]["usn"].get<qint64>());
        QCOMPARE(c1->content, QStringLiteral("正文"));
        // Nobody else pushed in between, so the mark moves up to the server's latest number.
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), fx.state().usn);
        // The ids in one event are joined by commas, and chapters give two events: the tombstone
        // c2 first, then the live c1.
        QCOMPARE(log.flush().events,
                 (QStringList{"syncing group g1,g2", "syncing book b1", "syncing volume v1",
                              "syncing chapter c2", "syncing chapter c1", "syncing statistic s1"}));
    }

    // The first 100 chapters always go together; the rest follow while they fit in 2 MiB. A
    // conflicted chapter stays home.
    void chaptersGoInChunks() {
        // The first 100 chapters come to 100 × 45,000 = 4.5 MB, far over 2 MiB (2,097,152 bytes),
        // and still share one request. The remaining 50 make 2.25 MB, also over, but they are
        // fewer than 100 and go together too. Hence 100 and 50.
        const QString text(15'000, QChar(0x5b57)); // 45 KB of UTF-8
        for (int i = 0; i < 150; ++i)
            createChapter(syncChapter(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), text));
        // Stored first and marked as conflicted by a second write. It is the one dirty row that
        // the last check of this test still expects.
        ChapterEntity conflicted = syncChapter(QStringLiteral("x"), QStringLiteral("冲突"));
        awaitTask(TBChapter().createChapter(conflicted));
        conflicted.conflict = 1;
        awaitTask(TBChapter().updateChapter(conflicted));

        auto engine = quietSyncEngine();
        fx.server->clearRequests();
        QVERIFY(awaitTask(engine->_doPush()));
        const auto sent = fx.server->requestsTo(QStringLiteral("/app/sync/push/updateChapter"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].json->size(), std::size_t(100));
        QCOMPARE(sent[1].json->size(), std::size_t(50));
        for (const FakeRequest& r : sent)
            for (const json& row : *r.json)
                QVERIFY(row["id"] != json("x"));
        QCOMPARE(rowCount(QStringLiteral("book_chapter"), QStringLiteral("dirty = 1")), qint64(1));
    }

    // A one-processor machine gives the pool a single thread: the chapters still go up, nothing
    // on that thread waiting for work queued behind it.
    void chaptersGoUpOnAOneThreadPool() {
        for (int i = 0; i < 3; ++i)
            createChapter(syncChapter(QStringLiteral("one%1").arg(i), QStringLiteral("一二三")));
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        // Puts the thread count back on each way out, including the early return of a failed
        // check; the pool is global, and later tests would otherwise run on one thread.
        const auto restore = qScopeGuard([pool, threads] { pool->setMaxThreadCount(threads); });
        auto engine = quietSyncEngine();
        fx.server->clearRequests();
        // Stays empty until the push ends, which tells "not finished" apart from "finished with
        // false".
        std::optional<bool> pushed;
        // The lambda is a coroutine, and its captures live in the lambda object, not in the
        // coroutine frame. It therefore needs a name that outlives the push; calling a temporary
        // would leave the references dangling after the first suspension.
        const auto push = [&]() -> QCoro::Task<> { pushed = co_await engine->_doPush(); };
        auto pushing = push();
        // Keeps the event loop running while it waits. A push stuck on its only thread ends as a
        // failed check after 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(pushed.has_value(), 30'000);
        QVERIFY(*pushed);
        const auto sent = fx.server->requestsTo(QStringLiteral("/app/sync/push/updateChapter"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json->size(), std::size_t(3));
        QCOMPARE(rowCount(QStringLiteral("book_chapter"), QStringLiteral("dirty = 1")), qint64(0));
    }

    // Every chapter body is the gzip of the rows' JSON maps as an array, the way every other
    // category's body is made, byte for byte: texts that JSON must escape, characters beyond the
    // basic plane, a lone surrogate, several chunks, and a tombstone (sent without its text).
    void chapterBodiesAreTheRowsJson() {
        const QString specials = QStringLiteral("\"引号\" \\ 制表\t换行\n\x01 \u2028 ") +
                                 QString::fromUcs4(U"\U0001F58B") + QChar(0xd800) + QStringLiteral("尾");
        for (int i = 0; i < 230; ++i) {
            const QString id = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
            // Each row repeats a different character, so swapped rows change the bytes. The filler
            // alone takes 27,000 bytes of UTF-8; 100 rows pass 2 MiB, and 230 rows split into 100,
            // 100 and 30, the three requests expected below.
            createChapter(syncChapter(id, QString(9000, QChar(0x4e00 + i)) + specials + id));
        }
        ChapterEntity removed = syncChapter(QStringLiteral("gone"), QStringLiteral("删掉的正文"));
        removed.usn = 1;
        awaitTask(TBChapter().createChapter(removed, {.isSyncData = true}));
        awaitTask(TBChapter().hardDeleteChapter(removed.id, false));

        // The rows as stored, in the order the push reads them.
        const qint64 userId = *Account::_getInstance().user->id;
        // Has to be called before the push, which clears the dirty flag this filter selects on.
        // Live rows are read with their content; tombstones are read without it.
        const auto storedRows = [userId](bool expunged) {
            ChapterListFilter filter;
            filter.isConflict = false;
            filter.isDirty = true;
            filter.isExpunged = expunged;
            filter.containsContent = !expunged;
            json rows = json::array();
            for (const ChapterPtr& c : awaitTask(TBChapter().findChapterList(filter))) {
                // Works on a copy, so the entity behind the list's pointer is left alone. The
                // account's id is filled in because the sent rows carry it.
                ChapterEntity row = *c;
                row.userId = userId;
                if (expunged) {
                    row.content.clear();
                    row.wordCount = 0;
                }
                rows.push_back(row.toJson().json);
            }
            return rows;
        };
        const json live = storedRows(false);
        const json tombstones = storedRows(true);
        // Guards against an empty comparison: with no expected rows the body checks below would
        // prove nothing.
        QCOMPARE(live.size(), std::size_t(230));
        QCOMPARE(tombstones.size(), std::size_t(1));

        auto engine = quietSyncEngine();
        fx.server->clearRequests();
        QVERIFY(awaitTask(engine->_doPush()));

        // Takes as many expected rows as each request holds, encodes them with the same function
        // and compares raw bytes. The position runs on across requests, so 100, 100 and 30 rows
        // must continue one another. A surplus row makes the bodies differ, and a missing one
        // leaves next below the row count.
        const auto expectBodies = [](const QList<FakeRequest>& sent, const json& rows, const API& api) {
            std::size_t next = 0;
            for (const FakeRequest& request : sent) {
                QVERIFY(request.json && request.json->is_array());
                json part = json::array();
                for (std::size_t i = 0; i < request.json->size() && next < rows.size(); ++i)
                    part.push_back(rows[next++]);
                QCOMPARE(request.rawBody, Http::encodeBody(api, part));
            }
            QCOMPARE(next, rows.size());
        };
        const auto updates = fx.server->requestsTo(API::pushUpdateChapter.path);
        QCOMPARE(updates.size(), 3);
        expectBodies(updates, live, API::pushUpdateChapter);
        expectBodies(fx.server->requestsTo(API::pushReduceChapter.path), tombstones, API::pushReduceChapter);
    }

    // A reply without one row's number fails that chunk's write-back and ends the push: the chunks
    // before it stay clean, the one that went up meanwhile stays dirty for the next push, and no
    // later category goes up.
    void answerMissingAnIdFailsItsChunk_data() {
        // The requests column counts updateChapter calls, the clean column the chapters that end
        // with dirty = 0.
        QTest::addColumn<QString>("omitted");
        QTest::addColumn<int>("requests");
        QTest::addColumn<qint64>("clean");
        // The next chunk is already out when a chunk's reply is written back. A fault in the first
        // therefore still gives 2 requests, and one in the second gives 3. For the last there is
        // nothing further to send, so it is 3 again, with the 200 earlier rows clean.
        QTest::newRow("in the first chunk") << QStringLiteral("c050") << 2 << qint64(0);
        QTest::newRow("in the second chunk") << QStringLiteral("c150") << 3 << qint64(100);
        QTest::newRow("in the last chunk") << QStringLiteral("c200") << 3 << qint64(200);
    }
    void answerMissingAnIdFailsItsChunk() {
        QFETCH(QString, omitted);
        QFETCH(int, requests);
        QFETCH(qint64, clean);
        const QString text(7'000, QChar(0x5b57)); // 100 of them pass 2 MiB: chunks of 100, 100, 1
        // Ids are padded to three digits, so text order matches number order. The check by id
        // further down depends on that.
        for (int i = 0; i < 201; ++i)
            createChapter(syncChapter(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), text));
        answerPushesAt(QStringLiteral("/app/sync/push/updateChapter"), {}, {omitted});

        auto engine = quietSyncEngine();
        SyncEventLog log;
        fx.server->clearRequests();
        QVERIFY(!awaitTask(engine->_doPush()));
        QCOMPARE(fx.server->requestsTo(QStringLiteral("/app/sync/push/updateChapter")).size(), requests);
        QCOMPARE(rowCount(QStringLiteral("book_chapter"), QStringLiteral("dirty = 0")), clean);
        // Together with the total above, this pins down which rows are clean: for 100, exactly
        // c000 to c099.
        if (clean > 0)
            QCOMPARE(rowCount(QStringLiteral("book_chapter"),
                              QStringLiteral("dirty = 0 AND id < 'c%1'").arg(clean, 3, 10, QLatin1Char('0'))),
                     clean);
        // The error is the final event and occurs once, although another chunk may have been under
        // way when the write-back failed.
        QCOMPARE(log.flush().events.last(), QStringLiteral("error 事务操作失败"));
        QCOMPARE(log.events.count(QStringLiteral("error 事务操作失败")), 1);
        QCOMPARE(fx.server->requestsTo(QStringLiteral("/app/sync/push/statistic")).size(), 0);
    }

    void failedRequestEndsThePush() {
        GroupEntity group;
        group.id = QStringLiteral("g1");
        group.name = QStringLiteral("长篇");
        awaitTask(TBGroup().createGroup(group));
        createChapter(syncChapter(QStringLiteral("c1"), QStringLiteral("正文")));
        // The HTTP status is 200 and only the body says 500, so the push has to judge the reply by
        // its body. The message in that body becomes the text of the error event.
        fx.server->injectFault(QStringLiteral("/app/sync/push/group"),
                               {FakeFault::Kind::rawBody, 200, "{\"status\":500,\"message\":\"服务繁忙\"}"});
        auto engine = quietSyncEngine();
        SyncEventLog log;
        fx.server->clearRequests();
        QVERIFY(!awaitTask(engine->_doPush()));
        // The dirty chapter is never sent, because groups go first and their failure stops the
        // rest.
        QCOMPARE(paths(fx.server->requests()), QStringList{"/app/sync/push/group"});
        QCOMPARE(log.flush().events, QStringList{"error 服务繁忙"});
        QCOMPARE(rowCount(QStringLiteral("book_group"), QStringLiteral("dirty = 1")), qint64(1));
    }

    // What the author changes while a push is under way stays dirty: the row takes the server's
    // number but keeps its columns, and goes up again on the next push.
    void editDuringThePushStaysDirty() {
        ChapterEntity c = syncChapter(QStringLiteral("c1"), QStringLiteral("旧"));
        createChapter(c);
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book_chapter SET updatedAt = 1000")));
        GroupEntity group;
        group.id = QStringLiteral("g1");
        group.name = QStringLiteral("旧名");
        awaitTask(TBGroup().createGroup(group));
        // The old time of 1000, against 2000 in the edit below, makes the edit later without
        // relying on the clock.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book_group SET updatedAt = 1000")));

        // Each edit lands while its own category's request is at the server.
        answerPushesAt(QStringLiteral("/app/sync/push/group"), [](const json&) {
            // The handler must return its reply at once, so the edit is started and not waited
            // for. Starting it before the reply is built puts it ahead of the push's write-back.
            fireAndForget(TBBase().rawUpdate(
                QStringLiteral("UPDATE book_group SET name = '新名', dirty = 1, updatedAt = 2000")));
        });
        answerPushesAt(QStringLiteral("/app/sync/push/updateChapter"), [this](const json&) {
            typed = syncChapter(QStringLiteral("c1"), QStringLiteral("新写的"));
            fireAndForget(TBChapter().updateChapterText(typed));
        });
        auto engine = quietSyncEngine();
        // The push reports success even though both rows stay dirty: an edit in the meantime is
        // not an error.
        QVERIFY(awaitTask(engine->_doPush()));

        const ChapterPtr stored = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        QCOMPARE(stored->content, QStringLiteral("新写的"));
        QCOMPARE(stored->dirty, qint64(1));
        QCOMPARE(stored->usn, fx.state().rows["chapter"]["c1"]["usn"].get<qint64>());
        const GroupPtr renamed = awaitTask(TBGroup().findGroup(QStringLiteral("g1")));
        QCOMPARE(renamed->name, QStringLiteral("新名"));
        QCOMPARE(renamed->dirty, qint64(1));

        fx.server->clearRequests();
        // Both replaced routes are still in place, so the same name and text are written again
        // during this push. The chapter must nevertheless end clean.
        QVERIFY(awaitTask(engine->_doPush()));
        QCOMPARE(paths(fx.server->requests()),
                 (QStringList{"/app/sync/push/group", "/app/sync/push/updateChapter"}));
        QVERIFY(fx.state().rows["chapter"]["c1"]["content"] == json("新写的"));
        QCOMPARE(rowCount(QStringLiteral("book_chapter"), QStringLiteral("dirty = 1")), qint64(0));
    }

    // The mark follows the push only when the numbers continue it: a gap means another device
    // pushed in between, and the next pull must still fetch that.
    void markAdvancesOnlyWithoutAGap_data() {
        QTest::addColumn<qint64>("mark");
        QTest::addColumn<qint64>("serverUsn");
        QTest::addColumn<qint64>("expected");
        // The two groups are given 6 and 7. With the mark at 5, 6 follows directly and the mark
        // moves to 7. With the mark at 3, 4 and 5 belong to someone else, so it stays at 3.
        QTest::newRow("no one else pushed") << qint64(5) << qint64(5) << qint64(7);
        QTest::newRow("another device pushed") << qint64(3) << qint64(5) << qint64(3);
    }
    void markAdvancesOnlyWithoutAGap() {
        QFETCH(qint64, mark);
        QFETCH(qint64, serverUsn);
        QFETCH(qint64, expected);
        awaitTask(TBSync().tryCreateSyncUsn());
        awaitTask(TBSync().updateSyncUsn(mark));
        // Sets the server's counter before anything is pushed; the next row it stores gets the
        // number after this one.
        fx.state().usn = serverUsn;
        for (const char* id : {"g1", "g2"}) {
            GroupEntity group;
            group.id = QLatin1String(id);
            group.name = QLatin1String(id);
            awaitTask(TBGroup().createGroup(group));
        }
        auto engine = quietSyncEngine();
        QVERIFY(awaitTask(engine->_doPush()));
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), expected);
        // The gap holds back the mark alone. The pushed rows become clean in both cases.
        QCOMPARE(rowCount(QStringLiteral("book_group"), QStringLiteral("dirty = 1")), qint64(0));
    }

    // Covers: a file this program wrote goes to the store and the book carries the key; anything
    // else in the cover column is never read.
    void coverUpload_data() {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QByteArray>("tokenReply"); // empty: the fake's own answer
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<QString>("error");
        const QByteArray none;
        const QByteArray refused = "{\"status\":500,\"message\":\"令牌失败\"}";
        // A success status with no data gives no token, and the push reports it with the same text
        // as a failing store.
        const QByteArray empty = "{\"status\":200,\"message\":\"成功\",\"data\":null}";
        const QString local = QStringLiteral("quill_images/cover_123.jpg");
        QTest::newRow("local file") << local << none << false << true << "";
        QTest::newRow("stored key") << "covers/abc.jpg" << none << false << false << "";
        // Begins with the right folder name but climbs out of it, so looking at the prefix alone
        // would let it through. The value is expected to be sent unchanged.
        QTest::newRow("path leaving the folder")
            << "quill_images/../secret/cover_1.jpg" << none << false << false << "";
        QTest::newRow("token refused") << local << refused << false << false << "令牌失败";
        QTest::newRow("token reply without a token") << local << empty << false << false << "QNY服务异常";
        QTest::newRow("store fails") << local << none << true << false << "QNY服务异常";
    }
    void coverUpload() {
        QFETCH(QString, cover);
        QFETCH(QByteArray, tokenReply);
        QFETCH(bool, storeFails);
        QFETCH(bool, uploaded);
        QFETCH(QString, error);

        FakeStorage store;
        QVERIFY(store.start() != 0);
        store.useAsUploadHost();
        fx.server->addModule<FakeQny>().attach(&store);
        if (!tokenReply.isEmpty())
            fx.server->injectFault(QStringLiteral("/app/qny/token"),
                                   {FakeFault::Kind::rawBody, 200, tokenReply});
        if (storeFails)
            store.failNext(500, QStringLiteral("bad token"));

        // A real file is created in each case, even where it must not be read, so its presence
        // afterwards shows whether the push touched it.
        const QString file = FileUtil::rootPath() + QLatin1Char('/') + cover;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("jpeg bytes");
        // Closing writes the buffered bytes to disk before the push can open the file.
        out.close();

        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        book.cover = cover;
        awaitTask(TBBook().createBook(book));
        auto engine = quietSyncEngine();
        SyncEventLog log;
        fx.server->clearRequests();
        const bool pushed = awaitTask(engine->_doPush());

        QCOMPARE(pushed, error.isEmpty());
        // The local file disappears only after a successful upload. On an error it has to stay,
        // since it is still the only copy.
        QCOMPARE(QFile::exists(file), !uploaded);
        const auto bookRequests = fx.server->requestsTo(QStringLiteral("/app/sync/push/book"));
        // A failed cover stops the push before the book request, so the server never receives a
        // book with a local path in it. The test then deletes the file itself, so that it doesn't
        // linger for the next row.
        if (!error.isEmpty()) {
            QCOMPARE(log.flush().events, QStringList{"error " + error});
            QCOMPARE(bookRequests.size(), 0);
            QFile::remove(file);
            return;
        }
        QCOMPARE(bookRequests.size(), 1);
        const QString sentCover =
            QString::fromStdString((*bookRequests[0].json)[0]["cover"].get<std::string>());
        // One key has to appear in three places: the store, the book that was sent and the local
        // row.
        if (uploaded) {
            QCOMPARE(store.objects.size(), 1);
            QCOMPARE(sentCover, store.objects.keys().first());
            QCOMPARE(awaitTask(TBBook().findBook(QStringLiteral("b1"), false))->cover, sentCover);
        } else {
            // With no token requested and nothing uploaded, the push cannot have sent the file
            // anywhere.
            QCOMPARE(store.uploads.size(), 0);
            QCOMPARE(fx.server->requestsTo(QStringLiteral("/app/qny/token")).size(), 0);
            QCOMPARE(sentCover, cover);
            QFile::remove(file);
        }
    }
};

QUILL_TEST_MAIN(TestSyncPush)
#include "tst_sync_push.moc"
