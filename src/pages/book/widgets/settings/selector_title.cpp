/*
 * Measures and draws a grid caption in an 11 px medium font and the theme's subtitle colour;
 * painting and grid start share one height, so they stay in step when the title wraps.
 */
#include "pages/book/widgets/settings/selector_title.h"

#include "appearance/theme_util.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace SelectorTitle {
namespace {
constexpr double lineHeight = 16;
}

QFont font(const QFont& base) {
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}

// Pass the result of font(), as gridTop and paint do; measuring with the base font would give
// another height.
double height(const QFont& font, const QString& title, double width) {
    const QRectF r = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, width - 5), 1e4),
                                                      Qt::TextWordWrap, title);
    return std::max(lineHeight, std::ceil(r.height()));
}

double gridTop(const QFont& base, const QString& title, double width) {
    return height(font(base), title, width) + gap;
}

void paint(QPainter& p, const QFont& base, const QString& title, double width) {
    p.setFont(font(base));
    p.setPen(ThemeUtil::subtitleColor());
    p.drawText(QRectF(5, 0, width - 5, height(p.font(), title, width)),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
}
} // namespace SelectorTitle
