#include "widget/themed_label.h"

#include "base/text_util.h"
#include "widget/pixel_font.h"

#include <QPainter>

#include <cmath>

ThemedLabel::ThemedLabel(const QString& text, int pixelSize, ColorSource color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(std::move(color)) {
    setAccessibleName(text);
    setFont(pixelSized(font(), pixelSize));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ThemedLabel::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ThemedLabel::setWeight(QFont::Weight weight) {
    QFont f = font();
    f.setWeight(weight);
    setFont(f);
    updateGeometry();
}

void ThemedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize ThemedLabel::sizeHint() const {
    // Rounded up: a width rounded down would make the paint elide the last character.
    // A name of any length asks for no more than a wide screen's width.
    constexpr qreal widest = 4096;
    const QFontMetricsF fm(font());
    const qreal width = fm.horizontalAdvance(TextUtil::cutToFit(text_, font(), widest));
    return {int(std::ceil(std::min(width, widest))), int(std::ceil(fm.height()))};
}

void ThemedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color());
    p.setFont(font());
    p.drawText(rect(), int(alignment_), TextUtil::elided(text_, font(), width()));
}
