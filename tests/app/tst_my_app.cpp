#include "account/account.h"
#include "account/token_store.h"
#include "app/my_app.h"
#include "app/navigator.h"
#include "appearance/theme_util.h"
#include "entity/book_entity.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/main/logics/main_page_logic.h"
#include "pages/main/widgets/main_page.h"
#include "settings/hive_util.h"
#include "support/shelf_rows.h"
#include "support/test_env.h"
#include "widget/custom_alert_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"

namespace {
class EditorLogic : public BaseLogic {};
class GlobalLogic : public BaseLogic {};

BookEntity book(const QString& name) {
    BookEntity b;
    b.id = name;
    b.name = name;
    return b;
}
} // namespace

class TestMyApp : public QObject {
    Q_OBJECT

    std::unique_ptr<MyApp> app;

private Q_SLOTS:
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
        alert.show();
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
        TokenStore::setKeyringEnabled(false);
        Account::_getInstance().setSocketActions({[] {}, [] {}});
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
        CustomAlertDialog{}.show();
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
