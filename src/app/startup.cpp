#include "app/startup.h"

#include "base/async.h"
#include "widget/webview_title_bar.h"

bool isWebViewTitleBarRun(const QStringList& args) {
    return WebviewTitleBar::parse(args).has_value();
}

QCoro::Task<StartupResult> realRunApp(QStringList args, StartupEnvironment& env) {
    if (env.runWebViewTitleBar(args))
        co_return StartupResult::webViewTitleBar;
    env.ensureToolkit();
    co_await env.initPlatform();
    // The settings store is held by one process at a time: a second instance is refused here,
    // before it has shown a window.
    co_await env.initSettings();
    env.setupWindowSize();
    env.prepareSqlite();
    env.enableLogging();
    co_await env.unregisterAllHotKeys();
    co_await env.initDevice();
    co_await env.initPackage();
    co_await env.loadAccountCache();
    env.createServices();
    env.initHud();
    co_await env.refreshAllFontList();
    co_await env.applyCachedDynamicFont();
    fireAndForget(env.initRandomNames(), QStringLiteral("RandomNameUtil.initData"));
    env.createKeyboardSoundManager();
    env.putGlobalLogic();
    env.runApp();
    co_return StartupResult::started;
}
