/*
 * Measures text by laying it out line by line off screen, keeping the widest line and the summed
 * line heights, then rounding both up to whole units.
 */
#include "utils/text_util.h"

#include <QTextLayout>

#include <cmath>
#include <limits>

QSizeF TextUtil::boundingTextSize(qreal maxWidth, const QFont& font, const QString& text) {
    if (text.isEmpty())
        return {0, 0};
    QString laidOut = text;
    // QTextLayout does not break at a newline character; the line separator is what forces a new
    // line.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const bool wraps = std::isfinite(maxWidth) && maxWidth > 0;
    const qreal lineWidth = wraps ? maxWidth : std::numeric_limits<qreal>::max() / 4;
    qreal width = 0;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        width = std::max(width, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    if (wraps)
        width = std::min(width, maxWidth);
    // Two lines of 17.2 give a height of 34.4, returned as 35. The width is capped before
    // rounding, so a maxWidth of 100.5 can return 101.
    return {std::ceil(width), std::ceil(height)};
}
