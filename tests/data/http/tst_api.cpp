#include "config/service_config.h"
#include "data/http/api.h"
#include "support/test_env.h"

#include <QSet>

class TestApi : public QObject {
    Q_OBJECT
private slots:
    void catalogueFollowsItsRules() {
        const auto all = API::all();
        QCOMPARE(all.size(), 52);
        QSet<QString> seen;
        int gets = 0, signedPosts = 0, syncPosts = 0;
        QStringList gzipPaths;
        for (const API* api : all) {
            QVERIFY2(api->path.startsWith(QLatin1String("/app/")), qPrintable(api->path));
            QVERIFY2(!seen.contains(api->method + api->path), qPrintable(api->path));
            seen.insert(api->method + api->path);
            QCOMPARE(api->contentType, QStringLiteral("application/json;charset=UTF-8"));
            const bool sync = api->path.startsWith(QLatin1String("/app/sync/"));
            if (api->method == QLatin1String("get")) {
                ++gets;
                QVERIFY2(!api->needSign, qPrintable(api->path));
            } else {
                QCOMPARE(api->method, QStringLiteral("post"));
                QCOMPARE(api->needSign, !sync);
                signedPosts += api->needSign ? 1 : 0;
                syncPosts += sync ? 1 : 0;
            }
            if (!api->contentEncoding.isEmpty()) {
                QCOMPARE(api->contentEncoding, QStringLiteral("gzip"));
                gzipPaths << api->path;
            }
        }
        QCOMPARE(gets, 16);
        QCOMPARE(signedPosts, 29);
        QCOMPARE(syncPosts, 7);
        gzipPaths.sort();
        QCOMPARE(gzipPaths, (QStringList{QStringLiteral("/app/sync/push/reduceChapter"),
                                         QStringLiteral("/app/sync/push/updateChapter")}));
        // One path, two methods.
        QCOMPARE(API::getUserInfo.path, API::updateUserInfo.path);
        QVERIFY(API::getUserInfo.isGet() && !API::updateUserInfo.isGet());
    }

    void urlJoinsTheConfiguredBase_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("https") << "https://api.example.test"
                               << "https://api.example.test/app/user/info";
        QTest::newRow("trailing slash") << "https://api.example.test/"
                                        << "https://api.example.test/app/user/info";
        QTest::newRow("loopback http") << "http://127.0.0.1:8080"
                                       << "http://127.0.0.1:8080/app/user/info";
        QTest::newRow("localhost http") << "http://localhost:8080"
                                        << "http://localhost:8080/app/user/info";
        // The bearer token must not cross the network in the clear: no base, no server calls.
        QTest::newRow("remote http refused") << "http://api.example.test"
                                             << "/app/user/info";
        QTest::newRow("other scheme refused") << "ftp://api.example.test"
                                              << "/app/user/info";
        QTest::newRow("unset") << ""
                               << "/app/user/info";
    }
    void urlJoinsTheConfiguredBase() {
        QFETCH(QString, base);
        QFETCH(QString, url);
        ServiceConfig::setValue(ServiceConfig::apiBaseUrlName, base);
        QCOMPARE(API::getUserInfo.url(), url);
        ServiceConfig::clearAll();
    }

    void environmentSuppliesTheBase() {
        qputenv("QUILL_API_BASE_URL", "https://env.example.test");
        QCOMPARE(API::getSyncState.url(), QStringLiteral("https://env.example.test/app/sync/state"));
        qunsetenv("QUILL_API_BASE_URL");
        QCOMPARE(API::getSyncState.url(), QStringLiteral("/app/sync/state"));
    }
};

QUILL_TEST_MAIN(TestApi)
#include "tst_api.moc"
