/*
 * Draws a small tappable icon whose color follows the pointer and whose red dot follows a
 * callback. Hover changes repaint it by themselves; a change of the dot shows at the next paint,
 * so the owner must call update().
 */
#include "pages/main/widgets/bottom_icon.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "widget/svg_asset_widget.h"

#include <QPainter>

BottomIcon::BottomIcon(const QString& icon, const QString& meaning, std::function<bool()> redDot,
                       QWidget* parent)
    : MouseHover(parent)
    , icon_(icon)
    , redDot_(std::move(redDot)) {
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(meaning);
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
}

void BottomIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isHovered() ? accentColor() : ThemeUtil::titleColor();
    const QImage image = SvgAssetWidget::render(icon_, 18, ink, devicePixelRatioF());
    // In the 30 px square the icon starts at 6, 6. The dot below therefore covers x 22 to 26 and y
    // 4 to 8.
    const QPointF at((width() - 18) / 2.0, (height() - 18) / 2.0);
    if (!image.isNull())
        p.drawImage(at, image);
    if (showsRedDot()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ThemeUtil::redAccentColor));
        p.drawEllipse(QRectF(at.x() + 16, at.y() - 2, 4, 4));
    }
}
