#pragma once

#include "support/fake_server/fake_server.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <map>

class FakeAccount;
class FakeSocketServer;
class QTimer;
class QWebSocket;

// The writing rooms of the fake server: the room endpoints under /app/room/ and the room packets of
// the realtime side (chat 1006 → 1007, word counts 1008, room updates 2000, urging 2001, start
// 2002, leaving 2003, new owner 2004, list changes 2006), with contest records per user.
//
// Members that are not driven by a studio are scripted through the public operations below, which
// run the same rules as the endpoints. Replies and packets carry a room's password only to its
// owner; every other member sees "******" when the room has one and "" when it has none.
class FakeRooms : public FakeServerModule {
public:
    struct Member {
        qint64 seatId = 0;
        qint64 userId = 0;
        QString deviceUuid;
        QString deviceName;
        QString status = QStringLiteral("1");
        qint64 joinIndex = 0;
        qint64 wordCount = 0;
        QString lastWriteAt;
        QString createdAt;
    };
    struct Room {
        qint64 id = 0;
        qint64 ownerUserId = 0;
        QString name;
        QString remark;
        qint64 maxUserCount = 10;
        QString mode = QStringLiteral("1");
        qint64 target = 1000;
        QString password;
        QString status = QStringLiteral("1");
        qint64 autoStart = 0;
        QString startedAt;
        QString createdAt;
        QString updatedAt;
        QList<Member> members;
        qint64 nextJoinIndex = 1;
    };

    explicit FakeRooms(FakeSocketServer* socket = nullptr);
    ~FakeRooms() override;

    void install(FakeServer& server) override;
    // The realtime side the room packets go through (none: packets are not sent).
    void attach(FakeSocketServer* socket);

    // The length of a minute of a time contest, so tests end one quickly.
    void setMinuteMs(int ms) { minuteMs_ = ms; }

    // Scripted operations; each returns the refusal message, empty when it went through.
    QString create(FakeAccount& owner, const QString& deviceUuid, Room fields, qint64* roomId = nullptr);
    QString join(qint64 roomId, FakeAccount& user, const QString& deviceUuid, const QString& password = {},
                 const QString& deviceName = {});
    QString prepare(qint64 roomId, qint64 userId, bool ready);
    QString urge(qint64 roomId, qint64 userId);
    QString kickOut(qint64 roomId, qint64 ownerId, qint64 userId);
    QString exit(qint64 roomId, qint64 userId);
    QString start(qint64 roomId, qint64 ownerId);
    QString chat(qint64 roomId, qint64 userId, const QString& content);
    QString write(qint64 roomId, qint64 userId, qint64 changeValue);
    // Ends a running contest: writing members finish, records are kept, everyone gets 2003.
    void endContest(qint64 roomId);

    Room* room(qint64 id);
    // The room record as `viewerId` gets it in a reply or a room update: {room, roomUserList}.
    nlohmann::ordered_json reply(const Room& room, qint64 viewerId) const;
    const std::map<qint64, Room>& rooms() const { return rooms_; }
    // The user's contest records, newest first.
    nlohmann::ordered_json records(qint64 userId) const {
        return records_.value(userId, nlohmann::ordered_json::array());
    }

    static inline const QString passwordMask = QStringLiteral("******");
    static inline const QString noRoom = QStringLiteral("房间不存在");
    static inline const QString wrongPassword = QStringLiteral("房间密码错误");
    static inline const QString contestEnded = QStringLiteral("房间拼字结束");

private:
    nlohmann::ordered_json roomJson(const Room& room, qint64 viewerId) const;
    nlohmann::ordered_json memberJson(const Member& member) const;
    Member* member(Room& room, qint64 userId);
    Room* activeRoomOf(qint64 userId);
    // Sends the room record to every seat (2000), with an optional notice line.
    void pushRoom(const Room& room, const QString& reason = {});
    void pushTo(const Member& member, int command, const nlohmann::ordered_json& data);
    void pushToAll(int command, const nlohmann::ordered_json& data = nlohmann::ordered_json::object());
    void addRecord(const Room& room, const Member& member);
    void endIfDone(Room& room);
    void onPacket(QWebSocket* client, int command, const nlohmann::ordered_json& data);
    FakeAccount* account(qint64 userId) const;
    QString nick(qint64 userId) const;

    FakeServer* server_ = nullptr;
    QPointer<FakeSocketServer> socket_;
    std::map<qint64, Room> rooms_;
    QHash<qint64, nlohmann::ordered_json> records_;
    QHash<qint64, QTimer*> contestTimers_;
    qint64 nextRoomId_ = 100001;
    qint64 nextSeatId_ = 1;
    qint64 nextRecordId_ = 1;
    int minuteMs_ = 60'000;
};
