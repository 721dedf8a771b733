#include "widget/custom_popover_menu.h"

#include "appearance/theme_util.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/popup_card.h"
#include "widget/svg_asset_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int shadow = 6;

class MenuRow : public MouseHover {
public:
    MenuRow(const CustomPopoverMenuItem& item, int height)
        : item_(item) {
        setFixedHeight(height);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
        setAccessibleName(item.text);
    }
    const CustomPopoverMenuItem& item() const { return item_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered())
            p.fillRect(rect(), ThemeUtil::containerSeparatorColor());
        const QColor color = item_.color.value_or(ThemeUtil::titleColor());
        int x = 12;
        if (!item_.icon.isEmpty()) {
            const QImage icon = SvgAssetWidget::render(item_.icon, 14, color, devicePixelRatioF());
            if (!icon.isNull())
                p.drawImage(QPointF(x, (height() - 14) / 2.0), icon);
            x += 20;
        }
        p.setPen(color);
        p.drawText(QRect(x, 0, width() - x - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, item_.text);
    }

private:
    CustomPopoverMenuItem item_;
};

} // namespace

quint64 CustomPopoverMenu::show() const {
    OverlayHost* host = OverlayHost::current();
    if (!host || items.isEmpty())
        return 0;
    auto* card = new PopupCard(width, shadow);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(shadow, shadow + 4, shadow, shadow + 4);
    column->setSpacing(0);
    for (const auto& item : items) {
        auto* row = new MenuRow(item, itemHeight);
        row->setOnTap([action = item.action](QWidget* self, QPoint) {
            if (auto* h = OverlayHost::current())
                h->closeThen(self, action);
        });
        column->addWidget(row);
    }
    card->setFixedHeight(int(items.size()) * itemHeight + 2 * shadow + 8);
    OverlayHost::TargetBuilder builder;
    if (windowPosition) {
        const QPoint inHost = host->mapFromGlobal(host->window()->mapToGlobal(*windowPosition));
        const int half = card->width() / 2;
        builder = [inHost, half](QPoint, QSize) { return inHost + QPoint(half - shadow, -shadow); };
        return host->showAttached(card, nullptr, builder);
    }
    return host->showAttached(card, target, builder);
}
