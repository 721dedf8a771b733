/*
 * Drives the one shared Account against a fake server and checks the traces a login leaves: the
 * settings store, the login state of WriterDB and the socket actions. Each test function gets its
 * own FakeServer, while Account, Http and the settings store live on between them, so cleanup()
 * has to log out and clear the configuration. Most tests begin with logIn(), which stores a token
 * and then fetches the profile, and go on to change the server's answers or the store.
 * QCoro::waitFor runs each coroutine to its end before the next check.
 */
#include "account/account.h"
#include "account/token_store.h"
#include "config/service_config.h"
#include "data/http/http.h"
#include "data/local/writer_db.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_server.h"
#include "support/test_env.h"

#include <qcoro/qcorotask.h>

using json = nlohmann::ordered_json;

class TestAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Counted by the actions set once in initTestCase() and zeroed by init(), so a test can tell
    // that a login connected exactly once or that a failed one never did.
    int socketConnects = 0;
    int socketCloses = 0;

    Account& account() { return Account::_getInstance(); }

    // A logged-in session against the fake: token stored, profile fetched.
    FakeAccount& logIn() {
        FakeAccount& user =
            server->accounts().addAccount(QStringLiteral("13900000001"), QStringLiteral("pw"));
        // The token is issued for the uuid that Http identifies itself with; deviceCheck() later
        // removes this very device to have the session refused.
        const QString token = server->accounts().login(user, Http::_getInstance().identity().deviceUuid);
        QCoro::waitFor(account().saveToken(token));
        // The argument true marks the fetch that completes a login. If it fails the token is
        // dropped, whereas a failed plain refresh keeps the session.
        const auto error = QCoro::waitFor(account().updateUserInfo(true));
        // QVERIFY2 leaves its function with a bare return, which does not compile in one that
        // returns a reference. The lambda gives it a void function to leave.
        [&] { QVERIFY2(!error, qPrintable(error.value_or(QString()))); }();
        return user;
    }

private slots:
    void initTestCase() {
        // With the keyring off the token goes to the settings store, where the tests can look for
        // it under TokenStore::settingsKey.
        TokenStore::setKeyringEnabled(false);
        HiveUtil::init();
        QVERIFY(HiveUtil::isOpen());
        account().setSocketActions({[this] { ++socketConnects; }, [this] { ++socketCloses; }});
    }

    void init() {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        // Also forgets the close that the logout in the previous cleanup() may have counted.
        socketConnects = socketCloses = 0;
    }

    void cleanup() {
        // The logout runs while the server and its configured address still exist; both are taken
        // away after it.
        QCoro::waitFor(account().clear());
        server.reset();
        ServiceConfig::clearAll();
    }

    void loadCache_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("loggedIn");
        const QString user = QStringLiteral(R"({"id":7,"mobile":"13900000001","nick":"青"})");
        QTest::newRow("token and user") << "t0k" << user << true;
        QTest::newRow("token without user") << "t0k"
                                            << "" << false;
        QTest::newRow("user without token") << "" << user << false;
        QTest::newRow("user text not JSON") << "t0k"
                                            << "{not json" << false;
        QTest::newRow("user text a JSON list") << "t0k"
                                               << "[1]" << false;
        // Well-formed JSON is not enough: without an id the record names no user, so the token
        // beside it does not make a login.
        QTest::newRow("user without id") << "t0k"
                                         << R"({"nick":"青"})" << false;
        // A number written as text is accepted: "7" is expected to come out as the id 7.
        QTest::newRow("id given as text") << "t0k"
                                          << R"({"id":"7"})" << true;
    }
    void loadCache() {
        QFETCH(QString, token);
        QFETCH(QString, user);
        QFETCH(bool, loggedIn);
        // An empty column leaves its key unwritten instead of storing an empty string, so the row
        // shows a store that lacks the key.
        if (!token.isEmpty())
            HiveUtil::setString(TokenStore::settingsKey, token);
        if (!user.isEmpty())
            HiveUtil::setString(Account::userKey, user);
        QCoro::waitFor(account().loadCache());
        QCOMPARE(account().isLogin(), loggedIn);
        if (loggedIn) {
            QCOMPARE(account().user->id, std::optional<qint64>(7));
            QCOMPARE(account().token, std::optional<QString>(token));
        }
    }

    void loginRefreshAndLogout() {
        const FakeAccount& user = logIn();
        QVERIFY(account().isLogin());
        QCOMPARE(account().user->id, std::optional<qint64>(user.id));
        QCOMPARE(socketConnects, 1);
        QCOMPARE(WriterDB::loginState().userId, std::optional<qint64>(user.id));
        QVERIFY(WriterDB::loginState().isLogin);
        const auto request = server->lastRequest(QStringLiteral("/app/user/info"));
        QVERIFY(request);
        QCOMPARE(request->header("Authorization"), "Bearer " + account().token->toUtf8());
        QVERIFY(HiveUtil::getString(Account::userKey).contains(QLatin1String("13900000001")));

        // A restart finds the same session.
        account().token.reset();
        // Only the members in memory are emptied. The store keeps both keys, and loadCache() has
        // to rebuild token and user from them.
        account().user.reset();
        QCoro::waitFor(account().loadCache());
        QVERIFY(account().isLogin());

        QCoro::waitFor(account().clear());
        QCOMPARE(socketCloses, 1);
        QVERIFY(!account().isLogin());
        QVERIFY(!WriterDB::loginState().isLogin);
        QVERIFY(!HiveUtil::containsKey(TokenStore::settingsKey));
        QVERIFY(!HiveUtil::containsKey(Account::userKey));
        // Loading once more shows that the logout left nothing in the store to log in from.
        QCoro::waitFor(account().loadCache());
        QVERIFY(!account().isLogin());
    }

    // Without a keyring the token rests in the settings store: a logged-out token, which the server
    // may still accept, leaves the file with the logout, and a replaced one with the next login.
    // The user's record (mobile number, id) leaves with it.
    void loggedOutTokensLeaveTheStore() {
        // Reads the raw bytes of the file, as a removed value could linger there after its key is
        // gone. A file that does not open reads as empty, so checks that a token is present stand
        // beside those that it is absent.
        const auto stored = [] {
            QFile file(HiveUtil::box()->dataPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        logIn();
        const QByteArray first = account().token->toUtf8();
        QVERIFY(stored().contains(first));
        QVERIFY(stored().contains("13900000001"));
        QCoro::waitFor(account().clear());
        QVERIFY(!stored().contains(first));
        QVERIFY(!stored().contains("13900000001"));

        FakeAccount& user = *server->accounts().byMobile(QStringLiteral("13900000001"));
        const QString second = server->accounts().login(user, Http::_getInstance().identity().deviceUuid);
        QCoro::waitFor(account().saveToken(second));
        const QString third = server->accounts().login(user, Http::_getInstance().identity().deviceUuid);
        // There is no clear() between the two saves, so this save itself has to push the second
        // token out of the file.
        QCoro::waitFor(account().saveToken(third));
        QVERIFY(!stored().contains(first));
        QVERIFY(!stored().contains(second.toUtf8()));
        QVERIFY(stored().contains(third.toUtf8()));
    }

    void updateUserInfoWhileLoggedOutSendsNothing() {
        QCOMPARE(QCoro::waitFor(account().updateUserInfo()), std::optional<QString>(Account::notLoggedIn));
        QCOMPARE(QCoro::waitFor(account().checkDeviceStatus()), std::optional<QString>(Account::notLoggedIn));
        QVERIFY(server->requests().isEmpty());
        // Saving an empty token counts as having none.
        QCoro::waitFor(account().saveToken(QString()));
        QVERIFY(!account().isExistsToken());
    }

    void failedRefreshKeepsTheRecord() {
        logIn();
        const UserEntity before = *account().user;
        // The reply is HTTP 200 with an error status in its body, so only the JSON tells of the
        // failure, and its message becomes the returned error.
        server->injectFault(
            QStringLiteral("/app/user/info"),
            FakeFault{FakeFault::Kind::rawBody, 200, R"({"status":5001,"message":"维护中"})", 1});
        QCOMPARE(QCoro::waitFor(account().updateUserInfo()),
                 std::optional<QString>(QStringLiteral("维护中")));
        QVERIFY(account().isLogin());
        QCOMPARE(account().user->nick, before.nick);
        QCOMPARE(socketConnects, 1);
    }

    void failedFetchAfterLoginDropsTheToken() {
        FakeAccount& user = server->accounts().addAccount(QStringLiteral("13900000002"));
        QCoro::waitFor(account().saveToken(server->accounts().login(user, QStringLiteral("dev"))));
        QVERIFY(HiveUtil::containsKey(TokenStore::settingsKey));
        server->injectFault(QStringLiteral("/app/user/info"),
                            FakeFault{FakeFault::Kind::httpStatus, 502, {}, 1});
        // The token was stored before the profile could be fetched. As this first fetch fails, the
        // token leaves both memory and store, and the socket is never connected.
        QCOMPARE(QCoro::waitFor(account().updateUserInfo(true)),
                 std::optional<QString>(QStringLiteral("坏的响应")));
        QVERIFY(!account().isExistsToken());
        QVERIFY(!HiveUtil::containsKey(TokenStore::settingsKey));
        QCOMPARE(socketConnects, 0);
    }

    void deviceCheck() {
        FakeAccount& user = logIn();
        QCOMPARE(QCoro::waitFor(account().checkDeviceStatus()), std::nullopt);
        const auto request = server->lastRequest(QStringLiteral("/app/device/check"));
        QVERIFY(request && request->signatureValid);
        const json body = request->object();
        QCOMPARE(QString::fromStdString(body.value("deviceUuid", "")),
                 Http::_getInstance().identity().deviceUuid);
        QVERIFY(body.contains("deviceName"));

        // The device was removed elsewhere: the server refuses it and the wrapper reports the
        // expired login once.
        int events = 0;
        auto subscription =
            eventBus().on<TokenInvalidEvent>([&events](const TokenInvalidEvent&) { ++events; });
        server->accounts().removeDevice(user, Http::_getInstance().identity().deviceUuid);
        QCOMPARE(QCoro::waitFor(account().checkDeviceStatus()),
                 std::optional<QString>(QStringLiteral("登录过期，请重新登录")));
        // Waits in the event loop, since the event may arrive only after the call has returned.
        QTRY_COMPARE(events, 1);
    }

    void mergePostsLoginSuccessOnlyWhenLoggedIn() {
        int events = 0;
        auto subscription =
            eventBus().on<LoginSuccessEvent>([&events](const LoginSuccessEvent&) { ++events; });
        QCoro::waitFor(account().mergeData());
        // Waiting for a count of 0 would succeed at once and prove nothing. Draining the bus first
        // means that an event wrongly posted would have been counted by now.
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(events, 0);
        logIn();
        QCoro::waitFor(account().mergeData());
        QTRY_COMPARE(events, 1);
    }
};

QUILL_TEST_MAIN(TestAccount)
#include "tst_account.moc"
