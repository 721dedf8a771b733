// moc runs without Qt's include folders (cmake/moc_own_headers.sh.in): the members a class declares
// under Qt's platform, feature and version macros must still reach its meta-object.
#include "support/test_env.h"

#include <QObject>
#include <QTest>

// Checks that slots declared under preprocessor conditions land in the meta-object moc generates.
// ConfiguredSlots gives each slot its own non-zero return value; the test class looks every slot
// up by name from a data table, calls it through the meta-object and compares the number. A row
// expecting 0 asserts absence, so the table as written fits a Linux build of Qt 6 with threads.
class ConfiguredSlots : public QObject {
    Q_OBJECT

public Q_SLOTS:
    int always() { return 1; }
#ifdef Q_OS_LINUX
    int onLinux() {
        return 2;
    }
#endif
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    int onUnixButMac() {
        return 3;
    }
#endif
#if QT_CONFIG(thread)
    int withThreads() {
        return 4;
    }
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    int sinceQt6() {
        return 5;
    }
#endif
#ifdef Q_OS_WIN
    int onWindows() {
        return 6;
    }
#endif
};

class TestMocConfiguration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void slotsUnderConditions_data() {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("expected"); // 0: not in the meta-object
        QTest::newRow("unconditional") << QByteArray("always") << 1;
        QTest::newRow("#ifdef Q_OS_LINUX") << QByteArray("onLinux") << 2;
        QTest::newRow("#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)") << QByteArray("onUnixButMac") << 3;
        QTest::newRow("#if QT_CONFIG(thread)") << QByteArray("withThreads") << 4;
        QTest::newRow("#if QT_VERSION >= ...") << QByteArray("sinceQt6") << 5;
        // The one row whose condition is false: a moc that ignored conditions and kept every slot
        // would fail here.
        QTest::newRow("#ifdef Q_OS_WIN") << QByteArray("onWindows") << 0;
    }
    void slotsUnderConditions() {
        QFETCH(QByteArray, slot);
        QFETCH(int, expected);
        ConfiguredSlots probe;
        // indexOfSlot() takes a full signature, so "always" is looked up as "always()", while
        // invokeMethod() below takes the bare name.
        const int index = probe.metaObject()->indexOfSlot(QByteArray(slot + "()").constData());
        QCOMPARE(index >= 0, expected != 0);
        if (expected == 0)
            return;
        int result = 0;
        QVERIFY(QMetaObject::invokeMethod(&probe, slot.constData(), Qt::DirectConnection,
                                          Q_RETURN_ARG(int, result)));
        QCOMPARE(result, expected);
    }
};

QUILL_TEST_MAIN(TestMocConfiguration)
#include "tst_moc_configuration.moc"
