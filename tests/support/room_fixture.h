#pragma once

#include "account/account.h"
#include "account/token_store.h"
#include "config/service_config.h"
#include "data/socket/socket.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_rooms.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/recording_hud.h"
#include "support/recording_room_presenter.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

namespace quill_test {

// Time for the session's waits that a test moves by hand: callbacks run when the clock passes their
// due time, in due order (those scheduled for the same time in scheduling order).
class VirtualScheduler {
public:
    SpellingLogic::Scheduler scheduler() {
        return [this](int ms, std::function<void()> callback) {
            pending_.emplace(std::make_pair(now_ + ms, seq_++), std::move(callback));
        };
    }
    void advance(qint64 ms) {
        const qint64 end = now_ + ms;
        while (!pending_.empty() && pending_.begin()->first.first <= end) {
            auto node = pending_.extract(pending_.begin());
            now_ = node.key().first;
            node.mapped()();
        }
        now_ = end;
    }
    qint64 now() const { return now_; }
    int pending() const { return int(pending_.size()); }

private:
    qint64 now_ = 0;
    quint64 seq_ = 0;
    std::map<std::pair<qint64, quint64>, std::function<void()>> pending_;
};

// Both sides of the fake server with rooms, the process's account signed in as "me" with its socket
// logged in, and a fresh session registered as start-up registers it (with a virtual scheduler and a
// recording screen). Call initOnce from initTestCase, start from init and stop from cleanup.
struct RoomFixture {
    std::unique_ptr<FakeServer> http;
    std::unique_ptr<FakeSocketServer> realtime;
    FakeRooms* rooms = nullptr;
    FakeAccount* me = nullptr;
    std::unique_ptr<RecordingHud> hud;
    VirtualScheduler clock;
    RoomScreenLog screen;
    SpellingLogic* logic = nullptr;
    QList<RoomEventType> roomEvents;
    int listUpdates = 0;
    EventBus::Subscription roomSub;
    EventBus::Subscription listSub;

    // `openHive` false when the test opened the settings store already (a dialog host does).
    static void initOnce(const QString& name, bool openHive = true) {
        TokenStore::setKeyringEnabled(false);
        if (openHive) {
            const QString folder = QDir::tempPath() + QLatin1Char('/') + name;
            QDir(folder).removeRecursively();
            HiveUtil::initAt(folder);
        }
        (void)Account::_getInstance();
        Socket::_getInstance().setTiming({60'000, 2000, 100});
    }

    Socket& socket() { return Socket::_getInstance(); }

    // Starts the servers and the session; signs in and waits for the socket login when `signIn`.
    bool start(bool signIn = true) {
        clock = {};
        screen = {};
        roomEvents.clear();
        listUpdates = 0;
        http = std::make_unique<FakeServer>();
        if (http->start() == 0)
            return false;
        http->useAsApiBase();
        realtime = std::make_unique<FakeSocketServer>();
        if (!realtime->listen())
            return false;
        realtime->setLoginCheck([this](const QString& token, const QString& device) {
            const auto session = http->accounts().session(token);
            return session && session->second == device;
        });
        rooms = &http->addModule<FakeRooms>(realtime.get());
        ServiceConfig::setValue(Socket::socketUrlName, realtime->url().toString());
        hud = std::make_unique<RecordingHud>();

        logic = ControllerRegistry::instance().put(new SpellingLogic, {}, true);
        logic->setScheduler(clock.scheduler());
        logic->setPresenter(std::make_shared<RecordingRoomPresenter>(screen));
        roomSub = eventBus().on<RoomEvent>([this](const RoomEvent& e) { roomEvents << e.type; });
        listSub =
            eventBus().on<RoomListNeedUpdateEvent>([this](const RoomListNeedUpdateEvent&) { ++listUpdates; });

        me = &http->accounts().addAccount(QStringLiteral("13900000001"), QStringLiteral("pw"),
                                          QStringLiteral("我"));
        if (!signIn)
            return true;
        const QString token =
            http->accounts().login(*me, SpellingLogic::deviceUuid(), QStringLiteral("本机电脑"));
        awaitTask(Account::_getInstance().saveToken(token));
        if (awaitTask(Account::_getInstance().updateUserInfo(true)))
            return false;
        return QTest::qWaitFor([this] { return socket().isLoginSuccess(); }, 3000);
    }

    void stop() {
        awaitTask(Account::_getInstance().clear());
        roomSub.cancel();
        listSub.cancel();
        ControllerRegistry::instance().remove<SpellingLogic>({}, true);
        logic = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rooms = nullptr;
        realtime.reset();
        http.reset();
        hud.reset();
        ServiceConfig::clearAll();
    }

    // Another member, signed in on a device of its own (driven through FakeRooms, not a studio).
    FakeAccount& member(const QString& mobile, const QString& nick) {
        FakeAccount& a = http->accounts().addAccount(mobile, QStringLiteral("pw"), nick);
        http->accounts().login(a, QStringLiteral("device-") + mobile, nick + QStringLiteral("的电脑"));
        return a;
    }
    QString deviceOf(const FakeAccount& a) const { return QStringLiteral("device-") + a.mobile; }

    // A waiting room owned by `owner` (another member) with `me` joined through the session.
    qint64 roomWithMe(FakeAccount& owner, FakeRooms::Room fields = {}) {
        if (fields.name.isEmpty())
            fields.name = owner.nick + QStringLiteral("的房间");
        qint64 id = 0;
        rooms->create(owner, deviceOf(owner), fields, &id);
        const auto lines = logic->roomMessageList().size();
        awaitTask(logic->joinRoom(id));
        // The server's "joined" notice follows the reply over the socket; a case that counts what
        // arrives afterwards must not see it arrive late.
        (void)QTest::qWaitFor([&] { return logic->roomMessageList().size() > lines; }, 2000);
        settle();
        return id;
    }

    // Until what is on its way has arrived: the bus events posted so far, every frame the realtime
    // server sent before the call (a heartbeat sent now is answered after them, as one connection
    // keeps the order of its frames both ways), and the requests they started. A case that checks
    // that something did not happen looks after this.
    void settle() {
        QVERIFY(awaitRequestsAtRest());
        if (realtime && realtime->answersHeartbeats() &&
            socket().connectionState() == ConnectionState::connected) {
            socket().sendPacket(Packet::createPacket(nlohmann::ordered_json::object(), Socket::heartbeat));
            const quint64 asked = socket().sentSerial();
            QTRY_VERIFY_WITH_TIMEOUT(socket().answeredSerial() >= asked ||
                                         socket().connectionState() != ConnectionState::connected,
                                     20000);
        }
        QVERIFY(awaitRequestsAtRest());
    }

    // Until the realtime server has received every frame this client has sent so far, also those
    // that events posted so far send: a marked heartbeat sent after them arrives after them, since
    // one connection keeps the order of its frames. Without a connection nothing has gone out.
    void flushFrames() {
        QVERIFY(drainEventBus());
        if (socket().connectionState() != ConnectionState::connected)
            return;
        const qint64 mark = ++frameMarks_;
        socket().sendPacket(Packet::createPacket({{"mark", mark}}, Socket::heartbeat));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(realtime->received().begin(), realtime->received().end(),
                                             [mark](const Packet& p) {
                                                 return p.command == Socket::heartbeat &&
                                                        p.data.is_object() &&
                                                        p.data.value("mark", qint64(0)) == mark;
                                             }),
                                 20000);
    }
    qint64 frameMarks_ = 0;
};

} // namespace quill_test
