#include "account/account.h"
#include "account/token_store.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/clock.h"
#include "config/service_config.h"
#include "data/local/tb_chapter.h"
#include "data/local/writer_db.h"
#include "entity/book_entity.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/main/logics/main_page_logic.h"
#include "pages/main/widgets/main_page.h"
#include "settings/hive_util.h"
#include "support/dialog_host.h"
#include "support/editor_page_fixture.h"
#include "support/fake_server/fake_server.h"
#include "support/shelf_rows.h"
#include "support/test_env.h"
#include "widget/custom_alert_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"

#include <QInputMethodEvent>

namespace {
class EditorLogic : public BaseLogic {};
class GlobalLogic : public BaseLogic {};

BookEntity book(const QString& name) {
    BookEntity b;
    b.id = name;
    b.name = name;
    return b;
}

// The shown control of that accessible name under `root`, or null.
QWidget* control(QWidget* root, const QString& name) {
    for (auto* w : root->findChildren<QWidget*>())
        if (w->accessibleName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Text as an input method commits it into the focused field.
void commitText(QWidget* field, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

// Opens the book through the shelf and counts when the shelf has stopped waiting for the editor.
QCoro::Task<> openFromShelf(BookshelfLogic* shelf, QString id, int* finished) {
    co_await shelf->openBook(std::move(id));
    ++*finished;
}

constexpr qint64 userId = 42;

// Logged in with a token the server does not know (any more): its next request answers 401.
void logInExpired() {
    auto& account = Account::_getInstance();
    account.token = QStringLiteral("forgotten-token");
    UserEntity user;
    user.id = userId;
    account.user = user;
}

ChapterPtr storedInUserFile(const QString& chapterId) {
    const Database db = quill_test::awaitTask(WriterDB::openFile(WriterDB::pathForUser(userId)));
    return quill_test::awaitTask(TBChapter(db).findChapter(chapterId));
}
} // namespace

class TestMyApp : public QObject {
    Q_OBJECT

    std::unique_ptr<MyApp> app;

private Q_SLOTS:
    void initTestCase() {
        TokenStore::setKeyringEnabled(false);
        Account::_getInstance().setSocketActions({[] {}, [] {}});
    }
    void init() {
        const QString folder = QDir::tempPath() + QStringLiteral("/my_app_hive");
        QDir(folder).removeRecursively();
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
        Navigator::setAnimationsEnabled(false);
        OverlaySettings::current().animationMs = 0;
        app = std::make_unique<MyApp>();
        app->resize(1080, 750);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }
    void cleanup() {
        app.reset();
        ControllerRegistry::instance().reset();
        quill_test::awaitTask(Account::_getInstance().clear());
        ServiceConfig::clearAll();
        HiveUtil::close();
    }

    void routes() {
        Navigator* nav = app->navigator();
        QCOMPARE(nav->currentRoute(), QStringLiteral("/"));
        QVERIFY(qobject_cast<MainPage*>(nav->currentPage()));
        QVERIFY(nav->push(QStringLiteral("/bookEditor"), book(QStringLiteral("长夜"))));
        auto* editor = qobject_cast<BookEditorPage*>(nav->currentPage());
        QVERIFY(editor);
        QCOMPARE(editor->bookName(), QStringLiteral("长夜"));
        QVERIFY(!nav->push(QStringLiteral("/bookEditor"), book(QStringLiteral("另一本"))));
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(qobject_cast<BookEditorPage*>(nav->currentPage())->bookName(), QStringLiteral("长夜"));
        QVERIFY(!nav->push(QStringLiteral("/nowhere")));
        QVERIFY(nav->pop());
        QVERIFY(!nav->pop());
        QCOMPARE(nav->currentRoute(), QStringLiteral("/"));
    }

    void editorRouteTakesItsControllersAndDialogs() {
        auto& registry = ControllerRegistry::instance();
        registry.put(new GlobalLogic, {}, true);
        Navigator* nav = app->navigator();
        connect(nav, &Navigator::routeBuilding, this, [&registry](int, const QString& name) {
            if (name == QLatin1String("/bookEditor"))
                registry.put(new EditorLogic); // as a page registers its controllers
        });
        QVERIFY(nav->push(QStringLiteral("/bookEditor"), book(QStringLiteral("书"))));
        QVERIFY(registry.find<EditorLogic>());
        bool called = false;
        CustomAlertDialog alert;
        alert.confirmCallback = [&] { called = true; };
        alert.show(*app->overlay());
        HUDUtil::showLoading();
        QCOMPARE(app->overlay()->dialogCount(), 1);
        nav->pop();
        QCOMPARE(app->overlay()->dialogCount(), 0);
        QVERIFY(!app->overlay()->isLoadingVisible());
        QVERIFY(!called);
        QVERIFY(!registry.find<EditorLogic>());
        QVERIFY(registry.find<GlobalLogic>());
    }

    // An expired login resets the navigation: the editor and the old main window (with the dialogs
    // over them) go before the new main window registers its keys, and no lock is asked again.
    void expiredLoginResetsNavigation() {
        QStringList order;
        auto& env = MainPageLogic::environment();
        env.registerGlobalHotKey = [&order]() -> QCoro::Task<> {
            order << QStringLiteral("register");
            co_return;
        };
        env.unregisterAllHotKeys = [&order]() -> QCoro::Task<> {
            order << QStringLiteral("unregister");
            co_return;
        };
        Navigator* nav = app->navigator();
        QPointer<QWidget> oldMain = nav->currentPage();
        QVERIFY(nav->push(QStringLiteral("/bookEditor"), book(QStringLiteral("书"))));
        CustomAlertDialog{}.show(*app->overlay());
        Account::_getInstance().token = QStringLiteral("t");
        UserEntity user;
        user.id = 1;
        Account::_getInstance().user = user;
        eventBus().fire(TokenInvalidEvent{});
        QTRY_VERIFY(!oldMain);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->currentRoute(), QStringLiteral("/"));
        QVERIFY(qobject_cast<MainPage*>(nav->currentPage()));
        QCOMPARE(app->overlay()->dialogCount(), 0);
        QCOMPARE(order, (QStringList{"unregister", "register"}));
        QVERIFY(!Account::_getInstance().isLogin());
        env.registerGlobalHotKey = {};
        env.unregisterAllHotKeys = {};
    }

    // The shelf opens a book on the window's navigator and goes on only once the editor is gone; a
    // second book while the editor is on top opens nothing.
    void shelfWaitsForTheEditor() {
        quill_test::clearShelf();
        quill_test::addShelfBook(QStringLiteral("b"), 1);
        quill_test::addShelfBook(QStringLiteral("c"), 2);
        BookshelfLogic logic;
        bool done = false;
        auto open = [](BookshelfLogic* l, QString id, bool* flag) -> QCoro::Task<> {
            co_await l->openBook(id);
            *flag = true;
        };
        auto first = open(&logic, QStringLiteral("b"), &done);
        Navigator* nav = app->navigator();
        QTRY_COMPARE(nav->currentRoute(), QStringLiteral("/bookEditor"));
        QCOMPARE(qobject_cast<BookEditorPage*>(nav->currentPage())->bookName(), QStringLiteral("书b"));
        bool secondDone = false;
        auto second = open(&logic, QStringLiteral("c"), &secondDone);
        QTRY_VERIFY(secondDone);
        QCOMPARE(nav->depth(), 2);
        QVERIFY(!done);
        QVERIFY(nav->pop());
        QTRY_VERIFY(done);
    }

    // The shelf's wait for the editor ends exactly once: when a reset takes the editor away (the
    // shelf shows again and reloads), and when the window goes with the editor still open (its
    // wait ends with the window, and there is no shelf left to reload).
    void shelfWaitEndsWithTheEditor_data() {
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("navigation reset") << false;
        QTest::newRow("window closed from the editor") << true;
    }
    void shelfWaitEndsWithTheEditor() {
        QFETCH(bool, windowCloses);
        quill_test::clearShelf();
        quill_test::addShelfBook(QStringLiteral("b"), 1);
        BookshelfLogic logic;
        int finished = 0;
        auto opening = openFromShelf(&logic, QStringLiteral("b"), &finished);
        Navigator* nav = app->navigator();
        QTRY_COMPARE(nav->currentRoute(), QStringLiteral("/bookEditor"));
        const int loads = logic.loadCount();
        if (windowCloses) {
            app.reset();
            QCOMPARE(finished, 1);
            QCOMPARE(logic.loadCount(), loads);
            return;
        }
        QVERIFY(nav->resetTo(QStringLiteral("/")));
        QTRY_COMPARE(finished, 1);
        QTRY_COMPARE(logic.loadCount(), loads + 1);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->currentRoute(), QStringLiteral("/"));
    }

    // The login expires while a chapter is open and typed in: the editor stores every character
    // in the user's file and leaves, then the session lets go of that file and the studio lands
    // on a fresh main window, logged out. A save that fails asks the author first; keeping on
    // editing holds the logout back until the author leaves the editor.
    void expiredLoginWithAChapterOpen_data() {
        QTest::addColumn<QString>("expiry"); // what meets the 401
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("a background request") << "background" << false;
        QTest::newRow("云同步") << "sync" << false;
        QTest::newRow("save failing, the author keeps editing") << "background" << true;
    }
    void expiredLoginWithAChapterOpen() {
        QFETCH(QString, expiry);
        QFETCH(bool, saveFails);
        // The author types within the save throttle's period: time stands still, so the last keys
        // still wait in the throttle when the login expires.
        ManualClock clock;
        logInExpired();
        quill_test::clearShelf();
        quill_test::EditorPageFixture::storeBook(1, QStringLiteral("c1"));
        const auto refuse = [](bool on) {
            quill_test::awaitTask(TBBase().rawUpdate(
                on ? QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON book_chapter "
                                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                   : QStringLiteral("DROP TRIGGER IF EXISTS refuse")));
        };
        refuse(saveFails);

        Navigator* nav = app->navigator();
        QPointer<QWidget> oldMain = nav->currentPage();
        BookshelfLogic shelf;
        int shelfFinished = 0;
        auto opening = openFromShelf(&shelf, QStringLiteral("b1"), &shelfFinished);
        QTRY_COMPARE(nav->currentRoute(), QStringLiteral("/bookEditor"));
        QPointer<QWidget> editorPage = nav->currentPage();
        auto* pane = ControllerRegistry::instance().find<EditorBodyTabLogic>(QStringLiteral("1"));
        QVERIFY(pane);
        QTRY_VERIFY(pane->chapter());
        QWidget* field = control(editorPage, QStringLiteral("正文"));
        QVERIFY(field);
        commitText(field, QStringLiteral("甲"));
        commitText(field, QStringLiteral("乙丙"));
        const QString typed = pane->contentController()->text();
        QVERIFY(typed.contains(QStringLiteral("甲乙丙")));

        // The server has forgotten the session (restarted).
        FakeServer server;
        QVERIFY(server.start() != 0);
        server.useAsApiBase();
        if (expiry == QLatin1String("sync")) {
            QWidget* sync = control(editorPage, QStringLiteral("云同步"));
            QVERIFY(sync);
            QTest::mouseClick(sync, Qt::LeftButton);
        } else {
            fireAndForget(Account::_getInstance().checkDeviceStatus());
        }

        if (saveFails) {
            // The leave first waits for the failing save, which can take a while on a loaded machine.
            QTRY_VERIFY_WITH_TIMEOUT(quill_test::topDialogCard(*app->overlay()), 30000);
            auto* card = quill_test::topDialogCard(*app->overlay());
            auto* keep = quill_test::dialogButton(card, QStringLiteral("继续编辑"));
            QVERIFY(keep);
            QTest::mouseClick(keep, Qt::LeftButton);
            QTRY_COMPARE(app->overlay()->dialogCount(), 0);
            QVERIFY(editorPage);
            QCOMPARE(nav->currentRoute(), QStringLiteral("/bookEditor"));
            QVERIFY(Account::_getInstance().isLogin());
            // Room again on the disk; the author leaves the editor.
            refuse(false);
            QWidget* back = control(editorPage, QStringLiteral("返回"));
            QVERIFY(back);
            QTest::mouseClick(back, Qt::LeftButton);
        }

        QTRY_VERIFY(!Account::_getInstance().isLogin());
        QTRY_VERIFY(!oldMain);
        QVERIFY(!editorPage);
        QTRY_COMPARE(shelfFinished, 1);
        QVERIFY(qobject_cast<MainPage*>(nav->currentPage()));
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->currentRoute(), QStringLiteral("/"));
        QCOMPARE(WriterDB::instance().currentPath(), WriterDB::offlinePath());
        const ChapterPtr stored = storedInUserFile(QStringLiteral("c1"));
        QVERIFY(stored);
        QCOMPARE(stored->content, typed);
    }

    void themeSwitchRepaintsOpenViews() {
        QWidget* page = app->navigator()->currentPage();
        const QPoint probe(100, page->height() - 5); // the side bar, in the page ground
        QCOMPARE(page->grab().toImage().pixel(probe), QRgb(0xFFF6F6F6));
        QCoro::waitFor(ThemeUtil::switchThemeMode());
        QCOMPARE(page->grab().toImage().pixel(probe), QRgb(0xFF22252B));
        QCoro::waitFor(ThemeUtil::switchThemeMode());
    }
};

QUILL_TEST_MAIN(TestMyApp)
#include "tst_my_app.moc"
