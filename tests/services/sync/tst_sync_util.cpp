/*
 * Drives the sync engine against a fake server and checks what can be seen from outside: the
 * posted events, the stored usn mark, the number of pushes and the requests that reached the
 * server. A run goes from device check to state, pull and push, and the tests break it at one of
 * these steps. The server and login come from the fixture, which init starts and cleanup stops
 * around each test. An event log has to exist before the action it watches, so it is opened ahead
 * of doSync or poll. The poll and timer tests leave doSync to the engine or look at its flags
 * instead.
 */
#include "data/local/tb_chapter.h"
#include "data/local/tb_sync.h"
#include "entity/chapter_entity.h"
#include "entity/group_entity.h"
#include "services/sync/sync_util.h"
#include "support/await_rest.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/test_env.h"

#include <QSignalSpy>

#include <stdexcept>

using json = nlohmann::ordered_json;
using quill_test::awaitTask;

namespace {

// Built through the entity's own toJson, so the server holds the same field names that the client
// reads back. The id matters most here: it reappears in the log as "syncing group g1".
json groupJson(const QString& id, const QString& name) {
    GroupEntity group;
    group.id = id;
    group.name = name;
    group.updatedAt = 1000;
    return group.toJson().json;
}

} // namespace

class TestSyncUtil : public QObject {
    Q_OBJECT

    FakeSyncFixture fx;
    // QtTest uses one object for all test functions, so this count would carry over from test to
    // test if init did not reset it.
    int pushes = 0;

    // Replaces the upload with a step that counts its call and reports answer without sending
    // anything. The coroutine reads this and answer from the closure, not from its own frame, so
    // the closure has to stay alive until the step has returned.
    void countPushes(SyncUtil& engine, bool answer = true) {
        engine.setPushStep([this, answer](SyncUtil&) -> QCoro::Task<bool> {
            ++pushes;
            co_return answer;
        });
    }

private slots:
    void initTestCase() { FakeSyncFixture::initOnce(); }
    void init() {
        pushes = 0;
        // The duration is stored outside the engine and outlives it. Left in place, the value of
        // an earlier timer test would arm a timer in the next test's engine and start runs nobody
        // asked for.
        HiveUtil::remove(SyncUtil::autoSyncDurationKey);
        QVERIFY(fx.start());
    }
    void cleanup() { fx.stop(); }

    // An empty faultPath means that no fault is injected. The mark moves in just one row, "pull
    // then push": one group on the server makes its number 1, and that is what gets stored.
    void eventSequence_data() {
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<bool>("serverHasData");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedPushes");
        QTest::addColumn<qint64>("expectedMark");

        // Failures before the pull end with the error event and post no "finished", unlike the
        // failed pull in the last row.
        QTest::newRow("device check fails")
            << "/app/device/check" << QByteArray("{\"status\":5001,\"message\":\"设备已下线\"}") << true
            << QStringList{"started", "error 设备已下线"} << 0 << qint64(0);
        // The envelope reports success here, but "abc" cannot be read as a usn. The run treats it
        // as an error and shows the envelope's message.
        QTest::newRow("state is not a number")
            << "/app/sync/state" << QByteArray("{\"status\":200,\"message\":\"坏数据\",\"data\":\"abc\"}")
            << true << QStringList{"started", "error 坏数据"} << 0 << qint64(0);
        QTest::newRow("state refused")
            << "/app/sync/state" << QByteArray("{\"status\":5002,\"message\":\"维护中\"}") << true
            << QStringList{"started", "error 维护中"} << 0 << qint64(0);
        // Local changes may still wait when the server has nothing new, so the push runs even
        // though the pull is skipped.
        QTest::newRow("nothing new: push only")
            << QString() << QByteArray() << false << QStringList{"started", "finished"} << 1 << qint64(0);
        QTest::newRow("pull then push")
            << QString() << QByteArray() << true << QStringList{"started", "syncing group g1", "finished"}
            << 1 << qint64(1);
        // Pushing on top of a half-finished pull is ruled out: zero pushes, and the mark stays at
        // 0 so that the next run asks for the same data again.
        QTest::newRow("failed pull: no push")
            << "/app/sync/pull/group" << QByteArray("{\"status\":5003,\"message\":\"拉取失败\"}") << true
            << QStringList{"started", "error 拉取失败", "finished"} << 0 << qint64(0);
    }
    void eventSequence() {
        QFETCH(QString, faultPath);
        QFETCH(QByteArray, faultBody);
        QFETCH(bool, serverHasData);
        QFETCH(QStringList, expected);
        QFETCH(int, expectedPushes);
        QFETCH(qint64, expectedMark);

        if (serverHasData)
            FakeSync::put(*fx.user, QStringLiteral("group"),
                          groupJson(QStringLiteral("g1"), QStringLiteral("长篇")));
        if (!faultPath.isEmpty())
            fx.server->injectFault(faultPath, FakeFault{FakeFault::Kind::rawBody, 200, faultBody, -1});
        auto engine = quietSyncEngine();
        countPushes(*engine);
        SyncEventLog log;
        awaitTask(engine->doSync());
        QCOMPARE(log.flush().events, expected);
        QCOMPARE(pushes, expectedPushes);
        // The flag has to drop on the failing paths too, because a run that finds it set returns
        // at once.
        QVERIFY(!engine->isSyncing);
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), expectedMark);
        if (!serverHasData)
            QVERIFY(fx.server->requestsTo(QStringLiteral("/app/sync/pull/group")).isEmpty());
    }

    // Transport failures and replies that are no envelope end the run the same clean way.
    void brokenPullRequests_data() {
        // The kind travels as an int and is cast back in the test, so the enum needs no handling
        // of its own in the data table.
        QTest::addColumn<int>("kind");
        QTest::newRow("dropped connection") << int(FakeFault::Kind::drop);
        QTest::newRow("http 502") << int(FakeFault::Kind::httpStatus);
        QTest::newRow("not json") << int(FakeFault::Kind::rawBody);
    }
    void brokenPullRequests() {
        QFETCH(int, kind);
        FakeSync::put(*fx.user, QStringLiteral("group"),
                      groupJson(QStringLiteral("g1"), QStringLiteral("长篇")));
        // The fault sits on the book page, not the group page, so the group has already been
        // applied when the pull breaks. That is why "syncing" comes before "error".
        fx.server->injectFault(QStringLiteral("/app/sync/pull/book"),
                               FakeFault{FakeFault::Kind(kind), 502, "<html>", -1});
        auto engine = quietSyncEngine();
        countPushes(*engine);
        SyncEventLog log;
        awaitTask(engine->doSync());
        // Only the order of statuses is compared, since the error text differs with the kind of
        // failure. The full events are printed if the check fails.
        QVERIFY2(log.statuses() == (QStringList{"started", "syncing", "error", "finished"}),
                 qPrintable(log.events.join(QLatin1Char('|'))));
        QCOMPARE(pushes, 0);
        // The group with usn 1 is already stored locally, yet the mark must stay at 0. Moving it
        // to 1 would make the next run skip whatever the broken pull did not reach.
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(0));

        // The next run converges; the group page applied before is simply applied again.
        fx.server->clearFaults();
        log.events.clear();
        awaitTask(engine->doSync());
        QCOMPARE(log.statuses(), (QStringList{"started", "syncing", "finished"}));
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(1));
        QCOMPARE(pushes, 1);
    }

    void aThrowingStepStillEndsTheRun() {
        auto engine = quietSyncEngine();
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and surfaces where the engine awaits it; without it
        // the call itself would throw.
        engine->setPushStep([](SyncUtil&) -> QCoro::Task<bool> {
            throw std::runtime_error("磁盘已满");
            co_return true;
        });
        SyncEventLog log;
        awaitTask(engine->doSync());
        QCOMPARE(log.statuses(), (QStringList{"started", "error", "finished"}));
        QVERIFY2(log.events.at(1).contains(QStringLiteral("磁盘已满")),
                 qPrintable(log.events.join(QLatin1Char('|'))));
        QVERIFY(!engine->isSyncing);
    }

    void oneRunAtATime() {
        auto engine = quietSyncEngine();
        countPushes(*engine);
        SyncEventLog log;
        // A task starts running when it is called and returns at its first suspension. The flag is
        // therefore set before the event loop has turned once.
        auto first = engine->doSync();
        QVERIFY(engine->isSyncing);
        auto second = engine->doSync();
        // The second call is turned away without suspending. It is not queued either: one
        // "started" and one push cover both calls.
        QVERIFY(second.isReady());
        bool waited = false;
        // The closure must outlive the coroutine that reads its captures.
        auto waitForRun = [&]() -> QCoro::Task<> {
            co_await engine->awaitCurrentRun();
            waited = true;
        };
        auto waiter = waitForRun();
        awaitTask(std::move(first));
        // The waiter is resumed separately from the first task, so it may need another turn of the
        // event loop after that task is done.
        QTRY_VERIFY(waited);
        QCOMPARE(log.statuses(), (QStringList{"started", "finished"}));
        QCOMPARE(pushes, 1);
        // With no run in progress there is nothing to wait for, and the task is complete on
        // return.
        QVERIFY(engine->awaitCurrentRun().isReady());
    }

    void loggedOutOnlyAsksToLogIn() {
        fx.stop();
        auto engine = quietSyncEngine();
        int prompts = 0;
        engine->setLoginPrompt([&] { ++prompts; });
        SyncEventLog log;
        awaitTask(engine->doSync());
        QCOMPARE(prompts, 1);
        QVERIFY(log.statuses().isEmpty());
        QVERIFY(!engine->isSyncing);
        // Brings the fixture back up because cleanup will stop it again.
        QVERIFY(fx.start());
    }

    // A server restored from a backup is behind this device: everything is fetched again.
    void serverBehindTheMarkStartsAFullPull() {
        // The local mark is 50 while one put leaves the server at 1. Since 50 is ahead of 1, the
        // engine asks from afterUsn 0 with isFull set, leaves out the trash page and ends with the
        // mark lowered to 1.
        awaitTask(TBSync().updateSyncUsn(50));
        FakeSync::put(*fx.user, QStringLiteral("group"),
                      groupJson(QStringLiteral("g1"), QStringLiteral("长篇")));
        auto engine = quietSyncEngine();
        SyncEventLog log;
        awaitTask(engine->doSync());
        QCOMPARE(log.statuses(), (QStringList{"started", "syncing", "finished"}));
        QVERIFY(fx.server->requestsTo(QStringLiteral("/app/sync/pull/trash")).isEmpty());
        const auto request = fx.server->lastRequest(QStringLiteral("/app/sync/pull/group"));
        QVERIFY(request);
        QCOMPARE(request->query.queryItemValue(QStringLiteral("afterUsn")), QStringLiteral("0"));
        QCOMPARE(request->query.queryItemValue(QStringLiteral("isFull")), QStringLiteral("true"));
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(1));
    }

    // The mark is the number read before the pull: what another device pushes meanwhile is
    // fetched by the next run.
    void markIsTheNumberReadBeforeThePull() {
        FakeSync::put(*fx.user, QStringLiteral("group"),
                      groupJson(QStringLiteral("g1"), QStringLiteral("长篇")));
        fx.sync->looseTypes = true; // numbers as text must read the same
        auto engine = quietSyncEngine();
        // The push step runs after the server's number was read, which makes it the place to act
        // as another device. g1 has usn 1 and g2 gets 2, but the run stores 1. Storing 2 would
        // hide g2 from this device.
        engine->setPushStep([this](SyncUtil&) -> QCoro::Task<bool> {
            FakeSync::put(*fx.user, QStringLiteral("group"),
                          groupJson(QStringLiteral("g2"), QStringLiteral("短篇")));
            co_return true;
        });
        awaitTask(engine->doSync());
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(1));
        QVERIFY(awaitTask(engine->checkServerData()));
        // Removes the step for the second run; the old one would put g2 on the server again while
        // that run is going.
        engine->setPushStep({});
        SyncEventLog log;
        awaitTask(engine->doSync());
        QCOMPARE(log.flush().events, (QStringList{"started", "syncing group g2", "finished"}));
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(2));
        QVERIFY(!awaitTask(engine->checkServerData()));
    }

    // Events follow changes of the two flags, not the polls themselves. The dirty count goes 0, 1,
    // 2: nothing stored, a new chapter, then logged out. Polling twice at each stage shows that an
    // unchanged flag stays silent.
    void pollPostsOneEventPerChange() {
        auto engine = quietSyncEngine();
        SyncEventLog log;
        awaitTask(engine->poll());
        QCOMPARE(log.flush().dirtyEvents, 0);

        ChapterEntity chapter;
        chapter.id = QStringLiteral("c1");
        chapter.bookId = QStringLiteral("b1");
        chapter.title = QStringLiteral("第一章");
        awaitTask(TBChapter().createChapter(chapter));
        awaitTask(engine->poll());
        awaitTask(engine->poll());
        QCOMPARE(log.flush().dirtyEvents, 1);
        QVERIFY(engine->isExistsDirty);
        QCOMPARE(log.conflictEvents, 0);

        chapter.conflict = 1;
        awaitTask(TBChapter().updateChapter(chapter));
        awaitTask(engine->poll());
        awaitTask(engine->poll());
        QCOMPARE(log.flush().conflictEvents, 1);
        QVERIFY(engine->isExistsConflict);

        // Logged out: both fall to false, once each.
        fx.stop();
        awaitTask(engine->poll());
        awaitTask(engine->poll());
        QCOMPARE(log.flush().dirtyEvents, 2);
        QCOMPARE(log.conflictEvents, 2);
        QVERIFY(!engine->isExistsDirty);
        QVERIFY(!engine->isExistsConflict);
        QVERIFY(fx.start());
    }

    void pollRunsOnItsTimer() {
        // Builds its own engine with a short first interval and makes no call to poll, so the flag
        // can rise only through the engine's timer.
        SyncUtil engine(SyncUtil::Intervals{20, 3'600'000});
        SyncEventLog log;
        ChapterEntity chapter;
        chapter.id = QStringLiteral("c1");
        chapter.bookId = QStringLiteral("b1");
        chapter.title = QStringLiteral("第一章");
        awaitTask(TBChapter().createChapter(chapter));
        QTRY_VERIFY(engine.isExistsDirty);
    }

    void autoSyncTimer_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<bool>("armed");
        QTest::newRow("off") << qint64(0) << false;
        QTest::newRow("negative") << qint64(-3) << false;
        QTest::newRow("one minute") << qint64(1) << true;
        QTest::newRow("three minutes") << qint64(3) << true;
    }
    void autoSyncTimer() {
        QFETCH(qint64, minutes);
        QFETCH(bool, armed);
        // The duration has to be stored before the engine is built, because the timer is already
        // armed or absent when quietSyncEngine returns.
        HiveUtil::setInt(SyncUtil::autoSyncDurationKey, minutes);
        auto engine = quietSyncEngine(10); // a minute of 10 ms
        // A negative duration reads back unchanged, here -3. Whether it counts as off is decided
        // when the timer is armed.
        QCOMPARE(engine->autoSyncDuration(), minutes);
        QCOMPARE(engine->autoSyncTimer != nullptr, armed);
        if (!armed)
            return;
        // The interval is the minutes times the shortened minute: 3 gives 30 ms.
        QCOMPARE(engine->autoSyncTimer->interval(), int(minutes * 10));
        SyncEventLog log;
        QTRY_VERIFY(log.flush().events.contains(QStringLiteral("finished")));
    }

    void durationSetterDoesNotRearm() {
        HiveUtil::setInt(SyncUtil::autoSyncDurationKey, 1);
        auto engine = quietSyncEngine(10);
        engine->setAutoSyncDuration(5);
        QCOMPARE(HiveUtil::getInt(SyncUtil::autoSyncDurationKey), qint64(5));
        // The setter writes the stored value and leaves the running timer alone. It keeps 1 * 10
        // ms until checkAutoSyncTimer works out 5 * 10 ms.
        QCOMPARE(engine->autoSyncTimer->interval(), 10);
        engine->checkAutoSyncTimer();
        QCOMPARE(engine->autoSyncTimer->interval(), 50);

        // Switched off through the setter alone: the old timer ticks but starts nothing.
        engine->setAutoSyncDuration(0);
        SyncEventLog log;
        // Waits for a real tick first, since an empty log would prove nothing if the timer had not
        // fired. Draining the bus then lets through any event that a started run would have
        // posted.
        QSignalSpy ticks(engine->autoSyncTimer, &QTimer::timeout);
        QVERIFY(ticks.wait(20000));
        QVERIFY(quill_test::drainEventBus());
        QVERIFY(log.statuses().isEmpty());
        engine->checkAutoSyncTimer();
        QVERIFY(!engine->autoSyncTimer);
    }
};

QUILL_TEST_MAIN(TestSyncUtil)
#include "tst_sync_util.moc"
