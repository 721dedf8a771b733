#include "platform/x11_hot_key_facility.h"
#include "support/x11_test_client.h"
#include "support/xvfb_display.h"

#include <QKeyEvent>
#include <QWidget>

using quill_test::X11TestClient;

namespace {
// Our own window; counts the keys that reach it past the grab, and the releases.
class KeyCounter : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!(event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift))
            ++presses;
    }
    void keyReleaseEvent(QKeyEvent*) override { ++releases; }
};
} // namespace

// The display-wide grab on a private X server; xdotool types through the XTEST extension, as a
// keyboard would.
class TestX11HotKeyFacility : public QObject {
    Q_OBJECT

    std::unique_ptr<X11HotKeyFacility> facility;
    std::unique_ptr<KeyCounter> window;
    std::unique_ptr<X11TestClient> other;

private Q_SLOTS:
    void init() {
        QUILL_REQUIRE_X11();
        facility = X11HotKeyFacility::create();
        QVERIFY(facility);
        window = std::make_unique<KeyCounter>();
        window->resize(200, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        other = std::make_unique<X11TestClient>();
        QVERIFY(other->isConnected());
    }
    void cleanup() {
        facility.reset();
        window.reset();
        other.reset();
    }

    // Each press fires once, whoever has the keyboard: the release of a grabbed key ends its held
    // state also when it is delivered to our own window rather than to the root. A grabbed key
    // never reaches the focused widget.
    void firesOncePerPress_data() {
        QTest::addColumn<bool>("ownWindowFocused");
        QTest::addColumn<QString>("keyCode");
        QTest::addColumn<bool>("withControl");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Ctrl+K, our window focused") << true << "keyK" << true << "ctrl+k";
        QTest::newRow("Ctrl+K, another client focused") << false << "keyK" << true << "ctrl+k";
        QTest::newRow("Tab, our window focused") << true << "tab" << false << "Tab";
        QTest::newRow("Tab, another client focused") << false << "tab" << false << "Tab";
    }
    void firesOncePerPress() {
        QFETCH(bool, ownWindowFocused);
        QFETCH(QString, keyCode);
        QFETCH(bool, withControl);
        QFETCH(QString, typed);
        if (ownWindowFocused) {
            window->activateWindow();
            QTRY_VERIFY(window->isActiveWindow());
        } else {
            other->focus();
            QTRY_VERIFY(!window->isActiveWindow());
        }
        int fired = 0;
        const QList<KeyModifier> modifiers =
            withControl ? QList<KeyModifier>{KeyModifier::control} : QList<KeyModifier>{};
        QVERIFY(facility->registerKey(HotKey::create(keyCode, modifiers), [&](const HotKey&) { ++fired; }));

        X11TestClient::type({typed, typed, typed, typed, typed});
        QTRY_COMPARE(fired, 5);
        // A key that is not grabbed goes where the keyboard is, as before.
        X11TestClient::type({QStringLiteral("x")});
        if (ownWindowFocused)
            QTRY_COMPARE(window->presses, 1);
        else
            QTRY_COMPARE(other->pressCount(), 1);
        QCOMPARE(fired, 5);
        QCOMPARE(window->presses, ownWindowFocused ? 1 : 0);
        QCOMPARE(other->pressCount(), ownWindowFocused ? 0 : 1);
    }

    // Another program keeps the combinations that are not grabbed, and gets a key back as soon as
    // it is released.
    void otherClientGetsFreeKeys() {
        other->focus();
        QTRY_VERIFY(!window->isActiveWindow());
        int fired = 0;
        const HotKey key = HotKey::create("keyK", {KeyModifier::control});
        QVERIFY(facility->registerKey(key, [&](const HotKey&) { ++fired; }));

        X11TestClient::type({QStringLiteral("ctrl+z")});
        QTRY_COMPARE(other->pressCount(), 1);
        X11TestClient::type({QStringLiteral("ctrl+k")});
        QTRY_COMPARE(fired, 1);

        facility->unregister(key);
        QVERIFY(facility->registeredHotKeyList().isEmpty());
        X11TestClient::type({QStringLiteral("ctrl+k")});
        QTRY_COMPARE(other->pressCount(), 2);
        QCOMPARE(fired, 1);
    }

    // The boss key works while the window is minimised; a key the facility cannot grab is refused;
    // other modifiers of a grabbed key are not taken.
    void grabbedKeysFireWhileMinimised() {
        window->showMinimized();
        QStringList fired;
        const HotKey boss = HotKey::create("keyK", {KeyModifier::control, KeyModifier::alt});
        QVERIFY(facility->registerKey(boss, [&](const HotKey& k) { fired << k.identifier; }));
        QVERIFY(!facility->registerKey(HotKey::create("keyA", {KeyModifier::fn}), {}));
        X11TestClient::type({QStringLiteral("ctrl+alt+k"), QStringLiteral("ctrl+alt+k")});
        QTRY_COMPARE(fired, (QStringList{boss.identifier, boss.identifier}));
        // A grabbed key typed after another one fires only after that one has been handled: the X
        // server keeps the order of the keys.
        const HotKey marker = HotKey::create("keyM", {KeyModifier::control, KeyModifier::alt});
        const auto grabMarker = [&] {
            return facility->registerKey(marker, [&](const HotKey& k) { fired << k.identifier; });
        };
        QVERIFY(grabMarker());
        X11TestClient::type({QStringLiteral("ctrl+k"), QStringLiteral("ctrl+alt+m")});
        QTRY_COMPARE(fired, (QStringList{boss.identifier, boss.identifier, marker.identifier}));

        facility->unregisterAll();
        QVERIFY(facility->registeredHotKeyList().isEmpty());
        QVERIFY(grabMarker());
        X11TestClient::type({QStringLiteral("ctrl+alt+k"), QStringLiteral("ctrl+alt+m")});
        QTRY_COMPARE(fired.size(), 4);
        QCOMPARE(fired.last(), marker.identifier);
        QCOMPARE(fired.count(boss.identifier), 2);
    }
};

QUILL_X11_TEST_MAIN(TestX11HotKeyFacility)
#include "tst_x11_hot_key_facility.moc"
