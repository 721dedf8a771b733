/*
 * Paints a rounded card over a shadow made of stacked translucent shapes.
 */
#include "widget/popup_card.h"

#include "appearance/theme_util.h"

#include <QPainter>
#include <QPainterPath>

PopupCard::PopupCard(int width, int shadow, QWidget* parent)
    : QWidget(parent)
    , shadow_(shadow) {
    setFixedWidth(width + 2 * shadow);
}

void PopupCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadow_, shadow_, -shadow_, -shadow_);
    QColor c = ThemeUtil::containerShadowColor();
    const int alpha = c.alpha();
    // The largest and faintest shape goes first and the later ones overlap it, so the shadow
    // darkens toward the card. With shadow_ 4 and alpha 90, i = 4 gives 6 and i = 1 gives 24.
    for (int i = shadow_; i >= 1; --i) {
        c.setAlpha(alpha * (shadow_ + 1 - i) / (shadow_ + 1) / 3);
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-i, -i, i, i), 5 + i, 5 + i);
        p.fillPath(ring, c);
    }
    QPainterPath path;
    path.addRoundedRect(card, 5, 5);
    p.fillPath(path, ThemeUtil::containerColor());
}
