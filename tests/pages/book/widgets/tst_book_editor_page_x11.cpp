#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "services/hotkeys/hot_key_util.h"
#include "settings/hive_util.h"
#include "support/editor_page_fixture.h"
#include "support/x11_test_client.h"
#include "support/xvfb_display.h"
#include "widget/overlay/overlay_host.h"

#include <QTemporaryDir>

using quill_test::EditorPageFixture;
using quill_test::X11TestClient;

// An open book on a private X server: the editor keys grabbed for the whole display while the
// studio has the keyboard, given back to other programs while it has not.
class TestBookEditorPageX11 : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() {
        QUILL_REQUIRE_X11();
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        EditorPageFixture::storeBook(3, QStringLiteral("c2"));
    }

    void editorKeysWhileABookIsOpen() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        BookEditorLogic* editor = fixture.editor();
        auto* search = ControllerRegistry::instance().find<EditorSearchBoxLogic>();
        QVERIFY(search);
        QTRY_VERIFY(HotKeyUtil::instance().isRegistered(HotKeyUtil::getHotKey(HotKeyType::immersiveMode)));

        // Every press toggles, not only the first of the session.
        for (int i = 1; i <= 10; ++i) {
            X11TestClient::type({QStringLiteral("ctrl+k")});
            QTRY_COMPARE(editor->isImmersiveMode(), i % 2 == 1);
        }
        for (int i = 1; i <= 4; ++i) {
            X11TestClient::type({QStringLiteral("ctrl+f")});
            QTRY_COMPARE(search->isShow(), i % 2 == 1);
        }

        // Another program focused gets the editor's keys; the editor does not act on them.
        X11TestClient other;
        QVERIFY(other.isConnected());
        other.focus();
        QTRY_VERIFY(!HotKeyUtil::instance().isRegistered(HotKeyUtil::getHotKey(HotKeyType::undo)));
        X11TestClient::type({QStringLiteral("ctrl+z"), QStringLiteral("ctrl+k"), QStringLiteral("Tab")});
        QTRY_COMPARE(other.pressCount(), 3);
        QVERIFY(!editor->isImmersiveMode());

        // Back in the studio the keys are ours again.
        other.focus(quint32(fixture.window()->winId()));
        QTRY_VERIFY(fixture.window()->isActiveWindow());
        QTRY_VERIFY(HotKeyUtil::instance().isRegistered(HotKeyUtil::getHotKey(HotKeyType::immersiveMode)));
        X11TestClient::type({QStringLiteral("ctrl+k")});
        QTRY_VERIFY(editor->isImmersiveMode());
        QCOMPARE(other.pressCount(), 3);
    }
};

QUILL_X11_TEST_MAIN(TestBookEditorPageX11)
#include "tst_book_editor_page_x11.moc"
