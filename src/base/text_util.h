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

    // A text from outside (a name, a title, a server message) cut to what could possibly show in
    // `lines` lines `width` pixels wide in `font`, with "…" where it was cut. Laying out or eliding
    // text costs its whole length at every paint, and a 100,000-character name would stall each one.
    // The cut is generous (no glyph is taken narrower than a tenth of the line height), so that it
    // never changes what a fitting text shows; it falls between code points.
    static QString cutToFit(const QString& text, const QFont& font, qreal width, int lines = 1);
    // One line of such a text elided on the right to `width`.
    static QString elided(const QString& text, const QFont& font, qreal width);

    // The whole pixels one line of `text` takes in `font`: a box this wide shows it uncut. (The
    // advance QFontMetrics gives is rounded and can be a fraction short, and eliding to it cuts a
    // text that fits.)
    static int fullWidth(const QString& text, const QFont& font);
};
