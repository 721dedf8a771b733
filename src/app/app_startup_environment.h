#pragma once

#include "app/startup.h"

#include <memory>

class AppWindow;
class QWidget;
class SingleInstance;

// The program's own start-up steps, as the studio's `main` (through `startStudio`) runs them: the
// toolkit and platform, the database and logging, settings, device and account, the services and
// global controllers, and the first window.
class AppStartupEnvironment : public StartupEnvironment {
public:
    AppStartupEnvironment();
    ~AppStartupEnvironment() override;

    bool runWebViewTitleBar(const QStringList& args) override;
    void ensureToolkit() override;
    QCoro::Task<> initPlatform() override;
    void setupWindowSize() override;
    void prepareSqlite() override;
    void enableLogging() override;
    QCoro::Task<> unregisterAllHotKeys() override;
    QCoro::Task<> initSettings() override;
    QCoro::Task<> initDevice() override;
    QCoro::Task<> initPackage() override;
    QCoro::Task<> loadAccountCache() override;
    void createServices() override;
    void initHud() override;
    QCoro::Task<> refreshAllFontList() override;
    QCoro::Task<> applyCachedDynamicFont() override;
    QCoro::Task<> initRandomNames() override;
    void createKeyboardSoundManager() override;
    void putGlobalLogic() override;
    void runApp() override;

    AppWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<AppWindow> window_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<QWidget> titleBarView_;
};
