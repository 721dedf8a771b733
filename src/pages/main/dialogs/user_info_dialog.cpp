/*
 * Builds the user menu as a popup card attached to `target`: rows for the id and the nickname,
 * then tappable rows for the points centre, the profile, the account and the logout. The values
 * are read from the session's user record once, when show() runs, and do not follow later changes.
 * A tap hands its action to closeDialogThen, so the menu closes before the next dialog opens or
 * the logout starts.
 */
#include "pages/main/dialogs/user_info_dialog.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/main_page_presenter.h"
#include "pages/main/logics/account_flow_presenter.h"
#include "widget/close_dialog_then.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/popup_card.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Room in pixels on each side of the card for its shadow. The layout margins, the fixed height and
// the position below all count with it and have to stay in step.
constexpr int shadow = 8;

QColor hoverGround() {
    return ThemeUtil::isDarkMode() ? QColor::fromRgba(0x33AAAAAA) : QColor::fromRgba(0xFFF2F4F8);
}

// Paints its label and value itself instead of holding child labels. `clickable` changes only the
// cursor and the hover ground; the action is set separately with setOnTap.
class MenuRow : public MouseHover {
public:
    static constexpr int inset = 15; // the texts' distance from the card's edges
    static constexpr int gap = 12;   // at least this much between a label and its value

    MenuRow(const QString& left, const QString& right, bool clickable, QColor leftColor = {})
        : left_(left)
        , right_(right)
        , clickable_(clickable)
        , leftColor_(leftColor) {
        setFixedHeight(40);
        setAccessibleName(left);
        // The painted value may be cut short, so the tooltip carries it in full.
        if (!right.isEmpty())
            setToolTip(right);
        if (clickable)
            setCursor(Qt::PointingHandCursor);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }
    QString right() const { return right_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (clickable_ && isHovered())
            p.fillRect(rect(), hoverGround());
        const QFont labelFont = pixelSized(font(), 13);
        p.setFont(labelFont);
        // An invalid colour, the default, stands for the theme's title colour, which is looked up
        // at each paint rather than stored.
        p.setPen(leftColor_.isValid() ? leftColor_ : ThemeUtil::titleColor());
        const QRect label = rect().adjusted(inset, 0, 0, 0);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, left_);
        // The value (a nickname may be long) keeps to the room right of its label and is cut there.
        const int labelEnd = inset + QFontMetrics(labelFont).horizontalAdvance(left_) + gap;
        const QFont valueFont = pixelSized(font(), 12);
        p.setFont(valueFont);
        p.setPen(ThemeUtil::subtitleColor());
        // In a row 200 px wide, a label of 52 px gives labelEnd = 15 + 52 + 12 = 79 and leaves 200
        // - 79 - 15 = 106 px for the value. A very long label would make the width negative, hence
        // the floor of 0 below.
        const QRect value = rect().adjusted(labelEnd, 0, -inset, 0);
        p.drawText(value, Qt::AlignRight | Qt::AlignVCenter,
                   TextUtil::elided(right_, valueFont, std::max(0, value.width())));
    }

private:
    QString left_, right_;
    bool clickable_;
    QColor leftColor_;
};

void logout() {
    // The lambda captures nothing, so the coroutine can outlive `run`. The event and the toast
    // wait until clear() has finished, so that listeners do not react to a session still being
    // cleared.
    auto run = []() -> QCoro::Task<> {
        auto clear = Account::_getInstance().clear();
        co_await std::move(clear);
        eventBus().fire(LogoutSuccessEvent{});
        HUDUtil::showToast(QStringLiteral("已退出登录"));
    };
    auto task = run();
    fireAndForget(std::move(task), QStringLiteral("UserInfoDialog.logout"));
}
} // namespace

quint64 UserInfoDialog::show(OverlayHost& host) const {
    // Without a user record the menu still opens: the id and the points read 0 and the nickname is
    // empty.
    const auto& user = Account::_getInstance().user;
    const QString id = QString::number(user ? user->id.value_or(0) : 0);
    const QString nick = user ? user->nick.value_or(QString()) : QString();
    const QString gold = QString::number(user ? user->gold.value_or(0) : 0);

    auto* card = new PopupCard(200, shadow);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(shadow, shadow, shadow, shadow);
    column->setSpacing(0);
    // The id can be selected and copied with the keyboard; it has no context menu.
    auto* idRow = new MenuRow(QStringLiteral("ID"), QString(), false);
    auto* idText = new QLabel(id, idRow);
    idText->setObjectName(QStringLiteral("userId"));
    idText->setTextFormat(Qt::PlainText); // the server's text
    idText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    idText->setContextMenuPolicy(Qt::NoContextMenu);
    idText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    idText->setStyleSheet(
        QStringLiteral("font-size:12px;color:%1;").arg(ThemeUtil::subtitleColor().name(QColor::HexArgb)));
    // The row has no layout, so the label is placed by hand: from x = 60 and 200 - 75 = 125 px
    // wide, it ends at 185, which leaves the same 15 px as MenuRow::inset.
    idText->setGeometry(60, 0, 200 - 75, 40);
    column->addWidget(idRow);
    column->addWidget(new MenuRow(QStringLiteral("昵称"), nick, false));
    auto* points = new MenuRow(QStringLiteral("积分中心"), gold, true);
    // The init-capture copies the shared pointer instead of capturing `this`, so the presenter
    // stays alive until the action runs, even when this struct has gone. With no presenter the tap
    // just closes the menu.
    points->setOnTap([dialogs = dialogs](QWidget* self, QPoint) {
        closeDialogThen(self, [dialogs] {
            if (dialogs)
                dialogs->openTasks();
        });
    });
    column->addWidget(points);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background:%1;").arg(ThemeUtil::containerSeparatorColor().name(QColor::HexArgb)));
    column->addWidget(line);
    auto* profile = new MenuRow(QStringLiteral("编辑资料"), QString(), true);
    profile->setOnTap([dialogs = dialogs](QWidget* self, QPoint) {
        closeDialogThen(self, [dialogs] {
            if (dialogs)
                dialogs->openEditUser();
        });
    });
    column->addWidget(profile);
    auto* account = new MenuRow(QStringLiteral("账号管理"), QString(), true);
    account->setOnTap([accounts = accounts](QWidget* self, QPoint) {
        closeDialogThen(self, [accounts] {
            AccountDialogRequest request;
            request.kind = AccountDialogRequest::Kind::editAccount;
            if (accounts)
                accounts->openAccountDialog(request);
        });
    });
    column->addWidget(account);
    auto* out =
        new MenuRow(QStringLiteral("退出登录"), QString(), true, QColor::fromRgba(ThemeUtil::redAccentColor));
    out->setOnTap([](QWidget* self, QPoint) { closeDialogThen(self, logout); });
    column->addWidget(out);
    // Six rows of 40 px, the 1 px separator and two shadow margins: 240 + 1 + 16 = 257. A row
    // added or removed changes the 6.
    card->setFixedHeight(6 * 40 + 1 + 2 * shadow);

    // 25 px from the avatar's left and 10 px below it.
    const auto builder = [](QPoint corner, QSize size) {
        // For a size 216 px wide the two halves cancel (108 - 108) and x moves by 25 - 8 = 17; the
        // shadow margin then brings the visible edge to 25. Likewise y moves by 10 - 8 = 2.
        return corner + QPoint(25 - shadow + (200 + 2 * shadow) / 2 - size.width() / 2, 10 - shadow);
    };
    return host.showAttached(card, target, builder);
}
