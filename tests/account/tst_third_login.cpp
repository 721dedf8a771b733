/*
 * Sends third-party login, bind and unbind requests through the Http singleton to a FakeServer
 * started anew for each test. init points the API base at that server and adds the OAuth module;
 * call then waits for each reply, and the tests check it against the fake's own account records.
 * Http outlives the tests and takes the identity from a callback, so assigning id.token between
 * calls changes the user the next request comes from.
 */
#include "config/service_config.h"
#include "data/http/http.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_server.h"
#include "support/test_env.h"

#include <qcoro/qcorotask.h>

using json = nlohmann::ordered_json;

// The server side of the QQ and WeChat logins as the fake speaks it: thirdLogin answers a token
// for a linked account and empty data for an unknown one; bindThird and unbindThird change the
// user record's flags.
class TestThirdLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Non-owning, and set again by init for each new server; it must not be used once cleanup has
    // reset the server.
    FakeOAuth* oauth = nullptr;
    Http::Identity id;

    ResponseEntity call(const API& api, json body) {
        Http::Request args;
        args.data = std::move(body);
        // waitFor runs a nested event loop until the coroutine finishes, so tests can check
        // replies in straight-line code.
        return QCoro::waitFor(Http::_getInstance().request(api, std::move(args)));
    }

    // Only the kind and the two ids vary between rows; deviceUuid repeats the value init puts into
    // the identity.
    static json loginBody(const char* authType, const char* openId, const char* unionId) {
        json body = json::object();
        body["authType"] = authType;
        body["openId"] = openId;
        body["unionId"] = unionId;
        body["deviceName"] = "desk";
        body["deviceModel"] = "Debian";
        body["deviceUuid"] = "device-1";
        body["deviceVersion"] = "12";
        body["platform"] = 0;
        return body;
    }

private slots:
    void initTestCase() {
        // Registered once for the whole class: the callback reads the member when it is called, so
        // later changes to id need no new registration.
        Http::_getInstance().setIdentitySource([this] { return id; });
    }

    void init() {
        // A failed check returns early from a test and can leave a token behind, so the identity
        // starts empty each time.
        id = {};
        id.deviceUuid = QStringLiteral("device-1");
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        oauth = &server->addModule<FakeOAuth>();
        Http::_getInstance().setTimeouts(5000, 5000);
    }

    void cleanup() {
        server.reset();
        ServiceConfig::clearAll();
    }

    void thirdLogin_data() {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QByteArray>("authType");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("token");
        QTest::newRow("linked QQ account") << true << QByteArray("1") << qint64(200) << true;
        QTest::newRow("unknown account") << false << QByteArray("1") << qint64(200) << false;
        // The link is stored under kind "1" and looked up under "2" with the same union id, so the
        // kind has to be part of the match.
        QTest::newRow("linked for QQ, asked for WeChat") << true << QByteArray("2") << qint64(200) << false;
        QTest::newRow("unknown kind") << true << QByteArray("9") << qint64(400) << false;
    }

    void thirdLogin() {
        QFETCH(bool, linked);
        QFETCH(QByteArray, authType);
        QFETCH(qint64, status);
        QFETCH(bool, token);
        FakeAccount& account = server->accounts().addAccount(QStringLiteral("13800000001"));
        if (linked)
            oauth->link(account, QStringLiteral("1"), QStringLiteral("union-1"));
        const ResponseEntity reply =
            call(API::authThirdLogin, loginBody(authType.constData(), "open-1", "union-1"));
        QCOMPARE(reply.status, status);
        // The order matters: data may be absent, and get<std::string> throws on any other JSON
        // type, so both are ruled out before the text is read.
        const bool hasToken =
            reply.data && reply.data->is_string() && !reply.data->get<std::string>().empty();
        QCOMPARE(hasToken, token);
        if (status == 200 && !token)
            QVERIFY(reply.data &&
                    reply.data->is_string()); // "" rather than absent: the client binds a mobile then
        if (token)
            QVERIFY(server->accounts().session(QString::fromStdString(reply.data->get<std::string>())));
    }

    void bindAndUnbind() {
        FakeAccount& account = server->accounts().addAccount(QStringLiteral("13800000002"));
        id.token = server->accounts().login(account, id.deviceUuid);

        json bind = json::object();
        bind["authType"] = "2";
        bind["openId"] = "wx-open";
        bind["unionId"] = "union-2";
        QCOMPARE(call(API::userBindThird, bind).status, 200);
        // Comparing with json(true) demands a boolean; the number 1 would not be equal.
        QVERIFY(account.userJson()["openWX"] == json(true));
        QCOMPARE(oauth->linkedAccount(QStringLiteral("2"), QStringLiteral("union-2")), &account);

        // Another user cannot take the same WeChat account.
        FakeAccount& other = server->accounts().addAccount(QStringLiteral("13800000003"));
        // Only the token changes and the body stays the same, so the refusal comes from the union
        // id already being linked to the first account.
        id.token = server->accounts().login(other, id.deviceUuid);
        const ResponseEntity taken = call(API::userBindThird, bind);
        QCOMPARE(taken.status, 400);
        QCOMPARE(taken.message, FakeOAuth::alreadyBound);

        id.token = server->accounts().login(account, id.deviceUuid);
        json unbind = json::object();
        unbind["authType"] = "2";
        QCOMPARE(call(API::userUnbindThird, unbind).status, 200);
        QVERIFY(account.userJson()["openWX"] == json(false));
        QVERIFY(!oauth->linkedAccount(QStringLiteral("2"), QStringLiteral("union-2")));

        // The same body was accepted a moment ago with a token; without one the answer has to be
        // 401.
        id.token.clear();
        QCOMPARE(call(API::userUnbindThird, unbind).status, 401);
    }
};

QUILL_TEST_MAIN(TestThirdLogin)
#include "tst_third_login.moc"
