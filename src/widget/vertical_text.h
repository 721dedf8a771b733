#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// Writes a text in vertical columns, the way a title stands on a book cover: one code point at a
// time, each advancing by 85 % of its height, a new column when the next one would pass the
// column height. Left-to-right columns grow rightwards from the origin; right-to-left ones grow
// leftwards and the first one ends at the origin. With a maximum width, the text ends before the
// first column that would start past it: nothing beyond is measured or laid out, so a name of any
// length costs what shows.
struct VerticalText {
    QString text;
    qreal columnHeight = 120;
    QFont font;
    QColor color = QColor::fromRgba(0xFF282834);
    qreal letterSpacing = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qreal maxWidth = 0; // 0: as many columns as the text takes

    struct Glyph {
        QString text; // one code point
        QPointF topLeft;
    };
    // The size of one character laid out alone.
    using Measure = std::function<QSizeF(const QString& character)>;

    static QList<Glyph> layout(const QString& text, qreal columnHeight, Qt::LayoutDirection direction,
                               qreal letterSpacing, const Measure& measure, qreal maxWidth = 0);
    QList<Glyph> layout() const;
    void paint(QPainter& painter, QPointF origin) const;
    // Whether a painter that replaces `old` must repaint.
    bool shouldRepaint(const VerticalText& old) const;
};
