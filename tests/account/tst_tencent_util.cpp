/*
 * Runs the QQ login of TencentUtil from the authorize page to the user's ids, with fake browser
 * windows and a fake OAuth service. start() begins a flow, oauth->approve() returns the redirect
 * that a consenting user would get, and window->visit() shows it to the flow. An accepted redirect
 * closes the window, its code is exchanged at the token address, the ids are asked for at the me
 * address, and the OAuthResult records the answer. TencentUtil is one shared instance, so
 * cleanup() must end whatever flow a test leaves behind.
 */
#include "account/tencent_util.h"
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

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

using quill_test::OAuthResult;
using quill_test::queryKeys;
using quill_test::queryValue;
using quill_test::recorder;

namespace {
// Every window of the flows deleted: a closed window goes once its closing has been handled, so
// nothing it reported is still on its way.
bool windowsGone(const FakeBrowserWindowFactory& browsers) {
    // A QPointer becomes null when its object is destroyed, so this asks for more than closed
    // windows. With no windows at all it is true as well.
    return std::all_of(browsers.windows.cbegin(), browsers.windows.cend(),
                       [](const QPointer<FakeBrowserWindow>& w) { return w.isNull(); });
}
} // namespace

class TestTencentUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Refers to a module that belongs to the server, so it is valid only while that server lives;
    // init() sets it anew.
    FakeOAuth* oauth = nullptr;
    std::unique_ptr<FakeBrowserWindowFactory> browsers;

    // Holds the port of the running server, so it is built on demand. The same address must appear
    // in the authorize request and again in the token request.
    QString callbackAddress() const {
        return QStringLiteral("http://localhost:%1/lt/connect.php?mod=login").arg(server->port());
    }

    // Starts a flow and returns its window (checked to be open on the authorize page).
    FakeBrowserWindow* start(OAuthResult& result) {
        TencentUtil::instance().qqLogin(recorder(result));
        FakeBrowserWindow* window = browsers->last();
        // A window that is already closed or has loaded nothing is reported as nullptr, just like
        // a missing one, so one QVERIFY in the caller covers all three cases.
        if (window && (window->isClosed() || window->loaded.isEmpty()))
            return nullptr;
        return window;
    }

private slots:
    void init() {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        oauth = &server->addModule<FakeOAuth>();
        oauth->configureClient();
        browsers = std::make_unique<FakeBrowserWindowFactory>();
        // Sets the pause back for each test, since supersededExchangeAnswersNobody() lengthens it
        // on the shared instance.
        TencentUtil::instance().setExchangeDelayMs(0);
        TencentUtil::instance().setTimeoutMs(5000);
    }

    void cleanup() {
        // Leaves no window open and no flow able to answer the next test.
        for (const auto& window : browsers->windows) {
            // Windows that were closed during the test may be deleted already, which leaves a null
            // entry in the list.
            if (window)
                window->close();
        }
        // Must come before the call below: without configuration qqLogin() opens no window, yet it
        // still takes the place of the flow that was running, whose late answer then goes to
        // nobody.
        ServiceConfig::clearAll();
        TencentUtil::instance().qqLogin({});
        // The factory and the server are released only after the last window is gone, so a closing
        // still being handled finds both in place.
        QTRY_VERIFY(windowsGone(*browsers));
        browsers.reset();
        server.reset();
        ServiceConfig::clearAll();
        LogUtil::enabled = false;
    }

    void happyPath() {
        RecordingHud hud;
        OAuthResult result;
        FakeBrowserWindow* window = start(result);
        QVERIFY(window);

        const BrowserWindowOptions& options = window->options;
        QCOMPARE(options.title, QStringLiteral("QQ登录"));
        QCOMPARE(options.size, QSize(500, 450));
        QCOMPARE(options.titleBarHeight, 10);
        QCOMPARE(options.titleBarTopInset, 0);
        QVERIFY(!options.openMaximized);
        QCOMPARE(options.userAgentSuffix, QStringLiteral("Webview/1.0.0"));
        // Only the end is compared, because the folder above it depends on the machine.
        QVERIFY(options.userDataFolder.endsWith(QStringLiteral("/quill_desktop_webview_window")));

        // The exact authorize address: keys in order, the callback address encoded as one value.
        const QUrl authorize = window->loaded.first();
        const QString state = queryValue(QUrlQuery(authorize), "state");
        // 32 hexadecimal digits make 128 bits. The value differs from flow to flow, so it is read
        // from the address and put into the expected text.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(state).hasMatch());
        const QString expected = server->baseUrl() + QStringLiteral("/oauth2.0/authorize?client_id=") +
                                 FakeOAuth::qqClientId + QStringLiteral("&redirect_uri=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(callbackAddress())) +
                                 QStringLiteral("&response_type=code&scope=get_user_info&state=") + state;
        QCOMPARE(authorize.toString(QUrl::FullyEncoded), expected);

        // Pages on the way count for nothing.
        window->visit(QUrl(server->baseUrl() + QStringLiteral("/oauth2.0/show?which=login")));
        QVERIFY(!window->isClosed());

        // Stands for the user's consent: the returned address carries a fresh code together with
        // the state of this flow.
        const QUrl back = oauth->approve(authorize);
        const QString code = queryValue(QUrlQuery(back), "code");
        QVERIFY(!code.isEmpty());
        window->visit(back);
        QVERIFY(window->isClosed());
        // The window closes at once while the exchange is still to come, so the loading display is
        // checked here, before the next line lets the event loop run.
        QVERIFY(hud.loading);
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(result.success);
        QCOMPARE(result.openId, oauth->user.qqOpenId);
        QCOMPARE(result.unionId, oauth->user.unionId);

        const auto token = server->lastRequest(QStringLiteral("/oauth2.0/token"));
        QVERIFY(token);
        // Compares the whole list of keys in order, so an extra or a missing parameter fails as
        // well.
        QCOMPARE(queryKeys(token->query),
                 QStringList({QStringLiteral("client_id"), QStringLiteral("client_secret"),
                              QStringLiteral("code"), QStringLiteral("grant_type"),
                              QStringLiteral("redirect_uri"), QStringLiteral("fmt")}));
        QCOMPARE(queryValue(token->query, "client_id"), FakeOAuth::qqClientId);
        QCOMPARE(queryValue(token->query, "client_secret"), FakeOAuth::qqClientSecret);
        QCOMPARE(queryValue(token->query, "code"), code);
        QCOMPARE(queryValue(token->query, "grant_type"), QStringLiteral("authorization_code"));
        // OAuth requires the address sent with the code to equal the one from the authorize
        // request.
        QCOMPARE(queryValue(token->query, "redirect_uri"), callbackAddress());
        // Asks for plain JSON. A reply wrapped in callback( ) is one of the failures tested below.
        QCOMPARE(queryValue(token->query, "fmt"), QStringLiteral("json"));

        const auto me = server->lastRequest(QStringLiteral("/oauth2.0/me"));
        QVERIFY(me);
        QCOMPARE(queryKeys(me->query), QStringList({QStringLiteral("access_token"), QStringLiteral("fmt"),
                                                    QStringLiteral("unionid")}));
        QVERIFY(queryValue(me->query, "access_token").startsWith(QStringLiteral("AT")));
        // Asks for the union id as well; a reply without it does not count as a login, as the "me
        // without unionid" row shows.
        QCOMPARE(queryValue(me->query, "unionid"), QStringLiteral("1"));

        // Once the window that gave the code is gone, no second answer can come.
        QTRY_VERIFY(windowsGone(*browsers));
        // Handles whatever is still queued, so that a second answer would show up in the count
        // that follows.
        QVERIFY(quill_test::drainPostedEvents());
        QCOMPARE(result.calls, 1);
        QCOMPARE(server->requestsTo(QStringLiteral("/oauth2.0/token")).size(), 1);
    }

    // Addresses that must not end the flow, against a public web host; the real callback then
    // still does.
    void ignoredAddresses_data() {
        QTest::addColumn<QString>("address"); // %1 = code, %2 = state
        QTest::newRow("other host") << QStringLiteral(
            "https://elsewhere.test/lt/connect.php?code=%1&state=%2");
        QTest::newRow("host containing it")
            << QStringLiteral("https://evilwriter.example/lt/connect.php?code=%1&state=%2");
        // A comparison of the beginning only would let this one through.
        QTest::newRow("host starting with it")
            << QStringLiteral("https://writer.example.evil.test/lt/connect.php?code=%1&state=%2");
        QTest::newRow("plain http") << QStringLiteral(
            "http://writer.example/lt/connect.php?code=%1&state=%2");
        // The callback address names no port, which means 443 for https, so 8443 is a different
        // origin.
        QTest::newRow("other port") << QStringLiteral(
            "https://writer.example:8443/lt/connect.php?code=%1&state=%2");
        // The path must match as a whole; this one merely begins with the right one.
        QTest::newRow("other path") << QStringLiteral(
            "https://writer.example/lt/connect.phpx?code=%1&state=%2");
        QTest::newRow("WeChat path") << QStringLiteral("https://writer.example/wechat?code=%1&state=%2");
        // Everything but the state fits. The real state goes into the unrelated parameter s,
        // because both %1 and %2 must occur in each row for arg() to fill them.
        QTest::newRow("wrong state") << QStringLiteral(
            "https://writer.example/lt/connect.php?code=%1&state=0123456789abcdef0123456789abcdef&s=%2");
        // Here x takes up the real state, again only to give %2 a place.
        QTest::newRow("no state") << QStringLiteral("https://writer.example/lt/connect.php?code=%1&x=%2");
    }

    void ignoredAddresses() {
        QFETCH(QString, address);
        // Replaces the local host before the flow starts, so the authorize address, and with it
        // the redirect, is built for https and this name.
        ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("writer.example"));
        RecordingHud hud;
        OAuthResult result;
        FakeBrowserWindow* window = start(result);
        QVERIFY(window);
        const QUrl back = oauth->approve(window->loaded.first());
        const QUrlQuery backQuery(back);
        const QString code = queryValue(backQuery, "code");
        const QString state = queryValue(backQuery, "state");

        window->visit(QUrl(address.arg(code, state)));
        // The checks below are about things that must not happen, so all that the visit may have
        // queued is handled first.
        QVERIFY(quill_test::drainPostedEvents());
        QVERIFY(!window->isClosed());
        QVERIFY(!hud.loading);
        QCOMPARE(result.calls, 0);
        QVERIFY(server->requestsTo(QStringLiteral("/oauth2.0/token")).isEmpty());

        // A host below the web site's counts.
        QUrl sub = back;
        // Only the host changes; code and state stay those of the flow. The ignored address must
        // therefore have used up neither the window nor the state.
        sub.setHost(QStringLiteral("www.writer.example"));
        window->visit(sub);
        QVERIFY(window->isClosed());
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(result.success);
        // The one exchange is the callback's: the ignored address started none before it.
        QCOMPARE(server->requestsTo(QStringLiteral("/oauth2.0/token")).size(), 1);
    }

    void failures_data() {
        QTest::addColumn<QString>("faultPath");
        // Kept as int, since -1 is the mark for no fault and FakeFault::Kind has no such value.
        QTest::addColumn<int>("faultKind"); // FakeFault::Kind; -1 for none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("omitUnionId");
        QTest::addColumn<bool>("dropCode");
        // Tells how far the flow gets: a failed exchange must end it before the user's ids are
        // asked for, while the later failures happen in that second request.
        QTest::addColumn<bool>("expectMe");

        const int raw = int(FakeFault::Kind::rawBody);
        const QString token = QStringLiteral("/oauth2.0/token");
        const QString me = QStringLiteral("/oauth2.0/me");
        QTest::newRow("token reply without access_token")
            << token << raw << QByteArray("{\"error\":100019,\"error_description\":\"bad code\"}") << false
            << false << false;
        // Valid JSON that even contains the expected word, but as a list element and not as a key.
        QTest::newRow("token reply not an object")
            << token << raw << QByteArray("[\"access_token\"]") << false << false << false;
        QTest::newRow("token reply not JSON")
            << token << raw << QByteArray("callback( {} );") << false << false << false;
        // An empty token is treated like a missing one, so no request is made with it.
        QTest::newRow("empty access_token")
            << token << raw << QByteArray("{\"access_token\":\"\"}") << false << false << false;
        QTest::newRow("token transport failure")
            << token << int(FakeFault::Kind::drop) << QByteArray() << false << false << false;
        QTest::newRow("token HTTP 500")
            << token << int(FakeFault::Kind::httpStatus) << QByteArray() << false << false << false;
        QTest::newRow("redirect without code") << QString() << -1 << QByteArray() << false << true << false;
        // The openid alone is not enough: both ids are needed for success.
        QTest::newRow("me without unionid") << QString() << -1 << QByteArray() << true << false << true;
        // The key is present, but null must not pass as an id or turn into text.
        QTest::newRow("me with openid null")
            << me << raw << QByteArray("{\"openid\":null,\"unionid\":\"u\"}") << false << false << true;
        QTest::newRow("me transport failure")
            << me << int(FakeFault::Kind::drop) << QByteArray() << false << false << true;
        QTest::newRow("me HTTP 500") << me << int(FakeFault::Kind::httpStatus) << QByteArray() << false
                                     << false << true;
    }

    void failures() {
        QFETCH(QString, faultPath);
        QFETCH(int, faultKind);
        QFETCH(QByteArray, body);
        QFETCH(bool, omitUnionId);
        QFETCH(bool, dropCode);
        QFETCH(bool, expectMe);
        if (faultKind >= 0) {
            FakeFault fault;
            fault.kind = FakeFault::Kind(faultKind);
            fault.body = body;
            server->injectFault(faultPath, fault);
        }
        oauth->omitUnionId = omitUnionId;
        LogCapture log;
        // Logging has to be on before the flow starts, or the zero counts at the end would hold
        // for an empty log.
        LogUtil::enabled = true;
        LogUtil::level = 4;

        OAuthResult result;
        FakeBrowserWindow* window = start(result);
        QVERIFY(window);
        QUrl back = oauth->approve(window->loaded.first());
        if (dropCode) {
            QUrlQuery query(back);
            query.removeAllQueryItems(QStringLiteral("code"));
            back.setQuery(query);
        }
        window->visit(back);
        // A failure is answered exactly once and with both ids empty, so a caller never sees half
        // a result.
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(!result.success);
        QVERIFY(result.openId.isEmpty());
        QVERIFY(result.unionId.isEmpty());
        QCOMPARE(server->requestsTo(QStringLiteral("/oauth2.0/me")).isEmpty(), !expectMe);
        // A redirect that has the right state but no code still ends the window's part of the
        // flow. The exchange is sent with an empty code, and its failure is what the caller hears
        // of.
        if (dropCode)
            QCOMPARE(queryValue(server->lastRequest(QStringLiteral("/oauth2.0/token"))->query, "code"),
                     QString());
        // A failure is logged by host and path: the client secret, the user's code and the access
        // token that the request addresses carry never reach the log.
        for (const QString& secret : {FakeOAuth::qqClientSecret, QStringLiteral("client_secret"),
                                      QStringLiteral("code="), QStringLiteral("access_token=")})
            QCOMPARE(log.count(secret), 0);
        // The positive counterpart to the zero counts: the failing path is logged once, which also
        // proves that the capture was working.
        if (faultKind == int(FakeFault::Kind::httpStatus))
            QCOMPARE(log.count(faultPath), 1);
    }

    void windowClosedEarly() {
        LogCapture log;
        LogUtil::enabled = true;
        LogUtil::level = 4;
        OAuthResult result;
        // A QPointer, because the window is deleted during the test and the pointer has to notice
        // it.
        QPointer<FakeBrowserWindow> window = start(result);
        QVERIFY(window);
        // The consent is given but never shown to the window, so the code exists and must remain
        // unused.
        const QUrl back = oauth->approve(window->loaded.first());
        window->close();      // the user closes it
        QTRY_VERIFY(!window); // deleted once closed
        QVERIFY(quill_test::drainPostedEvents());
        // Closing the window is neither a success nor a failure: the callback is not called at
        // all, and only the log tells of it.
        QCOMPARE(result.calls, 0);
        QCOMPARE(log.count(QStringLiteral("关闭弹窗")), 1);
        QVERIFY(server->requestsTo(QStringLiteral("/oauth2.0/token")).isEmpty());
    }

    void newFlowClosesOldWindow() {
        OAuthResult first;
        QPointer<FakeBrowserWindow> old = start(first);
        QVERIFY(old);
        // Carries the state of the first flow. It is used twice below, on the old window and on
        // the new one.
        const QUrl oldBack = oauth->approve(old->loaded.first());

        OAuthResult second;
        FakeBrowserWindow* current = start(second);
        QVERIFY(current);
        // If the old window is deleted already, old is null and the comparison still holds.
        QVERIFY(current != old.data());
        QVERIFY(!old || old->isClosed());
        // The old window may be deleted at once or a little later; both are accepted, and it is
        // visited only while it exists.
        if (old)
            old->visit(oldBack); // a closed window's late redirect goes nowhere
        QTRY_VERIFY(!old);
        QVERIFY(quill_test::drainPostedEvents());
        QCOMPARE(first.calls, 0);
        QCOMPARE(second.calls, 0);
        QVERIFY(server->requestsTo(QStringLiteral("/oauth2.0/token")).isEmpty());

        // The old flow's state does not open the new window either.
        current->visit(oldBack);
        // Host and path of that address are right, so it is the state alone that keeps the window
        // open.
        QVERIFY(!current->isClosed());

        // Refusing the foreign redirect has not harmed the running flow: its own redirect still
        // completes it.
        current->visit(oauth->approve(current->loaded.first()));
        QTRY_COMPARE(second.calls, 1);
        QVERIFY(second.success);
        QCOMPARE(first.calls, 0);
        QCOMPARE(server->requestsTo(QStringLiteral("/oauth2.0/token")).size(), 1);
    }

    void supersededExchangeAnswersNobody() {
        // Leaves 40 ms between the redirect and the exchange, room enough to start the second flow
        // in between.
        TencentUtil::instance().setExchangeDelayMs(40);
        OAuthResult first;
        FakeBrowserWindow* window = start(first);
        QVERIFY(window);
        window->visit(oauth->approve(window->loaded.first()));
        // The first flow no longer has a window to close, so starting another cannot stop it that
        // way; only a check before the answer can.
        QVERIFY(window->isClosed());

        LogCapture log;
        LogUtil::enabled = true;
        LogUtil::level = 4;
        OAuthResult second;
        QVERIFY(start(second)); // during the pause before the exchange
        // The first exchange runs to its end, and finds its flow replaced.
        QTRY_COMPARE(log.count(QStringLiteral("已被新的登录取代")), 1);
        // One request for the ids shows that the old exchange was not cut short: it ran through
        // both requests and was discarded only at the end.
        QCOMPARE(server->requestsTo(QStringLiteral("/oauth2.0/me")).size(), 1);
        QCOMPARE(first.calls, 0);
        // The second flow is still waiting on its authorize page and must not receive the first
        // one's ids.
        QCOMPARE(second.calls, 0);
    }

    void unavailable_data() {
        // Each row leaves out a single value while init() has set up the rest, so every one of
        // them is shown to be required by itself.
        QTest::addColumn<QString>("missing"); // a configuration value left out; empty: no browser
        QTest::newRow("client id") << TencentUtil::clientIdName;
        QTest::newRow("client secret") << TencentUtil::clientSecretName;
        QTest::newRow("service address") << TencentUtil::serviceUrlName;
        QTest::newRow("web host") << ServiceConfig::webHostName;
        QTest::newRow("no browser") << QString();
    }

    void unavailable() {
        QFETCH(QString, missing);
        if (missing.isEmpty())
            browsers->available = false;
        else
            ServiceConfig::setValue(missing, QString());
        OAuthResult result;
        TencentUtil::instance().qqLogin(recorder(result));
        // Checked without waiting: when the login cannot start, the callback has run before
        // qqLogin() returns.
        QCOMPARE(result.calls, 1);
        QVERIFY(!result.success);
        QVERIFY(browsers->windows.isEmpty());
    }

    void insecureServiceAddressRefused() {
        // The client secret travels in the query: never in the clear to another machine.
        ServiceConfig::setValue(TencentUtil::serviceUrlName, QStringLiteral("http://oauth.example"));
        // No address is built at all, so a flow would fail before it opens a window.
        QVERIFY(!TencentUtil::authorizeUrl(QStringLiteral("s")));
        // A name with a path is not a host. The service address is valid from the next line on, so
        // the second refusal is due to this value alone.
        ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("writer.example/path"));
        ServiceConfig::setValue(TencentUtil::serviceUrlName, QStringLiteral("https://oauth.example/"));
        QVERIFY(!TencentUtil::authorizeUrl(QStringLiteral("s")));
        // With both values in order the same call succeeds, which shows that the refusals came
        // from the values and not from the state "s".
        ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("writer.example"));
        const auto url = TencentUtil::authorizeUrl(QStringLiteral("s"));
        QVERIFY(url);
        // The configured address ends in a slash, and the result must still have a single one
        // before oauth2.0.
        QVERIFY(url->toString(QUrl::FullyEncoded)
                    .startsWith(QStringLiteral("https://oauth.example/oauth2.0/authorize?client_id=")));
        // For a public host the callback is https without a port, unlike the local one with http
        // and a port. The closing "&" in the expected text shows that mod=login stays inside the
        // value.
        QVERIFY(url->toString(QUrl::FullyEncoded)
                    .contains(QStringLiteral(
                        "redirect_uri=https%3A%2F%2Fwriter.example%2Flt%2Fconnect.php%3Fmod%3Dlogin&")));
    }
};

QUILL_TEST_MAIN(TestTencentUtil)
#include "tst_tencent_util.moc"
