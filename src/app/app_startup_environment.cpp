#include "app/app_startup_environment.h"

#include "account/account.h"
#include "app/app_window.h"
#include "app/my_app.h"
#include "app/single_instance.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "data/local/db_worker.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "platform/device_util.h"
#include "platform/heap_release.h"
#include "platform/network_state_util.h"
#include "platform/package_util.h"
#include "platform/pc_screen_util.h"
#include "platform/platform_util.h"
#include "platform/process_browser_window.h"
#include "platform/window_port.h"
#include "services/hotkeys/hot_key_util.h"
#include "services/names/random_name_util.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "services/sync/sync_util.h"
#include "services/trash/trash_util.h"
#include "settings/hive_util.h"
#include "widget/overlay/overlay_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSqlDatabase>
#include <QTimer>

#include <stdexcept>

namespace {
// The start-up fills and drops large temporaries (the random-name table, the first layouts, the
// font lists): their pages go back after the fill and once the first window has shown and its
// first data is in.
constexpr int startupSettledMs = 4000;

// Once start-up has settled: the database connections give back the pages start-up read, then the
// heap gives back what is free.
QCoro::Task<> releaseAfterStartup() {
    auto releasing = DbWorker::run([] { DbWorker::instance().releaseCachedPages(); });
    co_await std::move(releasing);
    HeapRelease::releaseNow();
}
} // namespace

AppStartupEnvironment::AppStartupEnvironment() = default;
AppStartupEnvironment::~AppStartupEnvironment() = default;

bool AppStartupEnvironment::runWebViewTitleBar(const QStringList& args) {
    if (!isWebViewTitleBarRun(args))
        return false;
    // The title bar of a browser window gets an empty view; the browser component draws the rest.
    titleBarView_ = std::make_unique<QWidget>();
    titleBarView_->show();
    return true;
}

void AppStartupEnvironment::ensureToolkit() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::logic_error("start-up needs the application object");
    // The folder names under the standard locations (settings store, databases, logs).
    QCoreApplication::setApplicationName(QStringLiteral("quill"));
    HeapRelease::configureAllocator();
    ProcessBrowserWindowFactory::installDefault();
}

QCoro::Task<> AppStartupEnvironment::initPlatform() {
    co_await PlatformUtil::init();
}

void AppStartupEnvironment::setupWindowSize() {
    // The theme's font is the application's before the first widget exists: widgets built on
    // the platform's default font were drawn in its sans face, their Chinese in another font's
    // glyph forms, and each such face held a few megabytes of its own.
    ThemeUtil::applyTheme();
    QScreen* screen = QGuiApplication::primaryScreen();
    // The full display, not the work area: the size rule takes the taskbar off itself.
    const QSize display = screen ? screen->geometry().size() : QSize(PcScreenUtil::normalWidth, 790);
    const QSize size = PcScreenUtil::getNormalWindowSize(display);
    window_ = std::make_unique<AppWindow>(PlatformUtil::isWindows7);
    window_->prepare(size, screen);
    // The boss key minimises and restores this window.
    QtWindowPort::setWindow(window_->windowHandle());
    // A later start of the studio brings this window to the front instead of opening another.
    instance_ = std::make_unique<SingleInstance>();
    instance_->listen([window = window_.get()] { window->bringToFront(); });
}

void AppStartupEnvironment::prepareSqlite() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw std::runtime_error("the SQLite driver of Qt is missing");
    const QString name = QStringLiteral("quill_startup_check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        const bool opened = db.open();
        db.close();
        if (!opened)
            throw std::runtime_error("SQLite cannot open an in-memory database");
    }
    QSqlDatabase::removeDatabase(name);
}

void AppStartupEnvironment::enableLogging() {
    LogUtil::enabled = true;
    LogUtil::level = 3;
    LongLogUtil::enabled = false;
}

QCoro::Task<> AppStartupEnvironment::unregisterAllHotKeys() {
    HotKeyUtil::instance().unregisterAll();
    co_return;
}

QCoro::Task<> AppStartupEnvironment::initSettings() {
    switch (HiveUtil::init()) {
    case HiveBox::OpenStatus::opened:
        co_return;
    case HiveBox::OpenStatus::alreadyInUse:
        throw SettingsLockedError("the settings store is in use by another process");
    case HiveBox::OpenStatus::failed:
        break;
    }
    throw std::runtime_error(
        ("the settings store could not be opened: " + HiveUtil::lastError()).toStdString());
}

QCoro::Task<> AppStartupEnvironment::initDevice() {
    co_await DeviceUtil::instance().init();
}

QCoro::Task<> AppStartupEnvironment::initPackage() {
    co_await PackageUtil::instance().init();
}

QCoro::Task<> AppStartupEnvironment::loadAccountCache() {
    co_await Account::_getInstance().loadCache();
}

void AppStartupEnvironment::createServices() {
    // In their order: network state, the sync engine (it needs the account loaded above), the
    // trash cleaner.
    NetworkStateUtil::instance();
    // Its login prompt is the window's (MyApp installs it).
    SyncUtil::instance();
    TrashUtil::instance();
}

void AppStartupEnvironment::initHud() {
    OverlaySettings::init();
}

QCoro::Task<> AppStartupEnvironment::refreshAllFontList() {
    ThemeUtil::refreshAllFontList();
    co_return;
}

QCoro::Task<> AppStartupEnvironment::applyCachedDynamicFont() {
    ThemeUtil::applyCachedDynamicFont();
    co_return;
}

QCoro::Task<> AppStartupEnvironment::initRandomNames() {
    auto filling = RandomNameUtil::initData();
    co_await std::move(filling);
    HeapRelease::releaseNow();
}

void AppStartupEnvironment::createKeyboardSoundManager() {
    // It listens to the keyboard only once the main window calls initialize().
    KeyboardSoundManager::instance();
}

void AppStartupEnvironment::putGlobalLogic() {
    auto& registry = ControllerRegistry::instance();
    registry.put(new EditorConfigLogic, {}, true);
    // The room session draws through the room views (overlay, floating entry, ranking, notices),
    // which the window gives it once it is built.
    registry.put(new SpellingLogic, {}, true);
}

void AppStartupEnvironment::runApp() {
    if (!window_)
        throw std::logic_error("the window is set up before the root view");
    window_->setRoot(new MyApp);
    QTimer::singleShot(startupSettledMs, qApp, [] {
        fireAndForget(releaseAfterStartup(), QStringLiteral("release after start-up"));
    });
}
