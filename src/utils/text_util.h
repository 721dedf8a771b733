#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

// Measuring text without a view. Needs a QGuiApplication (fonts).
class TextUtil {
public:
    // The size the text takes laid out left to right in `font`, wrapped at `maxWidth` (at word
    // boundaries, or anywhere when a word is wider than a line), without a line limit. The width is
    // that of the widest line; an empty text is 0 x 0. A maxWidth that is not positive and finite
    // means no wrapping.
    static QSizeF boundingTextSize(qreal maxWidth, const QFont& font, const QString& text);
};
