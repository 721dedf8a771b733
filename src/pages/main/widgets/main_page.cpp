/*
 * Builds the main window's content: a side bar with avatar, nickname, menu entries and icons, next
 * to a stack of tab pages, with a caption strip laid over the top. Taps go to logic_, to a
 * presenter or to the browser. When logic_ reports a change or the window becomes active,
 * refresh() reads the state again and repaints the side bar. The constructor also schedules the
 * app lock check.
 */
#include "pages/main/widgets/main_page.h"

#include "account/account.h"
#include "account/app_lock.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "config/service_config.h"
#include "pages/main/dialogs/main_side_bar_presenter.h"
#include "pages/main/logics/account_flow_presenter.h"
#include "pages/main/logics/main_page_logic.h"
#include "pages/main/widgets/avatar_view.h"
#include "pages/main/widgets/bottom_icon.h"
#include "pages/main/widgets/menu_entry.h"
#include "pages/main/widgets/nick_label.h"
#include "platform/pc_screen_util.h"
#include "platform/platform_util.h"
#include "platform/url_opener.h"
#include "settings/hive_util.h"
#include "widget/mouse_hover.h"
#include "widget/window_title_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int sideBarWidth = 210;
constexpr int captionHeight = 26;
} // namespace

QString MainPage::homePageUrl() {
    return ServiceConfig::value(QStringLiteral("QUILL_HOME_URL"));
}

QString MainPage::newsUrl() {
    return ServiceConfig::value(QStringLiteral("QUILL_NEWS_URL"));
}

MainPage::MainPage(std::shared_ptr<AccountFlowPresenter> accounts,
                   std::shared_ptr<MainSideBarPresenter> dialogs, QList<QWidget*> tabPages, QWidget* parent)
    : QWidget(parent)
    , accounts_(std::move(accounts))
    , dialogs_(std::move(dialogs))
    , logic_(new MainPageLogic(dialogs_, this))
    , sideBar_(new QWidget)
    , tabs_(new QStackedWidget) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sideBar_->setFixedWidth(sideBarWidth);
    sideBar_->setAutoFillBackground(false);
    row->addWidget(sideBar_);
    row->addWidget(tabs_, 1);
    // The pages must come in the order of the first three menu entries, because an entry's index
    // is used as its tab index.
    for (QWidget* page : tabPages)
        tabs_->addWidget(page);

    auto* bar = new QVBoxLayout(sideBar_);
    // The top margin is 26 + 30 = 56 px, which keeps the avatar clear of the caption strip that
    // overlaps the side bar.
    bar->setContentsMargins(20, captionHeight + 30, 20, 20);
    bar->setSpacing(10);
    avatar_ = new AvatarView;
    avatar_->setOnTap([this](QWidget*, QPoint) { tapAvatar(); });
    bar->addWidget(avatar_, 0, Qt::AlignHCenter);
    nick_ = new NickLabel([this] { return nickname(); });
    nick_->setObjectName(QStringLiteral("nickname"));
    bar->addWidget(nick_);
    bar->addSpacing(20);

    const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("assets/svgs/bookshelf.svg"), QStringLiteral("码字台")},
        {QStringLiteral("assets/svgs/statistic.svg"), QStringLiteral("数据统计")},
        {QStringLiteral("assets/svgs/spelling.svg"), QStringLiteral("拼字房间")},
        {QStringLiteral("assets/svgs/wechat_timeline.svg"), QStringLiteral("行业资讯")},
        {QStringLiteral("assets/svgs/qq_fill.svg"), QStringLiteral("作家交流群")},
    };
    // The widgets' callbacks hold this guarded pointer because logic_ is a child created before
    // them and can be deleted first when the page goes.
    QPointer<MainPageLogic> logic(logic_);
    for (int i = 0; i < entries.size(); ++i) {
        auto* entry = new MenuEntry(entries[i].first, entries[i].second,
                                    [logic, i] { return logic && i == logic->selectedIndex(); });
        entry->setOnTap([this, i](QWidget*, QPoint) {
            // Entries 0 to 2 switch tabs. Entry 3 opens the news page in the browser and entry 4
            // the writers' group dialog, so neither changes the selected tab.
            if (i <= 2)
                logic_->selectTab(i);
            else if (i == 3)
                openExternal(newsUrl());
            else if (dialogs_)
                dialogs_->openWritersGroup();
        });
        entries_.append(entry);
        bar->addWidget(entry);
    }
    bar->addStretch(1);
    auto* iconRow = new QHBoxLayout;
    iconRow->setSpacing(12);
    iconRow->addStretch();
    // Without a `dot` argument the function stays empty, and the icon never shows a red dot.
    const auto addIcon = [&](const QString& icon, const QString& meaning, std::function<void()> tap,
                             std::function<bool()> dot = {}) {
        auto* item = new BottomIcon(icon, meaning, std::move(dot));
        item->setOnTap([tap = std::move(tap)](QWidget*, QPoint) { tap(); });
        icons_.append(item);
        iconRow->addWidget(item);
    };
    addIcon(QStringLiteral("assets/svgs/phone.svg"), QStringLiteral("官网"),
            [this] { openExternal(homePageUrl()); });
    // The icons' callbacks share ownership of the presenter, so it lives at least as long as they
    // do.
    const std::shared_ptr<MainPagePresenter> opens = dialogs_;
    addIcon(QStringLiteral("assets/svgs/question_mark.svg"), QStringLiteral("帮助"), [opens] {
        if (opens)
            opens->openHelp(0);
    });
    addIcon(
        QStringLiteral("assets/svgs/notice.svg"), QStringLiteral("消息通知"),
        [opens, logic] {
            if (opens)
                opens->openNotices();
            // The dot goes out as soon as the icon is tapped, without waiting for the list to
            // load.
            if (logic)
                logic->clearNoticeRedDot();
        },
        [logic] { return logic && logic->noticeRedDot(); });
    addIcon(QStringLiteral("assets/svgs/settings_stroke.svg"), QStringLiteral("设置"), [opens] {
        if (opens)
            opens->openSettings();
    });
    iconRow->addStretch();
    bar->addLayout(iconRow);

    // The strip is in no layout; resizeEvent() places it and uses the pointer untested, so it has
    // to exist before the page is first shown.
    caption_ = new WindowTitleBar(QString(), this, !PlatformUtil::isWindows7);
    caption_->raise();

    // Connected before onInit(), so that a change reported there is not lost. The refresh that
    // follows sets the first state even when nothing was reported.
    connect(logic_, &MainPageLogic::changed, this, &MainPage::refresh);
    logic_->onInit();
    refresh(QString());

    if (MainPageLogic::takeAppLockCheck()) {
        QPointer<MainPage> self(this);
        // Delayed until the event loop runs again, so the lock dialog is not opened from inside
        // the constructor.
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            // accounts_ is used without a test here and in tapAvatar(), so the page must be given
            // one.
            if (AppLock::isSet())
                self->accounts_->verifyAppLock([self] {
                    // The answer may come long after this call, when the page is already gone.
                    if (self)
                        self->update();
                });
            else
                self->update();
        });
    }
}

MainPage::~MainPage() {
    // logic_ is a child and is deleted only after this body, so the call still reaches a live
    // object.
    logic_->onClose();
}

QString MainPage::nickname() const {
    const auto& user = Account::_getInstance().user;
    if (user && user->nick && !user->nick->isEmpty())
        return *user->nick;
    return QStringLiteral("单机模式·未登录");
}

MouseHover* MainPage::avatar() const {
    return avatar_;
}

MouseHover* MainPage::menuEntry(int index) const {
    // value() gives null for an index out of range, here and in bottomIcon().
    return entries_.value(index);
}

MouseHover* MainPage::bottomIcon(int index) const {
    return icons_.value(index);
}

// The signal's text is ignored: everything is read again from logic_ and the account, which is why
// other callers can pass an empty string.
void MainPage::refresh(const QString&) {
    tabs_->setCurrentIndex(logic_->selectedIndex());
    const auto& user = Account::_getInstance().user;
    // Without a user or a picture the path is empty, which brings back the logo after a logout.
    avatar_->setPath(user ? user->avatar.value_or(QString()) : QString());
    sideBar_->update();
    nick_->setAccessibleName(nickname());
    nick_->update();
    // Entries and icons ask their callbacks for selection and red dot while painting, so a repaint
    // is enough to update them.
    for (auto* e : entries_)
        e->update();
    for (auto* i : icons_)
        i->update();
    update();
}

void MainPage::tapAvatar() {
    if (Account::_getInstance().isLogin()) {
        // Logged in, a tap opens the user menu at the avatar; otherwise it opens the login dialog.
        if (dialogs_)
            dialogs_->openUserMenu(avatar_, accounts_);
        return;
    }
    AccountDialogRequest login;
    login.kind = AccountDialogRequest::Kind::login;
    accounts_->openAccountDialog(login);
}

void MainPage::openExternal(const QString& url) {
    // An address that cannot be parsed as a web address opens nothing and shows no message.
    if (const auto parsed = UrlOpener::parseWebUrl(url))
        UrlOpener::instance().open(*parsed);
}

void MainPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The side bar does not fill its own background, so this color shows through it. At a width of
    // 1000 the second area starts at 210 and is 790 wide.
    p.fillRect(QRect(0, 0, sideBarWidth, height()), ThemeUtil::pageBgColor());
    p.fillRect(QRect(sideBarWidth, 0, width() - sideBarWidth, height()), ThemeUtil::containerColor());
}

void MainPage::resizeEvent(QResizeEvent*) {
    caption_->setGeometry(0, 0, width(), captionHeight);
    // Kept on top of the side bar and the tabs, which reach up under the strip.
    caption_->raise();
    if (window() == this || window()->isWindow())
        PcScreenUtil::instance().windowSize = window()->size();
}

void MainPage::changeEvent(QEvent* event) {
    // The event comes both when the window gains and when it loses activation; only gaining it
    // refreshes.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh(QString());
    QWidget::changeEvent(event);
}
