#pragma once

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <stdexcept>

// The start-up sequence. Each step is one call on the environment, so that a test can run the
// sequence on a fake one; AppStartupEnvironment is the program's own.
class StartupEnvironment {
public:
    virtual ~StartupEnvironment() = default;

    // 1. Returns true when this run is the title bar of an embedded-browser window: nothing else
    //    of the start-up runs then.
    virtual bool runWebViewTitleBar(const QStringList& args) = 0;
    virtual void ensureToolkit() = 0;                   // 2
    virtual QCoro::Task<> initPlatform() = 0;           // 3
    virtual QCoro::Task<> initSettings() = 0;           // 4 (throws SettingsLockedError)
    virtual void setupWindowSize() = 0;                 // 5 (the window's show is not awaited)
    virtual void prepareSqlite() = 0;                   // 6
    virtual void enableLogging() = 0;                   // 7
    virtual QCoro::Task<> unregisterAllHotKeys() = 0;   // 8
    virtual QCoro::Task<> initDevice() = 0;             // 9
    virtual QCoro::Task<> initPackage() = 0;            // 10
    virtual QCoro::Task<> loadAccountCache() = 0;       // 11
    virtual void createServices() = 0;                  // 12 network state, sync engine, trash
    virtual void initHud() = 0;                         // 13
    virtual QCoro::Task<> refreshAllFontList() = 0;     // 14
    virtual QCoro::Task<> applyCachedDynamicFont() = 0; // 14, after the list
    virtual QCoro::Task<> initRandomNames() = 0;        // 15, not awaited
    virtual void createKeyboardSoundManager() = 0;      // 16
    virtual void putGlobalLogic() = 0;                  // 17
    virtual void runApp() = 0;                          // 18
};

// Another process of the program holds the settings store.
class SettingsLockedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class StartupResult { started, webViewTitleBar };

// First argument "web_view_title_bar", then the window's integer id (and an optional integer).
bool isWebViewTitleBarRun(const QStringList& args);

// Runs the steps in order, each finished before the next starts, except the random-name fill.
// An exception out of a step ends the sequence there and reaches the caller.
QCoro::Task<StartupResult> realRunApp(QStringList args, StartupEnvironment& env);
