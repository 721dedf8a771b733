#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

// Fills `rect` with corners rounded by `radius` in `color`, antialiased (the painter keeps the
// hint for what it draws next).
inline void fillRoundedRect(QPainter& p, const QRectF& rect, qreal radius, const QColor& color) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, color);
}
