/*
 * Turns pointer events, timer ticks and overlay resizes into changes of a shared geometry object,
 * from which relayout() then positions the bubble widget. A left press only arms a drag; movement
 * past a threshold starts a pan, and the release ends either in a glide or in a tap. The tap and
 * the label look the session up anew, so the bubble keeps no copy of the room's state. The entry
 * puts the bubble on the overlay and closes it by tag, while the geometry stays with the entry and
 * carries the position over to the next bubble.
 */
#include "pages/spelling/dialogs/spelling_global_entry.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "event/events.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int dragThreshold = 4;
} // namespace

SpellingEntryBubble::SpellingEntryBubble(std::shared_ptr<SpellingEntryGeometry> geometry, QWidget* area,
                                         QWidget* parent)
    : QWidget(parent)
    , geometry_(std::move(geometry)) {
    // The widget is larger than the card by the shadow's margin on both sides: a 50 px card with a
    // margin of 4 gives 58 px.
    const int side = int(SpellingEntryGeometry::bubble) + 2 * shadowMargin;
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("拼字房间"));
    glide_.setInterval(SpellingEntryGeometry::glideTickMs);
    // A tick that reports the end stops the timer, yet relayout() still runs so that the last
    // position reaches the widget.
    connect(&glide_, &QTimer::timeout, this, [this] {
        if (!geometry_->glideTick())
            glide_.stop();
        relayout();
    });
    // The label is worked out while painting, so a room event needs no more than a repaint.
    roomSub_ = eventBus().on<RoomEvent>([this](const RoomEvent&) { update(); });
    if (area) {
        area_ = area;
        area->installEventFilter(this);
        geometry_->setArea(area->size());
    }
}

SpellingEntryBubble::~SpellingEntryBubble() {
    glide_.stop();
    // The overlay may have been destroyed first; the QPointer is null then and there is no filter
    // to remove.
    if (area_)
        area_->removeEventFilter(this);
}

QString SpellingEntryBubble::text() const {
    const SpellingLogic* session = SpellingLogic::find();
    return session && session->isRunning() ? QStringLiteral("排行") : QStringLiteral("等待");
}

void SpellingEntryBubble::relayout() {
    if (area_)
        geometry_->setArea(area_->size());
    // The geometry speaks of the card, not the widget: a card at (100, 200) puts the widget at
    // (96, 196).
    move(geometry_->topLeft().toPoint() - QPoint(shadowMargin, shadowMargin));
    update();
}

QRectF SpellingEntryBubble::cardRect() const {
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void SpellingEntryBubble::startGlide() {
    // A glide under way is dropped before a new one begins. When beginGlide() returns false no
    // timer runs, and relayout() alone places the bubble.
    glide_.stop();
    if (geometry_->beginGlide())
        glide_.start();
    relayout();
}

bool SpellingEntryBubble::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        // The new size must be set before startGlide(), because beginGlide() runs ahead of the
        // setArea() call in relayout(). The event is not consumed, so the overlay still handles
        // its own resize.
        geometry_->setArea(area_->size());
        startGlide();
    }
    return QWidget::eventFilter(watched, event);
}

void SpellingEntryBubble::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Only the bubble takes the pointer; the rest of the window stays usable under it.
    if (QWidget* entry = parentWidget())
        entry->setMask(QRegion(geometry()));
}

namespace {
// The card's outline: a circle, or a tab with its flat side on the edge it is docked to.
QPainterPath cardPath(const QRectF& box, bool left, bool right) {
    // Goes clockwise from the top left. A docked side gets square corners through lineTo(); a free
    // side gets quarter circles, each a sweep of -90 degrees. With a 50 px box r is 25, so with
    // neither side docked the four arcs meet as a circle.
    const qreal r = box.width() / 2;
    QPainterPath path;
    path.moveTo(box.left() + (left ? 0 : r), box.top());
    path.lineTo(box.right() - (right ? 0 : r), box.top());
    if (right)
        path.lineTo(box.right(), box.top());
    else
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right(), box.bottom() - (right ? 0 : r));
    if (right)
        path.lineTo(box.right(), box.bottom());
    else
        path.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(box.left() + (left ? 0 : r), box.bottom());
    if (left)
        path.lineTo(box.left(), box.bottom());
    else
        path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(box.left(), box.top() + (left ? 0 : r));
    if (left)
        path.lineTo(box.left(), box.top());
    else
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}
} // namespace

void SpellingEntryBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = cardRect();
    const bool left = geometry_->isDockedLeft();
    // Left wins if both sides report docked, so at most one side of the card is flat.
    const bool right = geometry_->isDockedRight() && !left;
    // The shadow: the card grown by 1, its edge softened over 2 px more, as fading rings.
    QColor shadow = ThemeUtil::containerShadowColor();
    // The base alpha is read before the loop overwrites it. The fills overlap from the largest to
    // the smallest: an alpha of 80 gives 10, 20, 30 and 40 at growths of 4, 3, 2 and 1 px. The
    // largest growth equals shadowMargin, so raising it alone would clip the shadow at the
    // widget's border.
    const int alpha = shadow.alpha();
    constexpr int steps = 3;
    for (int i = steps; i >= 0; --i) {
        const qreal grow = 1 + i;
        shadow.setAlpha(alpha * (steps + 1 - i) / (steps + 1) / 2);
        p.fillPath(cardPath(box.adjusted(-grow, -grow, grow, grow), left, right), shadow);
    }
    p.fillPath(cardPath(box, left, right), ThemeUtil::containerColor());

    const QRectF dot(box.center() - QPointF(17.5, 17.5), QSizeF(35, 35));
    p.setPen(Qt::NoPen);
    p.setBrush(accentColor());
    p.drawEllipse(dot);
    QFont font = pixelFont(this->font(), 11, QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(dot, Qt::AlignCenter, text());
}

void SpellingEntryBubble::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    // Kept in global coordinates because the widget itself moves under the pointer during a drag.
    pressGlobal_ = event->globalPosition().toPoint();
    event->accept();
}

void SpellingEntryBubble::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !area_)
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (!dragging_) {
        // Moving 2 px right and 1 px down sums to 3 and still counts as a tap; 2 and 2 reaches 4
        // and starts the drag.
        if ((global - pressGlobal_).manhattanLength() < dragThreshold)
            return;
        dragging_ = true;
        glide_.stop();
        // The pan starts at the press point rather than the current one, so the distance spent on
        // reaching the threshold counts as part of it.
        geometry_->panStart(area_->mapFromGlobal(pressGlobal_));
    }
    geometry_->panUpdate(area_->mapFromGlobal(global));
    relayout();
}

void SpellingEntryBubble::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        startGlide();
    } else {
        tap();
    }
}

void SpellingEntryBubble::tap() {
    // The focused widget loses the keyboard focus on any tap, even when no room is found and
    // nothing opens.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    SpellingLogic* session = SpellingLogic::find();
    if (!session || !session->roomInfo())
        return;
    const RoomEntity& room = *session->roomInfo();
    if (session->isRunning()) {
        session->showRankDialog(room.id.value_or(0));
        return;
    }
    // A running contest has already returned above, so this rejoins a waiting room, with the
    // password the session holds, unless its dialog is already open.
    if (!session->isRoomDialogShowing())
        fireAndForget(session->joinRoom(room.id.value_or(0), true, room.password.value_or(QString())),
                      QStringLiteral("spelling.entry.join"));
}

void SpellingGlobalEntry::show(OverlayHost& host) {
    // Both are checked because bubble_ turns null by itself when the widget is destroyed; the flag
    // alone would then block a new bubble.
    if (isShow_ && bubble_)
        return;
    isShow_ = true;
    host_ = &host;
    auto* bubble = new SpellingEntryBubble(geometry_, &host);
    bubble_ = bubble;
    bubble->move(geometry_->topLeft().toPoint() -
                 QPoint(SpellingEntryBubble::shadowMargin, SpellingEntryBubble::shadowMargin));
    DialogOptions options;
    options.maskColor = Qt::transparent;
    options.alignment = Qt::Alignment();
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    options.permanent = true;
    options.usePenetrate = true;
    options.useSystem = true;
    options.tag = tag;
    options.animation = OverlayAnimation::fade;
    host.showDialog(bubble, options);
    // Done after showDialog() so that the geometry, brought up to the overlay's current size, has
    // the last word on the position.
    bubble->relayout();
}

void SpellingGlobalEntry::dismiss() {
    if (!isShow_)
        return;
    isShow_ = false;
    if (host_)
        fireAndForget(host_->close(tag), QStringLiteral("spelling.entry.close"));
    // The close runs on its own, so the old bubble may still be there; forgetting it now lets the
    // next show() build a new one at once.
    bubble_ = nullptr;
}
