#include "support/room_fixture.h"
#include "support/test_env.h"

using quill_test::RoomFixture;

namespace {
// A running contest with the signed-in user writing in it.
RoomEntity runningRoom(qint64 id, qint64 me) {
    RoomUserEntity seat;
    seat.userId = me;
    seat.status = QStringLiteral("3");
    seat.joinIndex = 1;
    seat.wordCount = 0;
    RoomEntity r;
    r.id = id;
    r.status = QStringLiteral("2");
    r.ownerUserId = me;
    r.mode = QStringLiteral("1");
    r.target = 1000;
    r.roomUserList << seat;
    return r;
}
} // namespace

// The race counts of the room session over the process's own socket, against a peer that goes quiet.
class TestSocketRoomCounts : public QObject {
    Q_OBJECT

    RoomFixture f;

    QList<qint64> deliveredChanges() const {
        QList<qint64> out;
        for (const Packet& p : f.realtime->receivedWith(1008))
            out << p.data["changeValue"].get<qint64>();
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        RoomFixture::initOnce(QStringLiteral("tst_socket_room_counts"));
        // Heartbeats and answers in a fraction of a second.
        Socket::_getInstance().setTiming({50, 2000, 100, 250});
    }
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // A peer that answers the login and then reads nothing: the counts typed once the silence is
    // noticed are held and reach the peer as one change after it answers a login again. (The one
    // sent into the silence before it was noticed is gone, as one in flight on a dropped line.)
    void countsTypedIntoASilenceArriveAfterIt() {
        f.logic->updateRoomInfo(runningRoom(424242, f.me->id));
        f.realtime->clearReceived();
        f.logic->syncChangedLength(3);
        QTRY_COMPARE(deliveredChanges(), QList<qint64>{3});

        f.realtime->setSilent(true);
        f.logic->syncChangedLength(4);
        QTRY_VERIFY(!f.socket().isLoginSuccess());
        f.logic->syncChangedLength(5);
        f.logic->syncChangedLength(6);
        QCOMPARE(f.logic->heldChangeValue(), 11);

        f.realtime->setSilent(false);
        QTRY_COMPARE(deliveredChanges(), (QList<qint64>{3, 11}));
        QCOMPARE(f.logic->heldChangeValue(), 0);
        f.logic->syncChangedLength(2);
        QTRY_COMPARE(deliveredChanges(), (QList<qint64>{3, 11, 2}));
        QVERIFY(f.realtime->swallowed() >= 1);
    }
};

QUILL_TEST_MAIN(TestSocketRoomCounts)
#include "tst_socket_room_counts.moc"
