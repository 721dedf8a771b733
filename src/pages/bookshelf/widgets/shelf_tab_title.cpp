/*
 * Paints the title of the current shelf tab with its gradient bar, and builds the links and the
 * header row that stand around it.
 */
#include "pages/bookshelf/widgets/shelf_tab_title.h"

#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

ShelfTabTitle::ShelfTabTitle(const QString& text, Style style)
    : text_(text)
    , style_(std::move(style)) {
    QFont f = pixelFont(font(), style_.pixelSize, QFont::DemiBold);
    setFont(f);
    // The height does not follow the style: textTop, the text's height, the 2 px gap and the bar
    // must fit in 48 px, or the bar is clipped.
    setFixedSize(fontMetrics().horizontalAdvance(text_) + 4, 48);
}

void ShelfTabTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a colour source the painter keeps its default pen.
    if (style_.color)
        p.setPen(style_.color());
    const int textHeight = style_.textHeight > 0 ? style_.textHeight : fontMetrics().height();
    p.drawText(QRect(0, style_.textTop, width(), textHeight), Qt::AlignLeft | Qt::AlignVCenter, text_);
    QLinearGradient g(0, 0, style_.barWidth, 0);
    g.setColorAt(0, QColor::fromRgba(0xFFA1C4FD));
    g.setColorAt(1, QColor::fromRgba(0xFFC2E9FB));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    const qreal radius = style_.barHeight / 2;
    // With textTop 0 and a text height of 24, a bar 4 px high covers y 26 to 30; a radius of half
    // its height rounds the ends fully.
    p.drawRoundedRect(QRectF(0, style_.textTop + textHeight + 2, style_.barWidth, style_.barHeight), radius,
                      radius);
}

MouseHover* makeShelfTabLink(ThemedLabel* label) {
    auto* link = new MouseHover(label, nullptr);
    link->setCursor(Qt::PointingHandCursor);
    // The width is taken from the label once, so a longer text set later does not widen the link.
    link->setFixedSize(label->sizeHint().width() + 4, 30);
    return link;
}

QHBoxLayout* addShelfTabHeader(QVBoxLayout* column, const QMargins& margins, int spacing,
                               const QList<QWidget*>& tabs) {
    auto* header = new QWidget;
    header->setFixedHeight(100);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    for (QWidget* tab : tabs)
        row->addWidget(tab, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(header);
    return row;
}
