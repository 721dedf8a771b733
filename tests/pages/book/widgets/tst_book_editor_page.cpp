#include "data/local/tb_chapter_history.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_content_field.h"
#include "services/hotkeys/hot_key_util.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "services/sounds/keyboard_sound_output.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/editor_page_fixture.h"
#include "support/held_worker.h"
#include "support/test_env.h"
#include "widget/overlay/overlay_host.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using quill_test::awaitTask;
using quill_test::EditorPageFixture;

namespace {
class CountingSoundOutput : public KeyboardSoundOutput {
public:
    void play(const QString&, const QString& soundName, double, double) override { played << soundName; }
    QStringList played;
};

bool isRegistered(HotKeyType type) {
    return HotKeyUtil::instance().isRegistered(HotKeyUtil::getHotKey(type));
}
} // namespace

// The editor page composed as the application composes it, with the platform's own hot-key
// facility and keyboard hook (the application-wide filters where there is no X server).
class TestBookEditorPage : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        EditorIntervals::soundConfigMs = 0;
        // The recent chapter lies far below the catalogue's first screen.
        EditorPageFixture::storeBook(80, QStringLiteral("c70"));
        KeyboardSoundManager::instance().initialize();
    }
    void cleanup() {
        KeyboardSoundManager::instance().setOutput(nullptr);
        KeyboardSoundManager::instance().setupSoundConfig(false, {}, 1, 1);
    }

    // The editor keys are held while the window has the focus, dropped when another window takes
    // it or the window is minimised, and each press of the immersive key toggles the mode.
    void editorKeysFollowTheWindowFocus() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        QWindow* window = fixture.window()->windowHandle();
        QTRY_VERIFY(isRegistered(HotKeyType::immersiveMode));
        for (int i = 1; i <= 10; ++i) {
            QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
            QCOMPARE(fixture.editor()->isImmersiveMode(), i % 2 == 1);
        }

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!isRegistered(HotKeyType::undo));
        QVERIFY(!isRegistered(HotKeyType::immersiveMode));
        QVERIFY(!isRegistered(HotKeyType::intent));
        QTest::keyClick(other.windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!fixture.editor()->isImmersiveMode());

        fixture.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window()));
        QTRY_VERIFY(isRegistered(HotKeyType::undo));
        QVERIFY(isRegistered(HotKeyType::immersiveMode));

        fixture.window()->showMinimized();
        QTRY_VERIFY(!isRegistered(HotKeyType::undo));
    }

    // A stored "on" counts after a start: each key typed into a pane's field reaches the sound
    // output; a stored "off" keeps it silent.
    void typingSoundsFollowTheStoredSwitch_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("on") << true << QStringList{"A", "B", "Space"};
        QTest::newRow("off") << false << QStringList{};
    }
    void typingSoundsFollowTheStoredSwitch() {
        QFETCH(bool, stored);
        HiveUtil::setBool(QStringLiteral("isEnableKeyboardSound"), stored);
        CountingSoundOutput output;
        KeyboardSoundManager::instance().setOutput(&output);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        QTRY_COMPARE(KeyboardSoundManager::instance().isEnableKeyboardSound(), stored);
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        QVERIFY(body);
        body->contentField()->setFocus();
        QTRY_VERIFY(body->contentField()->hasFocus());
        for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Space})
            QTest::keyClick(fixture.window()->windowHandle(), key);
        QTEST(output.played, "played");
    }

    // Keys typed before the chapter's first history snapshot is stored ask for it once: the
    // chapter gets one snapshot, not one per key.
    void quickKeysStoreOneFirstSnapshot() {
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter_history")));
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        const QString id = fixture.leftPane()->chapter()->id;
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        QVERIFY(body);
        body->contentField()->setFocus();
        QTRY_VERIFY(body->contentField()->hasFocus());
        {
            // Each key's ask waits behind this, as behind a slow disk.
            HeldWorker held;
            for (int i = 0; i < 20; ++i)
                QTest::keyClick(fixture.window()->windowHandle(), Qt::Key_A);
        }
        const auto snapshots = [&id] { return awaitTask(TBChapterHistory().findHistoryListByChapterId(id)); };
        QTRY_VERIFY(!snapshots().isEmpty());
        // Read, compare with the latest, store, trim: every ask still on its way is done after these.
        quill_test::settleDatabase(8);
        QCOMPARE(snapshots().size(), 1);
        QVERIFY(QString(snapshots().first().content).contains(QString(20, u'a')));
    }

    // Opening a book scrolls the catalogue to the recent chapter only while the setting is on; the
    // chapter opens either way.
    void catalogueOpensAtTheRecentChapter_data() {
        QTest::addColumn<bool>("jump");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void catalogueOpensAtTheRecentChapter() {
        QFETCH(bool, jump);
        HiveUtil::setBool(QStringLiteral("isJumpToRecentChapter"), jump);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        QCOMPARE(fixture.leftPane()->chapter()->id, QStringLiteral("c70"));
        auto* menu = fixture.page()->findChild<BookMenuWidget*>();
        QVERIFY(menu);
        QScrollBar* bar = menu->findChild<QScrollArea*>()->verticalScrollBar();
        if (jump) {
            QTRY_VERIFY(bar->value() > 0);
        } else {
            // The scroll would come with the book's first catalogue, which the open has shown.
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), 0);
        }
    }
};

QUILL_TEST_MAIN(TestBookEditorPage)
#include "tst_book_editor_page.moc"
