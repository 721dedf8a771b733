/*
 * Drives the main window from onInit to onClose. onInit registers the instance as current, starts
 * a delayed batch of checks and subscribes to session and hot-key events; onClose undoes the
 * registration and the subscriptions. Events lead to the changed signal or to the handle...
 * coroutines, while tab selection and the window's close request come in as direct calls. The
 * window, navigation and hot keys are reached through the process-wide Environment, whose entries
 * are tested before each call because they may be unset. Coroutines and callbacks that can outlast
 * the page hold it through a QPointer.
 */
#include "pages/main/logics/main_page_logic.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "entity/notice_entity.h"
#include "event/events.h"
#include "logic/main_page_presenter.h"
#include "services/backup/bak_util.h"
#include "services/sync/sync_util.h"
#include "settings/hive_util.h"

#include <QPointer>
#include <QTimer>

namespace {
MainPageLogic::Environment& env() {
    // Built on first use, so it is ready however early setEnvironment is called.
    static MainPageLogic::Environment e;
    return e;
}
// Read when onInit starts the timer; a later change doesn't affect a timer already running.
int startupDelayMs = 2000;
MainPageLogic* currentLogic = nullptr;
bool appLockCheck = true;

void checkDevice() {
    fireAndForget(Account::_getInstance().checkDeviceStatus(), QStringLiteral("Account.checkDeviceStatus"));
}
} // namespace

void MainPageLogic::setEnvironment(Environment environment) {
    env() = std::move(environment);
}

MainPageLogic::Environment& MainPageLogic::environment() {
    return env();
}

void MainPageLogic::setStartupDelayMs(int ms) {
    startupDelayMs = ms;
}

// True on the first call in the process and false afterwards, since the flag outlives any one
// controller.
bool MainPageLogic::takeAppLockCheck() {
    const bool first = appLockCheck;
    appLockCheck = false;
    return first;
}

void MainPageLogic::resetAppLockCheckForTest() {
    appLockCheck = true;
}

// Order counts, as the joined text is compared: ids 5 and 3 against "5,3" give no dot, against
// "3,5" they do. An empty list never shows one, whatever is stored.
bool MainPageLogic::noticeDotFor(const QList<qint64>& ids, const QString& storedIds) {
    if (ids.isEmpty())
        return false;
    QStringList parts;
    for (qint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(',')) != storedIds;
}

MainPageLogic* MainPageLogic::current() {
    return currentLogic;
}

MainPageLogic::MainPageLogic(std::shared_ptr<MainPagePresenter> presenter, QObject* parent)
    : BaseLogic(parent)
    , presenter_(std::move(presenter)) {}

MainPageLogic::~MainPageLogic() {
    // A newer main window may have registered itself already; its pointer must not be cleared.
    if (currentLogic == this)
        currentLogic = nullptr;
}

void MainPageLogic::onInit() {
    currentLogic = this;
    // From here on a close request goes through onWindowClose, which decides whether the window is
    // destroyed.
    if (env().setPreventClose)
        env().setPreventClose(true);
    checkDevice();
    QPointer<MainPageLogic> self(this);
    // Not cancelled with the page: each step checks on its own whether the page is still there.
    QTimer::singleShot(startupDelayMs, [self, presenter = presenter_] {
        // The presenter is captured by value, so the shared pointer keeps it alive for these
        // prompts even if the controller goes first.
        fireAndForget(MainPagePrompts::showActivePopup(presenter),
                      QStringLiteral("PopupUtil.getCurrentActivePopup"));
        fireAndForget(MainPagePrompts::checkVersionUpgrade(presenter, false),
                      QStringLiteral("UpgradeUtil.checkVersionUpgrade"));
        fireAndForget(Account::_getInstance().updateUserInfo(), QStringLiteral("Account.updateUserInfo"));
        if (BakUtil::isAutoBak())
            fireAndForget(BakUtil::doOnceBak(true), QStringLiteral("BakUtil.doOnceBak"));
        // Unlike the steps above, this one is a member call and needs the page.
        if (self)
            fireAndForget(self->updateNoticeRedDot(), QStringLiteral("MainPageLogic.updateNoticeRedDot"));
    });
    // Generic over the event type, so one lambda serves the three subscriptions below.
    const auto rebuild = [self](const auto&) {
        if (self)
            Q_EMIT self->changed(QStringLiteral("user"));
    };
    userInfoSub_ = eventBus().on<UserInfoUpdatedEvent>(rebuild);
    loginSub_ = eventBus().on<LoginSuccessEvent>(rebuild);
    logoutSub_ = eventBus().on<LogoutSuccessEvent>(rebuild);
    // The handler starts a coroutine and returns; a burst of these events is sorted out inside
    // handleTokenInvalid.
    tokenSub_ = eventBus().on<TokenInvalidEvent>([self](const TokenInvalidEvent&) {
        if (self)
            fireAndForget(self->handleTokenInvalid(), QStringLiteral("MainPageLogic.handleTokenInvalid"));
    });
    hotKeySub_ = eventBus().on<HotKeyChangedEvent>([self](const HotKeyChangedEvent&) {
        if (self)
            fireAndForget(self->handleHotKeyChanged(), QStringLiteral("MainPageLogic.handleHotKeyChanged"));
    });
    if (env().registerGlobalHotKey)
        fireAndForget(env().registerGlobalHotKey(), QStringLiteral("HotKeyUtil.registerGlobalHotKey"));
    if (env().initializeKeyboardSound)
        env().initializeKeyboardSound();
}

void MainPageLogic::onClose() {
    // The same guard as in the destructor: onClose can run while another controller is current.
    if (currentLogic == this)
        currentLogic = nullptr;
    userInfoSub_.cancel();
    loginSub_.cancel();
    logoutSub_.cancel();
    tokenSub_.cancel();
    hotKeySub_.cancel();
    if (env().unregisterAllHotKeys)
        fireAndForget(env().unregisterAllHotKeys(), QStringLiteral("HotKeyUtil.unregisterAll"));
}

void MainPageLogic::clearNoticeRedDot() {
    noticeRedDot_ = false;
    Q_EMIT changed(QStringLiteral("notice"));
}

void MainPageLogic::selectTab(int index) {
    // Indexes outside 0 to 2, such as -1 or 3, change nothing and fire no event.
    if (index < 0 || index > 2)
        return;
    if (index == 0)
        fireAndForget(updateNoticeRedDot(), QStringLiteral("MainPageLogic.updateNoticeRedDot"));
    // Set before the signal and the event, so listeners that ask for selectedIndex get the new
    // tab. Selecting the same tab again repeats all of this.
    selectedIndex_ = index;
    Q_EMIT changed(QStringLiteral("tab"));
    eventBus().fire(MainPageTabSwitchEvent{index});
    checkDevice();
}

QCoro::Task<> MainPageLogic::updateNoticeRedDot() {
    QPointer<MainPageLogic> self(this);
    Http::Request args;
    // One page of up to 100 notices, and no further page is asked for; the dot depends on these
    // alone.
    args.data = nlohmann::ordered_json{{"page", 1}, {"pageSize", 100}, {"order", "DESC"}};
    auto task = Http::_getInstance().request(API::getNoticeList, std::move(args));
    const ResponseEntity reply = co_await std::move(task);
    if (!self)
        co_return;
    // An unreachable server is just logged and the dot stays as it was; the failures below show a
    // toast.
    if (reply.isUnreachable()) {
        LogUtil::i(QStringLiteral("公告检查未完成: ") + reply.message);
        co_return;
    }
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return;
    }
    QString error;
    // Missing data is parsed as null, which leaves the decision and the error text to PageEntity.
    const auto page = PageEntity::fromJson(reply.data.value_or(nullptr), &error);
    if (!page) {
        HUDUtil::showToast(error);
        co_return;
    }
    QList<qint64> ids;
    if (page->list.is_array())
        for (const auto& item : page->list)
            if (item.is_object())
                ids.append(NoticeEntity::fromJson(item).id.value_or(0));
    // An entry without an id takes part as 0, so ids 7 and none are compared as "7,0" with the
    // stored text.
    noticeRedDot_ = noticeDotFor(ids, HiveUtil::getString(noticeIdsKey));
    Q_EMIT changed(QStringLiteral("notice"));
}

QCoro::Task<> MainPageLogic::onWindowClose() {
    // With no isPreventClose entry, or when it answers false, the request is left alone.
    if (!env().isPreventClose || !env().isPreventClose())
        co_return;
    // Any route other than "/" ignores the close request; without a currentRoute entry this check
    // is passed over.
    if (env().currentRoute && env().currentRoute() != QLatin1String("/"))
        co_return;
    // Captures nothing of the page, so the presenter can keep it and call it after the controller
    // is gone.
    const auto destroy = [] {
        if (env().destroyWindow)
            env().destroyWindow();
    };
    if (!SyncUtil::instance().isExistsDirty) {
        destroy();
        co_return;
    }
    // With unsynced data and no presenter nobody can be asked, so the window stays open.
    if (presenter_)
        presenter_->askCloseWithDirty(
            destroy, [] { fireAndForget(SyncUtil::instance().doSync(), QStringLiteral("SyncUtil.doSync")); });
}

QCoro::Task<> MainPageLogic::handleTokenInvalid() {
    // Requests in flight all come back 401 together: the first one logs out, the rest are late.
    if (!Account::_getInstance().isLogin() || loggingOut_)
        co_return;
    // Set before the first co_await; events arriving while the editor closes or the session clears
    // then return at once.
    loggingOut_ = true;
    QPointer<MainPageLogic> self(this);
    HUDUtil::showToast(tokenInvalid);
    // The editor writes into the user's file: it closes before the session lets go of that file,
    // or its last text would go to the offline file, which has no such chapter.
    if (env().closeEditor) {
        auto closing = env().closeEditor();
        // Waits until the editor has stored its text. False ends the logout here, before the
        // session is cleared.
        const bool closed = co_await std::move(closing);
        if (!closed)
            co_return;
    }
    auto task = Account::_getInstance().clear();
    co_await std::move(task);
    if (self)
        self->loggingOut_ = false;
    // Runs last, as removing every route can destroy this page; no member is touched after it. It
    // also runs when the page is already gone, so the user still lands on a fresh main window.
    if (env().resetNavigation)
        env().resetNavigation();
}

// The old keys must be gone before the new ones are registered, hence the wait: otherwise a late
// unregisterAllHotKeys could remove the fresh registration.
QCoro::Task<> MainPageLogic::handleHotKeyChanged() {
    if (env().unregisterAllHotKeys) {
        auto task = env().unregisterAllHotKeys();
        co_await std::move(task);
    }
    if (env().registerGlobalHotKey) {
        auto task = env().registerGlobalHotKey();
        co_await std::move(task);
    }
}
