/*
 * Tests the version check against a local fake server: how version text becomes a number, when a
 * version is offered, which toasts appear and which client type is sent. A case sets the local
 * version in PackageUtil and the reply in FakeAppInfo; check() then stores a returned offer in
 * offered while RecordingHud collects the toasts. PackageUtil and PlatformUtil::isWindows7 are
 * process-wide, so they are reset around each case.
 */
#include "config/service_config.h"
#include "data/http/http.h"
#include "platform/package_util.h"
#include "platform/platform_util.h"
#include "services/notices/upgrade_util.h"
#include "support/await_task.h"
#include "support/fake_server/fake_app_info.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

class TestUpgradeUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<RecordingHud> hud;
    QList<VersionUpgradeEntity> offered;

    FakeAppInfo& info() { return *server->module<FakeAppInfo>(); }
    // Replaces the whole reply data but leaves the status alone. The clientType in the reply is
    // fixed at 3 and is separate from the one sent in the request, which the tests check on its
    // own.
    void release(const QString& version, qint64 upgradeType) {
        info().version.data = {{"id", 7},
                               {"clientType", 3},
                               {"version", version.toStdString()},
                               {"downloadUrl", "https://example.com/quill.deb"},
                               {"upgradeType", upgradeType},
                               {"upgradePoint", "修复若干问题"}};
    }
    // Runs the check; a version it hands back for offering is recorded.
    void check(bool manual) {
        if (const auto offer = quill_test::awaitTask(UpgradeUtil::checkVersionUpgrade(manual)))
            offered << *offer;
    }
    // reset() drops the values of an earlier call before initWith() sets the new version.
    void useLocalVersion(const QString& version) {
        PackageUtil::instance().reset();
        PackageUtil::instance().initWith(QStringLiteral("青简"), QStringLiteral("quill"), version,
                                         QStringLiteral("1"));
    }

private Q_SLOTS:
    void initTestCase() {
        Http::_getInstance().setIdentitySource([] { return Http::Identity{}; });
    }
    void init() {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        server->addModule<FakeAppInfo>();
        hud = std::make_unique<RecordingHud>();
        offered.clear();
        // The Windows 7 case sets this to true and cleanup() does not touch it, so it has to be
        // put back here.
        PlatformUtil::isWindows7 = false;
    }
    void cleanup() {
        hud.reset();
        server.reset();
        ServiceConfig::clearAll();
        PackageUtil::instance().reset();
    }

    void versionNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        // The dots are dropped and the remaining digits read as one number, so "1.10.0" becomes
        // 1100.
        QTest::newRow("dotted") << "1.10.0" << qint64(1100);
        QTest::newRow("short") << "2.0" << qint64(20);
        QTest::newRow("empty") << "" << qint64(0);
        // A part that is not a digit makes the whole text count as 0; the leading 123 is not kept.
        QTest::newRow("suffix") << "1.2.3-beta" << qint64(0);
        // Without its dot this has 22 digits, more than a qint64 can hold. The result must be 0,
        // not a wrapped number.
        QTest::newRow("too long") << "99999999999.99999999999" << qint64(0);
    }
    void versionNumber() {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(UpgradeUtil::versionNumber(text), number);
    }

    // The digits are compared as one number (so 2.0 is older than 1.9.9); type 1 is offered only
    // when the user asked.
    void outcome_data() {
        QTest::addColumn<QString>("serverVersion");
        QTest::addColumn<QString>("local");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QStringList>("toasts");
        const QStringList none;
        const QStringList latest{"当前已是最新版本"};
        // 1100 is above 199, so the version is offered. Comparing the texts would get this wrong,
        // because "1.10.0" sorts before "1.9.9".
        QTest::newRow("1.10.0 over 1.9.9") << "1.10.0"
                                           << "1.9.9" << qint64(2) << false << true << none;
        // 20 is below 199, so there is nothing to offer. The toast appears because the user asked;
        // the automatic check in the next row stays quiet.
        QTest::newRow("2.0 under 1.9.9, manual") << "2.0"
                                                 << "1.9.9" << qint64(2) << true << false << latest;
        QTest::newRow("2.0 under 1.9.9, auto") << "2.0"
                                               << "1.9.9" << qint64(2) << false << false << none;
        // 120 against 120 is not an upgrade, so the server's number must be strictly greater.
        QTest::newRow("equal, manual") << "1.2.0"
                                       << "1.2.0" << qint64(2) << true << false << latest;
        QTest::newRow("equal, auto") << "1.2.0"
                                     << "1.2.0" << qint64(2) << false << false << none;
        // 130 is above 120, but type 1 is held back here without a toast. The same versions in the
        // next row are offered because the check is manual.
        QTest::newRow("type 1, auto") << "1.3.0"
                                      << "1.2.0" << qint64(1) << false << false << none;
        QTest::newRow("type 1, manual") << "1.3.0"
                                        << "1.2.0" << qint64(1) << true << true << none;
        QTest::newRow("type 3, auto") << "1.3.0"
                                      << "1.2.0" << qint64(3) << false << true << none;
        // A missing version counts as 0, which is below 100, so even type 3 ends as up to date.
        QTest::newRow("no server version") << ""
                                           << "1.0.0" << qint64(3) << true << false << latest;
    }
    void outcome() {
        QFETCH(QString, serverVersion);
        QFETCH(QString, local);
        QFETCH(qint64, type);
        QFETCH(bool, manual);
        QFETCH(bool, dialog);
        QFETCH(QStringList, toasts);
        useLocalVersion(local);
        release(serverVersion, type);
        check(manual);
        // The size must be right before first() is called below, since that needs a list with an
        // entry.
        QCOMPARE(offered.size(), dialog ? 1 : 0);
        if (dialog) {
            QCOMPARE(offered.first().version.value_or(QString()), serverVersion);
            QCOMPARE(offered.first().upgradeType.value_or(0), type);
        }
        QCOMPARE(hud->toasts, toasts);
        // Checked for each data row, so a row that expects no offer still has to show that the
        // request was sent.
        QCOMPARE(server->lastRequest(QStringLiteral("/app/version"))->query.queryItemValue("clientType"),
                 QStringLiteral("3"));
    }

    void failureIsToastedAlsoWhenAutomatic() {
        useLocalVersion(QStringLiteral("1.0.0"));
        info().version.status = 503;
        info().version.message = QStringLiteral("服务维护中");
        // The check is automatic, which hides the up-to-date toast, yet the server's error message
        // must still appear.
        check(false);
        QCOMPARE(hud->toasts, QStringList{"服务维护中"});
        QVERIFY(offered.isEmpty());
    }

    void replyWithoutAnObjectEndsSilently() {
        useLocalVersion(QStringLiteral("1.0.0"));
        info().version.data = nlohmann::ordered_json::array({1, 2});
        // The check is manual because that is the kind that would show the up-to-date toast if the
        // array were treated as a reply with no version.
        check(true);
        QVERIFY(hud->toasts.isEmpty());
        QVERIFY(offered.isEmpty());
    }

    void windows7AsksForItsOwnClientType() {
        useLocalVersion(QStringLiteral("1.0.0"));
        PlatformUtil::isWindows7 = true;
        // The server and local versions are equal, so no offer comes into play and only the
        // request matters.
        release(QStringLiteral("1.0.0"), 2);
        check(false);
        QCOMPARE(server->lastRequest(QStringLiteral("/app/version"))->query.queryItemValue("clientType"),
                 QStringLiteral("5"));
    }
};

QUILL_TEST_MAIN(TestUpgradeUtil)
#include "tst_upgrade_util.moc"
