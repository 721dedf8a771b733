#include "pages/book/widgets/editor_band_label.h"

#include "widget/pixel_font.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

EditorBandLabel::EditorBandLabel(QWidget* parent)
    : QWidget(parent) {
    // Only the size is the line's own: the family follows the program's font.
    setFont(pixelSized(QFont(), 12));
}

EditorBandLabel::~EditorBandLabel() = default;

void EditorBandLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // What it reads, for a screen reader: the line is painted, not a label.
    setAccessibleName(text_);
    ShapedRuns::Line pieces = runs_.lay(text, font());
    const qreal ascent = ShapedRuns::ascent(pieces);
    const qreal descent = ShapedRuns::descent(pieces);
    if (ascent != ascent_ || descent != descent_) {
        // The baseline moved: every run is drawn somewhere else.
        ascent_ = ascent;
        descent_ = descent;
        pieces_ = std::move(pieces);
        update();
        return;
    }
    // What moved or changed is painted again, across the whole height: a run drawn again takes in
    // its neighbours only where their ink comes that close.
    const QRegion changed = ShapedRuns::changedInk(pieces_, 0, pieces, 0, 0, height());
    pieces_ = std::move(pieces);
    update(changed);
}

void EditorBandLabel::setTextColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void EditorBandLabel::setGround(std::optional<QColor> ground) {
    setAttribute(Qt::WA_OpaquePaintEvent, ground.has_value());
    if (ground == ground_)
        return;
    ground_ = ground;
    update();
}

QSize EditorBandLabel::sizeHint() const {
    return {int(std::ceil(ShapedRuns::width(pieces_))), fontMetrics().height()};
}

void EditorBandLabel::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // A new count asks for a few places apart (its digits): only the runs there are drawn.
    const QRegion& area = event->region();
    if (ground_)
        for (const QRect& rect : area)
            p.fillRect(rect, *ground_);
    if (pieces_.isEmpty())
        return;
    ShapedRuns::warmDigits(p, font());
    // One baseline for the whole line, centred as a label centres its line.
    const qreal baseline = (height() - (ascent_ + descent_)) / 2 + ascent_;
    p.setPen(color_);
    ShapedRuns::draw(p, pieces_, 0, baseline, &area);
}

void EditorBandLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        pieces_.clear();
        const QString text = std::exchange(text_, QString());
        ascent_ = descent_ = 0;
        setText(text);
        update();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
