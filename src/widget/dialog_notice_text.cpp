/*
 * Wraps the text once, in the constructor, and sizes the widget from the resulting lines; painting
 * then only places those stored lines one under another.
 */
#include "widget/dialog_notice_text.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "widget/pixel_font.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kLineHeight = 22.5; // 15 px at a line height of 1.5
}

QFont DialogNoticeText::textFont() {
    QFont f = pixelFont(15, QFont::Medium);
    f.setFamilies(ThemeUtil::defaultFontFamilies());
    return f;
}

QStringList DialogNoticeText::layoutLines(const QString& text) {
    return TextUtil::wrapLines(text, textFont(), textWidth, maxLines,
                               [](QString line) { return line.trimmed(); });
}

DialogNoticeText::DialogNoticeText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , lines_(layoutLines(text)) {
    setFont(textFont());
    // Rounded up so that the last line keeps its half pixel: three lines need 67.5, which makes
    // the widget 68 high.
    setFixedSize(textWidth, int(std::ceil(lines_.size() * kLineHeight)));
}

void DialogNoticeText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(QColor::fromRgba(0xFF666666));
    for (int i = 0; i < lines_.size(); ++i)
        p.drawText(QRectF(0, i * kLineHeight, width(), kLineHeight), Qt::AlignCenter, lines_[i]);
}
