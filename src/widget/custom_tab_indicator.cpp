/*
 * Works out where the bar under a tab goes and draws it. indicatorRect is the one source of the
 * geometry: the clip path is that rectangle as it stands, and paint draws a round-capped line that
 * fills it.
 */
#include "widget/custom_tab_indicator.h"

#include <QPainter>
#include <QPainterPath>

// With no insets, a tab 80 x 40 at the origin gets a bar from x 34 to 46 and y 38 to 40. A left
// inset of 10 moves it 5 to the right, or 5 to the left for right-to-left text.
QRectF CustomUnderlineTabIndicator::indicatorRect(const QRectF& tabRect,
                                                  Qt::LayoutDirection direction) const {
    QMarginsF m = insets;
    if (direction == Qt::RightToLeft)
        m = QMarginsF(insets.right(), insets.top(), insets.left(), insets.bottom());
    const QRectF inner = tabRect.marginsRemoved(m);
    const qreal c = inner.center().x();
    const qreal b = inner.bottom();
    return QRectF(QPointF(c - width / 2, b - borderWidth), QPointF(c + width / 2, b));
}

QPainterPath CustomUnderlineTabIndicator::clipPath(const QRectF& tabRect,
                                                   Qt::LayoutDirection direction) const {
    QPainterPath path;
    path.addRect(indicatorRect(tabRect, direction));
    return path;
}

void CustomUnderlineTabIndicator::paint(QPainter& painter, const QRectF& tabRect,
                                        Qt::LayoutDirection direction) const {
    // Round caps add half the pen width at each end, so the line is pulled in by that much: 35 to
    // 45 at y 39 covers 34 to 46.
    const qreal half = borderWidth / 2;
    const QRectF line = indicatorRect(tabRect, direction).adjusted(half, half, -half, -half);
    painter.save();
    painter.setPen(QPen(color, borderWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(line.bottomLeft(), line.bottomRight());
    painter.restore();
}

CustomUnderlineTabIndicator CustomUnderlineTabIndicator::lerp(const CustomUnderlineTabIndicator& a,
                                                              const CustomUnderlineTabIndicator& b, qreal t) {
    const auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    // The copy carries over a's width. t is not clamped, so keep it from 0 to 1.
    CustomUnderlineTabIndicator out = a;
    out.borderWidth = mix(a.borderWidth, b.borderWidth);
    out.color = QColor::fromRgbF(
        float(mix(a.color.redF(), b.color.redF())), float(mix(a.color.greenF(), b.color.greenF())),
        float(mix(a.color.blueF(), b.color.blueF())), float(mix(a.color.alphaF(), b.color.alphaF())));
    out.insets =
        QMarginsF(mix(a.insets.left(), b.insets.left()), mix(a.insets.top(), b.insets.top()),
                  mix(a.insets.right(), b.insets.right()), mix(a.insets.bottom(), b.insets.bottom()));
    return out;
}
