/*
 * Draws the check box and the selection box of the settings pages. Neither keeps a value:
 * callbacks supply the checked state, the text and the highlight at paint time, and a tap only
 * runs the owner's handler. The owner therefore changes the real state and then repaints or
 * rebuilds the control, while hover changes repaint on their own.
 */
#include "pages/settings/dialogs/settings_controls.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "widget/pixel_font.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr QRgb greyColor = 0xFFB8BDCC;
} // namespace

SettingsCheckBox::SettingsCheckBox(const QString& label, int labelPixelSize, std::function<bool()> checked,
                                   std::function<void()> onTap, QWidget* parent)
    : MouseHover(parent)
    , label_(label)
    , pixelSize_(labelPixelSize)
    , checked_(std::move(checked)) {
    setCursor(Qt::PointingHandCursor);
    // The box does not toggle itself; the handler has to change what `checked` reads.
    setOnTap([onTap = std::move(onTap)](QWidget*, QPoint) {
        if (onTap)
            onTap();
    });
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    // Measured once, from the label and pixel size set in the initializer list above.
    setFixedSize(sizeHint());
}

QSize SettingsCheckBox::sizeHint() const {
    const QFont f = pixelSized(font(), pixelSize_);
    // The 20 + 6 px before the text match the x of 26 in paintEvent(); a label 100 px wide gives a
    // control of 134 x 28.
    return {20 + 6 + QFontMetrics(f).horizontalAdvance(label_) + 8, 28};
}

void SettingsCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(hover, ThemeUtil::pageBgColor());
    }
    const QRectF box(2, (height() - 18) / 2.0, 18, 18);
    if (checked_()) {
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        p.fillPath(path, accentColor());
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = box.center();
        // At a height of 28 the box is centred on (11, 14), so the tick runs (6.5, 14), (10,
        // 17.5), (16, 10.5).
        p.drawPolyline(QPolygonF{c + QPointF(-4.5, 0), c + QPointF(-1, 3.5), c + QPointF(5, -3.5)});
    } else {
        p.setPen(QPen(QColor::fromRgba(greyColor), 1.2));
        p.setBrush(Qt::NoBrush);
        // Inset by half the 1.2 px pen, which keeps the outline within the same 18 px as the
        // filled box.
        p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
    }
    p.setFont(pixelSized(font(), pixelSize_));
    p.setPen(ThemeUtil::titleColor());
    p.drawText(QRectF(26, 0, width() - 26, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

SettingsSelectionBox::SettingsSelectionBox(std::function<QString()> text, bool arrow, QWidget* parent)
    : MouseHover(parent)
    , text_(std::move(text))
    , arrow_(arrow) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(150, 30);
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
}

void SettingsSelectionBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight is optional: without a callback the border stays grey.
    const bool accent = highlighted_ && highlighted_();
    if (isHovered()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.fillPath(hover, ThemeUtil::pageBgColor());
    }
    p.setPen(QPen(accent ? accentColor() : QColor::fromRgba(greyColor), 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset centres the 1 px pen on whole pixels, so the border is sharp and not
    // cut off at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setFont(pixelSized(font(), 13));
    p.setPen(ThemeUtil::titleColor());
    // With the arrow the text is 150 - 34 = 116 px wide and ends at x 126, 4 px short of the
    // arrow, which spans 130 to 138. Without it the text gets 130 px.
    p.drawText(QRectF(10, 0, width() - (arrow_ ? 34 : 20), height()), Qt::AlignLeft | Qt::AlignVCenter,
               text_ ? text_() : QString());
    if (arrow_) {
        p.setPen(QPen(ThemeUtil::subtitleColor(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() - 16, height() / 2.0);
        p.drawPolyline(QPolygonF{c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)});
    }
}
