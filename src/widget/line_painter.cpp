#include "widget/line_painter.h"

#include <QPainter>

QList<QLineF> LinePainter::segments(qreal canvasHeight) const {
    QList<QLineF> out;
    // A spacing of zero (no text style yet) would never leave the loop.
    if (!visible || lineSpacing <= 0 || width <= 0)
        return out;
    const qreal period = dashLength + gap;
    for (qreal y = lineSpacing; y < canvasHeight; y += lineSpacing) {
        if (!dashed || dashLength <= 0 || period <= 0) {
            out.append(QLineF(0, y, width, y));
            continue;
        }
        for (qreal x = 0; x < width; x += period)
            out.append(QLineF(x, y, x + dashLength, y));
    }
    return out;
}

void LinePainter::paint(QPainter& painter, qreal canvasHeight) const {
    const auto lines = segments(canvasHeight);
    if (lines.isEmpty())
        return;
    painter.save();
    painter.setPen(QPen(color, strokeWidth));
    painter.drawLines(lines);
    painter.restore();
}
