/*
 * Turns the state of the room session into what the overlay draws, and sends the user's room
 * actions. The display methods compute their result from the session on each call and keep no
 * copy; the only display state held here is whether the panel is expanded. Room actions go over
 * HTTP through post(), while chat goes out on the session's socket. The session is held by a
 * guarded pointer, so it can vanish first, and the display methods then return empty or neutral
 * results. Apart from exit(), which clears the session, a successful request changes no local
 * state here.
 */
#include "pages/spelling/logics/spelling_room_logic.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/clock.h"
#include "base/string_util.h"
#include "base/time_util.h"
#include "config/service_config.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "data/socket/packet.h"
#include "data/socket/socket.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "pages/spelling/logics/spelling_room_form.h"
#include "pages/spelling/logics/spelling_text.h"

#include <algorithm>
#include <cmath>

namespace {
using json = nlohmann::ordered_json;

bool hasStatus(const RoomUserEntity& m, const char* status) {
    return m.status && *m.status == QLatin1String(status);
}

// The order of the tests decides the badge. Status "1" comes first, so even the owner has none in
// that state; the owner test comes next, so an owner with status "2", "3" or "6" shows "房主" and
// not that status.
QString badgeOf(const RoomUserEntity& m, const RoomEntity& room) {
    if (hasStatus(m, "1"))
        return {};
    if (m.userId && room.ownerUserId && *m.userId == *room.ownerUserId)
        return QStringLiteral("房主");
    if (hasStatus(m, "2"))
        return QStringLiteral("已准备");
    if (hasStatus(m, "3"))
        return QStringLiteral("拼字中");
    if (hasStatus(m, "6"))
        return QStringLiteral("已弃权");
    return {};
}

// Empty when nobody is logged in; the user is dereferenced only after isLogin() says so.
std::optional<qint64> myUserId() {
    const Account& account = Account::_getInstance();
    return account.isLogin() ? account.user->id : std::nullopt;
}
} // namespace

SpellingRoomLogic::SpellingRoomLogic(SpellingLogic* session, QObject* parent)
    : QObject(parent)
    , session_(session) {}

qint64 SpellingRoomLogic::roomId() const {
    // 0 stands for no room once the session is gone.
    return session_ ? session_->joinedRoomId() : 0;
}

QString SpellingRoomLogic::unitOf(const RoomEntity& room) {
    return room.mode && *room.mode == QLatin1String("1") ? QStringLiteral("字") : QStringLiteral("分钟");
}

QList<SpellingRoomLogic::Cell> SpellingRoomLogic::cells() const {
    QList<Cell> out;
    if (!session_ || !session_->roomInfo())
        return out;
    const RoomEntity& room = *session_->roomInfo();
    const bool running = session_->isRunning();
    QList<RoomUserEntity> shown;
    if (running) {
        // Members with status "3" are collected before those with "6", but the sort below goes by
        // join index. This order therefore survives only between members whose indexes are equal
        // or missing.
        for (const char* status : {"3", "6"})
            for (const RoomUserEntity& m : room.roomUserList)
                if (hasStatus(m, status))
                    shown << m;
    } else {
        for (const RoomUserEntity& m : room.roomUserList)
            if (hasStatus(m, "1") || hasStatus(m, "2"))
                shown << m;
    }
    // Members without a join index stand after the others.
    std::stable_sort(shown.begin(), shown.end(), [](const RoomUserEntity& a, const RoomUserEntity& b) {
        // A missing index counts as the largest value, and the stable sort keeps such members in
        // the order they were collected.
        return a.joinIndex.value_or(std::numeric_limits<qint64>::max()) <
               b.joinIndex.value_or(std::numeric_limits<qint64>::max());
    });
    const bool owner = session_->isRoomOwnerSelf();
    for (const RoomUserEntity& m : shown) {
        Cell cell;
        cell.member = m;
        cell.badge = badgeOf(m, room);
        cell.name = StringUtil::cut(m.userNick.value_or(QString()), SpellingText::maxNickLength);
        // Only the owner can remove someone, only before the contest runs, and only a member still
        // at status "1".
        cell.kickable = owner && !running && hasStatus(m, "1");
        out << cell;
    }
    if (!running) {
        // No room has more seats than its form allows; a record saying more gets no more cells.
        const qint64 seats =
            std::min<qint64>(room.maxUserCount.value_or(0), SpellingRoomForm::maxUserCountLimit);
        // With 8 seats and 3 members shown, 5 invitation cells follow. If more members are shown
        // than there are seats, the result is held at 0 and members stay visible.
        const qint64 free = std::max<qint64>(seats - out.size(), 0);
        for (qint64 i = 0; i < free; ++i) {
            Cell cell;
            cell.name = QStringLiteral("邀请");
            out << cell;
        }
    }
    return out;
}

bool SpellingRoomLogic::Cell::showsSameAs(const Cell& other) const {
    // Comparing has_value() here guarantees that both cells have a member, or neither does, before
    // the members are dereferenced below.
    if (badge != other.badge || name != other.name || kickable != other.kickable ||
        member.has_value() != other.member.has_value())
        return false;
    return !member ||
           (member->userId == other.member->userId && member->userAvatar == other.member->userAvatar);
}

int SpellingRoomLogic::rowCount() const {
    const auto n = cells().size();
    // Rounds up to whole rows: 7 cells give (7 + 4) / 5 = 2, and no cells give 0.
    return int((n + cellsPerRow - 1) / cellsPerRow);
}

void SpellingRoomLogic::toggleExpand() {
    isExpand_ = !isExpand_;
    Q_EMIT changed();
}

double SpellingRoomLogic::panelHeight() const {
    if (!isExpand_)
        return rowHeight;
    // Three rows take 285 and fit; four would take 380 and are held at 332.5.
    return std::min(rowCount() * rowHeight, maxExpandedHeight);
}

SpellingRoomLogic::Summary SpellingRoomLogic::summary(const QDateTime& now) const {
    Summary s;
    if (!session_ || !session_->roomInfo())
        return s;
    const RoomEntity& room = *session_->roomInfo();
    const QString target = QString::number(room.target.value_or(0)) + unitOf(room);
    if (session_->isRunning()) {
        // Those who gave up stay in the total: 3 still writing and 1 gone reads "3/4人".
        const int running = session_->runningUserCount();
        s.before =
            QStringLiteral("%1/%2人·").arg(running).arg(running + session_->abstainUserCount()) + target;
        return s;
    }
    // Before the start the second number is the room's capacity, not a head count.
    const int members = session_->unReadyCount() + session_->readyUserCount();
    s.before = QStringLiteral("%1/%2人·").arg(members).arg(room.maxUserCount.value_or(0)) + target +
               QStringLiteral("·最晚");
    // Stays 0 when the creation time can't be read, so the latest start is then shown as one hour
    // from now.
    qint64 elapsedMinutes = 0;
    if (const auto created = TimeUtil::getFormattedTimeMilliseconds(room.createdAt.value_or(QString())))
        elapsedMinutes = (now.toMSecsSinceEpoch() - *created) / 60'000;
    // Adds what is left of the room's first hour to the current time. A room created at 14:00 and
    // viewed at 14:25 has 35 minutes left and shows 15:00.
    s.time = now.addSecs((60 - elapsedMinutes) * 60).toString(QStringLiteral("HH:mm"));
    s.after = QStringLiteral("开始");
    return s;
}

SpellingRoomLogic::Actions SpellingRoomLogic::actions() const {
    Actions a;
    if (!session_ || !session_->roomInfo() || session_->isRunning())
        return a;
    // The prepared state is tested before the head count, so the other two texts apply only while
    // isPreparedAll() is false. One ready and one unready member then read "有1人未准备".
    const bool all = session_->isPreparedAll();
    if (all)
        a.statusText = QStringLiteral("所有人均已准备，等待房主开启拼字");
    else if (session_->readyUserCount() + session_->unReadyCount() >= 2)
        a.statusText = QStringLiteral("有%1人未准备").arg(session_->unReadyCount());
    else
        a.statusText = QStringLiteral("当前房间人数不足");
    if (session_->isRoomOwnerSelf()) {
        a.start = true;
        // The owner's start button is present but disabled until everyone is ready; start() tests
        // the same condition again.
        a.startEnabled = all;
    } else {
        // Urging the owner is offered only once everyone is ready, when the owner's start is all
        // that is missing.
        a.urge = all;
        a.ready = true;
        a.readyText = session_->isPreparedSelf() ? QStringLiteral("取消") : QStringLiteral("准备");
    }
    return a;
}

QStringList SpellingRoomLogic::menuItems() const {
    QStringList items;
    // Without a session the room counts as not running, so the invitation and exit rows remain.
    const bool running = session_ && session_->isRunning();
    if (session_ && session_->isRoomOwnerSelf() && !running)
        items << QStringLiteral("修改房间");
    if (!running)
        items << QStringLiteral("邀请好友");
    items << QStringLiteral("退出房间");
    return items;
}

// Leaving a running contest is announced as giving up with a points penalty; before the start the
// text says the user may rejoin.
QString SpellingRoomLogic::exitConfirmText() const {
    return session_ && session_->isRunning()
               ? QStringLiteral(
                     "中途弃权，有违竞技精神，将扣除积分作为惩罚，望您在今后的拼字对局中不再中途离开。")
               : QStringLiteral("退出房间后，您可以选择重新加入房间，是否确定退出当前拼字房间？");
}

bool SpellingRoomLogic::sendChat(const QString& content) {
    // Tests for an empty string only, so a line of spaces is sent as typed.
    if (content.isEmpty()) {
        HUDUtil::showToast(QStringLiteral("请输入要发送的内容"));
        return false;
    }
    if (!session_)
        return false;
    json data = json::object();
    data["roomId"] = roomId();
    data["content"] = content.toStdString();
    // True means the packet was handed to the socket, not that the server has accepted it.
    session_->socket().sendPacket(Packet::createPacket(std::move(data), SpellingLogic::chatOut));
    return true;
}

QString SpellingRoomLogic::roomShareUrl(qint64 roomId) {
    return ServiceConfig::apiBaseUrl() + QStringLiteral("/s/") + QString::number(roomId);
}

QString SpellingRoomLogic::invitationText() const {
    if (!session_ || !session_->roomInfo())
        return {};
    const RoomEntity& room = *session_->roomInfo();
    const Account& account = Account::_getInstance();
    // With no user or no nick the brackets in the text stay empty.
    const QString nick = account.user ? account.user->nick.value_or(QString()) : QString();
    const bool words = room.mode && *room.mode == QLatin1String("1");
    return QStringLiteral("【") + nick + QStringLiteral("】邀请您来【青简写作】拼字，参与【") +
           (words ? QStringLiteral("字数赛") : QStringLiteral("时间赛")) + QStringLiteral("】，目标【") +
           QString::number(room.target.value_or(0)) + unitOf(room) + QStringLiteral("】，房间号【") +
           QString::number(room.id.value_or(0)) + QStringLiteral("】 ") + roomShareUrl(room.id.value_or(0));
}

bool SpellingRoomLogic::isChatLine(const RoomMessageEntity& message) {
    const QString type = message.type.value_or(QString());
    return type == QLatin1String("1") || type == QLatin1String("2");
}

bool SpellingRoomLogic::isOwnMessage(const RoomMessageEntity& message) const {
    const auto me = myUserId();
    // Both ids must be known: a message without a sender id never counts as the user's own, nor
    // does any message while logged out.
    return me && message.fromUser && message.fromUser->id && *message.fromUser->id == *me;
}

QString SpellingRoomLogic::senderName(const RoomMessageEntity& message) {
    // A missing sender and an empty nick both fall back to the room administrator's name.
    if (message.fromUser && message.fromUser->nick && !message.fromUser->nick->isEmpty())
        return StringUtil::cut(*message.fromUser->nick, SpellingText::maxNickLength);
    return QStringLiteral("房间管理员");
}

// Requests.

QCoro::Task<bool> SpellingRoomLogic::post(const API& api, json body, QString successToast) {
    // The body and the toast text are taken by value, so they live in this coroutine's frame.
    // Callers create the task in one statement and await it in the next, by which time temporaries
    // passed as arguments are gone.
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(api, std::move(args));
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return false;
    }
    if (!successToast.isEmpty())
        HUDUtil::showToast(successToast);
    co_return true;
}

QCoro::Task<> SpellingRoomLogic::start() {
    // Checked again at the moment of the call, since the members' state may have changed after the
    // button was drawn.
    if (!session_ || !session_->isRoomOwnerSelf() || !session_->isPreparedAll())
        co_return;
    json body = json::object();
    body["roomId"] = roomId();
    body["deviceUuid"] = SpellingLogic::deviceUuid().toStdString();
    auto request = post(API::roomStartPk, std::move(body));
    co_await std::move(request);
}

QCoro::Task<> SpellingRoomLogic::toggleReady() {
    if (!session_ || !session_->roomInfo())
        co_return;
    json body = json::object();
    body["roomId"] = roomId();
    body["deviceUuid"] = SpellingLogic::deviceUuid().toStdString();
    // Sends the opposite of the current state. The local state isn't flipped here, so a refused
    // request leaves nothing to undo.
    body["isPrepared"] = !session_->isPreparedSelf();
    auto request = post(API::roomUserPrepare, std::move(body));
    co_await std::move(request);
}

QCoro::Task<> SpellingRoomLogic::urge() {
    json body = json::object();
    body["roomId"] = roomId();
    body["deviceUuid"] = SpellingLogic::deviceUuid().toStdString();
    auto request = post(API::urgingRoomOwner, std::move(body), QStringLiteral("已催促房主开始拼字"));
    co_await std::move(request);
}

QCoro::Task<> SpellingRoomLogic::kickOut(qint64 userId) {
    json body = json::object();
    body["roomId"] = roomId();
    body["userId"] = userId;
    body["deviceUuid"] = SpellingLogic::deviceUuid().toStdString();
    auto request = post(API::roomKickOut, std::move(body), QStringLiteral("踢出成功"));
    co_await std::move(request);
}

QCoro::Task<bool> SpellingRoomLogic::exit() {
    // A guarded copy in the coroutine's frame: after the await only locals are used, so neither
    // this object nor the session has to outlive the request.
    QPointer<SpellingLogic> session = session_;
    json body = json::object();
    body["roomId"] = roomId();
    body["deviceUuid"] = SpellingLogic::deviceUuid().toStdString();
    auto request = post(API::exitRoom, std::move(body));
    const bool left = co_await std::move(request);
    // A refused exit keeps the joined room, so the overlay can stay open and the user can try
    // again.
    if (left && session)
        session->clearJoinedRoomAll();
    co_return left;
}
