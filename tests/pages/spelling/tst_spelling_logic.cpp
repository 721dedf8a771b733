/*
 * Checks how the room session answers server packets, HTTP replies and typed edits, with sixteen
 * status, timing and byte details pinned down. A typical case seats the signed-in member in a
 * room, clears the fixture's records, then pushes a frame or calls the session, and compares
 * events, toasts, notices and chat lines. Packets cross a real socket, so results are waited for
 * with QTRY macros, and a settle afterwards gives anything surplus time to show. Delays run on a
 * clock that moves only when a case advances it. The fixture is started and stopped around each
 * data row, so no room or record carries over.
 */
#include "base/clock.h"
#include "data/socket/code_c.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "support/room_fixture.h"
#include "support/test_env.h"

#include <QRegularExpression>

using quill_test::awaitTask;
using quill_test::RoomFixture;
using json = nlohmann::ordered_json;

namespace {
// The word count is set to zero rather than left empty, so a member built here counts as having a
// number. The room's own state is not looked at, so a status such as "3" can be put into a waiting
// room.
RoomUserEntity seat(qint64 userId, const QString& status, qint64 joinIndex = 1) {
    RoomUserEntity m;
    m.userId = userId;
    m.status = status;
    m.joinIndex = joinIndex;
    m.wordCount = 0;
    return m;
}

// Members get consecutive ids from firstUserId and join indexes from 1. With firstUserId 10001 and
// statuses {"2", "1"}, user 10001 is ready with index 1 and user 10002 is unready with index 2.
// The owner id is stored as given and need not be among the members.
RoomEntity roomOf(qint64 id, const QString& status, qint64 ownerId, const QStringList& memberStatuses,
                  qint64 firstUserId) {
    RoomEntity r;
    r.id = id;
    r.status = status;
    r.ownerUserId = ownerId;
    r.mode = QStringLiteral("1");
    r.target = 1000;
    for (int i = 0; i < memberStatuses.size(); ++i)
        r.roomUserList << seat(firstUserId + i, memberStatuses[i], i + 1);
    return r;
}

// Event lists compared as text: Qt's comparison of two empty lists of enums hands memcmp null.
QStringList names(const QList<RoomEventType>& events) {
    QStringList out;
    for (RoomEventType e : events)
        out << QString::number(int(e));
    return out;
}

// Starting at `from` lets a case look only at lines added after a point it noted. A message
// without content yields an empty string instead of being skipped, so the result still has one
// item per message.
QStringList contents(const QList<RoomMessageEntity>& list, qsizetype from = 0) {
    QStringList out;
    for (qsizetype i = from; i < list.size(); ++i)
        out << list[i].content.value_or(QString());
    return out;
}
} // namespace

// The room session against both sides of the fake server: the packets it reacts to arrive as real
// frames over the realtime socket, its requests go to the fake room endpoints.
class TestSpellingLogic : public QObject {
    Q_OBJECT

    RoomFixture f;

    // Settling comes first: events still on their way from the setup would otherwise land after
    // the clearing and be counted as the case's own. HTTP requests and received socket frames are
    // not touched here, so cases that count those clear them separately.
    void clearRecords() {
        f.settle();
        f.roomEvents.clear();
        f.listUpdates = 0;
        f.hud->toasts.clear();
        f.screen = {};
    }

private Q_SLOTS:
    void initTestCase() { RoomFixture::initOnce(QStringLiteral("tst_spelling_logic")); }
    // Qt Test does not run a case whose init has failed, so a fixture that cannot start shows up
    // here instead of as a confusing failure further on.
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void derivedGetters_data() {
        QTest::addColumn<QString>("roomStatus");
        QTest::addColumn<QStringList>("statuses"); // members from user id 10001 ("me") up
        QTest::addColumn<bool>("ownerIsMe");
        QTest::addColumn<bool>("preparedAll");
        QTest::addColumn<bool>("preparedSelf");
        // Status "1" counts as unready, "2" as ready, "3" as running and "6" as abstained. Status
        // "4" falls into none of the four, so the counts may add up to less than the number of
        // members.
        QTest::addColumn<QList<int>>("counts"); // unready, ready, running, abstained

        // Being ready myself is not enough: the single "1" beside me keeps isPreparedAll false.
        QTest::newRow("one ready") << "1" << QStringList{"2", "1"} << true << false << true
                                   << QList<int>{1, 1, 0, 0};
        // Nobody is unready here, yet isPreparedAll stays false, because one ready member alone
        // does not make a contest. The owner is also absent from the member list, so ownership has
        // to come from the room's owner id.
        QTest::newRow("only one member ready")
            << "1" << QStringList{"2"} << false << false << true << QList<int>{0, 1, 0, 0};
        QTest::newRow("two ready, others elsewhere") << "1" << QStringList{"1", "2", "2", "4", "6"} << false
                                                     << false << false << QList<int>{1, 2, 0, 1};
        // Members with "4" or "6" do not hold the others back. Two are ready and none is unready,
        // so isPreparedAll is true, while the row above fails on its one "1".
        QTest::newRow("two ready, 4 and 6 beside")
            << "1" << QStringList{"2", "2", "4", "6"} << true << true << true << QList<int>{0, 2, 0, 1};
        QTest::newRow("running") << "2" << QStringList{"3", "3", "6", "4"} << false << false << false
                                 << QList<int>{0, 0, 2, 1};
    }
    void derivedGetters() {
        QFETCH(QString, roomStatus);
        QFETCH(QStringList, statuses);
        QFETCH(bool, ownerIsMe);
        QFETCH(bool, preparedAll);
        QFETCH(bool, preparedSelf);
        QFETCH(QList<int>, counts);
        const qint64 me = f.me->id;
        // The getters must also answer before any room is known: not prepared, and no seat of
        // mine.
        QCOMPARE(f.logic->isPreparedAll(), false);
        QVERIFY(!f.logic->myRoomUser());

        // My id is the first one given out, so my seat has the first status of the row. When the
        // room is not mine, the owner is the next id up.
        f.logic->updateRoomInfo(roomOf(5, roomStatus, ownerIsMe ? me : me + 1, statuses, me));
        QCOMPARE(f.logic->isRunning(), roomStatus == "2");
        QCOMPARE(f.logic->isRoomOwnerSelf(), ownerIsMe);
        QCOMPARE(f.logic->myRoomUser()->userId.value_or(0), me);
        QCOMPARE(f.logic->isPreparedSelf(), preparedSelf);
        QCOMPARE(f.logic->isPreparedAll(), preparedAll);
        const QList<int> got{f.logic->unReadyCount(), f.logic->readyUserCount(), f.logic->runningUserCount(),
                             f.logic->abstainUserCount()};
        QCOMPARE(got, counts);
    }

    // Each room command as a frame from the server: what it changes, what it fires, what it shows.
    void dispatch_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("messages"); // contents appended to the chat
        QTest::addColumn<QList<RoomEventType>>("events");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("listUpdates");
        QTest::addColumn<QString>("roomStatus"); // "" when no room is joined afterwards

        using E = RoomEventType;
        // The placeholders stay in the text because the room and its id exist only once dispatch()
        // runs. The outer braces are left out so that each row can put its own reason in front
        // before closing the object.
        const QString room = R"("room":{"id":%1,"ownerUserId":1,"status":"1","mode":"1","target":500},)"
                             R"("roomUserList":[{"userId":%2,"status":"2"}])";
        // Markup in a chat message is kept character for character in the list; nothing is
        // stripped or escaped on the way in.
        QTest::newRow("1007 chat")
            << 1007 << R"({"content":"<b>你好</b>","fromUser":{"id":7,"nick":"甲"},"type":"1"})"
            << QStringList{"<b>你好</b>"} << QList<E>{E::updateMessageList} << QStringList{} << 0 << "1";
        QTest::newRow("1009 failure") << 1009 << R"({"success":false,"failMessage":"发送失败"})"
                                      << QStringList{} << QList<E>{} << QStringList{"发送失败"} << 0 << "1";
        QTest::newRow("1009 success") << 1009 << R"({"success":true,"failMessage":"不显示"})" << QStringList{}
                                      << QList<E>{} << QStringList{} << 0 << "1";
        QTest::newRow("1009 empty message") << 1009 << R"({"success":false,"failMessage":""})"
                                            << QStringList{} << QList<E>{} << QStringList{} << 0 << "1";
        // The reason becomes a chat line, and its event precedes the one for the room. The order
        // is part of the check, since the event lists are compared item by item.
        QTest::newRow("2000 with reason")
            << 2000 << "{\"reason\":\"乙加入了房间\"," + room + "}" << QStringList{"乙加入了房间"}
            << QList<E>{E::updateMessageList, E::updateRoomInfo} << QStringList{} << 0 << "1";
        QTest::newRow("2000 empty reason") << 2000 << "{\"reason\":\"\"," + room + "}" << QStringList{}
                                           << QList<E>{E::updateRoomInfo} << QStringList{} << 0 << "1";
        // The reason is readable but the room is an array, and the packet is dropped whole: no
        // chat line "x", no event, and the joined room keeps its status.
        QTest::newRow("2000 malformed") << 2000 << R"({"reason":"x","room":[1]})" << QStringList{}
                                        << QList<E>{} << QStringList{} << 0 << "1";
        QTest::newRow("2001 urge") << 2001 << "{}" << QStringList{} << QList<E>{}
                                   << QStringList{"有人提醒您开始拼字"} << 0 << "1";
        // An empty roomStatus marks the rows after which no room may be joined. dispatch() uses it
        // to choose the further checks on leaving.
        QTest::newRow("2003 without reason")
            << 2003 << "{}" << QStringList{} << QList<E>{E::roomExit} << QStringList{} << 1 << "";
        QTest::newRow("2006 list") << 2006 << "{}" << QStringList{} << QList<E>{} << QStringList{} << 1
                                   << "1";
        QTest::newRow("unknown command")
            << 2999 << "{\"room\":1}" << QStringList{} << QList<E>{} << QStringList{} << 0 << "1";
    }
    void dispatch() {
        QFETCH(int, command);
        QFETCH(QString, data);
        QFETCH(QStringList, messages);
        QFETCH(QList<RoomEventType>, events);
        QFETCH(QStringList, toasts);
        QFETCH(int, listUpdates);
        QFETCH(QString, roomStatus);

        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        QVERIFY(f.logic->roomInfo());
        clearRecords();
        // Joining may already have put lines into the chat, so only what comes after this count
        // belongs to the packet.
        const qsizetype before = f.logic->roomMessageList().size();

        f.realtime->push(command, json::parse(QString(data)
                                                  .replace("%1", QString::number(roomId))
                                                  .replace("%2", QString::number(f.me->id))
                                                  .toStdString()));
        // What the packet does is waited for, whichever of it shows; then nothing more may follow.
        QTRY_COMPARE(names(f.roomEvents), names(events));
        QTRY_COMPARE(f.hud->toasts, toasts);
        QTRY_COMPARE(f.listUpdates, listUpdates);
        f.settle();
        QCOMPARE(names(f.roomEvents), names(events));
        // Leaving empties the chat, so after an exit the whole list is compared. Starting at the
        // old length would skip over any lines wrongly left behind.
        QCOMPARE(contents(f.logic->roomMessageList(), roomStatus.isEmpty() ? 0 : before), messages);
        QCOMPARE(f.hud->toasts, toasts);
        QCOMPARE(f.listUpdates, listUpdates);
        // A joined room without a status reads as "?", which keeps it apart from having no room at
        // all, shown as an empty string.
        QCOMPARE(f.logic->roomInfo() ? f.logic->roomInfo()->status.value_or("?") : QString(), roomStatus);
        if (roomStatus.isEmpty()) {
            // Left: the room, its chat and the unfinished room are gone, the entry too, and the
            // notice comes a quarter second later.
            QVERIFY(f.logic->roomMessageList().isEmpty());
            QVERIFY(!f.logic->notOverRoom());
            QCOMPARE(f.screen.entryDismissals, 1);
            QVERIFY(f.screen.notices.isEmpty());
            // The notice is due at 250 ms, so both sides of that limit are tried: nothing at 249,
            // and the notice after one more.
            f.clock.advance(249);
            QVERIFY(f.screen.notices.isEmpty());
            f.clock.advance(1);
            QCOMPARE(f.screen.notices, (QList<QPair<QString, QString>>{{"已离开拼字房间", "退出房间"}}));
        }
    }

    void ownerNoticeAndContestEnd() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        clearRecords();
        f.realtime->push(2004);
        QTRY_COMPARE(f.screen.notices.size(), 1);
        QCOMPARE(f.screen.notices[0], qMakePair(QStringLiteral("温馨提示"), QStringLiteral("您已成为房主")));

        // The end of the contest opens the ranking of the room just left, with no alert after it.
        f.realtime->push(2003, {{"reason", "房间拼字结束"}});
        // Once the room is gone, the ranking and the toast are compared without further waiting,
        // so both must have happened by then. The ranking still gets the id of the room that has
        // just been cleared.
        QTRY_VERIFY(!f.logic->roomInfo());
        QCOMPARE(f.screen.ranks, QList<qint64>{roomId});
        QCOMPARE(f.hud->toasts, QStringList{"拼字房拼字结束"});
        // A second is well past the quarter second after which an ordinary exit shows its notice.
        // The count staying at 1 means only the earlier owner notice was shown.
        f.clock.advance(1000);
        QCOMPARE(f.screen.notices.size(), 1);
        f.settle();
        QCOMPARE(f.roomEvents, QList<RoomEventType>{RoomEventType::roomExit});
        QCOMPARE(f.listUpdates, 1);
    }

    // The start countdown: a notice line, ten numbered lines a second apart after a quarter second,
    // and the end; leaving the room or a newer start stops it at its next step.
    void countdown_data() {
        QTest::addColumn<QString>("interruption");
        QTest::addColumn<QStringList>("lines"); // countdown lines in the chat at the end
        QTest::addColumn<int>("ends");          // countdown end events
        QTest::newRow("runs to the end")
            << "" << QStringList{"拼字将在10秒倒计时结束后开始，请各位做好准备！",
                                 "10",
                                 "9",
                                 "8",
                                 "7",
                                 "6",
                                 "5",
                                 "4",
                                 "3",
                                 "2",
                                 "1"}
            << 1;
        // The interruption comes 2.25 s into the countdown, after "10", "9" and "8". No line is
        // expected at the end because leaving clears the chat, including those already shown.
        QTest::newRow("exited after 3 s") << "exit" << QStringList{} << 0;
        QTest::newRow("left and joined another") << "rejoin" << QStringList{} << 0;
        // The first run's lines stay in the chat, since the room is still the same, and a full
        // second run follows them. Only one end event may come: the replaced run must not finish
        // as well.
        QTest::newRow("a second start") << "restart"
                                        << QStringList{"拼字将在10秒倒计时结束后开始，请各位做好准备！",
                                                       "10",
                                                       "9",
                                                       "8",
                                                       "拼字将在10秒倒计时结束后开始，请各位做好准备！",
                                                       "10",
                                                       "9",
                                                       "8",
                                                       "7",
                                                       "6",
                                                       "5",
                                                       "4",
                                                       "3",
                                                       "2",
                                                       "1"}
                                        << 1;
    }
    void countdown() {
        QFETCH(QString, interruption);
        QFETCH(QStringList, lines);
        QFETCH(int, ends);
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        // The fake room's calls return the text of the refusal, so an empty string means the call
        // was accepted.
        QVERIFY(f.rooms->prepare(roomId, f.me->id, true).isEmpty());
        clearRecords();
        QVERIFY(f.rooms->start(roomId, owner.id).isEmpty());
        QTRY_VERIFY(f.logic->isRunning());
        f.settle();
        // The start packet replaces the room, then the countdown begins.
        const qsizetype at = f.roomEvents.indexOf(RoomEventType::roomStartPkCountdownStart);
        // Zero is refused as well as the -1 for a missing event, because the next line reads the
        // event before this one.
        QVERIFY(at > 0);
        QCOMPARE(f.roomEvents.at(at - 1), RoomEventType::updateRoomInfo);
        QCOMPARE(contents(f.logic->roomMessageList()).last(),
                 QStringLiteral("拼字将在10秒倒计时结束后开始，请各位做好准备！"));

        // Numbered lines are due at 250 ms, 1250 ms and so on. This step brings exactly "10", and
        // the 2000 ms below add "9" and "8".
        f.clock.advance(250);
        QCOMPARE(contents(f.logic->roomMessageList()).last(), QStringLiteral("10"));
        // Countdown lines are of type "2" and have no sender, unlike a member's chat message,
        // which carries a fromUser.
        QCOMPARE(f.logic->roomMessageList().last().type.value_or(""), QStringLiteral("2"));
        QVERIFY(!f.logic->roomMessageList().last().fromUser);
        f.clock.advance(2000);
        if (interruption == "exit") {
            f.realtime->push(2003, {{"reason", "您已被移出房间"}});
            QTRY_VERIFY(!f.logic->roomInfo());
        } else if (interruption == "rejoin") {
            // This clears only the session's own view; the seat on the server remains. The fake
            // room is therefore exited separately below, before the second room is joined.
            f.logic->clearJoinedRoomAll();
            FakeAccount& other = f.member(QStringLiteral("13900000003"), QStringLiteral("丙"));
            qint64 second = 0;
            FakeRooms::Room fields;
            fields.name = QStringLiteral("另一间");
            QVERIFY(f.rooms->create(other, f.deviceOf(other), fields, &second).isEmpty());
            QVERIFY(f.rooms->exit(roomId, f.me->id).isEmpty());
            awaitTask(f.logic->joinRoom(second));
            QCOMPARE(f.logic->joinedRoomId(), second);
        } else if (interruption == "restart") {
            // A repeated start packet for the same room stands in for a newer start. The expected
            // count is 2 because the first start came after the records were cleared.
            f.realtime->push(2002, json::parse(R"({"room":{"id":)" + std::to_string(roomId) +
                                               R"(,"status":"2"},"roomUserList":[]})"));
            QTRY_COMPARE(f.roomEvents.count(RoomEventType::roomStartPkCountdownStart), 2);
        }
        // Twenty seconds cover a whole countdown of 10.25 s, even one restarted just now, and give
        // an interrupted one the step at which it notices and stops.
        f.clock.advance(20'000);
        f.settle();
        // Other chat lines, such as notices of members coming and going, are filtered out. Only
        // pure numbers and the opening line of a countdown are compared.
        QCOMPARE(contents(f.logic->roomMessageList()).filter(QRegularExpression("^(\\d+|拼字将在.*)$")),
                 lines);
        QCOMPARE(f.roomEvents.count(RoomEventType::roomStartPkCountdownEnd), ends);
        // No timer may be left on the clock, whether the countdown ran out, was replaced or lost
        // its room.
        QCOMPARE(f.clock.pending(), 0);
    }

    void countdownEndsAtTenAndAQuarterSeconds() {
        f.logic->updateRoomInfo(roomOf(9, "1", f.me->id, {"2", "2"}, f.me->id));
        f.realtime->push(2002, json::parse(R"({"room":{"id":9,"status":"2"},"roomUserList":[]})"));
        QTRY_VERIFY(f.logic->isRunning());
        clearRecords();
        // Ten lines fall at 250, 1250 and on to 9250 ms, and the end follows a second after the
        // last, at 10250 ms. One millisecond earlier the end event must still be missing.
        f.clock.advance(10'249);
        f.settle();
        QCOMPARE(f.roomEvents.count(RoomEventType::roomStartPkCountdownEnd), 0);
        // The opening line was added when the packet arrived and its event has been cleared, so
        // ten updates remain, one for each number.
        QCOMPARE(f.roomEvents.count(RoomEventType::updateMessageList), 10);
        f.clock.advance(1);
        f.settle();
        QCOMPARE(f.roomEvents.count(RoomEventType::roomStartPkCountdownEnd), 1);
    }

    // Which counted edits leave as a 1008 frame at once, and its exact bytes.
    void syncChangedLengthGate_data() {
        QTest::addColumn<QString>("roomStatus"); // "" no room
        QTest::addColumn<QString>("socketState");
        QTest::addColumn<bool>("sent");
        // Three room states times three socket states give nine rows, of which only a running room
        // with a finished login sends. The loop variables are C strings, so they are wrapped in
        // QLatin1String for the comparison; a bare == would compare pointers.
        for (const char* room : {"", "1", "2"})
            for (const char* state : {"disconnected", "connected, login pending", "logged in"})
                QTest::addRow("room '%s', %s", room, state)
                    << QString::fromLatin1(room) << QString::fromLatin1(state)
                    << (QLatin1String(room) == "2" && QLatin1String(state) == "logged in");
    }
    void syncChangedLengthGate() {
        QFETCH(QString, roomStatus);
        QFETCH(QString, socketState);
        QFETCH(bool, sent);
        if (!roomStatus.isEmpty())
            f.logic->updateRoomInfo(roomOf(123456, roomStatus, 1, {"3"}, f.me->id));
        if (socketState != "logged in") {
            f.socket().closeSocket();
            if (socketState == "connected, login pending") {
                // With the login left unanswered, the socket stays connected but not logged in, a
                // state that otherwise passes too quickly to be tested.
                f.realtime->setLoginReply(FakeSocketServer::LoginReply::noAnswer);
                f.socket().connectSocket();
                QTRY_VERIFY(f.socket().connectionState() == ConnectionState::connected);
                QVERIFY(!f.socket().isLoginSuccess());
            }
        }
        // Frames already sent are let through before the list is emptied, so that none of them can
        // turn up in the count below.
        f.flushFrames();
        f.realtime->clearReceived();
        f.logic->syncChangedLength(3);
        f.flushFrames();
        const auto frames = f.realtime->receivedWith(1008);
        QCOMPARE(frames.size(), sent ? 1 : 0);
        if (!sent)
            return;
        // The bytes are compared, so the order of the fields and the lack of spaces matter as much
        // as the values.
        const QByteArray body = QStringLiteral(R"({"version":1,"command":1008,"roomId":123456,"userId":%1,)"
                                               R"("changeValue":3,"deviceUuid":"%2"})")
                                    .arg(f.me->id)
                                    .arg(SpellingLogic::deviceUuid())
                                    .toUtf8();
        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        // QDataStream writes big-endian by default, giving a 12-byte header: four bytes, two
        // single bytes, two for the command and four for the body length. That length counts UTF-8
        // bytes, not characters. The body is appended by hand because streaming a QByteArray would
        // put a length of its own in front.
        out << quint32(0x12345678) << quint8(1) << quint8(1) << qint16(1008) << qint32(body.size());
        expected += body;
        QCOMPARE(CodeC::encode(frames[0]), expected);
    }

    // Edits typed while the connection is down go out as one change after the next login, if the
    // same contest still runs; each edit afterwards goes on its own.
    void heldChangesAcrossReconnect_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QList<qint64>>("changes");
        // The held edits 3, -1 and 5 leave as a single 7 after the login, and the later 2 follows
        // as its own frame.
        QTest::newRow("same contest") << "" << QList<qint64>{7, 2};
        QTest::newRow("contest ended") << "ended" << QList<qint64>{};
        // Here the edits are 3, -8 and 5. Their sum is 0, and no frame is sent for it, so only the
        // later 2 arrives.
        QTest::newRow("sums to zero") << "zero" << QList<qint64>{2};
    }
    void heldChangesAcrossReconnect() {
        QFETCH(QString, meanwhile);
        QFETCH(QList<qint64>, changes);
        f.logic->updateRoomInfo(roomOf(777777, "2", 1, {"3"}, f.me->id));
        f.realtime->dropAll();
        QTRY_VERIFY(f.socket().connectionState() == ConnectionState::disconnected);
        f.realtime->clearReceived();
        f.logic->syncChangedLength(3);
        f.logic->syncChangedLength(meanwhile == "zero" ? -8 : -1);
        f.logic->syncChangedLength(5);
        QCOMPARE(f.logic->heldChangeValue(), meanwhile == "zero" ? 0 : 7);
        // The room keeps its id and only its status changes to "3". A matching id is thus not
        // enough: the held 7 is dropped, and the edit made after the login is not sent either.
        if (meanwhile == "ended")
            f.logic->updateRoomInfo(roomOf(777777, "3", 1, {"4"}, f.me->id));

        f.socket().connectSocket();
        QTRY_VERIFY(f.socket().isLoginSuccess());
        // The held sum has to be out before the next edit is made, or the two could not be told
        // apart as separate frames in a fixed order.
        f.flushFrames();
        f.logic->syncChangedLength(2);
        f.flushFrames();
        QList<qint64> got;
        for (const Packet& p : f.realtime->receivedWith(1008))
            got << p.data["changeValue"].get<qint64>();
        QCOMPARE(got, changes);
        QCOMPARE(f.logic->heldChangeValue(), 0);
    }

    // The editor, composed as a book opens, feeds its counted edits to the running contest.
    void editorCountsReachTheContest() {
        // The config logic is registered before the session is built and removed only after the
        // inner scope has destroyed the session.
        ControllerRegistry::instance().put(new EditorConfigLogic, {}, true);
        f.logic->updateRoomInfo(roomOf(555555, "2", 1, {"3"}, f.me->id));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("长夜");
        {
            EditorSession session(book);
            f.realtime->clearReceived();
            // Each call passes the text before and after an edit, and the difference in counted
            // characters is sent. The first edit adds three characters and the second takes two
            // away, hence 3 and then -2.
            session.bottomBar()->onContentWillChanged(QStringLiteral("　　正文"),
                                                      QStringLiteral("　　正文三个字"));
            session.bottomBar()->onContentWillChanged(QStringLiteral("　　正文三个字"),
                                                      QStringLiteral("　　正文三"));
            // Both frames are awaited inside the scope, while the session that produced them is
            // still alive.
            QTRY_COMPARE(f.realtime->receivedWith(1008).size(), 2);
        }
        ControllerRegistry::instance().remove<EditorConfigLogic>({}, true);
        const auto frames = f.realtime->receivedWith(1008);
        QCOMPARE(frames[0].data["changeValue"].get<qint64>(), 3);
        QCOMPARE(frames[1].data["changeValue"].get<qint64>(), -2);
    }

    // An author who has reached the target types on: the server takes no more counts from them, so
    // none goes out, and nothing is refused per keystroke.
    void noCountsOnceFinished() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        FakeRooms::Room fields;
        fields.target = 10;
        const qint64 roomId = f.roomWithMe(owner, fields);
        QVERIFY(f.rooms->prepare(roomId, f.me->id, true).isEmpty());
        QVERIFY(f.rooms->start(roomId, owner.id).isEmpty());
        QTRY_VERIFY(f.logic->isRunning());
        // One edit of 11 passes the target of 10, which finishes my part. The room runs on because
        // the owner has not reached the target.
        f.logic->syncChangedLength(11);
        QTRY_VERIFY(f.logic->isFinishedSelf());
        QVERIFY(f.logic->isRunning());
        clearRecords();
        f.realtime->clearReceived();
        for (int i = 0; i < 5; ++i)
            f.logic->syncChangedLength(1);
        // Another member's count still gets through, so the room is still there to answer.
        QVERIFY(f.rooms->write(roomId, owner.id, 3).isEmpty());
        f.settle();
        QCOMPARE(f.realtime->receivedWith(1008).size(), 0);
        QCOMPARE(f.hud->toasts, QStringList{});
        // My seat is the second, after the owner who created the room. The count still stands at
        // 11, so none of the five later edits reached the server.
        QCOMPARE(f.rooms->room(roomId)->members[1].wordCount, 11);
    }

    // A peer that refuses every packet with the same words is heard once a while, not per packet;
    // other words are shown at once, and do not bring the first ones back.
    void sameRefusalToastedOnce() {
        // Time stands still on this clock until it is advanced, so all 22 refusals below fall into
        // one quiet period.
        ManualClock clock;
        clearRecords();
        const json refusal{{"success", false}, {"failMessage", "当前不在拼字中"}};
        for (int i = 0; i < 20; ++i)
            f.realtime->push(1009, refusal);
        f.realtime->push(1009, {{"success", false}, {"failMessage", "房间不存在"}});
        // The first text comes again after a different one. It must stay silent, so remembering
        // only the latest text would not be enough.
        f.realtime->push(1009, refusal);
        QTRY_COMPARE(f.hud->toasts.size(), 2);
        f.settle();
        QCOMPARE(f.hud->toasts, (QStringList{"当前不在拼字中", "房间不存在"}));
        clock.advance(SpellingLogic::refusalQuietMs);
        f.realtime->push(1009, refusal);
        QTRY_COMPARE(f.hud->toasts.size(), 3);
        QCOMPARE(f.hud->toasts.last(), QStringLiteral("当前不在拼字中"));
    }

    // A peer cycling through more refusals than are remembered is not toasted for each one: what
    // is remembered stays until it has been quiet, and further texts meanwhile are not toasted.
    void cyclingRefusalsToastedOnce() {
        ManualClock clock;
        clearRecords();
        const auto refusal = [](int i) {
            return json{{"success", false}, {"failMessage", QStringLiteral("拒绝%1").arg(i).toStdString()}};
        };
        // Seventeen texts go round twenty times. The first sixteen are toasted once each and
        // remembered; "拒绝16" finds no room and stays silent. If it pushed out an older text
        // instead, that one would be toasted again on the next round, and so on for nearly each
        // packet.
        for (int i = 0; i < 340; ++i)
            f.realtime->push(1009, refusal(i % 17));
        // Packets are handled in order: once the list notice is seen, so were the refusals.
        f.realtime->push(2006, json::object());
        QTRY_COMPARE(f.listUpdates, 1);
        QCOMPARE(f.hud->toasts.size(), 16);
        QCOMPARE(f.hud->toasts.first(), QStringLiteral("拒绝0"));
        // After the quiet period the remembered texts no longer take up room, so the one that was
        // held back can now be toasted.
        clock.advance(SpellingLogic::refusalQuietMs);
        f.realtime->push(1009, refusal(16));
        QTRY_COMPARE(f.hud->toasts.size(), 17);
        QCOMPARE(f.hud->toasts.last(), QStringLiteral("拒绝16"));
    }

    void getNotOverRoom_data() {
        QTest::addColumn<QString>("seat"); // where my seat is
        QTest::addColumn<bool>("joinedHere");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("rejoins");
        QTest::addColumn<bool>("seatComing"); // this device is taking its seat itself meanwhile
        QTest::newRow("seat here, no room") << "here" << false << true << true << false;
        // The seat is on this device, but a join is already under way, so a second one must not be
        // sent.
        QTest::newRow("seat here, on its way") << "here" << false << true << false << true;
        // A seat held by another device is remembered as an unfinished room but not taken over.
        QTest::newRow("seat elsewhere") << "elsewhere" << false << true << false << false;
        QTest::newRow("already joined") << "here" << true << true << false << false;
        QTest::newRow("no seat") << "" << false << true << false << false;
        QTest::newRow("signed out") << "elsewhere" << false << false << false << false;
    }
    void getNotOverRoom() {
        QFETCH(QString, seat);
        QFETCH(bool, joinedHere);
        QFETCH(bool, signedIn);
        QFETCH(bool, rejoins);
        QFETCH(bool, seatComing);
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        qint64 roomId = 0;
        FakeRooms::Room fields;
        fields.name = QStringLiteral("房");
        fields.password = QStringLiteral("123456");
        f.rooms->create(owner, f.deviceOf(owner), fields, &roomId);
        if (!seat.isEmpty())
            f.rooms->join(roomId, *f.me,
                          seat == "here" ? SpellingLogic::deviceUuid() : QStringLiteral("phone"),
                          QStringLiteral("123456"));
        // The scripted seat sends this device the room record; only a join made here keeps it.
        // Under load it may come late, and must not land after the clearing below.
        if (!seat.isEmpty())
            (void)QTest::qWaitFor([&] { return f.logic->roomInfo().has_value(); }, 2000);
        f.settle();
        if (joinedHere)
            awaitTask(f.logic->joinRoom(roomId));
        else
            f.logic->clearJoinedRoomAll();
        // The unfinished room is read while still signed in, so there is something that the call
        // made after signing out could wrongly change.
        if (!signedIn) {
            awaitTask(f.logic->getNotOverRoom());
            QVERIFY(f.logic->notOverRoom() || seat.isEmpty());
            awaitTask(Account::_getInstance().clear());
        }
        clearRecords();
        f.http->clearRequests();
        const bool hadNotOver = f.logic->notOverRoom().has_value();

        {
            // The marker lives in an optional so that it exists only in the rows that need it. The
            // inner scope ends it right after the awaited call.
            std::optional<SpellingLogic::SeatComing> coming;
            if (seatComing)
                coming.emplace(*f.logic);
            awaitTask(f.logic->getNotOverRoom());
        }
        // The first comparison waits for a rejoin. In rows without one it passes at once, so the
        // settle and the second comparison are what catch a late or repeated request.
        QTRY_COMPARE(int(f.http->requestsTo("/app/room/join").size()), rejoins ? 1 : 0);
        f.settle();
        QCOMPARE(int(f.http->requestsTo("/app/room/join").size()), rejoins ? 1 : 0);
        if (!signedIn) {
            // Signed out, the server is not asked at all, and what was known about the unfinished
            // room stays as it was.
            QCOMPARE(f.logic->notOverRoom().has_value(), hadNotOver);
            QVERIFY(f.http->requestsTo("/app/room/activeRoom").isEmpty());
            return;
        }
        QCOMPARE(f.logic->notOverRoom().has_value(), !seat.isEmpty());
        // Rejoining happens quietly: the floating entry and a toast tell of it, but no room dialog
        // opens by itself.
        QCOMPARE(f.screen.roomDialogs, 0);
        if (rejoins) {
            QTRY_COMPARE(f.logic->joinedRoomId(), roomId);
            QCOMPARE(f.hud->toasts, QStringList{"房间重连成功"});
            QCOMPARE(f.screen.entryShows, 1);
            // The seat was taken with the password the owner set, unseen by this member.
            const auto body = f.http->lastRequest("/app/room/join")->object();
            // Both sides are compared as text, so the order of the keys counts too. The password
            // sent is the mask, which the server accepts for a seat already held.
            QCOMPARE(body.dump(),
                     json::parse(QStringLiteral(R"({"roomId":%1,"password":"******","deviceUuid":"%2"})")
                                     .arg(roomId)
                                     .arg(SpellingLogic::deviceUuid())
                                     .toStdString())
                         .dump());
        } else {
            QCOMPARE(f.logic->joinedRoomId(), joinedHere ? roomId : 0);
        }
    }

    void joinOutcomes() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        qint64 roomId = 0;
        FakeRooms::Room fields;
        fields.name = QStringLiteral("密室");
        fields.password = QStringLiteral("654321");
        f.rooms->create(owner, f.deviceOf(owner), fields, &roomId);
        clearRecords();

        awaitTask(f.logic->joinRoom(roomId, true, QStringLiteral("111111")));
        QCOMPARE(f.hud->toasts, QStringList{FakeRooms::wrongPassword});
        QVERIFY(!f.logic->roomInfo());
        QCOMPARE(f.screen.roomDialogs, 0);

        awaitTask(f.logic->joinRoom(roomId, true, QStringLiteral("654321")));
        QCOMPARE(f.logic->joinedRoomId(), roomId);
        QCOMPARE(f.screen.roomDialogs, 1);
        // Shown with the join (the room record the server pushes right after shows it again).
        QVERIFY(f.screen.entryShows >= 1);
        // A guest never receives the password itself.
        QCOMPARE(f.logic->roomInfo()->password.value_or(""), FakeRooms::passwordMask);
        QCOMPARE(f.logic->roomInfo()->roomUserList.size(), 2);

        // The chat survives a rejoin of the same room.
        f.settle();
        // The join's own lines have arrived by now, so the count taken next is final and includes
        // this message. A rejoin that cleared the chat or added to it would change the number.
        f.logic->addRoomMessage(RoomMessageEntity::createMessage("hi", "1"));
        const qsizetype lines = f.logic->roomMessageList().size();
        awaitTask(f.logic->joinRoom(roomId, false));
        f.settle();
        QCOMPARE(f.logic->roomMessageList().size(), lines);

        // Leaving: no room event, the entry goes.
        clearRecords();
        f.logic->clearJoinedRoomAll();
        f.settle();
        QVERIFY(f.roomEvents.isEmpty());
        QCOMPARE(f.screen.entryDismissals, 1);
        QVERIFY(f.logic->roomMessageList().isEmpty());

        // An unknown room gives an empty result and the server's message as a toast. For a known
        // room the password is masked here too, although this member joined with the real one.
        QVERIFY(!awaitTask(f.logic->getRoomInfo(999)));
        QCOMPARE(f.hud->toasts, QStringList{FakeRooms::noRoom});
        QCOMPARE(awaitTask(f.logic->getRoomInfo(roomId))->password.value_or(""), FakeRooms::passwordMask);
    }

    // The fake server's rooms as several members see them: the password reaches only the owner, the
    // chat goes to every seat, a finished race leaves records and a 2003 for everybody.
    void fakeRoomsRaceToTheEnd() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        FakeRooms::Room fields;
        fields.name = QStringLiteral("快跑");
        fields.target = 10;
        fields.password = QStringLiteral("000111");
        qint64 roomId = 0;
        QVERIFY(f.rooms->create(owner, f.deviceOf(owner), fields, &roomId).isEmpty());
        awaitTask(f.logic->joinRoom(roomId, true, QStringLiteral("000111")));
        QVERIFY(f.rooms->prepare(roomId, f.me->id, true).isEmpty());
        QVERIFY(f.rooms->kickOut(roomId, owner.id, f.me->id) == QStringLiteral("只能踢出未准备的用户"));
        // No call prepares the owner, yet my own prepare is enough for everyone to count as ready.
        QTRY_VERIFY(f.logic->isPreparedAll());
        f.rooms->chat(roomId, owner.id, QStringLiteral("开始吧"));
        QTRY_COMPARE(contents(f.logic->roomMessageList()).last(), QStringLiteral("开始吧"));
        QCOMPARE(f.logic->roomMessageList().last().fromUser->nick.value_or(""), QStringLiteral("房主"));

        QVERIFY(f.rooms->start(roomId, owner.id).isEmpty());
        QTRY_VERIFY(f.logic->isRunning());
        f.logic->syncChangedLength(6);
        f.logic->syncChangedLength(5);
        // The edits of 6 and 5 add up to 11, past the target of 10, so my seat turns to "4". The
        // owner's 3 words are below it, and the room stays at "2".
        QTRY_COMPARE(f.rooms->room(roomId)->members[1].wordCount, 11);
        QCOMPARE(f.rooms->room(roomId)->members[1].status, QStringLiteral("4"));
        QVERIFY(f.rooms->write(roomId, owner.id, 3).isEmpty());
        QCOMPARE(f.rooms->room(roomId)->status, QStringLiteral("2"));
        // The owner was the last one still writing, so this exit ends the race and brings the
        // ranking. The records differ afterwards: "1" for me, who reached the target, and "2" for
        // the owner, who left before it.
        QVERIFY(f.rooms->exit(roomId, owner.id).isEmpty());
        QTRY_COMPARE(f.screen.ranks, QList<qint64>{roomId});
        QVERIFY(!f.logic->roomInfo());
        QCOMPARE(int(f.rooms->records(f.me->id).size()), 1);
        QCOMPARE(f.rooms->records(f.me->id)[0]["status"].get<std::string>(), "1");
        QCOMPARE(f.rooms->records(owner.id)[0]["status"].get<std::string>(), "2");
    }
};

QUILL_TEST_MAIN(TestSpellingLogic)
#include "tst_spelling_logic.moc"
