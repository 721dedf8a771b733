/*
 * Holds the user's seat in one contest room and mirrors the server's record of it in roomInfo_.
 * HTTP replies and socket packets both end in updateRoomInfo, which replaces the whole record,
 * drops pending counts of other rooms and tells the listeners. Typed lengths enter at
 * syncChangedLength: they are sent and remembered in unanswered_ while the socket is ready, and
 * summed in held_ otherwise. A lost line moves unanswered changes into held_; the next login sends
 * that sum and reads the room again. Coroutines that use this object after a wait check a QPointer
 * first.
 */
#include "pages/spelling/logics/spelling_logic.h"

#include "entity/json_field.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/clock.h"
#include "base/log_util.h"
#include "base/string_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/socket/packet.h"
#include "data/socket/socket.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "logic/counted_edit_relay.h"
#include "pages/spelling/logics/spelling_text.h"
#include "platform/device_util.h"

#include <QTimer>

namespace {
using json = nlohmann::ordered_json;

// Empty while signed out. The login check has to come first, because account.user is dereferenced
// right after it.
std::optional<qint64> signedInUserId() {
    const Account& account = Account::_getInstance();
    if (!account.isLogin())
        return std::nullopt;
    return account.user->id;
}

// Without a room the count is 0, and a member without a status falls into none of the groups.
int countWithStatus(const std::optional<RoomEntity>& room, const char* status) {
    if (!room)
        return 0;
    int n = 0;
    for (const RoomUserEntity& member : room->roomUserList)
        n += member.status && *member.status == QLatin1String(status) ? 1 : 0;
    return n;
}

// The line as the chat keeps it: its text cut to what a bubble shows, and of the sender only what
// the row draws, so a member's long texts or a bloated user record cost nothing once the line is in.
RoomMessageEntity boundedMessage(const RoomMessageEntity& message) {
    // Starting from an empty entity drops whatever is not copied below, so a new field the chat
    // row draws has to be added here too.
    RoomMessageEntity out;
    if (message.content)
        out.content = StringUtil::cut(*message.content, SpellingText::maxMessageLength);
    if (message.fromUser) {
        UserEntity sender;
        sender.id = message.fromUser->id;
        if (message.fromUser->nick)
            sender.nick = StringUtil::cut(*message.fromUser->nick, SpellingText::maxNickLength);
        // An avatar address longer than any real one is no address.
        constexpr qsizetype maxAvatarPath = 1024;
        // A long address is left out and not cut like the texts, since a shortened path would
        // point somewhere else.
        if (message.fromUser->avatar && message.fromUser->avatar->size() <= maxAvatarPath)
            sender.avatar = message.fromUser->avatar;
        out.fromUser = std::move(sender);
    }
    if (message.type)
        out.type = StringUtil::cut(*message.type, 8);
    if (message.time)
        out.time = StringUtil::cut(*message.time, 32);
    return out;
}

// A record that cannot be read is logged under `what` and comes back empty, which lets the callers
// leave the current room as it is.
std::optional<RoomEntity> roomFrom(const json& data, const char* what) {
    QString error;
    auto room = RoomEntity::fromResponseData(data, &error);
    if (!room)
        LogUtil::e(QStringLiteral("spelling.%1: %2").arg(QLatin1String(what), error));
    return room;
}
} // namespace

SpellingLogic::SpellingLogic() = default;
SpellingLogic::~SpellingLogic() = default;

SpellingLogic* SpellingLogic::find() {
    return ControllerRegistry::instance().find<SpellingLogic>();
}

void SpellingLogic::onInit() {
    packetSubscription_ = eventBus().on<WebSocketReceivedDataEvent>(
        [this](const WebSocketReceivedDataEvent& event) { onPacket(event.command, event.data); });
    // What the author types in the editor counts in the contest.
    connect(&CountedEditRelay::instance(), &CountedEditRelay::counted, this,
            [this](qsizetype delta) { syncChangedLength(delta); });
    watchSocket();
}

void SpellingLogic::setScheduler(Scheduler scheduler) {
    scheduler_ = std::move(scheduler);
}

// Null goes back to the shared socket. The unanswered changes are dropped because their serials
// were counted by the former socket and mean nothing against the new one's.
void SpellingLogic::setSocket(Socket* socket) {
    socket_ = socket;
    unanswered_.clear();
    watchSocket();
}

void SpellingLogic::watchSocket() {
    // Without this the former socket could still call onLineLost after being replaced.
    QObject::disconnect(lineLost_);
    lineLost_ = connect(&socket(), &Socket::lineLost, this, &SpellingLogic::onLineLost);
}

Socket& SpellingLogic::socket() const {
    return socket_ ? *socket_ : Socket::_getInstance();
}

// The timer is tied to this object and dies with it. A scheduler that was set promises no such
// thing, so the callbacks passed in carry their own QPointer.
void SpellingLogic::after(int ms, std::function<void()> callback) {
    if (scheduler_) {
        scheduler_(ms, std::move(callback));
        return;
    }
    QTimer::singleShot(ms, this, std::move(callback));
}

QString SpellingLogic::deviceUuid() {
    return DeviceUtil::instance().deviceUuid;
}

// 0 stands both for no room and for a room without an id, so a caller that must tell them apart
// also looks at roomInfo_.
qint64 SpellingLogic::joinedRoomId() const {
    return roomInfo_ ? roomInfo_->id.value_or(0) : 0;
}

// Derived values.

bool SpellingLogic::isRunning() const {
    // On a room the status "2" means running; on a member the same "2" means ready, as
    // isPreparedSelf() reads it.
    return roomInfo_ && roomInfo_->status && *roomInfo_->status == QLatin1String("2");
}

bool SpellingLogic::isRoomOwnerSelf() const {
    const auto me = signedInUserId();
    return roomInfo_ && me && roomInfo_->ownerUserId && *roomInfo_->ownerUserId == *me;
}

// Returns a copy, so changing it does not change the room. Empty when there is no room, nobody is
// signed in or the user is not in the member list.
std::optional<RoomUserEntity> SpellingLogic::myRoomUser() const {
    const auto me = signedInUserId();
    if (!roomInfo_ || !me)
        return std::nullopt;
    for (const RoomUserEntity& member : roomInfo_->roomUserList) {
        if (member.userId && *member.userId == *me)
            return member;
    }
    return std::nullopt;
}

bool SpellingLogic::isPreparedSelf() const {
    const auto me = myRoomUser();
    return me && me->status && *me->status == QLatin1String("2");
}

int SpellingLogic::unReadyCount() const {
    return countWithStatus(roomInfo_, "1");
}

int SpellingLogic::readyUserCount() const {
    return countWithStatus(roomInfo_, "2");
}

int SpellingLogic::runningUserCount() const {
    return countWithStatus(roomInfo_, "3");
}

int SpellingLogic::abstainUserCount() const {
    return countWithStatus(roomInfo_, "6");
}

// Only status "1" holds the room back. Two members at "2" and one at "6" pass: 2 ready, 0 unready.
bool SpellingLogic::isPreparedAll() const {
    return readyUserCount() >= 2 && unReadyCount() == 0;
}

bool SpellingLogic::isFinishedSelf() const {
    const auto me = myRoomUser();
    return me && me->status && *me->status == QLatin1String("4");
}

// Counts a join under way for as long as this object lives. joinRoom keeps one as a local, so the
// count falls again on each way out, and getNotOverRoom rejoins only while it is 0.
SpellingLogic::SeatComing::SeatComing(SpellingLogic& session)
    : session_(&session) {
    ++session.seatsComing_;
}

SpellingLogic::SeatComing::~SeatComing() {
    if (session_)
        --session_->seatsComing_;
}

// Server requests.

QCoro::Task<> SpellingLogic::joinRoom(qint64 roomId, bool isJoinPage, QString password) {
    QPointer<SpellingLogic> self(this);
    SeatComing seat(*this);
    json body = json::object();
    body["roomId"] = roomId;
    body["password"] = password.toStdString();
    body["deviceUuid"] = deviceUuid().toStdString();
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(API::joinRoom, std::move(args));
    if (!self)
        co_return;
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return;
    }
    auto room = roomFrom(reply.data.value_or(json()), "joinRoom");
    if (!room) {
        HUDUtil::showToast(httpFailureMessage(HttpFailureKind::badResponse));
        co_return;
    }
    // The room is stored before the page is shown, so the page finds it in place.
    self->updateRoomInfo(std::move(room));
    // False is the silent way back in that getNotOverRoom takes: no page opens, a toast reports
    // the reconnection.
    if (isJoinPage) {
        if (self->presenter_)
            self->presenter_->showRoom();
    } else {
        HUDUtil::showToast(QStringLiteral("房间重连成功"));
    }
}

// Only hands the room back and does not store it. It touches no member after the wait, so it needs
// no QPointer.
QCoro::Task<std::optional<RoomEntity>> SpellingLogic::getRoomInfo(qint64 roomId) {
    json body = json::object();
    body["roomId"] = roomId;
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(API::getRoomInfo, std::move(args));
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return std::nullopt;
    }
    auto room = roomFrom(reply.data.value_or(json()), "getRoomInfo");
    if (!room)
        HUDUtil::showToast(httpFailureMessage(HttpFailureKind::badResponse));
    co_return room;
}

// A failed request and the lack of an active room look the same to the caller: both come back
// empty, and no toast is shown.
QCoro::Task<std::optional<RoomEntity>> SpellingLogic::getActiveRoomInfo() {
    const ResponseEntity reply = co_await Http::_getInstance().request(API::getActiveRoom);
    if (reply.status != 200 || !reply.data || reply.data->is_null())
        co_return std::nullopt;
    co_return roomFrom(*reply.data, "getActiveRoomInfo");
}

// Remembers the room the user has not finished and takes the seat again if it belongs to this
// device. The query's result replaces notOverRoom_ even when it is empty.
QCoro::Task<> SpellingLogic::getNotOverRoom() {
    if (!Account::_getInstance().isLogin())
        co_return;
    QPointer<SpellingLogic> self(this);
    auto query = getActiveRoomInfo();
    std::optional<RoomEntity> room = co_await std::move(query);
    if (!self)
        co_return;
    self->notOverRoom_ = room;
    if (!room)
        co_return;
    // Asked for after the wait, since the user may have signed out in the meantime.
    const auto me = signedInUserId();
    if (!me)
        co_return;
    for (const RoomUserEntity& member : room->roomUserList) {
        if (!member.userId || *member.userId != *me)
            continue;
        // Rejoins only if no room is held and no join is under way, as either would be overwritten
        // by this one. A seat held by another device is left to that device.
        if (!self->roomInfo_ && self->seatsComing_ == 0 && member.deviceUuid &&
            *member.deviceUuid == deviceUuid())
            fireAndForget(self->joinRoom(room->id.value_or(0), false, room->password.value_or(QString())),
                          QStringLiteral("spelling.rejoin"));
        break;
    }
}

// State changes.

void SpellingLogic::updateRoomInfo(std::optional<RoomEntity> room) {
    // A held change belongs to the contest it was typed in; another room, or none, drops it.
    const qint64 newRoomId = room ? room->id.value_or(0) : 0;
    if (held_ && (!room || newRoomId != held_->roomId))
        held_.reset();
    // The same goes for changes sent but not yet answered; otherwise a lost line would hold them
    // again for a room already left.
    std::erase_if(unanswered_, [&](const SentChange& c) { return !room || c.roomId != newRoomId; });
    // Rises on each store, leaving included. rereadJoinedRoom compares it before and after its
    // wait to see whether its reply has been overtaken.
    ++roomRecords_;
    const bool hasRoom = room.has_value();
    // Stored before anything is announced, so listeners that read the room get the new one.
    // Leaving sends only changed() from here; the updateRoomInfo event needs a room.
    roomInfo_ = std::move(room);
    if (hasRoom)
        eventBus().fire(RoomEvent{RoomEventType::updateRoomInfo});
    Q_EMIT changed({});
    updateSpellingGlobalEntry();
}

void SpellingLogic::addRoomMessage(const RoomMessageEntity& message) {
    roomMessageList_.append(boundedMessage(message));
    // The oldest lines go first, and the list never stays above maxRoomMessages.
    if (roomMessageList_.size() > maxRoomMessages)
        roomMessageList_.remove(0, roomMessageList_.size() - maxRoomMessages);
    // Counts arrivals, not lines kept: once the list is full its size stands still while this goes
    // on rising.
    ++roomMessageCount_;
    eventBus().fire(RoomEvent{RoomEventType::updateMessageList});
}

void SpellingLogic::clearRoomInfo() {
    updateRoomInfo(std::nullopt);
    roomMessageList_.clear();
    roomMessageCount_ = 0;
    // The count starts again at 0 and may reach an earlier value, so the generation is what tells
    // a new list from the old one.
    ++roomMessageGeneration_;
}

void SpellingLogic::clearJoinedRoomAll() {
    notOverRoom_.reset();
    // Whatever countdown runs belongs to the room being left.
    ++countdownSerial_;
    clearRoomInfo();
}

void SpellingLogic::updateSpellingGlobalEntry() {
    if (!presenter_)
        return;
    if (roomInfo_)
        presenter_->showGlobalEntry();
    else
        presenter_->dismissGlobalEntry();
}

// Packets.

void SpellingLogic::onPacket(int command, const Json& data) {
    // Commands not listed are ignored, and a room record that cannot be read leaves the current
    // room in place.
    switch (command) {
    case chatIn:
        if (data.is_object())
            addRoomMessage(RoomMessageEntity::fromJson(data));
        break;
    case failNotice: {
        // A packet that is no object, or whose success is missing or not a boolean, counts as
        // failed. Its message is still shown if it has one.
        const auto success = data.is_object() ? data.find("success") : data.end();
        const bool succeeded = success != data.end() && success->is_boolean() && success->get<bool>();
        const auto message = jsonTextField(data, "failMessage");
        if (!succeeded && message && !message->isEmpty())
            showRefusal(*message);
        break;
    }
    case roomChanged: {
        auto room = roomFrom(data, "2000");
        if (!room)
            break;
        const auto reason = jsonTextField(data, "reason");
        if (reason && !reason->isEmpty())
            addRoomMessage(RoomMessageEntity::createMessage(*reason, QStringLiteral("3")));
        updateRoomInfo(std::move(room));
        break;
    }
    case urged:
        HUDUtil::showServerToast(QStringLiteral("有人提醒您开始拼字"));
        break;
    case contestStart: {
        auto room = roomFrom(data, "2002");
        if (!room)
            break;
        // Has to come before the countdown, which takes its room id from the stored record.
        updateRoomInfo(std::move(room));
        startCountdown();
        break;
    }
    case roomLeft: {
        const auto reason = jsonTextField(data, "reason");
        showRoomExit(reason.value_or(defaultExitReason));
        break;
    }
    case becameOwner:
        if (presenter_)
            presenter_->showNotice(QStringLiteral("温馨提示"), QStringLiteral("您已成为房主"));
        break;
    case roomListChanged:
        eventBus().fire(RoomListNeedUpdateEvent{});
        break;
    case Socket::loginAnswer:
        // An answer alone is not enough: the login must also have succeeded before held counts go
        // out.
        if (socketReady()) {
            flushHeldChange();
            // Room records pushed while the line was down, or one too large to be taken, never
            // arrived: the room is read again.
            if (roomInfo_)
                fireAndForget(rereadJoinedRoom(), QStringLiteral("spelling.reread"));
        }
        break;
    default:
        break;
    }
}

void SpellingLogic::startCountdown() {
    // A new serial ends any countdown still running, whose next step finds that its own number is
    // out of date.
    const quint64 serial = ++countdownSerial_;
    const qint64 roomId = joinedRoomId();
    eventBus().fire(RoomEvent{RoomEventType::roomStartPkCountdownStart});
    addRoomMessage(RoomMessageEntity::createMessage(
        QStringLiteral("拼字将在%1秒倒计时结束后开始，请各位做好准备！").arg(countdownSeconds),
        QStringLiteral("2")));
    QPointer<SpellingLogic> self(this);
    after(timing_.countdownLeadMs, [self, serial, roomId] {
        if (self)
            self->countdownStep(serial, roomId, countdownSeconds);
    });
}

// Posts n as a chat line and schedules n - 1. From 3 it posts 3, 2 and 1, and at 0 it fires the
// end event without a line.
void SpellingLogic::countdownStep(quint64 serial, qint64 roomId, int n) {
    // Stops when a newer countdown has begun or the room was changed or left. roomInfo_ is tested
    // as well because a room without an id and no room both give 0.
    if (serial != countdownSerial_ || joinedRoomId() != roomId || !roomInfo_)
        return;
    if (n == 0) {
        eventBus().fire(RoomEvent{RoomEventType::roomStartPkCountdownEnd});
        return;
    }
    addRoomMessage(RoomMessageEntity::createMessage(QString::number(n), QStringLiteral("2")));
    QPointer<SpellingLogic> self(this);
    after(timing_.countdownStepMs, [self, serial, roomId, n] {
        if (self)
            self->countdownStep(serial, roomId, n - 1);
    });
}

void SpellingLogic::showRankDialog(qint64 roomId) {
    if (presenter_)
        presenter_->showRank(roomId);
}

void SpellingLogic::showRefusal(const QString& message) {
    // The server refuses each packet of a burst (a word count per keystroke) with the same words;
    // saying them once a while is enough.
    const QString shown = StringUtil::cut(message, SpellingText::maxLineLength);
    // The monotonic clock keeps the quiet time right when the system time is changed.
    const qint64 now = Clock::monotonicMs();
    // Expired texts are cleared out first, so they neither silence a new toast nor take up one of
    // the remembered places. erase() returns the next entry, which keeps the walk valid.
    for (auto it = refusalsShown_.begin(); it != refusalsShown_.end();)
        it = now - it.value() >= refusalQuietMs ? refusalsShown_.erase(it) : std::next(it);
    // A repeat does not renew the stored time, so a text refused without pause is shown again once
    // refusalQuietMs has passed since its last toast.
    if (refusalsShown_.contains(shown))
        return;
    // A refusal is forgotten only once it has been quiet: forgetting the oldest to make room would
    // let a peer cycling through more texts than are remembered have every one of them toasted.
    // More different refusals than that within the quiet time are not toasted.
    constexpr qsizetype remembered = 16;
    if (refusalsShown_.size() >= remembered) {
        LogUtil::d(QStringLiteral("refusal not toasted: ") + shown);
        return;
    }
    refusalsShown_.insert(shown, now);
    HUDUtil::showServerToast(shown);
}

void SpellingLogic::showRoomExit(const QString& reason) {
    // The ranking needs the room id, so this runs before clearJoinedRoomAll() resets it. A contest
    // end without a room gets the plain notice instead.
    if (reason == exitReasonContestEnd && roomInfo_) {
        showRankDialog(joinedRoomId());
        HUDUtil::showToast(QStringLiteral("拼字房拼字结束"));
    } else {
        QPointer<SpellingLogic> self(this);
        // The notice comes after the room is cleared and needs nothing from it but the reason,
        // which is copied.
        after(timing_.exitNoticeDelayMs, [self, reason] {
            if (self && self->presenter_)
                self->presenter_->showNotice(QStringLiteral("已离开拼字房间"), reason);
        });
    }
    clearJoinedRoomAll();
    // Fired after the clearing, so listeners that look at the room find none.
    eventBus().fire(RoomEvent{RoomEventType::roomExit});
    eventBus().fire(RoomListNeedUpdateEvent{});
}

// Word counts.

bool SpellingLogic::socketReady() const {
    const Socket& s = socket();
    return s.connectionState() == ConnectionState::connected && s.isLoginSuccess();
}

void SpellingLogic::syncChangedLength(qint64 changeValue) {
    // Text typed outside a running contest is neither sent nor held.
    if (!isRunning())
        return;
    if (isFinishedSelf()) {
        // The target is reached: the server refuses every further count, and so would the held sum.
        held_.reset();
        return;
    }
    const qint64 roomId = joinedRoomId();
    if (!socketReady()) {
        // Held, not asked to reconnect: the heartbeat brings the connection back, and its login
        // sends what was typed meanwhile.
        hold(roomId, changeValue);
        return;
    }
    // A sum still held goes first, so the server sees the changes in the order they were typed.
    flushHeldChange();
    sendChange(roomId, changeValue);
}

void SpellingLogic::flushHeldChange() {
    if (!held_)
        return;
    // Copied and cleared before the checks, so a sum that no longer counts is dropped and not
    // tried again at the next login.
    const HeldChange change = *held_;
    held_.reset();
    // A sum of zero needs no packet: 5 typed and 5 deleted while offline send nothing.
    if (!isRunning() || isFinishedSelf() || joinedRoomId() != change.roomId || change.value == 0)
        return;
    sendChange(change.roomId, change.value);
}

void SpellingLogic::hold(qint64 roomId, qint64 value) {
    // A room runs one contest only (waiting, running, closed), so its id names the contest.
    if (!held_ || held_->roomId != roomId)
        held_ = HeldChange{roomId, 0};
    // Changes add up to one number: 12 and then -2 are held as 10 and go out as one packet.
    held_->value += value;
}

void SpellingLogic::sendChange(qint64 roomId, qint64 value) {
    json data = json::object();
    data["roomId"] = roomId;
    data["userId"] = signedInUserId().value_or(0);
    data["changeValue"] = value;
    data["deviceUuid"] = deviceUuid().toStdString();
    Socket& s = socket();
    // Sent before the serials are read, because sentSerial() below marks this packet.
    s.sendPacket(Packet::createPacket(std::move(data), wordCountChange));
    forgetAnswered();
    // Changes sent after the same heartbeat are vouched for by the same answer.
    if (!unanswered_.empty() && unanswered_.back().roomId == roomId &&
        unanswered_.back().serial > s.askedSerial()) {
        // With askedSerial() at 7, a last entry at 8 and this packet at 9, 8 > 7 merges them into
        // one entry with serial 9. Had 8 been asked about already, a new entry would be needed:
        // raising its serial would keep an answered change open and send it twice after a lost
        // line.
        unanswered_.back().value += value;
        unanswered_.back().serial = s.sentSerial();
    } else {
        unanswered_.push_back({roomId, value, s.sentSerial()});
    }
}

// Serials rise from front to back, so the walk may stop at the first open one. With 4 and 9 queued
// and 6 answered, 4 goes and 9 stays.
void SpellingLogic::forgetAnswered() {
    const quint64 answered = socket().answeredSerial();
    while (!unanswered_.empty() && unanswered_.front().serial <= answered)
        unanswered_.pop_front();
}

// Being const, it cannot drop answered entries and skips them in the sum instead.
qint64 SpellingLogic::unansweredChangeValue() const {
    const quint64 answered = socket().answeredSerial();
    qint64 sum = 0;
    for (const SentChange& c : unanswered_)
        sum += c.serial > answered ? c.value : 0;
    return sum;
}

void SpellingLogic::onLineLost() {
    // The peer may never have read them: they go out again with what is typed until the next login.
    forgetAnswered();
    // Answered changes are already gone, since sending those again would count them twice. Open
    // ones of 5 and 3 on top of a held 2 make 10.
    for (const SentChange& c : unanswered_)
        hold(c.roomId, c.value);
    // held_ carries them now; left here, a second lost line would add them once more.
    unanswered_.clear();
}

// Runs in the background after a login, so a failure is only logged and the record in hand stays.
QCoro::Task<> SpellingLogic::rereadJoinedRoom() {
    QPointer<SpellingLogic> self(this);
    const qint64 roomId = joinedRoomId();
    // Noted before the wait; a different number afterwards means the reply is older than what is
    // stored.
    const quint64 records = roomRecords_;
    json body = json::object();
    body["roomId"] = roomId;
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(API::getRoomInfo, std::move(args));
    // A record stored meanwhile (a push, a join, leaving) is newer than this reply.
    if (!self || self->roomRecords_ != records || self->joinedRoomId() != roomId)
        co_return;
    if (reply.status != 200) {
        LogUtil::w(QStringLiteral("spelling.reread: %1").arg(reply.message));
        co_return;
    }
    auto room = roomFrom(reply.data.value_or(json()), "reread");
    // A reply that names another room is dropped, as it would replace the joined one and take its
    // held counts along.
    if (room && room->id.value_or(0) == roomId)
        self->updateRoomInfo(std::move(room));
}
