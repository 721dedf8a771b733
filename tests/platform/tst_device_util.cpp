/*
 * Checks how DeviceUtil settles on a device id and what it reports about the machine. The hardware
 * source is asked first; if it yields nothing, an id kept in the settings store serves, generated
 * on first use. start() replaces the shared instance and finishes its init() before a test reads
 * any field. Each test and data row opens the store in a fresh folder, so no id leaks from one to
 * the next.
 */
#include "platform/command_hardware_id_source.h"
#include "platform/device_util.h"
#include "platform/platform_util.h"
#include "settings/hive_util.h"
#include "support/fake_hardware_id_source.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

class TestDeviceUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    static DeviceUtil::SystemInfo someMachine() {
        return {QStringLiteral("desk-01"), QStringLiteral("Windows 10 Pro"), QStringLiteral("22H2")};
    }

    // Base64 output is plain ASCII, so the Latin-1 conversion loses nothing.
    static QString base64(const QString& raw) { return QString::fromLatin1(raw.toUtf8().toBase64()); }

    DeviceUtil& start(std::unique_ptr<HardwareIdSource> source,
                      DeviceUtil::SystemInfoSource info = someMachine) {
        auto& util = DeviceUtil::resetInstance(std::move(source), std::move(info));
        // init() is a coroutine; waitFor runs the event loop until it has finished. Before that
        // the fields still hold "unknown".
        QCoro::waitFor(util.init());
        return util;
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QCOMPARE(HiveUtil::initAt(dir_->path()), HiveBox::OpenStatus::opened);
    }
    void cleanup() {
        HiveUtil::close();
        // Replaces the shared instance, so the test's own source does not live on in it after the
        // store is closed.
        DeviceUtil::resetInstance(std::make_unique<FakeHardwareIdSource>());
    }

    // What the hardware query prints, as the command delivers it; an empty id means the stored or
    // generated id must serve.
    void hardwareIdFromCommand_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("rawId");
        const QString sh = QStringLiteral("/bin/sh");
        const QString c = QStringLiteral("-c");
        // The doubled backslashes leave the escapes for the shell's printf to expand. The output
        // has a padded header, an id and a blank line, each ended by two carriage returns and a
        // newline; only "AB-CD" may remain.
        QTest::newRow("header, id and blank lines")
            << sh << QStringList{c, "printf 'UUID  \\r\\r\\nAB-CD\\r\\r\\n\\r\\r\\n'"} << "AB-CD";
        // The header is matched without regard to case, and the spaces around the id are trimmed.
        QTest::newRow("lower-case header")
            << sh << QStringList{c, "printf 'uuid\\n 4C4C4544-0042-3510 \\n'"} << "4C4C4544-0042-3510";
        QTest::newRow("empty output") << sh << QStringList{c, "true"} << "";
        QTest::newRow("header only") << sh << QStringList{c, "printf 'UUID\\r\\n\\r\\n'"} << "";
        // Octal 377 and 376 are bytes that never occur in UTF-8, so the whole output is rejected,
        // including the readable A.
        QTest::newRow("not UTF-8") << sh << QStringList{c, "printf '\\377\\376A\\n'"} << "";
        QTest::newRow("command not found") << "quill-no-such-command" << QStringList{} << "";
    }
    void hardwareIdFromCommand() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, rawId);
        CommandHardwareIdSource source(program, arguments);
        // The source is first read alone, so a parsing mistake shows here and not as a wrong
        // device id further down.
        QCOMPARE(QCoro::waitFor(source.readHardwareId()), rawId);

        auto& util = start(std::make_unique<CommandHardwareIdSource>(program, arguments));
        if (!rawId.isEmpty()) {
            QCOMPARE(util.deviceUuid, base64(rawId));
            // A machine with a readable hardware id never writes the setting.
            QVERIFY(!HiveUtil::containsKey(QStringLiteral("deviceUuid")));
        } else {
            // The setting holds the raw id and deviceUuid its Base64 form, so the stored value is
            // encoded before comparing.
            QCOMPARE(util.deviceUuid, base64(HiveUtil::getString(QStringLiteral("deviceUuid"))));
        }
    }

    void generatedIdIsKeptAcrossRuns() {
        auto& first = start(std::make_unique<FakeHardwareIdSource>());
        const QString stored = HiveUtil::getString(QStringLiteral("deviceUuid"));
        // The generated id is 32 lower-case hex digits without dashes.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(stored).hasMatch());
        QCOMPARE(first.deviceUuid, base64(stored));
        // Copied out because the next start() replaces the instance behind first.
        const QString firstUuid = first.deviceUuid;

        // The next run reads the same id back from the store file.
        HiveUtil::close();
        QCOMPARE(HiveUtil::initAt(dir_->path()), HiveBox::OpenStatus::opened);
        // Measured after reopening and before the second start; an unchanged size then shows that
        // reading the id back appended nothing.
        const qint64 size = QFileInfo(HiveUtil::box()->dataPath()).size();
        auto& second = start(std::make_unique<FakeHardwareIdSource>());
        QCOMPARE(second.deviceUuid, firstUuid);
        QCOMPARE(QFileInfo(HiveUtil::box()->dataPath()).size(), size);

        // A hardware id that becomes readable wins over the stored one.
        auto& third = start(std::make_unique<FakeHardwareIdSource>(QStringLiteral("AB-CD")));
        QCOMPARE(third.deviceUuid, base64(QStringLiteral("AB-CD")));
    }

    void parametersAndUnknownFields() {
        // No init() here, so this sees the value a caller gets before the id has been read.
        auto& before = DeviceUtil::resetInstance(std::make_unique<FakeHardwareIdSource>(QStringLiteral("X")));
        QCOMPARE(before.deviceUuid, QStringLiteral("unknown"));

        auto& util = start(std::make_unique<FakeHardwareIdSource>(QStringLiteral("AB-CD")));
        // The exact text fixes the key order and the compact form as well as the values.
        // "QUItQ0Q=" is the Base64 of "AB-CD", and the platform is written as a bare number.
        QCOMPARE(QString::fromStdString(util.deviceParameters().dump()),
                 QStringLiteral("{\"deviceName\":\"desk-01\",\"deviceModel\":\"Windows 10 Pro\","
                                "\"deviceUuid\":\"QUItQ0Q=\",\"deviceVersion\":\"22H2\",\"platform\":%1}")
                     .arg(PlatformUtil::getPlatform()));

        // An empty name and a model of spaces alone both count as missing and become "unknown",
        // while the version is kept as given.
        auto& bare = start(std::make_unique<FakeHardwareIdSource>(QStringLiteral("AB-CD")), [] {
            return DeviceUtil::SystemInfo{QString(), QStringLiteral("  "), QStringLiteral("12")};
        });
        QCOMPARE(bare.deviceName, QStringLiteral("unknown"));
        QCOMPARE(bare.deviceModel, QStringLiteral("unknown"));
        QCOMPARE(bare.deviceVersion, QStringLiteral("12"));
    }
};

QUILL_TEST_MAIN(TestDeviceUtil)
#include "tst_device_util.moc"
