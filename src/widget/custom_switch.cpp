/*
 * Draws the switch and turns taps, drags, keys and accessibility actions into requests to the
 * owner. After construction value_ changes in setValue alone; the thumb position and the press
 * stretch are separate numbers, each driven by its own animation and repainted on every step. The
 * button's checked state is a mirror of value_, kept by syncChecked. pendingPositionAnimation_
 * links the end of a drag to a setValue made inside the callback, so that the thumb glides on from
 * where it was dropped.
 */
#include "widget/custom_switch.h"

#include "appearance/theme_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleHints>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// Shared by all switches; a change applies to animations started afterwards.
int positionMs = 200;
int reactionMs = 300;

// The standard "ease" curve: cubic Bézier (0.25, 0.1) (0.25, 1).
QEasingCurve easeCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QColor blend(const QColor& a, const QColor& b, double t) {
    // Rounds to the nearest step: alpha 40 to 255 at 0.5 is 147.5, so 148.
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
} // namespace

CustomSwitch::CustomSwitch(bool value, ChangeCallback onChanged, DragStartBehavior dragStartBehavior,
                           QWidget* parent)
    : QAbstractButton(parent)
    , value_(value)
    , onChanged_(std::move(onChanged))
    , dragStartBehavior_(dragStartBehavior)
    , position_(value ? 1 : 0)
    , positionAnimation_(new QVariantAnimation(this))
    , reactionAnimation_(new QVariantAnimation(this)) {
    setFixedSize(trackWidth, trackHeight);
    setFocusPolicy(Qt::TabFocus);
    // Must come before syncChecked, since setChecked has no effect on a button that is not
    // checkable.
    setCheckable(true);
    syncChecked();
    connect(positionAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
    });
    connect(reactionAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        reaction_ = v.toDouble();
        update();
    });
}

void CustomSwitch::setDurations(int positionDuration, int reactionDuration) {
    positionMs = positionDuration;
    reactionMs = reactionDuration;
}

void CustomSwitch::setValue(bool value) {
    // After a drag the thumb can stand anywhere, so an unchanged value must still animate it home.
    if (value == value_ && !pendingPositionAnimation_)
        return;
    const bool linear = pendingPositionAnimation_;
    value_ = value;
    pendingPositionAnimation_ = false;
    animatePosition(value_ ? 1 : 0, linear);
    syncChecked();
}

// setChecked calls checkStateSet; the flag marks the change as the switch's own, so the owner is
// not asked.
void CustomSwitch::syncChecked() {
    syncingChecked_ = true;
    setChecked(value_);
    syncingChecked_ = false;
}

// The outer edge stays 2 px inside the track and the stretch grows inwards: off gives 2 to 22, or
// 2 to 29 when pressed; on gives 20 to 40, or 13 to 40.
std::pair<double, double> CustomSwitch::thumbEdges(double p, double r) {
    return {lerp(2, 20 - 7 * r, p), lerp(22 + 7 * r, 40, p)};
}

QColor CustomSwitch::trackColor(double position, bool dark, bool highContrast) {
    QRgb on = dark ? 0xFF30D158 : 0xFF34C759;
    QRgb off = dark ? 0x51787880 : 0x28787880;
    if (highContrast) {
        on = dark ? 0xFF30DB5B : 0xFF248A3D;
        off = dark ? 0x66787880 : 0x3D787880;
    }
    return blend(QColor::fromRgba(off), QColor::fromRgba(on), std::clamp(position, 0.0, 1.0));
}

// Starts from wherever the thumb stands and scales the time by the way left, keeping the pace
// even: from 0.75 to 1 takes 50 of 200 ms.
void CustomSwitch::animatePosition(double to, bool linear) {
    positionAnimation_->stop();
    const double distance = std::abs(to - position_);
    const int ms = int(std::lround(positionMs * distance));
    // A switch not on screen has nothing to show on the way.
    if (ms <= 0 || !isVisible()) {
        position_ = to;
        update();
        return;
    }
    positionAnimation_->setEasingCurve(linear ? QEasingCurve(QEasingCurve::Linear) : easeCurve());
    positionAnimation_->setDuration(ms);
    positionAnimation_->setStartValue(position_);
    positionAnimation_->setEndValue(to);
    positionAnimation_->start();
}

void CustomSwitch::animateReaction(double to) {
    reactionAnimation_->stop();
    const int ms = int(std::lround(reactionMs * std::abs(to - reaction_)));
    if (ms <= 0) {
        reaction_ = to;
        update();
        return;
    }
    reactionAnimation_->setEasingCurve(easeCurve());
    reactionAnimation_->setDuration(ms);
    reactionAnimation_->setStartValue(reaction_);
    reactionAnimation_->setEndValue(to);
    reactionAnimation_->start();
}

void CustomSwitch::handleTap() {
    // The owner may rebuild, or even remove, this switch from inside the callback.
    if (onChanged_) {
        // The copy keeps the callable alive if the owner replaces onChanged_ or deletes the switch
        // while it runs. Nothing may touch a member after the call.
        auto callback = onChanged_;
        callback(!value_);
    }
}

// Exactly 0.5 counts as on. Dropped at 0.6, a switch that is off asks for on, while one already on
// asks nothing and glides back to 1.
void CustomSwitch::handleDragEnd() {
    QPointer<CustomSwitch> self(this);
    // Set before the callback so that a setValue inside it animates linearly and clears the flag;
    // if it is still set afterwards, the glide is started here.
    pendingPositionAnimation_ = true;
    if ((position_ >= 0.5) != value_ && onChanged_) {
        auto callback = onChanged_;
        callback(!value_);
        if (!self)
            return;
    }
    // The owner kept the value (or set it already): glide to the side it shows.
    if (pendingPositionAnimation_) {
        pendingPositionAnimation_ = false;
        animatePosition(value_ ? 1 : 0, true);
    }
    animateReaction(0);
}

void CustomSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position();
    lastX_ = pressPos_.x();
    pendingPositionAnimation_ = false;
    animateReaction(1);
}

void CustomSwitch::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    const double x = event->position().x();
    if (!dragging_) {
        if (std::abs(x - pressPos_.x()) < QApplication::styleHints()->startDragDistance())
            return;
        dragging_ = true;
        positionAnimation_->stop();
        // With `start` the distance up to recognition is dropped, so the thumb does not jump; with
        // `down` lastX_ is still the press point and that distance counts.
        if (dragStartBehavior_ == DragStartBehavior::start) {
            lastX_ = x;
            return;
        }
    }
    // 9 px move the thumb half way. lastX_ advances even at an end stop, so turning back after
    // overshooting moves the thumb at once.
    const double delta = (x - lastX_) / travel;
    lastX_ = x;
    position_ = std::clamp(position_ + (rightToLeft() ? -delta : delta), 0.0, 1.0);
    update();
}

void CustomSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        handleDragEnd();
        return;
    }
    // Comes before handleTap, whose callback may delete this switch. A release outside the switch
    // drops the tap.
    animateReaction(0);
    if (rect().contains(event->position().toPoint()))
        handleTap();
}

void CustomSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        handleTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Skips QAbstractButton's handling, as the key press does: the press has already asked the owner,
// and the release must not add a click.
void CustomSwitch::keyReleaseEvent(QKeyEvent* event) {
    QWidget::keyReleaseEvent(event);
}

// click() ends up here; the base class would flip the checked state itself.
void CustomSwitch::nextCheckState() {
    handleTap();
}

void CustomSwitch::checkStateSet() {
    if (syncingChecked_ || isChecked() == value_)
        return;
    // The checked state has already been flipped from outside. It is put back before asking,
    // because the callback may set a new value or delete the switch.
    syncChecked();
    handleTap();
}

void CustomSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, trackWidth, trackHeight);
    QPainterPath clip;
    clip.addRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    p.fillPath(clip, trackColor(position_, ThemeUtil::isDarkMode()));
    // Keeps the thumb's shadow, which reaches below the track, inside its rounded shape.
    p.setClipPath(clip);

    // Right-to-left mirrors the thumb alone; the track colour follows the real position.
    const double visual = rightToLeft() ? 1 - position_ : position_;
    const auto [left, right] = thumbEdges(visual, reaction_);
    const QRectF thumb(left, 2, right - left, 20);
    // Two soft shadows under the thumb, approximated by stacked translucent outlines.
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        QColor c = QColor::fromRgba(0x26000000);
        c.setAlphaF(c.alphaF() / 4);
        p.setBrush(c);
        const QRectF r = thumb.translated(0, 3).adjusted(-i, -i, i, i);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    p.setBrush(QColor::fromRgba(0x0F000000));
    const QRectF near = thumb.translated(0, 3).adjusted(-0.5, -0.5, 0.5, 0.5);
    p.drawRoundedRect(near, near.height() / 2, near.height() / 2);
    p.setBrush(Qt::white);
    p.drawRoundedRect(thumb, 10, 10);
}
