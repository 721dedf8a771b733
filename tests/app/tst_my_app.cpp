#include "app/my_app.h"
#include "app/navigator.h"
#include "app/stand_in_pages.h"
#include "appearance/theme_util.h"
#include "entity/book_entity.h"
#include "logic/controller_registry.h"
#include "pages/book/widgets/book_editor_page.h"
#include "settings/hive_util.h"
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
        QVERIFY(qobject_cast<StandInMainPage*>(nav->currentPage()));
        QVERIFY(nav->push(QStringLiteral("/bookEditor"), book(QStringLiteral("长夜"))));
        auto* editor = qobject_cast<BookEditorPage*>(nav->currentPage());
        QVERIFY(editor);
        QCOMPARE(editor->bookName(), QStringLiteral("长夜"));
        QVERIFY(!nav->push(QStringLiteral("/bookEditor"), book(QStringLiteral("另一本"))));
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(qobject_cast<BookEditorPage*>(nav->currentPage())->bookName(),
                 QStringLiteral("长夜"));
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

    void themeSwitchRepaintsOpenViews() {
        QWidget* page = app->navigator()->currentPage();
        const QPoint probe(page->width() / 2, page->height() - 5);
        QCOMPARE(page->grab().toImage().pixel(probe), QRgb(0xFFF6F6F6));
        QCoro::waitFor(ThemeUtil::switchThemeMode());
        QCOMPARE(page->grab().toImage().pixel(probe), QRgb(0xFF22252B));
        QCoro::waitFor(ThemeUtil::switchThemeMode());
    }
};

QUILL_TEST_MAIN(TestMyApp)
#include "tst_my_app.moc"
