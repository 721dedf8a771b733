/*
 * Paints one side bar entry from state it asks for at paint time: the `selected` callback picks
 * the gradient and the ink. Nothing here learns that the selection has changed, so whoever changes
 * it must call update() on the entries; only hover changes repaint by themselves.
 */
#include "pages/main/widgets/menu_entry.h"

#include "appearance/theme_util.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QLinearGradient>
#include <QPainter>

MenuEntry::MenuEntry(const QString& icon, const QString& label, std::function<bool()> selected,
                     QWidget* parent)
    : MouseHover(parent)
    , icon_(icon)
    , label_(label)
    , selected_(std::move(selected)) {
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setFont(pixelSized(font(), 14));
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
}

void MenuEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (isHovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeUtil::isDarkMode() ? QColor::fromRgba(0xFF292C33) : QColor(Qt::white));
        p.drawRoundedRect(box, 6, 6);
    }
    // An empty callback counts as not selected. The gradient goes over the hover ground, which in
    // dark mode still shows through, as 0xCC is 80 % opacity.
    const bool selected = selected_ && selected_();
    if (selected) {
        const int alpha = ThemeUtil::isDarkMode() ? 0xCC : 0xFF;
        QLinearGradient g(box.topLeft(), box.topRight());
        QColor a = QColor::fromRgba(0xFFA1C4FD), b = QColor::fromRgba(0xFFC2E9FB);
        a.setAlpha(alpha);
        b.setAlpha(alpha);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(box, 6, 6);
    }
    const QColor ink = selected ? QColor::fromRgba(selectedInk) : ThemeUtil::titleColor();
    const QImage image = SvgAssetWidget::render(icon_, 16, ink, devicePixelRatioF());
    // A failed render leaves just the label. In the 30 px row the icon's top is (30 - 16) / 2 = 7.
    if (!image.isNull())
        p.drawImage(QPointF(16, (height() - 16) / 2.0), image);
    p.setPen(ink);
    p.drawText(QRect(42, 0, width() - 42, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}
