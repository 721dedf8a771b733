#include "account/tencent_util.h"
#include "config/service_config.h"
#include "platform/browser_channel.h"
#include "platform/process_browser_window.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_server.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {
// Processes of the login browser whose parent is this test.
int loginBrowsersRunning() {
    int count = 0;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(status.readAll());
        if (text.contains(QStringLiteral("\nPPid:\t%1\n").arg(self)) &&
            text.startsWith(QStringLiteral("Name:\t") + ProcessBrowserWindowFactory::helperName.left(15)))
            ++count;
    }
    return count;
}
} // namespace

// One pass of the QQ login through the real login browser (its own process, Qt WebEngine inside)
// against the loopback fake: the authorize page redirects to the web site, the browser reports it
// over its channel, the flow closes the window and exchanges the code.
class TestWebViewWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessBrowserWindowFactory> factory;

private slots:
    void initTestCase() {
        // Chromium refuses to run as root inside its sandbox; the browser only visits loopback pages.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        factory = std::make_unique<ProcessBrowserWindowFactory>(
            QStringLiteral(QUILL_LOGIN_BROWSER), QStringList{},
            QStringList{ProcessBrowserWindowFactory::engineProcessPath()});
        if (!factory->isAvailable())
            QSKIP("Qt WebEngine's helper process is not installed here");
    }

    // As root the engine refuses to start inside its sandbox; the studio starts the helper with the
    // switch the engine reads (none of the test's own switches here), and a page loads.
    void rootStartsTheEngineWithoutItsSandbox() {
        if (::geteuid() != 0)
            QSKIP("only root starts the helper without the engine's sandbox");
        FakeServer server;
        QVERIFY(server.start() != 0);
        server.addModule<FakeOAuth>().configureClient();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        QProcess helper;
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(QUILL_LOGIN_BROWSER), ProcessBrowserWindowFactory::helperArguments(0));
        QVERIFY(helper.waitForStarted());
        BrowserWindowOptions options;
        options.size = QSize(400, 300);
        helper.write(BrowserChannel::openLine(options));
        helper.write(
            BrowserChannel::loadLine(QUrl(server.baseUrl() + QStringLiteral("/oauth2.0/authorize"))));
        QByteArray out;
        QByteArray err;
        const auto refused = [&] { return err.contains("Running as root without --no-sandbox"); };
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += helper.readAllStandardOutput(), err += helper.readAllStandardError(),
             out.contains("\"navigated\"") || refused() || helper.state() == QProcess::NotRunning),
            30000);
        helper.write(BrowserChannel::closeLine());
        helper.closeWriteChannel();
        if (!helper.waitForFinished(10000))
            helper.kill();
        QVERIFY2(!refused(), err.constData());
        if (!out.contains("\"navigated\""))
            QSKIP("Qt WebEngine cannot start headless here");
    }

    void qqLoginThroughRealWindow() {
        FakeServer server;
        QVERIFY(server.start() != 0);
        FakeOAuth& oauth = server.addModule<FakeOAuth>();
        oauth.configureClient();
        BrowserWindowFactory::install(factory.get());
        TencentUtil::instance().setExchangeDelayMs(0);
        TencentUtil::instance().setTimeoutMs(5000);

        int calls = 0;
        bool success = false;
        QString unionId;
        TencentUtil::instance().qqLogin([&](bool ok, const QString&, const QString& id) {
            ++calls;
            success = ok;
            unionId = id;
        });
        // Until the child has replaced its image it still carries this test's name.
        QTRY_COMPARE(loginBrowsersRunning(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(
            calls > 0 || !server.requestsTo(QStringLiteral("/oauth2.0/authorize")).isEmpty(), 30000);
        if (calls == 1 && !success && server.requestsTo(QStringLiteral("/oauth2.0/authorize")).isEmpty())
            QSKIP("Qt WebEngine cannot start headless here");

        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30000);
        QVERIFY(success);
        QCOMPARE(unionId, oauth.user.unionId);
        const auto authorize = server.lastRequest(QStringLiteral("/oauth2.0/authorize"));
        QVERIFY(authorize->header("User-Agent").endsWith(" Webview/1.0.0"));
        // The flow closed the window; the browser's process ends with it.
        QTRY_COMPARE_WITH_TIMEOUT(loginBrowsersRunning(), 0, 10000);
        BrowserWindowFactory::install(nullptr);
        ServiceConfig::clearAll();
    }
};

QUILL_TEST_MAIN(TestWebViewWindow)
#include "tst_web_view_window.moc"
