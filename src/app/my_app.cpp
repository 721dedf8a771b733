#include "app/my_app.h"

#include "account/account.h"
#include "app/navigator.h"
#include "app/stand_in_pages.h"
#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/widgets/book_editor_page.h"
#include "platform/package_util.h"
#include "services/notices/popup_util.h"
#include "services/notices/upgrade_util.h"
#include "services/sync/sync_util.h"
#include "widget/max_scale_text_widget.h"
#include "widget/overlay/overlay_host.h"
#include "widget/popup_dialog.h"
#include "widget/update_version_dialog.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
MyApp* theApp = nullptr;

// Qt's own texts (standard buttons, context menus of text fields) in Chinese.
void installChineseLocale() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator* translator = nullptr;
    if (translator)
        return;
    translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

// Views read their colours when they paint: after a switch every widget repaints once.
void repaintEverything() {
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}
} // namespace

MyApp::MyApp(QWidget* parent)
    : QWidget(parent)
    , overlay_(new OverlayHost)
    , navigator_(new Navigator) {
    theApp = this;
    if (PackageUtil::instance().isInitialized())
        setWindowTitle(PackageUtil::instance().appName());
    installChineseLocale();
    ThemeUtil::applyTheme();
    connect(ThemeUtil::notifier(), &ThemeNotifier::themeChanged, this, &repaintEverything);

    overlay_->setContent(navigator_);
    scaleBox_ = new MaxScaleTextWidget(overlay_, 1.0, this);
    OverlayHost::setCurrent(overlay_);
    HUDUtil::setPresenter(overlay_);
    UpgradeUtil::setDialogPresenter(
        [](const VersionUpgradeEntity& entity) { UpdateVersionDialog{entity}.show(); });
    PopupUtil::setDialogPresenter([](const PopupEntity& entity) { PopupDialog{entity}.show(); });

    auto& registry = ControllerRegistry::instance();
    connect(navigator_, &Navigator::routeBuilding, this,
            [&registry](int id) { registry.setActiveRoute(id); });
    connect(navigator_, &Navigator::currentRouteChanged, this, [this, &registry](int id) {
        registry.setActiveRoute(id);
        overlay_->setCurrentRoute(id);
    });
    connect(navigator_, &Navigator::routeRemoved, overlay_, &OverlayHost::removeRoute);
    connect(navigator_, &Navigator::routeDisposed, this, [&registry](int id) { registry.removeRoute(id); });

    navigator_->define(QStringLiteral("/"), [](const std::any&) { return new StandInMainPage; });
    navigator_->define(
        QStringLiteral("/bookEditor"), [](const std::any& book) { return new BookEditorPage(book); },
        Navigator::Transition::slideUp, editorSlideMs);
    navigator_->push(QStringLiteral("/"));
    installEditorWindowPort();
}

void MyApp::installEditorWindowPort() {
    QPointer<MyApp> self(this);
    EditorWindowPort port;
    // The main window's close handling turns this on when it takes over the close button.
    port.isPreventClose = [] { return false; };
    port.currentRoute = [self] { return self ? self->navigator_->currentRoute() : QString(); };
    port.back = [self] {
        if (self)
            self->navigator_->pop();
    };
    port.destroyWindow = [self] {
        if (self && self->window())
            self->window()->close();
    };
    port.isExistsDirty = [] { return SyncUtil::instance().isExistsDirty; };
    port.isLoggedIn = [] { return Account::_getInstance().isLogin(); };
    port.doSync = [] { return SyncUtil::instance().doSync(); };
    port.toast = [](const QString& text) { HUDUtil::showToast(text); };
    BookEditorLogic::setWindowPort(std::move(port));
}

MyApp::~MyApp() {
    if (HUDUtil::presenter() == overlay_)
        HUDUtil::setPresenter(nullptr);
    if (theApp == this)
        theApp = nullptr;
}

MyApp* MyApp::instance() {
    return theApp;
}

void MyApp::resizeEvent(QResizeEvent*) {
    scaleBox_->setGeometry(rect());
}
