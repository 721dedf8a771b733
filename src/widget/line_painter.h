#pragma once

#include <QColor>
#include <QLineF>
#include <QList>

class QPainter;

// The ruled lines under the text of an editor pane: one at every multiple of the line spacing
// above the bottom of the canvas, solid or dashed (dashes start at x = 0).
struct LinePainter {
    qreal width = 0;
    qreal lineSpacing = 0;
    QColor color;
    qreal strokeWidth = 1;
    bool dashed = false;
    qreal dashLength = 5;
    qreal gap = 5;
    bool visible = true;

    bool operator==(const LinePainter&) const = default;

    // The segments of the lines above `canvasHeight`; only those between `top` and `bottom` when
    // `bottom` is not below `top`.
    QList<QLineF> segments(qreal canvasHeight, qreal top = 0, qreal bottom = -1) const;
    // Paints the lines; with `exposed` (in the painter's coordinates) only those that pass
    // through it: a long chapter has thousands of them.
    void paint(QPainter& painter, qreal canvasHeight, const QRectF& exposed = {}) const;
};
