/*
 * Cuts a marked string into plain and highlighted runs once, at construction, and later measures
 * and draws those runs left to right on one baseline. sizeHint and paintEvent pick each run's font
 * through fontOf, so measuring and drawing use the same sizes. The runs never change afterwards,
 * while fonts and widths are worked out anew at every paint.
 */
#include "pages/book/widgets/highlighted_text_widget.h"

#include "widget/pixel_font.h"

#include <QPainter>

QList<HighlightedTextWidget::Run> HighlightedTextWidget::splitRuns(const QString& markedText) {
    QList<Run> runs;
    const auto add = [&runs](QStringView text, bool highlighted) {
        if (text.isEmpty())
            return;
        // Neighbours of the same kind merge, so "⟦a⟧⟦b⟧" gives the single highlighted run "ab".
        if (!runs.isEmpty() && runs.last().highlighted == highlighted)
            runs.last().text += text;
        else
            runs << Run{text.toString(), highlighted};
    };
    // For "a⟧b⟦c⟧d" the close at 1 has no open before it, so the search goes on to the close at 5
    // and its open at 3. That gives "a⟧b" plain, "c" highlighted and "d" plain.
    QStringView rest(markedText);
    while (true) {
        // The first close mark that has an open mark before it, paired with the nearest one.
        qsizetype close = -1;
        qsizetype open = -1;
        for (qsizetype from = 0;;) {
            close = rest.indexOf(closeMark, from);
            if (close < 0)
                break;
            // A start of -1 would make lastIndexOf search from the end and find an open mark after
            // the close, hence the test for position 0.
            open = close > 0 ? rest.lastIndexOf(openMark, close - 1) : -1;
            if (open >= 0)
                break;
            from = close + 1;
        }
        if (close < 0 || open < 0)
            break;
        add(rest.first(open), false);
        add(rest.sliced(open + 1, close - open - 1), true);
        rest = rest.sliced(close + 1);
    }
    add(rest, false);
    return runs;
}

namespace {
QFont fontOf(const HighlightedTextWidget::Style& style, const QFont& base) {
    return pixelSized(base, style.pixelSize);
}
} // namespace

HighlightedTextWidget::HighlightedTextWidget(const QString& markedText, Style normalStyle,
                                             Style highlightStyle, QWidget* parent)
    : QWidget(parent)
    , runs_(splitRuns(markedText))
    , normal_(std::move(normalStyle))
    , highlight_(std::move(highlightStyle)) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize HighlightedTextWidget::sizeHint() const {
    int w = 0;
    int h = 0;
    for (const Run& run : runs_) {
        const QFontMetrics fm(fontOf(run.highlighted ? highlight_ : normal_, font()));
        w += fm.horizontalAdvance(run.text);
        h = std::max(h, fm.height());
    }
    // Without runs the widget still takes the height of one normal line.
    if (h == 0)
        h = QFontMetrics(fontOf(normal_, font())).height();
    return {w, h};
}

QSize HighlightedTextWidget::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void HighlightedTextWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics normalMetrics(fontOf(normal_, font()));
    const QString ellipsis = QStringLiteral("…");
    const int ellipsisWidth = normalMetrics.horizontalAdvance(ellipsis);
    const int baseline = (height() + normalMetrics.ascent() - normalMetrics.descent()) / 2;
    int x = 0;
    for (qsizetype i = 0; i < runs_.size(); ++i) {
        const Run& run = runs_[i];
        const Style& style = run.highlighted ? highlight_ : normal_;
        const QFont f = fontOf(style, font());
        const QFontMetrics fm(f);
        p.setFont(f);
        p.setPen(style.color ? style.color() : QColor(Qt::black));
        const int w = fm.horizontalAdvance(run.text);
        const bool last = i == runs_.size() - 1;
        // Every run but the last must leave room for the ellipsis, since the next run may not fit.
        // With a width of 100 and an ellipsis of 10, a first run of 95 is cut if another follows
        // and drawn whole if it stands alone.
        const int room = width() - x - (last ? 0 : ellipsisWidth);
        if (w <= room) {
            p.drawText(x, baseline, run.text);
            x += w;
            continue;
        }
        // Too long: as much of this run as leaves room for the ellipsis.
        QString cut = run.text;
        while (!cut.isEmpty() && fm.horizontalAdvance(cut) + ellipsisWidth > width() - x)
            cut.chop(1);
        p.drawText(x, baseline, cut);
        p.setFont(fontOf(normal_, font()));
        p.setPen(normal_.color ? normal_.color() : QColor(Qt::black));
        p.drawText(x + fm.horizontalAdvance(cut), baseline, ellipsis);
        break;
    }
}
