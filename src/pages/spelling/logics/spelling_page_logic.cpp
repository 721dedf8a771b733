/*
 * Decides what the writing-room lobby shows and carries out its actions. A load asks the room
 * session for the user's unfinished room, reads the server's room list only when there is none,
 * and emits changed(), after which content() derives the page's state from the sign-in, that room,
 * the rows and the last failure. Events go through requestRefresh(), which keeps their loads from
 * overlapping. Search and random match end in tryJoinRoom(), which reads the room afresh before
 * joining through the session. Most steps are coroutines, so the lobby can be destroyed during a
 * wait, and a QPointer is checked before its members are used again.
 */
#include "pages/spelling/logics/spelling_page_logic.h"

#include "account/account.h"
#include "account/third_auth_util.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "data/http/http.h"
#include "data/socket/socket.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "pages/spelling/logics/spelling_room_request.h"
#include "platform/url_opener.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

using json = nlohmann::ordered_json;

namespace {
bool signedIn() {
    return Account::_getInstance().isLogin();
}

// A missing status reads as "", which equals none of the codes in cardSummary(), so such a member
// is neither listed nor counted.
QString statusOf(const RoomUserEntity& member) {
    return member.status.value_or(QString());
}
} // namespace

SpellingPageLogic::SpellingPageLogic(SpellingPagePresenter* presenter, QObject* parent)
    : QObject(parent)
    , presenter_(presenter) {}

SpellingPageLogic::~SpellingPageLogic() = default;

void SpellingPageLogic::start() {
    requestRefresh();
    const auto reload = [this] { requestRefresh(); };
    login_ = eventBus().on<LoginSuccessEvent>([reload](const LoginSuccessEvent&) { reload(); });
    logout_ = eventBus().on<LogoutSuccessEvent>([reload](const LogoutSuccessEvent&) { reload(); });
    listUpdate_ =
        eventBus().on<RoomListNeedUpdateEvent>([reload](const RoomListNeedUpdateEvent&) { reload(); });
    // The event comes for other tabs too; only a switch to index 2 costs a load.
    tabSwitch_ = eventBus().on<MainPageTabSwitchEvent>([reload](const MainPageTabSwitchEvent& event) {
        if (event.index == 2)
            reload();
    });
}

void SpellingPageLogic::requestRefresh() {
    if (refreshing_) {
        // A flag, not a counter: three events during one load set it three times and still cause a
        // single further load.
        refreshQueued_ = true;
        return;
    }
    runDetached(refreshWhileAsked(), QStringLiteral("拼字房间: load"));
}

QCoro::Task<> SpellingPageLogic::refreshWhileAsked() {
    QPointer<SpellingPageLogic> self(this);
    refreshing_ = true;
    // Resets the flag however the coroutine ends, also by an exception. Left true, it would make
    // later requests queue behind a load that no longer runs.
    auto done = qScopeGuard([self] {
        if (self)
            self->refreshing_ = false;
    });
    do {
        // Cleared before the load, not after it: a request that arrives during the wait sets it
        // again and earns another round, since the running load may have read the server too early
        // for it.
        self->refreshQueued_ = false;
        auto task = self->refresh();
        co_await std::move(task);
    } while (self && self->refreshQueued_);
}

void SpellingPageLogic::runDetached(QCoro::Task<> task, const QString& what) {
    fireAndForget(std::move(task), what);
}

SpellingLogic* SpellingPageLogic::session() const {
    return ControllerRegistry::instance().find<SpellingLogic>();
}

// Without a registered session the answer is the same as for a user with no unfinished room, so
// the lobby goes on to the list.
std::optional<RoomEntity> SpellingPageLogic::ownRoom() const {
    auto* s = session();
    return s ? s->notOverRoom() : std::nullopt;
}

// The order of the tests is the priority: the own room hides the list, and rows hide a failure.
// failed() leaves rooms_ alone, so rows from an earlier read still give `rooms`; `unreachable`
// needs an empty list.
SpellingPageLogic::Content SpellingPageLogic::content() const {
    if (!signedIn())
        return Content::signedOut;
    if (ownRoom())
        return Content::ownRoom;
    if (!rooms_.isEmpty())
        return Content::rooms;
    return failure_.isEmpty() ? Content::empty : Content::unreachable;
}

// Wider than ownRoom(): a room joined on this device counts even when the server has not yet
// reported it as unfinished.
bool SpellingPageLogic::isInRoom() const {
    auto* s = session();
    return s && (s->notOverRoom() || s->roomInfo());
}

QCoro::Task<> SpellingPageLogic::refresh() {
    page_ = 1;
    auto task = load();
    co_await std::move(task);
}

QCoro::Task<> SpellingPageLogic::load() {
    QPointer<SpellingPageLogic> self(this);
    auto* s = session();
    if (!signedIn()) {
        // The logout event leads here through requestRefresh(), so signing out also empties the
        // session's joined room, not just the lobby's rows.
        if (s)
            s->clearJoinedRoomAll();
        rooms_.clear();
        failure_.clear();
        Q_EMIT changed();
        co_return;
    }
    Socket::_getInstance().connectSocket();
    if (s) {
        // Has to finish before the list is considered, because ownRoom() below reads what this
        // call stores in the session.
        auto check = s->getNotOverRoom();
        co_await std::move(check);
    }
    if (!self)
        co_return;
    // No changed() is emitted in this branch: fetchRoomList() does so itself, on success and
    // through failed().
    if (!self->ownRoom()) {
        auto fetch = self->fetchRoomList();
        co_await std::move(fetch);
        co_return;
    }
    // Old rows are dropped while the own room is shown, so they cannot come back as current once
    // that room is over.
    self->rooms_.clear();
    Q_EMIT self->changed();
}

QCoro::Task<> SpellingPageLogic::fetchRoomList() {
    QPointer<SpellingPageLogic> self(this);
    // Checked again although load() did so, because the user may have signed out while the
    // unfinished room was being read.
    if (!signedIn())
        co_return;
    json body = json::object();
    body["page"] = page_;
    body["pageSize"] = pageSize;
    body["descField"] = "created_at";
    body["ascField"] = "status";
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(API::getRoomList, std::move(args));
    if (!self)
        co_return;
    // Missing data becomes JSON null, so a 200 reply without a usable page takes the failure path
    // below instead of passing for an empty lobby.
    const auto page = reply.status == 200 ? PageEntity::fromJson(reply.data.value_or(json())) : std::nullopt;
    if (!page || !page->list.is_array()) {
        // With status 200 the reply's own message does not describe the problem, so the text for
        // an unreadable answer stands in for it.
        self->failed(reply.status == 200 ? httpFailureMessage(HttpFailureKind::badResponse) : reply.message);
        co_return;
    }
    QList<RoomEntity> list;
    for (const auto& item : page->list) {
        // A room the client cannot read is left out rather than failing the whole list.
        if (auto room = RoomEntity::fromResponseData(item))
            list << std::move(*room);
    }
    // The new list is built aside and swapped in whole, so a failed read never leaves rooms_ half
    // filled.
    self->rooms_ = std::move(list);
    self->failure_.clear();
    Q_EMIT self->changed();
}

void SpellingPageLogic::failed(const QString& message) {
    // The lobby reloads in the background (on every visit of its tab, on every notice of the
    // server): a failure already told, and shown in place of the rooms, is not told again on each.
    const bool repeated = message == failure_ && !tellNextFailure_;
    // Good for one failure only. It is cleared after `repeated` has used it, just as failure_ is
    // overwritten only after the comparison.
    tellNextFailure_ = false;
    failure_ = message;
    if (!repeated)
        HUDUtil::showToast(message);
    Q_EMIT changed();
}

// Judges by what the session already holds and sends no request, so callers get their answer at
// once and can open a dialog directly.
bool SpellingPageLogic::mayStartRoomAction() {
    if (!signedIn()) {
        presenter_->showLogin();
        return false;
    }
    if (isInRoom()) {
        HUDUtil::showToast(inRoomToast);
        return false;
    }
    return true;
}

void SpellingPageLogic::createRoom() {
    if (!mayStartRoomAction())
        return;
    QPointer<SpellingPageLogic> self(this);
    // The session is looked up when the form reports back and updated before showRoom(), since
    // that overlay shows the joined room. The reload runs detached, so the overlay does not wait
    // for the network.
    presenter_->showCreateRoom([self](const RoomEntity& room) {
        // The room is joined even when the lobby has gone meanwhile.
        if (auto* s = ControllerRegistry::instance().find<SpellingLogic>())
            s->updateRoomInfo(room);
        if (!self)
            return;
        self->runDetached(self->refresh(), QStringLiteral("拼字房间: reload"));
        self->presenter_->showRoom();
    });
}

void SpellingPageLogic::searchRoom() {
    if (!mayStartRoomAction())
        return;
    QPointer<SpellingPageLogic> self(this);
    presenter_->askRoomNumber([self](const QString& number) {
        if (self)
            self->runDetached(self->searchFor(number), QStringLiteral("拼字房间: search"));
    });
}

QCoro::Task<> SpellingPageLogic::searchFor(QString number) {
    QPointer<SpellingPageLogic> self(this);
    auto* s = session();
    if (!s)
        co_return;
    // toLongLong() gives 0 for text that is no number or does not fit, so such input is looked up
    // as room 0.
    auto read = s->getRoomInfo(number.toLongLong());
    const std::optional<RoomEntity> room = co_await std::move(read);
    if (!self)
        co_return;
    if (!room) {
        HUDUtil::showToast(noRoomToast);
        co_return;
    }
    // tryJoinRoom() takes just the id from this record and reads the room again, so a search makes
    // two reads before the join.
    auto join = self->tryJoinRoom(*room);
    co_await std::move(join);
}

void SpellingPageLogic::randomMatch() {
    if (!mayStartRoomAction())
        return;
    QPointer<SpellingPageLogic> self(this);
    presenter_->askRoomMode([self](int index) {
        // Index 0, word count, becomes mode "1", the value targetText() shows in words; other
        // indexes become "2".
        if (self)
            self->runDetached(self->matchRandom(index == 0 ? QStringLiteral("1") : QStringLiteral("2")),
                              QStringLiteral("拼字房间: match"));
    });
}

QCoro::Task<> SpellingPageLogic::matchRandom(QString mode) {
    QPointer<SpellingPageLogic> self(this);
    json body = json::object();
    body["mode"] = mode.toStdString();
    auto request = spellingRoomRequest(API::getRandomRoomInfo, std::move(body));
    const std::optional<RoomEntity> room = co_await std::move(request);
    if (!self || !room)
        co_return;
    auto join = self->tryJoinRoom(*room);
    co_await std::move(join);
}

void SpellingPageLogic::showRecords() {
    if (signedIn())
        presenter_->showRecords();
    else
        presenter_->showLogin();
}

void SpellingPageLogic::openRules() {
    const auto url = ThirdAuthUtil::callbackAddress(QStringLiteral("/ys/guizhe.html"));
    if (!url) {
        LogUtil::w(QStringLiteral("拼字规则: no web host configured"));
        return;
    }
    UrlOpener::instance().open(*url);
}

QCoro::Task<> SpellingPageLogic::refreshButton() {
    QPointer<SpellingPageLogic> self(this);
    if (!signedIn()) {
        presenter_->showLogin();
        co_return;
    }
    // The server is asked first, so that isInRoom() below also notices a seat taken since the last
    // load, for example on another device.
    if (auto* s = session()) {
        auto check = s->getNotOverRoom();
        co_await std::move(check);
    }
    if (!self)
        co_return;
    if (self->isInRoom()) {
        HUDUtil::showToast(inRoomToast);
        co_return;
    }
    HUDUtil::showToast(QStringLiteral("刷新房间列表"));
    self->tellNextFailure_ = true;
    auto reload = self->refresh();
    co_await std::move(reload);
    // A successful read does not pass through failed(), so the flag is taken back here; otherwise
    // a later background failure could be told a second time.
    if (self)
        self->tellNextFailure_ = false;
}

QCoro::Task<> SpellingPageLogic::tryJoinRoom(const RoomEntity& tapped) {
    QPointer<SpellingPageLogic> self(this);
    if (!signedIn()) {
        presenter_->showLogin();
        co_return;
    }
    auto* s = session();
    if (!s)
        co_return;
    // Copied before the first wait: `tapped` is a reference, and the caller's room may be gone
    // when the coroutine resumes. Status and password come from the fresh record, as a card can be
    // out of date.
    const qint64 roomId = tapped.id.value_or(0);
    auto read = s->getRoomInfo(roomId);
    const std::optional<RoomEntity> room = co_await std::move(read);
    if (!self)
        co_return;
    QString refusal;
    if (!room)
        refusal = noRoomToast;
    else if (room->status == QLatin1String("2"))
        refusal = QStringLiteral("正在拼字中");
    else if (room->status == QLatin1String("3"))
        refusal = QStringLiteral("已结束拼字");
    // The card that led here was out of date, so the lobby is loaded again. A status other than
    // "2" or "3" is not refused here and goes on to the join.
    if (!refusal.isEmpty()) {
        HUDUtil::showToast(refusal);
        auto reload = self->load();
        co_await std::move(reload);
        co_return;
    }
    if (!room->password.value_or(QString()).isEmpty()) {
        // The server judges the password; the lobby only asks for it.
        self->presenter_->askRoomPassword([roomId](const QString& password) {
            // Captures the id alone and finds the session anew, so a password typed after the
            // lobby has gone still joins the room.
            if (auto* session = ControllerRegistry::instance().find<SpellingLogic>())
                fireAndForget(session->joinRoom(roomId, true, password), QStringLiteral("拼字房间: join"));
        });
        co_return;
    }
    auto join = s->joinRoom(roomId, true, QString());
    co_await std::move(join);
}

QCoro::Task<> SpellingPageLogic::enterOwnRoom() {
    QPointer<SpellingPageLogic> self(this);
    auto* s = session();
    if (!s)
        co_return;
    // The room may have ended since its card was drawn; in that case the refresh below puts the
    // list in its place.
    auto check = s->getNotOverRoom();
    co_await std::move(check);
    if (!self)
        co_return;
    const std::optional<RoomEntity> room = self->ownRoom();
    if (!room) {
        auto reload = self->refresh();
        co_await std::move(reload);
        co_return;
    }
    // The password comes from the room record, so the user is not asked for it when returning to
    // their own room.
    auto join = s->joinRoom(room->id.value_or(0), true, room->password.value_or(QString()));
    co_await std::move(join);
}

// `counted` picks the members shown, `all` those in the total. With room status "2" and member
// statuses "3", "3", "6", "4", two are shown and the total is three, giving "2位用户正在拼字 (2/3)". An
// unknown room status gives an empty summary.
SpellingPageLogic::CardSummary SpellingPageLogic::cardSummary(const RoomEntity& room) {
    const QString status = room.status.value_or(QString());
    QStringList counted;
    QStringList all;
    QString phrase;
    if (status == QLatin1String("1")) {
        counted = {QStringLiteral("1"), QStringLiteral("2")};
        phrase = QStringLiteral("位用户正在等待");
    } else if (status == QLatin1String("2")) {
        counted = {QStringLiteral("3")};
        all = {QStringLiteral("3"), QStringLiteral("6")};
        phrase = QStringLiteral("位用户正在拼字");
    } else if (status == QLatin1String("3")) {
        counted = {QStringLiteral("4")};
        all = {QStringLiteral("4"), QStringLiteral("6")};
        phrase = QStringLiteral("位用户已完成");
    } else {
        return {};
    }
    CardSummary out;
    qint64 total = 0;
    for (const RoomUserEntity& member : room.roomUserList) {
        if (counted.contains(statusOf(member)))
            out.members << member;
        if (all.contains(statusOf(member)))
            ++total;
    }
    // Members without a join order go last, in the server's order.
    std::stable_sort(out.members.begin(), out.members.end(),
                     [](const RoomUserEntity& a, const RoomUserEntity& b) {
                         return a.joinIndex.value_or(std::numeric_limits<qint64>::max()) <
                                b.joinIndex.value_or(std::numeric_limits<qint64>::max());
                     });
    const qint64 n = out.members.size();
    // A waiting room is measured against its seats, a started or finished one against the members
    // counted in `total`.
    const qint64 m = status == QLatin1String("1") ? room.maxUserCount.value_or(0) : total;
    // The first arg() fills both places of %1, so the count is passed once.
    out.text = QStringLiteral("%1%2 (%1/%3)").arg(n).arg(phrase).arg(m);
    return out;
}

QString SpellingPageLogic::statusText(const RoomEntity& room) {
    const QString status = room.status.value_or(QString());
    if (status == QLatin1String("1"))
        return QStringLiteral("等待开赛");
    if (status == QLatin1String("2"))
        return QStringLiteral("已开赛");
    if (status == QLatin1String("3"))
        return QStringLiteral("已关闭");
    return {};
}

// A mode other than "1", a missing one included, is read as minutes: target 30 gives "30字" in mode
// "1" and "30分钟" otherwise.
QString SpellingPageLogic::targetText(const RoomEntity& room) {
    const bool words = room.mode.value_or(QString()) == QLatin1String("1");
    return QString::number(room.target.value_or(0)) + (words ? QStringLiteral("字") : QStringLiteral("分钟"));
}

bool SpellingPageLogic::isWaiting(const RoomEntity& room) {
    return room.status.value_or(QString()) == QLatin1String("1");
}

bool SpellingPageLogic::hasPassword(const RoomEntity& room) {
    return !room.password.value_or(QString()).isEmpty();
}

// The user's first seat decides. On another device the strip names that device, or stays blank
// without a name, and the button offers to move the seat here.
std::optional<SpellingPageLogic::OwnSeat> SpellingPageLogic::ownSeat(const RoomEntity& room, qint64 userId,
                                                                     const QString& deviceUuid) {
    for (const RoomUserEntity& member : room.roomUserList) {
        if (member.userId != userId)
            continue;
        const bool here = member.deviceUuid.value_or(QString()) == deviceUuid;
        return OwnSeat{here ? QStringLiteral("本机") : member.deviceName.value_or(QString()),
                       here ? QStringLiteral("进入房间") : QStringLiteral("切换至当前设备")};
    }
    return std::nullopt;
}

int SpellingPageLogic::columnCount(int width) {
    // ceil((width - 15) / 415), at least one.
    const int usable = width - 15;
    // Adding 414 makes the integer division round up: width 1260 gives 1659 / 415 = 3, width 1261
    // gives 1660 / 415 = 4. Widths too small for one column still give 1.
    return std::max(1, (usable + 414) / 415);
}
