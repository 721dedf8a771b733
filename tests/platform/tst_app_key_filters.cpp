/*
 * Sends keys to a real window and checks what two application-wide listeners do with them: the hot
 * key facility takes its registered keys away from the focused field, while the keyboard hook
 * reports keys and lets them through. The field's text shows which keys got past.
 */
#include "platform/app_hot_key_facility.h"
#include "platform/keyboard_hook.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

// The application-wide filters see a key as it reaches the window, before the focus widget.
class TestAppKeyFilters : public QObject {
    Q_OBJECT

    // A shown window whose field has the focus; null when the window does not show.
    static QLineEdit* showWithField(QWidget& window) {
        // The window owns the field, so the pointer is good only as long as the caller's window
        // lives.
        auto* field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        field->setFocus();
        return field;
    }

private Q_SLOTS:
    void hotKeysAreTakenBeforeTheFocusWidget() {
        QWidget window;
        QLineEdit* field = showWithField(window);
        QVERIFY(field);

        AppHotKeyFacility facility;
        QStringList fired;
        const HotKey tab = HotKey::create("tab", {});
        QVERIFY(facility.registerKey(tab, [&](const HotKey&) { fired << "tab"; }));
        QVERIFY(facility.registerKey(HotKey::create("keyF", {KeyModifier::control, KeyModifier::shift}),
                                     [&](const HotKey&) { fired << "find"; }));
        // A key name the facility cannot map is refused with false and leaves nothing registered,
        // which the final count of one confirms.
        QVERIFY(!facility.registerKey(HotKey::create("keyÄ", {}), {}));

        // The key goes to the native window, not to the field, because a key sent straight to the
        // widget would skip the delivery step under test. windowHandle() is null until the window
        // has been created.
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(window.windowHandle(), Qt::Key_A);
        QCOMPARE(fired, (QStringList{"tab", "find"}));
        // The registered keys never reached the field; the others did.
        QCOMPARE(field->text(), QStringLiteral("a"));
        QVERIFY(field->hasFocus());

        facility.unregister(tab);
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        // With the hot key gone, Tab calls nothing more and the count stays at two.
        QCOMPARE(fired.size(), 2);
        QCOMPARE(facility.registeredHotKeyList().size(), 1);
    }

    void hookReportsEachPressOnce() {
        QWidget window;
        QLineEdit* field = showWithField(window);
        QVERIFY(field);
        AppKeyboardHook hook;
        QVERIFY(hook.start());
        QList<std::pair<bool, int>> seen;
        const int id =
            hook.addKeyListener([&](const KeyHookEvent& e) { seen << std::make_pair(e.down, e.key); });
        QTest::keyClick(window.windowHandle(), Qt::Key_B);
        // One click is a press and a release. Qt offers the same key to the window and then to the
        // focus widget, so a filter that did not tell these apart would report it twice.
        QCOMPARE(seen, (QList<std::pair<bool, int>>{{true, Qt::Key_B}, {false, Qt::Key_B}}));
        hook.removeKeyListener(id);
        QTest::keyClick(window.windowHandle(), Qt::Key_C);
        QCOMPARE(seen.size(), 2);
        // The c arrived without a listener, and the b had arrived despite one: the hook does not
        // consume keys.
        QCOMPARE(field->text(), QStringLiteral("bc"));
    }
};

QUILL_TEST_MAIN(TestAppKeyFilters)
#include "tst_app_key_filters.moc"
