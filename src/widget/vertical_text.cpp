#include "widget/vertical_text.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
QStringList codePoints(const QString& text) {
    QStringList out;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype n = pair ? 2 : 1;
        out << text.mid(i, n);
        i += n;
    }
    return out;
}
} // namespace

QList<VerticalText::Glyph> VerticalText::layout(const QString& text, qreal columnHeight,
                                                Qt::LayoutDirection direction, qreal letterSpacing,
                                                const Measure& measure) {
    const QStringList chars = codePoints(text);
    QList<Glyph> glyphs;
    if (chars.isEmpty())
        return glyphs;
    qreal columnWidth = 0;
    for (const QString& c : chars)
        columnWidth = std::max(columnWidth, measure(c).width());
    const bool rtl = direction == Qt::RightToLeft;
    qreal x = rtl ? -columnWidth + letterSpacing : 0;
    qreal y = 0;
    for (const QString& c : chars) {
        const qreal h = measure(c).height();
        if (y + h > columnHeight) {
            y = 0;
            x += rtl ? -columnWidth : columnWidth;
        }
        glyphs.append({c, QPointF(x, y)});
        y += 0.85 * h;
    }
    return glyphs;
}

QList<VerticalText::Glyph> VerticalText::layout() const {
    QFont f = font;
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const QFontMetricsF fm(f);
    return layout(text, columnHeight, direction, letterSpacing,
                  [&fm](const QString& c) { return QSizeF(fm.horizontalAdvance(c), fm.height()); });
}

void VerticalText::paint(QPainter& painter, QPointF origin) const {
    QFont f = font;
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const QFontMetricsF fm(f);
    painter.save();
    painter.setFont(f);
    painter.setPen(color);
    for (const Glyph& g : layout())
        painter.drawText(origin + g.topLeft + QPointF(0, fm.ascent()), g.text);
    painter.restore();
}

bool VerticalText::shouldRepaint(const VerticalText& old) const {
    return text != old.text || columnHeight != old.columnHeight || font != old.font || color != old.color ||
           letterSpacing != old.letterSpacing || direction != old.direction;
}
