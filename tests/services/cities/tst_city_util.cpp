/*
 * Loads province and city lists from JSON into the shared CityUtil and checks their order, the
 * caching and the refusal of malformed data. A test points assetPath at a file it has just
 * written, runs the load through runLoad() and reads the lists back; cleanup() resets the shared
 * object afterwards. runLoad() turns an exception into its message, so an empty string stands for
 * success.
 */
#include "services/cities/city_util.h"
#include "support/test_env.h"

#include <QTemporaryDir>

namespace {
// Loads and keeps what escaped the load. (QCoro::waitFor never returns when a task throws
// before its first suspension.)
QCoro::Task<> load(QString* error, bool* done) {
    try {
        co_await CityUtil::instance().loadProvinceCityList();
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    *done = true;
}

// Pumps the event loop until load() reports its end. Both locals are written through pointers from
// inside the coroutine, so this function must not return before done is set.
QString runLoad() {
    QString error;
    bool done = false;
    auto task = load(&error, &done);
    while (!done)
        QCoreApplication::processEvents();
    return error;
}
} // namespace

class TestCityUtil : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Rewrites the same file on each call, so a test has one asset at a time.
    QString asset(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("city.json"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }

private Q_SLOTS:
    // The object outlives each test, so its lists would otherwise still be filled for the next
    // one. shippedAsset() sets no path of its own and depends on this reset.
    void cleanup() { CityUtil::instance().reset(); }

    void loadsInOrderOnce() {
        auto& util = CityUtil::instance();
        // 浙江省 stands before 北京市, which sorting by code point would reverse, so the check below
        // proves that file order is kept.
        util.assetPath = asset(R"([{"name":"浙江省","children":[{"name":"杭州市"},{"name":"宁波市"}]},
                                   {"name":"北京市","children":[{"name":"北京市"}]}])");
        QCOMPARE(runLoad(), QString());
        QCOMPARE(util.provinceList, QStringList({"浙江省", "北京市"}));
        QCOMPARE(util.getCityList(QStringLiteral("浙江省")), QStringList({"杭州市", "宁波市"}));
        QVERIFY(util.getCityList(QStringLiteral("火星")).isEmpty());
        // Adding a city to the returned list must leave the stored one at two entries.
        QStringList copy = util.getCityList(QStringLiteral("浙江省"));
        copy << QStringLiteral("温州市");
        QCOMPARE(util.getCityList(QStringLiteral("浙江省")).size(), 2);
        QCOMPARE(runLoad(), QString());
        // Two loads but one read of the file: the second is answered from what is already in
        // memory.
        QCOMPARE(util.readCount, 1);
    }

    void badAssets_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fails");
        // White space alone counts as an empty list and not as an error, unlike the other rows.
        QTest::newRow("blank") << QByteArray(" \n\t ") << false;
        QTest::newRow("not json") << QByteArray("{[") << true;
        QTest::newRow("object") << QByteArray(R"({"name":"x"})") << true;
        QTest::newRow("no children") << QByteArray(R"([{"name":"x"}])") << true;
        QTest::newRow("no name") << QByteArray(R"([{"children":[]}])") << true;
        // The province is valid and the fault sits one level down. Together with the empty lists
        // checked below, this shows that a failed load leaves no half-read province behind.
        QTest::newRow("city without name") << QByteArray(R"([{"name":"x","children":[{"id":1}]}])") << true;
    }
    void badAssets() {
        QFETCH(QByteArray, text);
        QFETCH(bool, fails);
        auto& util = CityUtil::instance();
        util.assetPath = asset(text);
        QCOMPARE(!runLoad().isEmpty(), fails);
        QVERIFY(util.provinceList.isEmpty());
        QVERIFY(util.provinceCityMap.isEmpty());
    }

    // Runs on the asset that CityUtil finds without a path from the test. Each of the 34 provinces
    // needs at least one city, and a failure prints the name of the province.
    void shippedAsset() {
        QCOMPARE(runLoad(), QString());
        const auto& util = CityUtil::instance();
        QCOMPARE(util.provinceList.size(), 34);
        QVERIFY(util.getCityList(QStringLiteral("广东省")).contains(QStringLiteral("深圳市")));
        for (const QString& p : util.provinceList)
            QVERIFY2(!util.getCityList(p).isEmpty(), qPrintable(p));
    }
};

QUILL_TEST_MAIN(TestCityUtil)
#include "tst_city_util.moc"
