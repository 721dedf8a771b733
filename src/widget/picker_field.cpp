/*
 * Paints a picker's field, asking a callback for the text on each paint, so a changed value
 * appears only with the next repaint. The callback must not be empty, since calling an empty
 * std::function throws.
 */
#include "widget/picker_field.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "widget/pixel_font.h"

#include <QPainter>

PickerField::PickerField(std::function<QString()> value, QWidget* parent)
    : MouseHover(parent)
    , value_(std::move(value)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(50);
}

void PickerField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = pixelSized(font(), 14);
    p.setFont(f);
    p.setPen(ThemeUtil::titleColor());
    // Leaves 22 px for the arrow: in a 200 px field the text ends by 178 and the arrow's points
    // run from 186.5 to 195.5.
    p.drawText(QRectF(0, 0, width() - 22, height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
               TextUtil::elided(value_(), f, width() - 22));
    p.setPen(QPen(ThemeUtil::subtitleColor(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c(width() - 9, height() / 2.0);
    p.drawPolyline(QPolygonF{c + QPointF(-4.5, -2.2), c + QPointF(0, 2.3), c + QPointF(4.5, -2.2)});
    p.fillRect(QRectF(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
}
