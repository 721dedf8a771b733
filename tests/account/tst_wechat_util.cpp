/*
 * Runs the WeChat login from opening the browser window to the callback's answer, with a fake
 * browser and a fake server standing in for the outside world. start begins a login and returns
 * its window; a test then visits the redirect that FakeOAuth::approve builds, the client asks the
 * fake server for the access token, and the outcome lands in an OAuthResult. WechatUtil is a
 * singleton that outlives each test, so init prepares server, configuration and browser factory
 * before any login, and cleanup takes them down in a fixed order.
 */
#include "account/wechat_util.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "support/await_rest.h"
#include "support/fake_browser_window.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/oauth_result.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QUrlQuery>

#include <algorithm>

using quill_test::OAuthResult;
using quill_test::queryKeys;
using quill_test::queryValue;
using quill_test::recorder;

class TestWechatUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    FakeOAuth* oauth = nullptr;
    std::unique_ptr<FakeBrowserWindowFactory> browsers;

    // Returns null unless a window is open and has been given an address, so a caller that has
    // checked the pointer can take loaded.first(). The result is filled in later by the callback
    // and must outlive the login.
    FakeBrowserWindow* start(OAuthResult& result) {
        WechatUtil::instance().wechatLogin(recorder(result));
        FakeBrowserWindow* window = browsers->last();
        return window && !window->isClosed() && !window->loaded.isEmpty() ? window : nullptr;
    }

private slots:
    void init() {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        oauth = &server->addModule<FakeOAuth>();
        oauth->configureClient();
        browsers = std::make_unique<FakeBrowserWindowFactory>();
        WechatUtil::instance().setTimeoutMs(5000);
    }

    void cleanup() {
        // browsers is null after webviewAvailability, hence the empty list. Mixing it with the
        // member makes the conditional yield a copy, so closing a window cannot disturb the list
        // being walked.
        for (const auto& window : browsers ? browsers->windows : QList<QPointer<FakeBrowserWindow>>{}) {
            if (window)
                window->close();
        }
        ServiceConfig::clearAll();
        // The callbacks of a test refer to its locals, which are gone by now, so the singleton is
        // called once more with an empty one while the browser factory still exists.
        WechatUtil::instance().wechatLogin({});
        // A closed window is deleted once its closing has been handled.
        if (browsers)
            QTRY_VERIFY(std::all_of(browsers->windows.cbegin(), browsers->windows.cend(),
                                    [](const QPointer<FakeBrowserWindow>& w) { return w.isNull(); }));
        // The factory goes only after the wait above has seen its windows deleted.
        browsers.reset();
        server.reset();
        ServiceConfig::clearAll();
    }

    void happyPath() {
        RecordingHud hud;
        OAuthResult result;
        FakeBrowserWindow* window = start(result);
        QVERIFY(window);
        QCOMPARE(window->options.title, QStringLiteral("微信登录"));
        QCOMPARE(window->options.size, QSize(360, 450));
        QCOMPARE(window->options.userAgentSuffix, QStringLiteral("Webview/1.0.0"));

        const QUrl authorize = window->loaded.first();
        const QString state = queryValue(QUrlQuery(authorize), "state");
        // The state is read from the address itself, so only its length is pinned here; the full
        // comparison below reuses the value.
        QCOMPARE(state.size(), 32);
        const QString callback = QStringLiteral("http://localhost:%1/wechat").arg(server->port());
        // Compares the whole address, including parameter order and fragment. The callback must be
        // percent-encoded as one value: it begins http%3A%2F%2Flocalhost%3A, followed by the port
        // and %2Fwechat.
        QCOMPARE(authorize.toString(QUrl::FullyEncoded),
                 server->baseUrl() + QStringLiteral("/connect/qrconnect?appid=") + FakeOAuth::wechatAppId +
                     QStringLiteral("&redirect_uri=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(callback)) +
                     QStringLiteral("&response_type=code&scope=snsapi_login&state=") + state +
                     QStringLiteral("#wechat_redirect"));

        // The QQ callback path on the right host is not WeChat's.
        QUrl qqPath = oauth->approve(authorize);
        const QString code = queryValue(QUrlQuery(qqPath), "code");
        // Keeps the genuine redirect before the path is changed. Both addresses carry the same
        // code and state, so the path alone decides that the first visit leaves the window open.
        QUrl back = qqPath;
        qqPath.setPath(QStringLiteral("/lt/connect.php"));
        window->visit(qqPath);
        QVERIFY(!window->isClosed());

        window->visit(back);
        // Closing the window and showing the loading state happen within the visit, so they are
        // checked without waiting; the token exchange needs the event loop and is waited for.
        QVERIFY(window->isClosed());
        QVERIFY(hud.loading);
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(result.success);
        QCOMPARE(result.openId, oauth->user.wechatOpenId);
        QCOMPARE(result.unionId, oauth->user.unionId);

        const auto token = server->lastRequest(QStringLiteral("/sns/oauth2/access_token"));
        QVERIFY(token);
        QCOMPARE(queryKeys(token->query),
                 QStringList({QStringLiteral("appid"), QStringLiteral("secret"), QStringLiteral("code"),
                              QStringLiteral("grant_type")}));
        QCOMPARE(queryValue(token->query, "appid"), FakeOAuth::wechatAppId);
        QCOMPARE(queryValue(token->query, "secret"), FakeOAuth::wechatAppSecret);
        // Ties the exchange to this login: the code sent must be the one from the redirect.
        QCOMPARE(queryValue(token->query, "code"), code);
        QCOMPARE(queryValue(token->query, "grant_type"), QStringLiteral("authorization_code"));
    }

    void failures_data() {
        QTest::addColumn<int>("faultKind"); // FakeFault::Kind; -1 for none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("omitUnionId");
        // No fault is injected here: the exchange itself succeeds, but a reply without a union id
        // still counts as a failed login.
        QTest::newRow("openid only") << -1 << QByteArray() << true;
        QTest::newRow("error object")
            << int(FakeFault::Kind::rawBody) << QByteArray("{\"errcode\":40029,\"errmsg\":\"invalid code\"}")
            << false;
        // The key is present but holds an object, so checking for its presence is not enough; it
        // has to be a string.
        QTest::newRow("unionid of another kind")
            << int(FakeFault::Kind::rawBody) << QByteArray("{\"openid\":\"o\",\"unionid\":{}}") << false;
        QTest::newRow("transport failure") << int(FakeFault::Kind::drop) << QByteArray() << false;
        QTest::newRow("HTTP 500") << int(FakeFault::Kind::httpStatus) << QByteArray() << false;
        QTest::newRow("not JSON") << int(FakeFault::Kind::rawBody) << QByteArray("<html>") << false;
    }

    void failures() {
        QFETCH(int, faultKind);
        QFETCH(QByteArray, body);
        QFETCH(bool, omitUnionId);
        if (faultKind >= 0) {
            FakeFault fault;
            fault.kind = FakeFault::Kind(faultKind);
            fault.body = body;
            // The fault is bound to the token path, so opening the window and approving the login
            // still work and the failure falls on the exchange.
            server->injectFault(QStringLiteral("/sns/oauth2/access_token"), fault);
        }
        oauth->omitUnionId = omitUnionId;
        LogCapture log;
        // Logging has to be on, or the zero counts below would prove nothing.
        LogUtil::enabled = true;
        LogUtil::level = 4;
        OAuthResult result;
        FakeBrowserWindow* window = start(result);
        QVERIFY(window);
        const QUrl back = oauth->approve(window->loaded.first());
        window->visit(back);
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(!result.success);
        QVERIFY(result.openId.isEmpty());
        // A failure is logged by host and path: the application's secret and the user's code that the
        // request address carries never reach the log.
        const QString code = QUrlQuery(back).queryItemValue(QStringLiteral("code"));
        // Searching the log for an empty code would say nothing about a leak, so the code must
        // exist first.
        QVERIFY(!code.isEmpty());
        for (const QString& secret :
             {FakeOAuth::wechatAppSecret, code, QStringLiteral("secret="), QStringLiteral("code=")})
            QCOMPARE(log.count(secret), 0);
        // This row also demands exactly one line naming the path, which shows that the failure was
        // logged at all.
        if (faultKind == int(FakeFault::Kind::httpStatus))
            QCOMPARE(log.count(QStringLiteral("/sns/oauth2/access_token")), 1);
        LogUtil::enabled = false;
    }

    void webviewAvailability() {
        QVERIFY(WechatUtil::isWebviewAvailable());
        browsers->available = false;
        QVERIFY(!WechatUtil::isWebviewAvailable());
        OAuthResult result;
        WechatUtil::instance().wechatLogin([&result](bool success, const QString&, const QString&) {
            ++result.calls;
            result.success = success;
        });
        // Without a webview the callback runs before wechatLogin returns, so no wait is needed.
        QCOMPARE(result.calls, 1);
        QVERIFY(!result.success);
        // A missing factory counts as unavailable too, just like one whose available flag is
        // false.
        browsers.reset();
        QVERIFY(!WechatUtil::isWebviewAvailable());
    }

    // A browser that breaks down fails the login; one the user closes ends it without an answer.
    void browserBreaksDown() {
        OAuthResult result;
        FakeBrowserWindow* window = start(result);
        QVERIFY(window);
        window->crash();
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(!result.success);
        // The crash came before any redirect, so there was no code to exchange and no request may
        // have gone out.
        QVERIFY(server->requestsTo(QStringLiteral("/sns/oauth2/access_token")).isEmpty());

        OAuthResult closedByUser;
        // Held through QPointer because the closed window is deleted later, and the wait below
        // needs to see that.
        QPointer<FakeBrowserWindow> closing = start(closedByUser);
        QVERIFY(closing);
        closing->close();
        QTRY_VERIFY(!closing);
        // Delivers whatever is still queued, so a late answer would be counted before the check
        // for zero calls.
        QVERIFY(quill_test::drainPostedEvents());
        QCOMPARE(closedByUser.calls, 0);
    }

    void qqWindowClosedByWechatFlow() {
        // One login window at a time, whichever service opened it.
        OAuthResult result;
        FakeBrowserWindow* window = start(result);
        QVERIFY(window);
        OAuthResult other;
        // The second login may already have deleted this window, so the check accepts either a
        // null pointer or a closed window.
        QPointer<FakeBrowserWindow> first = window;
        QVERIFY(start(other));
        QVERIFY(!first || first->isClosed());
    }
};

QUILL_TEST_MAIN(TestWechatUtil)
#include "tst_wechat_util.moc"
