/*
 * Runs writing rooms in memory, driven by HTTP routes, by realtime packets or by direct calls.
 * Each operation checks first and returns a refusal text, empty on success; then it changes the
 * room and pushes the news to the members' sockets. A room goes from waiting "1" through running
 * "2" to closed "3". A seat is unready "1", ready "2", writing "3", finished "4" or given up "6".
 * install() supplies the accounts and attach() the socket; while either is missing, pushes to
 * members are dropped.
 */
#include "support/fake_server/fake_rooms.h"

#include "base/clock.h"
#include "data/socket/packet.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_content.h"
#include "support/fake_server/fake_socket_server.h"

#include <QTimer>

#include <algorithm>

using json = nlohmann::ordered_json;

namespace {
QString nowText() {
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Integers are accepted as text too; other types and missing keys read as empty.
QString text(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return {};
}

// Accepts a JSON integer or a string that parses as one, so 12 and "12" are the same room id.
// Anything else gives no value, and the caller picks the default.
std::optional<qint64> number(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Turns the result of an operation into a reply: empty text means success, and any other text
// becomes the failure message.
FakeReply answer(const QString& refusal, const json& data) {
    return refusal.isEmpty() ? FakeReply::ok(data) : FakeReply::fail(500, refusal);
}

// Someone who gave up stays in the member list for the record but no longer counts as present.
bool seated(const FakeRooms::Member& m) {
    return m.status != QLatin1String("6");
}
} // namespace

FakeRooms::FakeRooms(FakeSocketServer* socket) {
    attach(socket);
}

FakeRooms::~FakeRooms() {
    // The timers have no parent and their callbacks use this object, so they must go before it
    // does.
    qDeleteAll(contestTimers_);
}

void FakeRooms::attach(FakeSocketServer* socket) {
    // The packet handler keeps a pointer to this object, so it has to live as long as the socket
    // delivers packets. Passing null only stops the pushes.
    socket_ = socket;
    if (socket)
        socket->addPacketHandler([this](QWebSocket* client, const Packet& packet) {
            onPacket(client, packet.command, packet.data);
        });
}

FakeAccount* FakeRooms::account(qint64 userId) const {
    // Gives null before install() has set the server.
    return server_ ? server_->accounts().byId(userId) : nullptr;
}

QString FakeRooms::nick(qint64 userId) const {
    const FakeAccount* a = account(userId);
    return a ? a->nick : QString::number(userId);
}

FakeRooms::Room* FakeRooms::room(qint64 id) {
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second;
}

// The pointer is good only until a member is added or removed.
FakeRooms::Member* FakeRooms::member(Room& room, qint64 userId) {
    for (Member& m : room.members) {
        if (m.userId == userId)
            return &m;
    }
    return nullptr;
}

FakeRooms::Room* FakeRooms::activeRoomOf(qint64 userId) {
    for (auto& [id, room] : rooms_) {
        // Closed rooms keep their members, so they have to be skipped here or nobody could enter a
        // new room after a contest.
        if (room.status == QLatin1String("3"))
            continue;
        const Member* m = member(room, userId);
        // A seat given up does not tie the user down: they may enter another room while the
        // contest they left still runs.
        if (m && seated(*m))
            return &room;
    }
    return nullptr;
}

json FakeRooms::memberJson(const Member& m) const {
    const FakeAccount* a = account(m.userId);
    json out = json::object();
    out["id"] = m.seatId;
    // A seat does not know its room; reply() overwrites this with the real id.
    out["roomId"] = 0;
    out["userId"] = m.userId;
    out["userNick"] = (a ? a->nick : QString()).toStdString();
    out["userAvatar"] = a && a->profile.contains("avatar") ? a->profile["avatar"] : json("");
    out["deviceId"] = 0;
    out["deviceName"] = m.deviceName.toStdString();
    out["deviceUuid"] = m.deviceUuid.toStdString();
    out["wordCount"] = m.wordCount;
    out["status"] = m.status.toStdString();
    out["joinIndex"] = m.joinIndex;
    out["lastWriteAt"] = m.lastWriteAt.toStdString();
    out["createdAt"] = m.createdAt.toStdString();
    out["updatedAt"] = m.createdAt.toStdString();
    return out;
}

json FakeRooms::roomJson(const Room& room, qint64 viewerId) const {
    json out = json::object();
    out["id"] = room.id;
    out["ownerUserId"] = room.ownerUserId;
    out["name"] = room.name.toStdString();
    out["remark"] = room.remark.toStdString();
    out["maxUserCount"] = room.maxUserCount;
    out["mode"] = room.mode.toStdString();
    out["target"] = room.target;
    // Only the owner learns the password; the others only that there is one.
    const QString shown =
        room.password.isEmpty() || viewerId == room.ownerUserId ? room.password : passwordMask;
    out["password"] = shown.toStdString();
    out["status"] = room.status.toStdString();
    out["autoStart"] = room.autoStart;
    // Null until the contest has started.
    out["startedAt"] = room.startedAt.isEmpty() ? json(nullptr) : json(room.startedAt.toStdString());
    out["createdAt"] = room.createdAt.toStdString();
    out["updatedAt"] = room.updatedAt.toStdString();
    return out;
}

// The full picture of a room as one viewer may see it. It lists all members, including those who
// gave up, and is used for HTTP replies and pushes alike.
json FakeRooms::reply(const Room& room, qint64 viewerId) const {
    json users = json::array();
    for (const Member& m : room.members) {
        json u = memberJson(m);
        u["roomId"] = room.id;
        users.push_back(std::move(u));
    }
    json out = json::object();
    out["room"] = roomJson(room, viewerId);
    out["roomUserList"] = std::move(users);
    return out;
}

void FakeRooms::pushTo(const Member& m, int command, const json& data) {
    if (!socket_ || !server_)
        return;
    FakeAccounts& accounts = server_->accounts();
    // The ids are copied out of the member so that the filter does not depend on the seat itself.
    const qint64 userId = m.userId;
    const QString device = m.deviceUuid;
    socket_->sendWhere(
        [&accounts, userId, device](const QString& token, const QString& deviceUuid) {
            // A connection matches when its token is still live, belongs to this user and its
            // device is the one holding the seat. The user's other devices get nothing.
            const auto session = accounts.session(token);
            return session && session->first->id == userId && deviceUuid == device;
        },
        command, data);
}

void FakeRooms::pushToAll(int command, const json& data) {
    // Reaches every connection, whether or not its token still has a session.
    if (socket_)
        socket_->sendWhere([](const QString&, const QString&) { return true; }, command, data);
}

void FakeRooms::pushRoom(const Room& room, const QString& reason) {
    for (const Member& m : room.members) {
        // A member who gave up has left the room.
        if (!seated(m))
            continue;
        json data = json::object();
        // The reason is added ahead of the room record, and left out altogether when there is
        // none.
        if (!reason.isEmpty())
            data["reason"] = reason.toStdString();
        // Built afresh for each member, because the owner's copy shows the password and the
        // others' copies a mask.
        const json record = reply(room, m.userId);
        for (const auto& [key, value] : record.items())
            data[key] = value;
        pushTo(m, 2000, data);
    }
}

// Scripted operations.

QString FakeRooms::create(FakeAccount& owner, const QString& deviceUuid, Room fields, qint64* roomId) {
    // A user can sit in one open room at a time. All tests come before the first change, so a
    // refusal leaves no trace.
    if (activeRoomOf(owner.id))
        return QStringLiteral("您已在拼字房间内");
    if (fields.name.trimmed().isEmpty())
        return QStringLiteral("请输入房间名称");
    if (fields.mode != QLatin1String("1") && fields.mode != QLatin1String("2"))
        return QStringLiteral("房间模式错误");
    // An empty password makes an open room; otherwise it must be exactly six digits.
    if (!fields.password.isEmpty() &&
        (fields.password.size() != 6 ||
         !std::all_of(fields.password.begin(), fields.password.end(), [](QChar c) { return c.isDigit(); })))
        return QStringLiteral("请输入6位数字密码");
    // The caller chooses name, remark, limits, mode, target, password and autoStart. Identity,
    // status, times and members are set here, whatever was passed in.
    Room room = std::move(fields);
    room.id = nextRoomId_++;
    room.ownerUserId = owner.id;
    room.status = QStringLiteral("1");
    room.startedAt.clear();
    room.createdAt = room.updatedAt = nowText();
    room.members.clear();
    room.nextJoinIndex = 1;
    Member m;
    m.seatId = nextSeatId_++;
    m.userId = owner.id;
    m.deviceUuid = deviceUuid;
    if (const auto* device = owner.device(deviceUuid))
        m.deviceName = device->name;
    // The owner counts as ready: only the guests toggle.
    m.status = QStringLiteral("2");
    m.joinIndex = room.nextJoinIndex++;
    m.createdAt = room.createdAt;
    room.members.append(m);
    // Kept aside because the room is moved into the map on the next line.
    const qint64 id = room.id;
    rooms_[id] = std::move(room);
    if (roomId)
        *roomId = id;
    pushToAll(2006);
    return {};
}

QString FakeRooms::join(qint64 roomId, FakeAccount& user, const QString& deviceUuid, const QString& password,
                        const QString& deviceName) {
    // Order matters below: returning to an own seat is tried before the status tests, so a member
    // can come back into a running contest from which newcomers are turned away.
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    QString name = deviceName;
    if (name.isEmpty())
        if (const auto* device = user.device(deviceUuid))
            name = device->name;
    if (Member* seat = member(*r, user.id); seat && seated(*seat) && r->status != QLatin1String("3")) {
        // Back into the own seat, from this device or another one: no password needed.
        if (seat->deviceUuid != deviceUuid) {
            // The old device must be told before the seat changes hands, since pushTo() addresses
            // the device stored in the seat.
            pushTo(*seat, 2003, {{"reason", "您已在其他设备进入拼字房间"}});
            seat->deviceUuid = deviceUuid;
            seat->deviceName = name;
        }
        // A return changes no membership, so the other members are not told.
        return {};
    }
    if (r->status == QLatin1String("2"))
        return QStringLiteral("正在拼字中");
    if (r->status == QLatin1String("3"))
        return QStringLiteral("已结束拼字");
    if (activeRoomOf(user.id))
        return QStringLiteral("您已在其他拼字房间内");
    if (!r->password.isEmpty() && password != r->password)
        return wrongPassword;
    // Full means equal to the limit: with a limit of 2, the second person gets in and the third
    // does not.
    if (r->members.size() >= r->maxUserCount)
        return QStringLiteral("房间人数已满");
    // Makes sure a user has no more than one seat in the room.
    r->members.removeIf([&](const Member& m) { return m.userId == user.id; });
    Member m;
    m.seatId = nextSeatId_++;
    m.userId = user.id;
    m.deviceUuid = deviceUuid;
    m.deviceName = name;
    // Join numbers are never reused within a room, so they still give the order of arrival after
    // people have left.
    m.joinIndex = r->nextJoinIndex++;
    m.createdAt = nowText();
    r->members.append(m);
    pushRoom(*r, user.nick + QStringLiteral("加入了房间"));
    pushToAll(2006);
    return {};
}

QString FakeRooms::prepare(qint64 roomId, qint64 userId, bool ready) {
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    Member* m = member(*r, userId);
    // Tested before the room status, so an outsider learns that they are not in the room, not that
    // it is running.
    if (!m || !seated(*m))
        return QStringLiteral("您不在该房间内");
    if (r->status != QLatin1String("1"))
        return QStringLiteral("正在拼字中");
    // The owner's seat is ready from the start and has to stay so, because start() counts it.
    if (userId == r->ownerUserId)
        return QStringLiteral("房主无需准备");
    m->status = ready ? QStringLiteral("2") : QStringLiteral("1");
    pushRoom(*r);
    return {};
}

QString FakeRooms::urge(qint64 roomId, qint64 userId) {
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    const Member* m = member(*r, userId);
    if (!m || !seated(*m))
        return QStringLiteral("您不在该房间内");
    // Only the owner's device is notified, and the room itself does not change.
    if (const Member* owner = member(*r, r->ownerUserId))
        pushTo(*owner, 2001, json::object());
    return {};
}

QString FakeRooms::kickOut(qint64 roomId, qint64 ownerId, qint64 userId) {
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    if (r->ownerUserId != ownerId)
        return QStringLiteral("只有房主可以踢人");
    if (r->status != QLatin1String("1"))
        return QStringLiteral("正在拼字中");
    const Member* m = member(*r, userId);
    if (!m)
        return QStringLiteral("该用户不在房间内");
    // Ready guests are protected. The owner's seat is always ready while the room waits, so this
    // also keeps owners from removing themselves.
    if (m->status != QLatin1String("1"))
        return QStringLiteral("只能踢出未准备的用户");
    // Copied because the removal on the next line invalidates the pointer, while the push after it
    // still needs the user and device.
    const Member gone = *m;
    r->members.removeIf([&](const Member& x) { return x.userId == userId; });
    // Sent separately, since pushRoom() reaches only those still in the list.
    pushTo(gone, 2003, {{"reason", "您已被房主踢出拼字房间"}});
    pushRoom(*r, nick(userId) + QStringLiteral("被房主踢出了房间"));
    pushToAll(2006);
    return {};
}

QString FakeRooms::exit(qint64 roomId, qint64 userId) {
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    Member* m = member(*r, userId);
    if (!m || !seated(*m))
        return QStringLiteral("您不在该房间内");
    if (r->status == QLatin1String("2")) {
        // Leaving a running contest keeps the seat and its word count. The status must change
        // before addRecord(), which reads it to tell giving up from finishing.
        m->status = QStringLiteral("6");
        addRecord(*r, *m);
        pushRoom(*r, nick(userId) + QStringLiteral("弃权了"));
        // The last writer giving up leaves nobody to wait for, so the contest ends at once.
        endIfDone(*r);
        pushToAll(2006);
        return {};
    }
    r->members.removeIf([&](const Member& x) { return x.userId == userId; });
    if (r->members.isEmpty()) {
        // The empty room is closed but not erased, so the list can still show it.
        r->status = QStringLiteral("3");
    } else {
        if (r->ownerUserId == userId) {
            // The longest-present member takes over: with join numbers 2, 3 and 5 left, number 2
            // becomes owner. The list is not empty here, so there is a minimum to dereference.
            Member* next = &*std::min_element(
                r->members.begin(), r->members.end(),
                [](const Member& a, const Member& b) { return a.joinIndex < b.joinIndex; });
            r->ownerUserId = next->userId;
            // An owner cannot toggle readiness, so an unready heir would block start() for good.
            next->status = QStringLiteral("2");
            pushTo(*next, 2004, json::object());
        }
        // Comes after the handover, so the pushed record already names the new owner.
        pushRoom(*r, nick(userId) + QStringLiteral("退出了房间"));
    }
    pushToAll(2006);
    return {};
}

QString FakeRooms::start(qint64 roomId, qint64 ownerId) {
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    if (r->ownerUserId != ownerId)
        return QStringLiteral("只有房主可以开始拼字");
    if (r->status != QLatin1String("1"))
        return QStringLiteral("正在拼字中");
    int ready = 0, unready = 0;
    for (const Member& m : r->members) {
        // A comparison adds 1 or 0. The owner's own seat counts as ready, so the least that can
        // start is the owner and one ready guest; a single unready guest blocks the start.
        ready += m.status == QLatin1String("2");
        unready += m.status == QLatin1String("1");
    }
    if (ready < 2 || unready > 0)
        return QStringLiteral("还有用户未准备");
    r->status = QStringLiteral("2");
    r->startedAt = r->updatedAt = nowText();
    // All seats change in this first pass and the pushes follow in a second, so that each record
    // shows everybody as writing with a count of 0.
    for (Member& m : r->members) {
        m.status = QStringLiteral("3");
        m.wordCount = 0;
    }
    for (const Member& m : r->members)
        pushTo(m, 2002, reply(*r, m.userId));
    pushToAll(2006);
    // Mode "2" runs for a time and needs a timer. Mode "1" ends through write() or exit() once
    // nobody is writing.
    if (r->mode == QLatin1String("2")) {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        // The callback holds the room id, not a pointer, and endContest() looks the room up again.
        // It fires only while an event loop runs.
        QObject::connect(timer, &QTimer::timeout, timer, [this, roomId] { endContest(roomId); });
        // The target is in units of minuteMs_: with that at 60000, a target of 30 gives 1800000
        // ms. The limit of one day, 86400000 ms, also keeps the value within an int, and a
        // negative target becomes 0.
        timer->start(int(std::clamp<qint64>(r->target * minuteMs_, 0, 24LL * 3600 * 1000)));
        // Any earlier timer of this room is deleted before the new one takes its place.
        delete contestTimers_.take(roomId);
        contestTimers_.insert(roomId, timer);
    }
    return {};
}

QString FakeRooms::chat(qint64 roomId, qint64 userId, const QString& content) {
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    const Member* m = member(*r, userId);
    // A seat is all that chat needs; it works in any room status.
    if (!m || !seated(*m))
        return QStringLiteral("您不在该房间内");
    const FakeAccount* a = account(userId);
    json from = json::object();
    from["id"] = userId;
    from["nick"] = (a ? a->nick : QString()).toStdString();
    from["avatar"] = a && a->profile.contains("avatar") ? a->profile["avatar"] : json("");
    json message = json::object();
    message["content"] = content.toStdString();
    message["fromUser"] = std::move(from);
    message["type"] = "1";
    message["time"] = nowText().toStdString();
    // The sender is among the receivers and gets the own message back.
    for (const Member& x : r->members)
        if (seated(x))
            pushTo(x, 1007, message);
    return {};
}

QString FakeRooms::write(qint64 roomId, qint64 userId, qint64 changeValue) {
    Room* r = room(roomId);
    if (!r)
        return noRoom;
    Member* m = member(*r, userId);
    // Only a seat that is still writing in a running room counts words; finished and given-up
    // seats are refused.
    if (!m || r->status != QLatin1String("2") || m->status != QLatin1String("3"))
        return QStringLiteral("当前不在拼字中");
    // The change may be negative, as when text is deleted, but the count stops at 0: 5 words and a
    // change of -8 give 0.
    m->wordCount = std::max<qint64>(0, m->wordCount + changeValue);
    m->lastWriteAt = nowText();
    // With a target of 1000, a count of 990 and a change of 15 give 1005 and finish the seat. In
    // mode "2" the target is a time, so it is not compared with words. Ordinary changes are stored
    // without a push.
    if (r->mode == QLatin1String("1") && m->wordCount >= r->target) {
        m->status = QStringLiteral("4");
        addRecord(*r, *m);
        pushRoom(*r, nick(userId) + QStringLiteral("完成了目标"));
        // The others may still be writing; the room closes only when this was the last one.
        endIfDone(*r);
    }
    return {};
}

void FakeRooms::endIfDone(Room& room) {
    // Finished and given-up seats both count as done.
    const bool writing = std::any_of(room.members.begin(), room.members.end(),
                                     [](const Member& m) { return m.status == QLatin1String("3"); });
    if (!writing)
        endContest(room.id);
}

void FakeRooms::endContest(qint64 roomId) {
    // The contest may end before its time, so the timer is dropped here. For a room without one,
    // take() gives null and the delete does nothing.
    delete contestTimers_.take(roomId);
    Room* r = room(roomId);
    // Makes a second call harmless: once the room is closed, no record is added and no push sent
    // again.
    if (!r || r->status != QLatin1String("2"))
        return;
    for (Member& m : r->members) {
        // Those still writing when time runs out count as finished. Seats that finished or gave up
        // earlier already have their record and are passed over.
        if (m.status == QLatin1String("3")) {
            m.status = QStringLiteral("4");
            addRecord(*r, m);
        }
    }
    r->status = QStringLiteral("3");
    r->updatedAt = nowText();
    // The pushes come after the room is closed. Those who gave up are left out, as they were told
    // nothing further since leaving.
    for (const Member& m : r->members)
        if (seated(m))
            pushTo(m, 2003, {{"reason", contestEnded.toStdString()}});
    pushToAll(2006);
}

// Writes one line of a user's history. The seat's status must be final by now, since it decides
// the recorded result.
void FakeRooms::addRecord(const Room& room, const Member& m) {
    json record = json::object();
    record["id"] = nextRecordId_++;
    record["userId"] = m.userId;
    int people = 0;
    // Counts everybody who took part, which means writing, finished or given up.
    for (const Member& x : room.members)
        people += x.status != QLatin1String("1") && x.status != QLatin1String("2");
    record["participate"] = QStringLiteral("%1人参与").arg(people).toStdString();
    const QString unit = room.mode == QLatin1String("1") ? QStringLiteral("字") : QStringLiteral("分钟");
    // In mode "1", 500 words of 1000 read as 500字 / 目标1000字; in mode "2" the target carries the
    // unit for minutes.
    record["progress"] =
        QStringLiteral("%1字 / 目标%2%3").arg(m.wordCount).arg(room.target).arg(unit).toStdString();
    record["roomMode"] = room.mode.toStdString();
    // "1" stands for a finished contest and "2" for one given up.
    record["status"] = m.status == QLatin1String("4") ? "1" : "2";
    record["createdAt"] = nowText().toStdString();
    record["updatedAt"] = record["createdAt"];
    json& list = records_[m.userId];
    // The first access creates a null entry, which has to become an array before inserting.
    if (!list.is_array())
        list = json::array();
    // Newest first, so that the first history page holds the latest contests.
    list.insert(list.begin(), std::move(record));
}

// Realtime packets from the studios.

void FakeRooms::onPacket(QWebSocket* client, int command, const json& data) {
    // 1006 is a chat message and 1008 a change of the word count; other commands are ignored here.
    if (command != 1006 && command != 1008)
        return;
    if (!socket_ || !server_ || !data.is_object())
        return;
    // The user comes from the connection's token, not from the packet. Without a live session the
    // packet is dropped with no answer.
    const auto session = server_->accounts().session(socket_->tokenOf(client));
    if (!session)
        return;
    const qint64 userId = session->first->id;
    const qint64 roomId = number(data, "roomId").value_or(0);
    QString refusal;
    if (command == 1006) {
        refusal = chat(roomId, userId, text(data, "content"));
    } else {
        Room* r = room(roomId);
        const Member* m = r ? member(*r, userId) : nullptr;
        // Words count only from the device that holds the seat; a device that was replaced is told
        // so. Without a seat, write() supplies the refusal.
        if (m && m->deviceUuid != session->second)
            refusal = QStringLiteral("您已在其他设备进入拼字房间");
        else
            refusal = write(roomId, userId, number(data, "changeValue").value_or(0));
    }
    // Only refusals are answered, and only on the connection that sent the packet.
    if (!refusal.isEmpty())
        socket_->send(client, 1009, {{"success", false}, {"failMessage", refusal.toStdString()}});
}

// Endpoints.

void FakeRooms::install(FakeServer& server) {
    server_ = &server;
    const QString post = QStringLiteral("post");
    // The handlers outlive this function, so they capture this helper by copy.
    auto roomIdOf = [](FakeRequest& request) { return number(request.object(), "roomId").value_or(0); };

    server.route(post, QStringLiteral("/app/room/create"), [this](FakeRequest& request) {
        const json body = request.object();
        Room fields;
        fields.name = text(body, "name");
        fields.remark = text(body, "remark");
        fields.maxUserCount = number(body, "maxUserCount").value_or(10);
        fields.mode = text(body, "mode");
        fields.target = number(body, "target").value_or(0);
        fields.password = text(body, "password");
        fields.autoStart = number(body, "autoStart").value_or(0);
        qint64 id = 0;
        const QString refusal = create(*request.account, text(body, "deviceUuid"), fields, &id);
        // After a success the room is stored under this id, so the lookup cannot give null; a
        // refusal never reaches it.
        return refusal.isEmpty() ? FakeReply::ok(reply(*room(id), request.account->id))
                                 : FakeReply::fail(500, refusal);
    });
    server.route(post, QStringLiteral("/app/room/join"), [this, roomIdOf](FakeRequest& request) {
        const json body = request.object();
        const qint64 id = roomIdOf(request);
        const QString refusal = join(id, *request.account, text(body, "deviceUuid"), text(body, "password"));
        return refusal.isEmpty() ? FakeReply::ok(reply(*room(id), request.account->id))
                                 : FakeReply::fail(500, refusal);
    });
    server.route(post, QStringLiteral("/app/room/info"), [this, roomIdOf](FakeRequest& request) {
        const Room* r = room(roomIdOf(request));
        return r ? FakeReply::ok(reply(*r, request.account->id)) : FakeReply::fail(500, noRoom);
    });
    server.route(QStringLiteral("get"), QStringLiteral("/app/room/activeRoom"), [this](FakeRequest& request) {
        const Room* r = activeRoomOf(request.account->id);
        // Having no active room is a normal answer with null data, not a failure.
        return FakeReply::ok(r ? reply(*r, request.account->id) : json(nullptr));
    });
    server.route(post, QStringLiteral("/app/room/prepare"), [this, roomIdOf](FakeRequest& request) {
        const json body = request.object();
        const auto it = body.find("isPrepared");
        // Only a JSON true means ready; a missing value, a number or a string counts as not ready.
        const bool ready = it != body.end() && it->is_boolean() && it->get<bool>();
        return answer(prepare(roomIdOf(request), request.account->id, ready), nullptr);
    });
    server.route(post, QStringLiteral("/app/room/urging"), [this, roomIdOf](FakeRequest& request) {
        return answer(urge(roomIdOf(request), request.account->id), nullptr);
    });
    server.route(post, QStringLiteral("/app/room/kickOut"), [this, roomIdOf](FakeRequest& request) {
        const qint64 userId = number(request.object(), "userId").value_or(0);
        return answer(kickOut(roomIdOf(request), request.account->id, userId), nullptr);
    });
    server.route(post, QStringLiteral("/app/room/exit"), [this, roomIdOf](FakeRequest& request) {
        return answer(exit(roomIdOf(request), request.account->id), nullptr);
    });
    server.route(post, QStringLiteral("/app/room/start"), [this, roomIdOf](FakeRequest& request) {
        return answer(start(roomIdOf(request), request.account->id), nullptr);
    });
    server.route(post, QStringLiteral("/app/room/update"), [this, roomIdOf](FakeRequest& request) {
        const json body = request.object();
        Room* r = room(roomIdOf(request));
        if (!r)
            return FakeReply::fail(500, noRoom);
        if (r->ownerUserId != request.account->id)
            return FakeReply::fail(500, QStringLiteral("只有房主可以修改房间"));
        if (r->status != QLatin1String("1"))
            return FakeReply::fail(500, QStringLiteral("正在拼字中"));
        if (text(body, "name").trimmed().isEmpty())
            return FakeReply::fail(500, QStringLiteral("请输入房间名称"));
        // Name, remark and password are replaced as sent, so leaving out the password opens the
        // room. A missing target keeps the old one, a missing autoStart becomes 0, and mode and
        // size stay as they were created.
        r->name = text(body, "name");
        r->remark = text(body, "remark");
        r->target = number(body, "target").value_or(r->target);
        r->password = text(body, "password");
        r->autoStart = number(body, "autoStart").value_or(0);
        r->updatedAt = nowText();
        pushRoom(*r, QStringLiteral("房主修改了房间信息"));
        pushToAll(2006);
        return FakeReply::ok(reply(*r, request.account->id));
    });
    server.route(post, QStringLiteral("/app/room/random"), [this](FakeRequest& request) {
        const QString mode = text(request.object(), "mode");
        for (auto& [id, r] : rooms_) {
            // Takes the first waiting room of the mode that is open, has space and does not
            // already hold the user. It only shows the room; the client still has to join.
            if (r.status == QLatin1String("1") && r.mode == mode && r.password.isEmpty() &&
                r.members.size() < r.maxUserCount && !member(r, request.account->id))
                return FakeReply::ok(reply(r, request.account->id));
        }
        return FakeReply::fail(500, QStringLiteral("暂无可匹配的房间"));
    });
    server.route(post, QStringLiteral("/app/room/list"), [this](FakeRequest& request) {
        const qint64 pageSize = std::max<qint64>(1, number(request.object(), "pageSize").value_or(20));
        // Waiting rooms first, then running, then closed; newest first within each.
        std::vector<const Room*> order;
        for (const auto& [id, r] : rooms_)
            order.push_back(&r);
        // The status texts are single digits, so comparing them as text gives the wanted order.
        std::stable_sort(order.begin(), order.end(), [](const Room* a, const Room* b) {
            if (a->status != b->status)
                return a->status < b->status;
            return a->id > b->id;
        });
        json list = json::array();
        // All rooms are rendered for this viewer before the cut, because page() takes its totals
        // from the whole list.
        for (const Room* r : order)
            list.push_back(reply(*r, request.account->id));
        return FakeReply::ok(FakeContent::page(list, pageSize));
    });
    server.route(post, QStringLiteral("/app/room/history"), [this](FakeRequest& request) {
        const qint64 pageSize = std::max<qint64>(1, number(request.object(), "pageSize").value_or(10));
        return FakeReply::ok(FakeContent::page(records(request.account->id), pageSize));
    });
}
