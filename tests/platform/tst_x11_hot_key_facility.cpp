#include "platform/x11_hot_key_facility.h"
#include "support/test_env.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

// The display-wide grab, on a real X server (run with QT_QPA_PLATFORM=xcb under Xvfb; xdotool
// types the keys). Skipped elsewhere. Ctrl+Alt+F-keys are the server's own (console switch).
class TestX11HotKeyFacility : public QObject {
    Q_OBJECT

    static void type(const QString& keys) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    }

private Q_SLOTS:
    void grabbedKeysFireWhileMinimised() {
        auto facility = X11HotKeyFacility::create();
        if (!facility)
            QSKIP("needs the xcb platform");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();

        QStringList fired;
        const HotKey boss = HotKey::create("keyK", {KeyModifier::control, KeyModifier::alt});
        QVERIFY(facility->registerKey(boss, [&](const HotKey& k) { fired << k.identifier; }));
        QVERIFY(!facility->registerKey(HotKey::create("keyA", {KeyModifier::fn}), {}));
        type(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(fired, QStringList{boss.identifier});
        // Other combinations of the key are not taken.
        type(QStringLiteral("ctrl+k"));
        QTest::qWait(50);
        QCOMPARE(fired.size(), 1);

        facility->unregisterAll();
        QVERIFY(facility->registeredHotKeyList().isEmpty());
        type(QStringLiteral("ctrl+alt+k"));
        QTest::qWait(50);
        QCOMPARE(fired.size(), 1);
    }
};

QUILL_TEST_MAIN(TestX11HotKeyFacility)
#include "tst_x11_hot_key_facility.moc"
