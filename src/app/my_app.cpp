#include "app/my_app.h"

#include "account/account.h"
#include "app/app_window.h"
#include "app/main_page_dialog_presenter.h"
#include "app/navigator.h"
#include "app/studio_presenters.h"
#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "data/local/writer_db.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/logics/main_page_logic.h"
#include "pages/main/widgets/main_page.h"
#include "pages/spelling/dialogs/spelling_lobby_presenter.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "platform/file_picker.h"
#include "platform/package_util.h"
#include "services/hotkeys/hot_key_util.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "services/sync/sync_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/max_scale_text_widget.h"
#include "widget/overlay/overlay_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTranslator>

namespace {
MyApp* theApp = nullptr;
const QString editorRoute = QStringLiteral("/bookEditor");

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

// The system's open-file dialog, for imports and covers.
QCoro::Task<std::optional<QString>> pickFile(QString label, QStringList extensions) {
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << QStringLiteral("*.") + e;
    const QString filter = label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    const QString path =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), filter);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// The system's save-file dialog for exports: the suggested name only, no filter, no folder.
QCoro::Task<std::optional<QString>> pickSaveFile(QString suggestedName) {
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggestedName);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// The system's folder dialog, for the backup folder.
QCoro::Task<std::optional<QString>> pickFolder(QString title) {
    const QString path = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// The editor opens on the window's navigator; the shelf waits until its page is gone again, and
// learns (false) when the window went with it.
QCoro::Task<bool> openEditor(QPointer<Navigator> nav, BookEntity book) {
    if (!nav || nav->currentRoute() == editorRoute || !nav->push(editorRoute, std::move(book)))
        co_return true;
    auto disposal = nav->disposal(nav->currentRouteId());
    co_return co_await std::move(disposal);
}

// Before an expired login lets go of the user's file, the editor leaves as the author would leave
// it: its panes store what they hold, or the author chooses what becomes of text that cannot be
// stored. Should the author keep editing, the logout waits until the editor has closed. False
// when the window went first.
QCoro::Task<bool> closeEditor(QPointer<Navigator> nav) {
    while (nav) {
        const int id = nav->routeId(editorRoute);
        if (id == 0)
            co_return true;
        if (nav->currentRouteId() == id)
            if (auto* editor = ControllerRegistry::instance().find<BookEditorLogic>())
                fireAndForget(editor->leaveEditor(), QStringLiteral("BookEditorLogic.leaveEditor"));
        auto disposal = nav->disposal(id);
        if (!co_await std::move(disposal))
            co_return false;
    }
    co_return false;
}

// What the main window needs of the window and the navigation.
void installMainPageEnvironment(Navigator* navigator) {
    QPointer<Navigator> nav(navigator);
    MainPageLogic::Environment env;
    env.isPreventClose = [] { return AppWindow::instance() && AppWindow::instance()->isPreventClose(); };
    env.setPreventClose = [](bool on) {
        if (AppWindow::instance())
            AppWindow::instance()->setPreventClose(on);
    };
    env.destroyWindow = [] {
        if (AppWindow::instance())
            AppWindow::instance()->destroyWindow();
    };
    env.currentRoute = [nav] { return nav ? nav->currentRoute() : QString(); };
    // After the caller's step: the reset disposes the page whose controller asked for it.
    env.resetNavigation = [nav] {
        QTimer::singleShot(0, nav, [nav] {
            if (nav)
                nav->resetTo(QStringLiteral("/"));
        });
    };
    env.registerGlobalHotKey = []() -> QCoro::Task<> {
        HotKeyUtil::instance().registerGlobalHotKey();
        co_return;
    };
    env.unregisterAllHotKeys = []() -> QCoro::Task<> {
        HotKeyUtil::instance().unregisterAll();
        co_return;
    };
    env.initializeKeyboardSound = [] { KeyboardSoundManager::instance().initialize(); };
    env.closeEditor = [nav] { return closeEditor(nav); };
    MainPageLogic::setEnvironment(std::move(env));
    if (AppWindow* window = AppWindow::instance())
        window->setCloseRequestHandler([] {
            // Each answers only while its own route is on top.
            if (MainPageLogic* logic = MainPageLogic::current())
                fireAndForget(logic->onWindowClose(), QStringLiteral("MainPageLogic.onWindowClose"));
            if (auto* editor = ControllerRegistry::instance().find<BookEditorLogic>())
                fireAndForget(editor->onWindowClose(), QStringLiteral("BookEditorLogic.onWindowClose"));
        });
    BookshelfLogic::setEditorOpener([nav](BookEntity book) { return openEditor(nav, std::move(book)); });
    FilePicker::setOpen(&pickFile);
    FilePicker::setSave(&pickSaveFile);
    FilePicker::setFolder(&pickFolder);
}

// What the process's own controllers open go on this window: the room session's views (through the
// rooms' presenter on the main window's dialogs), and the sync's login prompt (sync is asked for
// from every screen, so its login is a dialog of its own, not one of the main window's flows).
void installWindowPrompts(OverlayHost& host, std::shared_ptr<MainPagePresenter> mainDialogs) {
    if (auto* spelling = ControllerRegistry::instance().find<SpellingLogic>())
        spelling->setPresenter(std::make_shared<SpellingLobbyPresenter>(std::move(mainDialogs)));
    std::shared_ptr<MainPagePresenter> dialogs = MainPageDialogPresenter::create(host);
    SyncUtil::instance().setLoginPrompt([dialogs] {
        OverlayHost* on = dialogs->host();
        if (!on)
            return;
        CustomAlertDialog dialog;
        dialog.title = QStringLiteral("单机模式");
        dialog.content = QStringLiteral("您目前尚未登录，无法使用云同步功能，请先登录后再同步");
        dialog.cancelText = QStringLiteral("取消");
        dialog.confirmText = QStringLiteral("登录");
        dialog.confirmCallback = [dialogs] { dialogs->openLogin(); };
        dialog.show(*on);
    });
}

// A library the author can read but not write: told once for each file, when it opens.
QCoro::Task<> tellIfLibraryIsReadOnly() {
    static QSet<QString> told;
    auto opening = WriterDB::instance().db();
    const Database db = co_await std::move(opening);
    if (!db.isReadOnly() || told.contains(db.path()))
        co_return;
    told.insert(db.path());
    HUDUtil::showToast(QStringLiteral("数据库文件只读：书籍只能查看，修改无法保存"));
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
    HUDUtil::setPresenter(overlay_);

    auto& registry = ControllerRegistry::instance();
    connect(navigator_, &Navigator::routeBuilding, this,
            [&registry](int id) { registry.setActiveRoute(id); });
    connect(navigator_, &Navigator::currentRouteChanged, this, [this, &registry](int id) {
        registry.setActiveRoute(id);
        overlay_->setCurrentRoute(id);
    });
    connect(navigator_, &Navigator::routeRemoved, overlay_, &OverlayHost::removeRoute);
    connect(navigator_, &Navigator::routeDisposed, this, [&registry](int id) { registry.removeRoute(id); });

    installMainPageEnvironment(navigator_);
    // The account dialogs of every main window reset this navigation.
    const auto accounts = AccountDialogPresenter::create(overlay_, [nav = QPointer<Navigator>(navigator_)] {
        if (nav)
            nav->resetTo(QStringLiteral("/"));
    });
    const auto dialogs = MainPageDialogPresenter::create(*overlay_, accounts);
    navigator_->define(QStringLiteral("/"), [accounts, dialogs](const std::any&) {
        return new MainPage(accounts, dialogs, StudioPages::mainTabs(dialogs));
    });
    navigator_->define(
        editorRoute,
        [host = overlay_](const std::any& book) {
            return new BookEditorPage(book, std::make_shared<StudioEditorPresenter>(host));
        },
        Navigator::Transition::slideUp, editorSlideMs);
    navigator_->push(QStringLiteral("/"));
    installEditorWindowPort();
    installWindowPrompts(*overlay_, dialogs);
    tellWhenLibraryIsReadOnly();
}

void MyApp::tellWhenLibraryIsReadOnly() {
    const auto tell = [] { fireAndForget(tellIfLibraryIsReadOnly(), QStringLiteral("read-only library")); };
    // Every login and logout changes the writing file.
    loginSub_ = eventBus().on<LoginSuccessEvent>([tell](const LoginSuccessEvent&) { tell(); });
    logoutSub_ = eventBus().on<LogoutSuccessEvent>([tell](const LogoutSuccessEvent&) { tell(); });
    tell();
}

void MyApp::installEditorWindowPort() {
    QPointer<MyApp> self(this);
    EditorWindowPort port;
    port.isPreventClose = [] { return AppWindow::instance() && AppWindow::instance()->isPreventClose(); };
    port.currentRoute = [self] { return self ? self->navigator_->currentRoute() : QString(); };
    port.back = [self] {
        if (self)
            self->navigator_->pop();
    };
    port.destroyWindow = [] {
        if (AppWindow::instance())
            AppWindow::instance()->destroyWindow();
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
