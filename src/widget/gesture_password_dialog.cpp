/*
 * Feeds mouse drags into a pattern tracker, paints its state and passes each finished pattern to
 * the logic object, which works asynchronously. The dialog content connects the two and gives the
 * logic its effects as hooks: comparing, storing, showing a message, closing and reporting too
 * many wrong patterns. The mode is fixed at construction and decides which extra row is built and
 * which success callback is used. Showing the dialog puts this content on the overlay host.
 */
#include "widget/gesture_password_dialog.h"

#include "appearance/accent_color.h"

#include "account/account.h"
#include "account/app_lock.h"
#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/themed_label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

GesturePatternPad::GesturePatternPad(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(400, 400);
    setCursor(Qt::PointingHandCursor);
}

void GesturePatternPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    tracker_.press(event->position());
    update();
}

void GesturePatternPad::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a drag begun by the left button are ignored, so merely passing over the pad
    // selects nothing.
    if (!tracker_.isDragging())
        return;
    tracker_.move(event->position());
    update();
}

void GesturePatternPad::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tracker_.isDragging())
        return;
    // The pattern is kept in a local list, so it can still be sent after the tracker has ended the
    // drag. A drag that reached no point gives an empty list and sends no signal.
    const QList<int> pattern = tracker_.release();
    update();
    if (!pattern.isEmpty())
        Q_EMIT patternFinished(pattern);
}

void GesturePatternPad::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor();
    const QList<int>& reached = tracker_.points();
    if (!reached.isEmpty()) {
        // The line runs through the centres in the order they were reached, plus a loose end to
        // the pointer while the drag lasts. It is drawn before the points so that they lie on top
        // of it.
        QPainterPath path(tracker_.center(reached.first()));
        for (qsizetype i = 1; i < reached.size(); ++i)
            path.lineTo(tracker_.center(reached[i]));
        if (tracker_.isDragging())
            path.lineTo(tracker_.pointer());
        p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    for (int point = 0; point < 9; ++point) {
        const QColor color = reached.contains(point) ? accent : ThemeUtil::placeholderColor();
        const QPointF c = tracker_.center(point);
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 15, 15);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(c, 10, 10);
    }
}

GesturePasswordDialogContent::GesturePasswordDialogContent(const GesturePasswordDialog& params,
                                                           QWidget* parent)
    : QWidget(parent) {
    setMaximumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    // The title row with its cross exists only when setting a pattern, and the forgot link only
    // when verifying. The accessor of the part that was not built returns null.
    if (!params.isVerify) {
        auto* titleRow = new QHBoxLayout;
        titleRow->setContentsMargins(20, 0, 0, 0);
        auto* title =
            new ThemedLabel(QStringLiteral("设置手势密码"), 16, [] { return ThemeUtil::titleColor(); });
        title->setWeight(QFont::Medium);
        auto* cross = new DialogCloseCross; // closes without storing and without onSet
        cross_ = cross;
        titleRow->addWidget(title);
        titleRow->addStretch();
        titleRow->addWidget(cross);
        column->addLayout(titleRow);
    }
    pad_ = new GesturePatternPad;
    column->addWidget(pad_, 0, Qt::AlignHCenter);
    if (params.isVerify) {
        auto* label =
            new ThemedLabel(QStringLiteral("忘记密码?"), 12, [] { return ThemeUtil::placeholderColor(); });
        label->setWeight(QFont::Medium);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        auto* strip = new MouseHover(label, nullptr);
        strip->setFixedHeight(30);
        strip->setHoverCursor(Qt::PointingHandCursor);
        // The callback is copied into the handler because params may be gone by the time of the
        // click. Without a callback the click does nothing.
        strip->setOnTap([forgot = params.onForgotPassword](QWidget*, QPoint) {
            if (forgot)
                forgot();
        });
        forgot_ = strip;
        column->addWidget(strip);
    }

    // The finish hook is held by the logic and can be reached from asynchronous work, so it checks
    // this guarded pointer before it touches the dialog.
    QPointer<GesturePasswordDialogContent> self(this);
    const bool verify = params.isVerify;
    // Only the callback of the current mode is used; the other one is ignored even when it is set.
    const std::function<void()> done = verify ? params.onVerified : params.onSet;
    GesturePasswordLogic::Hooks hooks;
    hooks.matches = [](QList<int> pattern) { return AppLock::matches(std::move(pattern)); };
    hooks.store = [](QList<int> pattern) {
        const Account& account = Account::_getInstance();
        // The user is read only when logged in. Without a login or a mobile number the pattern is
        // stored with an empty owner.
        const QString owner = account.isLogin() ? account.user->mobile.value_or(QString()) : QString();
        return AppLock::set(std::move(pattern), owner);
    };
    hooks.toast = [](const QString& msg) { HUDUtil::showToast(msg); };
    hooks.destroyWindow = [close = params.onTooManyWrong] {
        if (close)
            close();
        else
            LogUtil::w(QStringLiteral("app lock: five wrong patterns and nothing to close"));
    };
    hooks.finish = [self, done] {
        // An unset callback is replaced by one that does nothing, so success still closes the
        // dialog.
        if (self)
            closeDialogThen(self, done ? done : std::function<void()>([] {}));
    };
    // As a child of the content, the logic is destroyed together with it, and so are the hooks it
    // was given.
    logic_ = new GesturePasswordLogic(verify, std::move(hooks), this);
    // The logic is the context object, so the connection ends when it is destroyed. Its handler
    // returns a task that nobody awaits here, hence the explicit hand-over under a name.
    connect(pad_, &GesturePatternPad::patternFinished, logic_, [logic = logic_](const QList<int>& pattern) {
        fireAndForget(logic->onPattern(pattern), QStringLiteral("GesturePasswordLogic.onPattern"));
    });
}

void GesturePasswordDialogContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, ThemeUtil::containerColor());
}

quint64 GesturePasswordDialog::show(OverlayHost& host) const {
    DialogOptions options;
    options.maskColor = ThemeUtil::pageBgColor();
    // With both of these off, the content has to close itself: through the finish hook, or through
    // the cross, which verify mode does not have.
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    return host.showDialog(new GesturePasswordDialogContent(*this), options);
}
