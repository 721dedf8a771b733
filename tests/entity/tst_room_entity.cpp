/*
 * Checks how room, member, message, PK and rank records read JSON maps and write them back, and
 * how a room reply becomes a room with its members. In jsonForms a row names a record type, its
 * input passes through that type's fromJson and toJson, and the dumped text must match exactly,
 * key order included. The reply tests use RoomEntity::fromResponseData, which gives an empty
 * optional for a malformed reply and can also report the reason. The last two tests cover a
 * message stamped from a replaceable clock and one with an unusable sender.
 */
#include "base/clock.h"
#include "entity/code_word_rank_entity.h"
#include "entity/room_entity.h"
#include "entity/room_message_entity.h"
#include "entity/room_pk_record_entity.h"
#include "support/log_capture.h"
#include "support/test_env.h"

// The writing-room records and the room reply that carries a room with its members.
class TestRoomEntity : public QObject {
    Q_OBJECT

    // Test JSON is written with ' for " to keep the tables readable.
    static QString quoted(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char('"')); }
    // Every apostrophe turns into a double quote, so a table text cannot hold an apostrophe inside
    // a value.
    static Json parse(const QString& text) { return Json::parse(quoted(text).toStdString()); }
    static QString dump(const Json& json) { return QString::fromStdString(json.dump()); }

private Q_SLOTS:
    void jsonForms_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // Codes end as text and counts as numbers whichever way they arrive: status 2 becomes '2',
        // id '12' becomes 12. Fields absent from the input are written as null rather than left
        // out, but roomUserList is not written at all, although the input has one.
        QTest::newRow("room codes and numbers as texts")
            << "room"
            << "{'id':'12','status':2,'mode':1,'autoStart':'5','roomUserList':[{'id':1}]}"
            << "{'id':12,'ownerUserId':null,'name':null,'remark':null,'maxUserCount':null,'mode':'1',"
               "'target':null,'password':null,'status':'2','autoStart':5,'startedAt':null,'createdAt':null,"
               "'updatedAt':null}";
        QTest::newRow("member") << "member"
                                << "{'id':1,'roomId':12,'userId':7,'userNick':'n','userAvatar':'/"
                                   "a.png','deviceId':3,'deviceName':'d',"
                                   "'deviceUuid':'u','wordCount':'250','status':3,'joinIndex':0,'lastWriteAt'"
                                   ":'t','createdAt':'c',"
                                   "'updatedAt':'u'}"
                                << "{'id':1,'roomId':12,'userId':7,'userNick':'n','userAvatar':'/"
                                   "a.png','deviceId':3,'deviceName':'d',"
                                   "'deviceUuid':'u','wordCount':250,'status':'3','joinIndex':0,'lastWriteAt'"
                                   ":'t','createdAt':'c',"
                                   "'updatedAt':'u'}";
        // A message without a sender still writes fromUser, as null, so readers find the same four
        // keys in both kinds of message.
        QTest::newRow("system message")
            << "message"
            << "{'content':'开始','type':'3','time':'2024-01-01 08:00:00'}"
            << "{'content':'开始','fromUser':null,'type':'3','time':'2024-01-01 08:00:00'}";
        // The sender goes through the full user record: three keys in, sixteen out, the absent
        // ones null and openQQ 1 turned into true. The missing time comes out as null too.
        QTest::newRow("chat message")
            << "message"
            << "{'content':'hi','fromUser':{'id':7,'nick':'n','openQQ':1},'type':1}"
            << "{'content':'hi','fromUser':{'id':7,'mobile':null,'nick':'n','avatar':null,'birthday':null,"
               "'gender':null,'provinceCity':null,'status':null,'gold':null,'vip':null,'vipEndAt':null,"
               "'createdAt':null,'openApple':null,'openQQ':true,'openWB':null,'openWX':null},'type':'1','"
               "time':null}";
        QTest::newRow("pk record") << "pk"
                                   << "{'id':1,'userId':7,'participate':'3','progress':'100%','roomMode':'2',"
                                      "'status':'1','createdAt':'c','updatedAt':'u'}"
                                   << "{'id':1,'userId':7,'participate':'3','progress':'100%','roomMode':'2',"
                                      "'status':'1','createdAt':'c','updatedAt':'u'}";
        // The keys follow the record's own order: userId is written first although wordCount leads
        // in the input.
        QTest::newRow("rank")
            << "rank"
            << "{'wordCount':'30','userId':7}"
            << "{'userId':7,'avatar':null,'gender':null,'nick':null,'vipIcon':null,'wordCount':30}";
    }
    void jsonForms() {
        QFETCH(QString, type);
        QFETCH(QString, input);
        QFETCH(QString, output);
        const Json map = parse(input);
        JsonResult out;
        if (type == QStringLiteral("room")) {
            const RoomEntity room = RoomEntity::fromJson(map);
            // The room's own fromJson leaves the list empty even when the map has one;
            // fromResponseData is what fills it.
            QVERIFY(room.roomUserList.isEmpty());
            out = room.toJson();
        } else if (type == QStringLiteral("member")) {
            out = RoomUserEntity::fromJson(map).toJson();
        } else if (type == QStringLiteral("message")) {
            out = RoomMessageEntity::fromJson(map).toJson();
        } else if (type == QStringLiteral("pk")) {
            out = RoomPkRecordEntity::fromJson(map).toJson();
        } else {
            out = CodeWordRankEntity::fromJson(map).toJson();
        }
        QVERIFY(out.ok());
        QCOMPARE(dump(out.json), quoted(output));
    }

    // Members keep the order of the reply's list. The ids descend, 9 then 4, so a list sorted by
    // userId would fail here. The second id arrives as text and is still read as a number.
    void fromResponseDataKeepsMemberOrder() {
        QString error;
        const auto room = RoomEntity::fromResponseData(
            parse("{'room':{'id':3,'name':'r'},'roomUserList':[{'userId':9,'joinIndex':1},{'userId':'4'}]}"),
            &error);
        QVERIFY(room.has_value());
        QCOMPARE(room->id, 3);
        QCOMPARE(room->roomUserList.size(), 2);
        QCOMPARE(room->roomUserList[0].userId, 9);
        QCOMPARE(room->roomUserList[1].userId, 4);
        QVERIFY(error.isEmpty());

        // An empty room map and an empty member list make a valid reply: the fields inside may be
        // missing, the two outer keys may not.
        const auto empty = RoomEntity::fromResponseData(parse("{'room':{},'roomUserList':[]}"));
        QVERIFY(empty.has_value());
        QVERIFY(empty->roomUserList.isEmpty());
    }

    void fromResponseDataErrors_data() {
        QTest::addColumn<QString>("data");
        // A fragment to look for in the error, so the rest of the wording can change without
        // breaking the rows.
        QTest::addColumn<QString>("reason");
        QTest::newRow("room missing") << "{'roomUserList':[]}"
                                      << "\"room\"";
        QTest::newRow("room a list") << "{'room':[],'roomUserList':[]}"
                                     << "\"room\"";
        QTest::newRow("room null") << "{'room':null,'roomUserList':[]}"
                                   << "\"room\"";
        QTest::newRow("members missing") << "{'room':{}}"
                                         << "\"roomUserList\"";
        QTest::newRow("members a map") << "{'room':{},'roomUserList':{'0':{}}}"
                                       << "\"roomUserList\"";
        // One bad member rejects the whole reply. The index counts from zero: {} at 0 passes and
        // 'x' at 1 is named.
        QTest::newRow("member not a map") << "{'room':{},'roomUserList':[{},'x']}"
                                          << "item 1";
        QTest::newRow("reply a list") << "[]"
                                      << "reply";
    }
    void fromResponseDataErrors() {
        QFETCH(QString, data);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!RoomEntity::fromResponseData(parse(data), &error).has_value());
        QVERIFY2(error.contains(reason), qPrintable(error));
        // The same reply must fail the same way when the caller does not ask for the reason.
        QVERIFY(!RoomEntity::fromResponseData(parse(data)).has_value());
    }

    void createMessageStampsLocalTime() {
        // Must be set before createMessage, which takes its time from this clock. The hour 7 has
        // to come out padded, as 07:08:09.
        ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        const RoomMessageEntity message =
            RoomMessageEntity::createMessage(QStringLiteral("10"), QStringLiteral("2"));
        QCOMPARE(message.content, QStringLiteral("10"));
        QCOMPARE(message.type, QStringLiteral("2"));
        QCOMPARE(message.time, QStringLiteral("2024-05-06 07:08:09"));
        QVERIFY(!message.fromUser.has_value());
    }

    // A sender that is not a map is dropped with one line, the rest of the message stays.
    void senderNotAMap() {
        LogCapture log;
        const RoomMessageEntity message =
            RoomMessageEntity::fromJson(parse("{'content':'c','fromUser':'7'}"));
        QVERIFY(!message.fromUser.has_value());
        QCOMPARE(message.content, QStringLiteral("c"));
        QCOMPARE(log.count(QStringLiteral("asT<UserEntity> ")), 1);
    }
};

QUILL_TEST_MAIN(TestRoomEntity)
#include "tst_room_entity.moc"
