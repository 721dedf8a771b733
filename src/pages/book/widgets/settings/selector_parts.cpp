/*
 * Gives the colour and picture grids their shared parts: the caption, the delete menu and the
 * spoken name of a colour. Caption height is measured in one place, which both the painting and
 * the start of the grid use, so a wrapped title pushes the grid down by what it really takes.
 */
#include "pages/book/widgets/settings/selector_parts.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_band_colors.h"
#include "widget/custom_popover_menu.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace SelectorTitle {
namespace {
constexpr double lineHeight = 16;
}

QFont font(const QFont& base) {
    QFont f = pixelFont(base, 11, QFont::Medium);
    return f;
}

// Expects the caption font itself, not the base font. The 5 px are the left inset of paint, and
// the 1e4 height leaves the width as the only limit on wrapping. A text 13 px high still takes 16.
double height(const QFont& font, const QString& title, double width) {
    const QRectF r = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, width - 5), 1e4),
                                                      Qt::TextWordWrap, title);
    return std::max(lineHeight, std::ceil(r.height()));
}

double gridTop(const QFont& base, const QString& title, double width) {
    return height(font(base), title, width) + gap;
}

void paint(QPainter& p, const QFont& base, const QString& title, double width, EditorConfigLogic* config) {
    p.setFont(font(base));
    p.setPen(EditorBars::quietText(config));
    p.drawText(QRectF(5, 0, width - 5, height(p.font(), title, width)),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
}
} // namespace SelectorTitle

void showSelectorDeleteMenu(QWidget* owner, QPointF pos, const QString& text,
                            std::function<void(int)> onDelete, int index) {
    CustomPopoverMenu menu;
    menu.items << CustomPopoverMenuItem{text, std::nullopt, QString(),
                                        [onDelete = std::move(onDelete), index] {
                                            if (onDelete)
                                                onDelete(index);
                                        }};
    // The menu is placed in window coordinates, while `pos` is in the owner's.
    menu.windowPosition = owner->mapTo(owner->window(), pos.toPoint());
    menu.itemHeight = 34;
    menu.width = 85;
    showOnHostOf(owner, menu);
}

// Opaque orange reads "#FF8800"; with alpha 128 it reads "#FF8800 50%", from 128 / 255 rounded.
QString colorName(const QColor& color) {
    const QString rgb = color.name(QColor::HexRgb).toUpper();
    return color.alpha() == 255 ? rgb : QStringLiteral("%1 %2%").arg(rgb).arg(qRound(color.alphaF() * 100));
}
