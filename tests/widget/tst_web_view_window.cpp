#include "account/tencent_util.h"
#include "config/service_config.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_server.h"
#include "support/test_env.h"
#include "widget/web_view_window.h"

#include <QWebEnginePage>
#include <QWebEngineView>

// One pass of the QQ login through the real browser window against the loopback fake: the
// authorize page redirects to the web site, the window reports it, the flow exchanges the code.
class TestWebViewWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Chromium refuses to run as root inside its sandbox; these tests only visit loopback pages.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        WebViewWindowFactory factory;
        if (!factory.isAvailable())
            QSKIP("Qt WebEngine's helper process is not installed here");
    }

    void qqLoginThroughRealWindow() {
        FakeServer server;
        QVERIFY(server.start() != 0);
        FakeOAuth& oauth = server.addModule<FakeOAuth>();
        oauth.configureClient();
        WebViewWindowFactory::installDefault();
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

        QWebEngineView* view = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowTitle() == QStringLiteral("QQ登录"))
                view = window->findChild<QWebEngineView*>();
        }
        QVERIFY(view);
        bool crashed = false;
        connect(view->page(), &QWebEnginePage::renderProcessTerminated, this,
                [&crashed](QWebEnginePage::RenderProcessTerminationStatus, int) { crashed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(calls > 0 || crashed ||
                                     !server.requestsTo(QStringLiteral("/oauth2.0/authorize")).isEmpty(),
                                 30000);
        if (calls == 0 && server.requestsTo(QStringLiteral("/oauth2.0/authorize")).isEmpty())
            QSKIP("Qt WebEngine cannot start headless here");

        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30000);
        QVERIFY(success);
        QCOMPARE(unionId, oauth.user.unionId);
        const auto authorize = server.lastRequest(QStringLiteral("/oauth2.0/authorize"));
        QVERIFY(authorize->header("User-Agent").endsWith(" Webview/1.0.0"));
        BrowserWindowFactory::install(nullptr);
        ServiceConfig::clearAll();
    }
};

QUILL_TEST_MAIN(TestWebViewWindow)
#include "tst_web_view_window.moc"
