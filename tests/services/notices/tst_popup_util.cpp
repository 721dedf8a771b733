/*
 * Runs the popup check against a local fake server to confirm that a popup is handed back once for
 * its id and that failed or unusable replies stay silent. A case sets the reply in FakeAppInfo,
 * and check() records the id of a returned popup in shown. The flag that stops a repeat lives in
 * Hive storage, so init() starts each case with an empty folder, a new server and a new HUD.
 */
#include "config/service_config.h"
#include "data/http/http.h"
#include "services/notices/popup_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/fake_server/fake_app_info.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QDir>

class TestPopupUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<RecordingHud> hud;
    QList<qint64> shown;

    // Usable only between init() and cleanup(), once the module has been added.
    FakeAppInfo& info() { return *server->module<FakeAppInfo>(); }
    void publish(qint64 id) {
        info().popup.status = 200;
        info().popup.data = {
            {"content", "新功能上线"}, {"id", id}, {"title", "公告"}, {"url", "https://example.com"}};
    }
    // Runs the check; a popup it hands back for showing is recorded.
    void check() {
        const auto popup = quill_test::awaitTask(PopupUtil::getCurrentActivePopup());
        if (!popup)
            return;
        // The key is set before the dialog shows.
        QVERIFY(HiveUtil::getBool(PopupUtil::shownKey(popup->id.value_or(-1))));
        // A popup without an id would be recorded as -1 and not go unnoticed.
        shown << popup->id.value_or(-1);
    }

private Q_SLOTS:
    void initTestCase() {
        Http::_getInstance().setIdentitySource([] { return Http::Identity{}; });
    }
    void init() {
        const QString folder = QDir::tempPath() + QStringLiteral("/popup_hive");
        // A popup_11 flag left by an earlier run would keep the first check from returning
        // anything.
        QDir(folder).removeRecursively();
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        server->addModule<FakeAppInfo>();
        hud = std::make_unique<RecordingHud>();
        shown.clear();
    }
    void cleanup() {
        hud.reset();
        server.reset();
        ServiceConfig::clearAll();
        HiveUtil::close();
    }

    void eachPopupShowsOnce() {
        publish(11);
        check();
        check();
        QCOMPARE(shown, QList<qint64>{11});
        QVERIFY(HiveUtil::getBool(QStringLiteral("popup_11")));
        publish(12);
        check();
        QCOMPARE(shown, (QList<qint64>{11, 12}));
        // Three checks make three requests: the stored flag holds back the popup, not the call to
        // the server.
        QCOMPARE(server->requestsTo(QStringLiteral("/app/popup")).size(), 3);
    }

    void failuresShowNothing_data() {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("data");
        QTest::newRow("server error") << qint64(500) << "{}";
        QTest::newRow("no popup") << qint64(200) << "null";
        QTest::newRow("array") << qint64(200) << "[1]";
        // Without an id there is no key to mark as shown, so such a reply must not produce a
        // popup.
        QTest::newRow("no id") << qint64(200) << "{\"title\":\"x\"}";
    }
    void failuresShowNothing() {
        QFETCH(qint64, status);
        QFETCH(QString, data);
        info().popup.status = status;
        info().popup.message = QStringLiteral("出错了");
        info().popup.data = nlohmann::ordered_json::parse(data.toStdString());
        check();
        QVERIFY(shown.isEmpty());
        // The server error carries a message, yet even that must not reach the user.
        QVERIFY(hud->toasts.isEmpty());
    }
};

QUILL_TEST_MAIN(TestPopupUtil)
#include "tst_popup_util.moc"
