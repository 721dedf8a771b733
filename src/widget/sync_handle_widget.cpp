/*
 * Draws the sync button and keeps it in step with the sync state. Subscriptions made in the
 * constructor repaint it when conflicts or local data change, while sync events go to the owner's
 * callback first and then turn or stop the icon, ask the server again or raise the alert. A tap
 * starts a sync or, during a conflict, asks the presenter for the list. Conflict and login state
 * are read from the logic object whenever they are needed; only the server's answer is stored
 * here.
 */
#include "widget/sync_handle_widget.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "logic/sync_handle_logic.h"
#include "widget/custom_alert_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace {
const QString icon = QStringLiteral("assets/svgs/sync.svg");
constexpr int iconSize = 18;
} // namespace

SyncHandlePresenter::SyncHandlePresenter(OverlayHost* host)
    : host_(host) {}

SyncHandlePresenter::~SyncHandlePresenter() = default;

OverlayHost* SyncHandlePresenter::host() const {
    return host_;
}

void SyncHandlePresenter::showSyncError(const QString& message) {
    if (!host_)
        return;
    CustomAlertDialog alert;
    alert.title = QStringLiteral("温馨提示");
    alert.content = SyncHandleWidget::errorPrefix + message;
    alert.show(*host_);
}

// A null `sync` is replaced by a default logic object, so sync_ is used unchecked everywhere
// below. The callback and the presenter may be empty and are tested before each use.
SyncHandleWidget::SyncHandleWidget(std::shared_ptr<SyncHandleLogic> sync, int style, Callback callback,
                                   std::shared_ptr<SyncHandlePresenter> presenter,
                                   std::optional<QColor> hoverColor, QWidget* parent)
    : MouseHover(parent)
    , sync_(sync ? std::move(sync) : std::make_shared<SyncHandleLogic>())
    , style_(style)
    , callback_(std::move(callback))
    , presenter_(std::move(presenter))
    , hoverColor_(hoverColor)
    , spin_(new QVariantAnimation(this)) {
    setAccessibleName(syncLabel);
    checkServerData();
    // A repaint is enough here, because the label and the dot are worked out anew in paintEvent().
    conflictSub_ = eventBus().on<ConflictDataUpdateEvent>([this](const auto&) { update(); });
    dirtySub_ = eventBus().on<DirtyDataUpdateEvent>([this](const auto&) { update(); });
    syncSub_ = eventBus().on<SyncStateUpdateEvent>([this](const SyncStateUpdateEvent& e) { onSyncEvent(e); });
    // One turn a second, repeated while a sync runs; stopping resets it to its first frame.
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // A sync may have started before this button existed, so its started event was missed. The
    // question waits for the event loop, is dropped if the widget is destroyed first, and leaves a
    // turn that is already running alone.
    QTimer::singleShot(0, this, [this] {
        if (sync_->isSyncing() && !isSpinning())
            startSpin();
    });
    if (style_ == 1 || style_ == 2)
        setCursor(Qt::PointingHandCursor);
    setFont(pixelSized(font(), 12));
    setOnTap([this](QWidget*, QPoint) {
        if (sync_->hasConflict()) {
            // Held: the list may close the dialog that holds this button.
            if (auto presenter = presenter_)
                presenter->openConflictList();
            return;
        }
        // The icon does not turn yet; that waits for the started event.
        sync_->startSync();
    });
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
}

SyncHandleWidget::~SyncHandleWidget() = default;

bool SyncHandleWidget::isSpinning() const {
    return spin_->state() == QAbstractAnimation::Running;
}

bool SyncHandleWidget::showsDot() const {
    // Login is asked here as well because serverAhead_ keeps its last answer after a logout.
    return sync_->isLoggedIn() && (sync_->hasLocalChanges() || serverAhead_);
}

QString SyncHandleWidget::label() const {
    return sync_->hasConflict() ? conflictLabel : syncLabel;
}

void SyncHandleWidget::checkServerData() {
    if (!sync_->isLoggedIn())
        return;
    QPointer<SyncHandleWidget> self(this);
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with `run` when this method returns.
    auto run = [](QPointer<SyncHandleWidget> self, std::shared_ptr<SyncHandleLogic> sync) -> QCoro::Task<> {
        auto task = sync->checkServerData();
        const bool ahead = co_await std::move(task);
        // The widget may have been destroyed during the wait. The logic object lives on through
        // the shared pointer in the frame.
        if (!self)
            co_return;
        self->serverAhead_ = ahead;
        self->update();
    };
    auto task = run(self, sync_);
    fireAndForget(std::move(task), QStringLiteral("SyncHandleWidget.checkServerData"));
}

void SyncHandleWidget::startSpin() {
    // start() does nothing on a running animation, so stopping first makes the turn begin again
    // from its first frame.
    spin_->stop();
    spin_->start();
}

void SyncHandleWidget::stopSpin() {
    spin_->stop();
    // stop() leaves the animation at the angle it had reached; going back to time 0 sets the icon
    // upright.
    spin_->setCurrentTime(0);
    update();
}

void SyncHandleWidget::onSyncEvent(const SyncStateUpdateEvent& event) {
    // Taken before the callback runs, because the owner may destroy this widget in it; no member
    // is touched afterwards until the pointer has been checked.
    QPointer<SyncHandleWidget> self(this);
    if (callback_)
        callback_(event);
    if (!self)
        return;
    switch (event.status) {
    case SyncStatus::started:
        startSpin();
        break;
    case SyncStatus::syncing:
        break;
    case SyncStatus::finished:
        stopSpin();
        // What the server holds may differ after the sync, so the dot's stored answer is fetched
        // again.
        checkServerData();
        break;
    case SyncStatus::error: {
        stopSpin();
        if (presenter_)
            presenter_->showSyncError(event.message.value_or(QString()));
        break;
    }
    }
}

QSize SyncHandleWidget::sizeHint() const {
    if (style_ == 2)
        return {54, 40};
    if (style_ != 1)
        return {0, 0};
    // Icon, gap, text and 12 pixels to spare: a label 36 wide gives 18 + 4 + 36 + 12 = 70.
    return {iconSize + 4 + fontMetrics().horizontalAdvance(label()) + 12, 30};
}

void SyncHandleWidget::paintEvent(QPaintEvent*) {
    if (style_ != 1 && style_ != 2)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered())
        p.fillRect(rect(),
                   style_ == 2 ? hoverColor_.value_or(ThemeUtil::pageBgColor()) : ThemeUtil::pageBgColor());
    const bool conflict = sync_->hasConflict();
    const QString text = label();
    const QColor textColor = conflict ? QColor::fromRgba(ThemeUtil::redAccentColor) : ThemeUtil::titleColor();
    QRectF iconBox;
    QRectF textBox;
    if (style_ == 1) {
        const qreal textWidth = fontMetrics().horizontalAdvance(text);
        // Icon, gap and text are centred as one group: at width 70 with a text of 36, x is (70 -
        // 58) / 2 = 6.
        const qreal x = (width() - (iconSize + 4 + textWidth)) / 2;
        iconBox = QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize);
        textBox = QRectF(x + iconSize + 4, 0, textWidth + 1, height());
    } else {
        // At the hinted height of 40 the icon spans 3 to 21 and the text 22 to 39.
        iconBox = QRectF((width() - iconSize) / 2.0, 3, iconSize, iconSize);
        textBox = QRectF(0, iconBox.bottom() + 1, width(), height() - iconBox.bottom() - 2);
    }
    const QColor iconColor = ThemeUtil::isDarkMode() ? QColor(Qt::white) : ThemeUtil::titleColor();
    const QImage image = SvgAssetWidget::render(icon, iconSize, iconColor, devicePixelRatioF());
    p.save();
    if (ThemeUtil::isDarkMode())
        p.setOpacity(0.8);
    // Moves the origin to the icon's centre, turns, and moves it back, so the icon spins in place.
    // The surrounding save and restore keep the turn and the opacity away from the dot and the
    // text.
    p.translate(iconBox.center());
    p.rotate(spin_->currentValue().toReal());
    p.translate(-iconBox.center());
    if (!image.isNull())
        p.drawImage(iconBox.topLeft(), image);
    p.restore();
    if (sync_->isLoggedIn()) {
        p.setPen(Qt::NoPen);
        p.setBrush(showsDot() ? accentColor() : QColor(Qt::transparent));
        // Sits inside the icon's top right corner, and stays there while the icon turns.
        p.drawEllipse(QRectF(iconBox.right() - 4, iconBox.top(), 4, 4));
    }
    QFont f = font();
    f.setUnderline(conflict);
    p.setFont(f);
    // The dot switched the pen off, and text is drawn with the pen.
    p.setPen(textColor);
    p.drawText(textBox, (style_ == 1 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, text);
}
