#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

// Measuring text without a view. Needs a QGuiApplication (fonts).
class TextUtil {
public:
    // The size the text takes laid out left to right in `font`, wrapped at `maxWidth` (at word
    // boundaries, or anywhere when a word is wider than a line), without a line limit. The width is
    // that of the widest line; an empty text is 0 x 0. A maxWidth that is not positive and finite
    // means no wrapping.
    static QSizeF boundingTextSize(qreal maxWidth, const QFont& font, const QString& text);

    // The lines of `text` in `font` wrapped at `width` as above (paragraphs at "\n", an empty
    // paragraph an empty line), at most `maxLines`. When the text goes on past them, the last line
    // is the rest of the text from its start with "…" added, elided to the width. `tidy` shapes
    // every line but such a last one. An empty text has no lines.
    static QStringList wrapLines(const QString& text, const QFont& font, qreal width, int maxLines,
                                 const std::function<QString(QString)>& tidy);
};
