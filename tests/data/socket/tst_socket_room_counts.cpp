#include "support/room_fixture.h"
#include "support/test_env.h"

using quill_test::RoomFixture;

// The room session over the process's own socket when the line goes quiet or drops: the race counts
// the author types reach the server once each, and the room shown is the server's.
class TestSocketRoomCounts : public QObject {
    Q_OBJECT

    RoomFixture f;

    // A room of another member with the signed-in user in it, its contest running when `run`.
    qint64 roomWithMe(bool run) {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        if (run) {
            [&] {
                QVERIFY(f.rooms->prepare(roomId, f.me->id, true).isEmpty());
                QVERIFY(f.rooms->start(roomId, owner.id).isEmpty());
                QTRY_VERIFY(f.logic->isRunning());
            }();
        }
        return roomId;
    }

    // My count as the server has it.
    qint64 serverCount(qint64 roomId) const {
        for (const FakeRooms::Member& m : f.rooms->room(roomId)->members) {
            if (m.userId == f.me->id)
                return m.wordCount;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() {
        RoomFixture::initOnce(QStringLiteral("tst_socket_room_counts"));
        // Heartbeats and answers in a fraction of a second.
        Socket::_getInstance().setTiming({50, 2000, 100, 250});
    }
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // A peer that answers the login and then reads nothing. The counts sent into the silence before
    // it is noticed are held again with those typed after it, and all of them reach the server after
    // the next login; those it had vouched for by answering a heartbeat are not sent twice.
    void silenceLosesNoCount() {
        const qint64 roomId = roomWithMe(true);
        qint64 typed = 0;
        const auto type = [&](qint64 n) {
            f.logic->syncChangedLength(n);
            typed += n;
        };
        type(3);
        QTRY_COMPARE(serverCount(roomId), 3);
        QTRY_COMPARE(f.logic->unansweredChangeValue(), 0);

        f.realtime->setSilent(true);
        for (int i = 0; i < 20; ++i)
            type(1);
        type(4);
        QTRY_VERIFY(!f.socket().isLoginSuccess());
        type(5);
        type(-2);
        QCOMPARE(f.logic->heldChangeValue(), typed - 3);
        QVERIFY(f.realtime->swallowed() >= 21);

        f.realtime->setSilent(false);
        QTRY_VERIFY(f.socket().isLoginSuccess());
        type(2);
        f.flushFrames();
        QCOMPARE(serverCount(roomId), typed);
        QCOMPARE(f.logic->heldChangeValue(), 0);
    }

    // Room records that never arrive, pushed while the line was down or too large to be taken, are
    // made good after the next login: the room is read again and shown as the server has it.
    void roomIsReadAgainAfterTheLineIsBack_data() {
        QTest::addColumn<QString>("loss");
        QTest::newRow("pushed while the line was down") << "down";
        QTest::newRow("past the message limit") << "limit";
    }
    void roomIsReadAgainAfterTheLineIsBack() {
        QFETCH(QString, loss);
        const qint64 roomId = roomWithMe(false);
        QCOMPARE(f.logic->roomInfo()->roomUserList.size(), 2);
        const int connections = f.realtime->totalConnections();

        // A nickname long enough to carry the room's record past what one message may hold.
        FakeAccount& late = f.member(QStringLiteral("13900000003"),
                                     loss == "limit" ? QString(4'300'000, u'n') : QStringLiteral("迟到"));
        if (loss == "down")
            f.realtime->dropAll();
        QVERIFY(f.rooms->join(roomId, late, f.deviceOf(late)).isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(f.logic->roomInfo() && f.logic->roomInfo()->roomUserList.size() == 3, 20000);
        QVERIFY(f.realtime->totalConnections() > connections);
        QCOMPARE(f.logic->roomInfo()->roomUserList.last().userId, late.id);
        QCOMPARE(f.logic->joinedRoomId(), roomId);
    }
};

QUILL_TEST_MAIN(TestSocketRoomCounts)
#include "tst_socket_room_counts.moc"
