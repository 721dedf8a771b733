/*
 * Checks the user, device and storage records: what they write after reading must equal the golden
 * text, key for key. The profile test then feeds partial or odd user maps and looks at what the
 * user record makes of them: the three-state openQQ flag, the trash period with its fallback, and
 * the line logged when the vip value is not a map. The storage test covers counters that are
 * missing, null or given as text.
 */
#include "entity/device_entity.h"
#include "entity/storage_entity.h"
#include "entity/user_entity.h"
#include "support/log_capture.h"
#include "support/test_env.h"

// The account's records: the cached user text must survive a write and read unchanged, and the
// level record is read through the registry.
class TestUserEntity : public QObject {
    Q_OBJECT

    // Test JSON is written with ' for " to keep the tables readable.
    static QString quoted(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char('"')); }
    static Json parse(const QString& text) { return Json::parse(quoted(text).toStdString()); }
    static QString dump(const Json& json) { return QString::fromStdString(json.dump()); }

private Q_SLOTS:
    void goldenJson_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("golden");
        // A full user with the vip record nested in it. The birthday does not fit in 32 bits, so
        // the row also fails if that field is ever narrowed to an int.
        QTest::newRow("user with vip")
            << "user"
            << "{'id':1001,'mobile':'13800000000','nick':'青简','avatar':'a/b.png','birthday':946684800000,"
               "'gender':'2','provinceCity':'浙江 "
               "杭州','status':'1','gold':35,'vip':{'name':'会员','icon':'i.png',"
               "'level':2,'vipExpStart':1,'vipExpEnd':2,'deviceCount':3,'syncPoint':4,'trashPeriod':60,"
               "'roomMaxUserCount':50,'customFontCount':5},'vipEndAt':'2030-01-01 00:00:00',"
               "'createdAt':'2024-01-01 "
               "08:00:00','openApple':false,'openQQ':true,'openWB':false,'openWX':true}";
        QTest::newRow("empty user")
            << "user"
            << "{'id':null,'mobile':null,'nick':null,'avatar':null,'birthday':null,'gender':null,"
               "'provinceCity':null,'status':null,'gold':null,'vip':null,'vipEndAt':null,'createdAt':null,"
               "'openApple':null,'openQQ':null,'openWB':null,'openWX':null}";
        // An empty vip record differs from no vip at all: the map with ten null fields must stay a
        // map and not collapse to the null of the row above.
        QTest::newRow("user with empty vip")
            << "user"
            << "{'id':7,'mobile':null,'nick':null,'avatar':null,'birthday':null,'gender':null,"
               "'provinceCity':null,'status':null,'gold':null,'vip':{'name':null,'icon':null,'level':null,"
               "'vipExpStart':null,'vipExpEnd':null,'deviceCount':null,'syncPoint':null,'trashPeriod':null,"
               "'roomMaxUserCount':null,'customFontCount':null},'vipEndAt':null,'createdAt':null,"
               "'openApple':null,'openQQ':null,'openWB':null,'openWX':null}";
        QTest::newRow("device")
            << "device"
            << "{'id':3,'userId':1001,'name':'书房','uuid':'abc','status':'1','platform':'4',"
               "'lastLoginAt':'2024-01-01 08:00:00','createdAt':null,'updatedAt':null}";
        QTest::newRow("storage") << "storage"
                                 << "{'usedSP':12,'totalSP':1024,'expungedSP':3}";
    }
    void goldenJson() {
        QFETCH(QString, type);
        QFETCH(QString, golden);
        const Json map = parse(golden);
        // Any type text other than user and device is read as storage, so a new record needs its
        // own case here.
        const JsonResult out = type == QStringLiteral("user")     ? UserEntity::fromJson(map).toJson()
                               : type == QStringLiteral("device") ? DeviceEntity::fromJson(map).toJson()
                                                                  : StorageEntity::fromJson(map).toJson();
        QVERIFY(out.ok());
        QCOMPARE(dump(out.json), quoted(golden));
    }

    void profileReading_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("openQQ");
        // The rows write qint64(30) because QTest takes the type from the value, and a plain 30
        // would be an int that does not match this column.
        QTest::addColumn<qint64>("trashPeriod");
        QTest::addColumn<int>("vipLogLines");
        QTest::newRow("no vip, QQ 1") << "{'openQQ':1}"
                                      << "true" << qint64(30) << 0;
        // The flag is true for 1 and false for 2, and a missing flag stays null. A vip record
        // without a period gives the same 30 days as no vip record.
        QTest::newRow("vip without period, QQ 2") << "{'openQQ':2,'vip':{'level':1}}"
                                                  << "false" << qint64(30) << 0;
        QTest::newRow("period as text, QQ missing") << "{'vip':{'trashPeriod':'7'}}"
                                                    << "null" << qint64(7) << 0;
        QTest::newRow("QQ as text 1") << "{'openQQ':'1','vip':null}"
                                      << "true" << qint64(30) << 0;
        QTest::newRow("QQ as text true") << "{'openQQ':'true'}"
                                         << "true" << qint64(30) << 0;
        // Stricter than the texts above: '1' and 'true' count as true, but the real 1.0 does not,
        // although it equals 1.
        QTest::newRow("QQ as real 1.0") << "{'openQQ':1.0}"
                                        << "false" << qint64(30) << 0;
        QTest::newRow("vip as text") << "{'vip':'gold'}"
                                     << "null" << qint64(30) << 1;
        QTest::newRow("vip as number") << "{'vip':3}"
                                       << "null" << qint64(30) << 1;
        // The period 7 inside the list must not be picked up: the whole vip value is dropped with
        // one log line and the period falls back to 30. A null vip, in contrast, logs nothing.
        QTest::newRow("vip as list") << "{'vip':[{'trashPeriod':7}]}"
                                     << "null" << qint64(30) << 1;
    }
    void profileReading() {
        QFETCH(QString, profile);
        QFETCH(QString, openQQ);
        QFETCH(qint64, trashPeriod);
        QFETCH(int, vipLogLines);
        // Has to exist before fromJson runs, since the vip line is logged during the read.
        LogCapture log;
        const UserEntity user = UserEntity::fromJson(parse(profile));
        // Folds the optional flag into text so that unset and false stay distinct in the
        // comparison.
        QCOMPARE(user.openQQ ? (*user.openQQ ? QStringLiteral("true") : QStringLiteral("false"))
                             : QStringLiteral("null"),
                 openQQ);
        QCOMPARE(user.trashPeriod(), trashPeriod);
        QCOMPARE(log.count(QStringLiteral("asT<VipLevelEntity> ")), vipLogLines);
        if (vipLogLines > 0)
            QVERIFY(!user.vip.has_value());
    }

    // Covers the three ways a counter can arrive: usedSP is missing and expungedSP is null, both
    // giving 0, while the text '2048' is read as a number.
    void storageDefaultsToZero() {
        const StorageEntity storage = StorageEntity::fromJson(parse("{'totalSP':'2048','expungedSP':null}"));
        QCOMPARE(storage.usedSP, 0);
        QCOMPARE(storage.totalSP, 2048);
        QCOMPARE(storage.expungedSP, 0);
    }
};

QUILL_TEST_MAIN(TestUserEntity)
#include "tst_user_entity.moc"
