/*
 * Runs the hardware id readers against inputs the test controls: two files in a temporary folder,
 * and a shell command that stalls. Each file row writes its files or leaves them out, builds a
 * source over their paths and blocks on its coroutine with QCoro::waitFor, so the result is a
 * plain string to compare. The id derived from a machine id is then checked by itself.
 */
#include "platform/command_hardware_id_source.h"
#include "platform/linux_hardware_id_source.h"
#include "support/test_env.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

class TestHardwareIdSource : public QObject {
    Q_OBJECT

    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void linuxSources_data() {
        QTest::addColumn<QByteArray>("productUuid"); // null: file missing
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QString>("expected"); // "derived": from the machine id
        QTest::newRow("firmware uuid")
            << QByteArray("4c4c4544-0042-3510-8052-b4c04f564433\n")
            << QByteArray("0123456789abcdef0123456789abcdef\n") << "4C4C4544-0042-3510-8052-B4C04F564433";
        QTest::newRow("firmware uuid unreadable")
            << QByteArray() << QByteArray("0123456789abcdef0123456789abcdef\n") << "derived";
        QTest::newRow("firmware uuid empty")
            << QByteArray("\n") << QByteArray("0123456789abcdef0123456789abcdef\n") << "derived";
        QTest::newRow("neither") << QByteArray() << QByteArray() << "";
    }
    void linuxSources() {
        QFETCH(QByteArray, productUuid);
        QFETCH(QByteArray, machineId);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString product = dir.filePath(QStringLiteral("product_uuid"));
        const QString machine = dir.filePath(QStringLiteral("machine-id"));
        // Null and empty differ here: QByteArray() writes no file, while "\n" writes one whose
        // text trims to nothing. For the firmware id both must lead to the derived one.
        if (!productUuid.isNull())
            write(product, productUuid);
        if (!machineId.isNull())
            write(machine, machineId);
        LinuxHardwareIdSource source(product, machine);
        const QString id = QCoro::waitFor(source.readHardwareId());
        if (expected == "derived")
            QCOMPARE(id, LinuxHardwareIdSource::appSpecificId(QString::fromLatin1(machineId.trimmed())));
        else
            QCOMPARE(id, expected);
    }

    void hangingQueryGivesUp() {
        // The shell prints at once, then exec turns it into sleep, so its output stays open for 30
        // seconds against the limit of 50 given here.
        CommandHardwareIdSource source(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("printf 'UUID\\nAB\\n'; exec sleep 30")}, 50);
        // Waiting for the command to end would read "AB" after its sleep: giving up reads nothing.
        QCOMPARE(QCoro::waitFor(source.readHardwareId()), QString());
    }

    void derivedIdIsStableAndHidesTheMachineId() {
        const QString machineId = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString id = LinuxHardwareIdSource::appSpecificId(machineId);
        QCOMPARE(id, LinuxHardwareIdSource::appSpecificId(machineId));
        // Shape of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, A or
        // B.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"))
                    .match(id)
                    .hasMatch());
        // Hyphens go first because they would break up a copied run of 32 digits; case is ignored
        // because the id is upper case and the machine id lower.
        QVERIFY(!QString(id).remove(QLatin1Char('-')).contains(machineId, Qt::CaseInsensitive));
        QVERIFY(LinuxHardwareIdSource::appSpecificId(QStringLiteral("fedcba9876543210fedcba9876543210")) !=
                LinuxHardwareIdSource::appSpecificId(machineId));
    }
};

QUILL_TEST_MAIN(TestHardwareIdSource)
#include "tst_hardware_id_source.moc"
