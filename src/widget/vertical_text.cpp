/*
 * Lays text out from top to bottom in columns and paints it glyph by glyph. The static layout()
 * works out the geometry from a measuring callback and needs no font; the member layout() supplies
 * one based on QFontMetricsF, and paint() draws its result. Placing takes two passes, because x
 * depends on the widest character kept, which is known only at the end of the first.
 */
#include "widget/vertical_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

QList<VerticalText::Glyph> VerticalText::layout(const QString& text, qreal columnHeight,
                                                Qt::LayoutDirection direction, qreal letterSpacing,
                                                const Measure& measure, qreal maxWidth) {
    // First the characters that show, each measured once: a column starts past the maximum width
    // once as many columns as the widest character so far allows are full.
    struct Placed {
        QString text;
        int column = 0;
        qreal y = 0;
    };
    QList<Placed> placed;
    qreal columnWidth = 0;
    int column = 0;
    qreal y = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair stays together as one code point; a lone surrogate is taken by itself.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString c = text.mid(i, pair ? 2 : 1);
        i += pair ? 2 : 1;
        const QSizeF size = measure(c);
        // The full height must fit although the step is only 0.85 of it. With a column height of
        // 120 and characters 20 high, y runs 0, 17, 34, 51, 68, 85; the next, 102 + 20, is too
        // much, so a column holds six.
        if (y + size.height() > columnHeight) {
            y = 0;
            ++column;
        }
        // At least a pixel a column, so that characters of no width cannot run on for ever.
        if (maxWidth > 0 && column * std::max({columnWidth, size.width(), 1.0}) >= maxWidth)
            break;
        // Only kept characters get here, so the one that ends the loop does not widen the columns.
        // With characters 20 wide and a maximum of 50, columns start at 0, 20 and 40, and the
        // fourth, at 60, is left out.
        columnWidth = std::max(columnWidth, size.width());
        placed.append({c, column, y});
        y += 0.85 * size.height();
    }
    QList<Glyph> glyphs;
    glyphs.reserve(placed.size());
    const bool rtl = direction == Qt::RightToLeft;
    for (const Placed& p : placed) {
        // With a column width of 20 and a letter spacing of 2, right-to-left columns start at -18,
        // -38 and so on.
        const qreal x = rtl ? -columnWidth + letterSpacing - p.column * columnWidth : p.column * columnWidth;
        glyphs.append({p.text, QPointF(x, p.y)});
    }
    return glyphs;
}

QList<VerticalText::Glyph> VerticalText::layout() const {
    QFont f = font;
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const QFontMetricsF fm(f);
    return layout(
        text, columnHeight, direction, letterSpacing,
        [&fm](const QString& c) { return QSizeF(fm.horizontalAdvance(c), fm.height()); }, maxWidth);
}

void VerticalText::paint(QPainter& painter, QPointF origin) const {
    // Must match the font set up in layout(), or the glyphs would be drawn with other metrics than
    // they were placed by.
    QFont f = font;
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const QFontMetricsF fm(f);
    painter.save();
    painter.setFont(f);
    painter.setPen(color);
    // drawText() takes a baseline position, so the ascent is added to each glyph's top.
    for (const Glyph& g : layout())
        painter.drawText(origin + g.topLeft + QPointF(0, fm.ascent()), g.text);
    painter.restore();
}

bool VerticalText::shouldRepaint(const VerticalText& old) const {
    // Each field of the struct is compared; a new one that affects the drawing must be added here.
    return text != old.text || columnHeight != old.columnHeight || font != old.font || color != old.color ||
           letterSpacing != old.letterSpacing || direction != old.direction || maxWidth != old.maxWidth;
}
