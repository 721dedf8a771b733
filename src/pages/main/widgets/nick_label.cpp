/*
 * Asks the `text` callback for the nickname at every paint, so a new name appears with the next
 * update(); the callback must be set, since text() calls it unchecked.
 */
#include "pages/main/widgets/nick_label.h"

#include "appearance/theme_util.h"
#include "widget/pixel_font.h"

#include <QPainter>

NickLabel::NickLabel(std::function<QString()> text, QWidget* parent)
    : QWidget(parent)
    , text_(std::move(text)) {
    setFixedHeight(24);
    QFont f = pixelFont(font(), 14, QFont::DemiBold);
    setFont(f);
}

void NickLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(ThemeUtil::titleColor());
    p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}
