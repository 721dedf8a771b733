#pragma once

#include "event/event_bus.h"
#include "logic/base_logic.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MainPagePresenter;
class QTimer;

// The main window's controller: the start-up checks, the notices dot, the tab selection, the
// session events (expired login, hot keys) and the answer to the window's close button. The
// dialogs it asks for (the announcement, the update offer, the close question) open through its
// presenter; without one they are not shown.
class MainPageLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit MainPageLogic(std::shared_ptr<MainPagePresenter> presenter = {}, QObject* parent = nullptr);

    // What the main window needs of the window, the navigation and the services. The application
    // installs the real ones; tests install fakes. Unset entries do nothing.
    struct Environment {
        std::function<bool()> isPreventClose;
        std::function<void(bool)> setPreventClose;
        std::function<void()> destroyWindow;
        std::function<QString()> currentRoute;
        // Removes every route and shows a fresh main window.
        std::function<void()> resetNavigation;
        // Closes the editor as the author leaves it (its panes store their text first) and
        // completes once it is gone, or at once without one. False: the window went first.
        std::function<QCoro::Task<bool>()> closeEditor;
        std::function<QCoro::Task<>()> registerGlobalHotKey;
        std::function<QCoro::Task<>()> unregisterAllHotKeys;
        std::function<void()> initializeKeyboardSound;
    };
    static void setEnvironment(Environment environment);
    // The controller of the main window that is open, or null; the window's close request goes
    // to it.
    static MainPageLogic* current();
    static Environment& environment();
    // The delay before the start-up checks (2 s; tests shorten it).
    static void setStartupDelayMs(int ms);
    // The app lock is checked by the first main window of the process only.
    static bool takeAppLockCheck();
    static void resetAppLockCheckForTest();

    static inline const QString noticeIdsKey = QStringLiteral("NoticeIdsKey");
    static inline const QString tokenInvalid = QStringLiteral("登录失效，请重新登录");

    ~MainPageLogic() override;
    void onInit() override;
    void onClose() override;

    int selectedIndex() const { return selectedIndex_; }
    bool noticeRedDot() const { return noticeRedDot_; }
    void clearNoticeRedDot();

    // Entries 0 to 2 of the side bar: entry 0 refreshes the notices dot first.
    void selectTab(int index);
    QCoro::Task<> updateNoticeRedDot();
    QCoro::Task<> onWindowClose();
    QCoro::Task<> handleTokenInvalid();
    QCoro::Task<> handleHotKeyChanged();

    // Whether the ids of a notice list, joined by ",", differ from what the notices dialog saw.
    static bool noticeDotFor(const QList<qint64>& ids, const QString& storedIds);

private:
    std::shared_ptr<MainPagePresenter> presenter_;
    int selectedIndex_ = 0;
    bool noticeRedDot_ = false;
    bool loggingOut_ = false;
    EventBus::Subscription userInfoSub_, loginSub_, logoutSub_, tokenSub_, hotKeySub_;
};
