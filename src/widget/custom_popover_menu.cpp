/*
 * Builds a card of tappable rows and hands it to the overlay with a function that works out where
 * it goes. The rows keep copies of their items and the position function captures plain values, so
 * neither depends on the menu struct after show() returns. The card's fixed height and the lift in
 * anchor() both come from cardHeight, which keeps the drawn size and the fitting in step.
 */
#include "widget/custom_popover_menu.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "platform/pc_screen_util.h"
#include "widget/close_dialog_then.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/popup_card.h"
#include "widget/svg_asset_widget.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 13;

class MenuRow : public MouseHover {
public:
    MenuRow(const CustomPopoverMenuItem& item, int height)
        : item_(item) {
        setFixedHeight(height);
        setCursor(Qt::PointingHandCursor);
        QFont f = pixelFont(font(), 13, QFont::Medium);
        setFont(f);
        setAccessibleName(item.text);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }
    const CustomPopoverMenuItem& item() const { return item_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered())
            p.fillRect(rect(), ThemeUtil::pageBgColor());
        const QColor color = item_.color.value_or(ThemeUtil::titleColor());
        int x = 15;
        if (!item_.icon.isEmpty()) {
            const QImage icon = SvgAssetWidget::render(item_.icon, iconSize, color, devicePixelRatioF());
            if (!icon.isNull())
                p.drawImage(QPointF(x, (height() - iconSize) / 2.0), icon);
            // The text moves on even when the icon could not be rendered, so rows with an icon
            // path stay aligned: 15 + 13 + 10 = 38.
            x += iconSize + 10;
        }
        p.setPen(color);
        p.drawText(QRect(x, 0, width() - x - 4, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   TextUtil::elided(item_.text, font(), width() - x - 4));
    }

private:
    CustomPopoverMenuItem item_;
};

} // namespace

// Three rows of 34 need 3 * 34 + 17 = 119, plus one spare row: 153. In a window 600 high, a point
// at y 500 is lifted to 447; a menu taller than the window starts at 0. The x is not fitted.
QPoint CustomPopoverMenu::anchor(QPoint corner, std::optional<QPoint> positioned, int width, int itemCount,
                                 int itemHeight, int windowHeight) {
    QPoint a = positioned ? *positioned + QPoint(width / 2, 0) : corner;
    const int needed = cardHeight(itemCount, itemHeight) + itemHeight;
    if (a.y() + needed > windowHeight)
        a.setY(std::max(windowHeight - needed, 0));
    return a;
}

quint64 CustomPopoverMenu::show(OverlayHost& host) const {
    if (items.isEmpty())
        return 0;
    auto* card = new PopupCard(width, outerMargin);
    auto* column = new QVBoxLayout(card);
    // 8.5 above and below the rows: the half pixel goes below.
    column->setContentsMargins(outerMargin, outerMargin + verticalPadding / 2, outerMargin,
                               outerMargin + verticalPadding - verticalPadding / 2);
    column->setSpacing(0);
    for (const auto& item : items) {
        auto* row = new MenuRow(item, itemHeight);
        row->setOnTap([action = item.action](QWidget* self, QPoint) { closeDialogThen(self, action); });
        column->addWidget(row);
    }
    // The widget includes the room around the card: two rows of 34 give 85 + 40 = 125.
    card->setFixedHeight(cardHeight(int(items.size()), itemHeight) + 2 * outerMargin);

    // The stored window height may still be zero; the host's own height then stands in.
    const int stored = PcScreenUtil::instance().windowSize.height();
    const int windowHeight = stored > 0 ? stored : host.height();
    const int n = int(items.size());
    const int h = itemHeight;
    const int w = width;
    PositionFunction positionFn = position;
    QWidget* attachTo = target;
    if (windowPosition) {
        // The point is relative to the top-level window, while the overlay works in its own
        // coordinates, so it goes through global ones. It replaces both `position` and `target`,
        // and anchor() still adds half the width: x 100 becomes 142 at width 85.
        const QPoint inHost = host.mapFromGlobal(host.window()->mapToGlobal(*windowPosition));
        positionFn = [inHost](QPoint, QSize) { return inHost; };
        attachTo = nullptr;
    }
    OverlayHost::TargetBuilder builder = [positionFn, n, h, w, windowHeight](QPoint corner, QSize size) {
        std::optional<QPoint> positioned;
        if (positionFn)
            positioned = positionFn(corner, size);
        return anchor(corner, positioned, w, n, h, windowHeight);
    };
    return host.showAttached(card, attachTo, builder);
}
