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

    QList<QLineF> segments(qreal canvasHeight) const;
    void paint(QPainter& painter, qreal canvasHeight) const;
};
