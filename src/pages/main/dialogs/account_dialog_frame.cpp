/*
 * Holds what the account dialogs share: the title block, the password eye, the code form, the
 * round confirm button, and two coroutines that wait for a toast to go or for the dialog to close.
 * show puts the content in a card on the overlay, and closeDialog later finds that entry again
 * from the widget itself. Both waits use a CallbackAwaiter, whose start gets a `done` callback;
 * the coroutine goes on when `done` runs, so every path has to call it.
 */
#include "pages/main/dialogs/account_dialog_frame.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/callback_awaiter.h"
#include "base/log_util.h"
#include "widget/dialog_card.h"
#include "widget/get_code_button.h"
#include "widget/overlay/overlay_host.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"
#include "widget/underline_text_field.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

AccountDialogContent::AccountDialogContent(AccountFlowLogic* logic, QWidget* parent)
    : QWidget(parent) {
    // As a child of the content, the logic is deleted together with it.
    logic->setParent(this);
    logic->setView(this);
}

QCoro::Task<> AccountDialogContent::showToastUntilGone(QString msg) {
    QPointer<OverlayHost> host = OverlayHost::holding(this);
    // Outside an overlay there is no toastGone to wait for, so the toast is shown and the
    // coroutine ends at once.
    if (!host) {
        HUDUtil::showToast(msg);
        co_return;
    }
    CallbackAwaiter awaiter;
    awaiter.start = [host, msg](std::function<void()> done) {
        // The context object of both connections: deleting it ends them together, and as a child
        // of the host it cannot outlive the window.
        auto* watch = new QObject(host);
        auto once = std::make_shared<std::function<void()>>(std::move(done));
        auto finish = [watch, once] {
            if (*once)
                std::exchange(*once, {})();
            watch->deleteLater();
        };
        QObject::connect(host, &OverlayHost::toastGone, watch, [finish, msg](const QString& gone) {
            // Toasts are told apart by their text, so the end of a different one does not end the
            // wait.
            if (gone == msg)
                finish();
        });
        // If the window goes first, this signal ends the wait instead. QObject sends it before
        // deleting its children, so `watch` still exists.
        QObject::connect(host, &QObject::destroyed, watch, finish);
        // Shown after connecting, so that its toastGone cannot be missed.
        HUDUtil::showToast(msg);
    };
    co_await awaiter;
}

QCoro::Task<> AccountDialogContent::closeDialog() {
    QPointer<OverlayHost> host = OverlayHost::holding(this);
    const OverlayHost::EntryId id = host ? host->entryOf(this) : 0;
    // Id 0 stands for no host or no entry, and then there is nothing to close.
    if (!id)
        co_return;
    CallbackAwaiter awaiter;
    awaiter.start = [host, id](std::function<void()> done) {
        // Checked again because the host or the entry may be gone by now; `done` still has to run,
        // or the caller would wait forever.
        if (!host || !host->isOpen(id)) {
            done();
            return;
        }
        host->closeEntry(id, std::move(done));
    };
    // Nothing of this widget is used after the wait, since closing may have deleted it.
    co_await awaiter;
}

QWidget* AccountDialogContent::titleBlock(ThemedLabel** title, ThemedLabel** subtitle,
                                          const QString& titleText, const QString& subtitleText) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* t = new ThemedLabel(titleText, 27, [] { return ThemeUtil::titleColor(); });
    t->setWeight(QFont::Bold);
    auto* s = new ThemedLabel(subtitleText, 12, [] { return ThemeUtil::placeholderColor(); });
    column->addWidget(t);
    column->addWidget(s);
    // Both out pointers may be null when the caller does not need the labels; the box owns them
    // either way.
    if (title)
        *title = t;
    if (subtitle)
        *subtitle = s;
    return box;
}

MouseHover* AccountDialogContent::passwordEye(std::function<bool()> hidden, std::function<void()> toggle) {
    auto* eye = new MouseHover;
    eye->setFixedSize(32, 50);
    eye->setHoverCursor(Qt::PointingHandCursor);
    // The icon names its asset when built, so each flip builds the other one.
    auto paintIcon = [eye, hidden] {
        const QString path = hidden() ? QStringLiteral("assets/svgs/eye_close.svg")
                                      : QStringLiteral("assets/svgs/eye_open.svg");
        eye->setContent(new SvgAssetWidget(path, 16, [] { return ThemeUtil::placeholderColor(); }));
    };
    paintIcon();
    eye->setOnTap([toggle, paintIcon](QWidget*, QPoint) {
        // toggle must run first, because paintIcon asks hidden() for the new state: a hidden
        // password shows eye_close, and after the click eye_open.
        toggle();
        paintIcon();
    });
    return eye;
}

AccountDialogContent::CodeForm
AccountDialogContent::addCodeForm(QVBoxLayout* column, const QString& mobileHint, AccountFlowLogic* logic,
                                  std::function<void()> onGetCode, std::function<bool()> enabled,
                                  std::function<void()> onConfirm) {
    CodeForm form;
    form.mobile = new UnderlineTextField(mobileHint, 11, UnderlineTextField::Kind::number);
    column->addWidget(form.mobile);
    form.code = new UnderlineTextField(QStringLiteral("请输入验证码"), 6, UnderlineTextField::Kind::number);
    form.codeButton = new GetCodeButton(logic->codeButton(), std::move(onGetCode));
    form.code->setSuffix(form.codeButton);
    column->addWidget(form.code);
    column->addSpacing(36);
    form.confirm = new RoundConfirmButton(std::move(enabled), std::move(onConfirm));
    column->addWidget(form.confirm, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    // The button does not notice changes by itself; this signal makes it read `enabled` again.
    // With the button as context, the connection ends when it is deleted.
    connect(logic, &AccountFlowLogic::changed, form.confirm, &RoundConfirmButton::refresh);
    return form;
}

quint64 AccountDialogContent::show(OverlayHost& host, AccountDialogContent* content) {
    auto* card = new DialogCard(QString(), content);
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    // A click beside the card does not close the dialog, so a half-filled form is not lost by a
    // stray click.
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}

RoundConfirmButton::RoundConfirmButton(std::function<bool()> enabled, std::function<void()> onTap,
                                       QWidget* parent)
    : MouseHover(parent)
    , enabled_(std::move(enabled)) {
    setFixedSize(68, 68);
    setAccessibleName(QStringLiteral("确定"));
    setOnTap([this, onTap = std::move(onTap)](QWidget*, QPoint) {
        // Asked again at the click, as the state may have changed since the last refresh.
        if (enabled_() && onTap)
            onTap();
    });
    // This already calls enabled_, so the callback must be set and what it reads must exist before
    // the button is built.
    refresh();
}

void RoundConfirmButton::refresh() {
    // A repaint updates the colour but not the cursor, so the cursor is set here as well.
    setHoverCursor(enabled_() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void RoundConfirmButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(enabled_() ? accentColor() : QColor::fromRgba(disabledColor));
    p.drawEllipse(QRectF(rect()));
    const QImage arrow = SvgAssetWidget::render(QStringLiteral("assets/svgs/arrow_forward.svg"), 24,
                                                Qt::white, devicePixelRatioF());
    if (arrow.isNull())
        return;
    // The image's size is in device pixels: 48 at a ratio of 2 is 24 logical px, which puts the
    // arrow at (68 - 24) / 2 = 22.
    const QSizeF logical = QSizeF(arrow.size()) / arrow.devicePixelRatio();
    p.drawImage(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), arrow);
}
