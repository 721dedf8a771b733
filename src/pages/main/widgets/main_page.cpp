#include "pages/main/widgets/main_page.h"

#include "account/account.h"
#include "account/app_lock.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "config/service_config.h"
#include "pages/bookshelf/widgets/bookshelf_container_page.h"
#include "pages/main/dialogs/qq_group_dialog.h"
#include "pages/main/dialogs/user_info_dialog.h"
#include "pages/main/logics/main_page_logic.h"
#include "pages/main/widgets/main_page_dialogs.h"
#include "pages/spelling/widgets/spelling_page.h"
#include "pages/statistic/widgets/statistic_page.h"
#include "platform/pc_screen_util.h"
#include "platform/platform_util.h"
#include "platform/url_opener.h"
#include "settings/hive_util.h"
#include "widget/cached_image.h"
#include "widget/lazy_page.h"
#include "widget/mouse_hover.h"
#include "widget/svg_asset_widget.h"
#include "widget/window_title_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int sideBarWidth = 210;
constexpr int captionHeight = 26;
constexpr QRgb selectedInk = 0xFF3A69B6;
constexpr QRgb hoverInk = 0xFF0099FF;

class AvatarView : public MouseHover {
public:
    AvatarView() {
        setFixedSize(65, 65);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("头像"));
        image_ = new CachedImage(QString(), this);
        image_->hide();
        connect(image_, &CachedImage::imageLoaded, this, qOverload<>(&QWidget::update));
        logo_ = QImage(QStringLiteral(":/assets/images/common/logo.png"));
    }
    void setPath(const QString& path) {
        if (path != image_->path())
            image_->setPath(path);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.setClipPath(circle);
        p.fillPath(circle, ThemeUtil::containerColor());
        const QImage image = image_->hasImage() ? image_->image() : logo_;
        if (!image.isNull()) {
            const QSizeF size = QSizeF(image.size()).scaled(QSizeF(size_()), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                        image);
        }
    }

private:
    QSize size_() const { return size(); }
    CachedImage* image_;
    QImage logo_;
};

class NickLabel : public QWidget {
public:
    explicit NickLabel(std::function<QString()> text)
        : text_(std::move(text)) {
        setFixedHeight(24);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        setFont(f);
    }
    QString text() const { return text_(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(ThemeUtil::titleColor());
        p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

private:
    std::function<QString()> text_;
};

class MenuEntry : public MouseHover {
public:
    MenuEntry(const QString& icon, const QString& label, std::function<bool()> selected)
        : icon_(icon)
        , label_(label)
        , selected_(std::move(selected)) {
        setFixedHeight(30);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        QFont f = font();
        f.setPixelSize(14);
        setFont(f);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        if (isHovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeUtil::isDarkMode() ? QColor::fromRgba(0xFF292C33) : QColor(Qt::white));
            p.drawRoundedRect(box, 6, 6);
        }
        const bool selected = selected_ && selected_();
        if (selected) {
            const int alpha = ThemeUtil::isDarkMode() ? 0xCC : 0xFF;
            QLinearGradient g(box.topLeft(), box.topRight());
            QColor a = QColor::fromRgba(0xFFA1C4FD), b = QColor::fromRgba(0xFFC2E9FB);
            a.setAlpha(alpha);
            b.setAlpha(alpha);
            g.setColorAt(0, a);
            g.setColorAt(1, b);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(box, 6, 6);
        }
        const QColor ink = selected ? QColor::fromRgba(selectedInk) : ThemeUtil::titleColor();
        const QImage image = SvgAssetWidget::render(icon_, 16, ink, devicePixelRatioF());
        if (!image.isNull())
            p.drawImage(QPointF(16, (height() - 16) / 2.0), image);
        p.setPen(ink);
        p.drawText(QRect(42, 0, width() - 42, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }

private:
    QString icon_;
    QString label_;
    std::function<bool()> selected_;
};

class BottomIcon : public MouseHover {
public:
    BottomIcon(const QString& icon, const QString& meaning, std::function<bool()> redDot)
        : icon_(icon)
        , redDot_(std::move(redDot)) {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(meaning);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }
    bool showsRedDot() const { return redDot_ && redDot_(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isHovered() ? QColor::fromRgba(hoverInk) : ThemeUtil::titleColor();
        const QImage image = SvgAssetWidget::render(icon_, 18, ink, devicePixelRatioF());
        const QPointF at((width() - 18) / 2.0, (height() - 18) / 2.0);
        if (!image.isNull())
            p.drawImage(at, image);
        if (showsRedDot()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(ThemeUtil::redAccentColor));
            p.drawEllipse(QRectF(at.x() + 16, at.y() - 2, 4, 4));
        }
    }

private:
    QString icon_;
    std::function<bool()> redDot_;
};

} // namespace

QList<QWidget*> MainPage::buildTabPages() {
    // The statistics (charts and a read of every session) wait until their tab is first shown;
    // the room lobby loads with the window.
    return {new BookshelfContainerPage, new LazyPage([] { return new StatisticPage; }), new SpellingPage};
}

QString MainPage::homePageUrl() {
    return ServiceConfig::value(QStringLiteral("QUILL_HOME_URL"));
}

QString MainPage::newsUrl() {
    return ServiceConfig::value(QStringLiteral("QUILL_NEWS_URL"));
}

MainPage::MainPage(QWidget* parent)
    : QWidget(parent)
    , logic_(new MainPageLogic)
    , sideBar_(new QWidget)
    , tabs_(new QStackedWidget) {
    logic_->setParent(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sideBar_->setFixedWidth(sideBarWidth);
    sideBar_->setAutoFillBackground(false);
    row->addWidget(sideBar_);
    row->addWidget(tabs_, 1);
    for (QWidget* page : buildTabPages())
        tabs_->addWidget(page);

    auto* bar = new QVBoxLayout(sideBar_);
    bar->setContentsMargins(20, captionHeight + 30, 20, 20);
    bar->setSpacing(10);
    auto* avatar = new AvatarView;
    avatar_ = avatar;
    avatar_->setOnTap([this](QWidget*, QPoint) { tapAvatar(); });
    bar->addWidget(avatar_, 0, Qt::AlignHCenter);
    auto* nick = new NickLabel([this] { return nickname(); });
    nick->setObjectName(QStringLiteral("nickname"));
    bar->addWidget(nick);
    bar->addSpacing(20);

    const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("assets/svgs/bookshelf.svg"), QStringLiteral("码字台")},
        {QStringLiteral("assets/svgs/statistic.svg"), QStringLiteral("数据统计")},
        {QStringLiteral("assets/svgs/spelling.svg"), QStringLiteral("拼字房间")},
        {QStringLiteral("assets/svgs/wechat_timeline.svg"), QStringLiteral("行业资讯")},
        {QStringLiteral("assets/svgs/qq_fill.svg"), QStringLiteral("作家交流群")},
    };
    QPointer<MainPageLogic> logic(logic_);
    for (int i = 0; i < entries.size(); ++i) {
        auto* entry = new MenuEntry(entries[i].first, entries[i].second,
                                    [logic, i] { return logic && i == logic->selectedIndex(); });
        entry->setOnTap([this, i](QWidget*, QPoint) {
            if (i <= 2)
                logic_->selectTab(i);
            else if (i == 3)
                openExternal(newsUrl());
            else
                QQGroupDialog{}.show();
        });
        entries_.append(entry);
        bar->addWidget(entry);
    }
    bar->addStretch(1);
    auto* iconRow = new QHBoxLayout;
    iconRow->setSpacing(12);
    iconRow->addStretch();
    const auto addIcon = [&](const QString& icon, const QString& meaning, std::function<void()> tap,
                             std::function<bool()> dot = {}) {
        auto* item = new BottomIcon(icon, meaning, std::move(dot));
        item->setOnTap([tap = std::move(tap)](QWidget*, QPoint) { tap(); });
        icons_.append(item);
        iconRow->addWidget(item);
    };
    addIcon(QStringLiteral("assets/svgs/phone.svg"), QStringLiteral("官网"),
            [this] { openExternal(homePageUrl()); });
    addIcon(QStringLiteral("assets/svgs/question_mark.svg"), QStringLiteral("帮助"), [] {
        if (MainPageDialogs::instance().help)
            MainPageDialogs::instance().help(0);
    });
    addIcon(
        QStringLiteral("assets/svgs/notice.svg"), QStringLiteral("消息通知"),
        [logic] {
            if (MainPageDialogs::instance().notices)
                MainPageDialogs::instance().notices();
            if (logic)
                logic->clearNoticeRedDot();
        },
        [logic] { return logic && logic->noticeRedDot(); });
    addIcon(QStringLiteral("assets/svgs/settings_stroke.svg"), QStringLiteral("设置"), [] {
        if (MainPageDialogs::instance().settings)
            MainPageDialogs::instance().settings();
    });
    iconRow->addStretch();
    bar->addLayout(iconRow);

    caption_ = new WindowTitleBar(QString(), this, !PlatformUtil::isWindows7);
    caption_->raise();

    connect(logic_, &MainPageLogic::changed, this, &MainPage::refresh);
    logic_->onInit();
    refresh(QString());

    if (MainPageLogic::takeAppLockCheck()) {
        QPointer<MainPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            const bool locked = AppLock::isSet();
            if (locked && MainPageDialogs::instance().appLock)
                MainPageDialogs::instance().appLock([self] {
                    if (self)
                        self->update();
                });
            else
                self->update();
        });
    }
}

MainPage::~MainPage() {
    logic_->onClose();
}

QString MainPage::nickname() const {
    const auto& user = Account::_getInstance().user;
    if (user && user->nick && !user->nick->isEmpty())
        return *user->nick;
    return QStringLiteral("单机模式·未登录");
}

MouseHover* MainPage::menuEntry(int index) const {
    return entries_.value(index);
}

MouseHover* MainPage::bottomIcon(int index) const {
    return icons_.value(index);
}

void MainPage::refresh(const QString&) {
    tabs_->setCurrentIndex(logic_->selectedIndex());
    const auto& user = Account::_getInstance().user;
    static_cast<AvatarView*>(avatar_)->setPath(user ? user->avatar.value_or(QString()) : QString());
    sideBar_->update();
    if (auto* nick = sideBar_->findChild<QWidget*>(QStringLiteral("nickname"))) {
        nick->setAccessibleName(nickname());
        nick->update();
    }
    for (auto* e : entries_)
        e->update();
    for (auto* i : icons_)
        i->update();
    update();
}

void MainPage::tapAvatar() {
    if (Account::_getInstance().isLogin()) {
        UserInfoDialog{avatar_}.show();
        return;
    }
    if (MainPageDialogs::instance().login)
        MainPageDialogs::instance().login();
}

void MainPage::openExternal(const QString& url) {
    if (const auto parsed = UrlOpener::parseWebUrl(url))
        UrlOpener::instance().open(*parsed);
}

void MainPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, sideBarWidth, height()), ThemeUtil::pageBgColor());
    p.fillRect(QRect(sideBarWidth, 0, width() - sideBarWidth, height()), ThemeUtil::containerColor());
}

void MainPage::resizeEvent(QResizeEvent*) {
    caption_->setGeometry(0, 0, width(), captionHeight);
    caption_->raise();
    if (window() == this || window()->isWindow())
        PcScreenUtil::instance().windowSize = window()->size();
}

void MainPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh(QString());
    QWidget::changeEvent(event);
}
