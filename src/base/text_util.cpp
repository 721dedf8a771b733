/*
 * Measures, wraps and elides text through Qt's font metrics and text layout. The functions share
 * no state, so calls can come in any order. Text to be wrapped or elided first passes through
 * cutToFit, which bounds its length by the space on offer, so the work grows with the box and not
 * with the text. The two measuring functions take the text whole.
 */
#include "base/text_util.h"

#include "base/string_util.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

QSizeF TextUtil::boundingTextSize(qreal maxWidth, const QFont& font, const QString& text) {
    if (text.isEmpty())
        return {0, 0};
    QString laidOut = text;
    // QTextLayout starts a new line at LineSeparator but not at "\n"; without the swap, paragraphs
    // would run together.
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
    // The cap comes before the rounding, so a full line at maxWidth 100.5 is reported as 101.
    if (wraps)
        width = std::min(width, maxWidth);
    return {std::ceil(width), std::ceil(height)};
}

QStringList TextUtil::wrapLines(const QString& text, const QFont& font, qreal width, int maxLines,
                                const std::function<QString(QString)>& tidy) {
    QStringList out;
    if (text.isEmpty() || maxLines < 1)
        return out;
    // One line more than shown tells that the text goes on; nothing past it is laid out.
    const QString kept = cutToFit(text, font, width, maxLines + 1);
    // `start` and `length` count within the paragraph, not within the whole text.
    struct Line {
        int paragraph;
        int start;
        int length;
    };
    const QStringList paragraphs = kept.split(QLatin1Char('\n'));
    std::vector<Line> lines;
    // One line past the limit is enough to know that the text goes on.
    for (int pi = 0; pi < paragraphs.size() && int(lines.size()) <= maxLines; ++pi) {
        const QString& para = paragraphs[pi];
        if (para.isEmpty()) {
            lines.push_back({pi, 0, 0});
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // The limit is not tested here: a paragraph is laid out to its end, and `lines` can grow
        // well past maxLines + 1.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back({pi, line.textStart(), line.textLength()});
        }
        layout.endLayout();
    }
    const bool overflow = int(lines.size()) > maxLines;
    const int shown = std::min<int>(int(lines.size()), maxLines);
    for (int i = 0; i < shown; ++i) {
        const Line& l = lines[std::size_t(i)];
        const QString& para = paragraphs[l.paragraph];
        // The rest of this paragraph is taken, and "…" is added even if it fits: "a\nb" with
        // maxLines 1 gives "a…".
        if (overflow && i == shown - 1)
            out << QFontMetricsF(font).elidedText(para.mid(l.start) + QStringLiteral("…"), Qt::ElideRight,
                                                  width);
        else
            out << tidy(para.mid(l.start, l.length));
    }
    return out;
}

QString TextUtil::cutToFit(const QString& text, const QFont& font, qreal width, int lines) {
    const qreal narrowest = std::max(1.0, QFontMetricsF(font).height() / 10);
    // With a line height of 20 and a width of 300, narrowest is 2 and perLine 151, so three lines
    // keep 453. The clamps hold the product near 1e9 at most, which fits 32 bits.
    const qreal perLine = std::ceil(std::clamp(width, 0.0, 1e5) / narrowest) + 1;
    return StringUtil::cut(text, qsizetype(perLine) * std::clamp(lines, 1, 10'000));
}

QString TextUtil::elided(const QString& text, const QFont& font, qreal width) {
    return QFontMetricsF(font).elidedText(cutToFit(text, font, width), Qt::ElideRight, width);
}

int TextUtil::fullWidth(const QString& text, const QFont& font) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}
