#include "widget/line_painter.h"

#include <QPainter>

QList<QLineF> LinePainter::segments(qreal canvasHeight, qreal top, qreal bottom) const {
    QList<QLineF> out;
    // A spacing of zero (no text style yet) would never leave the loop.
    if (!visible || lineSpacing <= 0 || width <= 0)
        return out;
    const qreal period = dashLength + gap;
    const bool bounded = bottom >= top;
    // Each line lies where adding the spacing up puts it, also when the first ones are skipped.
    qreal y = lineSpacing;
    while (bounded && y < top && y < canvasHeight)
        y += lineSpacing;
    for (; y < canvasHeight && (!bounded || y <= bottom); y += lineSpacing) {
        if (!dashed || dashLength <= 0 || period <= 0) {
            out.append(QLineF(0, y, width, y));
            continue;
        }
        for (qreal x = 0; x < width; x += period)
            out.append(QLineF(x, y, x + dashLength, y));
    }
    return out;
}

void LinePainter::paint(QPainter& painter, qreal canvasHeight, const QRectF& exposed) const {
    // A margin for the pen's width.
    const qreal margin = strokeWidth + 1;
    const auto lines = exposed.isEmpty()
                           ? segments(canvasHeight)
                           : segments(canvasHeight, exposed.top() - margin, exposed.bottom() + margin);
    if (lines.isEmpty())
        return;
    painter.save();
    painter.setPen(QPen(color, strokeWidth));
    painter.drawLines(lines);
    painter.restore();
}
