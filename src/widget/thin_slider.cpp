/*
 * Maps a pointer position to a value in a fixed range, and the value back to a thumb position when
 * painting. Press and move events go through valueAt() and setValue() and then emit moved; the
 * release emits the value already held. Both directions use the same geometry: the track is inset
 * by the thumb radius at either end, so the thumb is not cut off at the extremes.
 */
#include "widget/thin_slider.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr double thumbRadius = 6;
}

// A maximum below the minimum is raised to it, which gives an empty range. std::clamp needs min_
// <= max_, so value_ must stay declared after both.
ThinSlider::ThinSlider(double minimum, double maximum, double value, QWidget* parent)
    : QWidget(parent)
    , min_(minimum)
    , max_(std::max(minimum, maximum))
    , value_(std::clamp(value, min_, max_)) {
    setMinimumHeight(int(2 * thumbRadius) + 2);
    setCursor(Qt::PointingHandCursor);
}

void ThinSlider::setValue(double value) {
    const double v = std::clamp(value, min_, max_);
    if (v == value_)
        return;
    value_ = v;
    update();
}

double ThinSlider::valueAt(double x) const {
    const double span = width() - 2 * thumbRadius;
    // A widget no wider than the thumb has no track to divide by.
    if (span <= 0 || max_ == min_)
        return min_;
    // At width 112 the span is 100, so x = 31 gives t = 0.25 and, in a range of 0 to 8, the value
    // 2. Points beyond the track clamp to its ends.
    const double t = std::clamp((x - thumbRadius) / span, 0.0, 1.0);
    return min_ + t * (max_ - min_);
}

void ThinSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double span = width() - 2 * thumbRadius;
    const double t = max_ == min_ ? 0 : (value_ - min_) / (max_ - min_);
    const double cx = thumbRadius + t * span;
    const double cy = height() / 2.0;
    p.fillRect(QRectF(thumbRadius, cy - 1, span, 2), ThemeUtil::placeholderColor());
    p.fillRect(QRectF(thumbRadius, cy - 1, cx - thumbRadius, 2), accentColor());
    p.setPen(Qt::NoPen);
    p.setBrush(accentColor());
    p.drawEllipse(QPointF(cx, cy), thumbRadius, thumbRadius);
}

void ThinSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    setValue(valueAt(event->position().x()));
    Q_EMIT moved(value_);
}

void ThinSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    setValue(valueAt(event->position().x()));
    // Sent even when the value stayed the same, as when the pointer is past an end of the track.
    Q_EMIT moved(value_);
}

void ThinSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    Q_EMIT released(value_);
}
