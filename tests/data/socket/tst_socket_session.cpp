#include "account/account.h"
#include "account/token_store.h"
#include "config/service_config.h"
#include "data/http/http.h"
#include "data/socket/socket.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "settings/hive_util.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/test_env.h"

#include <qcoro/qcorotask.h>

// The process's socket driven by the real account session against both sides of the fake server:
// the token the HTTP side issued logs the socket in, a device check from the socket reaches the HTTP
// side, and logging out leaves nothing that reconnects.
class TestSocketSession : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> http;
    std::unique_ptr<FakeSocketServer> realtime;

    Account& account() { return Account::_getInstance(); }
    Socket& socket() { return Socket::_getInstance(); }

    FakeAccount& logIn() {
        FakeAccount& user = http->accounts().addAccount(QStringLiteral("13900000009"), QStringLiteral("pw"));
        const QString token = http->accounts().login(user, Http::_getInstance().identity().deviceUuid);
        QCoro::waitFor(account().saveToken(token));
        const auto error = QCoro::waitFor(account().updateUserInfo(true));
        [&] { QVERIFY2(!error, qPrintable(error.value_or(QString()))); }();
        return user;
    }

private Q_SLOTS:
    void initTestCase() {
        TokenStore::setKeyringEnabled(false);
        HiveUtil::init();
        QVERIFY(HiveUtil::isOpen());
        // Account wires itself into the socket when it is first made.
        (void)account();
        socket().setTiming({60, 2000, 100});
    }

    void init() {
        http = std::make_unique<FakeServer>();
        QVERIFY(http->start() != 0);
        http->useAsApiBase();
        realtime = std::make_unique<FakeSocketServer>();
        QVERIFY(realtime->listen());
        realtime->setLoginCheck([this](const QString& token, const QString& device) {
            const auto session = http->accounts().session(token);
            return session && session->second == device;
        });
        ServiceConfig::setValue(Socket::socketUrlName, realtime->url().toString());
    }

    void cleanup() {
        Http::_getInstance().setTimeouts(Http::defaultTimeoutMs, Http::defaultTimeoutMs);
        QCoro::waitFor(account().clear());
        realtime.reset();
        http.reset();
        ServiceConfig::clearAll();
    }

    void loginConnectsAndLogoutCloses() {
        QVERIFY(socket().connectionState() == ConnectionState::disconnected);
        logIn();
        QTRY_VERIFY(socket().isLoginSuccess());
        const auto logins = realtime->receivedWith(1002);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(QString::fromStdString(logins[0].data["token"].get<std::string>()), *account().token);

        // The server asks for a device check over the socket; it arrives as an HTTP request.
        http->clearRequests();
        realtime->deviceCheck();
        QTRY_VERIFY(http->lastRequest(QStringLiteral("/app/device/check")).has_value());

        QCoro::waitFor(account().clear());
        QVERIFY(socket().connectionState() == ConnectionState::disconnected);
        QTRY_COMPARE(realtime->connectionCount(), 0);
        QTest::qWait(200);
        QCOMPARE(realtime->totalConnections(), 1);
    }

    // A flood of device-check notices costs one check in flight and at most one queued behind it,
    // which goes once the first has ended.
    void deviceCheckNoticesAreCoalesced() {
        logIn();
        QTRY_VERIFY(socket().isLoginSuccess());
        // The first check hangs until the server answers it, however long the flood takes to come
        // in.
        const QString path = QStringLiteral("/app/device/check");
        FakeFault stall;
        stall.kind = FakeFault::Kind::stall;
        stall.times = 1;
        http->injectFault(path, stall);
        http->clearRequests();
        int notices = 0;
        auto counting = eventBus().on<WebSocketReceivedDataEvent>(
            [&](const WebSocketReceivedDataEvent& e) { notices += e.command == Socket::deviceCheck; });
        constexpr int flood = 500;
        for (int i = 0; i < flood; ++i)
            realtime->deviceCheck();
        QTRY_COMPARE(notices, flood);
        QCOMPARE(Http::_getInstance().requestsInFlight(), 1);
        QTRY_COMPARE(http->requestsTo(path).size(), 1);
        http->answerStalled();
        QTRY_COMPARE(http->requestsTo(path).size(), 2);
        QTRY_COMPARE(Http::_getInstance().requestsInFlight(), 0);
        QCOMPARE(http->requestsTo(path).size(), 2);
    }

    // A token whose device was removed no longer logs the socket in; the refusal is final.
    void removedDeviceIsRefused() {
        FakeAccount& user = logIn();
        QTRY_VERIFY(socket().isLoginSuccess());
        realtime->dropAll();
        http->accounts().removeDevice(user, Http::_getInstance().identity().deviceUuid);
        QTRY_COMPARE(realtime->receivedWith(1002).size(), 2);
        QTRY_VERIFY(socket().connectionState() == ConnectionState::disconnected);
        QCOMPARE(socket().isLoginSuccess(), false);
        QTest::qWait(200);
        QCOMPARE(realtime->totalConnections(), 2);
    }
};

QUILL_TEST_MAIN(TestSocketSession)
#include "tst_socket_session.moc"
