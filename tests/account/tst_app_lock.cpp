/*
 * Tests how AppLock turns a pattern into a stored record and compares later input with it. set()
 * writes one text under AppLock::key, its parts separated by "$", and matches() checks a pattern
 * against that text. The tests also write the key directly to see how a malformed record is
 * treated.
 */
#include "account/app_lock.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>

using quill_test::awaitTask;

// The app-lock record: a salted slow hash, never the pattern; a damaged record keeps the lock.
class TestAppLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString folder = QDir::tempPath() + QStringLiteral("/tst_app_lock");
        // A record left by an earlier run would make the first isSet() check fail.
        QDir(folder).removeRecursively();
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
        AppLock::setIterations(1000);
    }
    void init() { AppLock::clear(); }

    void storedFormHidesThePattern() {
        QVERIFY(!AppLock::isSet());
        QVERIFY(awaitTask(AppLock::set({2, 4, 6, 8, 0}, QStringLiteral("13800000001"))));
        QVERIFY(AppLock::isSet());
        const QString first = HiveUtil::getString(AppLock::key);
        QVERIFY(first.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        QVERIFY(!first.contains(QStringLiteral("24680")));
        QCOMPARE(AppLock::ownerMobile(), QStringLiteral("13800000001"));
        QVERIFY(awaitTask(AppLock::matches({2, 4, 6, 8, 0})));
        // The order and the full length count: the same dots reversed, or without the last one, do
        // not match.
        QVERIFY(!awaitTask(AppLock::matches({0, 8, 6, 4, 2})));
        QVERIFY(!awaitTask(AppLock::matches({2, 4, 6, 8})));
        // The same pattern again gets a new salt, so the record differs.
        QVERIFY(awaitTask(AppLock::set({2, 4, 6, 8, 0}, QString())));
        QVERIFY(HiveUtil::getString(AppLock::key) != first);
        QCOMPARE(AppLock::ownerMobile(), QString());
        // The same salt gives the same record: the hash is what is compared.
        const QByteArray salt("0123456789abcdef");
        QCOMPARE(AppLock::encode({1, 2, 3}, salt, 1000, {}), AppLock::encode({1, 2, 3}, salt, 1000, {}));
        QVERIFY(AppLock::encode({1, 2, 3}, salt, 1000, {}) != AppLock::encode({1, 2, 4}, salt, 1000, {}));
        QVERIFY(AppLock::clear());
        QVERIFY(!AppLock::isSet());
        QVERIFY(!awaitTask(AppLock::matches({2, 4, 6, 8, 0})));
    }

    void damagedRecordKeepsTheLock_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain digits") << "02468";
        QTest::newRow("other scheme") << "md5$1$AAAAAAAAAAA=$AAAA$";
        // Scheme and salt look right here, so the count alone must have the record refused.
        QTest::newRow("huge work factor") << "pbkdf2-sha256$999999999$MDEyMzQ1Njc4OWFiY2RlZg==$AAAA$";
        // Four base64 characters hold at most 3 bytes, far fewer than the 32 of a SHA-256 value.
        QTest::newRow("short hash") << "pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$AAAA$";
    }
    void damagedRecordKeepsTheLock() {
        QFETCH(QString, stored);
        HiveUtil::setString(AppLock::key, stored);
        QVERIFY(AppLock::isSet());
        // These are the digits of the "plain digits" row, so a bare pattern in the store does not
        // open the lock.
        QVERIFY(!awaitTask(AppLock::matches({0, 2, 4, 6, 8})));
        QCOMPARE(AppLock::ownerMobile(), QString());
    }

    void refusesWhatIsNoPattern() {
        QVERIFY(!awaitTask(AppLock::set({}, QString())));
        // Dots run from 0 to 8, so 9 is none.
        QVERIFY(!awaitTask(AppLock::set({0, 1, 9}, QString())));
        // A "$" in the mobile number would read as a separator in the record.
        QVERIFY(!awaitTask(AppLock::set({0, 1, 2}, QStringLiteral("1$2"))));
        QVERIFY(!AppLock::isSet());
    }
};

QUILL_TEST_MAIN(TestAppLock)
#include "tst_app_lock.moc"
